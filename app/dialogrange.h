#pragma once

#include "filerange.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// "选择范围": the hex view selects the bytes from a start offset to an end
// offset (the last byte, included) or of a length, typed in hexadecimal as
// the pages write them ("0x" optional). A range that does not lie wholly in
// the file is refused with the reason and the dialog stays for another.
class DialogRange : public QDialog {
    Q_OBJECT
public:
    enum Kind { End, Length };

    explicit DialogRange(QWidget* parent = nullptr);

    // The file's size, and the range filled in at first (the selection).
    void setFile(quint64 fileSize, const FileRange& selected);

    // The range typed, or nothing with the reason in `reason`.
    static std::optional<FileRange> parse(const QString& start, const QString& endOrLength, Kind kind, quint64 fileSize,
                                          QString* reason);

signals:
    void chosen(quint64 offset, quint64 length);

private:
    void choose();

    quint64 fileSize = 0;
    QLineEdit* start = nullptr;
    QComboBox* kind = nullptr;
    QLineEdit* value = nullptr;
    QLabel* message = nullptr;
};
