#pragma once

#include "treeview.h"

class QTableView;

// Where each imported DLL's import address table lies (DLL name and
// FirstThunk) and, in a companion table, the IAT entries of the DLL pressed
// last. Display only: nothing typed here reaches the image.
class IATView : public TreeView {
    Q_OBJECT
public:
    explicit IATView(QWidget* parent = nullptr);
    ~IATView() override;

    static constexpr int rowsPerDescriptor = 2;

    void setCompanionView(QTableView* table);

    void clearData() override;
    void rebuild() override;
    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

public slots:
    void showLabel(QModelIndex index) override;
    void slotCopyTab(bool checked);
    void slotMenuBtn(QPoint pos);

private:
    int descriptorCount() const;
    QStandardItemModel* buildIatModel(quint32 firstThunk);

    QTableView* iatTable = nullptr;
    QStandardItemModel* iatModel = nullptr;
    bool descriptorsTruncated = false;
    int entryCount = 0; // IAT entries in iatModel, without the row of a cut list
};
