/*
 * Builds the text lists of relocation blocks and of one block's entries, for the relocation page
 * and qvpe. BlockList gives each walked block its index, section and page RVA, with a notice row
 * past the blocks when the walk was cut. EntryList gives each entry its offset, type, RVA and the
 * address stored at that RVA, reading through the image's shared section index. relocEntryList
 * rereads the block header and asks for one entry more than it shows, so a cut list is known; the
 * model classes wrap these lists for the views.
 */
#include "reloclistmodels.h"

#include "peimage.h"
#include "truncatedrow.h"
#include <QCoreApplication>

namespace {

// A block's offsets are 12 bits, so a real block holds a few thousand entries
// at most; a hostile SizeOfBlock can claim the rest of the file. Showing more
// than this would only build a model no one can read.
constexpr int maxEntriesShown = 1 << 16;

} // namespace

BlockList::BlockList(const PeImage* image, const QVector<RelocBlockInfo>& blocks, bool truncated)
    : TextList(image, {QCoreApplication::translate("RelocListModels", "索引"),
                       QCoreApplication::translate("RelocListModels", "区段"),
                       QCoreApplication::translate("RelocListModels", "基地址（Rva偏移）")}),
      blocks(blocks), truncated(truncated)
{
}

bool BlockList::appendText(int row, int column, QString& out) const
{
    // A row past the blocks is the truncation notice, which has text only in its first column.
    if (row >= blocks.size()) {
        if (column != 0)
            return false;
        out += truncatedRowText();
        return true;
    }
    const RelocBlockInfo& block = blocks[row];
    switch (column) {
    case 0:
        appendDecimal(out, quint64(row));
        return true;
    case 1:
        // The section is named from the file offset that the page RVA maps to.
        out += reader().sectionNameOfFoa(reader().rvaToFoa(block.pageRva));
        return true;
    default:
        appendHex(out, block.pageRva);
        return true;
    }
}

bool BlockList::range(int row, FileRange* range) const
{
    if (row >= blocks.size())
        return false;
    *range = {blocks[row].offset, sizeof(IMAGE_BASE_RELOCATION)};
    return true;
}

BlockListModel::BlockListModel(const PeImage* image, const QVector<RelocBlockInfo>& blocks, bool truncated)
    : ListModel(std::unique_ptr<TextList>(new BlockList(image, blocks, truncated)))
{
}

QStringList relocEntryHeaders()
{
    return {QCoreApplication::translate("RelocListModels", "索引"),
            QCoreApplication::translate("RelocListModels", "偏移"),
            QCoreApplication::translate("RelocListModels", "属性"),
            QCoreApplication::translate("RelocListModels", "Rva偏移"),
            QCoreApplication::translate("RelocListModels", "地址")};
}

EntryList::EntryList(const PeImage* image, quint32 pageRva, QVector<RelocEntry> entries, int shown,
                     const QStringList& headers)
    : TextList(image, headers), pageRva(pageRva), entries(std::move(entries)), shown(shown)
{
}

bool EntryList::range(int row, FileRange* range) const
{
    // Each entry is one 16-bit word in the file; the notice row has no bytes.
    if (row >= shown)
        return false;
    *range = {entries[row].offset, sizeof(quint16)};
    return true;
}

bool EntryList::appendText(int row, int column, QString& out) const
{
    if (row >= shown) {
        if (column != 0)
            return false;
        out += truncatedRowText();
        return true;
    }
    const RelocEntry& entry = entries[row];
    switch (column) {
    case 0:
        appendDecimal(out, quint64(row));
        break;
    case 1:
        appendHex(out, entry.pageOffset());
        break;
    case 2:
        appendHex(out, quint32(entry.type()));
        break;
    case 3:
        // The page RVA plus the entry's offset in the page: page 0x1000 and offset 0x234 give
        // 0x1234.
        appendHex(out, pageRva + entry.pageOffset());
        break;
    default:
        // An empty cell where the target lies outside the file.
        if (const std::optional<quint64> target = storedAddress(row))
            appendHex(out, *target);
        break;
    }
    return true;
}

CellTips EntryList::tips(int row, int column) const
{
    // Only the RVA column carries a tip, giving that RVA's file offset.
    if (row >= shown || column != 3)
        return {};
    const quint32 rva = pageRva + entries[row].pageOffset();
    return {QString(), QStringLiteral("FOA: ") + hexString(source->sectionIndex()->rvaToFoa(rva))};
}

std::optional<quint64> EntryList::storedAddress(int row) const
{
    if (row < 0 || row >= shown)
        return std::nullopt;
    const RelocEntry& entry = entries[row];
    // Through the image's shared index: a page of 65,536 blocks keeps no
    // reader per block.
    const quint32 fileOffset = source->sectionIndex()->rvaToFoa(pageRva + entry.pageOffset());
    // A DIR64 entry reads 8 bytes at the target; every other type reads 4, widened to 64 bits.
    if (entry.type() == IMAGE_REL_BASED_DIR64)
        return source->valueAt<quint64>(fileOffset);
    if (const auto value = source->valueAt<quint32>(fileOffset))
        return *value;
    return std::nullopt;
}

EntryListModel::EntryListModel(const PeImage* image, quint32 pageRva, QVector<RelocEntry> entries, int shown)
    : EntryListModel(std::unique_ptr<EntryList>(new EntryList(image, pageRva, std::move(entries), shown)))
{
}

EntryListModel::EntryListModel(std::unique_ptr<EntryList> list) : ListModel(std::move(list))
{
}

std::optional<quint64> EntryListModel::storedAddress(int row) const
{
    if (!isLive())
        return std::nullopt;
    return entries().storedAddress(row);
}

std::unique_ptr<EntryList> relocEntryList(const PeImage* image, const RelocBlockInfo& block, const QStringList& headers)
{
    // A block whose header cannot be read gives an empty list with page RVA 0.
    const auto* header = image->at<IMAGE_BASE_RELOCATION>(block.offset);
    if (!header)
        return std::unique_ptr<EntryList>(new EntryList(image, 0, {}, 0, headers));
    // The header's own VirtualAddress and SizeOfBlock are used, read again from the file.
    const RelocBlockInfo info{block.offset, header->VirtualAddress, header->SizeOfBlock};
    // One more than is shown tells whether the list was cut.
    QVector<RelocEntry> entries = relocEntries(*image, info, maxEntriesShown + 1);
    // With 65,537 entries back, 65,536 are shown and rows from `shown` on read as the truncation
    // notice; with fewer, `shown` is their count.
    const int shown = qMin(entries.size(), maxEntriesShown);
    return std::unique_ptr<EntryList>(new EntryList(image, info.pageRva, std::move(entries), shown, headers));
}

EntryListModel* relocEntryModel(const PeImage* image, const RelocBlockInfo& block)
{
    // The caller owns the returned model.
    return new EntryListModel(relocEntryList(image, block));
}
