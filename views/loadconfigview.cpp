/*
 * Turns the flat row list loadConfigRows makes into a tree: depth-0 rows with an id before the
 * first list become top-level fields, any other depth-0 row opens a list, and deeper rows become
 * entries of the list opened last. buildModel records in fieldCount and tables where each tree row
 * came from in the flat list, and rowAt uses that record to map a clicked index back to its
 * FieldRow. clearData resets both before the next build.
 */
#include "loadconfigview.h"
#include "debuglog.h"

#include "loadconfigrows.h"
#include "peimage.h"

#include <QHeaderView>
#include <QStandardItemModel>

LoadConfigView::LoadConfigView(QWidget* parent) : TreeView(parent)
{
}

void LoadConfigView::clearData()
{
    TreeView::clearData();
    fieldCount = 0;
    tables.clear();
}

FieldRowList* LoadConfigView::buildRows()
{
    // Without an image or file buffer the page gets an empty list rather than null.
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return loadConfigRows(*image);
}

QStandardItemModel* LoadConfigView::buildModel(FieldRowList* rowList)
{
    QStandardItemModel* result = fieldModel(nullptr);
    if (!rowList)
        return result;
    QStandardItem* table = nullptr;
    // Example: flat rows F0, F1, L (list), e0, e1, M (list) give fieldCount 2 and tables {title 2,
    // count 2} and {title 5, count 0}. Notice rows are placed but never counted, and an entry
    // before any list is dropped.
    for (int i = 0; i < rowList->size(); ++i) {
        const FieldRow* row = rowList->at(i);
        if (row->notice) {
            if (row->depth == 0)
                result->appendRow(noticeCells(row->name));
            else if (table)
                table->appendRow(noticeCells(row->name));
            continue;
        }
        if (row->depth > 0) {
            if (!table)
                continue;
            table->appendRow(fieldCells(*row, true));
            ++tables.last().count;
            continue;
        }
        // The structure's fields come first; a list's row has no field of
        // its own.
        if (!row->id.isEmpty() && tables.isEmpty()) {
            result->appendRow(fieldCells(*row, true));
            ++fieldCount;
            continue;
        }
        // The title row is not editable; its first cell becomes the parent for the entries that
        // follow.
        const QList<QStandardItem*> title = fieldCells(*row, false);
        table = title.first();
        TableRows places;
        places.title = i;
        tables.append(places);
        result->appendRow(title);
    }
    return result;
}

void LoadConfigView::afterRebuild()
{
    if (header()->count() > 0)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

// With the example tables {2,2} and {5,0} after two fields, top-level tree row 3 is list 1 and
// gives rows[5]; child 1 of tree row 2 is list 0 and gives rows[2 + 1 + 1], rows[4].
FieldRow* LoadConfigView::rowAt(const QModelIndex& index) const
{
    if (!rows || !index.isValid())
        return nullptr;
    const QModelIndex parent = index.parent();
    if (!parent.isValid()) {
        if (index.row() < fieldCount)
            return rows->at(index.row());
        const int table = index.row() - fieldCount;
        return table < tables.size() ? rows->at(tables[table].title) : nullptr;
    }
    const int table = parent.row() - fieldCount;
    // Indexes below an entry, or beyond a list's counted entries such as its notices, map to no
    // field.
    if (parent.parent().isValid() || table < 0 || table >= tables.size() || index.row() >= tables[table].count)
        return nullptr;
    return rows->at(tables[table].title + 1 + index.row());
}
