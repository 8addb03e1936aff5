#include "richheaderview.h"

#include "peimage.h"
#include "richheader.h"
#include "truncatedrow.h"

#include <QDebug>
#include <QStandardItemModel>

RichHeaderView::RichHeaderView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* RichHeaderView::buildRows()
{
    auto* list = new FieldRowList;
    absence.clear();
    entriesTruncated = false;
    if (!image || !image->fileBuffer) {
        qDebug() << "未初始化";
        return list;
    }
    const RichHeader rich = readRichHeader(*image);
    if (!rich.present) {
        absence = QStringLiteral("无Rich头");
        return list;
    }
    QString dansNote = QStringLiteral("Rich 偏移: %1").arg(rich.richOffset, 0, 16);
    if (!rich.paddingClear)
        dansNote += QStringLiteral("  填充不为0");
    list->append(createRow(QStringLiteral("DanS 偏移"), fieldValueText(rich.dansOffset, 4), 4,
                           image->bytesAt(rich.dansOffset, 4), dansNote));
    const QString checksumNote =
        rich.checksumMatches() ? QStringLiteral("校验和正确")
                               : QStringLiteral("校验和不符: 应为 %1").arg(fieldValueText(rich.computedChecksum, 4));
    list->append(createRow(QStringLiteral("校验和(XOR密钥)"), fieldValueText(rich.key, 4), 4,
                           image->bytesAt(rich.richOffset + 4, 4), checksumNote));
    for (const RichHeader::Entry& entry : rich.entries) {
        const QString product = richProductName(entry.productId);
        QString name = fieldValueText(entry.productId, 2);
        if (!product.isEmpty())
            name += QStringLiteral(" (%1)").arg(product);
        list->append(createRow(name, QStringLiteral("build %1").arg(entry.build), 8, image->bytesAt(entry.offset, 8),
                               QStringLiteral("次数 %1").arg(entry.count)));
    }
    entriesTruncated = rich.truncated;
    return list;
}

QStandardItemModel* RichHeaderView::buildModel(FieldRowList* rowList)
{
    QStandardItemModel* result = fieldModel(rowList);
    const auto readOnlyRow = [result](const QString& text) {
        auto* item = new QStandardItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        result->appendRow(item);
    };
    if (!absence.isEmpty())
        readOnlyRow(absence);
    if (entriesTruncated)
        readOnlyRow(truncatedRowText());
    return result;
}
