#include "iatview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

IATView::IATView(QWidget* parent) : TreeView(parent) {}

void IATView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* IATView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}

void IATView::setCompanionView(QTableView* companion)
{
    iatTable = companion;
}
