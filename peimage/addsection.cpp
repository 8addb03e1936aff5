#include "peimage.h"
#include "sectionlayout.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <cstring>

bool PeImage::addSection(const QByteArray& name8, quint32 size)
{
    qDebug("addsize: %x", size);
    if (!fileBuffer)
        return false;
    const int count = sectionCount();
    if (count == 0 || count != fileHeader->NumberOfSections || count >= 0xFFFF || !alignmentsUsable(*this))
        return false;
    const quint32 fileAlign = fileAlignment();
    const quint32 sectionAlign = sectionAlignment();

    // The slot after the last header must be free and must stay within the
    // headers: neither past SizeOfHeaders nor over the first raw data.
    const quint64 slotOffset = quint64(sectionTableOffset()) + quint64(count) * sizeof(IMAGE_SECTION_HEADER);
    const quint8* slot = bytesAt(slotOffset, sizeof(IMAGE_SECTION_HEADER));
    if (!slot || std::any_of(slot, slot + sizeof(IMAGE_SECTION_HEADER), [](quint8 b) { return b != 0; }))
        return false;
    const quint64 slotEnd = slotOffset + sizeof(IMAGE_SECTION_HEADER);
    if (slotEnd > sizeOfHeaders())
        return false;
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER* section = sectionHeader(i);
        if (section->SizeOfRawData != 0 && slotEnd > section->PointerToRawData)
            return false;
    }

    const IMAGE_SECTION_HEADER first = *sectionHeader(0);
    const IMAGE_SECTION_HEADER last = *sectionHeader(count - 1);
    const quint64 rawSize = size != 0 ? roundUp(size, fileAlign) : first.SizeOfRawData;
    const quint64 virtualSize = size != 0 ? roundUp(size, sectionAlign) : first.Misc.VirtualSize;
    // The loader takes a VirtualSize of 0 as the raw size.
    const quint32 lastExtent = last.Misc.VirtualSize != 0 ? last.Misc.VirtualSize : last.SizeOfRawData;
    const quint64 virtualAddress = quint64(last.VirtualAddress) + roundUp(lastExtent, sectionAlign);
    const quint64 newExtent = virtualSize != 0 ? virtualSize : rawSize;
    const quint64 imageEnd = virtualAddress + roundUp(newExtent, sectionAlign);

    // The new raw data follows the last section's; whatever the file held
    // beyond that (its overlay) follows the new raw data.
    const quint64 dataEnd = lastRawDataEnd(*this);
    const quint64 tailStart = std::min<quint64>(dataEnd, quint64(fileSize));
    const quint64 tailLength = quint64(fileSize) - tailStart;
    const quint64 rawPointer = roundUp(dataEnd, fileAlign);
    const quint64 newFileSize = rawPointer + rawSize + tailLength;
    // Sizes the file does not back would make a file of up to 2 GiB out of a
    // few bytes: the raw data the new section follows, and the first
    // section's, whose size a size of 0 copies, must lie within the file.
    if (dataEnd > quint64(fileSize) || (size == 0 && first.SizeOfRawData > quint64(fileSize)))
        return false;
    if (rawSize > 0xFFFFFFFFu || virtualSize > 0xFFFFFFFFu || imageEnd > 0xFFFFFFFFu ||
        newFileSize > kMaxEditedFileSize || newFileSize == 0)
        return false;

    const quint32 grownImage = sizeOfImage() + quint32(roundUp(rawSize, sectionAlign));
    const qint64 oldSize = fileSize;
    // Grown in place: everything before the overlay stays where it is, and
    // realloc remaps a large buffer's pages instead of copying them, so the
    // cost follows the new section and the overlay, not the whole file.
    auto* buffer = static_cast<quint8*>(std::realloc(fileBuffer, size_t(newFileSize)));
    if (!buffer)
        return false;
    // realloc took the old buffer over: from here on only `buffer` is valid.
    fileBuffer = nullptr;
    std::memmove(buffer + rawPointer + rawSize, buffer + tailStart, size_t(tailLength));
    std::memset(buffer + tailStart, 0, size_t(rawPointer + rawSize - tailStart));

    // The headers parse as they did: everything up to the free slot lies
    // before the first raw data, which has not moved.
    replaceBuffer(buffer, qint64(newFileSize));
    moveOverlayOffsets(*this, tailStart, quint64(oldSize), qint64(rawPointer + rawSize) - qint64(tailStart), true);

    IMAGE_SECTION_HEADER* added = sectionHeaders + count;
    *added = first;
    fileHeader->NumberOfSections = quint16(count + 1);
    added->SizeOfRawData = quint32(rawSize);
    added->Misc.VirtualSize = quint32(virtualSize);
    // Never below the end of the new section, however SizeOfImage stood.
    const quint32 newImageSize = std::max<quint32>(grownImage, quint32(imageEnd));
    if (is32Bit)
        ntHeaders32->OptionalHeader.SizeOfImage = newImageSize;
    else
        ntHeaders64->OptionalHeader.SizeOfImage = newImageSize;
    std::memset(added->Name, 0, sizeof(added->Name));
    std::memcpy(added->Name, name8.constData(), size_t(std::min<int>(name8.size(), IMAGE_SIZEOF_SHORT_NAME)));
    added->VirtualAddress = quint32(virtualAddress);
    added->PointerToRawData = quint32(rawPointer);
    added->Characteristics = 0xC0000040;
    parseHeaders();
    return true;
}
