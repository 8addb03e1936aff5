/*
 * Lays the Rich header out as page rows. The first row is the DanS marker's offset, with the Rich
 * marker's offset and any nonzero padding in its note. The second is the XOR key, checked against
 * the computed checksum. Then comes one row per decoded entry, and a notice if the entry list was
 * cut.
 */
#include "richheaderrows.h"

#include "peimage.h"
#include "richheader.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include <QCoreApplication>

FieldRowList* richHeaderRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    if (!image.fileBuffer())
        return list;
    const RichHeader rich = readRichHeader(image);
    if (!rich.present) {
        list->append(makeNotice(QCoreApplication::translate("RichHeaderRows", "无Rich头")));
        return list;
    }
    // The Rich offset is shown in hexadecimal without zero fill.
    QString dansNote = QCoreApplication::translate("RichHeaderRows", "Rich 偏移: %1").arg(rich.richOffset, 0, 16);
    if (!rich.paddingClear)
        dansNote += QCoreApplication::translate("RichHeaderRows", "  填充不为0");
    list->append(makeRow(QCoreApplication::translate("RichHeaderRows", "DanS 偏移"), fieldValueText(rich.dansOffset, 4),
                         4, image.bytesAt(rich.dansOffset, 4), dansNote, rich.dansOffset));
    const QString checksumNote = rich.checksumMatches()
                                     ? QCoreApplication::translate("RichHeaderRows", "校验和正确")
                                     : QCoreApplication::translate("RichHeaderRows", "校验和不符: 应为 %1")
                                           .arg(fieldValueText(rich.computedChecksum, 4));
    // The key's bytes are the four after the Rich marker.
    list->append(makeRow(QCoreApplication::translate("RichHeaderRows", "校验和(XOR密钥)"), fieldValueText(rich.key, 4),
                         4, image.bytesAt(rich.richOffset + 4, 4), checksumNote, rich.key));
    for (const RichHeader::Entry& entry : rich.entries) {
        const QString product = richProductName(entry.productId);
        QString name = fieldValueText(entry.productId, 2);
        if (!product.isEmpty())
            name += QStringLiteral(" (%1)").arg(product);
        // Each entry row covers its 8 bytes in the file. Its name is the product ID as 2-byte hex
        // plus the product name when one is known; its value is the build and its note the use
        // count.
        list->append(makeRow(name, QStringLiteral("build %1").arg(entry.build), 8, image.bytesAt(entry.offset, 8),
                             QCoreApplication::translate("RichHeaderRows", "次数 %1").arg(entry.count), entry.build));
    }
    if (rich.truncated)
        list->append(makeNotice(truncatedRowText()));
    return list;
}
