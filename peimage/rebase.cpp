#include "listreader.h"
#include "peimage.h"
#include "relocwalk.h"
#include "walklimits.h"

#include <QDebug>

#include <cstring>

namespace {

const char* const noRelocations = QT_TRANSLATE_NOOP("EditResult", "没有重定位表");
const char* const badBase = QT_TRANSLATE_NOOP("EditResult", "新基址必须非0、是64KB的整数倍且映像不超出地址空间");
const char* const malformedBlock = QT_TRANSLATE_NOOP("EditResult", "重定位块格式错误");
const char* const tooManyBlocks = QT_TRANSLATE_NOOP("EditResult", "重定位块过多");
const char* const unplacedTarget = QT_TRANSLATE_NOOP("EditResult", "重定位目标不在文件数据中");
const char* const unknownType = QT_TRANSLATE_NOOP("EditResult", "含无法修正的重定位类型");

constexpr quint64 kBaseGranularity = 0x10000;

} // namespace

// The blocks as the loader reads them: within the directory's Size when it
// has one, up to the terminator (VirtualAddress and SizeOfBlock both 0)
// otherwise. Every block must hold its header, an even size and lie inside
// the file; one that does not makes the table unusable as a whole.
EditResult PeImage::rebaseEdit(quint64 newBase)
{
    if (!baseRelocation)
        return EditResult::refused(noRelocations);
    if (rvaToFoa(dataDirectories[IMAGE_DIRECTORY_ENTRY_BASERELOC].VirtualAddress) == 0)
        return EditResult::refused(EditReason::tableInNoSection);
    const quint64 oldBase = imageBase();
    const quint64 imageEnd = newBase + sizeOfImage();
    if (newBase == 0 || newBase % kBaseGranularity != 0 || imageEnd < newBase ||
        (is32Bit && imageEnd > Q_UINT64_C(0x100000000)))
        return EditResult::refused(badBase);
    if (newBase == oldBase)
        return EditResult::done();
    const quint64 delta = newBase - oldBase;
    const quint32 delta32 = quint32(newBase) - quint32(oldBase);

    const quint64 first = quint64(offsetOf(baseRelocation));
    const quint32 declared = dataDirectories[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size;
    const quint64 end = declared != 0 ? first + declared : quint64(fileSize);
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
        return entry.type() == IMAGE_REL_BASED_HIGHLOW || (!is32Bit && entry.type() == IMAGE_REL_BASED_DIR64);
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
                qDebug("原来的地址   %x", value);
                std::memcpy(writableBytes(target, sizeof adjusted), &adjusted, sizeof adjusted);
                qDebug("修改后的地址 %x", adjusted);
            } else {
                const quint64 value = *valueAt<quint64>(target);
                const quint64 adjusted = value + delta;
                qDebug("原来的地址   %llx", static_cast<unsigned long long>(value));
                std::memcpy(writableBytes(target, sizeof adjusted), &adjusted, sizeof adjusted);
                qDebug("修改后的地址 %llx", static_cast<unsigned long long>(adjusted));
            }
        });
    }

    if (is32Bit)
        setField(&ntHeaders32->OptionalHeader, offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase), quint32(newBase));
    else
        setField(&ntHeaders64->OptionalHeader, offsetof(IMAGE_OPTIONAL_HEADER64, ImageBase), newBase);
    return reparsed();
}
