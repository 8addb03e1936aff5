/*
 * Builds the certificate page's tree from the rows certificateRows returns, and maps tree indexes
 * back to those rows so edits can be written. buildModel puts each depth-0 row at the top level
 * and records in `entries` where that entry's title sits in the row list and how many field rows
 * follow it. rowAt reads only those records, so they must be rebuilt together with the rows.
 * ChangeData writes back a value-column edit only for an entry's direct child, and only while
 * rowsAreLive holds; otherwise it reports the rows stale.
 */
#include "certificateview.h"
#include "debuglog.h"

#include "certificaterows.h"
#include "peimage.h"

#include <QHeaderView>
#include <QStandardItemModel>

CertificateView::CertificateView(QWidget* parent) : TreeView(parent)
{
}

void CertificateView::clearData()
{
    TreeView::clearData();
    // buildModel only appends to `entries`, so without this the next build's entries would follow
    // the old ones and rowAt would pick the wrong titles.
    entries.clear();
}

FieldRowList* CertificateView::buildRows()
{
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return certificateRows(*image);
}

QStandardItemModel* CertificateView::buildModel(FieldRowList* rowList)
{
    auto* result = new QStandardItemModel;
    if (!rowList)
        return result;
    // The item each depth's rows go under: the entry's, then the rows of
    // what it holds.
    QVector<QStandardItem*> parents;
    // The index is kept rather than a pointer because `i` is the title position rowAt later adds
    // to.
    for (int i = 0; i < rowList->size(); ++i) {
        const FieldRow* row = rowList->at(i);
        if (row->depth == 0) {
            // Each entry starts a fresh chain of parents; a notice leaves the chain empty, so the
            // rows after it are dropped until the next entry.
            parents.clear();
            if (row->notice) {
                result->appendRow(noticeCells(row->name));
                continue;
            }
            QList<QStandardItem*> cells{readOnlyItem(row->name, row->note), readOnlyItem(row->valueText),
                                        readOnlyItem(row->note)};
            parents << cells.first();
            result->appendRow(cells);
            EntryRows places;
            places.title = i;
            entries.append(places);
            continue;
        }
        // A row more than one level deeper than the last kept item has no parent and is skipped.
        // Example: with two items kept, a depth-3 row is dropped, while a depth-2 row resizes to
        // two and goes under the second item.
        if (row->depth > parents.size())
            continue;
        parents.resize(row->depth);
        QStandardItem* parent = parents.last();
        // The entry's own fields are the ones written back.
        if (row->depth == 1 && !row->id.isEmpty()) {
            parent->appendRow(fieldCells(*row, true));
            ++entries.last().fieldCount;
            continue;
        }
        const QList<QStandardItem*> cells{readOnlyItem(row->name, row->note), readOnlyItem(row->valueText, row->note),
                                          readOnlyItem(row->note)};
        parent->appendRow(cells);
        parents << cells.first();
    }
    return result;
}

void CertificateView::afterRebuild()
{
    // An empty tree has no section 0 to size.
    if (header()->count() > 0)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

FieldRow* CertificateView::rowAt(const QModelIndex& index) const
{
    if (!rows || !index.isValid())
        return nullptr;
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return index.row() < entries.size() ? rows->at(entries[index.row()].title) : nullptr;
    if (parent.parent().isValid() || parent.row() >= entries.size())
        return nullptr;
    const EntryRows& places = entries[parent.row()];
    // Example: title at 5 with three fields; child 2 maps to rows[8], and child 3, a decoded row,
    // gives null and so takes no edit.
    return index.row() < places.fieldCount ? rows->at(places.title + 1 + index.row()) : nullptr;
}

void CertificateView::ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles)
{
    Q_UNUSED(bottomRight);
    Q_UNUSED(roles);
    // Only the entries' own fields are written back; the rows below them say
    // what the signature holds.
    if (topLeft.column() != 1 || !topLeft.parent().isValid())
        return;
    FieldRow* row = rowAt(topLeft);
    if (!row)
        return;
    // An edit made on rows that no longer match is refused rather than written to the wrong place.
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    writeEditedValue(topLeft, row);
}
