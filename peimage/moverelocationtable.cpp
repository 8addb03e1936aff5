#include "peimage.h"
#include "relocwalk.h"

#include <QDebug>

bool PeImage::moveRelocationTable(qint32 index, quint32 offset)
{
    if (!fileBuffer)
        return false;
    qDebug("filenumber %d", int(fileHeader->NumberOfSections));
    const IMAGE_SECTION_HEADER* target = sectionHeader(index);
    if (!target || !baseRelocation || baseRelocation->SizeOfBlock == 0 || baseRelocation->VirtualAddress == 0)
        return false;

    // The blocks up to, not including, the one that closes the table; a table
    // cut short by the end of the file or by the walk's limit is not moved.
    const RelocWalk walk = walkRelocBlocks(*this);
    if (walk.truncated)
        return false;
    quint64 length = 0;
    for (const RelocBlockInfo& block : walk.blocks)
        length += block.sizeOfBlock;
    qDebug("reloc len: %x", quint32(length));
    const quint64 first = quint64(offsetOf(baseRelocation));
    if (length > 0xFFFFFFFFu || !bytesAt(first, length))
        return false;

    const quint32 targetOffset = target->PointerToRawData + offset;
    if (writeIntoSection(fileBuffer + first, quint32(length), index, offset) == 0)
        return false;
    dataDirectories[IMAGE_DIRECTORY_ENTRY_BASERELOC].VirtualAddress = foaToRva(targetOffset);
    parseHeaders();
    invalidateWatches();
    return true;
}
