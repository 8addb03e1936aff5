/*
 * Builds the rows of the CLR header page. walkClr locates the .NET header and its metadata root.
 * clrHeaderFields describes each header field, and makeFieldRow turns each one into a row. After
 * those rows come the BSJB signature, the two versions and one row per stream. Each early return
 * leaves a list that ends with a notice explaining why the page stops there.
 */
#include "clrrows.h"

#include "clrwalk.h"
#include "headerfields.h"
#include "peimage.h"
#include "valuetext.h"
#include <QCoreApplication>

FieldRowList* clrRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    // With no file buffer the page is an empty list, not even a notice.
    if (!image.fileBuffer())
        return list;
    const ClrWalk walk = walkClr(image);
    if (!walk.present) {
        list->append(makeNotice(QCoreApplication::translate("ClrRows", "无.NET头")));
        return list;
    }
    // A negative headerOffset means the directory declares a header that maps to no file offset.
    if (walk.headerOffset < 0) {
        list->append(makeNotice(QCoreApplication::translate("ClrRows", ".NET头不在文件中")));
        return list;
    }
    for (const HeaderField& field : clrHeaderFields(image, quint64(walk.headerOffset))) {
        FieldRow* row = makeFieldRow(image, field);
        // The Flags note carries a %1 placeholder. It is filled with the set flag names joined by
        // " | ", or with "无" when no flag is named.
        if (field.id == QLatin1String("CLR.Flags")) {
            const QStringList names = clrFlagNames(quint32(readFieldValue(image, field)));
            row->note = row->note.arg(names.isEmpty() ? QCoreApplication::translate("ClrRows", "无")
                                                      : names.join(QStringLiteral(" | ")));
        }
        list->append(row);
    }
    if (walk.metadataOffset < 0) {
        list->append(makeRow(QCoreApplication::translate("ClrRows", "元数据"), QStringLiteral("-"), 0, nullptr,
                             QCoreApplication::translate("ClrRows", "元数据不在文件中")));
        return list;
    }
    const quint64 root = quint64(walk.metadataOffset);
    // A root that cannot be read shows 0 as its signature instead of failing.
    const quint32 signature = image.valueAt<quint32>(root).value_or(0);
    list->append(makeRow(QCoreApplication::translate("ClrRows", "元数据签名"), fieldValueText(signature, 4), 0, nullptr,
                         walk.metadataSigned
                             ? QCoreApplication::translate("ClrRows", "BSJB   偏移: %1").arg(root, 0, 16)
                             : QCoreApplication::translate("ClrRows", "不是BSJB，元数据无效"),
                         signature));
    // The version and stream rows follow only a root whose walk found the BSJB signature.
    if (!walk.metadataSigned)
        return list;
    list->append(makeRow(QCoreApplication::translate("ClrRows", "元数据版本"),
                         QStringLiteral("%1.%2").arg(walk.metadataMajor).arg(walk.metadataMinor), 0, nullptr,
                         QCoreApplication::translate("ClrRows", "元数据格式的版本")));
    list->append(makeRow(QCoreApplication::translate("ClrRows", "运行时版本"), walk.version, 0, nullptr,
                         QCoreApplication::translate("ClrRows", "程序要求的运行时版本")));
    for (const ClrWalk::Stream& stream : walk.streams) {
        // A stream's value is its offset relative to the metadata root, and its 4 bytes are read
        // at headerOffset. The note adds the file offset root + offset; for example, root 0x2000
        // and offset 0x6C give 206c.
        list->append(makeRow(QCoreApplication::translate("ClrRows", "流 %1").arg(stream.name),
                             fieldValueText(stream.offset, 4), 4, image.bytesAt(stream.headerOffset, 4),
                             QCoreApplication::translate("ClrRows", "相对元数据的偏移   大小: %1   文件偏移: %2")
                                 .arg(stream.size, 0, 16)
                                 .arg(root + stream.offset, 0, 16),
                             stream.offset));
    }
    if (walk.streamsCut)
        list->append(
            makeRow(QStringLiteral("……"), QString(), 0, nullptr, QCoreApplication::translate("ClrRows", "流头不完整")));
    return list;
}
