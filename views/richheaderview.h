#pragma once

#include "richheaderrows.h"
#include "rowsview.h"

// The Rich header of the DOS stub, read only: where it starts, its key with
// whether the key is the checksum the linker would write for these bytes,
// then one row per (product ID, build, count) entry. A file without one
// (any not linked by Microsoft's linker) says so in one row. The window
// shows it as the catalogue's rows; this names that page on its own.
class RichHeaderView : public RowsView {
    Q_OBJECT
public:
    explicit RichHeaderView(QWidget* parent = nullptr) : RowsView(richHeaderRows, true, parent) {}
};
