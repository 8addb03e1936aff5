#pragma once

#include <QObject>
#include <QtGlobal>

// What a PeImage tells its listeners after its bytes changed. The image owns
// one; pages, dialogs and the document connect to it. No widget is known here.
class ImageChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // `length` bytes at file offset `offset` were overwritten in place; the
    // buffer, its size and the parse results are those of before.
    void bytesWritten(quint64 offset, quint64 length);
    // A structural edit is done: the buffer may be another one, of another
    // size, and the headers were parsed again. Whatever was read before is
    // to be read again.
    void structureChanged();
};
