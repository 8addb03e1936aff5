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
