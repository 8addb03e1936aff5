/*
 * Builds the TLS page rows. It first gives the directory's fields, with the Characteristics note
 * expanded to the alignment and flag names. Then comes one row per callback the walk read from the
 * callback array, with its RVA, file offset and section, and a notice when the array was cut.
 */
#include "tlsrows.h"

#include "flagnames.h"
#include "headerfields.h"
#include "listreader.h"
#include "peimage.h"
#include "tlswalk.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include <QCoreApplication>

namespace {

// Characteristics bits 20 to 23 give the alignment of the TLS data:
// 1 + log2 of it, 0 for none given.
QString alignmentText(quint64 characteristics)
{
    // For example, 0x00500000 gives code 5 and so 16 bytes. Codes 1 to 14 give 1 to 8192 bytes,
    // and 15 is reported as invalid.
    const int code = int((characteristics >> 20) & 0xF);
    if (code == 0)
        return QCoreApplication::translate("TlsRows", "未指定");
    if (code > 14)
        return QCoreApplication::translate("TlsRows", "无效(%1)").arg(code);
    return QCoreApplication::translate("TlsRows", "%1字节").arg(1u << (code - 1));
}

// The one flag the format names beside the alignment; any other bit is
// listed as a number.
const NamedFlag tlsFlags[] = {
    {0x00000001, "SCALE_INDEX"},
};

} // namespace

FieldRowList* tlsRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    if (!image.fileBuffer())
        return list;
    const TlsWalk walk = walkTls(image);
    if (!walk.present) {
        list->append(makeNotice(QCoreApplication::translate("TlsRows", "无TLS表")));
        return list;
    }
    // A negative directory offset means the directory could not be placed in any section.
    if (walk.directoryOffset < 0) {
        list->append(makeNotice(QCoreApplication::translate("TlsRows", "TLS表不在任何节中")));
        return list;
    }
    for (const HeaderField& field : tlsDirectoryFields(image, quint64(walk.directoryOffset))) {
        FieldRow* row = makeFieldRow(image, field);
        if (field.id == QLatin1String("TLS.Characteristics"))
            row->note = noteWithFlagNames(row->note.arg(alignmentText(row->value)),
                                          flagNames(quint32(row->value), tlsFlags, 0x00F00000u));
        list->append(row);
    }

    // Each callback entry is a pointer-sized VA: 4 bytes in PE32, 8 in PE32+.
    const int entrySize = image.is32Bit() ? 4 : 8;
    const quint64 base = image.imageBase();
    ListReader reader(image);
    for (int i = 0; i < walk.callbacks.size(); ++i) {
        const TlsWalk::Callback& callback = walk.callbacks[i];
        // Unsigned subtraction wraps for an address below ImageBase, so the check below rejects
        // that case and any RVA over 32 bits. With base 0x140000000, 0x140001000 gives RVA 0x1000.
        const quint64 rva = callback.address - base;
        QString note = QCoreApplication::translate("TlsRows", "不在映像中");
        if (callback.address >= base && rva <= 0xFFFFFFFFu) {
            const quint32 offset = reader.rvaToFoa(quint32(rva));
            note = QCoreApplication::translate("TlsRows", "RVA: %1   偏移: %2   节: %3")
                       .arg(rva, 0, 16)
                       .arg(offset, 0, 16)
                       .arg(reader.sectionNameOfFoa(offset));
        }
        list->append(makeRow(QStringLiteral("CallBack[%1]").arg(i), fieldValueText(callback.address, entrySize),
                             entrySize, image.bytesAt(callback.offset, quint64(entrySize)), note, callback.address));
    }
    if (walk.truncated)
        list->append(makeNotice(truncatedRowText()));
    return list;
}
