#pragma once

#include "treeview.h"

#include "relocwalk.h"

#include <QVector>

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
    QAbstractItemModel* buildModel(FieldRowList* rowList) override;

public slots:
    void showLabel(QModelIndex index) override;
    void slotCopy() override;
    void slotCopyreloc();
    void slotCopyrelocData(bool checked);
    void slotMenuRight(QPoint pos);

protected:
    bool writesBack() const override { return false; }
    // A block's row names its page.
    bool codeRvaAt(const QModelIndex& index, quint32* rva) const override;
    int companionRow() const override { return shownBlock; }
    void refillCompanion(int row) override;

private:
    void showEntries(int row);
    QAbstractItemModel* buildEntryModel(const RelocBlockInfo& block);

    QVector<RelocBlockInfo> blocks; // as the walk found them
    QAbstractItemModel* entryModel = nullptr;
    QAbstractItemView* entryView = nullptr;
    int entryCount = 0;  // entries in entryModel
    int shownBlock = -1; // whose entries entryModel lists
};
