#include "optionheadview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

OptionHeadView::OptionHeadView(QWidget* parent) : TreeView(parent) {}

void OptionHeadView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* OptionHeadView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}
