#include "stringscan.h"

#include "listreader.h"
#include "peimage.h"
#include "walklimits.h"

#include <array>

namespace {

struct Printable {
    std::array<bool, 256> table{};
    Printable()
    {
        for (int c = 0x20; c <= 0x7E; ++c)
            table[size_t(c)] = true;
        table['\t'] = true;
    }
    bool operator()(quint8 c) const { return table[c]; }
};

class Scanner {
public:
    Scanner(const PeImage& image, const quint8* data, quint64 size, int minLength)
        : sections(image), data(data), size(size), minLength(minLength),
          // One character followed by a zero byte is as much a C string as a
          // UTF-16 one; it is read as the plainer of the two.
          utf16MinLength(qMax(minLength, 2))
    {
    }

    StringScan run()
    {
        quint64 i = 0;
        while (i < size && !result.truncated) {
            if (!printable(data[i])) {
                ++i;
                continue;
            }
            quint64 end = i;
            while (end < size && printable(data[end]))
                ++end;
            const quint64 last = end - 1;
            // Characters from `last` on that are each followed by a zero byte.
            const quint64 wide = end < size && data[end] == 0 ? utf16Length(last) : 0;
            if (wide >= utf16MinLength) {
                if (last - i >= quint64(minLength))
                    addAscii(i, last - i);
                addUtf16(last, wide);
            } else if (end - i >= quint64(minLength)) {
                addAscii(i, end - i);
            }
            // A short UTF-16 run holds no string of its own: each of its
            // characters is one byte long between zero bytes.
            i = wide ? last + 2 * wide : end;
        }
        return std::move(result);
    }

private:
    quint64 utf16Length(quint64 from) const
    {
        quint64 count = 0;
        while (from + 1 < size && printable(data[from]) && data[from + 1] == 0) {
            ++count;
            from += 2;
        }
        return count;
    }

    bool full()
    {
        if (result.strings.size() < kMaxStringsListed)
            return false;
        result.truncated = true;
        return true;
    }

    void add(quint64 offset, quint64 byteLength, bool utf16, QString text)
    {
        if (full())
            return;
        FoundString found;
        found.offset = quint32(offset);
        found.byteLength = quint32(byteLength);
        found.utf16 = utf16;
        found.text = std::move(text);
        found.section = int(sections.sectionNumberOfFoa(quint32(offset)));
        result.strings.append(std::move(found));
    }

    void addAscii(quint64 offset, quint64 length)
    {
        const int shown = int(qMin<quint64>(length, kMaxFoundStringText));
        add(offset, length, false, QString::fromLatin1(reinterpret_cast<const char*>(data + offset), shown));
    }

    void addUtf16(quint64 offset, quint64 length)
    {
        const int shown = int(qMin<quint64>(length, kMaxFoundStringText));
        QString text(shown, Qt::Uninitialized);
        QChar* out = text.data();
        for (int k = 0; k < shown; ++k)
            out[k] = QChar(ushort(data[offset + 2 * quint64(k)]));
        add(offset, 2 * length, true, std::move(text));
    }

    const Printable printable;
    const ListReader sections;
    const quint8* data;
    const quint64 size;
    const int minLength;
    const quint64 utf16MinLength;
    StringScan result;
};

} // namespace

StringScan scanStrings(const PeImage& image, int minLength)
{
    minLength = qMax(minLength, 1);
    const quint64 fileSize = image.fileSize() > 0 ? quint64(image.fileSize()) : 0;
    const quint8* data = fileSize ? image.bytesAt(0, fileSize) : nullptr;
    if (!data)
        return {};
    // Offsets and lengths are 32 bits, as in the file's own tables; a file
    // beyond 4 GiB is listed up to there.
    const quint64 scanned = qMin<quint64>(fileSize, 0xFFFFFFFFu);
    StringScan scan = Scanner(image, data, scanned, minLength).run();
    if (scanned < fileSize)
        scan.truncated = true;
    return scan;
}
