/*
 * Turns typed text into masked byte patterns and searches a PE image's whole file buffer for them.
 * The three pattern builders either return a BytePattern or put the reason in `error`. The three
 * search functions each build a Matcher over the file bytes and ask it for the first match in a
 * range of start offsets. Backward search and counting are both built from repeated forward
 * queries.
 */
#include "bytesearch.h"

#include "peimage.h"

#include <QCoreApplication>
#include <cstring>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Value 0–15 of a hexadecimal digit in either case, -1 for anything else; 'b' gives 11.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString invalidCharacter(QChar c)
{
    return QCoreApplication::translate("ByteSearch", "无效的十六进制字符: %1").arg(c);
}

BytePattern exactPattern(const QByteArray& bytes)
{
    // An all-0xFF mask makes every byte exact, so the Matcher's anchor covers the whole pattern.
    return BytePattern{bytes, QByteArray(bytes.size(), char(0xFF))};
}

// One pattern over one buffer. memmem does the scanning: it finds the
// longest run of exact bytes (the whole pattern when nothing is a wildcard),
// and only its hits are compared in full, so the cost follows glibc's, not a
// byte-by-byte loop's.
class Matcher {
public:
    Matcher(const PeImage& image, const BytePattern& pattern)
    {
        length = pattern.bytes.size();
        // With an empty file or no readable bytes, `data` stays null, usable() is false and
        // first() returns -1.
        const quint8* buffer = image.fileSize() > 0 ? image.bytesAt(0, quint64(image.fileSize())) : nullptr;
        if (!buffer || length == 0 || length > image.fileSize())
            return;
        data = buffer;
        // Starts a match can have: it must end inside the buffer.
        starts = image.fileSize() - length + 1;
        bytes = reinterpret_cast<const quint8*>(pattern.bytes.constData());
        mask = QByteArray(int(length), char(0xFF));
        // Mask bytes past the end of `pattern.mask` stay 0xFF; a mask longer than the pattern is
        // cut to its length.
        std::memcpy(mask.data(), pattern.mask.constData(), size_t(qMin<qint64>(pattern.mask.size(), length)));
        qint64 run = 0;
        for (qint64 i = 0; i < length; ++i) {
            // Tracks the longest run of exact bytes. Mask FF 00 FF FF gives runs 1, 0, 1, 2, so
            // anchor 2 and anchorLength 2. The strict `>` keeps the earliest of equal runs.
            run = quint8(mask[int(i)]) == 0xFF ? run + 1 : 0;
            if (run > anchorLength) {
                anchorLength = run;
                anchor = i - run + 1;
            }
        }
        exact = anchorLength == length;
    }

    bool usable() const { return data != nullptr; }
    qint64 startCount() const { return starts; }
    qint64 patternLength() const { return length; }

    // The first match starting in [low, high), -1 for none.
    qint64 first(qint64 low, qint64 high) const
    {
        low = qMax<qint64>(low, 0);
        high = qMin(high, starts);
        if (!data || low >= high)
            return -1;
        // No exact byte at all (an all-zero mask), so every start matches and the lowest one wins.
        if (anchorLength == 0)
            return low;
        const quint8* needle = bytes + anchor;
        const quint8* from = data + low + anchor;
        // The anchor of the last start allowed ends here.
        const quint8* end = data + high - 1 + anchor + anchorLength;
        while (from < end) {
            const void* hit = memmem(from, size_t(end - from), needle, size_t(anchorLength));
            if (!hit)
                return -1;
            const quint8* at = static_cast<const quint8*>(hit);
            const qint64 start = at - data - anchor;
            if (exact || matchesAt(start))
                return start;
            // Resuming one byte past the hit lets overlapping matches be found.
            from = at + 1;
        }
        return -1;
    }

private:
    bool matchesAt(qint64 start) const
    {
        const quint8* candidate = data + start;
        const auto* m = reinterpret_cast<const quint8*>(mask.constData());
        for (qint64 i = 0; i < length; ++i) {
            // XOR marks the bits that differ; the mask keeps only the exact positions, so wildcard
            // bytes never fail.
            if ((candidate[i] ^ bytes[i]) & m[i])
                return false;
        }
        return true;
    }

    const quint8* data = nullptr;
    qint64 starts = 0;
    qint64 length = 0;
    const quint8* bytes = nullptr;
    QByteArray mask;
    qint64 anchor = 0;
    qint64 anchorLength = 0;
    bool exact = false;
};

} // namespace

std::optional<BytePattern> hexPattern(const QString& text, QString* error)
{
    BytePattern pattern;
    int pending = -1; // the first digit of a pair, 16 for '?'
    bool anyExact = false;
    for (const QChar c : text) {
        // Whitespace is only allowed between pairs, so "4 D" is refused as an incomplete byte.
        if (c.isSpace()) {
            if (pending >= 0) {
                setError(error, QCoreApplication::translate("ByteSearch", "十六进制字节不完整"));
                return std::nullopt;
            }
            continue;
        }
        const bool wildcard = c == QLatin1Char('?');
        const int digit = wildcard ? 16 : hexDigit(c);
        if (digit < 0) {
            setError(error, invalidCharacter(c));
            return std::nullopt;
        }
        if (pending < 0) {
            pending = digit;
            continue;
        }
        // Half a byte cannot be a wildcard: "?4" and "4?" are refused.
        if ((pending == 16) != wildcard) {
            setError(error, invalidCharacter(QLatin1Char('?')));
            return std::nullopt;
        }
        // A wildcard byte is stored as 0, as BytePattern requires.
        pattern.bytes.append(wildcard ? char(0) : char(pending << 4 | digit));
        pattern.mask.append(wildcard ? char(0) : char(0xFF));
        anyExact = anyExact || !wildcard;
        pending = -1;
    }
    if (pending >= 0) {
        setError(error, QCoreApplication::translate("ByteSearch", "十六进制字节不完整"));
        return std::nullopt;
    }
    if (pattern.bytes.isEmpty()) {
        setError(error, QCoreApplication::translate("ByteSearch", "请输入要查找的内容"));
        return std::nullopt;
    }
    if (!anyExact) {
        setError(error, QCoreApplication::translate("ByteSearch", "至少需要一个确定的字节"));
        return std::nullopt;
    }
    return pattern;
}

std::optional<BytePattern> asciiPattern(const QString& text, QString* error)
{
    if (text.isEmpty()) {
        setError(error, QCoreApplication::translate("ByteSearch", "请输入要查找的内容"));
        return std::nullopt;
    }
    for (const QChar c : text) {
        // Every remaining character fits in one byte, so toLatin1 below loses nothing.
        if (c.unicode() > 0xFF) {
            setError(error, QCoreApplication::translate("ByteSearch", "不是单字节字符: %1").arg(c));
            return std::nullopt;
        }
    }
    return exactPattern(text.toLatin1());
}

std::optional<BytePattern> utf16Pattern(const QString& text, QString* error)
{
    if (text.isEmpty()) {
        setError(error, QCoreApplication::translate("ByteSearch", "请输入要查找的内容"));
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Low byte first gives UTF-16LE; a surrogate pair passes through as its two units.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return exactPattern(bytes);
}

qint64 findForward(const PeImage& image, const BytePattern& pattern, qint64 from)
{
    const Matcher matcher(image, pattern);
    // A negative `from` is clamped to 0 inside first().
    return matcher.first(from, matcher.startCount());
}

qint64 findBackward(const PeImage& image, const BytePattern& pattern, qint64 before)
{
    const Matcher matcher(image, pattern);
    if (!matcher.usable())
        return -1;
    // Forward searches over windows taken from the end: each window is read
    // once (and the pattern's length more), so a search that finds nothing
    // costs what a forward one does; a window holds many pages so that
    // memmem's start-up cost stays small against its scan.
    const qint64 window = qMax<qint64>(qint64(1) << 18, 4 * matcher.patternLength());
    // A match must start before `before` and still fit in the file.
    qint64 high = qMin(before, matcher.startCount());
    while (high > 0) {
        const qint64 low = qMax<qint64>(0, high - window);
        qint64 last = -1;
        // Collects the last match starting in the window; its bytes may run past `high` into the
        // window already searched.
        for (qint64 start = matcher.first(low, high); start >= 0; start = matcher.first(start + 1, high))
            last = start;
        if (last >= 0)
            return last;
        // The next window ends where this one began, so no start is tested twice.
        high = low;
    }
    return -1;
}

qint64 countMatches(const PeImage& image, const BytePattern& pattern)
{
    const Matcher matcher(image, pattern);
    qint64 count = 0;
    // Restarting at start + 1 counts overlapping matches.
    for (qint64 start = matcher.first(0, matcher.startCount()); start >= 0;
         start = matcher.first(start + 1, matcher.startCount()))
        ++count;
    return count;
}
