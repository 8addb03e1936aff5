#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One row of a structure page: a field's name, its value as shown, its width
// and place in the image buffer, and a note. Set once when the row is made;
// an edit writes the image, never the row.
struct FieldRow {
    QString name;
    QString valueText;
    qint32 size = 0;              // bytes in the image; 0 for rows not backed by image bytes
    const quint8* data = nullptr; // first byte of the field inside the image buffer; read only: edits
                                  // are written through the image
    QString note;
    quint64 value = 0;    // the number the value text writes, where the row has one
    QString valueToolTip; // what the value means (named flags), shown over the value cell
    QString id;           // the described field's identifier ("DOS.e_lfanew"); empty for other rows
    int depth = 0;        // 0 for a row of the page, 1 for a row under the row before it, and so on
    bool notice = false;  // a line of the page's own (a list cut short, a table missing): a name only
    // The value text is hexadecimal whatever the display style (a data
    // directory entry's address).
    bool valueAlwaysHex = false;
};

// A page's rows in the order it shows them; whoever builds the list owns the
// rows.
using FieldRowList = QList<FieldRow*>;
