/*
 * Lists the file offsets of the bound import descriptors, stopping at a zero descriptor, an
 * unreadable one, or a fixed count.
 */
#include "boundimportwalk.h"

#include "peimage.h"
#include "walklimits.h"

BoundImportWalk walkBoundImports(const PeImage& image)
{
    BoundImportWalk walk;
    const qint64 first = image.offsetOf(image.boundImport());
    // A negative offset means the directory lies in no readable part of the file: the walk stays
    // empty.
    if (first < 0)
        return walk;
    for (quint64 offset = quint64(first);;) {
        const auto* descriptor = image.at<IMAGE_BOUND_IMPORT_DESCRIPTOR>(offset);
        if (!descriptor || descriptor->OffsetModuleName == 0 || descriptor->TimeDateStamp == 0)
            break;
        if (walk.offsets.size() == kMaxBoundImportDescriptors) {
            walk.truncated = true;
            break;
        }
        walk.offsets.append(quint32(offset));
        // Each forwarder reference takes 8 bytes after its 8-byte descriptor: with 2 references
        // the next descriptor lies 24 bytes on.
        offset += 8 * (1 + quint64(descriptor->NumberOfModuleForwarderRefs));
    }
    return walk;
}
