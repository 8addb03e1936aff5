#pragma once

#include <QFrame>

class PeImage;

// The tools panel of one image, placed on the window's tool page.
class FrameTool : public QFrame {
    Q_OBJECT
public:
    FrameTool(QWidget* parent, PeImage* image);

private:
    PeImage* image = nullptr;
};
