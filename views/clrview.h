#pragma once

#include "treeview.h"

// A .NET assembly's CLR header: its nineteen fields as editable rows (Flags
// named in the note), then the metadata root (signature, version, the
// runtime version string) and one row per stream, its offset editable. A
// file without the header says so in one row.
class ClrView : public TreeView {
    Q_OBJECT
public:
    explicit ClrView(QWidget* parent = nullptr);

    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

protected:
    FieldRow* rowAt(const QModelIndex& index) const override;
};
