/*
 * Reads the CLR runtime header that the COM descriptor data directory entry points at, then the
 * metadata root named by that header's MetaDataRva: its signature, version numbers, version string
 * and the stream headers after it. walkClr fills a ClrWalk one step at a time and returns as soon
 * as a step cannot be read, so every later field keeps its default. RVAs go through rvaToFoa,
 * where 0 means there is no file offset. clrHeaderFields and clrFlagNames turn the header into
 * display fields and flag names.
 */
#include "clrwalk.h"

#include "fieldspec.h"
#include "flagnames.h"
#include "peimage.h"

namespace {

// There is one entry per IMAGE_COR20_HEADER member, in declaration order. The id "EntryPointToken"
// differs from the member name EntryPointTokenOrRva.
const FieldSpec clrSpecs[] = {
    {"cb", QV_AT(IMAGE_COR20_HEADER, cb), QT_TRANSLATE_NOOP("HeaderFields", "头的字节数")},
    {"MajorRuntimeVersion", QV_AT(IMAGE_COR20_HEADER, MajorRuntimeVersion),
     QT_TRANSLATE_NOOP("HeaderFields", "运行时主版本号")},
    {"MinorRuntimeVersion", QV_AT(IMAGE_COR20_HEADER, MinorRuntimeVersion),
     QT_TRANSLATE_NOOP("HeaderFields", "运行时次版本号")},
    {"MetaDataRva", QV_AT(IMAGE_COR20_HEADER, MetaDataRva), QT_TRANSLATE_NOOP("HeaderFields", "元数据的RVA")},
    {"MetaDataSize", QV_AT(IMAGE_COR20_HEADER, MetaDataSize), QT_TRANSLATE_NOOP("HeaderFields", "元数据的字节数")},
    {"Flags", QV_AT(IMAGE_COR20_HEADER, Flags), QT_TRANSLATE_NOOP("HeaderFields", "标志: %1")},
    {"EntryPointToken", QV_AT(IMAGE_COR20_HEADER, EntryPointTokenOrRva),
     QT_TRANSLATE_NOOP("HeaderFields", "入口方法的标记(NATIVE_ENTRYPOINT时为RVA)")},
    {"ResourcesRva", QV_AT(IMAGE_COR20_HEADER, ResourcesRva), QT_TRANSLATE_NOOP("HeaderFields", "托管资源的RVA")},
    {"ResourcesSize", QV_AT(IMAGE_COR20_HEADER, ResourcesSize), QT_TRANSLATE_NOOP("HeaderFields", "托管资源的字节数")},
    {"StrongNameSignatureRva", QV_AT(IMAGE_COR20_HEADER, StrongNameSignatureRva),
     QT_TRANSLATE_NOOP("HeaderFields", "强名称签名的RVA")},
    {"StrongNameSignatureSize", QV_AT(IMAGE_COR20_HEADER, StrongNameSignatureSize),
     QT_TRANSLATE_NOOP("HeaderFields", "强名称签名的字节数")},
    {"CodeManagerTableRva", QV_AT(IMAGE_COR20_HEADER, CodeManagerTableRva), QT_TRANSLATE_NOOP("HeaderFields", "保留")},
    {"CodeManagerTableSize", QV_AT(IMAGE_COR20_HEADER, CodeManagerTableSize),
     QT_TRANSLATE_NOOP("HeaderFields", "保留")},
    {"VTableFixupsRva", QV_AT(IMAGE_COR20_HEADER, VTableFixupsRva),
     QT_TRANSLATE_NOOP("HeaderFields", "VTable修正表的RVA")},
    {"VTableFixupsSize", QV_AT(IMAGE_COR20_HEADER, VTableFixupsSize),
     QT_TRANSLATE_NOOP("HeaderFields", "VTable修正表的字节数")},
    {"ExportAddressTableJumpsRva", QV_AT(IMAGE_COR20_HEADER, ExportAddressTableJumpsRva),
     QT_TRANSLATE_NOOP("HeaderFields", "保留")},
    {"ExportAddressTableJumpsSize", QV_AT(IMAGE_COR20_HEADER, ExportAddressTableJumpsSize),
     QT_TRANSLATE_NOOP("HeaderFields", "保留")},
    {"ManagedNativeHeaderRva", QV_AT(IMAGE_COR20_HEADER, ManagedNativeHeaderRva),
     QT_TRANSLATE_NOOP("HeaderFields", "预编译本机代码头的RVA")},
    {"ManagedNativeHeaderSize", QV_AT(IMAGE_COR20_HEADER, ManagedNativeHeaderSize),
     QT_TRANSLATE_NOOP("HeaderFields", "预编译本机代码头的字节数")},
};

// A metadata root names at most this many streams: there are five kinds,
// and a hostile count of 65,535 would otherwise be read as headers.
constexpr int kMaxClrStreams = 64;
// The version string is at most 255 bytes by its format.
constexpr quint32 kMaxVersionLength = 255;

// Rounds up to a multiple of four, so 13 gives 16 and 16 stays 16. The version string and each
// stream name are padded this way.
quint32 align4(quint32 value)
{
    return (value + 3) & ~3u;
}

} // namespace

ClrWalk walkClr(const PeImage& image)
{
    ClrWalk walk;
    const IMAGE_DATA_DIRECTORY* entry = image.dataDirectory(IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR);
    if (!image.fileBuffer() || !entry)
        return walk;
    const quint32 rva = entry->VirtualAddress;
    if (rva == 0)
        return walk;
    // present is set before anything is read. An entry whose RVA lies in no section, or whose
    // header leaves the file, still counts as present, with headerOffset -1.
    walk.present = true;
    const quint32 offset = image.rvaToFoa(rva);
    const auto* header = offset ? image.at<IMAGE_COR20_HEADER>(offset) : nullptr;
    if (!header)
        return walk;
    walk.headerOffset = offset;

    // A MetaDataRva of 0, or one in no section, gives root 0. Then no signature is read and
    // metadataOffset stays -1.
    const quint32 root = header->MetaDataRva ? image.rvaToFoa(header->MetaDataRva) : 0;
    const std::optional<quint32> signature = root ? image.valueAt<quint32>(root) : std::nullopt;
    if (!signature)
        return walk;
    walk.metadataOffset = root;
    walk.metadataSigned = *signature == 0x424A5342u; // "BSJB"
    walk.metadataMajor = image.valueAt<quint16>(root + 4).value_or(0);
    walk.metadataMinor = image.valueAt<quint16>(root + 6).value_or(0);
    const quint32 length = image.valueAt<quint32>(quint64(root) + 12).value_or(0);
    // Without BSJB, or with a version longer than 255 bytes, the place of the stream headers is
    // not worked out. streamsCut is set and no streams are read.
    if (!walk.metadataSigned || length > kMaxVersionLength) {
        walk.streamsCut = true;
        return walk;
    }
    walk.version = QString::fromUtf8(image.stringAt(quint64(root) + 16, int(length)));

    // Flags (2 bytes), the stream count, then the headers: offset, size and a
    // NUL-terminated name padded to four bytes.
    const quint64 flags = quint64(root) + 16 + align4(length);
    const std::optional<quint16> count = image.valueAt<quint16>(flags + 2);
    if (!count) {
        walk.streamsCut = true;
        return walk;
    }
    // Example: a version length of 12 puts the flags at root+28, the count at root+30 and the
    // first header at root+32. A length of 13 rounds up to 16 and moves each of these by four.
    quint64 at = flags + 4;
    for (int i = 0; i < *count; ++i) {
        const std::optional<quint32> streamOffset = image.valueAt<quint32>(at);
        const std::optional<quint32> streamSize = image.valueAt<quint32>(at + 4);
        // Reaching index kMaxClrStreams ends the walk as cut even when the count says there are
        // more. A header whose offset or size leaves the file also ends it.
        if (!streamOffset || !streamSize || i == kMaxClrStreams) {
            walk.streamsCut = true;
            break;
        }
        const QByteArray name = image.stringAt(at + 8, 32);
        walk.streams.append({at, *streamOffset, *streamSize, QString::fromLatin1(name)});
        // "#~" advances 8 + align4(3) = 12 bytes, and "#Strings" advances 8 + align4(9) = 20.
        at += 8 + align4(quint32(name.size()) + 1);
    }
    return walk;
}

QVector<HeaderField> clrHeaderFields(const PeImage& image, quint64 headerOffset)
{
    return fieldsAt(image, headerOffset, QStringLiteral("CLR."), clrSpecs);
}

QStringList clrFlagNames(quint32 flags)
{
    static const NamedFlag names[] = {
        {0x00001, "ILONLY"},           {0x00002, "32BITREQUIRED"},     {0x00004, "IL_LIBRARY"},
        {0x00008, "STRONGNAMESIGNED"}, {0x00010, "NATIVE_ENTRYPOINT"}, {0x10000, "TRACKDEBUGDATA"},
        {0x20000, "32BITPREFERRED"},
    };
    return flagNames(flags, names);
}
