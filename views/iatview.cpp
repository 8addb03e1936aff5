/*
 * Lists each imported DLL's import address table location from the shared import walk, and fills a
 * companion table with the entries of the descriptor last pressed. buildModel wraps the listed
 * descriptors in an IatDescriptorModel held in `descriptors`. showLabel and refillCompanion both
 * go through showEntries, which builds a fresh IatEntryModel and records its row in
 * shownDescriptor so the base class can refill that row after a refresh. clearData drops both
 * models and resets the row to -1.
 */
#include "iatview.h"
#include "debuglog.h"

#include "importmodels.h"
#include "importwalk.h"
#include "listreader.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

IATView::IATView(QWidget* parent) : TreeView(parent)
{
}

IATView::~IATView()
{
    delete iatModel;
}

void IATView::setCompanionView(QAbstractItemView* view)
{
    // A view that is not a QTableView leaves iatTable null, which turns showLabel, refillCompanion
    // and the copy slot into no-ops; UniqueConnection keeps repeated calls for the same table from
    // opening two menus.
    auto* table = qobject_cast<QTableView*>(view);
    iatTable = table;
    if (!table)
        return;
    setUpCompanionTable(table);
    connect(table, &QWidget::customContextMenuRequested, this, &IATView::slotMenuBtn, Qt::UniqueConnection);
}

void IATView::clearData()
{
    TreeView::clearData();
    descriptors = nullptr;
    // The entry model is detached from the table before it is freed, and shownDescriptor returns
    // to -1 so companionRow reports nothing shown.
    deleteModel(iatTable, iatModel);
    iatModel = nullptr;
    shownDescriptor = -1;
}

// The descriptors come from the shared import walk, not from field rows.
FieldRowList* IATView::buildRows()
{
    return nullptr;
}

QAbstractItemModel* IATView::buildModel(FieldRowList* rowList)
{
    Q_UNUSED(rowList);
    // Without an image an empty standard model keeps the tree valid; descriptors stays null, so
    // descriptorCount reports 0.
    if (!image) {
        qCDebug(qvDebug) << "未初始化";
        return new QStandardItemModel;
    }
    descriptors = new IatDescriptorModel(image, listedImportDescriptors(*image));
    return descriptors;
}

int IATView::descriptorCount() const
{
    return descriptors ? descriptors->descriptorCount() : 0;
}

void IATView::showLabel(QModelIndex index)
{
    const int row = index.row();
    // A row past the descriptor list, or a missing companion table, is ignored.
    if (row < 0 || row >= descriptorCount() || !iatTable)
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    showEntries(row);
    setStatus(tr("[DLL]数目: %1  [IAT表]数目: %2").arg(descriptorCount()).arg(iatModel ? iatModel->entryCount() : 0));
}

void IATView::refillCompanion(int row)
{
    // The bounds check matters because the rebuilt list may hold fewer descriptors than the one
    // the row was taken from.
    if (iatTable && row >= 0 && row < descriptorCount())
        showEntries(row);
}

void IATView::showEntries(int row)
{
    // Callers have already checked the row against descriptorCount and iatTable against null; each
    // call reads the entries anew.
    delete iatModel;
    // FirstThunk as the file holds it now, edited or not since the rebuild.
    iatModel = descriptors->entryModel(row);
    shownDescriptor = row;
    iatTable->setModel(iatModel);
}

void IATView::slotCopyTab(bool checked)
{
    Q_UNUSED(checked);
    if (!iatModel || !iatTable)
        return;
    const QModelIndex index = iatTable->currentIndex();
    if (!index.isValid())
        return;
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

void IATView::slotMenuBtn(QPoint pos)
{
    QMenu menu;
    // Copy is offered only when the click lands on a cell; the menu opens at the cursor.
    if (iatTable && iatTable->indexAt(pos).isValid()) {
        QAction* copy = menu.addAction(tr("复制"));
        connect(copy, &QAction::triggered, this, &IATView::slotCopyTab);
    }
    menu.exec(QCursor::pos());
}
