#include "dosview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

DosView::DosView(QWidget* parent) : TreeView(parent) {}

void DosView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* DosView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}
