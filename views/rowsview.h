#pragma once

#include "pagecatalogue.h"
#include "treeview.h"

// A page that is its rows alone: the catalogue's row builder, shown as
// name, value and note. A notice stands for no bytes of the file; a
// read-only page offers no editor.
class RowsView : public TreeView {
    Q_OBJECT
public:
    explicit RowsView(PageEntry::RowBuilder rows, bool readOnly, QWidget* parent = nullptr);
    FieldRowList* buildRows() override;

protected:
    bool writesBack() const override { return !readOnly; }
    FieldRow* rowAt(const QModelIndex& index) const override;

private:
    PageEntry::RowBuilder rows;
    bool readOnly;
};
