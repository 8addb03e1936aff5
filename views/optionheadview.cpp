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
    directoryRows.clear();
    if (!target || !image || !image->dataDirectories() || !rows || rows->isEmpty())
        return;
    // The entries hang under the DataDirectory row, which is the last one
    // only when the whole optional header lies in the file.
    const int parentRow = image->is32Bit() ? 30 : 29;
    if (parentRow != rows->size() - 1)
        return;
    QStandardItem* parent = target->item(parentRow, 0);
    if (!parent)
        return;

    std::unique_ptr<FieldRowList> entries(dataDirectoryRows(*image));
    for (int i = 0; i < entries->size(); ++i) {
        FieldRow* entry = entries->at(i);
        auto* nameItem = new QStandardItem(QStringLiteral(" [%1] %2").arg(i).arg(entry->name));
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        parent->setChild(i, 0, nameItem);
        parent->setChild(i, 1, new QStandardItem(QStringLiteral("  %1").arg(entry->value, 4, 16, QLatin1Char(' '))));
        directoryRows.emplace_back(entry);
    }
}

FieldRow* OptionHeadView::rowAt(const QModelIndex& index) const
{
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return TreeView::rowAt(index);
    if (!rows || index.model() != model || parent.parent().isValid() || parent.row() != rows->size() - 1 ||
        index.row() < 0 || size_t(index.row()) >= directoryRows.size())
        return nullptr;
    return directoryRows[size_t(index.row())].get();
}
