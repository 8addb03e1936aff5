#include "resourcedirview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

ResourceDirView::ResourceDirView(QWidget* parent) : TreeView(parent) {}

void ResourceDirView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* ResourceDirView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}
