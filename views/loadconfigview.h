#pragma once

#include "treeview.h"

#include <QVector>

// The load configuration: the fields its Size covers as editable rows, in
// the image's layout, then the lists it points at, each a row with its
// entries as children: "SEH处理函数表" (PE32) and "CFG函数表", every entry
// an editable RVA, with the file offset and section of the code it names. A
// file without a load configuration says so in one row.
class LoadConfigView : public TreeView {
    Q_OBJECT
public:
    explicit LoadConfigView(QWidget* parent = nullptr);

    void clearData() override;
    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

protected:
    FieldRow* rowAt(const QModelIndex& index) const override;
    void afterRebuild() override;

private:
    // A list's place in `rows`: its own row, then `count` entry rows, then
    // its notices.
    struct TableRows {
        int title = 0;
        int count = 0;
    };
    int fieldCount = 0;
    QVector<TableRows> tables;
};
