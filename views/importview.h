#pragma once

#include "importmodels.h"
#include "treeview.h"

class QTableView;

// The import descriptors as a tree (one DLL per top-level row, its five
// fields as editable children) and, in a companion table, the thunks of the
// DLL pressed last, read from the descriptor as the file holds it then.
// "新增导入表" asks whoever listens to addImportRequested to add imports.
class ImportView : public TreeView {
    Q_OBJECT
public:
    explicit ImportView(QWidget* parent = nullptr);
    ~ImportView() override;

    static constexpr int rowsPerDescriptor = ImportDescriptorModel::fieldsPerDescriptor;

    void setCompanionView(QAbstractItemView* view) override;

    void clearData() override;
    FieldRowList* buildRows() override;
    void connectContextMenu() override;
    QAbstractItemModel* buildModel(FieldRowList* rowList) override;

    // Fills the thunk table for descriptor `descriptorIndex`.
    void showThunks(int descriptorIndex);

signals:
    // The user chose "新增导入表" on descriptors that are still live.
    void addImportRequested();

public slots:
    void showLabel(QModelIndex index) override;
    void ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles) override;
    void onShowMenu(QPoint pos) override;
    void slotCopyTabview();
    void slotAddImport();
    void slotShowRightBtnMenu(QPoint pos);

protected:
    FieldRow* rowAt(const QModelIndex& index) const override;
    void afterRebuild() override;
    int companionRow() const override { return shownDescriptor; }
    void refillCompanion(int row) override { showThunks(row); }

private:
    int descriptorCount() const;

    QTableView* thunkTable = nullptr;
    ImportDescriptorModel* descriptors = nullptr; // the model shown, while there is one
    ThunkListModel* thunkModel = nullptr;
    int shownDescriptor = -1; // whose thunks thunkModel lists
};
