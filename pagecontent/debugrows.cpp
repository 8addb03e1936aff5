/*
 * Builds the debug directory page. walkDebug reads the entries. Each entry gets a row covering its
 * 28 raw bytes, then its described fields at depth 1, with the timestamp and type notes filled in.
 * addDecoded then appends, through a DecodedRows bound to the same list, the rows of whatever the
 * walk decoded from that entry's data. Notices about the directory as a whole come after all
 * entries.
 */
#include "debugrows.h"

#include "debugwalk.h"
#include "headerfields.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include "walklimits.h"

#include <QCoreApplication>

namespace {

// Values not listed fall to "未知类型". FIXUP, RESERVED10 and CLSID share the single "保留" text.
QString typeMeaning(quint32 type)
{
    switch (type) {
    case IMAGE_DEBUG_TYPE_UNKNOWN:
        return QCoreApplication::translate("DebugRows", "未知");
    case IMAGE_DEBUG_TYPE_COFF:
        return QCoreApplication::translate("DebugRows", "COFF调试信息(行号、符号表)");
    case IMAGE_DEBUG_TYPE_CODEVIEW:
        return QCoreApplication::translate("DebugRows", "CodeView调试信息(PDB文件)");
    case IMAGE_DEBUG_TYPE_FPO:
        return QCoreApplication::translate("DebugRows", "帧指针省略(FPO)信息");
    case IMAGE_DEBUG_TYPE_MISC:
        return QCoreApplication::translate("DebugRows", "DBG文件的位置");
    case IMAGE_DEBUG_TYPE_EXCEPTION:
        return QCoreApplication::translate("DebugRows", ".pdata的副本");
    case IMAGE_DEBUG_TYPE_OMAP_TO_SRC:
        return QCoreApplication::translate("DebugRows", "映像到源映像的地址映射");
    case IMAGE_DEBUG_TYPE_OMAP_FROM_SRC:
        return QCoreApplication::translate("DebugRows", "源映像到映像的地址映射");
    case IMAGE_DEBUG_TYPE_BORLAND:
        return QCoreApplication::translate("DebugRows", "Borland保留");
    case IMAGE_DEBUG_TYPE_FIXUP:
    case IMAGE_DEBUG_TYPE_RESERVED10:
    case IMAGE_DEBUG_TYPE_CLSID:
        return QCoreApplication::translate("DebugRows", "保留");
    case IMAGE_DEBUG_TYPE_VC_FEATURE:
        return QCoreApplication::translate("DebugRows", "VC++功能的使用计数");
    case IMAGE_DEBUG_TYPE_POGO:
        return QCoreApplication::translate("DebugRows", "按配置优化(PGO)的信息");
    case IMAGE_DEBUG_TYPE_ILTCG:
        return QCoreApplication::translate("DebugRows", "增量链接时代码生成");
    case IMAGE_DEBUG_TYPE_MPX:
        return QStringLiteral("Intel MPX");
    case IMAGE_DEBUG_TYPE_REPRO:
        return QCoreApplication::translate("DebugRows", "可重现构建(时间戳为哈希)");
    case IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS:
        return QCoreApplication::translate("DebugRows", "扩展的DLL特性");
    default:
        return QCoreApplication::translate("DebugRows", "未知类型");
    }
}

// Lowercase hex with no separators, as QByteArray::toHex produces it.
QString hexBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// Four signature bytes as text, each byte outside printable ASCII as '.'.
QString signatureText(const QByteArray& bytes)
{
    QString text;
    // Where char is signed, bytes from 0x80 up are negative, so they also become '.'.
    for (const char c : bytes)
        text += c >= 0x20 && c < 0x7F ? QLatin1Char(c) : QLatin1Char('.');
    return text;
}

// The read-only rows of what an entry's data holds.
class DecodedRows {
public:
    // Holds references only, so the image and the list must outlive every add call.
    DecodedRows(const PeImage& image, FieldRowList& list) : image(image), list(list) {}

    void add(const QString& name, const QString& value, quint64 offset, int size, const QString& note,
             quint64 number = 0)
    {
        // A size of 0 gives a row with no bytes, used for the "数据" status rows; the offset is then
        // not read.
        FieldRow* row =
            makeRow(name, value, size, size > 0 ? image.bytesAt(offset, quint64(size)) : nullptr, note, number);
        // Every decoded row sits at depth 1, level with the entry's fields.
        row->depth = 1;
        list.append(row);
    }

    const PeImage& image;
    FieldRowList& list;
};

void addCodeView(DecodedRows& rows, const DebugEntry& entry)
{
    // Only reached when entry.codeView is set, since addDecoded checks it first.
    const CodeViewInfo& info = *entry.codeView;
    const quint64 data = entry.pointerToRawData;
    QString format = QCoreApplication::translate("DebugRows", "未知的CodeView格式");
    // RSDS means PDB 7.0 and NB10 means PDB 2.0. Any other signature keeps the unknown-format text
    // but still gets its row.
    if (info.signature == "RSDS")
        format = QStringLiteral("PDB 7.0");
    else if (info.signature == "NB10")
        format = QStringLiteral("PDB 2.0");
    rows.add(QCoreApplication::translate("DebugRows", "格式"), signatureText(info.signature), data, 4, format);
    // For a format the walk did not know, the format row is the only one shown.
    if (!info.known)
        return;
    if (info.signature == "RSDS") {
        rows.add(QStringLiteral("GUID"), info.guid, info.guidOffset, 16,
                 QCoreApplication::translate("DebugRows", "与PDB文件匹配的签名"));
    } else {
        // The NB10 layout has an offset at data+4, then a 4-byte signature that is displayed as a
        // timestamp.
        rows.add(QCoreApplication::translate("DebugRows", "偏移"), fieldValueText(info.offset, 4), data + 4, 4,
                 QCoreApplication::translate("DebugRows", "CodeView信息在PDB中的偏移(总为0)"), info.offset);
        rows.add(QCoreApplication::translate("DebugRows", "签名"), fieldValueText(info.signatureValue, 4),
                 info.guidOffset, 4,
                 QCoreApplication::translate("DebugRows", "与PDB文件匹配的签名(时间戳): %1")
                     .arg(PeImage::formatTimeStamp(info.signatureValue)),
                 info.signatureValue);
    }
    rows.add(QStringLiteral("Age"), fieldValueText(info.age, 4), info.ageOffset, 4,
             QCoreApplication::translate("DebugRows", "PDB文件的更新次数，与PDB文件匹配"), info.age);
    QString note = QCoreApplication::translate("DebugRows", "PDB文件的路径");
    if (info.pdbPathCut)
        note += QCoreApplication::translate("DebugRows", "(过长，已截断)");
    // The row's size is the byte length of pdbPath, so the highlighted bytes match the UTF-8 text.
    rows.add(QCoreApplication::translate("DebugRows", "PDB路径"), QString::fromUtf8(info.pdbPath), info.pathOffset,
             info.pdbPath.size(), note);
}

void addRepro(DecodedRows& rows, const DebugEntry& entry)
{
    quint64 hashOffset = entry.pointerToRawData;
    // When the data is length-prefixed, the value shown is sizeOfData - 4, not the stored word.
    // For example, a 36-byte entry shows 32, and the hash row starts 4 bytes later.
    if (entry.reproLengthPrefixed) {
        rows.add(QCoreApplication::translate("DebugRows", "哈希长度"), fieldValueText(entry.sizeOfData - 4, 4),
                 hashOffset, 4, QCoreApplication::translate("DebugRows", "其后哈希的字节数"), entry.sizeOfData - 4);
        hashOffset += 4;
    }
    QString note = QCoreApplication::translate("DebugRows", "%1字节").arg(entry.reproHash.size());
    // With reproHashCut the note says that only the first N bytes are shown.
    if (entry.reproHashCut)
        note = QCoreApplication::translate("DebugRows", "只显示前%1字节").arg(entry.reproHash.size());
    rows.add(QCoreApplication::translate("DebugRows", "哈希"), hexBytes(entry.reproHash), hashOffset,
             entry.reproHash.size(), QCoreApplication::translate("DebugRows", "构建输入的哈希 %1").arg(note));
}

void addPogo(DecodedRows& rows, const DebugEntry& entry)
{
    // Only reached when pogoSignature is set.
    const quint32 signature = *entry.pogoSignature;
    // An unnamed signature shows its raw value with the unknown-signature note.
    const QString name = pogoSignatureName(signature);
    rows.add(QCoreApplication::translate("DebugRows", "签名"), name.isEmpty() ? fieldValueText(signature, 4) : name,
             entry.pointerToRawData, 4,
             name.isEmpty() ? QCoreApplication::translate("DebugRows", "未知的POGO签名")
                            : QCoreApplication::translate("DebugRows", "POGO记录的签名"),
             signature);
    for (int i = 0; i < entry.pogo.size(); ++i) {
        const PogoEntry& record = entry.pogo[i];
        // Each record row covers 8 bytes at record.offset, with its name as the value and its RVA
        // and size in the note.
        rows.add(QStringLiteral("POGO[%1]").arg(i), QString::fromUtf8(record.name), record.offset, 8,
                 QCoreApplication::translate("DebugRows", "RVA: %1   大小: %2")
                     .arg(record.rva, 0, 16)
                     .arg(record.size, 0, 16));
    }
}

void addVcFeature(DecodedRows& rows, const DebugEntry& entry)
{
    // names and notes are parallel five-entry arrays matching the five counts. Count i is read at
    // pointerToRawData + 4*i, so /sdl is at +12.
    static const char* const names[] = {"Pre-VC++ 11.00", "C/C++", "/GS", "/sdl", "guardN"};
    static const char* const notes[] = {
        QT_TRANSLATE_NOOP("DebugRows", "VC++ 11之前的编译器生成的目标文件数"),
        QT_TRANSLATE_NOOP("DebugRows", "C/C++编译器生成的目标文件数"),
        QT_TRANSLATE_NOOP("DebugRows", "使用/GS(缓冲区安全检查)编译的目标文件数"),
        QT_TRANSLATE_NOOP("DebugRows", "使用/sdl(安全开发生命周期检查)编译的目标文件数"),
        QT_TRANSLATE_NOOP("DebugRows", "使用guardN编译的目标文件数"),
    };
    // Only reached when vcFeature is set.
    const std::array<quint32, 5>& counts = *entry.vcFeature;
    for (int i = 0; i < 5; ++i)
        rows.add(QString::fromLatin1(names[i]), fieldValueText(counts[size_t(i)], 4),
                 entry.pointerToRawData + 4u * quint32(i), 4, QCoreApplication::translate("DebugRows", notes[i]),
                 counts[size_t(i)]);
}

void addDecoded(DecodedRows& rows, const DebugEntry& entry)
{
    // NoData and OutsideFile return without decoding anything. Cut adds its row and then decodes
    // what lies inside the file. Whole goes straight on.
    switch (entry.data) {
    case DebugEntry::NoData:
        return;
    case DebugEntry::OutsideFile:
        rows.add(QCoreApplication::translate("DebugRows", "数据"), QString(), 0, 0,
                 QCoreApplication::translate("DebugRows", "数据不在文件中(偏移超出文件末尾)"));
        return;
    case DebugEntry::Cut:
        rows.add(
            QCoreApplication::translate("DebugRows", "数据"), QString(), entry.pointerToRawData, 0,
            QCoreApplication::translate("DebugRows", "数据超出文件末尾，只读取文件内的%1字节").arg(entry.bytesInFile));
        break;
    case DebugEntry::Whole:
        break;
    }
    // The checks below are not exclusive; each part present adds its rows in this order.
    if (entry.codeView)
        addCodeView(rows, entry);
    // REPRO is chosen by the entry type, not by a decoded part, so its rows appear even for an
    // empty hash.
    if (entry.type == IMAGE_DEBUG_TYPE_REPRO)
        addRepro(rows, entry);
    if (entry.exDllCharacteristics) {
        const QStringList names = exDllCharacteristicsNames(*entry.exDllCharacteristics);
        rows.add(QCoreApplication::translate("DebugRows", "标志"), fieldValueText(*entry.exDllCharacteristics, 4),
                 entry.pointerToRawData, 4,
                 names.isEmpty() ? QCoreApplication::translate("DebugRows", "无") : names.join(QStringLiteral(" | ")),
                 *entry.exDllCharacteristics);
    }
    if (entry.pogoSignature)
        addPogo(rows, entry);
    if (entry.vcFeature)
        addVcFeature(rows, entry);
    // The incomplete row comes after any parts that were decoded.
    if (entry.incomplete)
        rows.add(QCoreApplication::translate("DebugRows", "数据"), QString(), entry.pointerToRawData, 0,
                 QCoreApplication::translate("DebugRows", "数据太短，无法解析"));
}

} // namespace

FieldRowList* debugRows(const PeImage& image)
{
    auto* list = new FieldRowList;
    if (!image.fileBuffer())
        return list;
    const DebugWalk walk = walkDebug(image);
    if (!walk.present) {
        list->append(makeNotice(QCoreApplication::translate("DebugRows", "无调试目录")));
        return list;
    }
    // A negative directoryOffset means the directory RVA is in no section, so no entries were
    // read.
    if (walk.directoryOffset < 0) {
        list->append(makeNotice(QCoreApplication::translate("DebugRows", "调试目录不在任何节中")));
        return list;
    }
    for (int i = 0; i < walk.entries.size(); ++i) {
        const DebugEntry& entry = walk.entries[i];
        // The entry's own row spans sizeof(IMAGE_DEBUG_DIRECTORY) bytes. Its note gives the type
        // in decimal with its meaning.
        list->append(makeRow(
            QCoreApplication::translate("DebugRows", "调试项 %1: %2").arg(i).arg(debugTypeName(entry.type)), QString(),
            int(sizeof(IMAGE_DEBUG_DIRECTORY)), image.bytesAt(entry.offset, sizeof(IMAGE_DEBUG_DIRECTORY)),
            QCoreApplication::translate("DebugRows", "类型 %1: %2").arg(entry.type).arg(typeMeaning(entry.type))));
        for (const HeaderField& field : debugEntryFields(image, entry.offset, i)) {
            FieldRow* row = makeFieldRow(image, field);
            // Only the TimeDateStamp and Type notes carry a %1; the other fields keep their notes
            // as made.
            if (field.id.endsWith(QLatin1String(".TimeDateStamp")))
                row->note = row->note.arg(PeImage::formatTimeStamp(entry.timeDateStamp));
            else if (field.id.endsWith(QLatin1String(".Type")))
                row->note = row->note.arg(debugTypeName(entry.type));
            row->depth = 1;
            list->append(row);
        }
        // Decoded rows go into the same list right after the entry's fields, so they stay under
        // their entry.
        DecodedRows decoded(image, *list);
        addDecoded(decoded, entry);
        if (entry.pogoTruncated)
            list->append(makeNotice(truncatedRowText(), 1));
    }
    // A size that is not a multiple of 28 leaves a tail; for example, 0x40 gives 64 % 28 = 8
    // leftover bytes.
    if (walk.declaredSize % sizeof(IMAGE_DEBUG_DIRECTORY) != 0)
        list->append(
            makeNotice(QCoreApplication::translate("DebugRows", "目录大小0x%1不是28的倍数，末尾%2字节不成调试项")
                           .arg(walk.declaredSize, 0, 16)
                           .arg(walk.declaredSize % sizeof(IMAGE_DEBUG_DIRECTORY))));
    if (walk.entriesOutsideFile > 0)
        list->append(
            makeNotice(QCoreApplication::translate("DebugRows", "%1项不在文件中").arg(walk.entriesOutsideFile)));
    // The cut-list notice comes last, after the other notices.
    if (walk.truncated)
        list->append(makeNotice(truncatedRowText()));
    return list;
}
