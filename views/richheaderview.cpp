/*
 * Builds the Rich header page from richHeaderRows when an image with a buffer is set, or an empty
 * list otherwise. It shows the rows as a plain field model, and notice rows give no row to presses
 * or edits.
 */
#include "richheaderview.h"
#include "debuglog.h"

#include "peimage.h"
#include "richheaderrows.h"

#include <QStandardItemModel>

RichHeaderView::RichHeaderView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* RichHeaderView::buildRows()
{
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return richHeaderRows(*image);
}

QStandardItemModel* RichHeaderView::buildModel(FieldRowList* rowList)
{
    return fieldModel(rowList);
}

FieldRow* RichHeaderView::rowAt(const QModelIndex& index) const
{
    // A notice stands for no bytes of the file.
    FieldRow* row = TreeView::rowAt(index);
    return row && !row->notice ? row : nullptr;
}
