/*
 * Shows the exported functions as a list model built straight from the export walk. buildRows
 * returns nullptr, so the rows come from buildModel, which also records the function count for the
 * status label. Copying takes the current cell's text. codeRvaAt answers only while the shown
 * model is an ExportListModel.
 */
#include "exportfuncview.h"
#include "debuglog.h"

#include "exportlistmodel.h"
#include "exportwalk.h"
#include "peimage.h"

#include <QClipboard>
#include <QLabel>

ExportFuncView::ExportFuncView(QWidget* parent) : TreeView(parent)
{
}

ExportFuncView::~ExportFuncView() = default;

void ExportFuncView::clearData()
{
    TreeView::clearData();
    // Reset so the label never counts a list that is gone.
    functionCount = 0;
}

// The list is built from the shared export walk, not from field rows.
FieldRowList* ExportFuncView::buildRows()
{
    return nullptr;
}

QAbstractItemModel* ExportFuncView::buildModel(FieldRowList* rowList)
{
    Q_UNUSED(rowList);
    // Without an image the walk is empty, so the model has no rows and the count is 0.
    ExportWalk walk = image ? walkExports(*image) : ExportWalk();
    functionCount = walk.functions.size();
    return new ExportListModel(image, std::move(walk));
}

void ExportFuncView::showLabel(QModelIndex index)
{
    qCDebug(qvDebug) << "导出表label";
    if (!statusLabel)
        return;
    // The row shown is the index's zero-based row, not a one-based line number.
    statusLabel->setText(tr("共%1个函数   %2行").arg(functionCount).arg(index.row()));
}

void ExportFuncView::slotCopy()
{
    if (!model)
        return;
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

bool ExportFuncView::codeRvaAt(const QModelIndex& index, quint32* rva) const
{
    // Any other model, or none, answers false.
    const auto* functions = dynamic_cast<const ExportListModel*>(model);
    return functions && functions->codeRva(index.row(), rva);
}
