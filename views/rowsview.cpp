/*
 * Runs the row builder handed in at construction over the image, or returns an empty list when the
 * image, its buffer or the builder is missing. A notice yields no row.
 */
#include "rowsview.h"
#include "debuglog.h"

#include "peimage.h"

RowsView::RowsView(PageEntry::RowBuilder rows, bool readOnly, QWidget* parent)
    : TreeView(parent), rows(rows), readOnly(readOnly)
{
}

FieldRowList* RowsView::buildRows()
{
    if (!image || !image->fileBuffer() || !rows) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return rows(*image);
}

FieldRow* RowsView::rowAt(const QModelIndex& index) const
{
    FieldRow* row = TreeView::rowAt(index);
    return row && !row->notice ? row : nullptr;
}
