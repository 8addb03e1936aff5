#pragma once

#include "fieldrow.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class PeImage;
struct HeaderField;

// How the pages and qvpe write a field's number: the window's three display
// switches. One setting for the whole process, so every page, list and the
// command line write a value alike.
struct ValueStyle {
    bool prefix = false;    // "0x" before the digits
    bool fullBytes = false; // zero-padded to the field's width
    bool decimal = false;   // base 10 instead of 16
};

ValueStyle& valueStyle();

// A numeric field of `size` bytes written under the current style.
QString fieldValueText(quint64 value, int size);
// The same appended to `out` digit by digit, for pages of thousands of rows.
void appendFieldValueText(QString& out, quint64 value, int size);
// A signed field keeps its sign in every base (Qt would write a negative
// number in base 16 as its 64-bit two's complement).
QString signedFieldValueText(qint64 value, int size);
// A little-endian field of 1 to 8 bytes.
quint64 readField(const quint8* data, int size);

// A value typed for a field of `size` bytes, read as the pages read it: in
// hexadecimal ("0x" allowed), and only when it fits the field. On refusal
// `reason` says why ("不是16进制", "超出范围 概不保存").
struct TypedValue {
    bool ok = false;
    quint64 value = 0;
    QString reason;
};
TypedValue readTypedValue(const QString& text, int size);

// A flag word's note: `note` first, then the names of the set flags in
// brackets ("标志(块属性) [CNT_CODE | MEM_READ]"); `note` alone when no flag
// is set.
QString noteWithFlagNames(const QString& note, const QStringList& names);

// A row of a page: a name, the value as shown, its width and bytes in the
// image buffer, and a note.
FieldRow* makeRow(const QString& name, const QString& valueText, qint32 size, const quint8* data, const QString& note,
                  quint64 value = 0);
// A line of the page's own, in the name column only.
FieldRow* makeNotice(const QString& text, int depth = 0);
// The row of a described field of `image`: its id, its value written under
// the current style (signed fields with their sign), its translated note and
// what its value means.
FieldRow* makeFieldRow(const PeImage& image, const HeaderField& field);
