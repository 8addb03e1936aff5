#include "sectionmap.h"

#include "peimage.h"

#include <algorithm>
#include <queue>
#include <vector>

SectionMap::SectionMap(const PeImage& image)
{
    const quint64 fileSize = quint64(qMax<qint64>(image.fileSize(), 0));
    if (fileSize == 0)
        return;

    // Each section's raw range, cut to the file; a range whose end wraps
    // around 32 bits holds no byte, as in the image's own rule.
    struct Range {
        quint64 start;
        quint64 end;
        int number;
    };
    std::vector<Range> ranges;
    const int count = image.sectionCount();
    ranges.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER* header = image.sectionHeader(i);
        if (!header)
            break;
        // Only the raw data the loader maps is the section's; PointerToRawData
        // 0 maps none (the bytes at 0 are the headers').
        const quint32 start = header->PointerToRawData;
        const quint32 end = quint32(start + image.mappedRawSize(*header));
        if (start == 0 || end <= start || start >= fileSize)
            continue;
        ranges.push_back({start, qMin<quint64>(end, fileSize), i + 1});
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });

    // A sweep over the boundaries: between two of them the byte belongs to
    // the lowest-numbered range still open.
    std::vector<quint64> bounds{0, fileSize};
    for (const Range& range : ranges) {
        bounds.push_back(range.start);
        bounds.push_back(range.end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    using Open = std::pair<int, quint64>; // number, end
    std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
    size_t next = 0;
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
        const quint64 start = bounds[b];
        const quint64 end = bounds[b + 1];
        while (next < ranges.size() && ranges[next].start <= start) {
            open.push({ranges[next].number, ranges[next].end});
            ++next;
        }
        while (!open.empty() && open.top().second <= start)
            open.pop();
        // A closed range is dropped once it reaches the top; below the top
        // it never decides.
        const int section = open.empty() ? 0 : open.top().first;
        if (!spans.isEmpty() && spans.last().section == section && spans.last().end == start)
            spans.last().end = end;
        else
            spans.append({start, end, section});
    }
}

const SectionRun* SectionMap::runAt(quint64 offset) const
{
    auto it = std::upper_bound(spans.cbegin(), spans.cend(), offset,
                               [](quint64 value, const SectionRun& run) { return value < run.end; });
    return it == spans.cend() ? nullptr : &*it;
}

int SectionMap::sectionAt(quint64 offset) const
{
    const SectionRun* run = runAt(offset);
    return run ? run->section : 0;
}
