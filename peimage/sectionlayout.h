#pragma once

#include <QtGlobal>

class PeImage;

// Rules shared by the edits that lay out sections anew (adding, merging).

// Files of 2 GiB or more cannot be opened again, so no edit makes one.
constexpr quint64 kMaxEditedFileSize = 0x7FFFFFFF;

// FileAlignment is a power of two of at most 64 KiB, as the format requires: a
// larger or uneven one would round new raw data up to gigabytes of file.
// SectionAlignment is in 1 .. 2^31 - 1: anything else cannot be rounded to.
bool alignmentsUsable(const PeImage& image);

// `value` rounded up to a multiple of `alignment` in 64 bits (no overflow for
// 32-bit inputs); an alignment of 0 leaves it as it is.
quint64 roundUp(quint64 value, quint32 alignment);

// Where the raw data of the last section that has any (SizeOfRawData and
// PointerToRawData not 0, in table order) ends, or SizeOfHeaders when no
// section has raw data. What the file holds beyond that is its overlay.
quint64 lastRawDataEnd(const PeImage& image);

// After the overlay [tailStart, tailEnd) of the old file was copied to
// tailStart + delta, moves the file offsets that pointed into it: the
// certificate table, PointerToSymbolTable, the debug entries' raw data and,
// with `sectionsToo`, the raw data of section headers.
void moveOverlayOffsets(PeImage& image, quint64 tailStart, quint64 tailEnd, qint64 delta, bool sectionsToo);
