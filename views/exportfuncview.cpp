#include "exportfuncview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

ExportFuncView::ExportFuncView(QWidget* parent) : TreeView(parent) {}

void ExportFuncView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* ExportFuncView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}
