/*
 * Shows the optional header's fields and hangs the data directory entries under its last row, each
 * entry with its Size as its only child. buildModel makes the field model from headerFieldRows and
 * then appendDataDirectoryRows adds the entries, keeping their FieldRows in directoryRows and
 * sizeRows. rowAt sends a top-level index to the base class and a nested one to those vectors,
 * chosen by its place under the DataDirectory row. Both vectors are rebuilt on every model build.
 */
#include "optionheadview.h"
#include "debuglog.h"

#include "headerfields.h"
#include "headerrows.h"
#include "peimage.h"

#include <QStandardItemModel>

#include <memory>

OptionHeadView::OptionHeadView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* OptionHeadView::buildRows()
{
    // Without NT headers the page gets an empty list rather than null.
    if (!image || !image->ntHeaders32()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return headerFieldRows(*image, optionalHeaderFields(*image));
}

QStandardItemModel* OptionHeadView::buildModel(FieldRowList* rowList)
{
    QStandardItemModel* result = fieldModel(rowList);
    appendDataDirectoryRows(result);
    return result;
}

void OptionHeadView::appendDataDirectoryRows(QStandardItemModel* target)
{
    // Cleared first, so an early return leaves no rows from an earlier image for rowAt to find.
    directoryRows.clear();
    sizeRows.clear();
    if (!target || !image || !image->dataDirectories() || !rows || rows->isEmpty())
        return;
    // The entries hang under the DataDirectory row, which is the last one
    // only when the whole optional header lies in the file.
    const int parentRow = image->is32Bit() ? 30 : 29;
    // A header cut short yields fewer rows, so no entries are attached.
    if (parentRow != rows->size() - 1)
        return;
    QStandardItem* parent = target->item(parentRow, 0);
    if (!parent)
        return;

    // The list arrives flat: each entry row is followed by its deeper rows. Kept rows move into
    // the two vectors and the rest are deleted, which is why the list is emptied at the end before
    // it is freed.
    std::unique_ptr<FieldRowList> entries(dataDirectoryRows(*image));
    QStandardItem* entryItem = nullptr;
    for (FieldRow* entry : *entries) {
        if (entry->depth > 1) {
            // The entry's Size, the one row under its entry, edited like the
            // address.
            if (entryItem && sizeRows.size() + 1 == directoryRows.size()) {
                entryItem->appendRow(fieldCells(*entry, true));
                sizeRows.emplace_back(entry);
            } else {
                delete entry;
            }
            continue;
        }
        const int i = int(directoryRows.size());
        // Pads sizeRows with null up to the new entry's index, so entries without a Size still
        // line up by index.
        sizeRows.resize(directoryRows.size());
        entryItem = new QStandardItem(QStringLiteral(" [%1] %2").arg(i).arg(entry->name));
        entryItem->setFlags(entryItem->flags() & ~Qt::ItemIsEditable);
        if (!entry->note.isEmpty())
            entryItem->setData(entry->note, Qt::StatusTipRole);
        parent->setChild(i, 0, entryItem);
        // The address is shown in hex, padded with spaces to at least four digits.
        parent->setChild(i, 1, new QStandardItem(QStringLiteral("  %1").arg(entry->value, 4, 16, QLatin1Char(' '))));
        parent->setChild(i, 2, readOnlyItem(entry->note));
        directoryRows.emplace_back(entry);
    }
    sizeRows.resize(directoryRows.size());
    entries->clear();
}

FieldRow* OptionHeadView::rowAt(const QModelIndex& index) const
{
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return TreeView::rowAt(index);
    // Indexes from another model, such as a stale one, map to nothing.
    if (!rows || index.model() != model || index.row() < 0)
        return nullptr;
    const auto isDirectoryRow = [this](const QModelIndex& row) {
        return row.isValid() && !row.parent().isValid() && row.row() == rows->size() - 1;
    };
    if (isDirectoryRow(parent))
        return size_t(index.row()) < directoryRows.size() ? directoryRows[size_t(index.row())].get() : nullptr;
    // An entry's Size, the one row under the entry.
    if (isDirectoryRow(parent.parent()) && index.row() == 0 && size_t(parent.row()) < sizeRows.size())
        return sizeRows[size_t(parent.row())].get();
    return nullptr;
}
