#include "reloclistmodels.h"

#include "peimage.h"
#include "truncatedrow.h"
#include <QCoreApplication>

namespace {

// A block's offsets are 12 bits, so a real block holds a few thousand entries
// at most; a hostile SizeOfBlock can claim the rest of the file. Showing more
// than this would only build a model no one can read.
constexpr int maxEntriesShown = 1 << 16;

QString hex(quint64 value)
{
    return QString::number(value, 16);
}

} // namespace

BlockListModel::BlockListModel(const PeImage* image, const QVector<RelocBlockInfo>& blocks, bool truncated)
    : ListModel(image,
                {QCoreApplication::translate("RelocListModels", "索引"),
                 QCoreApplication::translate("RelocListModels", "区段"),
                 QCoreApplication::translate("RelocListModels", "基地址（Rva偏移）")},
                blocks.size() + (truncated ? 1 : 0)),
      blocks(blocks)
{
}

Cell BlockListModel::cellAt(int row, int column) const
{
    if (row >= blocks.size())
        return column == 0 ? Cell(truncatedRowText()) : Cell{};
    const RelocBlockInfo& block = blocks[row];
    switch (column) {
    case 0:
        return Cell(QString::number(row));
    case 1:
        return {reader().sectionNameOfFoa(reader().rvaToFoa(block.pageRva))};
    default:
        return {hex(block.pageRva)};
    }
}

bool BlockListModel::rangeOf(const QModelIndex& index, FileRange* range) const
{
    if (index.row() >= blocks.size())
        return false;
    *range = {blocks[index.row()].offset, sizeof(IMAGE_BASE_RELOCATION)};
    return true;
}

EntryListModel::EntryListModel(const PeImage* image, quint32 pageRva, QVector<RelocEntry> entries, int shown)
    : ListModel(image,
                {QCoreApplication::translate("RelocListModels", "索引"),
                 QCoreApplication::translate("RelocListModels", "偏移"),
                 QCoreApplication::translate("RelocListModels", "属性"),
                 QCoreApplication::translate("RelocListModels", "Rva偏移"),
                 QCoreApplication::translate("RelocListModels", "地址")},
                shown + (shown < entries.size() ? 1 : 0)),
      pageRva(pageRva), entries(std::move(entries)), shown(shown)
{
}

bool EntryListModel::rangeOf(const QModelIndex& index, FileRange* range) const
{
    if (index.row() >= shown)
        return false;
    *range = {entries[index.row()].offset, sizeof(quint16)};
    return true;
}

Cell EntryListModel::cellAt(int row, int column) const
{
    if (row >= shown)
        return column == 0 ? Cell(truncatedRowText()) : Cell{};
    const RelocEntry& entry = entries[row];
    const quint32 rva = pageRva + entry.pageOffset();
    switch (column) {
    case 0:
        return Cell(QString::number(row));
    case 1:
        return {hex(entry.pageOffset())};
    case 2:
        return {hex(quint32(entry.type()))};
    case 3:
        return {hex(rva), QString(), QStringLiteral("FOA: %1").arg(hex(reader().rvaToFoa(rva)))};
    default: {
        const std::optional<quint64> target = storedAddress(row);
        return {target ? hex(*target) : QLatin1String("")};
    }
    }
}

std::optional<quint64> EntryListModel::storedAddress(int row) const
{
    if (row < 0 || row >= shown || !isLive())
        return std::nullopt;
    const RelocEntry& entry = entries[row];
    const quint32 fileOffset = reader().rvaToFoa(pageRva + entry.pageOffset());
    if (entry.type() == IMAGE_REL_BASED_DIR64)
        return image->valueAt<quint64>(fileOffset);
    if (const auto value = image->valueAt<quint32>(fileOffset))
        return *value;
    return std::nullopt;
}

EntryListModel* relocEntryModel(const PeImage* image, const RelocBlockInfo& block)
{
    const auto* header = image->at<IMAGE_BASE_RELOCATION>(block.offset);
    if (!header)
        return new EntryListModel(image, 0, {}, 0);
    const RelocBlockInfo info{block.offset, header->VirtualAddress, header->SizeOfBlock};
    // One more than is shown tells whether the list was cut.
    QVector<RelocEntry> entries = relocEntries(*image, info, maxEntriesShown + 1);
    const int shown = qMin(entries.size(), maxEntriesShown);
    return new EntryListModel(image, info.pageRva, std::move(entries), shown);
}
