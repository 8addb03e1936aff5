/*
 * Reads the load configuration directory of a PE image, guided by the Size field at its start, and
 * turns it into two things: a walk of the safe SEH handler table (PE32 only) and the control flow
 * guard function table, and a list of header fields for display. One table of field specs carries
 * the offset and size of every field in both the 32-bit and 64-bit structure layouts; layoutOf
 * picks one layout and orders it by offset. walkLoadConfig finds the structure through data
 * directory entry 10, clamps the covered size, then hands off to walkTables for the chosen layout.
 * Every field read goes through coveredValue, so nothing beyond the covered size or the file is
 * ever read.
 */
#include "loadconfigwalk.h"

#include "fieldspec.h"
#include "flagnames.h"
#include "peimage.h"
#include "walklimits.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace {

// Both layouts in one table, since they share names and notes; each layout's
// fields are shown in the order of their offsets, which is not the same for
// ProcessHeapFlags and ProcessAffinityMask.
struct LoadConfigSpec {
    const char* name;
    // Offset and size of the field in IMAGE_LOAD_CONFIG_DIRECTORY32, then the same pair for the
    // 64-bit layout; layoutOf picks one pair.
    int offset32;
    int size32;
    int offset64;
    int size64;
    const char* note;
};

// Expands to the offset and size of field `f` of structure `S`; QV_BOTH gives the four ints a
// LoadConfigSpec expects after its name, for nested parts such as CodeIntegrity.Flags as well.
#define QV_LAYOUT(S, f) int(offsetof(S, f)), int(sizeof(S::f))
#define QV_BOTH(f) QV_LAYOUT(IMAGE_LOAD_CONFIG_DIRECTORY32, f), QV_LAYOUT(IMAGE_LOAD_CONFIG_DIRECTORY64, f)

// Listed in the 64-bit order; loadConfigFields never shows this order directly, because layoutOf
// re-sorts it for the 32-bit layout.
const LoadConfigSpec loadConfigSpecs[] = {
    {"Size", QV_BOTH(Size), QT_TRANSLATE_NOOP("HeaderFields", "结构的大小，决定包含哪些字段%1")},
    {"TimeDateStamp", QV_BOTH(TimeDateStamp), QT_TRANSLATE_NOOP("HeaderFields", "时间戳: %1")},
    {"MajorVersion", QV_BOTH(MajorVersion), QT_TRANSLATE_NOOP("HeaderFields", "主版本号")},
    {"MinorVersion", QV_BOTH(MinorVersion), QT_TRANSLATE_NOOP("HeaderFields", "次版本号")},
    {"GlobalFlagsClear", QV_BOTH(GlobalFlagsClear), QT_TRANSLATE_NOOP("HeaderFields", "加载时清除的全局标志")},
    {"GlobalFlagsSet", QV_BOTH(GlobalFlagsSet), QT_TRANSLATE_NOOP("HeaderFields", "加载时设置的全局标志")},
    {"CriticalSectionDefaultTimeout", QV_BOTH(CriticalSectionDefaultTimeout),
     QT_TRANSLATE_NOOP("HeaderFields", "临界区的默认超时(毫秒)")},
    {"DeCommitFreeBlockThreshold", QV_BOTH(DeCommitFreeBlockThreshold),
     QT_TRANSLATE_NOOP("HeaderFields", "堆释放块超过此大小时解除提交(字节)")},
    {"DeCommitTotalFreeThreshold", QV_BOTH(DeCommitTotalFreeThreshold),
     QT_TRANSLATE_NOOP("HeaderFields", "堆空闲内存总量超过此大小时解除提交(字节)")},
    {"LockPrefixTable", QV_BOTH(LockPrefixTable), QT_TRANSLATE_NOOP("HeaderFields", "LOCK前缀指令地址表的VA(仅x86)")},
    {"MaximumAllocationSize", QV_BOTH(MaximumAllocationSize), QT_TRANSLATE_NOOP("HeaderFields", "堆的最大分配大小")},
    {"VirtualMemoryThreshold", QV_BOTH(VirtualMemoryThreshold),
     QT_TRANSLATE_NOOP("HeaderFields", "超过此大小的堆分配直接分配虚拟内存")},
    {"ProcessHeapFlags", QV_BOTH(ProcessHeapFlags), QT_TRANSLATE_NOOP("HeaderFields", "进程默认堆的标志")},
    {"ProcessAffinityMask", QV_BOTH(ProcessAffinityMask), QT_TRANSLATE_NOOP("HeaderFields", "进程的CPU亲和性掩码")},
    {"CSDVersion", QV_BOTH(CSDVersion), QT_TRANSLATE_NOOP("HeaderFields", "服务包版本号")},
    {"DependentLoadFlags", QV_BOTH(DependentLoadFlags),
     QT_TRANSLATE_NOOP("HeaderFields", "加载依赖DLL时默认的搜索标志")},
    {"EditList", QV_BOTH(EditList), QT_TRANSLATE_NOOP("HeaderFields", "保留")},
    {"SecurityCookie", QV_BOTH(SecurityCookie), QT_TRANSLATE_NOOP("HeaderFields", "安全Cookie(/GS)的VA")},
    {"SEHandlerTable", QV_BOTH(SEHandlerTable), QT_TRANSLATE_NOOP("HeaderFields", "安全SEH处理函数表的VA(仅x86)")},
    {"SEHandlerCount", QV_BOTH(SEHandlerCount), QT_TRANSLATE_NOOP("HeaderFields", "安全SEH处理函数的个数")},
    {"GuardCFCheckFunctionPointer", QV_BOTH(GuardCFCheckFunctionPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "CFG检查函数指针的VA")},
    {"GuardCFDispatchFunctionPointer", QV_BOTH(GuardCFDispatchFunctionPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "CFG分发函数指针的VA")},
    {"GuardCFFunctionTable", QV_BOTH(GuardCFFunctionTable), QT_TRANSLATE_NOOP("HeaderFields", "CFG函数表的VA")},
    {"GuardCFFunctionCount", QV_BOTH(GuardCFFunctionCount), QT_TRANSLATE_NOOP("HeaderFields", "CFG函数表的项数")},
    {"GuardFlags", QV_BOTH(GuardFlags), QT_TRANSLATE_NOOP("HeaderFields", "控制流保护标志: %1")},
    {"CodeIntegrity.Flags", QV_BOTH(CodeIntegrity.Flags), QT_TRANSLATE_NOOP("HeaderFields", "代码完整性标志")},
    {"CodeIntegrity.Catalog", QV_BOTH(CodeIntegrity.Catalog),
     QT_TRANSLATE_NOOP("HeaderFields", "代码完整性目录，0xFFFF表示无")},
    {"CodeIntegrity.CatalogOffset", QV_BOTH(CodeIntegrity.CatalogOffset),
     QT_TRANSLATE_NOOP("HeaderFields", "代码完整性目录中的偏移")},
    {"CodeIntegrity.Reserved", QV_BOTH(CodeIntegrity.Reserved), QT_TRANSLATE_NOOP("HeaderFields", "保留")},
    {"GuardAddressTakenIatEntryTable", QV_BOTH(GuardAddressTakenIatEntryTable),
     QT_TRANSLATE_NOOP("HeaderFields", "取了地址的IAT项表的VA")},
    {"GuardAddressTakenIatEntryCount", QV_BOTH(GuardAddressTakenIatEntryCount),
     QT_TRANSLATE_NOOP("HeaderFields", "取了地址的IAT项数")},
    {"GuardLongJumpTargetTable", QV_BOTH(GuardLongJumpTargetTable),
     QT_TRANSLATE_NOOP("HeaderFields", "longjmp目标表的VA")},
    {"GuardLongJumpTargetCount", QV_BOTH(GuardLongJumpTargetCount), QT_TRANSLATE_NOOP("HeaderFields", "longjmp目标数")},
    {"DynamicValueRelocTable", QV_BOTH(DynamicValueRelocTable),
     QT_TRANSLATE_NOOP("HeaderFields", "动态值重定位表的VA")},
    {"CHPEMetadataPointer", QV_BOTH(CHPEMetadataPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "混合代码(CHPE)元数据的VA")},
    {"GuardRFFailureRoutine", QV_BOTH(GuardRFFailureRoutine),
     QT_TRANSLATE_NOOP("HeaderFields", "返回流保护失败处理函数的VA")},
    {"GuardRFFailureRoutineFunctionPointer", QV_BOTH(GuardRFFailureRoutineFunctionPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "返回流保护失败处理函数指针的VA")},
    {"DynamicValueRelocTableOffset", QV_BOTH(DynamicValueRelocTableOffset),
     QT_TRANSLATE_NOOP("HeaderFields", "动态值重定位表在其节中的偏移")},
    {"DynamicValueRelocTableSection", QV_BOTH(DynamicValueRelocTableSection),
     QT_TRANSLATE_NOOP("HeaderFields", "动态值重定位表所在节的序号(从1开始)")},
    {"Reserved2", QV_BOTH(Reserved2), QT_TRANSLATE_NOOP("HeaderFields", "保留")},
    {"GuardRFVerifyStackPointerFunctionPointer", QV_BOTH(GuardRFVerifyStackPointerFunctionPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "返回流保护栈指针校验函数指针的VA")},
    {"HotPatchTableOffset", QV_BOTH(HotPatchTableOffset), QT_TRANSLATE_NOOP("HeaderFields", "热补丁信息的偏移")},
    {"Reserved3", QV_BOTH(Reserved3), QT_TRANSLATE_NOOP("HeaderFields", "保留")},
    {"EnclaveConfigurationPointer", QV_BOTH(EnclaveConfigurationPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "安全区(Enclave)配置的VA")},
    {"VolatileMetadataPointer", QV_BOTH(VolatileMetadataPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "易失性元数据的VA")},
    {"GuardEHContinuationTable", QV_BOTH(GuardEHContinuationTable),
     QT_TRANSLATE_NOOP("HeaderFields", "异常处理续点表的VA")},
    {"GuardEHContinuationCount", QV_BOTH(GuardEHContinuationCount),
     QT_TRANSLATE_NOOP("HeaderFields", "异常处理续点数")},
    {"GuardXFGCheckFunctionPointer", QV_BOTH(GuardXFGCheckFunctionPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "XFG检查函数指针的VA")},
    {"GuardXFGDispatchFunctionPointer", QV_BOTH(GuardXFGDispatchFunctionPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "XFG分发函数指针的VA")},
    {"GuardXFGTableDispatchFunctionPointer", QV_BOTH(GuardXFGTableDispatchFunctionPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "XFG表分发函数指针的VA")},
    {"CastGuardOsDeterminedFailureMode", QV_BOTH(CastGuardOsDeterminedFailureMode),
     QT_TRANSLATE_NOOP("HeaderFields", "CastGuard由系统决定失败模式的VA")},
    {"GuardMemcpyFunctionPointer", QV_BOTH(GuardMemcpyFunctionPointer),
     QT_TRANSLATE_NOOP("HeaderFields", "受保护memcpy函数指针的VA")},
};

#undef QV_BOTH
#undef QV_LAYOUT

// One spec seen through a single layout: the form appendInside takes.
struct FieldPlace {
    const char* name;
    size_t offset;
    int size;
    const char* note;
};

// The fields of one layout, in the order of their offsets.
QVector<FieldPlace> layoutOf(bool is32Bit)
{
    QVector<FieldPlace> places;
    for (const LoadConfigSpec& spec : loadConfigSpecs)
        places.append({spec.name, size_t(is32Bit ? spec.offset32 : spec.offset64), is32Bit ? spec.size32 : spec.size64,
                       spec.note});
    // A stable sort, so two specs with the same offset keep their order in loadConfigSpecs.
    std::stable_sort(places.begin(), places.end(),
                     [](const FieldPlace& a, const FieldPlace& b) { return a.offset < b.offset; });
    return places;
}

bool covers(quint32 coveredSize, size_t offset, size_t size)
{
    // The whole field must fit. With coveredSize 0x40, a 4-byte field at 0x3C is covered (0x40 <=
    // 0x40), while an 8-byte one there is not.
    return offset + size <= coveredSize;
}

// A field of the walked structure, when the structure covers it and it lies
// inside the file.
template <typename Field>
std::optional<quint64> coveredValue(const PeImage& image, quint64 structure, quint32 coveredSize, size_t offset)
{
    // Checked before any read, so a short Size hides later fields even when their bytes exist in
    // the file.
    if (!covers(coveredSize, offset, sizeof(Field)))
        return std::nullopt;
    const std::optional<Field> value = image.valueAt<Field>(structure + offset);
    // Widened to 64 bits, so one return type serves 32-bit and 64-bit fields alike.
    return value ? std::optional<quint64>(quint64(*value)) : std::nullopt;
}

// Reads `count` entries of `entrySize` bytes (an RVA, then flags) at the VA
// `address`, at most `limit`.
LoadConfigTable readTable(const PeImage& image, quint64 address, quint64 count, int entrySize, int limit)
{
    LoadConfigTable table;
    // Callers only get here once both fields are covered and the address is not 0, which is what
    // `present` claims.
    table.present = true;
    table.address = address;
    table.declaredCount = count;
    table.entrySize = entrySize;
    const quint64 base = image.imageBase();
    // A VA below ImageBase, or more than 32 bits above it, has no RVA; the table keeps offset -1
    // and no entries.
    if (address < base || address - base > 0xFFFFFFFFu)
        return table;
    const quint32 offset = image.rvaToFoa(quint32(address - base));
    // rvaToFoa returns 0 for an address in no section, which also leaves offset at -1.
    if (offset == 0)
        return table;
    table.offset = offset;
    for (quint64 i = 0; i < count; ++i) {
        // The check runs before each read, so a list holds at most `limit` entries. `truncated` is
        // set only when the count goes past the limit; a count equal to the limit ends the loop
        // normally.
        if (table.entries.size() == limit) {
            table.truncated = true;
            break;
        }
        const quint64 at = quint64(offset) + i * quint64(entrySize);
        const quint8* bytes = image.bytesAt(at, quint64(entrySize));
        // The first entry that leaves the file stops the walk, and the rest are counted: a count
        // of 10 failing at i = 7 records 3.
        if (!bytes) {
            table.entriesOutsideFile = count - i;
            break;
        }
        LoadConfigTable::Entry entry;
        entry.offset = at;
        // The bytes are known to be present by now, so the 0 fallback is never taken.
        entry.rva = image.valueAt<quint32>(at).value_or(0);
        // Only the first flag byte is kept, even when the stride adds more than one.
        entry.flags = entrySize > 4 ? bytes[4] : 0;
        table.entries.append(entry);
    }
    return table;
}

template <typename Directory> void walkTables(const PeImage& image, LoadConfigWalk& walk)
{
    const quint64 at = quint64(walk.directoryOffset);
    const quint32 covered = walk.coveredSize;
    // Left at 0 when Size does not reach GuardFlags; the stride is then 0 and guard entries are 4
    // bytes.
    walk.guardFlags = quint32(
        coveredValue<decltype(Directory::GuardFlags)>(image, at, covered, offsetof(Directory, GuardFlags)).value_or(0));
    // SEHandlerTable is read only for PE32 images.
    if (image.is32Bit()) {
        const auto table =
            coveredValue<decltype(Directory::SEHandlerTable)>(image, at, covered, offsetof(Directory, SEHandlerTable));
        const auto count =
            coveredValue<decltype(Directory::SEHandlerCount)>(image, at, covered, offsetof(Directory, SEHandlerCount));
        if (table && count && *table != 0)
            walk.seHandlers = readTable(image, *table, *count, 4, kMaxSehHandlers);
    }
    const auto table = coveredValue<decltype(Directory::GuardCFFunctionTable)>(
        image, at, covered, offsetof(Directory, GuardCFFunctionTable));
    const auto count = coveredValue<decltype(Directory::GuardCFFunctionCount)>(
        image, at, covered, offsetof(Directory, GuardCFFunctionCount));
    if (table && count && *table != 0)
        walk.guardCfFunctions =
            readTable(image, *table, *count, 4 + guardCfStride(walk.guardFlags), kMaxGuardCfFunctions);
}

} // namespace

quint32 fullLoadConfigSize(const PeImage& image)
{
    return image.is32Bit() ? sizeof(IMAGE_LOAD_CONFIG_DIRECTORY32) : sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64);
}

LoadConfigWalk walkLoadConfig(const PeImage& image)
{
    LoadConfigWalk walk;
    const IMAGE_DATA_DIRECTORY* entry = image.dataDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG);
    // A missing entry or an RVA of 0 leaves the walk not present.
    if (!entry || entry->VirtualAddress == 0)
        return walk;
    const IMAGE_DATA_DIRECTORY& directory = *entry;
    // Marked present, and its directory Size recorded, even if the structure itself turns out
    // unreadable below.
    walk.present = true;
    walk.directorySize = directory.Size;
    const quint32 offset = image.rvaToFoa(directory.VirtualAddress);
    // Size is read only when the RVA maps into a section. valueAt gives nothing when those four
    // bytes leave the file, and directoryOffset then stays -1.
    const std::optional<quint32> size = offset ? image.valueAt<quint32>(offset) : std::nullopt;
    if (!size)
        return walk;
    walk.directoryOffset = offset;
    walk.declaredSize = *size;
    // A Size larger than this layout is capped at the whole structure; a smaller one limits which
    // fields are read. For example, Size 0x40 on PE32 reads only fields ending by 0x40.
    walk.coveredSize = qMin(*size, fullLoadConfigSize(image));
    // The layout must match is32Bit, because walkTables also branches on it.
    if (image.is32Bit())
        walkTables<IMAGE_LOAD_CONFIG_DIRECTORY32>(image, walk);
    else
        walkTables<IMAGE_LOAD_CONFIG_DIRECTORY64>(image, walk);
    return walk;
}

QVector<HeaderField> loadConfigFields(const PeImage& image, quint64 offset, quint32 coveredSize)
{
    QVector<HeaderField> fields;
    const QString prefix = QStringLiteral("LoadConfig.");
    for (const FieldPlace& place : layoutOf(image.is32Bit())) {
        // Offset 0 is Size, which is kept even when coveredSize is under 4, as with a Size field
        // of 0.
        if (place.offset == 0 || covers(coveredSize, place.offset, size_t(place.size)))
            appendInside(fields, image, offset, prefix, {place.name, place.offset, place.size, place.note});
    }
    return fields;
}

QStringList guardFlagNames(quint32 flags)
{
    // Bit values of GuardFlags paired with their names; flagNames shows any set bit missing from
    // this table as its value.
    static const NamedFlag bits[] = {
        {0x00000100, "CF_INSTRUMENTED"},
        {0x00000200, "CFW_INSTRUMENTED"},
        {0x00000400, "CF_FUNCTION_TABLE_PRESENT"},
        {0x00000800, "SECURITY_COOKIE_UNUSED"},
        {0x00001000, "PROTECT_DELAYLOAD_IAT"},
        {0x00002000, "DELAYLOAD_IAT_IN_ITS_OWN_SECTION"},
        {0x00004000, "CF_EXPORT_SUPPRESSION_INFO_PRESENT"},
        {0x00008000, "CF_ENABLE_EXPORT_SUPPRESSION"},
        {0x00010000, "CF_LONGJUMP_TABLE_PRESENT"},
        {0x00020000, "RF_INSTRUMENTED"},
        {0x00040000, "RF_ENABLE"},
        {0x00080000, "RF_STRICT"},
        {0x00100000, "RETPOLINE_PRESENT"},
        {0x00400000, "EH_CONTINUATION_TABLE_PRESENT"},
        {0x00800000, "XFG_ENABLED"},
    };
    // Bits 28 to 31 hold the stride of the function table's entries.
    return flagNames(flags, bits, 0xF0000000u);
}

int guardCfStride(quint32 flags)
{
    // The top four bits, giving a stride from 0 to 15 bytes.
    return int(flags >> 28);
}
