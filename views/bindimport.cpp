#include "bindimport.h"

#include "boundimportrows.h"
#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

BindImport::BindImport(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* BindImport::buildRows()
{
    if (!image) {
        qDebug() << "未初始化";
        return new FieldRowList;
    }
    return boundImportRows(*image);
}

QStandardItemModel* BindImport::buildModel(FieldRowList* rowList)
{
    // The title rows fill column 0 only; the tree takes its columns from the
    // top level, so the children's value and note columns must be declared.
    auto* result = new QStandardItemModel(0, 3);
    if (!rowList)
        return result;
    QStandardItem* title = nullptr;
    for (const FieldRow* row : *rowList) {
        if (row->depth == 0) {
            auto* item = new QStandardItem(row->name);
            result->appendRow(item);
            title = row->notice ? nullptr : item;
        } else if (title) {
            title->appendRow(
                {new QStandardItem(row->name), new QStandardItem(row->valueText), new QStandardItem(row->note)});
        }
    }
    return result;
}

FieldRow* BindImport::rowAt(const QModelIndex& index) const
{
    // The page's top-level rows have always stood for the fields in the
    // order the descriptors hold them, the n-th row for the n-th field.
    if (!rows || !index.isValid() || index.parent().isValid())
        return nullptr;
    int fields = 0;
    for (FieldRow* row : *rows) {
        if (row->depth == 0)
            continue;
        if (fields++ == index.row())
            return row;
    }
    return nullptr;
}
