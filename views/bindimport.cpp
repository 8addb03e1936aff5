#include "bindimport.h"
#include "debuglog.h"

#include "boundimportrows.h"
#include "peimage.h"

#include <QStandardItemModel>

BindImport::BindImport(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* BindImport::buildRows()
{
    if (!image) {
        qCDebug(qvDebug) << "未初始化";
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
        if (row->depth == 0 && row->notice) {
            result->appendRow(noticeCells(row->name));
            title = nullptr;
        } else if (row->depth == 0) {
            title = new QStandardItem(row->name);
            result->appendRow(title);
        } else if (title) {
            title->appendRow(
                {new QStandardItem(row->name), new QStandardItem(row->valueText), new QStandardItem(row->note)});
        }
    }
    return result;
}

FieldRow* BindImport::rowAt(const QModelIndex& index) const
{
    // A descriptor's row stands for the descriptor, the rows under it for
    // its fields.
    if (!rows || !index.isValid())
        return nullptr;
    const QModelIndex parent = index.parent();
    if (parent.isValid() && parent.parent().isValid())
        return nullptr;
    const int title = parent.isValid() ? parent.row() : index.row();
    int titles = -1;
    int under = -1;
    for (FieldRow* row : *rows) {
        if (row->depth == 0) {
            if (row->notice || ++titles > title)
                return nullptr;
            if (titles == title && !parent.isValid())
                return row;
            continue;
        }
        if (titles == title && ++under == index.row())
            return row;
    }
    return nullptr;
}
