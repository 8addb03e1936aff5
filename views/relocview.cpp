#include "relocview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

RelocView::RelocView(QWidget* parent) : TreeView(parent) {}

void RelocView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* RelocView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}

void RelocView::setCompanionView(QWidget* companion)
{
    entryView = companion;
}
