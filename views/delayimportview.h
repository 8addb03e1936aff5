#pragma once

#include "delayimportwalk.h"
#include "treeview.h"

#include <QVector>

class QTableView;

// The delay-load descriptors as a tree (one DLL per top-level row, its
// descriptor's eight fields as editable children) and, in a companion table,
// the functions of the DLL pressed last: name or ordinal, hint, the IAT slot
// and the name table entry. A file without the table says so in one row.
class DelayImportView : public TreeView {
    Q_OBJECT
public:
    explicit DelayImportView(QWidget* parent = nullptr);
    ~DelayImportView() override;

    void setCompanionView(QAbstractItemView* view) override;

    void clearData() override;
    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

    // Fills the function table for descriptor `descriptorIndex`.
    void showFunctions(int descriptorIndex);

public slots:
    void showLabel(QModelIndex index) override;
    void slotCopyFunction();
    void slotShowFunctionMenu(QPoint pos);

protected:
    FieldRow* rowAt(const QModelIndex& index) const override;
    void afterRebuild() override;
    int companionRow() const override { return shownDescriptor; }
    void refillCompanion(int row) override { showFunctions(row); }

private:
    QAbstractItemModel* buildFunctionModel(const DelayImportDescriptor& dll);

    // What the rows were built from: values and offsets, no pointers.
    DelayImportWalk walk;
    // Where descriptor d's field rows start in `rows`, and how many it has.
    QVector<int> firstFieldRow;
    QVector<int> fieldCount;

    QTableView* functionTable = nullptr;
    QAbstractItemModel* functionModel = nullptr;
    int shownDescriptor = -1; // whose functions functionModel lists
};
