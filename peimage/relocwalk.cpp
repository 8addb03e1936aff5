/*
 * Finds the base-relocation blocks by chaining each header's SizeOfBlock from the first block, and
 * reads a block's 16-bit entries on demand; relocEntries collects them into a list while
 * forEachRelocEntry hands each to a callback, both through one shared reader that stops at the
 * file's end.
 */
#include "relocwalk.h"

#include "peimage.h"
#include "walklimits.h"

RelocWalk walkRelocBlocks(const PeImage& image, bool endAtShortBlock)
{
    RelocWalk walk;
    const qint64 first = image.offsetOf(image.baseRelocation());
    if (first < 0)
        return walk;
    // Every block advances by its non-zero SizeOfBlock, so the walk always
    // moves forward and ends at the end of the buffer at the latest.
    for (quint64 offset = quint64(first);;) {
        const auto* block = image.at<IMAGE_BASE_RELOCATION>(offset);
        // Either field zero ends the walk, not only both; a zero SizeOfBlock would otherwise leave
        // the offset where it is and repeat the same block.
        if (!block || block->VirtualAddress == 0 || block->SizeOfBlock == 0)
            break;
        if (endAtShortBlock && block->SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION))
            break;
        if (walk.blocks.size() == kMaxRelocBlocks) {
            walk.truncated = true;
            break;
        }
        walk.blocks.append({quint32(offset), block->VirtualAddress, block->SizeOfBlock});
        offset += block->SizeOfBlock;
    }
    return walk;
}

namespace {

void visitEntries(const PeImage& image, const RelocBlockInfo& block, quint32 maxEntries,
                  const std::function<void(const RelocEntry&)>& visit)
{
    if (block.sizeOfBlock < sizeof(IMAGE_BASE_RELOCATION))
        return;
    // Example: SizeOfBlock 20 leaves 12 bytes after the 8-byte header, so 6 entries, unless
    // maxEntries is smaller.
    const quint32 count = qMin<quint32>((block.sizeOfBlock - sizeof(IMAGE_BASE_RELOCATION)) / 2, maxEntries);
    const quint64 start = quint64(block.offset) + sizeof(IMAGE_BASE_RELOCATION);
    for (quint32 i = 0; i < count; ++i) {
        const auto entry = image.valueAt<quint16>(start + 2 * quint64(i));
        // An entry past the file's end stops the block, so a block claiming more than the file
        // holds yields only the entries that exist.
        if (!entry)
            break;
        visit({quint32(start + 2 * quint64(i)), *entry});
    }
}

} // namespace

QVector<RelocEntry> relocEntries(const PeImage& image, const RelocBlockInfo& block, quint32 maxEntries)
{
    QVector<RelocEntry> entries;
    visitEntries(image, block, maxEntries, [&entries](const RelocEntry& entry) { entries.append(entry); });
    return entries;
}

void forEachRelocEntry(const PeImage& image, const RelocBlockInfo& block,
                       const std::function<void(const RelocEntry&)>& visit)
{
    visitEntries(image, block, 0xFFFFFFFFu, visit);
}
