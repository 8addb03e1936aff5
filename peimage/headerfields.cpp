/*
 * Describes where each field of the PE headers and of several directory structures lies in the
 * file, so pages can show and edit those fields. Each structure has a table of FieldSpecs; the
 * optional header instead has one OptionalSpec table that covers both layouts. Each public
 * function finds its structure's file offset, either through a PeImage pointer or from an offset
 * the caller passes. fieldsOf or fieldsAt then keep the fields that lie wholly in the file, each
 * with an id built from a prefix and the field name. readFieldValue, findField and headerFieldAt
 * work on those HeaderField lists, and the two section-name helpers convert the fixed eight-byte
 * Name field.
 */
#include "headerfields.h"

#include "fieldspec.h"
#include "peimage.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// The reserved arrays are shown by their first word only.
const FieldSpec dosSpecs[] = {
    {"e_magic", QV_AT(IMAGE_DOS_HEADER, e_magic),
     QT_TRANSLATE_NOOP("HeaderFields", "MZ标记 用于判断是否为可执行文件.")},
    {"e_cblp", QV_AT(IMAGE_DOS_HEADER, e_cblp), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_cp", QV_AT(IMAGE_DOS_HEADER, e_cp), QT_TRANSLATE_NOOP("HeaderFields", "  ")},
    {"e_crlc", QV_AT(IMAGE_DOS_HEADER, e_crlc), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_cparhdr", QV_AT(IMAGE_DOS_HEADER, e_cparhdr), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_minalloc", QV_AT(IMAGE_DOS_HEADER, e_minalloc), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_maxalloc", QV_AT(IMAGE_DOS_HEADER, e_maxalloc), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_ss", QV_AT(IMAGE_DOS_HEADER, e_ss), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_sp", QV_AT(IMAGE_DOS_HEADER, e_sp), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_csum", QV_AT(IMAGE_DOS_HEADER, e_csum), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_ip", QV_AT(IMAGE_DOS_HEADER, e_ip), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_cs", QV_AT(IMAGE_DOS_HEADER, e_cs), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_lfarlc", QV_AT(IMAGE_DOS_HEADER, e_lfarlc), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_ovno", QV_AT(IMAGE_DOS_HEADER, e_ovno), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_res", offsetof(IMAGE_DOS_HEADER, e_res), 2, QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_oemid", QV_AT(IMAGE_DOS_HEADER, e_oemid), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_oeminfo", QV_AT(IMAGE_DOS_HEADER, e_oeminfo), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_res2", offsetof(IMAGE_DOS_HEADER, e_res2), 2, QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"e_lfanew", QV_AT(IMAGE_DOS_HEADER, e_lfanew), QT_TRANSLATE_NOOP("HeaderFields", "PE头相对于文件的偏移 "), true},
};

// The ids come out as "File.Machine", "File.Characteristics" and so on, which are the strings
// fieldValueMeaning compares against.
const FieldSpec fileSpecs[] = {
    {"Machine", QV_AT(IMAGE_FILE_HEADER, Machine), QT_TRANSLATE_NOOP("HeaderFields", "程序运行的CPU型号")},
    {"NumberOfSections", QV_AT(IMAGE_FILE_HEADER, NumberOfSections),
     QT_TRANSLATE_NOOP("HeaderFields", "文件中存在的节的总数")},
    {"TimeDateStamp", QV_AT(IMAGE_FILE_HEADER, TimeDateStamp), QT_TRANSLATE_NOOP("HeaderFields", "文件的创建时间")},
    {"PointerToSymbolTable", QV_AT(IMAGE_FILE_HEADER, PointerToSymbolTable), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"NumberOfSymbols", QV_AT(IMAGE_FILE_HEADER, NumberOfSymbols), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"SizeOfOptionalHeader", QV_AT(IMAGE_FILE_HEADER, SizeOfOptionalHeader),
     QT_TRANSLATE_NOOP("HeaderFields", "可选PE头的大小 ")},
    {"Characteristics", QV_AT(IMAGE_FILE_HEADER, Characteristics), QT_TRANSLATE_NOOP("HeaderFields", " ")},
};

// Both optional header layouts in one table, since they share names and
// notes; offset -1 marks a field the layout does not have.
struct OptionalSpec {
    // The page name. A trailing '*' is kept for display, and appendInside drops it from the id.
    const char* name;
    // Offset and width in IMAGE_OPTIONAL_HEADER32. A negative offset leaves the field out of PE32
    // lists.
    int offset32;
    int size32;
    // Offset and width in IMAGE_OPTIONAL_HEADER64. BaseOfData has -1 here because that layout
    // lacks it.
    int offset64;
    int size64;
    // Translation source text, shared by both layouts.
    const char* note;
};

// Yields offset and width as ints, so -1 can sit in the same columns.
#define QV_LAYOUT(S, f) int(offsetof(S, f)), int(sizeof(S::f))
// Expands to four values, the field's place in both layouts. It works only for fields that both
// structs have.
#define QV_BOTH(f) QV_LAYOUT(IMAGE_OPTIONAL_HEADER32, f), QV_LAYOUT(IMAGE_OPTIONAL_HEADER64, f)

// ImageBase and the four stack and heap sizes differ in width by layout: 4 bytes in PE32, 8 in
// PE32+. The DataDirectory row spans the whole array.
const OptionalSpec optionalSpecs[] = {
    {"Magic*", QV_BOTH(Magic), QT_TRANSLATE_NOOP("HeaderFields", "32位10B, 64位20B")},
    {"MajorLinkerVersion", QV_BOTH(MajorLinkerVersion), ""},
    {"MinorLinkerVersion", QV_BOTH(MinorLinkerVersion), ""},
    {"SizeOfCode*", QV_BOTH(SizeOfCode), QT_TRANSLATE_NOOP("HeaderFields", "所有代码节的总和 文件对其后的大小")},
    {"SizeOfInitializedData*", QV_BOTH(SizeOfInitializedData),
     QT_TRANSLATE_NOOP("HeaderFields", "包含所有已经初始化数据的节的总大小 文件对齐后的大小")},
    {"SizeOfUninitializedData*", QV_BOTH(SizeOfUninitializedData),
     QT_TRANSLATE_NOOP("HeaderFields", "包含未初始化数据的节的总大小 文件对齐后的大小")},
    {"AddressOfEntryPoint*", QV_BOTH(AddressOfEntryPoint),
     QT_TRANSLATE_NOOP("HeaderFields", "程序入口 (相对于imageBase地址的偏移)")},
    {"BaseOfCode*", QV_BOTH(BaseOfCode), QT_TRANSLATE_NOOP("HeaderFields", "代码开始的基址 ")},
    {"BaseOfData*", QV_LAYOUT(IMAGE_OPTIONAL_HEADER32, BaseOfData), -1, 0,
     QT_TRANSLATE_NOOP("HeaderFields", "数据开始的基址")},
    {"ImageBase*", QV_BOTH(ImageBase), QT_TRANSLATE_NOOP("HeaderFields", "内存镜像基址")},
    {"SectionAlignment*", QV_BOTH(SectionAlignment), QT_TRANSLATE_NOOP("HeaderFields", "内存对齐")},
    {"FileAlignment*", QV_BOTH(FileAlignment), QT_TRANSLATE_NOOP("HeaderFields", "文件对齐")},
    {"MajorOperatingSystemVersion", QV_BOTH(MajorOperatingSystemVersion),
     QT_TRANSLATE_NOOP("HeaderFields", "标识操作系统的版本号 主版本号")},
    {"MinorOperatingSystemVersion", QV_BOTH(MinorOperatingSystemVersion),
     QT_TRANSLATE_NOOP("HeaderFields", "标识操作系统的版本号 次版本号")},
    {"MajorImageVersion", QV_BOTH(MajorImageVersion), QT_TRANSLATE_NOOP("HeaderFields", "PE文件自身的版本号")},
    {"MinorImageVersion", QV_BOTH(MinorImageVersion), QT_TRANSLATE_NOOP("HeaderFields", "PE文件自身的版本号")},
    {"MajorSubsystemVersion", QV_BOTH(MajorSubsystemVersion),
     QT_TRANSLATE_NOOP("HeaderFields", "运行所需要的子系统版本号")},
    {"MinorSubsystemVersion", QV_BOTH(MinorSubsystemVersion),
     QT_TRANSLATE_NOOP("HeaderFields", "运行所需要的子系统版本号")},
    {"Win32VersionValue", QV_BOTH(Win32VersionValue), QT_TRANSLATE_NOOP("HeaderFields", "子系统版本的值，必须为0")},
    {"SizeOfImage*", QV_BOTH(SizeOfImage),
     QT_TRANSLATE_NOOP("HeaderFields",
                       "内存中整个PE文件的映射的尺寸，可以比实际的值大，必须是sectionAlignment的整数倍")},
    {"SizeOfHeaders*", QV_BOTH(SizeOfHeaders),
     QT_TRANSLATE_NOOP("HeaderFields", "所有头加节表按照文件对齐后的大小，否则加载会出错")},
    {"CheckSum*", QV_BOTH(CheckSum), QT_TRANSLATE_NOOP("HeaderFields", "校验和，用来判断一些系统文件是否被修改")},
    {"Subsystem", QV_BOTH(Subsystem), QT_TRANSLATE_NOOP("HeaderFields", "子系统 驱动程序:1 图形页面:2 控制台和dll:3 ")},
    {"DllCharacteristics", QV_BOTH(DllCharacteristics),
     QT_TRANSLATE_NOOP("HeaderFields", "稳健特性，不是针对DLL文件的 ")},
    {"SizeOfStackReserve", QV_BOTH(SizeOfStackReserve), QT_TRANSLATE_NOOP("HeaderFields", "初始化时保留的栈大小")},
    {"SizeOfStackCommit", QV_BOTH(SizeOfStackCommit), QT_TRANSLATE_NOOP("HeaderFields", "初始化实际提交的大小")},
    {"SizeOfHeapReserve", QV_BOTH(SizeOfHeapReserve), QT_TRANSLATE_NOOP("HeaderFields", "初始化时保留的堆大小")},
    {"SizeOfHeapCommit", QV_BOTH(SizeOfHeapCommit), QT_TRANSLATE_NOOP("HeaderFields", "初始化时实际提交的大小")},
    {"LoaderFlags", QV_BOTH(LoaderFlags), QT_TRANSLATE_NOOP("HeaderFields", "调试相关")},
    {"NumberOfRvaAndSizes", QV_BOTH(NumberOfRvaAndSizes), QT_TRANSLATE_NOOP("HeaderFields", "目录项目数")},
    {"DataDirectory*", QV_BOTH(DataDirectory), QT_TRANSLATE_NOOP("HeaderFields", "目录项目")},
};

#undef QV_BOTH
#undef QV_LAYOUT

// Entry 15 is reserved and has no name.
const char* const directoryNames[] = {
    "ENTRY_EXPORT", "ENTRY_IMPORT", "RESOURCE",  "EXCEPTION",    "SECURITY",
    "BASERELOC",    "DEBUG",        "COPYRIGHT", "GLOBALPTR",    "TLS",
    "LOAD_CONFIG",  "BOUND_IMPORT", "IAT",       "DELAY_IMPORT", "COM_DESCRIPTOR",
};

// Misc is the union that holds VirtualSize, so it is shown as a single 4-byte field.
const FieldSpec sectionSpecs[] = {
    {"Name*", QV_AT(IMAGE_SECTION_HEADER, Name), QT_TRANSLATE_NOOP("HeaderFields", "名称，8字节的ASCII码")},
    {"Misc*", QV_AT(IMAGE_SECTION_HEADER, Misc), QT_TRANSLATE_NOOP("HeaderFields", "V(VS),内存中的大小(对齐前的长度)")},
    {"VirtualAddress*", QV_AT(IMAGE_SECTION_HEADER, VirtualAddress),
     QT_TRANSLATE_NOOP("HeaderFields", "V(VO),内存中的偏移(该块的RVA)")},
    {"SizeOfRawData*", QV_AT(IMAGE_SECTION_HEADER, SizeOfRawData),
     QT_TRANSLATE_NOOP("HeaderFields", "V(RS),文件中的大小(对齐后的长度)")},
    {"PointerToRawData*", QV_AT(IMAGE_SECTION_HEADER, PointerToRawData),
     QT_TRANSLATE_NOOP("HeaderFields", "V(RO),文件中的偏移 )")},
    {"PointerToRelocations", QV_AT(IMAGE_SECTION_HEADER, PointerToRelocations),
     QT_TRANSLATE_NOOP("HeaderFields", "在OBJ文件中使用，重定位的偏移")},
    {"PointerToLinenumbers", QV_AT(IMAGE_SECTION_HEADER, PointerToLinenumbers),
     QT_TRANSLATE_NOOP("HeaderFields", "行号表的偏移，提供调试")},
    {"NumberOfRelocations", QV_AT(IMAGE_SECTION_HEADER, NumberOfRelocations),
     QT_TRANSLATE_NOOP("HeaderFields", "在OBJ文件中使用，重定位项目数目 ")},
    {"NumberOfLinenumbers", QV_AT(IMAGE_SECTION_HEADER, NumberOfLinenumbers),
     QT_TRANSLATE_NOOP("HeaderFields", "行号表中行号的数目")},
    {"Characteristics*", QV_AT(IMAGE_SECTION_HEADER, Characteristics),
     QT_TRANSLATE_NOOP("HeaderFields", "标志(块属性)")},
};

// The TLS directory's addresses are VAs: 4 bytes in PE32, 8 in PE32+.
const FieldSpec tlsSpecs32[] = {
    {"StartAddressOfRawData", QV_AT(IMAGE_TLS_DIRECTORY32, StartAddressOfRawData),
     QT_TRANSLATE_NOOP("HeaderFields", "TLS模板数据的起始VA")},
    {"EndAddressOfRawData", QV_AT(IMAGE_TLS_DIRECTORY32, EndAddressOfRawData),
     QT_TRANSLATE_NOOP("HeaderFields", "TLS模板数据的结束VA")},
    {"AddressOfIndex", QV_AT(IMAGE_TLS_DIRECTORY32, AddressOfIndex),
     QT_TRANSLATE_NOOP("HeaderFields", "加载器写入TLS索引的位置(VA)")},
    {"AddressOfCallBacks", QV_AT(IMAGE_TLS_DIRECTORY32, AddressOfCallBacks),
     QT_TRANSLATE_NOOP("HeaderFields", "TLS回调函数指针数组的VA，以0结尾")},
    {"SizeOfZeroFill", QV_AT(IMAGE_TLS_DIRECTORY32, SizeOfZeroFill),
     QT_TRANSLATE_NOOP("HeaderFields", "模板数据之后补零的字节数")},
    {"Characteristics", QV_AT(IMAGE_TLS_DIRECTORY32, Characteristics), QT_TRANSLATE_NOOP("HeaderFields", "对齐: %1")},
};
// Must keep the same row order as tlsSpecs32, because each note is taken from that table by index.
const FieldSpec tlsSpecs64[] = {
    {"StartAddressOfRawData", QV_AT(IMAGE_TLS_DIRECTORY64, StartAddressOfRawData), tlsSpecs32[0].note},
    {"EndAddressOfRawData", QV_AT(IMAGE_TLS_DIRECTORY64, EndAddressOfRawData), tlsSpecs32[1].note},
    {"AddressOfIndex", QV_AT(IMAGE_TLS_DIRECTORY64, AddressOfIndex), tlsSpecs32[2].note},
    {"AddressOfCallBacks", QV_AT(IMAGE_TLS_DIRECTORY64, AddressOfCallBacks), tlsSpecs32[3].note},
    {"SizeOfZeroFill", QV_AT(IMAGE_TLS_DIRECTORY64, SizeOfZeroFill), tlsSpecs32[4].note},
    {"Characteristics", QV_AT(IMAGE_TLS_DIRECTORY64, Characteristics), tlsSpecs32[5].note},
};

const FieldSpec exportSpecs[] = {
    {"Characteristics", QV_AT(IMAGE_EXPORT_DIRECTORY, Characteristics), QT_TRANSLATE_NOOP("HeaderFields", "未使用")},
    {"TimeDateStamp", QV_AT(IMAGE_EXPORT_DIRECTORY, TimeDateStamp), QT_TRANSLATE_NOOP("HeaderFields", "时间戳")},
    {"MajorVersion", QV_AT(IMAGE_EXPORT_DIRECTORY, MajorVersion), QT_TRANSLATE_NOOP("HeaderFields", "未使用")},
    {"MinorVersion", QV_AT(IMAGE_EXPORT_DIRECTORY, MinorVersion), QT_TRANSLATE_NOOP("HeaderFields", "未使用")},
    {"Name", QV_AT(IMAGE_EXPORT_DIRECTORY, Name), QT_TRANSLATE_NOOP("HeaderFields", "指向导出表文件名字符串(%1)")},
    {"Base", QV_AT(IMAGE_EXPORT_DIRECTORY, Base), QT_TRANSLATE_NOOP("HeaderFields", "导出函数的起始序号")},
    {"NumberOfFunctions", QV_AT(IMAGE_EXPORT_DIRECTORY, NumberOfFunctions),
     QT_TRANSLATE_NOOP("HeaderFields", "所有导出函数的个数")},
    {"NumberOfNames", QV_AT(IMAGE_EXPORT_DIRECTORY, NumberOfNames),
     QT_TRANSLATE_NOOP("HeaderFields", "以函数名导出的函数的个数")},
    {"AddressOfFunctions", QV_AT(IMAGE_EXPORT_DIRECTORY, AddressOfFunctions),
     QT_TRANSLATE_NOOP("HeaderFields", "导出函数地址表RVA")},
    {"AddressOfNames", QV_AT(IMAGE_EXPORT_DIRECTORY, AddressOfNames),
     QT_TRANSLATE_NOOP("HeaderFields", "导出函数名称表RVA")},
    {"AddressOfNameOrdinals", QV_AT(IMAGE_EXPORT_DIRECTORY, AddressOfNameOrdinals),
     QT_TRANSLATE_NOOP("HeaderFields", "导出函数序号表RVA")},
};

const FieldSpec importSpecs[] = {
    {"OriginalFirstThunk", QV_AT(IMAGE_IMPORT_DESCRIPTOR, OriginalFirstThunk),
     QT_TRANSLATE_NOOP("HeaderFields", "RVA 指向IMAGE_THUNK_DATA结构数组")},
    {"TimeDateStamp", QV_AT(IMAGE_IMPORT_DESCRIPTOR, TimeDateStamp),
     QT_TRANSLATE_NOOP("HeaderFields", "时间戳: %1 (如果为0则代表IAT需要修复 -1 则代表不需要修复)")},
    {"ForwarderChain", QV_AT(IMAGE_IMPORT_DESCRIPTOR, ForwarderChain), QT_TRANSLATE_NOOP("HeaderFields", " ")},
    {"Name", QV_AT(IMAGE_IMPORT_DESCRIPTOR, Name), ""},
    {"FirstThunk", QV_AT(IMAGE_IMPORT_DESCRIPTOR, FirstThunk),
     QT_TRANSLATE_NOOP("HeaderFields", "RVA 加载后指向IAT表")},
};

const FieldSpec boundImportSpecs[] = {
    {"TimeDateStamp", QV_AT(IMAGE_BOUND_IMPORT_DESCRIPTOR, TimeDateStamp),
     QT_TRANSLATE_NOOP("HeaderFields", "时间戳: (%1)")},
    {"OffsetModuleName", QV_AT(IMAGE_BOUND_IMPORT_DESCRIPTOR, OffsetModuleName), ""},
    {"NumberOfModuleForwarderRefs", QV_AT(IMAGE_BOUND_IMPORT_DESCRIPTOR, NumberOfModuleForwarderRefs),
     QT_TRANSLATE_NOOP("HeaderFields", "依赖的DLL数目")},
};

const FieldSpec resourceDirectorySpecs[] = {
    {"Characteristics", QV_AT(IMAGE_RESOURCE_DIRECTORY, Characteristics),
     QT_TRANSLATE_NOOP("HeaderFields", "保留，应为0")},
    {"TimeDateStamp", QV_AT(IMAGE_RESOURCE_DIRECTORY, TimeDateStamp),
     QT_TRANSLATE_NOOP("HeaderFields", "时间戳: (%1)")},
    {"MajorVersion", QV_AT(IMAGE_RESOURCE_DIRECTORY, MajorVersion), QT_TRANSLATE_NOOP("HeaderFields", "主版本号")},
    {"MinorVersion", QV_AT(IMAGE_RESOURCE_DIRECTORY, MinorVersion), QT_TRANSLATE_NOOP("HeaderFields", "次版本号")},
    {"NumberOfNamedEntries", QV_AT(IMAGE_RESOURCE_DIRECTORY, NumberOfNamedEntries),
     QT_TRANSLATE_NOOP("HeaderFields", "以名称标识的项数(排在前面)")},
    {"NumberOfIdEntries", QV_AT(IMAGE_RESOURCE_DIRECTORY, NumberOfIdEntries),
     QT_TRANSLATE_NOOP("HeaderFields", "以ID标识的项数")},
};

const FieldSpec resourceEntrySpecs[] = {
    {"Name", QV_AT(IMAGE_RESOURCE_DIRECTORY_ENTRY, Name), QT_TRANSLATE_NOOP("HeaderFields", "%1")},
    {"OffsetToData", QV_AT(IMAGE_RESOURCE_DIRECTORY_ENTRY, OffsetToData), QT_TRANSLATE_NOOP("HeaderFields", "%1")},
};

const FieldSpec resourceDataSpecs[] = {
    {"OffsetToData", QV_AT(IMAGE_RESOURCE_DATA_ENTRY, OffsetToData),
     QT_TRANSLATE_NOOP("HeaderFields", "资源数据的RVA %1")},
    {"Size", QV_AT(IMAGE_RESOURCE_DATA_ENTRY, Size), QT_TRANSLATE_NOOP("HeaderFields", "资源数据的字节数")},
    {"CodePage", QV_AT(IMAGE_RESOURCE_DATA_ENTRY, CodePage), QT_TRANSLATE_NOOP("HeaderFields", "代码页")},
    {"Reserved", QV_AT(IMAGE_RESOURCE_DATA_ENTRY, Reserved), QT_TRANSLATE_NOOP("HeaderFields", "保留")},
};

} // namespace

// Empty when offsetOf gives no offset for the header. Otherwise, fields cut off by the end of the
// file are left out.
QVector<HeaderField> dosHeaderFields(const PeImage& image)
{
    return fieldsOf(image, image.dosHeader(), QStringLiteral("DOS."), dosSpecs);
}

QVector<HeaderField> fileHeaderFields(const PeImage& image)
{
    return fieldsOf(image, image.fileHeader(), QStringLiteral("File."), fileSpecs);
}

QVector<HeaderField> optionalHeaderFields(const PeImage& image)
{
    // One base serves both layouts only because the optional header starts at the same offset in
    // both NT header structs. This assert stops the build if that ever differs.
    static_assert(offsetof(IMAGE_NT_HEADERS32, OptionalHeader) == offsetof(IMAGE_NT_HEADERS64, OptionalHeader));
    QVector<HeaderField> fields;
    // The 32-bit NT headers pointer is used for PE32+ as well, since only its offset matters here.
    const qint64 ntHeaders = image.offsetOf(image.ntHeaders32());
    if (ntHeaders < 0)
        return fields;
    const quint64 base = quint64(ntHeaders) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader);
    const QString prefix = QStringLiteral("Optional.");
    for (const OptionalSpec& spec : optionalSpecs) {
        // is32Bit picks the column, and BaseOfData's -1 drops that field from PE32+ lists.
        const int offset = image.is32Bit() ? spec.offset32 : spec.offset64;
        // The spec is built on the spot with isSigned left false, so no optional header field is
        // marked signed.
        if (offset >= 0)
            appendInside(fields, image, base, prefix,
                         {spec.name, size_t(offset), image.is32Bit() ? spec.size32 : spec.size64, spec.note});
    }
    return fields;
}

QStringList dataDirectoryNames()
{
    QStringList names;
    // Position i in the list names data directory entry i.
    for (const char* name : directoryNames)
        names << QString::fromLatin1(name);
    return names;
}

QVector<HeaderField> dataDirectoryFields(const PeImage& image)
{
    QVector<HeaderField> fields;
    const qint64 base = image.offsetOf(image.dataDirectories());
    if (base < 0)
        return fields;
    int index = 0;
    // At most fifteen fields, one per name, whatever count of entries the header itself gives.
    for (const char* name : directoryNames) {
        // Entry i starts i * 8 bytes into the array, and VirtualAddress is its first word, so
        // entry 2 is read at base + 16.
        const quint64 offset =
            quint64(base) + index * sizeof(IMAGE_DATA_DIRECTORY) + offsetof(IMAGE_DATA_DIRECTORY, VirtualAddress);
        const int size = int(sizeof(IMAGE_DATA_DIRECTORY::VirtualAddress));
        // The first entry that runs past the file ends the list, so the indices stay contiguous
        // from 0.
        if (!image.bytesAt(offset, quint64(size)))
            break;
        // Only VirtualAddress gets a field. The entry's Size word does not appear in this list.
        fields.append({QStringLiteral("Optional.DataDirectory[%1].VirtualAddress").arg(index), name, offset, size, ""});
        ++index;
    }
    return fields;
}

QVector<HeaderField> sectionHeaderFields(const PeImage& image, int index)
{
    const qint64 table = image.offsetOf(image.sectionHeaders());
    // An index outside 0 to sectionCount - 1 gives no fields rather than reading past the table.
    if (table < 0 || index < 0 || index >= image.sectionCount())
        return {};
    // Section 3 starts at table + 3 * 40 = table + 120, and its ids look like
    // "Section[3].Characteristics".
    const quint64 base = quint64(table) + quint64(index) * sizeof(IMAGE_SECTION_HEADER);
    return fieldsAt(image, base, QStringLiteral("Section[%1].").arg(index), sectionSpecs);
}

QVector<HeaderField> exportDirectoryFields(const PeImage& image)
{
    return fieldsOf(image, image.exportDirectory(), QStringLiteral("Export."), exportSpecs);
}

QVector<HeaderField> tlsDirectoryFields(const PeImage& image, quint64 directoryOffset)
{
    // The layout follows is32Bit, so the address fields are 4 bytes wide in PE32 and 8 in PE32+.
    return image.is32Bit() ? fieldsAt(image, directoryOffset, QStringLiteral("TLS."), tlsSpecs32)
                           : fieldsAt(image, directoryOffset, QStringLiteral("TLS."), tlsSpecs64);
}

QVector<HeaderField> importDescriptorFields(const PeImage& image, quint64 descriptorOffset, int index)
{
    // A negative index gives no fields. The index only names the fields; the descriptor is found
    // through descriptorOffset alone.
    if (index < 0)
        return {};
    return fieldsAt(image, descriptorOffset, QStringLiteral("Import[%1].").arg(index), importSpecs);
}

QVector<HeaderField> boundImportDescriptorFields(const PeImage& image, quint64 descriptorOffset, int index)
{
    // Same rule as for import descriptors: a negative index gives nothing, and the offset alone
    // locates the descriptor.
    if (index < 0)
        return {};
    return fieldsAt(image, descriptorOffset, QStringLiteral("BoundImport[%1].").arg(index), boundImportSpecs);
}

namespace {

// "Resource." for the root, "Resource[2][0]." two levels down.
QString resourcePrefix(const QVector<int>& path, const char* part = "")
{
    // Each path position becomes a bracketed index. The part, when given, follows the dot and sets
    // entry and data fields apart from the directory's own.
    QString prefix = QStringLiteral("Resource");
    for (const int position : path)
        prefix += QStringLiteral("[%1]").arg(position);
    return prefix + QLatin1Char('.') + QLatin1String(part);
}

} // namespace

QVector<HeaderField> resourceDirectoryFields(const PeImage& image, quint64 offset, const QVector<int>& path)
{
    return fieldsAt(image, offset, resourcePrefix(path), resourceDirectorySpecs);
}

QVector<HeaderField> resourceEntryFields(const PeImage& image, quint64 entryOffset, const QVector<int>& path)
{
    // An empty path stands for the root directory, which no entry points at, so it has no entry
    // fields.
    if (path.isEmpty())
        return {};
    return fieldsAt(image, entryOffset, resourcePrefix(path, "Entry."), resourceEntrySpecs);
}

QVector<HeaderField> resourceDataEntryFields(const PeImage& image, quint64 offset, const QVector<int>& path)
{
    // With path [2, 0, 0] the size field's id is "Resource[2][0][0].Data.Size".
    return fieldsAt(image, offset, resourcePrefix(path, "Data."), resourceDataSpecs);
}

quint64 readFieldValue(const PeImage& image, const HeaderField& field)
{
    // Returns 0 both for a field of no width and for one not wholly in the file, so a 0 cannot
    // tell a missing field from a stored zero.
    if (field.size <= 0)
        return 0;
    const quint8* bytes = image.bytesAt(field.offset, quint64(field.size));
    if (!bytes)
        return 0;
    // Copied into the low bytes: fields sit at any address, and the host is
    // little-endian like the file (pestructs.h insists).
    quint64 value = 0;
    // A field wider than 8 bytes, such as the whole DataDirectory array, yields only its first 4
    // bytes. Other fields fill the low bytes, so a 2-byte field holding 34 12 gives 0x1234.
    std::memcpy(&value, bytes, size_t(field.size > 8 ? 4 : field.size));
    return value;
}

const HeaderField* findField(const QVector<HeaderField>& fields, const QString& id)
{
    // Linear search in which the first field with the id wins. The returned pointer points into
    // `fields`, so it stays valid only while that vector lives unchanged.
    for (const HeaderField& field : fields) {
        if (field.id == id)
            return &field;
    }
    return nullptr;
}

QString decodeSectionName(const IMAGE_SECTION_HEADER& section)
{
    const auto* name = reinterpret_cast<const char*>(section.Name);
    // qstrnlen stops at eight bytes, so a name that fills all eight bytes without a terminating
    // zero is still read within the header.
    return QString::fromUtf8(name, int(qstrnlen(name, IMAGE_SIZEOF_SHORT_NAME)));
}

QByteArray encodeSectionName(const QString& text)
{
    QByteArray name;
    // Encodes whole characters with the local 8-bit codec, taking a surrogate pair as one unit so
    // it is never split.
    for (int i = 0; i < text.size();) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toLocal8Bit();
        // Stops at the first character whose bytes would pass eight, dropping it and every
        // character after it.
        if (name.size() + character.size() > IMAGE_SIZEOF_SHORT_NAME)
            break;
        name += character;
        i += length;
    }
    // Pads with zeros to exactly eight bytes: "text" becomes four bytes followed by four zeros.
    name.append(IMAGE_SIZEOF_SHORT_NAME - name.size(), '\0');
    return name;
}

std::optional<HeaderField> headerFieldAt(const PeImage& image, quint64 offset)
{
    std::optional<HeaderField> found;
    // Keeps the narrowest field that holds the offset. When two fields have equal width the
    // earlier one stays, because the comparison is strict.
    const auto consider = [&](const QVector<HeaderField>& fields) {
        for (const HeaderField& field : fields) {
            // Written as a difference so that adding the field size to its offset can never
            // overflow.
            const bool holds = offset >= field.offset && offset - field.offset < quint64(field.size);
            if (holds && (!found || field.size < found->size))
                found = field;
        }
    };
    consider(dosHeaderFields(image));
    consider(fileHeaderFields(image));
    consider(optionalHeaderFields(image));
    // A byte inside the DataDirectory array lies both in the 128-byte Optional.DataDirectory field
    // of PE32 and in a 4-byte VirtualAddress field from this list; the narrower one wins.
    consider(dataDirectoryFields(image));
    // Only the one section header that can hold the byte.
    const qint64 table = image.offsetOf(image.sectionHeaders());
    if (table >= 0 && offset >= quint64(table)) {
        // Offset table + 85 gives index 2, the header that spans table + 80 up to table + 120.
        const quint64 index = (offset - quint64(table)) / sizeof(IMAGE_SECTION_HEADER);
        if (index < quint64(image.sectionCount()))
            consider(sectionHeaderFields(image, int(index)));
    }
    return found;
}
