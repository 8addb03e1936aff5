#pragma once

#include <QVector>

#include <functional>

class PeImage;

struct RelocBlockInfo {
    quint32 offset = 0;       // file offset of the IMAGE_BASE_RELOCATION header
    quint32 pageRva = 0;      // its VirtualAddress
    quint32 sizeOfBlock = 0;  // its SizeOfBlock
};

struct RelocWalk {
    QVector<RelocBlockInfo> blocks;
    bool truncated = false;  // stopped at kMaxRelocBlocks
};

// The relocation blocks from the image's first one, each header wholly inside
// the file, while VirtualAddress and SizeOfBlock are both non-zero; the next
// block starts SizeOfBlock bytes on. With `endAtShortBlock` a block whose
// SizeOfBlock is below its own 8-byte header also ends the walk (the rebase
// does that; the pages list such a block and show no entries for it).
RelocWalk walkRelocBlocks(const PeImage& image, bool endAtShortBlock = false);

struct RelocEntry {
    quint32 offset = 0;  // file offset of the 16-bit entry
    quint16 raw = 0;
    int type() const { return raw >> 12; }
    quint32 pageOffset() const { return raw & 0xFFF; }
};

// The (SizeOfBlock - 8) / 2 entries of the block at `blockOffset`, as many as
// lie inside the file, and at most `maxEntries` (a hostile SizeOfBlock claims
// the rest of the file).
QVector<RelocEntry> relocEntries(const PeImage& image, const RelocBlockInfo& block,
                                 quint32 maxEntries = 0xFFFFFFFFu);
// The same entries handed to `visit` one at a time, each read just before it
// is handed over: no list of them is kept, however many the block claims.
void forEachRelocEntry(const PeImage& image, const RelocBlockInfo& block,
                       const std::function<void(const RelocEntry&)>& visit);

constexpr int IMAGE_REL_BASED_ABSOLUTE = 0;
constexpr int IMAGE_REL_BASED_HIGHLOW = 3;
constexpr int IMAGE_REL_BASED_DIR64 = 10;
