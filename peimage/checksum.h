#pragma once

#include <QtGlobal>

class PeImage;

// The image checksum as the loader checks it for drivers and boot-time DLLs
// (and as link writes it): the file summed as little-endian 16-bit words with
// end-around carries, the 4 bytes of OptionalHeader.CheckSum counted as zero,
// folded to 16 bits, plus the file size. 0 for an image without a buffer.
quint32 computeChecksum(const PeImage& image);

// OptionalHeader.CheckSum as the file holds it beside what it should hold.
struct ChecksumComparison {
    quint32 stored = 0;
    quint32 computed = 0;
    bool matches() const { return stored == computed; }
};
ChecksumComparison checksumMatches(const PeImage& image);

// File offset of OptionalHeader.CheckSum (the same in PE32 and PE32+).
quint64 checksumFieldOffset(const PeImage& image);
