/*
 * A base for lists shown as plain text, plus fast hexadecimal and decimal writers. text and
 * appendText are each written in terms of the other, so a list overriding one of them gets both.
 * The number helpers write digits straight into the output string, and the list variants zero-fill
 * only when the style shows full bytes.
 */
#include "textlist.h"

#include "valuetext.h"

TextList::TextList(const PeImage* image, QStringList headers, int columns)
    : source(image), labels(std::move(headers)), columns(columns < 0 ? labels.size() : columns)
{
}

TextList::~TextList() = default;

QString TextList::header(int column) const
{
    // Columns past the labels are numbered from 1: column 3 with two labels gives "4".
    return column < labels.size() ? labels[column] : QString::number(column + 1);
}

CellTips TextList::tips(int row, int column) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    return {};
}

bool TextList::range(int row, FileRange* range) const
{
    Q_UNUSED(row);
    Q_UNUSED(range);
    return false;
}

bool TextList::editable(int row, int column) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    return true;
}

ListReader& TextList::reader() const
{
    if (!listReader)
        listReader.reset(new ListReader(*source));
    return *listReader;
}

QString TextList::text(int row, int column) const
{
    // The cell is built through appendText. An append that left the string null still yields an
    // empty, non-null cell.
    QString text;
    if (!appendText(row, column, text))
        return QString();
    // A cell, even an empty one.
    return text.isNull() ? QStringLiteral("") : text;
}

bool TextList::appendText(int row, int column, QString& out) const
{
    // The text path, for lists that override text rather than appendText.
    const QString cell = text(row, column);
    if (cell.isNull())
        return false;
    out += cell;
    return true;
}

int TextList::textWidth(int row, int column) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    return -1;
}

int hexWidth(quint64 value, int digits)
{
    // Counts hex digits, at least one for zero: 0x1a3 needs 3, so hexWidth(0x1a3, 8) is 8 and
    // hexWidth(0x1a3, 2) is 3. The zero fill is capped at 64.
    int used = 1;
    for (value >>= 4; value; value >>= 4)
        ++used;
    return qMax(used, qMin(digits, 64));
}

int listHexWidth(quint64 value, int digits)
{
    return hexWidth(value, valueStyle().fullBytes ? digits : 0);
}

void appendHex(QString& out, quint64 value, int digits)
{
    static const char16_t hexDigits[] = u"0123456789abcdef";
    // Written in place, from the last digit back.
    const int width = hexWidth(value, digits);
    const int at = out.size();
    out.resize(at + width);
    // The pointer starts one past the last digit and writes backward, so no reversal is needed.
    auto* to = reinterpret_cast<char16_t*>(out.data()) + at + width;
    for (int i = 0; i < width; ++i) {
        *--to = hexDigits[value & 0xF];
        value >>= 4;
    }
}

QString hexString(quint64 value, int digits)
{
    QString text;
    appendHex(text, value, digits);
    return text;
}

void appendListHex(QString& out, quint64 value, int digits)
{
    appendHex(out, value, valueStyle().fullBytes ? digits : 0);
}

QString listHexString(quint64 value, int digits)
{
    return hexString(value, valueStyle().fullBytes ? digits : 0);
}

void appendDecimal(QString& out, quint64 value)
{
    // 24 characters hold the 20 digits of the largest quint64.
    char16_t text[24];
    char16_t* const end = text + 24;
    char16_t* at = end;
    do {
        *--at = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value);
    out.append(reinterpret_cast<const QChar*>(at), int(end - at));
}

QString decimalString(quint64 value)
{
    QString text;
    appendDecimal(text, value);
    return text;
}

void appendUtf8(QString& out, const char* data, int size)
{
    for (int i = 0; i < size; ++i) {
        // Any byte of 0x80 or above means a full UTF-8 decode; pure ASCII is appended as Latin-1.
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            out += QString::fromUtf8(data, size);
            return;
        }
    }
    out += QLatin1String(data, size);
}
