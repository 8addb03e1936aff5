/*
 * Builds the debug directory page: one top-level item per entry with its fields and decoded rows
 * as children, plus `entries` to map tree indexes back to the rows debugRows returns. buildModel
 * records each entry's title position and counts its field and decoded children; rowAt uses the
 * total count, while ChangeData limits writes to the field count. clearData empties `entries`
 * along with the rows, since buildModel only appends to it.
 */
#include "debugview.h"
#include "debuglog.h"

#include "debugrows.h"
#include "peimage.h"

#include <QHeaderView>
#include <QStandardItemModel>

DebugView::DebugView(QWidget* parent) : TreeView(parent)
{
}

void DebugView::clearData()
{
    TreeView::clearData();
    entries.clear();
}

FieldRowList* DebugView::buildRows()
{
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return debugRows(*image);
}

QStandardItemModel* DebugView::buildModel(FieldRowList* rowList)
{
    auto* result = new QStandardItemModel;
    if (!rowList)
        return result;
    QStandardItem* entry = nullptr;
    for (int i = 0; i < rowList->size(); ++i) {
        const FieldRow* row = rowList->at(i);
        if (row->depth == 0) {
            // Cleared before the notice check, so rows following a top-level notice have no entry
            // and are dropped.
            entry = nullptr;
            if (row->notice) {
                result->appendRow(noticeCells(row->name));
                continue;
            }
            QList<QStandardItem*> cells{readOnlyItem(row->name, row->note), readOnlyItem(row->valueText),
                                        readOnlyItem(row->note)};
            entry = cells.first();
            result->appendRow(cells);
            EntryRows places;
            places.title = i;
            entries.append(places);
            continue;
        }
        // Child rows before any entry, or after a notice, belong to nothing and are skipped.
        if (!entry)
            continue;
        EntryRows& places = entries.last();
        // A notice under an entry is shown but not counted, so rowAt returns null for it as long
        // as it follows the counted children.
        if (row->notice) {
            entry->appendRow(noticeCells(row->name));
            continue;
        }
        // The entry's own fields come first and are the ones written back.
        const bool field = !row->id.isEmpty();
        entry->appendRow(fieldCells(*row, field));
        if (field)
            ++places.fieldCount;
        // fieldCount and childCount both assume the field rows come first and that the entry's
        // rows stay contiguous in the list.
        ++places.childCount;
    }
    return result;
}

void DebugView::afterRebuild()
{
    if (header()->count() > 0)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

FieldRow* DebugView::rowAt(const QModelIndex& index) const
{
    if (!rows || !index.isValid())
        return nullptr;
    const QModelIndex parent = index.parent();
    if (!parent.isValid()) {
        if (index.row() >= entries.size())
            return nullptr;
        return rows->at(entries[index.row()].title);
    }
    if (parent.parent().isValid() || parent.row() >= entries.size())
        return nullptr;
    const EntryRows& places = entries[parent.row()];
    // Decoded rows are mapped too. Example: title at 4, eight fields, child 9 maps to rows[14], a
    // decoded row; only the fieldCount check in ChangeData stops it from being written.
    if (index.row() >= places.childCount)
        return nullptr;
    return rows->at(places.title + 1 + index.row());
}

void DebugView::ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles)
{
    Q_UNUSED(bottomRight);
    Q_UNUSED(roles);
    // Only the entries' own fields are written back; the decoded rows say
    // what the data holds.
    const QModelIndex parent = topLeft.parent();
    // The fieldCount bound is checked here because rowAt itself accepts every counted child.
    if (topLeft.column() != 1 || !parent.isValid() || parent.parent().isValid() || parent.row() >= entries.size() ||
        topLeft.row() >= entries[parent.row()].fieldCount)
        return;
    FieldRow* row = rowAt(topLeft);
    if (!row)
        return;
    // Edits made on rows that no longer match are not written.
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    writeEditedValue(topLeft, row);
}
