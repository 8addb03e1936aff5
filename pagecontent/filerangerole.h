#pragma once

#include "filerange.h"

#include <QMetaType>
#include <Qt>

// The bytes of the file a row of a page stands for, so that pressing the row
// can show them in the hex view. A list's model answers them under this role
// for the first cell of the row; field rows answer through their field
// (TreeView::fileRange).
constexpr int FileRangeRole = Qt::UserRole + 0x100;
Q_DECLARE_METATYPE(FileRange)
