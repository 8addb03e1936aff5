#pragma once

#include "treeview.h"

#include <memory>
#include <vector>

class QStandardItemModel;

// The optional header, PE32 or PE32+ as the image's Machine decides, with the
// data directory entries as children of its last row.
class OptionHeadView : public TreeView {
    Q_OBJECT
public:
    explicit OptionHeadView(QWidget* parent = nullptr);

    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

protected:
    // A data directory child stands for its entry's VirtualAddress and the
    // row under it for the entry's Size, never for the top-level row that
    // shares its row number.
    FieldRow* rowAt(const QModelIndex& index) const override;

private:
    void appendDataDirectoryRows(QStandardItemModel* model);

    std::vector<std::unique_ptr<FieldRow>> directoryRows;
    std::vector<std::unique_ptr<FieldRow>> sizeRows; // by entry; null where an entry has none
};
