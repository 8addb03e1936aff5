#pragma once

#include "stringscan.h"

#include <QDialog>

class PeImage;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;
class StringListModel;

// "字符串列表": the file's ASCII and UTF-16 strings of a settable least
// length with their offsets and sections, filtered by what they contain;
// pressing one shows its bytes in the hex view.
class DialogStrings : public QDialog {
    Q_OBJECT
public:
    static constexpr int defaultMinLength = 4;

    explicit DialogStrings(QWidget* parent = nullptr);
    ~DialogStrings() override;

    // Lists `image`'s strings (none while the window shows none). The list
    // is made again when the least length changes; an image changed in
    // place is listed again by calling this once more.
    void setImage(const PeImage* image);
    int shownCount() const;

    // The rows shown, one line each, columns separated by tabs (a tab in a
    // string written as \t); what "保存到文件…" writes.
    QString listText() const;
    // "保存到文件…": asks for a file (never the opened PE file) and writes
    // listText() there in UTF-8.
    void saveList();

signals:
    // The string pressed: `length` bytes at `offset`.
    void found(quint64 offset, quint64 length);

private:
    void scan();
    void filter();

    const PeImage* image = nullptr;
    QSpinBox* minLength = nullptr;
    QLineEdit* filterText = nullptr;
    QLabel* count = nullptr;
    QTableView* table = nullptr;
    StringListModel* model = nullptr;
};
