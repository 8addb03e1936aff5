#pragma once

#include "treeview.h"

// The bound import descriptors, one top-level row each with its three fields
// as children. Display only: neither presses nor edits are handled.
class BindImport : public TreeView {
    Q_OBJECT
public:
    explicit BindImport(QWidget* parent = nullptr);

    static constexpr int rowsPerDescriptor = 3;

    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;
    // A refresh leaves the page as it is while its rows are live.
    bool keptAcrossRefresh() const override { return true; }

protected:
    bool writesBack() const override { return false; }
    bool reportsPresses() const override { return false; }
    FieldRow* rowAt(const QModelIndex& index) const override;
};
