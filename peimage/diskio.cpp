#include "diskio.h"

#include <QCoreApplication>
#include <QTextCodec>

#include <cerrno>
#include <cstring>

namespace {

constexpr ushort kEscapeBase = 0xDC00;

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence `lead` starts and the range its second
// byte must lie in (which rules out overlong forms, surrogates and code
// points past U+10FFFF); 0 when `lead` starts none.
int sequenceLength(uchar lead, uchar* low, uchar* high)
{
    *low = 0x80;
    *high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            *low = 0xA0;
        else if (lead == 0xED)
            *high = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            *low = 0x90;
        else if (lead == 0xF4)
            *high = 0x8F;
        return 4;
    }
    return 0;
}

// How many of the `available` bytes at `bytes` form a valid sequence, or
// the start of one that is cut short: `complete` tells which.
int validPrefix(const uchar* bytes, int available, bool* complete)
{
    uchar low;
    uchar high;
    const int length = sequenceLength(bytes[0], &low, &high);
    *complete = false;
    if (length == 0)
        return 0;
    int valid = 1;
    for (; valid < length && valid < available; ++valid) {
        const uchar byte = bytes[valid];
        if (valid == 1 ? byte < low || byte > high : !isContinuation(byte))
            return 0;
    }
    *complete = valid == length;
    return valid;
}

// UTF-8 with every byte that is not part of a valid sequence kept as a lone
// surrogate (as Python's "surrogateescape" does), for file names. Stateful
// like Qt's own codecs: a sequence cut at the end of a block waits for the
// next one.
class LosslessUtf8Codec : public QTextCodec {
public:
    QByteArray name() const override { return QByteArrayLiteral("UTF-8 (lossless file names)"); }
    // Not 106 (UTF-8): a lookup by MIB number finds Qt's own codec.
    int mibEnum() const override { return -106; }

protected:
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override
    {
        QByteArray joined;
        if (state && state->remainingChars > 0) {
            for (int i = 0; i < state->remainingChars; ++i)
                joined.append(char(state->state_data[i]));
            joined.append(in, length);
            state->remainingChars = 0;
            in = joined.constData();
            length = joined.size();
        }
        const auto* bytes = reinterpret_cast<const uchar*>(in);
        QString out;
        out.reserve(length);
        int i = 0;
        while (i < length) {
            const uchar lead = bytes[i];
            if (lead < 0x80) {
                out.append(QChar(lead));
                ++i;
                continue;
            }
            bool complete = false;
            const int valid = validPrefix(bytes + i, length - i, &complete);
            if (complete) {
                uint code = lead & (valid == 2 ? 0x1F : valid == 3 ? 0x0F : 0x07);
                for (int k = 1; k < valid; ++k)
                    code = (code << 6) | (bytes[i + k] & 0x3F);
                if (code > 0xFFFF) {
                    out.append(QChar::highSurrogate(code));
                    out.append(QChar::lowSurrogate(code));
                } else {
                    out.append(QChar(ushort(code)));
                }
                i += valid;
                continue;
            }
            if (state && valid > 0 && i + valid == length) {
                // Cut at the end of this block: the rest comes with the next.
                for (int k = 0; k < valid; ++k)
                    state->state_data[k] = bytes[i + k];
                state->remainingChars = valid;
                break;
            }
            out.append(QChar(ushort(kEscapeBase + lead)));
            ++i;
        }
        return out;
    }

    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override
    {
        QString joined;
        if (state && state->remainingChars > 0) {
            joined = QChar(ushort(state->state_data[0])) + QString(in, length);
            state->remainingChars = 0;
            in = joined.constData();
            length = joined.size();
        }
        QByteArray out;
        out.reserve(length);
        for (int i = 0; i < length; ++i) {
            const ushort unit = in[i].unicode();
            if (unit < 0x80) {
                out.append(char(unit));
            } else if (unit < 0x800) {
                out.append(char(0xC0 | (unit >> 6)));
                out.append(char(0x80 | (unit & 0x3F)));
            } else if (QChar::isHighSurrogate(unit)) {
                if (i + 1 < length && QChar::isLowSurrogate(in[i + 1].unicode())) {
                    const uint code = QChar::surrogateToUcs4(unit, in[i + 1].unicode());
                    out.append(char(0xF0 | (code >> 18)));
                    out.append(char(0x80 | ((code >> 12) & 0x3F)));
                    out.append(char(0x80 | ((code >> 6) & 0x3F)));
                    out.append(char(0x80 | (code & 0x3F)));
                    ++i;
                } else if (state && i + 1 == length) {
                    // Its low half may come with the next block.
                    state->state_data[0] = unit;
                    state->remainingChars = 1;
                } else {
                    out.append('?');
                }
            } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
                out.append(char(unit - kEscapeBase));
            } else if (QChar::isLowSurrogate(unit)) {
                out.append('?');
            } else {
                out.append(char(0xE0 | (unit >> 12)));
                out.append(char(0x80 | ((unit >> 6) & 0x3F)));
                out.append(char(0x80 | (unit & 0x3F)));
            }
        }
        return out;
    }
};

} // namespace

void useLosslessFileNames()
{
    // Codecs register themselves and live as long as the process.
    static LosslessUtf8Codec* const codec = new LosslessUtf8Codec;
    QTextCodec::setCodecForLocale(codec);
}

QString systemReason(int errorNumber)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("PeImage", "权限不足");
    case ENOENT:
        return QCoreApplication::translate("PeImage", "文件不存在");
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("PeImage", "磁盘空间不足");
    case EROFS:
        return QCoreApplication::translate("PeImage", "文件系统只读");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}
