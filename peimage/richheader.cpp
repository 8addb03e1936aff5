#include "richheader.h"

#include "peimage.h"
#include "walklimits.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr quint32 kDans = 0x536E6144; // "DanS"
constexpr quint64 kDosHeaderEnd = sizeof(IMAGE_DOS_HEADER);
// "DanS" and three padding DWORDs come before the first pair.
constexpr quint64 kHeadLength = 16;

quint32 rol32(quint32 value, quint32 count)
{
    count &= 31;
    return count == 0 ? value : (value << count) | (value >> (32 - count));
}

quint32 dwordAt(const quint8* bytes)
{
    quint32 value;
    std::memcpy(&value, bytes, 4);
    return value;
}

} // namespace

RichHeader readRichHeader(const PeImage& image)
{
    RichHeader rich;
    if (!image.fileBuffer() || !image.dosHeader() || image.dosHeader()->e_lfanew <= 0)
        return rich;
    // The whole stub, e_lfanew bytes, lies in the buffer: the NT headers
    // were found after it.
    const quint64 stubEnd = quint64(image.dosHeader()->e_lfanew);
    const quint8* stub = image.bytesAt(0, stubEnd);
    if (!stub || stubEnd < kDosHeaderEnd + kHeadLength + 8)
        return rich;

    const int found = QByteArray::fromRawData(reinterpret_cast<const char*>(stub), int(stubEnd))
                          .indexOf(QByteArrayLiteral("Rich"), int(kDosHeaderEnd));
    if (found < 0 || quint64(found) + 8 > stubEnd)
        return rich;
    const quint64 richOffset = quint64(found);
    const quint32 key = dwordAt(stub + richOffset + 4);
    quint64 dans = 0;
    bool dansFound = false;
    for (quint64 at = richOffset - kHeadLength; at >= kDosHeaderEnd; at -= 4) {
        if ((dwordAt(stub + at) ^ key) == kDans) {
            dans = at;
            dansFound = true;
            break;
        }
        if (at < kDosHeaderEnd + 4)
            break;
    }
    if (!dansFound)
        return rich;

    rich.present = true;
    rich.dansOffset = dans;
    rich.richOffset = richOffset;
    rich.key = key;
    for (int i = 1; i <= 3; ++i)
        rich.paddingClear = rich.paddingClear && (dwordAt(stub + dans + 4 * quint64(i)) ^ key) == 0;

    // The linker's checksum: the header's offset, every byte before it
    // (but e_lfanew's, which is written later) rotated by its offset, and
    // each pair's ID rotated by its count.
    quint32 checksum = quint32(dans);
    for (quint64 i = 0; i < dans; ++i) {
        if (i >= 0x3C && i < 0x40)
            continue;
        checksum += rol32(stub[i], quint32(i));
    }
    for (quint64 at = dans + kHeadLength; at + 8 <= richOffset; at += 8) {
        const quint32 id = dwordAt(stub + at) ^ key;
        const quint32 count = dwordAt(stub + at + 4) ^ key;
        checksum += rol32(id, count);
        if (rich.entries.size() == kMaxRichEntries) {
            rich.truncated = true;
            continue;
        }
        rich.entries.append({at, quint16(id >> 16), quint16(id & 0xFFFF), count});
    }
    rich.computedChecksum = checksum;
    return rich;
}

QString richProductName(quint16 productId)
{
    // The tools of Visual Studio 2015 and later, and the two IDs that count
    // what carries no tool's mark: objects of unknown tools, imported
    // functions.
    switch (productId) {
    case 0x0000:
        return QStringLiteral("Unknown");
    case 0x0001:
        return QStringLiteral("Import0");
    case 0x00FF:
        return QStringLiteral("Cvtres1400");
    case 0x0100:
        return QStringLiteral("Export1400");
    case 0x0101:
        return QStringLiteral("Implib1400");
    case 0x0102:
        return QStringLiteral("Linker1400");
    case 0x0103:
        return QStringLiteral("Masm1400");
    case 0x0104:
        return QStringLiteral("Utc1900_C");
    case 0x0105:
        return QStringLiteral("Utc1900_CPP");
    default:
        return QString();
    }
}
