#include "relocview.h"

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
    releaseBlocks();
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

void RelocView::releaseBlocks()
{
    if (!blockList)
        return;
    qDeleteAll(*blockList);
    delete blockList;
    blockList = nullptr;
}

void RelocView::clearData()
{
    TreeView::clearData();
    releaseBlocks();
    delete entryModel;
    entryModel = nullptr;
    entryCount = 0;
    shownBlock = -1;
}

// The blocks are listed from the shared relocation walk, not as field rows.
FieldRowList* RelocView::buildRows()
{
    return nullptr;
}

QStandardItemModel* RelocView::buildModel(FieldRowList* rowList)
{
    Q_UNUSED(rowList);
    releaseBlocks();
    blockList = new QList<RelocBlock*>;
    bool truncated = false;
    if (image && image->baseRelocation) {
        const RelocWalk walk = walkRelocBlocks(*image);
        truncated = walk.truncated;
        const ListReader reader(*image);
        for (const RelocBlockInfo& info : walk.blocks) {
            auto* record = new RelocBlock;
            record->block = image->at<IMAGE_BASE_RELOCATION>(info.offset);
            record->index = blockList->size();
            record->pageRva = info.pageRva;
            const quint32 number = reader.sectionNumberOfFoa(reader.rvaToFoa(info.pageRva));
            if (const IMAGE_SECTION_HEADER* section = number > 0 ? image->sectionHeader(int(number) - 1) : nullptr) {
                const auto* name = reinterpret_cast<const char*>(section->Name);
                record->sectionName = QString::fromUtf8(name, int(qstrnlen(name, IMAGE_SIZEOF_SHORT_NAME)));
            } else {
                record->sectionName = QStringLiteral("-");
            }
            blockList->append(record);
        }
    }

    auto* blockModel = new QStandardItemModel;
    setHeaderLabels(blockModel, {QStringLiteral("索引"), QStringLiteral("区段"), QStringLiteral("基地址（Rva偏移）")});
    // Sized once: a model grown a row at a time announces every row.
    blockModel->setRowCount(blockList->size() + (truncated ? 1 : 0));
    for (int i = 0; i < blockList->size(); ++i) {
        const RelocBlock* record = blockList->at(i);
        blockModel->setItem(i, 0, readOnlyItem(QString::number(record->index)));
        blockModel->setItem(i, 1, new QStandardItem(record->sectionName));
        blockModel->setItem(i, 2, new QStandardItem(hex(record->pageRva)));
    }
    if (truncated)
        blockModel->setItem(blockList->size(), 0, readOnlyItem(truncatedRowText()));
    return blockModel;
}

void RelocView::showLabel(QModelIndex index)
{
    if (!entryView || !blockList)
        return;
    // The last row of a cut list stands for no block.
    if (index.row() < 0 || index.row() >= blockList->size())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    showEntries(index.row());
    setStatus(QStringLiteral("[重定位表]数目:%1  [重定位]数目:%2").arg(blockList->size()).arg(entryCount));
}

void RelocView::refillCompanion(int row)
{
    if (entryView && blockList && row >= 0 && row < blockList->size())
        showEntries(row);
}

void RelocView::showEntries(int row)
{
    if (entryModel) {
        delete entryModel;
        entryModel = nullptr;
        qDebug() << "析构上一次 relocDataModel";
    }
    entryModel = buildEntryModel(*blockList->at(row));
    shownBlock = row;
    entryView->setModel(entryModel);
}

// Reads the block header as it is in the buffer now, so an edit of the block
// made since the rebuild shows on the next press.
QStandardItemModel* RelocView::buildEntryModel(const RelocBlock& record)
{
    auto* result = new QStandardItemModel;
    setHeaderLabels(result, {QStringLiteral("索引"), QStringLiteral("偏移"), QStringLiteral("属性"),
                             QStringLiteral("Rva偏移"), QStringLiteral("地址")});
    entryCount = 0;
    const qint64 blockOffset = image->offsetOf(record.block);
    const auto* header = blockOffset >= 0 ? image->at<IMAGE_BASE_RELOCATION>(quint64(blockOffset)) : nullptr;
    if (!header)
        return result;
    const RelocBlockInfo info{quint32(blockOffset), header->VirtualAddress, header->SizeOfBlock};
    // One more than is shown tells whether the list was cut.
    const QVector<RelocEntry> entries = relocEntries(*image, info, maxEntriesShown + 1);
    const int shown = qMin(entries.size(), maxEntriesShown);
    const ListReader reader(*image);
    result->setRowCount(shown + (shown < entries.size() ? 1 : 0));
    for (int k = 0; k < shown; ++k) {
        const RelocEntry& entry = entries[k];
        const quint32 rva = info.pageRva + entry.pageOffset();
        const quint32 fileOffset = reader.rvaToFoa(rva);
        auto* rvaItem = new QStandardItem(hex(rva));
        rvaItem->setData(QStringLiteral("FOA: %1").arg(hex(fileOffset)), Qt::ToolTipRole);
        // A DIR64 entry patches a 64-bit address, every other type 32 bits.
        std::optional<quint64> target;
        if (entry.type() == IMAGE_REL_BASED_DIR64)
            target = image->valueAt<quint64>(fileOffset);
        else if (const auto value = image->valueAt<quint32>(fileOffset))
            target = *value;
        result->setItem(k, 0, readOnlyItem(QString::number(k)));
        result->setItem(k, 1, new QStandardItem(hex(entry.pageOffset())));
        result->setItem(k, 2, new QStandardItem(hex(quint32(entry.type()))));
        result->setItem(k, 3, rvaItem);
        // A target past the end of the file has no value to show.
        result->setItem(k, 4, new QStandardItem(target ? hex(*target) : QString()));
    }
    if (shown < entries.size())
        result->setItem(shown, 0, readOnlyItem(truncatedRowText()));
    entryCount = shown;
    return result;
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
    if (entryView && entryView->indexAt(pos).isValid()) {
        QAction* copy = menu.addAction(QStringLiteral("复制"));
        connect(copy, SIGNAL(triggered(bool)), this, SLOT(slotCopyrelocData(bool)));
    }
    menu.exec(QCursor::pos());
}
