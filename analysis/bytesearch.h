#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class PeImage;

// What the find box looks for: `bytes` where `mask` is 0xFF, any byte where
// it is 0 (the byte of `bytes` there is then 0). A mask shorter than `bytes`
// leaves the bytes past its end exact.
struct BytePattern {
    QByteArray bytes;
    QByteArray mask;
};

// "4D5A", "4d 5a ?? 00": hexadecimal byte pairs, spaces between pairs
// optional, "??" any byte. Nothing, with the reason in `error`, for a pair
// cut short, a character that is not a hexadecimal digit, an empty text and
// a text of wildcards only (which would match everywhere).
std::optional<BytePattern> hexPattern(const QString& text, QString* error = nullptr);
// The text's Latin-1 bytes, case as typed; nothing for an empty text and for
// a character that has no Latin-1 byte.
std::optional<BytePattern> asciiPattern(const QString& text, QString* error = nullptr);
// The text in UTF-16LE, case as typed; nothing for an empty text.
std::optional<BytePattern> utf16Pattern(const QString& text, QString* error = nullptr);

// Searches the file's bytes, whatever the sections say; a match lies wholly
// inside the file. Offsets of the first byte of a match, -1 for none.
//
// The first match starting at or after `from`.
qint64 findForward(const PeImage& image, const BytePattern& pattern, qint64 from);
// The last match starting before `before`.
qint64 findBackward(const PeImage& image, const BytePattern& pattern, qint64 before);
// Every position a match starts at, overlapping ones too ("AAAA" twice in
// "AAAAA").
qint64 countMatches(const PeImage& image, const BytePattern& pattern);
