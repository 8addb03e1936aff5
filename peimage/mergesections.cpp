#include "peimage.h"
#include "sectionlayout.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {
// SizeOfImage may claim far more than the file holds; beyond this the merge
// would mostly write zeros and is refused.
constexpr quint64 kMaxImageGrowth = quint64(1) << 30;
// The loader maps sections in whole pages (in whole sections where they are
// aligned more finely, and then the file is the memory), and reads their raw
// data from offsets rounded down to a sector.
constexpr quint32 kPageSize = 0x1000;
constexpr quint32 kSectorSize = 0x200;

// What the loader puts in memory for one section: `length` bytes of the file
// from `source` at `address`, then zeros up to `address + mapped`.
struct SectionMapping {
    quint64 address = 0;
    quint64 mapped = 0;
    quint64 source = 0;
    quint64 length = 0;
};

SectionMapping mappingOf(const IMAGE_SECTION_HEADER& section, quint32 granule, quint64 fileSize_)
{
    SectionMapping mapping;
    mapping.address = section.VirtualAddress;
    // A VirtualSize of 0 maps the raw size.
    const quint32 extent = section.Misc.VirtualSize != 0 ? section.Misc.VirtualSize : section.SizeOfRawData;
    mapping.mapped = roundUp(extent, granule);
    // The file bytes are those the address rules take as the section's own
    // (none for PointerToRawData 0), as far as the file holds them.
    const quint32 raw = PeImage::mappedRawSize(section, granule);
    if (raw != 0 && section.PointerToRawData < fileSize_) {
        mapping.source = section.PointerToRawData;
        mapping.length = std::min<quint64>(raw, fileSize_ - section.PointerToRawData);
    }
    return mapping;
}

// Whether any two sections share memory. The loader maps them in table
// order, so there a later one wins over the whole of its pages, zeros and all.
bool sectionsOverlap(std::vector<SectionMapping> mappings)
{
    std::sort(mappings.begin(), mappings.end(),
              [](const SectionMapping& a, const SectionMapping& b) { return a.address < b.address; });
    for (size_t i = 1; i < mappings.size(); ++i) {
        if (mappings[i].address < mappings[i - 1].address + mappings[i - 1].mapped)
            return true;
    }
    return false;
}
} // namespace

// The merged section spans the memory from the lowest section to the end of
// the image, whatever order the table lists the sections in, and its raw data
// is that memory as the loader would have built it: each section's raw data
// at its address, zeros where a section has none.
EditResult PeImage::mergeSectionsEdit()
{
    const int count = sectionCount();
    if (count == 0)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "没有节"));
    if (count != fileHeader_->NumberOfSections)
        return EditResult::refused(EditReason::sectionTableIncomplete);
    if (!alignmentsUsable(*this))
        return EditResult::refused(EditReason::badAlignment);
    const quint64 imageSize = sizeOfImage();
    const quint64 oldFileSize = quint64(fileSize_);
    const quint64 tableEnd = quint64(sectionTableOffset()) + quint64(count) * sizeof(IMAGE_SECTION_HEADER);
    if (imageSize > oldFileSize + kMaxImageGrowth)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "SizeOfImage远大于文件"));
    // The merged file must still hold its own section table.
    if (imageSize < tableEnd)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "SizeOfImage小于头部"));

    const quint32 granule = std::min(sectionAlignment(), kPageSize);
    std::vector<SectionMapping> mappings;
    mappings.reserve(size_t(count));
    int lowest = -1;
    quint64 memoryEnd = imageSize;
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER& section = *sectionHeader(i);
        const SectionMapping mapping = mappingOf(section, granule, oldFileSize);
        mappings.push_back(mapping);
        // An entry of zero size maps nothing (zero entries counted in
        // NumberOfSections): it neither starts the merged section nor ends it.
        if (mapping.mapped == 0)
            continue;
        // The loader refuses a section that leaves the image; the merged
        // section could not cover it either.
        if (mapping.address + mapping.mapped > roundUp(imageSize, granule))
            return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "有节超出SizeOfImage"));
        if (lowest < 0 || mapping.address < mappings[size_t(lowest)].address)
            lowest = i;
        const quint32 extent = section.Misc.VirtualSize != 0 ? section.Misc.VirtualSize : section.SizeOfRawData;
        memoryEnd = std::max(memoryEnd, mapping.address + extent);
    }
    if (lowest < 0)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "所有节的大小都为0"));

    const IMAGE_SECTION_HEADER first = *sectionHeader(lowest);
    const quint64 start = first.VirtualAddress;
    const quint32 fileAlign = fileAlignment();
    const quint64 extent = memoryEnd - start;
    const quint64 rawSize = roundUp(extent, fileAlign);
    // The headers, and at least everything up to the end of the section
    // table, which no section's data may overwrite: the result has to parse.
    const quint64 headerLength = std::max<quint64>(std::min<quint64>(sizeOfHeaders(), oldFileSize), tableEnd);
    // The lowest section keeps its raw offset where that can start the merged
    // data: after the headers, and where the loader reads it (it rounds raw
    // offsets down to a sector, or to FileAlignment below one); otherwise the
    // data follows the headers.
    const bool keepsOffset = first.PointerToRawData != 0 && first.SizeOfRawData != 0 &&
                             first.PointerToRawData % std::min(fileAlign, kSectorSize) == 0 &&
                             first.PointerToRawData >= headerLength && first.PointerToRawData <= oldFileSize;
    const quint64 rawPointer = keepsOffset ? first.PointerToRawData : roundUp(headerLength, fileAlign);
    const quint64 rawEnd = rawPointer + rawSize;
    // The file is at least SizeOfImage long, and always holds the whole raw
    // data it declares: the loader refuses raw data past the end of the file.
    const quint64 bodyEnd = std::max(imageSize, rawEnd);

    // The overlay is what lies behind every section's raw data.
    quint64 tailStart = std::min(headerLength, oldFileSize);
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER* section = sectionHeader(i);
        if (section->PointerToRawData != 0 && section->SizeOfRawData != 0)
            tailStart =
                std::max(tailStart, std::min(quint64(section->PointerToRawData) + section->SizeOfRawData, oldFileSize));
    }
    const quint64 tailLength = oldFileSize - tailStart;
    const quint64 newFileSize = bodyEnd + tailLength;
    if (rawPointer > 0xFFFFFFFFu || rawSize > 0xFFFFFFFFu || newFileSize > kMaxEditedFileSize)
        return EditResult::refused(EditReason::fileTooLarge);

    // Zero from the start: the layout leaves gaps that no copy below fills.
    ImageBuffer merged(newFileSize, ImageBuffer::Zeroed);
    if (!merged)
        return EditResult::refused(EditReason::outOfMemory);
    quint8* buffer = merged.data();
    std::memcpy(buffer, fileBuffer_, size_t(headerLength));
    // Only where sections share memory can a later one's zeros replace an
    // earlier one's data; elsewhere the buffer is zero already.
    const bool overlapping = sectionsOverlap(mappings);
    quint32 characteristics = 0;
    for (int i = 0; i < count; ++i) {
        characteristics |= sectionHeader(i)->Characteristics;
        const SectionMapping& mapping = mappings[size_t(i)];
        if (mapping.mapped == 0)
            continue;
        const quint64 target = rawPointer + (mapping.address - start);
        if (target >= rawEnd)
            continue;
        const quint64 room = rawEnd - target;
        const quint64 length = std::min(mapping.length, room);
        std::memcpy(buffer + target, fileBuffer_ + mapping.source, size_t(length));
        if (overlapping)
            std::memset(buffer + target + length, 0, size_t(std::min(mapping.mapped, room) - length));
    }
    std::memcpy(buffer + bodyEnd, fileBuffer_ + tailStart, size_t(tailLength));

    if (!replaceBuffer(std::move(merged)))
        return EditResult::refused(EditReason::unparsableResult);

    // The lowest section's header becomes the only one.
    IMAGE_SECTION_HEADER header = first;
    header.Misc.VirtualSize = quint32(extent);
    header.SizeOfRawData = quint32(rawSize);
    header.PointerToRawData = quint32(rawPointer);
    header.Characteristics = characteristics;
    std::memcpy(writableBytes(sectionTableOffset(), sizeof(IMAGE_SECTION_HEADER)), &header, sizeof(header));
    if (count > 1)
        std::memset(writableBytes(sectionTableOffset() + sizeof(IMAGE_SECTION_HEADER),
                                  quint64(count - 1) * sizeof(IMAGE_SECTION_HEADER)),
                    0, size_t(count - 1) * sizeof(IMAGE_SECTION_HEADER));
    setField(fileHeader_, offsetof(IMAGE_FILE_HEADER, NumberOfSections), quint16(1));
    // With the merged section in place the debug directory is found again.
    if (const EditResult parsed = reparsed(); !parsed)
        return parsed;
    moveOverlayOffsets(*this, tailStart, oldFileSize, qint64(bodyEnd) - qint64(tailStart), false);
    return reparsed();
}
