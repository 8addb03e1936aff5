#include "sectionheadview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

SectionHeadView::SectionHeadView(QWidget* parent) : TreeView(parent) {}

void SectionHeadView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* SectionHeadView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}
