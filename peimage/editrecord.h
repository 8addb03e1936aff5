#pragma once

#include "editresult.h"
#include "imagebuffer.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

// What one structural edit changed, in the order of the changes: the previous
// bytes of a range written in place, a buffer the edit replaced (kept whole,
// with its life), or a gap opened at `offset` by growing the buffer in place.
// Played backwards it puts the image back as the edit found it.
struct JournalStep {
    enum Kind { Overwrote, Replaced, Grew };
    Kind kind = Overwrote;
    quint64 offset = 0;
    QByteArray before;  // Overwrote: the bytes at `offset`
    ImageBuffer buffer; // Replaced: the previous buffer and its life
    std::shared_ptr<const void> life;
    qint64 size = 0; // Grew: the size before
    quint64 gap = 0; // Grew: bytes opened at `offset`
};

// A done structural edit as the image hands it to whoever keeps a history:
// what it changed, and how to make it again. PeImage::undoEdit() puts the
// image back before it, PeImage::redoEdit() makes it again on those bytes.
class EditRecord {
public:
    // What the edit was, for a history's texts ("新增节 .newSec").
    QString text() const { return description; }
    // Bytes the record holds: previous buffers and overwritten ranges.
    quint64 cost() const;

private:
    friend class PeImage;

    QString description;
    std::function<EditResult()> edit;
    std::vector<JournalStep> journal;
};
