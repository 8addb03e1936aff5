#pragma once

#include "treeview.h"

// The exported functions, one row each: name, address and ordinal. Read-only
// in effect: edits stay in the model and never reach the image.
class ExportFuncView : public TreeView {
    Q_OBJECT
public:
    explicit ExportFuncView(QWidget* parent = nullptr);
    ~ExportFuncView() override;

    void clearData() override;
    FieldRowList* buildRows() override;
    // The function list, from the shared export walk rather than field rows.
    QAbstractItemModel* buildModel(FieldRowList* rowList) override;

public slots:
    void showLabel(QModelIndex index) override;
    void slotCopy() override;

protected:
    bool writesBack() const override { return false; }
    bool codeRvaAt(const QModelIndex& index, quint32* rva) const override;

private:
    int functionCount = 0; // in the list shown
};
