/*
 * Converts between RVAs and file offsets through a SectionIndex, and reads list names through a
 * ListReader that caps their length. The index turns each section's range, in memory and in the
 * file, into sorted runs. Each run is owned by the lowest-numbered section covering it, so a
 * lookup is one binary search. ListReader uses the image's index and keeps a running total of the
 * name bytes it has handed out. Once that total passes kListNameBytes, later names are shortened.
 */
#include "listreader.h"

#include "headerfields.h"
#include "peimage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>

namespace {

// Counts every SectionIndex construction across all images and is reported by builds(). It is
// atomic so that indexes built on different threads are all counted.
std::atomic<quint64> indexBuilds{0};

} // namespace

SectionIndex::SectionIndex(const PeImage& image)
{
    ++indexBuilds;
    const int count = image.sectionCount();
    QVector<Range> memory;
    QVector<Range> file;
    memory.reserve(count);
    file.reserve(count);
    virtualAddresses.reserve(count);
    rawPointers.reserve(count);
    // A section spans the part of its raw data the loader maps
    // (PeImage::mappedRawSize), in memory as in the file. One whose end does
    // not fit in 32 bits wraps in PeImage's rules and contains nothing; so
    // does one that maps nothing (size 0, or PointerToRawData 0).
    const auto range = [](quint32 start, quint32 size) {
        const quint64 end = quint64(start) + size;
        // Example: a start of 0xFFFFF000 with size 0x2000 ends past 32 bits, so the range becomes
        // empty and build() skips it.
        return end > 0xFFFFFFFFu ? Range{start, start} : Range{start, end};
    };
    for (int i = 0; i < count; ++i) {
        // Copied out: the headers are packed, and append() takes a reference.
        const IMAGE_SECTION_HEADER* section = image.sectionHeader(i);
        const quint32 virtualAddress = section->VirtualAddress;
        const quint32 rawPointer = section->PointerToRawData;
        const quint32 rawSize = image.mappedRawSize(*section);
        virtualAddresses.append(virtualAddress);
        rawPointers.append(rawPointer);
        memory.append(range(virtualAddress, rawSize));
        file.append(range(rawPointer, rawSize));
    }
    inMemory.build(memory);
    inFile.build(file);
}

quint64 SectionIndex::builds()
{
    return indexBuilds;
}

void SectionIndex::Runs::build(const QVector<Range>& ranges)
{
    // Point 0 always comes first, so the first run starts at 0 and owner() never indexes before
    // starts[0].
    QVector<quint64> points{0};
    QVector<int> byStart;
    for (int i = 0; i < ranges.size(); ++i) {
        if (ranges[i].end <= ranges[i].start)
            continue;
        points << ranges[i].start << ranges[i].end;
        byStart.append(i);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // Sections with equal starts enter the queue in table order.
    std::stable_sort(byStart.begin(), byStart.end(), [&](int a, int b) { return ranges[a].start < ranges[b].start; });

    // A sweep over the points with the sections open at each, lowest table
    // index on top; a section that has ended is dropped once it comes up.
    std::priority_queue<int, std::vector<int>, std::greater<int>> open;
    int next = 0;
    for (const quint64 point : points) {
        while (next < byStart.size() && ranges[byStart[next]].start <= point)
            open.push(byStart[next++]);
        // Removal is lazy: only the top is checked. An ended section lower in the heap never owns
        // a point, because it is popped as soon as it reaches the top.
        while (!open.empty() && ranges[open.top()].end <= point)
            open.pop();
        const int owner = open.empty() ? -1 : open.top();
        // Neighbouring points with the same owner merge into one run. Example: section 0 at
        // [0x1000,0x3000) and section 1 at [0x2000,0x4000) give runs starting at 0 (-1), 0x1000
        // (0), 0x3000 (1) and 0x4000 (-1).
        if (!owners.isEmpty() && owners.last() == owner)
            continue;
        starts.append(point);
        owners.append(owner);
    }
}

int SectionIndex::Runs::owner(quint32 address) const
{
    // upper_bound finds the first run starting after the address; the run before it holds the
    // address.
    const auto after = std::upper_bound(starts.begin(), starts.end(), quint64(address));
    return owners[int(after - starts.begin()) - 1];
}

quint32 SectionIndex::rvaToFoa(quint32 rva) const
{
    const int section = inMemory.owner(rva);
    // Returns 0 when no section holds the RVA.
    return section < 0 ? 0 : rva - virtualAddresses[section] + rawPointers[section];
}

quint32 SectionIndex::foaToRva(quint32 foa) const
{
    const int section = inFile.owner(foa);
    return section < 0 ? 0 : foa - rawPointers[section] + virtualAddresses[section];
}

quint32 SectionIndex::sectionNumberOfFoa(quint32 foa) const
{
    // An owner of -1 becomes 0, so section numbers count from 1 and 0 means none.
    return quint32(inFile.owner(foa) + 1);
}

ListReader::ListReader(const PeImage& image) : image(image), sections(image.sectionIndex())
{
}

QString ListReader::sectionNameOfFoa(quint32 foa) const
{
    const quint32 number = sectionNumberOfFoa(foa);
    const IMAGE_SECTION_HEADER* section = number > 0 ? image.sectionHeader(int(number) - 1) : nullptr;
    return section ? decodeSectionName(*section) : QStringLiteral("-");
}

ListReader::NameSpan ListReader::nameSpanAt(quint64 offset, int maxLength)
{
    // Once nameBytes reaches kListNameBytes, each later name is held to kCutNameLength instead of
    // kMaxNameLength, and never above maxLength.
    const int length = qMin(maxLength, nameBytes < kListNameBytes ? kMaxNameLength : kCutNameLength);
    NameSpan span;
    const quint64 size = quint64(qMax<qint64>(image.fileSize(), 0));
    if (image.fileBuffer() && offset < size && length >= 0) {
        // Scans at most length + 1 bytes. Finding no NUL in that many bytes means the name is
        // longer than length and is cut.
        const quint64 available = qMin(size - offset, quint64(length) + 1);
        const auto* start = reinterpret_cast<const char*>(image.fileBuffer() + offset);
        const void* end = std::memchr(start, 0, size_t(available));
        span.length = quint32(end ? static_cast<const char*>(end) - start : qint64(available));
        if (span.length > quint32(length)) {
            span.length = quint32(length);
            span.cut = true;
        }
    }
    // A cut name costs 3 more bytes, the UTF-8 ellipsis that nameOf appends. An offset outside the
    // file gives length 0 and costs nothing.
    nameBytes += span.length + (span.cut ? 3 : 0);
    return span;
}

QByteArray ListReader::nameOf(quint64 offset, NameSpan span) const
{
    QByteArray name = image.stringAt(offset, int(span.length));
    // The three bytes are U+2026, the horizontal ellipsis, in UTF-8.
    if (span.cut)
        name.append("\xE2\x80\xA6");
    return name;
}

QByteArray ListReader::nameAt(quint64 offset, int maxLength)
{
    // Measures and then reads, so it charges the budget exactly as nameSpanAt does.
    return nameOf(offset, nameSpanAt(offset, maxLength));
}
