#include "bindimport.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

BindImport::BindImport(QWidget* parent) : TreeView(parent) {}

void BindImport::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* BindImport::buildRows()
{
    auto* list = new FieldRowList;
    if (!image)
        qDebug() << "未初始化";
    return list;
}
