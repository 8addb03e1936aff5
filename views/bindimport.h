#pragma once

#include "treeview.h"

// The bound import descriptors, one top-level row each with its three fields
// as children. Display only: neither presses nor edits are handled.
class BindImport : public TreeView {
    Q_OBJECT
public:
    explicit BindImport(QWidget* parent = nullptr);

    static constexpr int rowsPerDescriptor = 3;

    void rebuild() override;
    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

private:
    bool descriptorsTruncated = false;
};
