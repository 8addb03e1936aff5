#include "peimage.h"
#include "sectionlayout.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// SizeOfImage may claim far more than the file holds; beyond this the merge
// would mostly write zeros and is refused.
constexpr quint64 kMaxImageGrowth = quint64(1) << 30;
} // namespace

EditResult PeImage::mergeSectionsEdit()
{
    const int count = sectionCount();
    if (count == 0)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "没有节"));
    if (count != fileHeader->NumberOfSections)
        return EditResult::refused(EditReason::sectionTableIncomplete);
    if (!alignmentsUsable(*this))
        return EditResult::refused(EditReason::badAlignment);
    const quint64 imageSize = sizeOfImage();
    const quint64 tableEnd = quint64(sectionTableOffset()) + quint64(count) * sizeof(IMAGE_SECTION_HEADER);
    if (imageSize > quint64(fileSize) + kMaxImageGrowth)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "SizeOfImage远大于文件"));
    // The merged file must still hold its own section table.
    if (imageSize < tableEnd)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "SizeOfImage小于头部"));
    const quint64 tailStart = std::min<quint64>(lastRawDataEnd(*this), quint64(fileSize));
    const quint64 tailLength = quint64(fileSize) - tailStart;
    const quint64 newFileSize = imageSize + tailLength;
    if (newFileSize > kMaxEditedFileSize)
        return EditResult::refused(EditReason::fileTooLarge);

    // Zero from the start: the layout leaves gaps that no copy below fills.
    ImageBuffer merged(newFileSize, ImageBuffer::Zeroed);
    if (!merged)
        return EditResult::refused(EditReason::outOfMemory);
    quint8* buffer = merged.data();
    // The headers, and at least everything up to the end of the section table,
    // which no section's data may overwrite: the result has to parse.
    const quint64 headerLength = std::min<quint64>(std::max<quint64>(sizeOfHeaders(), tableEnd),
                                                   std::min<quint64>(imageSize, quint64(fileSize)));
    std::memcpy(buffer, fileBuffer, size_t(headerLength));

    const IMAGE_SECTION_HEADER first = *sectionHeader(0);
    const quint32 shift = first.VirtualAddress - first.PointerToRawData;
    quint32 characteristics = 0;
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER* section = sectionHeader(i);
        characteristics |= section->Characteristics;
        quint64 source = section->PointerToRawData;
        quint64 target = quint32(section->VirtualAddress - shift);
        quint64 length = section->SizeOfRawData;
        if (source >= quint64(fileSize) || target >= imageSize)
            continue;
        length = std::min({length, quint64(fileSize) - source, imageSize - target});
        if (target < tableEnd) {
            const quint64 skip = std::min(length, tableEnd - target);
            source += skip;
            target += skip;
            length -= skip;
        }
        std::memcpy(buffer + target, fileBuffer + source, size_t(length));
    }
    std::memcpy(buffer + imageSize, fileBuffer + tailStart, size_t(tailLength));

    const qint64 oldSize = fileSize;
    if (!replaceBuffer(std::move(merged)))
        return EditResult::refused(EditReason::unparsableResult);
    moveOverlayOffsets(*this, tailStart, quint64(oldSize), qint64(imageSize) - qint64(tailStart), false);

    const quint32 extent = quint32(imageSize) - first.VirtualAddress;
    setField(sectionHeaders, offsetof(IMAGE_SECTION_HEADER, Misc), extent);
    setField(sectionHeaders, offsetof(IMAGE_SECTION_HEADER, SizeOfRawData), quint32(roundUp(extent, fileAlignment())));
    setField(sectionHeaders, offsetof(IMAGE_SECTION_HEADER, Characteristics), characteristics);
    setField(fileHeader, offsetof(IMAGE_FILE_HEADER, NumberOfSections), quint16(1));
    if (count > 1)
        std::memset(writableBytes(sectionTableOffset() + sizeof(IMAGE_SECTION_HEADER),
                                  quint64(count - 1) * sizeof(IMAGE_SECTION_HEADER)),
                    0, size_t(count - 1) * sizeof(IMAGE_SECTION_HEADER));
    return reparsed();
}
