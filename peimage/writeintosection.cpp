#include "peimage.h"

#include <QDebug>

#include <cstring>

quint32 PeImage::writeIntoSection(const void* source, quint32 length, qint32 index, quint32 offset)
{
    if (!fileBuffer || quint32(index) >= quint32(sectionCount()))
        return 0;
    const IMAGE_SECTION_HEADER* section = sectionHeader(index);
    const quint32 rawSize = section->SizeOfRawData;
    qDebug("offsetsize :%x", rawSize - length);
    // Strictly inside the raw data: the section's last byte is never written.
    if (length >= rawSize || offset >= rawSize - length)
        return 0;
    if (!bytesAt(section->PointerToRawData, rawSize) || (length != 0 && !source))
        return 0;
    // The source may lie in this very buffer, even overlapping the target.
    if (length != 0)
        std::memmove(fileBuffer + section->PointerToRawData + offset, source, length);
    return offset + length + 1;
}
