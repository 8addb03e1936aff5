/*
 * Formats header-field values under one process-wide display style, reads little-endian fields and
 * typed hexadecimal input, and builds the FieldRow objects that pages show. The three formatters
 * read valueStyle() on every call, so a changed switch affects only rows built afterwards.
 * makeFieldRow joins the pieces: it reads a field from the image, formats it, and wraps it with
 * makeRow together with its bytes, translated note and meaning.
 */
#include "valuetext.h"

#include "fieldmeaning.h"
#include "headerfields.h"
#include "peimage.h"
#include "textlist.h"

#include <QCoreApplication>

#include <cstring>

ValueStyle& valueStyle()
{
    // A function-local static: one instance, created on first use and shared by every caller, who
    // may change its switches through the returned reference.
    static ValueStyle style;
    return style;
}

QString fieldValueText(quint64 value, int size)
{
    const ValueStyle& style = valueStyle();
    const QString format = style.prefix ? QStringLiteral("0x%1") : QStringLiteral("%1");
    // The field width counts digits, two per byte, in either base: a 4-byte field with fullBytes
    // pads 0x1F to "0000001F"; a width of 0 adds no padding.
    const int width = style.fullBytes ? 2 * size : 0;
    return format.arg(value, width, style.decimal ? 10 : 16, QLatin1Char('0'));
}

void appendFieldValueText(QString& out, quint64 value, int size)
{
    const ValueStyle& style = valueStyle();
    if (style.prefix)
        out += QLatin1String("0x");
    const int width = style.fullBytes ? 2 * size : 0;
    if (!style.decimal) {
        appendHex(out, value, width);
        return;
    }
    // The decimal path pads after the fact: it notes where the digits start (after any "0x"),
    // appends them, and inserts the missing zeros there, so value 42 in a 2-byte field becomes
    // "0042".
    const int start = out.size();
    appendDecimal(out, value);
    const int digits = out.size() - start;
    if (digits < width)
        out.insert(start, QString(width - digits, QLatin1Char('0')));
}

QString signedFieldValueText(qint64 value, int size)
{
    if (value >= 0)
        return fieldValueText(quint64(value), size);
    // The sign counts in the field width, as in the decimal form.
    const ValueStyle& style = valueStyle();
    const QString format = style.prefix ? QStringLiteral("0x%1") : QStringLiteral("%1");
    const int width = style.fullBytes ? 2 * size : 0;
    // Negating in unsigned arithmetic gives the magnitude even for the most negative qint64, where
    // negating in qint64 would overflow; -5 gives 5.
    const QString magnitude = QString::number(0 - quint64(value), style.decimal ? 10 : 16);
    // The sign takes one place of the width: a 4-byte field with fullBytes writes -5 in base 16 as
    // "-0000005".
    return format.arg(QLatin1Char('-') + magnitude.rightJustified(width - 1, QLatin1Char('0')));
}

quint64 readField(const quint8* data, int size)
{
    quint64 value = 0;
    // Only the first 8 bytes are copied into a zeroed value; a null pointer or a size of 0 or less
    // gives 0.
    if (data && size > 0)
        std::memcpy(&value, data, size_t(qMin(size, 8)));
    return value;
}

TypedValue readTypedValue(const QString& text, int size)
{
    TypedValue typed;
    bool ok = false;
    typed.value = text.toULongLong(&ok, 16);
    if (!ok) {
        typed.reason = QCoreApplication::translate("FieldEdit", "不是16进制");
        return typed;
    }
    // Size 8 accepts any value and is tested apart, since shifting 1 by 64 bits is undefined; size
    // 2 accepts up to 0xFFFF, size 0 only 0, and a negative size or one above 8 nothing.
    const bool fits = size >= 0 && size <= 8 && (size == 8 || typed.value < (quint64(1) << (8 * size)));
    if (!fits) {
        typed.reason = QCoreApplication::translate("FieldEdit", "超出范围 概不保存");
        return typed;
    }
    typed.ok = true;
    return typed;
}

QString noteWithFlagNames(const QString& note, const QStringList& names)
{
    if (names.isEmpty())
        return note;
    // A note that is only blank (" ") or ends in one takes no second blank.
    const QString gap = note.isEmpty() || note.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral(" ");
    // Flag names are joined with " | ": note "Flags" and names {A, B} give "Flags [A | B]".
    return note + gap + QLatin1Char('[') + names.join(QStringLiteral(" | ")) + QLatin1Char(']');
}

FieldRow* makeRow(const QString& name, const QString& valueText, qint32 size, const quint8* data, const QString& note,
                  quint64 value)
{
    // The row is allocated with new and handed to the caller with no other owner here.
    auto* row = new FieldRow;
    row->name = name;
    row->valueText = valueText;
    row->size = size;
    row->data = data;
    row->note = note;
    row->value = value;
    return row;
}

FieldRow* makeNotice(const QString& text, int depth)
{
    // A notice carries no value, no bytes and a size of 0, so it has nothing to edit.
    FieldRow* row = makeRow(text, QString(), 0, nullptr, QString());
    row->depth = depth;
    row->notice = true;
    return row;
}

FieldRow* makeFieldRow(const PeImage& image, const HeaderField& field)
{
    // Rows wider than a number show their first four bytes.
    const int shownSize = field.size > 8 ? 4 : field.size;
    const quint64 value = readFieldValue(image, field);
    // A signed value is taken from its low 32 bits and sign-extended, so 0xFFFFFFFE is shown as
    // -2.
    const QString text = field.isSigned ? signedFieldValueText(qint64(qint32(quint32(value))), shownSize)
                                        : fieldValueText(value, shownSize);
    FieldRow* row =
        makeRow(QString::fromUtf8(field.name), text, field.size, image.bytesAt(field.offset, quint64(field.size)),
                QCoreApplication::translate("HeaderFields", field.note), value);
    row->id = field.id;
    row->valueToolTip = fieldValueMeaning(image, field);
    return row;
}
