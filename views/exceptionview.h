#pragma once

#include "exceptionwalk.h"
#include "treeview.h"

#include <QStringList>

// The exception directory: data directory entry 3 (RVA and Size, editable),
// then one read-only row per function it lists (x64 and ARM64; the note says
// where the function ends, where its unwind data is and what it holds, the
// tooltip the rest of the UNWIND_INFO). For other machines the format is not
// decoded and the page says so; a file without the directory says so in one
// row.
class ExceptionListModel;

class ExceptionView : public TreeView {
    Q_OBJECT
public:
    explicit ExceptionView(QWidget* parent = nullptr);

    void clearData() override;
    FieldRowList* buildRows() override;
    // The directory's fields, then the functions, written as they are shown.
    QAbstractItemModel* buildModel(FieldRowList* rowList) override;

protected:
    void afterRebuild() override;
    FieldRow* rowAt(const QModelIndex& index) const override;

private:
    // From buildRows to buildModel, which hands it to the list.
    ExceptionWalk walk;
    ExceptionListModel* functions = nullptr; // the model shown, while there is one
    // Read-only rows after the functions: the absence or format notice, the
    // part of the array outside the file, the cut list.
    QStringList trailingRows;
};
