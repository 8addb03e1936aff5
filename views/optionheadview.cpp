#include "optionheadview.h"

#include "headerfields.h"
#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

OptionHeadView::OptionHeadView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* OptionHeadView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->ntHeaders32) {
        qDebug() << "未初始化";
        return list;
    }
    for (const HeaderField& field : optionalHeaderFields(*image))
        list->append(createFieldRow(*image, field));
    return list;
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
    if (!target || !image || !image->dataDirectories || !rows || rows->isEmpty())
        return;
    // The entries hang under the DataDirectory row, which is the last one
    // only when the whole optional header lies in the file.
    const int parentRow = image->is32Bit ? 30 : 29;
    if (parentRow != rows->size() - 1)
        return;
    QStandardItem* parent = target->item(parentRow, 0);
    if (!parent)
        return;

    const QVector<HeaderField> entries = dataDirectoryFields(*image);
    for (int i = 0; i < entries.size(); ++i) {
        const HeaderField& entry = entries[i];
        const quint32 virtualAddress = quint32(readFieldValue(*image, entry));
        const QString name = QString::fromUtf8(entry.name);
        auto* nameItem = new QStandardItem(QStringLiteral(" [%1] %2").arg(i).arg(name));
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        parent->setChild(i, 0, nameItem);
        parent->setChild(i, 1, new QStandardItem(QStringLiteral("  %1").arg(virtualAddress, 4, 16, QLatin1Char(' '))));
        directoryRows.emplace_back(createRow(name, QString::number(virtualAddress, 16), entry.size,
                                             image->bytesAt(entry.offset, quint64(entry.size)), QString()));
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
