#pragma once

#include <QDialog>

class PeImage;
class QComboBox;
class QLabel;
class QLineEdit;

// "转到": a VA, RVA or file offset, in hexadecimal as the pages write
// addresses; the window shows its byte in the hex view. An address with no
// byte in the file says "不在文件中" and the dialog stays for another.
class DialogGoto : public QDialog {
    Q_OBJECT
public:
    explicit DialogGoto(QWidget* parent = nullptr);

    // The image addresses are placed in; none while the window shows none.
    void setImage(const PeImage* image);

signals:
    // The address typed lies at file offset `offset`.
    void found(quint64 offset);

private:
    void go();

    const PeImage* image = nullptr;
    QComboBox* kind = nullptr;
    QLineEdit* address = nullptr;
    QLabel* message = nullptr;
};
