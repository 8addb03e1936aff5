/*
 * Shows the delay-load descriptors as a tree and, in a companion table, the functions of one
 * descriptor. buildRows keeps the DelayImportWalk it builds the rows from, and the function table
 * is later made from that walk. buildModel records where each descriptor's field rows start and
 * how many there are, which rowAt uses to map a field back to its row. Pressing a top-level row
 * fills the table through showFunctions, which remembers the descriptor so companionRow and
 * refillCompanion can rebuild the table after a refresh. clearData resets all of this state
 * together.
 */
#include "delayimportview.h"
#include "debuglog.h"

#include "delayimportrows.h"
#include "peimage.h"

#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

DelayImportView::DelayImportView(QWidget* parent) : TreeView(parent)
{
}

DelayImportView::~DelayImportView()
{
    // The function model is created without a parent, so the view deletes it.
    delete functionModel;
}

void DelayImportView::setCompanionView(QAbstractItemView* view)
{
    // A view that is not a table leaves functionTable null; showFunctions and the copy slot then
    // do nothing.
    auto* table = qobject_cast<QTableView*>(view);
    functionTable = table;
    if (!table)
        return;
    setUpCompanionTable(table);
    // UniqueConnection keeps a repeated call with the same table from opening the menu twice per
    // request.
    connect(table, &QWidget::customContextMenuRequested, this, &DelayImportView::slotShowFunctionMenu,
            Qt::UniqueConnection);
}

void DelayImportView::clearData()
{
    TreeView::clearData();
    deleteModel(functionTable, functionModel);
    // Nulled so that later code and the destructor no longer refer to the old model.
    functionModel = nullptr;
    // -1 means that no descriptor's functions are listed.
    shownDescriptor = -1;
    walk = DelayImportWalk();
    firstFieldRow.clear();
    fieldCount.clear();
}

void DelayImportView::afterRebuild()
{
    // An empty tree has no section 0, and QHeaderView does not check.
    if (header()->count() > 0)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

FieldRowList* DelayImportView::buildRows()
{
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    // Kept because the function table is built later from the walk, not from the rows.
    walk = walkDelayImports(*image);
    return delayImportRows(*image, walk);
}

QStandardItemModel* DelayImportView::buildModel(FieldRowList* rowList)
{
    auto* result = new QStandardItemModel;
    result->setColumnCount(3);
    if (!rowList)
        return result;
    QStandardItem* dll = nullptr;
    for (int i = 0; i < rowList->size(); ++i) {
        const FieldRow* row = rowList->at(i);
        // A notice at any depth goes to the top level and ends the current DLL, so field rows
        // after it are dropped until a new title appears.
        if (row->notice) {
            result->appendRow(noticeCells(row->name));
            dll = nullptr;
        } else if (row->depth == 0) {
            const QList<QStandardItem*> title{readOnlyItem(row->name), readOnlyItem(row->valueText),
                                              readOnlyItem(row->note)};
            result->appendRow(title);
            dll = title.first();
            // A descriptor's fields follow its title. Example: titles at 0 and 9 with eight fields
            // each give firstFieldRow {1, 10}, so child 3 of DLL 1 maps to rows[13].
            firstFieldRow << i + 1;
            fieldCount << 0;
        } else if (dll) {
            dll->appendRow(fieldCells(*row, true));
            ++fieldCount.last();
        }
    }
    return result;
}

FieldRow* DelayImportView::rowAt(const QModelIndex& index) const
{
    const QModelIndex parent = index.parent();
    // Only field rows map back; the DLL titles and notices at the top level stand for no single
    // row.
    if (!rows || !parent.isValid() || parent.parent().isValid())
        return nullptr;
    const int d = parent.row();
    if (d >= firstFieldRow.size() || index.row() >= fieldCount[d])
        return nullptr;
    return rows->at(firstFieldRow[d] + index.row());
}

void DelayImportView::showLabel(QModelIndex index)
{
    if (!index.isValid())
        return;
    if (index.parent().isValid()) {
        TreeView::showLabel(index);
        return;
    }
    // The rows after the DLLs stand for none.
    if (index.row() >= walk.descriptors.size())
        return;
    // The walk is from the same build as the rows, so stale rows mean a stale walk too.
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    // Fills the table first, so the status count comes from the walk that the table now shows.
    showFunctions(index.row());
    setStatus(tr("[延迟导入表]数目:%1  [函数]数目:%2")
                  .arg(walk.descriptors.size())
                  .arg(walk.descriptors[index.row()].functions.size()));
}

void DelayImportView::showFunctions(int descriptorIndex)
{
    if (!functionTable || descriptorIndex < 0 || descriptorIndex >= walk.descriptors.size())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    // The new model is set on the table before the old one is deleted, so the table never holds a
    // deleted model.
    QAbstractItemModel* previous = functionModel;
    functionModel = buildFunctionModel(walk.descriptors[descriptorIndex]);
    shownDescriptor = descriptorIndex;
    functionTable->setModel(functionModel);
    delete previous;
}

QAbstractItemModel* DelayImportView::buildFunctionModel(const DelayImportDescriptor& dll)
{
    return new ListModel(std::unique_ptr<TextList>(new DelayImportFunctionList(image, dll)));
}

void DelayImportView::slotCopyFunction()
{
    if (!functionModel || !functionTable)
        return;
    const QModelIndex index = functionTable->currentIndex();
    if (!index.isValid())
        return;
    // Copies the displayed text of the current cell.
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

void DelayImportView::slotShowFunctionMenu(QPoint pos)
{
    QMenu menu;
    // Outside a cell, the menu opens with no action.
    if (functionTable && functionTable->indexAt(pos).isValid()) {
        QAction* copy = menu.addAction(tr("复制"));
        connect(copy, &QAction::triggered, this, &DelayImportView::slotCopyFunction);
    }
    menu.exec(QCursor::pos());
}
