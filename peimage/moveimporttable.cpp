#include "importwalk.h"
#include "peimage.h"

bool PeImage::moveImportTable(qint32 index, quint32 offset)
{
    if (!fileBuffer)
        return false;
    const IMAGE_SECTION_HEADER* target = sectionHeader(index);
    if (!target || !importDescriptors)
        return false;

    // Descriptors are counted as the loader reads them, so tables that use
    // only FirstThunk move whole; the descriptor that ends the run goes too.
    const ImportDescriptorWalk walk = walkImportDescriptors(*this, ImportRunEnd::AtNoNameOrFirstThunk);
    if (walk.truncated || !walk.endInside)
        return false;
    const quint32 length = quint32(walk.offsets.size() + 1) * sizeof(IMAGE_IMPORT_DESCRIPTOR);
    const qint64 first = offsetOf(importDescriptors);
    if (writeIntoSection(fileBuffer + first, length, index, offset) == 0)
        return false;
    dataDirectories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress = target->VirtualAddress + offset;
    parseHeaders();
    invalidateWatches();
    return true;
}
