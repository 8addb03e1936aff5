/*
 * Reads the debug directory and what its entries point at. walkDebug translates the directory's
 * RVA, reads up to Size / 28 IMAGE_DEBUG_DIRECTORY entries and classes each entry's data by
 * comparing PointerToRawData with the file size. It passes only the bytes inside the file to
 * decodeData, which picks a decoder by type: CodeView, REPRO, POGO, EX_DLLCHARACTERISTICS or
 * VC_FEATURE. Each decoder reads no more than the length it is given and marks the entry
 * incomplete when the data is too short. The name functions and debugEntryFields turn the results
 * into display text and fields.
 */
#include "debugwalk.h"

#include "fieldspec.h"
#include "flagnames.h"
#include "peimage.h"
#include "walklimits.h"

#include <cstring>

namespace {

// These are the eight IMAGE_DEBUG_DIRECTORY members in declaration order, each with an id suffix,
// a place given by QV_AT and a translatable note.
const FieldSpec debugSpecs[] = {
    {"Characteristics", QV_AT(IMAGE_DEBUG_DIRECTORY, Characteristics),
     QT_TRANSLATE_NOOP("HeaderFields", "保留，应为0")},
    {"TimeDateStamp", QV_AT(IMAGE_DEBUG_DIRECTORY, TimeDateStamp),
     QT_TRANSLATE_NOOP("HeaderFields", "调试数据的创建时间: %1")},
    {"MajorVersion", QV_AT(IMAGE_DEBUG_DIRECTORY, MajorVersion),
     QT_TRANSLATE_NOOP("HeaderFields", "调试数据格式的主版本号")},
    {"MinorVersion", QV_AT(IMAGE_DEBUG_DIRECTORY, MinorVersion),
     QT_TRANSLATE_NOOP("HeaderFields", "调试数据格式的次版本号")},
    {"Type", QV_AT(IMAGE_DEBUG_DIRECTORY, Type), QT_TRANSLATE_NOOP("HeaderFields", "调试信息的类型: %1")},
    {"SizeOfData", QV_AT(IMAGE_DEBUG_DIRECTORY, SizeOfData),
     QT_TRANSLATE_NOOP("HeaderFields", "调试数据的字节数(不含本目录项)")},
    {"AddressOfRawData", QV_AT(IMAGE_DEBUG_DIRECTORY, AddressOfRawData),
     QT_TRANSLATE_NOOP("HeaderFields", "调试数据加载后的RVA，不加载时为0")},
    {"PointerToRawData", QV_AT(IMAGE_DEBUG_DIRECTORY, PointerToRawData),
     QT_TRANSLATE_NOOP("HeaderFields", "调试数据在文件中的偏移")},
};

// memcpy lets the four bytes sit at any alignment in the buffer. The value comes out in the host's
// byte order.
quint32 le32At(const quint8* bytes)
{
    quint32 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Bytes of a POGO record's name read: the names are section contribution
// names like ".text$mn", never near this.
constexpr int kMaxPogoNameLength = 256;

// The NUL-terminated text at the start of `length` bytes: up to its NUL, the
// end of the bytes or `limit` bytes, whichever comes first. `cut` tells the
// last: no NUL among the first `limit` bytes and more bytes after them. Reads
// no more than `limit` bytes, whatever the data's length.
QByteArray textIn(const quint8* bytes, quint64 length, int limit, bool* cut)
{
    const auto* start = reinterpret_cast<const char*>(bytes);
    const quint64 scanned = qMin<quint64>(length, quint64(limit));
    // With limit 256: ten bytes without a NUL give all ten bytes and cut false. 300 bytes with no
    // NUL among the first 256 give 256 bytes and cut true.
    const quint64 size = qstrnlen(start, size_t(scanned));
    *cut = size == quint64(limit) && length > quint64(limit);
    return QByteArray(start, int(size));
}

// The first four bytes are kept as the signature whatever they hold. RSDS and NB10 are decoded
// only when their whole fixed record fits in `length`; a shorter record marks the entry incomplete
// and leaves known false. Any other signature is stored with nothing decoded and is not marked
// incomplete.
void decodeCodeView(DebugEntry& entry, const quint8* data, quint32 length)
{
    if (length < 4) {
        entry.incomplete = true;
        return;
    }
    CodeViewInfo info;
    info.signature = QByteArray(reinterpret_cast<const char*>(data), 4);
    // The offsets of decoded parts are file offsets, because the data starts at PointerToRawData.
    const quint64 base = entry.pointerToRawData;
    quint32 fixedPart = 0;
    if (info.signature == "RSDS" && length >= sizeof(CV_INFO_PDB70)) {
        CV_INFO_PDB70 record;
        std::memcpy(&record, data, sizeof record);
        // Data1 is written as 8 hex digits and Data2 and Data3 as 4 each. The eight Data4 bytes
        // follow as two digits each, with a hyphen after the second byte, all in upper case.
        info.guid = QStringLiteral("{%1-%2-%3-%4%5-%6%7%8%9%10%11}")
                        .arg(record.Data1, 8, 16, QLatin1Char('0'))
                        .arg(record.Data2, 4, 16, QLatin1Char('0'))
                        .arg(record.Data3, 4, 16, QLatin1Char('0'))
                        .arg(record.Data4[0], 2, 16, QLatin1Char('0'))
                        .arg(record.Data4[1], 2, 16, QLatin1Char('0'))
                        .arg(record.Data4[2], 2, 16, QLatin1Char('0'))
                        .arg(record.Data4[3], 2, 16, QLatin1Char('0'))
                        .arg(record.Data4[4], 2, 16, QLatin1Char('0'))
                        .arg(record.Data4[5], 2, 16, QLatin1Char('0'))
                        .arg(record.Data4[6], 2, 16, QLatin1Char('0'))
                        .arg(record.Data4[7], 2, 16, QLatin1Char('0'))
                        .toUpper();
        info.age = record.Age;
        info.guidOffset = base + offsetof(CV_INFO_PDB70, Data1);
        info.ageOffset = base + offsetof(CV_INFO_PDB70, Age);
        fixedPart = sizeof(CV_INFO_PDB70);
    } else if (info.signature == "NB10" && length >= sizeof(CV_INFO_PDB20)) {
        CV_INFO_PDB20 record;
        std::memcpy(&record, data, sizeof record);
        info.offset = record.Offset;
        info.signatureValue = record.Signature;
        info.age = record.Age;
        // NB10 has no GUID, so guidOffset points at its Signature.
        info.guidOffset = base + offsetof(CV_INFO_PDB20, Signature);
        info.ageOffset = base + offsetof(CV_INFO_PDB20, Age);
        fixedPart = sizeof(CV_INFO_PDB20);
    } else if (info.signature == "RSDS" || info.signature == "NB10") {
        entry.incomplete = true;
    }
    if (fixedPart > 0) {
        info.known = true;
        info.pathOffset = base + fixedPart;
        info.pdbPath = textIn(data + fixedPart, length - fixedPart, kMaxPdbPathLength, &info.pdbPathCut);
    }
    entry.codeView = info;
}

void decodeRepro(DebugEntry& entry, const quint8* data, quint32 length)
{
    quint32 start = 0;
    quint32 size = length;
    // Example: SizeOfData 36 with a first word of 32 is a length-prefixed 32-byte hash read from
    // byte 4. The test uses SizeOfData rather than the bytes in the file. It needs SizeOfData to
    // be at least 4 so that subtracting 4 cannot wrap.
    if (length >= 4 && entry.sizeOfData >= 4 && le32At(data) == entry.sizeOfData - 4) {
        entry.reproLengthPrefixed = true;
        start = 4;
        size = length - 4;
    }
    // The cut is measured on the bytes in the file; at most kMaxReproHashBytes of them are copied.
    entry.reproHashCut = size > quint32(kMaxReproHashBytes);
    entry.reproHash =
        QByteArray(reinterpret_cast<const char*>(data + start), int(qMin<quint32>(size, kMaxReproHashBytes)));
}

void decodePogo(DebugEntry& entry, const quint8* data, quint32 length)
{
    if (length < 4) {
        entry.incomplete = true;
        return;
    }
    entry.pogoSignature = le32At(data);
    // Each record: RVA, size, the name with its NUL, padded to four bytes.
    quint64 at = 4;
    // A record needs its RVA and size inside the data. Its name may be empty when those two fields
    // end the data, because textIn over zero bytes gives an empty name.
    while (at + 8 <= length) {
        // The cap is checked before a record is read, so pogoTruncated means at least one more
        // record was present.
        if (entry.pogo.size() == kMaxPogoEntries) {
            entry.pogoTruncated = true;
            break;
        }
        PogoEntry record;
        record.offset = entry.pointerToRawData + at;
        record.rva = le32At(data + at);
        record.size = le32At(data + at + 4);
        bool cut = false;
        record.name = textIn(data + at + 8, length - (at + 8), kMaxPogoNameLength, &cut);
        entry.pogo.append(record);
        // A name that does not end where names end leaves no place for the
        // next record.
        if (cut)
            break;
        // The next record follows the name, its NUL and the rounding to four. For example, at 4
        // with ".text$mn" (8 bytes): (4 + 8 + 8 + 1 + 3) & ~3 = 24.
        at = (at + 8 + quint64(record.name.size()) + 1 + 3) & ~quint64(3);
    }
}

void decodeData(DebugEntry& entry, const quint8* data, quint32 length)
{
    // A type without a case here keeps every decoded field empty and incomplete false.
    switch (entry.type) {
    case IMAGE_DEBUG_TYPE_CODEVIEW:
        decodeCodeView(entry, data, length);
        break;
    case IMAGE_DEBUG_TYPE_REPRO:
        decodeRepro(entry, data, length);
        break;
    case IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS:
        if (length >= 4)
            entry.exDllCharacteristics = le32At(data);
        else
            entry.incomplete = true;
        break;
    case IMAGE_DEBUG_TYPE_POGO:
        decodePogo(entry, data, length);
        break;
    case IMAGE_DEBUG_TYPE_VC_FEATURE:
        // These are five 32-bit counts, 20 bytes in all, in the order the DebugEntry field lists
        // them.
        if (length >= 20) {
            std::array<quint32, 5> counts;
            for (int i = 0; i < 5; ++i)
                counts[size_t(i)] = le32At(data + 4 * i);
            entry.vcFeature = counts;
        } else {
            entry.incomplete = true;
        }
        break;
    default:
        break;
    }
}

// The array is indexed by type value, so its order must follow DebugType from 0 to 16.
const char* const typeNames[] = {
    "UNKNOWN", "COFF",       "CODEVIEW", "FPO",        "MISC", "EXCEPTION", "FIXUP", "OMAP_TO_SRC", "OMAP_FROM_SRC",
    "BORLAND", "RESERVED10", "CLSID",    "VC_FEATURE", "POGO", "ILTCG",     "MPX",   "REPRO",
};

} // namespace

QString debugTypeName(quint32 type)
{
    if (type < sizeof(typeNames) / sizeof(typeNames[0]))
        return QString::fromLatin1(typeNames[type]);
    if (type == IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS)
        return QStringLiteral("EX_DLLCHARACTERISTICS");
    // Types 17 to 19, and any type above 20, come out as a decimal number.
    return QString::number(type);
}

QStringList exDllCharacteristicsNames(quint32 flags)
{
    // Bits 0x10 and 0x20 have no name here, so flagNames gives them as numbers.
    static const NamedFlag bits[] = {
        {0x01, "CET_COMPAT"},
        {0x02, "CET_COMPAT_STRICT_MODE"},
        {0x04, "CET_SET_CONTEXT_IP_VALIDATION_RELAXED_MODE"},
        {0x08, "CET_DYNAMIC_APIS_ALLOW_IN_PROC"},
        {0x40, "FORWARD_CFI_COMPAT"},
        {0x80, "HOTPATCH_COMPATIBLE"},
    };
    return flagNames(flags, bits);
}

QString pogoSignatureName(quint32 signature)
{
    switch (signature) {
    case 0x4C544347:
        return QStringLiteral("LTCG");
    case 0x50475500:
        return QStringLiteral("PGU");
    case 0x50474900:
        return QStringLiteral("PGI");
    case 0x50474F00:
        return QStringLiteral("PGO");
    default:
        return QString();
    }
}

DebugWalk walkDebug(const PeImage& image)
{
    DebugWalk walk;
    const IMAGE_DATA_DIRECTORY* entry = image.dataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG);
    if (!entry || entry->VirtualAddress == 0)
        return walk;
    const IMAGE_DATA_DIRECTORY& directory = *entry;
    walk.present = true;
    walk.declaredSize = directory.Size;
    // Integer division drops a partial entry: Size 60 gives 2 entries and leaves the last 4 bytes
    // unread.
    walk.declaredCount = directory.Size / sizeof(IMAGE_DEBUG_DIRECTORY);
    const quint32 offset = image.rvaToFoa(directory.VirtualAddress);
    // An RVA in no section leaves the directory present, with directoryOffset -1 and no entries.
    if (offset == 0)
        return walk;
    walk.directoryOffset = offset;

    const quint64 fileSize = quint64(image.fileSize());
    for (quint32 i = 0; i < walk.declaredCount; ++i) {
        if (walk.entries.size() == kMaxDebugEntries) {
            walk.truncated = true;
            break;
        }
        const quint64 entryOffset = quint64(offset) + quint64(i) * sizeof(IMAGE_DEBUG_DIRECTORY);
        const auto* raw = image.at<IMAGE_DEBUG_DIRECTORY>(entryOffset);
        if (!raw) {
            // The entries are contiguous: once one leaves the file, so do
            // the rest.
            walk.entriesOutsideFile = walk.declaredCount - i;
            break;
        }
        DebugEntry entry;
        entry.offset = entryOffset;
        entry.type = raw->Type;
        entry.timeDateStamp = raw->TimeDateStamp;
        entry.sizeOfData = raw->SizeOfData;
        entry.pointerToRawData = raw->PointerToRawData;
        // Both zero cases count as no data before the file size is looked at.
        if (entry.sizeOfData == 0 || entry.pointerToRawData == 0) {
            entry.data = DebugEntry::NoData;
        } else if (entry.pointerToRawData >= fileSize) {
            entry.data = DebugEntry::OutsideFile;
        } else {
            // Example: with file size 1000, PointerToRawData 900 and SizeOfData 200, 100 bytes lie
            // in the file and the entry is Cut. The decoders see only those 100 bytes.
            entry.bytesInFile = quint32(qMin<quint64>(entry.sizeOfData, fileSize - entry.pointerToRawData));
            entry.data = entry.bytesInFile < entry.sizeOfData ? DebugEntry::Cut : DebugEntry::Whole;
            // When bytesAt gives nothing, the entry keeps its Whole or Cut class but gets no
            // decoded record.
            if (const quint8* data = image.bytesAt(entry.pointerToRawData, entry.bytesInFile))
                decodeData(entry, data, entry.bytesInFile);
        }
        walk.entries.append(entry);
    }
    return walk;
}

QVector<HeaderField> debugEntryFields(const PeImage& image, quint64 entryOffset, int index)
{
    if (index < 0)
        return {};
    return fieldsAt(image, entryOffset, QStringLiteral("Debug[%1].").arg(index), debugSpecs);
}
