#pragma once

#include "treeview.h"

#include <QList>

struct IMAGE_BASE_RELOCATION;

// One relocation block found by the block walk.
struct RelocBlock {
    const IMAGE_BASE_RELOCATION* block = nullptr; // its header in the image buffer
    qint32 index = 0;                             // position in the walk, from 0
    QString sectionName;                          // section that holds its page
    quint32 pageRva = 0;                          // VirtualAddress at walk time
};

// The base relocation blocks, one row each, and in a companion view the
// entries of the block pressed last, each with the address stored at its
// target (64 bits for a DIR64 entry, 32 for the others). Nothing here writes
// the image.
class RelocView : public TreeView {
    Q_OBJECT
public:
    explicit RelocView(QWidget* parent = nullptr);
    ~RelocView() override;

    void setCompanionView(QAbstractItemView* entryView) override;

    void clearData() override;
    FieldRowList* buildRows() override;
    // The block list, from the shared relocation walk rather than field rows.
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

public slots:
    void showLabel(QModelIndex index) override;
    void slotCopy() override;
    void slotCopyreloc();
    void slotCopyrelocData(bool checked);
    void slotMenuRight(QPoint pos);

protected:
    bool writesBack() const override { return false; }
    int companionRow() const override { return shownBlock; }
    void refillCompanion(int row) override;

private:
    void releaseBlocks();
    void showEntries(int row);
    QStandardItemModel* buildEntryModel(const RelocBlock& record);

    QList<RelocBlock*>* blockList = nullptr;
    QStandardItemModel* entryModel = nullptr;
    QAbstractItemView* entryView = nullptr;
    int entryCount = 0;  // entries in entryModel
    int shownBlock = -1; // whose entries entryModel lists
};
