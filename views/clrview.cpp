#include "clrview.h"
#include "debuglog.h"

#include "clrrows.h"
#include "peimage.h"

#include <QStandardItemModel>

ClrView::ClrView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* ClrView::buildRows()
{
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return clrRows(*image);
}

FieldRow* ClrView::rowAt(const QModelIndex& index) const
{
    // A notice stands for no bytes of the file.
    FieldRow* row = TreeView::rowAt(index);
    return row && !row->notice ? row : nullptr;
}

QStandardItemModel* ClrView::buildModel(FieldRowList* rowList)
{
    QStandardItemModel* result = fieldModel(rowList);
    // Rows not backed by a field of the file take no edit.
    for (int i = 0; rowList && i < rowList->size(); ++i) {
        if (rowList->at(i)->size > 0)
            continue;
        for (int column = 0; column < result->columnCount(); ++column) {
            if (QStandardItem* item = result->item(i, column))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
    }
    return result;
}
