#pragma once

#include "treeview.h"

// The Rich header of the DOS stub, read only: where it starts, its key with
// whether the key is the checksum the linker would write for these bytes,
// then one row per (product ID, build, count) entry. A file without one
// (any not linked by Microsoft's linker) says so in one row.
class RichHeaderView : public TreeView {
    Q_OBJECT
public:
    explicit RichHeaderView(QWidget* parent = nullptr);

    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

protected:
    bool writesBack() const override { return false; }
    FieldRow* rowAt(const QModelIndex& index) const override;
};
