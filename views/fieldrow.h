#pragma once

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
    quint64 value = 0;    // a number the view keeps for its own later use
    QString valueToolTip; // what the value means (named flags), shown over the value cell
};
