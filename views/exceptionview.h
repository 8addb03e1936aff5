#pragma once

#include "treeview.h"

#include <QStringList>

// The exception directory: data directory entry 3 (RVA and Size, editable),
// then one read-only row per function it lists (x64 and ARM64; the note says
// where the function ends, where its unwind data is and what it holds, the
// tooltip the rest of the UNWIND_INFO). For other machines the format is not
// decoded and the page says so; a file without the directory says so in one
// row.
class ExceptionView : public TreeView {
    Q_OBJECT
public:
    explicit ExceptionView(QWidget* parent = nullptr);

    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

protected:
    void afterRebuild() override;

private:
    // Rows before the first function's: the directory's fields.
    int fieldRowCount = 0;
    // The tooltip of each function's row, in order.
    QStringList functionDetails;
    // Read-only rows after the functions: the absence or format notice, the
    // part of the array outside the file, the cut list.
    QStringList trailingRows;
};
