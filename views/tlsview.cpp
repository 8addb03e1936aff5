#include "tlsview.h"
#include "debuglog.h"

#include "peimage.h"
#include "tlsrows.h"

#include <QStandardItemModel>

TlsView::TlsView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* TlsView::buildRows()
{
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return tlsRows(*image);
}

QStandardItemModel* TlsView::buildModel(FieldRowList* rowList)
{
    firstCallbackRow = callbackCount = 0;
    // The directory's fields carry their ids; the callbacks follow them.
    for (int i = 0; rowList && i < rowList->size(); ++i) {
        const FieldRow* row = rowList->at(i);
        if (!row->id.isEmpty())
            firstCallbackRow = i + 1;
        else if (!row->notice)
            ++callbackCount;
    }
    return fieldModel(rowList);
}

FieldRow* TlsView::rowAt(const QModelIndex& index) const
{
    // A notice stands for no bytes of the file.
    FieldRow* row = TreeView::rowAt(index);
    return row && !row->notice ? row : nullptr;
}

bool TlsView::codeRvaAt(const QModelIndex& index, quint32* rva) const
{
    if (index.parent().isValid() || index.row() < firstCallbackRow || index.row() >= firstCallbackRow + callbackCount)
        return false;
    // The callback's address as the file holds it now.
    const FieldRow* row = rowAt(index);
    return row && row->data && rvaOfVa(readField(row->data, row->size), rva);
}
