#include "peinfoview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

PeInfoView::PeInfoView(QWidget* parent) : TreeView(parent) {}

void PeInfoView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* PeInfoView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}
