#include "importview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

ImportView::ImportView(QWidget* parent) : TreeView(parent) {}

void ImportView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* ImportView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}

void ImportView::setCompanionView(QTableView* companion)
{
    thunkTable = companion;
}
