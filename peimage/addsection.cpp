#include "debuglog.h"
#include "peimage.h"
#include "sectionlayout.h"

#include <algorithm>
#include <cstring>

EditResult PeImage::addSectionEdit(const QByteArray& name8, quint32 size)
{
    qCDebug(qvDebug, "addsize: %x", size);
    const int count = sectionCount();
    if (count == 0)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "没有节"));
    if (count != fileHeader_->NumberOfSections)
        return EditResult::refused(EditReason::sectionTableIncomplete);
    if (count >= 0xFFFF)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "节数已达上限"));
    if (!alignmentsUsable(*this))
        return EditResult::refused(EditReason::badAlignment);
    const quint32 fileAlign = fileAlignment();
    const quint32 sectionAlign = sectionAlignment();

    // The slot after the last header must be free and must stay within the
    // headers: neither past SizeOfHeaders nor over the first raw data.
    const quint64 slotOffset = quint64(sectionTableOffset()) + quint64(count) * sizeof(IMAGE_SECTION_HEADER);
    const quint8* slot = bytesAt(slotOffset, sizeof(IMAGE_SECTION_HEADER));
    if (!slot || std::any_of(slot, slot + sizeof(IMAGE_SECTION_HEADER), [](quint8 b) { return b != 0; }))
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "节表后没有空闲位置"));
    const quint64 slotEnd = slotOffset + sizeof(IMAGE_SECTION_HEADER);
    if (slotEnd > sizeOfHeaders())
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "新节表项超出SizeOfHeaders"));
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER* section = sectionHeader(i);
        if (section->SizeOfRawData != 0 && section->PointerToRawData != 0 && slotEnd > section->PointerToRawData)
            return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "新节表项会覆盖节数据"));
    }

    const IMAGE_SECTION_HEADER first = *sectionHeader(0);
    const quint64 rawSize = size != 0 ? roundUp(size, fileAlign) : first.SizeOfRawData;
    const quint64 virtualSize = size != 0 ? roundUp(size, sectionAlign) : first.Misc.VirtualSize;
    // After the highest section end, which is the last section's when the
    // table is in address order; the loader takes a VirtualSize of 0 as the
    // raw size.
    quint64 virtualAddress = 0;
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER* section = sectionHeader(i);
        const quint32 extent = section->Misc.VirtualSize != 0 ? section->Misc.VirtualSize : section->SizeOfRawData;
        virtualAddress = std::max(virtualAddress, quint64(section->VirtualAddress) + roundUp(extent, sectionAlign));
    }
    const quint64 newExtent = virtualSize != 0 ? virtualSize : rawSize;
    const quint64 imageEnd = virtualAddress + roundUp(newExtent, sectionAlign);

    // The new raw data follows the last section's; whatever the file held
    // beyond that (its overlay) follows the new raw data.
    const quint64 dataEnd = lastRawDataEnd(*this);
    const quint64 tailStart = std::min<quint64>(dataEnd, quint64(fileSize_));
    const quint64 tailLength = quint64(fileSize_) - tailStart;
    const quint64 rawPointer = roundUp(dataEnd, fileAlign);
    const quint64 newFileSize = rawPointer + rawSize + tailLength;
    // Sizes the file does not back would make a file of up to 2 GiB out of a
    // few bytes: the raw data the new section follows, and the first
    // section's, whose size a size of 0 copies, must lie within the file.
    if (dataEnd > quint64(fileSize_) || (size == 0 && first.SizeOfRawData > quint64(fileSize_)))
        return EditResult::refused(EditReason::sectionDataOutsideFile);
    if (rawSize > 0xFFFFFFFFu || virtualSize > 0xFFFFFFFFu || imageEnd > 0xFFFFFFFFu ||
        newFileSize > kMaxEditedFileSize || newFileSize == 0)
        return EditResult::refused(EditReason::fileTooLarge);

    const quint32 grownImage = sizeOfImage() + quint32(roundUp(rawSize, sectionAlign));
    const qint64 oldSize = fileSize_;
    // Everything before the overlay stays where it is, and the headers parse
    // as they did: everything up to the free slot lies before the first raw
    // data, which has not moved.
    if (!growBuffer(tailStart, rawPointer + rawSize - tailStart))
        return EditResult::refused(EditReason::outOfMemory);
    if (const EditResult parsed = reparsed(); !parsed)
        return parsed;
    moveOverlayOffsets(*this, tailStart, quint64(oldSize), qint64(rawPointer + rawSize) - qint64(tailStart), true);

    IMAGE_SECTION_HEADER added = first;
    added.SizeOfRawData = quint32(rawSize);
    added.Misc.VirtualSize = quint32(virtualSize);
    std::memset(added.Name, 0, sizeof(added.Name));
    std::memcpy(added.Name, name8.constData(), size_t(std::min<int>(name8.size(), IMAGE_SIZEOF_SHORT_NAME)));
    added.VirtualAddress = quint32(virtualAddress);
    added.PointerToRawData = quint32(rawPointer);
    added.Characteristics = 0xC0000040;
    *reinterpret_cast<IMAGE_SECTION_HEADER*>(writableBytes(slotOffset, sizeof(IMAGE_SECTION_HEADER))) = added;
    setField(fileHeader_, offsetof(IMAGE_FILE_HEADER, NumberOfSections), quint16(count + 1));
    // Never below the end of the new section, however SizeOfImage stood.
    const quint32 newImageSize = std::max<quint32>(grownImage, quint32(imageEnd));
    if (is32Bit_)
        setField(&ntHeaders32_->OptionalHeader, offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage), newImageSize);
    else
        setField(&ntHeaders64_->OptionalHeader, offsetof(IMAGE_OPTIONAL_HEADER64, SizeOfImage), newImageSize);
    return reparsed();
}
