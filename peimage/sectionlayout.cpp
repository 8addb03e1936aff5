/*
 * Helpers for code that moves section raw data or a file's tail: checking the image's alignments,
 * rounding up to them, finding where the last raw data ends, and moving file offsets that point
 * into a shifted range. moveOverlayOffsets changes the image through setField, so the headers it
 * edits hold the new offsets once it returns.
 */
#include "sectionlayout.h"

#include "peimage.h"

// FileAlignment must be a nonzero power of two no larger than 0x10000; SectionAlignment only needs
// to be nonzero and below 0x80000000, so it is not checked for being a power of two.
bool alignmentsUsable(const PeImage& image)
{
    const quint32 file = image.fileAlignment();
    const quint32 section = image.sectionAlignment();
    // x & (x - 1) clears the lowest set bit: 0x200 & 0x1FF is 0, while 0x300 & 0x2FF is 0x200.
    const bool fileAlignmentValid = file != 0 && (file & (file - 1)) == 0 && file <= 0x10000;
    return fileAlignmentValid && section != 0 && section < 0x80000000u;
}

// Uses %, so any nonzero alignment works: 0x1234 to 0x200 has remainder 0x34 and becomes 0x1234 +
// 0x1CC = 0x1400.
quint64 roundUp(quint64 value, quint32 alignment)
{
    if (alignment == 0)
        return value;
    const quint64 remainder = value % alignment;
    return remainder == 0 ? value : value + (alignment - remainder);
}

// Takes the last header in table order that has raw data, not the largest end among all sections;
// SizeOfHeaders when no section has any.
quint64 lastRawDataEnd(const PeImage& image)
{
    for (int i = image.sectionCount() - 1; i >= 0; --i) {
        const IMAGE_SECTION_HEADER* section = image.sectionHeader(i);
        // PointerToRawData 0: no raw data, whatever SizeOfRawData says.
        if (section->SizeOfRawData != 0 && section->PointerToRawData != 0)
            return quint64(section->PointerToRawData) + section->SizeOfRawData;
    }
    return image.sizeOfHeaders();
}

// Does nothing on an empty range or a zero delta; only offsets in [tailStart, tailEnd) move.
void moveOverlayOffsets(PeImage& image, quint64 tailStart, quint64 tailEnd, qint64 delta, bool sectionsToo)
{
    if (tailStart >= tailEnd || delta == 0)
        return;
    const auto inTail = [&](quint32 offset) { return offset >= tailStart && offset < tailEnd; };
    // The sum wraps to 32 bits: 0x1000 with delta -0x200 gives 0xE00.
    const auto moved = [&](quint32 offset) { return quint32(qint64(offset) + delta); };

    // Sections first: the debug directory may itself lie in one that moved.
    if (sectionsToo) {
        for (int i = 0; i < image.sectionCount(); ++i) {
            const IMAGE_SECTION_HEADER* section = image.sectionHeader(i);
            if (inTail(section->PointerToRawData))
                image.setField(section, offsetof(IMAGE_SECTION_HEADER, PointerToRawData),
                               moved(section->PointerToRawData));
        }
    }
    if (inTail(image.fileHeader()->PointerToSymbolTable))
        image.setField(image.fileHeader(), offsetof(IMAGE_FILE_HEADER, PointerToSymbolTable),
                       moved(image.fileHeader()->PointerToSymbolTable));

    // Entries beyond NumberOfRvaAndSizes are not directories; leave such bytes alone.
    const quint32 directoryCount = image.is32Bit() ? image.ntHeaders32()->OptionalHeader.NumberOfRvaAndSizes
                                                   : image.ntHeaders64()->OptionalHeader.NumberOfRvaAndSizes;
    const IMAGE_DATA_DIRECTORY* certificates = &image.dataDirectories()[IMAGE_DIRECTORY_ENTRY_SECURITY];
    // The certificate table's VirtualAddress is a file offset, so it is tested against the range
    // directly.
    if (directoryCount > IMAGE_DIRECTORY_ENTRY_SECURITY && certificates->VirtualAddress != 0 &&
        inTail(certificates->VirtualAddress))
        image.setField(certificates, offsetof(IMAGE_DATA_DIRECTORY, VirtualAddress),
                       moved(certificates->VirtualAddress));

    const IMAGE_DATA_DIRECTORY& debug = image.dataDirectories()[IMAGE_DIRECTORY_ENTRY_DEBUG];
    if (directoryCount <= IMAGE_DIRECTORY_ENTRY_DEBUG || debug.VirtualAddress == 0)
        return;
    // An RVA in no section translates to 0: the DOS header is no debug directory.
    const quint32 first = image.rvaToFoa(debug.VirtualAddress);
    if (first == 0)
        return;
    // Only whole entries count: Size 0x54 with 28-byte entries gives 3.
    const quint32 count = debug.Size / sizeof(IMAGE_DEBUG_DIRECTORY);
    for (quint32 i = 0; i < count; ++i) {
        const auto* entry =
            image.at<IMAGE_DEBUG_DIRECTORY>(quint64(first) + quint64(i) * sizeof(IMAGE_DEBUG_DIRECTORY));
        // A null entry ends the loop, and later entries keep their offsets.
        if (!entry)
            break;
        if (entry->PointerToRawData != 0 && inTail(entry->PointerToRawData)) {
            const quint64 field = quint64(image.offsetOf(entry)) + offsetof(IMAGE_DEBUG_DIRECTORY, PointerToRawData);
            image.allowWrites(field, 4);
            image.setField(entry, offsetof(IMAGE_DEBUG_DIRECTORY, PointerToRawData), moved(entry->PointerToRawData));
        }
    }
}
