#pragma once

#include "bytesearch.h"

#include <QDialog>

#include <functional>
#include <optional>

class PeImage;
class QComboBox;
class QLabel;
class QLineEdit;

// "查找": hexadecimal bytes (with ?? for any byte), ASCII or UTF-16 text,
// forward or backward from where the hex view stands, with the number of
// matches in the whole file.
class DialogFind : public QDialog {
    Q_OBJECT
public:
    explicit DialogFind(QWidget* parent = nullptr);

    // The image searched; none while the window shows none.
    void setImage(const PeImage* image);
    // Where the next search starts, asked before each search: forward from
    // it (past a match just shown there), backward before it.
    void setCursor(std::function<quint64()> where) { cursorOf = std::move(where); }

    // Looks for the pattern typed, forward or backward; false when nothing
    // was found or the pattern is refused (the reason is shown).
    bool find(bool forward);

    // Every match of the pattern typed, one line each: offset, section and
    // the bytes matched, separated by tabs; at most maxMatchesListed lines
    // and a last line saying the list was cut. Empty, with the reason shown,
    // for a pattern refused or found nowhere.
    QString matchesText();
    // "保存到文件…": asks for a file (never the opened PE file) and writes
    // matchesText() there in UTF-8.
    void saveMatches();

    // A pattern of one byte matches a large part of a file; past a million
    // lines nobody reads the list, and the find box reaches the rest.
    static constexpr int maxMatchesListed = 1 << 20;

signals:
    // A match of `length` bytes at `offset`.
    void found(quint64 offset, quint64 length);

private:
    std::optional<BytePattern> typedPattern();

    const PeImage* image = nullptr;
    std::function<quint64()> cursorOf;
    qint64 lastFound = -1; // the match last shown, passed over by the next search forward
    QComboBox* kind = nullptr;
    QLineEdit* pattern = nullptr;
    QLabel* message = nullptr;
};
