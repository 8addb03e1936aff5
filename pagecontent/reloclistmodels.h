#pragma once

#include "cellmodel.h"
#include "relocwalk.h"
#include "textlist.h"

#include <optional>

// The labels of a block's entry list: a page of 65,536 blocks translates them
// once.
QStringList relocEntryHeaders();

// The blocks of the relocation walk: index, the section that holds the page,
// the page's RVA; a last row says when the walk stopped at its limit.
class BlockList : public TextList {
public:
    BlockList(const PeImage* image, const QVector<RelocBlockInfo>& blocks, bool truncated);

    quint32 pageRva(int row) const { return row >= 0 && row < blocks.size() ? blocks[row].pageRva : 0; }

    int rowCount() const override { return blocks.size() + (truncated ? 1 : 0); }
    bool appendText(int row, int column, QString& out) const override;
    // A block's row stands for its header: its page and size.
    bool range(int row, FileRange* range) const override;
    // The index column is the list's, not the file's, and so is the row
    // saying the list was cut.
    bool editable(int row, int column) const override { return column != 0 && row < blocks.size(); }

private:
    const QVector<RelocBlockInfo> blocks;
    const bool truncated;
};

class BlockListModel : public ListModel {
public:
    BlockListModel(const PeImage* image, const QVector<RelocBlockInfo>& blocks, bool truncated);

    quint32 pageRva(int row) const { return static_cast<const BlockList&>(list()).pageRva(row); }
};

// The entries of one block: index, offset in the page, type, RVA (its file
// offset as tool tip) and the address stored at the target as it is now.
class EntryList : public TextList {
public:
    EntryList(const PeImage* image, quint32 pageRva, QVector<RelocEntry> entries, int shown,
              const QStringList& headers = relocEntryHeaders());

    int entryCount() const { return shown; }
    // The address the entry's target holds now: a DIR64 entry patches a
    // 64-bit address, every other type 32 bits; none past the end of the file.
    std::optional<quint64> storedAddress(int row) const;

    int rowCount() const override { return shown + (shown < entries.size() ? 1 : 0); }
    bool appendText(int row, int column, QString& out) const override;
    CellTips tips(int row, int column) const override;
    // An entry's row stands for its two bytes.
    bool range(int row, FileRange* range) const override;
    bool editable(int row, int column) const override { return column != 0 && row < shown; }

private:
    const quint32 pageRva;
    const QVector<RelocEntry> entries;
    const int shown;
};

class EntryListModel : public ListModel {
public:
    EntryListModel(const PeImage* image, quint32 pageRva, QVector<RelocEntry> entries, int shown);
    explicit EntryListModel(std::unique_ptr<EntryList> list);

    int entryCount() const { return entries().entryCount(); }
    // As EntryList::storedAddress, none once the buffer has been replaced.
    std::optional<quint64> storedAddress(int row) const;

private:
    const EntryList& entries() const { return static_cast<const EntryList&>(list()); }
};

// The entries of `block` as its header is in the buffer now (an edit of the
// block made since the block list was built shows), at most 65,536 of them
// and a row saying the list was cut.
std::unique_ptr<EntryList> relocEntryList(const PeImage* image, const RelocBlockInfo& block,
                                          const QStringList& headers = relocEntryHeaders());
EntryListModel* relocEntryModel(const PeImage* image, const RelocBlockInfo& block);
