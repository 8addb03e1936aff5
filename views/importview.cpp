/*
 * Shows the import descriptors as a tree, one top-level row per DLL with that descriptor's fields
 * as children, plus a companion table of the thunks for the descriptor last pressed. buildModel
 * wraps the shared import walk's descriptors in an ImportDescriptorModel; rowAt maps a child index
 * to the field row that model makes, and ChangeData writes edits through that row. Each path that
 * reads or writes the image first checks rowsAreLive and reports staleness otherwise. showThunks
 * records the shown descriptor so a refresh can refill it, and adding imports is left to whoever
 * listens to addImportRequested.
 */
#include "importview.h"
#include "debuglog.h"

#include "headerfields.h"
#include "importmodels.h"
#include "importwalk.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QStandardItemModel>
#include <QTableView>

ImportView::ImportView(QWidget* parent) : TreeView(parent)
{
}

ImportView::~ImportView()
{
    delete thunkModel;
}

void ImportView::setCompanionView(QAbstractItemView* view)
{
    // A non-table view leaves thunkTable null, so showThunks and the table's copy slot do nothing;
    // UniqueConnection stops a repeated call from connecting the menu twice.
    auto* table = qobject_cast<QTableView*>(view);
    thunkTable = table;
    if (!table)
        return;
    setUpCompanionTable(table);
    connect(table, &QWidget::customContextMenuRequested, this, &ImportView::slotShowRightBtnMenu, Qt::UniqueConnection);
}

void ImportView::clearData()
{
    TreeView::clearData();
    descriptors = nullptr;
    // The thunk model is detached from the table before it is freed; shownDescriptor returns to -1
    // so companionRow reports nothing shown.
    deleteModel(thunkTable, thunkModel);
    thunkModel = nullptr;
    shownDescriptor = -1;
}

void ImportView::afterRebuild()
{
    // An empty tree has no section 0, and QHeaderView does not check.
    if (header()->count() > 0)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

// The descriptors are listed from the shared import walk; their field rows
// are made by the model when first needed.
FieldRowList* ImportView::buildRows()
{
    return nullptr;
}

QAbstractItemModel* ImportView::buildModel(FieldRowList* rowList)
{
    Q_UNUSED(rowList);
    if (!image) {
        qCDebug(qvDebug) << "未初始化";
        return new QStandardItemModel;
    }
    descriptors = new ImportDescriptorModel(image, listedImportDescriptors(*image));
    return descriptors;
}

void ImportView::connectContextMenu()
{
    // The test is on this view's own signal, so any existing receiver, not only onShowMenu, makes
    // this skip and prevents a second menu per click.
    if (isSignalConnected(QMetaMethod::fromSignal(&QWidget::customContextMenuRequested))) {
        qCDebug(qvDebug) << "已经有菜单链接";
        return;
    }
    connect(this, &QWidget::customContextMenuRequested, this, &ImportView::onShowMenu);
}

int ImportView::descriptorCount() const
{
    return descriptors ? descriptors->descriptorCount() : 0;
}

FieldRow* ImportView::rowAt(const QModelIndex& index) const
{
    const QModelIndex parent = index.parent();
    // Only second-level indexes map to a field: the parent must be a top-level descriptor row. A
    // child at row 2 under DLL row 3 asks for field 2 of descriptor 3; top-level rows and deeper
    // ones give null.
    if (!descriptors || !parent.isValid() || parent.parent().isValid())
        return nullptr;
    return descriptors->fieldRow(parent.row(), index.row());
}

void ImportView::showLabel(QModelIndex index)
{
    qCDebug(qvDebug) << "import showlabel";
    if (!index.isValid())
        return;
    if (index.parent().isValid()) {
        // Field rows are made from the live buffer only: staleness first.
        if (!rowsAreLive()) {
            reportStale();
            return;
        }
        FieldRow* row = rowAt(index);
        if (!row)
            return;
        // Size, file offset in hex and child row number; a negative offset from offsetOf is shown
        // as 0.
        setStatus(tr("%1字节   偏移: %2   %3行")
                      .arg(row->size)
                      .arg(qMax<qint64>(image->offsetOf(row->data), 0), 0, 16)
                      .arg(index.row()));
        return;
    }
    // The last row of a cut list stands for no descriptor.
    if (index.row() >= descriptorCount())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    // The status then counts the descriptors and the thunks just listed.
    showThunks(index.row());
    setStatus(
        tr("[导入表]数目:%1  [Thunks]数目:%2").arg(descriptorCount()).arg(thunkModel ? thunkModel->thunkCount() : 0));
}

void ImportView::showThunks(int descriptorIndex)
{
    // The bounds and staleness checks are repeated here because refillCompanion and outside
    // callers reach this directly, not through showLabel.
    if (!thunkTable || descriptorIndex < 0 || descriptorIndex >= descriptorCount())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    // If the descriptor yields no thunk model, the table is left without one and shownDescriptor
    // keeps its earlier value.
    deleteModel(thunkTable, thunkModel);
    thunkModel = nullptr;
    thunkModel = descriptors->thunkModel(descriptorIndex);
    if (!thunkModel)
        return;
    shownDescriptor = descriptorIndex;
    thunkTable->setModel(thunkModel);

    // Columns 3 and 4 are pinned at 70 pixels and column 5 at 300, so they keep those widths as
    // the table resizes.
    QHeaderView* columns = thunkTable->horizontalHeader();
    columns->setSectionResizeMode(3, QHeaderView::Fixed);
    columns->resizeSection(3, 70);
    columns->setSectionResizeMode(4, QHeaderView::Fixed);
    columns->resizeSection(4, 70);
    columns->setSectionResizeMode(5, QHeaderView::Fixed);
    columns->resizeSection(5, 300);
}

void ImportView::ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles)
{
    Q_UNUSED(bottomRight);
    Q_UNUSED(roles);
    qCDebug(qvDebug) << "dataChange import";
    // Only column 1 of a child row holds an editable value; edits to DLL rows or other columns are
    // ignored.
    if (topLeft.column() != 1 || !topLeft.parent().isValid())
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    FieldRow* row = rowAt(topLeft);
    if (!row)
        return;
    writeEditedValue(topLeft, row);
}

void ImportView::onShowMenu(QPoint pos)
{
    QMenu menu;
    // Copy and add-import appear only when the click hits an item; on empty space an empty menu
    // opens.
    if (indexAt(pos).isValid()) {
        QAction* copy = menu.addAction(tr("复制"));
        connect(copy, &QAction::triggered, this, &ImportView::slotCopy);
        menu.addSeparator();
        QAction* addImport = menu.addAction(tr("新增导入表"));
        connect(addImport, &QAction::triggered, this, &ImportView::slotAddImport);
    }
    menu.exec(QCursor::pos());
}

void ImportView::slotCopyTabview()
{
    if (!thunkModel || !thunkTable)
        return;
    const QModelIndex index = thunkTable->currentIndex();
    if (!index.isValid())
        return;
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

void ImportView::slotAddImport()
{
    // The entry is chosen on descriptors the page shows; once an edit has
    // replaced them, the user refreshes before adding to them.
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    emit addImportRequested();
}

void ImportView::slotShowRightBtnMenu(QPoint pos)
{
    QMenu menu;
    // The thunk table's menu offers copy only over a cell; it copies the table's current cell, not
    // the one under the click.
    if (thunkTable && thunkTable->indexAt(pos).isValid()) {
        QAction* copy = menu.addAction(tr("复制"));
        connect(copy, &QAction::triggered, this, &ImportView::slotCopyTabview);
    }
    menu.exec(QCursor::pos());
}
