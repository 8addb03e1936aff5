#include "frametool.h"

#include "peimage.h"

FrameTool::FrameTool(QWidget* parent, PeImage* image) : QFrame(parent), image(image) {}
