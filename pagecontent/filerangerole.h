#pragma once

#include "filerange.h"

#include <QMetaType>
#include <QModelIndex>
#include <QVariant>
#include <Qt>

// The bytes of the file a row of a page stands for, so that pressing the row
// can show them in the hex view. A list's model answers them under this role
// for the first cell of the row; field rows answer through their field
// (TreeView::fileRange).
constexpr int FileRangeRole = Qt::UserRole + 0x100;
Q_DECLARE_METATYPE(FileRange)

// What a list says of the row of `index`: the bytes it stands for, asked of
// the row's first cell.
inline bool listedRange(const QModelIndex& index, FileRange* range)
{
    const QVariant listed = index.sibling(index.row(), 0).data(FileRangeRole);
    if (!listed.canConvert<FileRange>())
        return false;
    *range = listed.value<FileRange>();
    return true;
}
