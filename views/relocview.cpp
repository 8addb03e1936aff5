#include "relocview.h"

#include "cellmodel.h"
#include "listreader.h"
#include "peimage.h"
#include "relocwalk.h"
#include "truncatedrow.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QMenu>
#include <QStandardItemModel>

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

RelocView::RelocView(QWidget* parent) : TreeView(parent)
{
}

RelocView::~RelocView()
{
    delete entryModel;
}

void RelocView::setCompanionView(QAbstractItemView* view)
{
    entryView = view;
    if (!view)
        return;
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(view, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(slotMenuRight(QPoint)), Qt::UniqueConnection);
}

void RelocView::clearData()
{
    TreeView::clearData();
    blocks.clear();
    deleteModel(entryView, entryModel);
    entryModel = nullptr;
    entryCount = 0;
    shownBlock = -1;
}

// The blocks are listed from the shared relocation walk, not as field rows.
FieldRowList* RelocView::buildRows()
{
    return nullptr;
}

namespace {

// The blocks of the relocation walk: index, the section that holds the page,
// the page's RVA.
class BlockListModel : public ListModel {
public:
    BlockListModel(const PeImage* image, const QVector<RelocBlockInfo>& blocks, bool truncated)
        : ListModel(image, {QStringLiteral("索引"), QStringLiteral("区段"), QStringLiteral("基地址（Rva偏移）")},
                    blocks.size() + (truncated ? 1 : 0)),
          blocks(blocks)
    {
    }

protected:
    // The index column is the list's, not the file's.
    bool editable(const QModelIndex& index) const override { return index.column() != 0; }

    Cell cellAt(int row, int column) const override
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

public:
    quint32 pageRva(int row) const { return row >= 0 && row < blocks.size() ? blocks[row].pageRva : 0; }

protected:
    bool rangeOf(const QModelIndex& index, FileRange* range) const override
    {
        if (index.row() >= blocks.size())
            return false;
        // The block's header: its page and size.
        *range = {blocks[index.row()].offset, sizeof(IMAGE_BASE_RELOCATION)};
        return true;
    }

private:
    const QVector<RelocBlockInfo> blocks;
};

// The entries of one block: index, offset in the page, type, RVA (its file
// offset as tool tip) and the address stored at the target as it is now.
class EntryListModel : public ListModel {
public:
    EntryListModel(const PeImage* image, quint32 pageRva, QVector<RelocEntry> entries, int shown)
        : ListModel(image,
                    {QStringLiteral("索引"), QStringLiteral("偏移"), QStringLiteral("属性"), QStringLiteral("Rva偏移"),
                     QStringLiteral("地址")},
                    shown + (shown < entries.size() ? 1 : 0)),
          pageRva(pageRva), entries(std::move(entries)), shown(shown)
    {
    }

protected:
    bool editable(const QModelIndex& index) const override { return index.column() != 0; }

    bool rangeOf(const QModelIndex& index, FileRange* range) const override
    {
        if (index.row() >= shown)
            return false;
        *range = {entries[index.row()].offset, sizeof(quint16)};
        return true;
    }

    Cell cellAt(int row, int column) const override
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

public:
    // The address the entry's target holds now: a DIR64 entry patches a
    // 64-bit address, every other type 32 bits; none past the end of the file.
    std::optional<quint64> storedAddress(int row) const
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

private:
    const quint32 pageRva;
    const QVector<RelocEntry> entries;
    const int shown;
};

} // namespace

QAbstractItemModel* RelocView::buildModel(FieldRowList* rowList)
{
    Q_UNUSED(rowList);
    blocks.clear();
    bool truncated = false;
    if (image && image->baseRelocation) {
        RelocWalk walk = walkRelocBlocks(*image);
        truncated = walk.truncated;
        blocks = std::move(walk.blocks);
    }
    if (!image) {
        auto* empty = new QStandardItemModel;
        setHeaderLabels(empty, {QStringLiteral("索引"), QStringLiteral("区段"), QStringLiteral("基地址（Rva偏移）")});
        return empty;
    }
    return new BlockListModel(image, blocks, truncated);
}

void RelocView::showLabel(QModelIndex index)
{
    if (!entryView)
        return;
    // The last row of a cut list stands for no block.
    if (index.row() < 0 || index.row() >= blocks.size())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    showEntries(index.row());
    setStatus(QStringLiteral("[重定位表]数目:%1  [重定位]数目:%2").arg(blocks.size()).arg(entryCount));
}

void RelocView::refillCompanion(int row)
{
    if (entryView && row >= 0 && row < blocks.size())
        showEntries(row);
}

void RelocView::showEntries(int row)
{
    if (entryModel) {
        delete entryModel;
        entryModel = nullptr;
        qDebug() << "析构上一次 relocDataModel";
    }
    entryModel = buildEntryModel(blocks.at(row));
    shownBlock = row;
    entryView->setModel(entryModel);
}

// Reads the block header as it is in the buffer now, so an edit of the block
// made since the rebuild shows on the next press.
QAbstractItemModel* RelocView::buildEntryModel(const RelocBlockInfo& block)
{
    entryCount = 0;
    const auto* header = image->at<IMAGE_BASE_RELOCATION>(block.offset);
    if (!header)
        return new EntryListModel(image, 0, {}, 0);
    const RelocBlockInfo info{block.offset, header->VirtualAddress, header->SizeOfBlock};
    // One more than is shown tells whether the list was cut.
    QVector<RelocEntry> entries = relocEntries(*image, info, maxEntriesShown + 1);
    const int shown = qMin(entries.size(), maxEntriesShown);
    entryCount = shown;
    return new EntryListModel(image, info.pageRva, std::move(entries), shown);
}

void RelocView::slotCopy()
{
    if (!model)
        return;
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

void RelocView::slotCopyreloc()
{
    slotCopy();
}

void RelocView::slotCopyrelocData(bool checked)
{
    Q_UNUSED(checked);
    QAbstractItemView* entries = entryView;
    if (!entryModel || !entries)
        return;
    const QModelIndex index = entries->currentIndex();
    if (!index.isValid())
        return;
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

void RelocView::slotMenuRight(QPoint pos)
{
    QMenu menu;
    const QModelIndex index = entryView ? entryView->indexAt(pos) : QModelIndex();
    if (index.isValid()) {
        QAction* copy = menu.addAction(QStringLiteral("复制"));
        connect(copy, SIGNAL(triggered(bool)), this, SLOT(slotCopyrelocData(bool)));
        // The address the entry's target holds, where it names the image.
        const auto* listed = dynamic_cast<const EntryListModel*>(entryModel);
        const std::optional<quint64> address = listed ? listed->storedAddress(index.row()) : std::nullopt;
        quint32 rva = 0;
        if (address && rowsAreLive() && rvaOfVa(*address, &rva))
            addDisassembleAction(menu, rva);
    }
    menu.exec(QCursor::pos());
}

bool RelocView::codeRvaAt(const QModelIndex& index, quint32* rva) const
{
    const auto* listed = dynamic_cast<const BlockListModel*>(model);
    if (!listed || index.row() < 0 || index.row() >= blocks.size())
        return false;
    *rva = listed->pageRva(index.row());
    return true;
}
