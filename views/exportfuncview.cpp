#include "exportfuncview.h"

#include "peimage.h"
#include "truncatedrow.h"

#include <QClipboard>
#include <QDebug>
#include <QLabel>
#include <QStandardItemModel>

ExportFuncView::ExportFuncView(QWidget* parent) : TreeView(parent)
{
}

ExportFuncView::~ExportFuncView()
{
    delete functionList;
}

void ExportFuncView::clearData()
{
    TreeView::clearData();
    delete functionList;
    functionList = nullptr;
}

// The list is built from the shared export walk, not from field rows.
FieldRowList* ExportFuncView::buildRows()
{
    return nullptr;
}

QStandardItemModel* ExportFuncView::buildModel(FieldRowList* rowList)
{
    Q_UNUSED(rowList);
    delete functionList;
    functionList = new QVector<ExportedFunction>;
    bool truncated = false;
    if (image) {
        ExportWalk walk = walkExports(*image);
        *functionList = std::move(walk.functions);
        truncated = walk.truncated;
    }

    auto* functionModel = new QStandardItemModel;
    setHeaderLabels(functionModel, {QStringLiteral("函数名"), QStringLiteral("函数地址"), QStringLiteral("函数序号")});
    // Sized once: a model grown a row at a time announces every row.
    functionModel->setRowCount(functionList->size() + (truncated ? 1 : 0));
    for (int i = 0; i < functionList->size(); ++i) {
        const ExportedFunction& function = functionList->at(i);
        auto* name = new QStandardItem(function.name);
        name->setData(function.name, Qt::StatusTipRole);
        auto* ordinal = new QStandardItem(QString::number(function.ordinal, 16));
        ordinal->setData(QStringLiteral("十进制: %1").arg(function.ordinal), Qt::StatusTipRole);
        functionModel->setItem(i, 0, name);
        auto* address = new QStandardItem(QString::number(function.address, 16));
        if (!function.forwarder.isEmpty())
            address->setToolTip(QStringLiteral("转发到 %1").arg(QString::fromUtf8(function.forwarder)));
        functionModel->setItem(i, 1, address);
        functionModel->setItem(i, 2, ordinal);
    }
    if (truncated)
        functionModel->setItem(functionList->size(), 0, new QStandardItem(truncatedRowText()));
    return functionModel;
}

void ExportFuncView::showLabel(QModelIndex index)
{
    qDebug() << "导出表label";
    if (!statusLabel)
        return;
    statusLabel->setText(
        QStringLiteral("共%1个函数   %2行").arg(functionList ? functionList->size() : 0).arg(index.row()));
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
