#pragma once

#include "treeview.h"

#include <QVector>

// The debug directory: one top-level row per entry ("调试项 0: CODEVIEW"),
// its eight fields as editable children, then what its data holds as
// read-only children (the PDB path, GUID and age of a CodeView record, a
// REPRO hash, the EX_DLLCHARACTERISTICS flags, POGO records, VC_FEATURE
// counts). A file without a debug directory says so in one row.
class DebugView : public TreeView {
    Q_OBJECT
public:
    explicit DebugView(QWidget* parent = nullptr);

    void clearData() override;
    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

public slots:
    void ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles) override;

protected:
    FieldRow* rowAt(const QModelIndex& index) const override;
    void afterRebuild() override;

private:
    // Where an entry's rows lie in `rows`: its own row, then `fieldCount`
    // field rows, then the decoded ones, `childCount` children in all (a
    // notice after them is not counted).
    struct EntryRows {
        int title = 0;
        int fieldCount = 0;
        int childCount = 0;
    };
    QVector<EntryRows> entries;
};
