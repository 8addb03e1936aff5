#include "exportview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

ExportView::ExportView(QWidget* parent) : TreeView(parent) {}

void ExportView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* ExportView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}
