#pragma once

#include "cellmodel.h"
#include "relocwalk.h"

#include <optional>

// The blocks of the relocation walk: index, the section that holds the page,
// the page's RVA; a last row says when the walk stopped at its limit.
class BlockListModel : public ListModel {
public:
    BlockListModel(const PeImage* image, const QVector<RelocBlockInfo>& blocks, bool truncated);

    quint32 pageRva(int row) const { return row >= 0 && row < blocks.size() ? blocks[row].pageRva : 0; }

protected:
    // The index column is the list's, not the file's, and so is the row
    // saying the list was cut.
    bool editable(const QModelIndex& index) const override
    {
        return index.column() != 0 && index.row() < blocks.size();
    }
    Cell cellAt(int row, int column) const override;
    // A block's row stands for its header: its page and size.
    bool rangeOf(const QModelIndex& index, FileRange* range) const override;

private:
    const QVector<RelocBlockInfo> blocks;
};

// The entries of one block: index, offset in the page, type, RVA (its file
// offset as tool tip) and the address stored at the target as it is now.
class EntryListModel : public ListModel {
public:
    EntryListModel(const PeImage* image, quint32 pageRva, QVector<RelocEntry> entries, int shown);

    int entryCount() const { return shown; }
    // The address the entry's target holds now: a DIR64 entry patches a
    // 64-bit address, every other type 32 bits; none past the end of the file.
    std::optional<quint64> storedAddress(int row) const;

protected:
    bool editable(const QModelIndex& index) const override { return index.column() != 0 && index.row() < shown; }
    // An entry's row stands for its two bytes.
    bool rangeOf(const QModelIndex& index, FileRange* range) const override;
    Cell cellAt(int row, int column) const override;

private:
    const quint32 pageRva;
    const QVector<RelocEntry> entries;
    const int shown;
};

// The entries of `block` as its header is in the buffer now (an edit of the
// block made since the block list was built shows), at most 65,536 of them
// and a row saying the list was cut.
EntryListModel* relocEntryModel(const PeImage* image, const RelocBlockInfo& block);
