#pragma once

#include <QDialog>

class PeImage;

// The address calculator of one image.
class DialogCount : public QDialog {
    Q_OBJECT
public:
    DialogCount(QWidget* parent, PeImage* image);

    // Reloads the values every conversion is checked against.
    void loadReference();

private:
    PeImage* image = nullptr;
};
