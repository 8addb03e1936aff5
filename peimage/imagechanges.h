#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

// What a PeImage tells its listeners after its bytes changed. The image owns
// one; pages, dialogs and the document connect to it. No widget is known here.
class ImageChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The bytes at file offset `offset` were overwritten in place; `before`
    // holds what they were (its size is the length written), `what` names
    // the field when the writer said. The buffer and its size are those of
    // before.
    void bytesWritten(quint64 offset, const QByteArray& before, const QString& what);
    // A structural edit is done, undone or made again: the buffer may be
    // another one, of another size, and the headers were parsed again.
    // Whatever was read before is to be read again.
    void structureChanged();
};
