#include "fileheadview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

FileHeadView::FileHeadView(QWidget* parent) : TreeView(parent) {}

void FileHeadView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* FileHeadView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}
