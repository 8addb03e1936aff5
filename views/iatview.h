#pragma once

#include "importmodels.h"
#include "treeview.h"

class QTableView;

// Where each imported DLL's import address table lies (DLL name and
// FirstThunk) and, in a companion table, the IAT entries of the DLL pressed
// last, read from FirstThunk as the file holds it then. Display only:
// nothing typed here reaches the image.
class IATView : public TreeView {
    Q_OBJECT
public:
    explicit IATView(QWidget* parent = nullptr);
    ~IATView() override;

    void setCompanionView(QAbstractItemView* view) override;

    void clearData() override;
    FieldRowList* buildRows() override;
    QAbstractItemModel* buildModel(FieldRowList* rowList) override;
    // A refresh leaves the page as it is while its rows are live.
    bool keptAcrossRefresh() const override { return true; }

public slots:
    void showLabel(QModelIndex index) override;
    void slotCopyTab(bool checked);
    void slotMenuBtn(QPoint pos);

protected:
    bool writesBack() const override { return false; }
    int companionRow() const override { return shownDescriptor; }
    void refillCompanion(int row) override;

private:
    int descriptorCount() const;
    void showEntries(int row);

    QTableView* iatTable = nullptr;
    IatDescriptorModel* descriptors = nullptr; // the model shown, while there is one
    IatEntryModel* iatModel = nullptr;
    int shownDescriptor = -1; // whose entries iatModel lists
};
