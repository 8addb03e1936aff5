#include "checksum.h"

#include "peimage.h"

#include <cstddef>
#include <cstring>

static_assert(offsetof(IMAGE_OPTIONAL_HEADER32, CheckSum) == offsetof(IMAGE_OPTIONAL_HEADER64, CheckSum));

namespace {

// Folds a one's complement sum to 16 bits. Since 2^16 = 1 modulo 0xFFFF,
// folding keeps the value modulo 0xFFFF, and a sum of bytes not all zero
// never folds to 0: the result is the same whatever width was summed.
quint32 fold16(quint64 sum)
{
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint32(sum);
}

// The 16-bit one's complement sum of `length` bytes read as little-endian
// words from `bytes` on (an odd last byte is a word with a zero high byte).
// Files run to hundreds of MiB: eight bytes are taken at a time, their two
// 32-bit halves added into 64 bits, and the carries folded once at the end.
quint32 sumWords(const quint8* bytes, quint64 length)
{
    quint64 sum = 0;
    quint64 at = 0;
    // Each step adds less than 2^33; 2^30 steps stay far below 2^64.
    constexpr quint64 stepsBeforeFold = quint64(1) << 30;
    while (length - at >= 8) {
        const quint64 steps = qMin((length - at) / 8, stepsBeforeFold);
        quint64 chunk = 0;
        for (quint64 i = 0; i < steps; ++i, at += 8) {
            quint64 word;
            std::memcpy(&word, bytes + at, 8);
            chunk += (word & 0xFFFFFFFFu) + (word >> 32);
        }
        sum = fold16(sum + fold16(chunk));
    }
    quint64 tail = 0;
    std::memcpy(&tail, bytes + at, size_t(length - at));
    return fold16(sum + fold16((tail & 0xFFFFFFFFu) + (tail >> 32)));
}

// A sum taken from an odd file offset counted its first byte as a low byte:
// a shift by 8 bits, which modulo 0xFFFF is a rotation of the 16-bit sum.
quint32 fromOddOffset(quint32 sum)
{
    return ((sum << 8) | (sum >> 8)) & 0xFFFF;
}

} // namespace

quint64 checksumFieldOffset(const PeImage& image)
{
    return quint64(image.ntHeadersOffset()) + 4 + sizeof(IMAGE_FILE_HEADER) +
           offsetof(IMAGE_OPTIONAL_HEADER32, CheckSum);
}

quint32 computeChecksum(const PeImage& image)
{
    if (!image.fileBuffer() || image.fileSize() <= 0)
        return 0;
    const quint8* bytes = image.fileBuffer();
    const quint64 size = quint64(image.fileSize());
    // The field lies inside a parsed image; were it not, nothing is skipped.
    const quint64 field = qMin(checksumFieldOffset(image), size);
    const quint64 after = qMin(field + 4, size);
    const quint32 before = sumWords(bytes, field);
    quint32 rest = sumWords(bytes + after, size - after);
    if (after % 2 != 0)
        rest = fromOddOffset(rest);
    return fold16(quint64(before) + rest) + quint32(size);
}

ChecksumComparison checksumMatches(const PeImage& image)
{
    ChecksumComparison result;
    result.stored = image.valueAt<quint32>(checksumFieldOffset(image)).value_or(0);
    result.computed = computeChecksum(image);
    return result;
}
