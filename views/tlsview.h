#pragma once

#include "treeview.h"

// The TLS directory: its six fields as editable rows (the addresses are VAs,
// 8 bytes in PE32+), then one row per callback of the array it points at,
// with the callback's RVA, file offset and section in the note. A file
// without TLS says so in one row.
class TlsView : public TreeView {
    Q_OBJECT
public:
    explicit TlsView(QWidget* parent = nullptr);

    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

protected:
    // A callback's row names its code.
    bool codeRvaAt(const QModelIndex& index, quint32* rva) const override;
    FieldRow* rowAt(const QModelIndex& index) const override;

private:
    int firstCallbackRow = 0;
    int callbackCount = 0;
};
