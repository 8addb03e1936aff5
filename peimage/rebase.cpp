#include "debuglog.h"
#include "listreader.h"
#include "peimage.h"
#include "relocwalk.h"
#include "walklimits.h"

#include <cstring>

namespace {

const char* const noRelocations = QT_TRANSLATE_NOOP("EditResult", "没有重定位表");
const char* const badBase = QT_TRANSLATE_NOOP("EditResult", "新基址必须非0、是64KB的整数倍且映像不超出地址空间");
const char* const malformedBlock = QT_TRANSLATE_NOOP("EditResult", "重定位块格式错误");
const char* const tooManyBlocks = QT_TRANSLATE_NOOP("EditResult", "重定位块过多");
const char* const unplacedTarget = QT_TRANSLATE_NOOP("EditResult", "重定位目标不在文件数据中");
const char* const unknownType = QT_TRANSLATE_NOOP("EditResult", "含无法修正的重定位类型");
const char* const beyondUserSpace32 = QT_TRANSLATE_NOOP(
    "EditResult", "映像超出用户地址空间: 未设置LARGE_ADDRESS_AWARE的32位映像，基址+SizeOfImage不能超过0x7FFF0000");
const char* const beyondUserSpace32Large =
    QT_TRANSLATE_NOOP("EditResult", "映像超出用户地址空间: 32位映像的基址+SizeOfImage不能超过0xFFFF0000");
const char* const beyondUserSpace64 =
    QT_TRANSLATE_NOOP("EditResult", "映像超出用户地址空间: 基址+SizeOfImage不能超过0x7FFFFFFF0000");
const char* const overSharedData =
    QT_TRANSLATE_NOOP("EditResult", "映像不能覆盖0x7FFE0000-0x7FFEFFFF(每个进程的系统共享数据页)");
const char* const highLowHighHalf = QT_TRANSLATE_NOOP(
    "EditResult", "含32位(HIGHLOW)重定位的PE32+映像只能在地址高32位不变的范围内更换基址: 加载器只加上差值的低32位");

constexpr quint64 kBaseGranularity = 0x10000;
constexpr quint16 kLargeAddressAware = 0x0020; // IMAGE_FILE_LARGE_ADDRESS_AWARE

// Where a process's user address space ends: the loader refuses an image it
// cannot place below it. A 32-bit process has 2 GiB, 4 GiB on a 64-bit
// system when it is large address aware; a 64-bit one 128 TiB. Each ends
// 64 KiB short of the round figure (wine 8.0 refuses 0x7FFFFFFF0000 itself).
constexpr quint64 kUserSpaceEnd32 = 0x7FFF0000;
constexpr quint64 kUserSpaceEnd32Large = 0xFFFF0000;
constexpr quint64 kUserSpaceEnd64 = Q_UINT64_C(0x7FFFFFFF0000);
// The system's shared data page sits at 0x7FFE0000 in every process, inside
// a 64 KiB reservation; wine will not load an image over it, even one it
// could relocate.
constexpr quint64 kSharedDataStart = 0x7FFE0000;
constexpr quint64 kSharedDataEnd = 0x7FFF0000;

// Why the loader could not place an image of `size` bytes at `base`, or null.
const char* placementRefusal(quint64 base, quint64 size, bool is32Bit_, quint16 characteristics)
{
    const quint64 end = base + size;
    if (is32Bit_ && !(characteristics & kLargeAddressAware) && end > kUserSpaceEnd32)
        return beyondUserSpace32;
    if (is32Bit_ && end > kUserSpaceEnd32Large)
        return beyondUserSpace32Large;
    if (!is32Bit_ && end > kUserSpaceEnd64)
        return beyondUserSpace64;
    if (base < kSharedDataEnd && end > kSharedDataStart)
        return overSharedData;
    return nullptr;
}

// A 32-bit address in a PE32+ image holds an address's low half, and the
// loader adds the low half of the delta to it: right only while every
// address of the image keeps its high half.
bool keepsHighHalves(quint64 oldBase, quint64 newBase, quint32 size)
{
    const quint64 last = size != 0 ? size - 1 : 0;
    const auto high = [](quint64 address) { return address >> 32; };
    return high(oldBase) == high(newBase) && high(oldBase + last) == high(oldBase) &&
           high(newBase + last) == high(newBase);
}

} // namespace

// The blocks as the loader reads them: within the directory's Size when it
// has one, up to the terminator (VirtualAddress and SizeOfBlock both 0)
// otherwise. Every block must hold its header, an even size and lie inside
// the file; one that does not makes the table unusable as a whole.
EditResult PeImage::rebaseEdit(quint64 newBase)
{
    if (!baseRelocation_)
        return EditResult::refused(noRelocations);
    if (rvaToFoa(dataDirectories_[IMAGE_DIRECTORY_ENTRY_BASERELOC].VirtualAddress) == 0)
        return EditResult::refused(EditReason::tableInNoSection);
    const quint64 oldBase = imageBase();
    const quint64 imageEnd = newBase + sizeOfImage();
    if (newBase == 0 || newBase % kBaseGranularity != 0 || imageEnd < newBase ||
        (is32Bit_ && imageEnd > Q_UINT64_C(0x100000000)))
        return EditResult::refused(badBase);
    if (newBase == oldBase)
        return EditResult::done();
    if (const char* refusal = placementRefusal(newBase, sizeOfImage(), is32Bit_, fileHeader_->Characteristics))
        return EditResult::refused(refusal);
    const bool highLowFits = is32Bit_ || keepsHighHalves(oldBase, newBase, sizeOfImage());
    const quint64 delta = newBase - oldBase;
    const quint32 delta32 = quint32(newBase) - quint32(oldBase);

    const quint64 first = quint64(offsetOf(baseRelocation_));
    const quint32 declared = dataDirectories_[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size;
    const quint64 end = declared != 0 ? first + declared : quint64(fileSize_);
    QVector<RelocBlockInfo> blocks;
    for (quint64 offset = first; offset < end;) {
        const auto* block = at<IMAGE_BASE_RELOCATION>(offset);
        if (!block)
            return EditResult::refused(malformedBlock);
        if (block->VirtualAddress == 0 && block->SizeOfBlock == 0)
            break;
        if (block->SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION) || block->SizeOfBlock % 2 != 0 ||
            !bytesAt(offset, block->SizeOfBlock))
            return EditResult::refused(malformedBlock);
        if (blocks.size() == kMaxRelocBlocks)
            return EditResult::refused(tooManyBlocks);
        blocks.append({quint32(offset), block->VirtualAddress, block->SizeOfBlock});
        offset += block->SizeOfBlock;
    }

    // Targets are found through the section table as it stands before the
    // first write, so a relocation that patches the table moves no target.
    // Every target is checked before the first is written: all or nothing.
    const ListReader reader(*this);
    // 32-bit addresses everywhere, 64-bit ones in PE32+ images only.
    const auto applies = [&](const RelocEntry& entry) {
        return entry.type() == IMAGE_REL_BASED_HIGHLOW || (!is32Bit_ && entry.type() == IMAGE_REL_BASED_DIR64);
    };
    const auto widthOf = [](const RelocEntry& entry) { return entry.type() == IMAGE_REL_BASED_DIR64 ? 8 : 4; };
    const auto targetOf = [&](const RelocBlockInfo& block, const RelocEntry& entry) -> quint64 {
        // Offset 0 is where an RVA in no section translates to: no target.
        const quint32 target = reader.rvaToFoa(block.pageRva + entry.pageOffset());
        return target != 0 && bytesAt(target, quint64(widthOf(entry))) ? target : 0;
    };
    const char* refusal = nullptr;
    for (const RelocBlockInfo& block : blocks) {
        forEachRelocEntry(*this, block, [&](const RelocEntry& entry) {
            if (refusal || entry.type() == IMAGE_REL_BASED_ABSOLUTE)
                return;
            if (!applies(entry))
                refusal = unknownType;
            else if (entry.type() == IMAGE_REL_BASED_HIGHLOW && !highLowFits)
                refusal = highLowHighHalf;
            else if (targetOf(block, entry) == 0)
                refusal = unplacedTarget;
        });
        if (refusal)
            return EditResult::refused(refusal);
    }

    // Entries are read as they are applied, as the loader reads them: a
    // hostile SizeOfBlock claims the rest of the file, which a merge can make
    // a gigabyte long, and a list of them all would take several.
    for (const RelocBlockInfo& block : blocks) {
        forEachRelocEntry(*this, block, [&](const RelocEntry& entry) {
            if (!applies(entry))
                return;
            const quint64 target = targetOf(block, entry);
            allowWrites(target, quint64(widthOf(entry)));
            if (widthOf(entry) == 4) {
                const quint32 value = *valueAt<quint32>(target);
                const quint32 adjusted = value + delta32;
                qCDebug(qvDebug, "原来的地址   %x", value);
                std::memcpy(writableBytes(target, sizeof adjusted), &adjusted, sizeof adjusted);
                qCDebug(qvDebug, "修改后的地址 %x", adjusted);
            } else {
                const quint64 value = *valueAt<quint64>(target);
                const quint64 adjusted = value + delta;
                qCDebug(qvDebug, "原来的地址   %llx", static_cast<unsigned long long>(value));
                std::memcpy(writableBytes(target, sizeof adjusted), &adjusted, sizeof adjusted);
                qCDebug(qvDebug, "修改后的地址 %llx", static_cast<unsigned long long>(adjusted));
            }
        });
    }

    if (is32Bit_)
        setField(&ntHeaders32_->OptionalHeader, offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase), quint32(newBase));
    else
        setField(&ntHeaders64_->OptionalHeader, offsetof(IMAGE_OPTIONAL_HEADER64, ImageBase), newBase);
    return reparsed();
}
