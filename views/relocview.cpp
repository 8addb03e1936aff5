/*
 * Lists the image's base relocation blocks, one row each, and fills a companion list with the
 * entries of the pressed block. buildModel runs the shared relocation walk and keeps its blocks.
 * showLabel, refillCompanion and codeRvaAt index into those blocks, so they only mean something
 * after a build. The entries model is created per pressed block and owned by this view. A
 * right-click menu on that list copies a cell and, where the entry's stored address maps into the
 * image, offers disassembly.
 */
#include "relocview.h"
#include "debuglog.h"

#include "peimage.h"
#include "reloclistmodels.h"
#include "relocwalk.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QStandardItemModel>

RelocView::RelocView(QWidget* parent) : TreeView(parent)
{
}

RelocView::~RelocView()
{
    // entryModel is created in showEntries and owned by this view, so it is freed here.
    delete entryModel;
}

void RelocView::setCompanionView(QAbstractItemView* view)
{
    entryView = view;
    if (!view)
        return;
    // Entries are read-only, and their menu comes from slotMenuRight.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // UniqueConnection keeps a second call with the same view from opening the menu twice per
    // click.
    connect(view, &QWidget::customContextMenuRequested, this, &RelocView::slotMenuRight, Qt::UniqueConnection);
}

void RelocView::clearData()
{
    TreeView::clearData();
    blocks.clear();
    deleteModel(entryView, entryModel);
    entryModel = nullptr;
    entryCount = 0;
    // -1 makes companionRow report that no block's entries are shown.
    shownBlock = -1;
}

// The blocks are listed from the shared relocation walk, not as field rows.
FieldRowList* RelocView::buildRows()
{
    // Returning nullptr is expected: buildModel ignores its argument.
    return nullptr;
}

QAbstractItemModel* RelocView::buildModel(FieldRowList* rowList)
{
    Q_UNUSED(rowList);
    // Cleared first, so an image without a relocation directory shows no blocks rather than those
    // of the previous image.
    blocks.clear();
    bool truncated = false;
    if (image && image->baseRelocation()) {
        RelocWalk walk = walkRelocBlocks(*image);
        truncated = walk.truncated;
        blocks = std::move(walk.blocks);
    }
    // With no image the list is only headers; with an image but no relocation directory,
    // BlockListModel gets an empty block list.
    if (!image) {
        auto* empty = new QStandardItemModel;
        setHeaderLabels(empty, {tr("索引"), tr("区段"), tr("基地址（Rva偏移）")});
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
    // The status counts all blocks and the entries of the pressed one, which showEntries just set
    // through buildEntryModel.
    setStatus(tr("[重定位表]数目:%1  [重定位]数目:%2").arg(blocks.size()).arg(entryCount));
}

void RelocView::refillCompanion(int row)
{
    // The row is the block shown before a rebuild, and the new walk may hold fewer blocks, so it
    // is checked again.
    if (entryView && row >= 0 && row < blocks.size())
        showEntries(row);
}

void RelocView::showEntries(int row)
{
    // Only one entries model exists at a time; the old one goes before the next is built.
    if (entryModel) {
        delete entryModel;
        entryModel = nullptr;
        qCDebug(qvDebug) << "析构上一次 relocDataModel";
    }
    entryModel = buildEntryModel(blocks.at(row));
    shownBlock = row;
    entryView->setModel(entryModel);
}

QAbstractItemModel* RelocView::buildEntryModel(const RelocBlockInfo& block)
{
    EntryListModel* entries = relocEntryModel(image, block);
    // Cached so the status line need not ask the model again.
    entryCount = entries->entryCount();
    return entries;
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

// checked is ignored; the parameter lets this connect to QAction::triggered.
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
        QAction* copy = menu.addAction(tr("复制"));
        connect(copy, &QAction::triggered, this, &RelocView::slotCopyrelocData);
        // The address the entry's target holds, where it names the image.
        const auto* listed = dynamic_cast<const EntryListModel*>(entryModel);
        const std::optional<quint64> address = listed ? listed->storedAddress(index.row()) : std::nullopt;
        quint32 rva = 0;
        // Disassembly is offered only when the entry has a stored address, the rows are live and
        // rvaOfVa maps that address to an RVA.
        if (address && rowsAreLive() && rvaOfVa(*address, &rva))
            addDisassembleAction(menu, rva);
    }
    menu.exec(QCursor::pos());
}

// Rows past the blocks, such as the last row of a cut list, name no page and give false.
bool RelocView::codeRvaAt(const QModelIndex& index, quint32* rva) const
{
    const auto* listed = dynamic_cast<const BlockListModel*>(model);
    if (!listed || index.row() < 0 || index.row() >= blocks.size())
        return false;
    *rva = listed->pageRva(index.row());
    return true;
}
