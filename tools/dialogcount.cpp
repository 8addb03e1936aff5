#include "dialogcount.h"

#include "peimage.h"

DialogCount::DialogCount(QWidget* parent, PeImage* image) : QDialog(parent), image(image) {}

void DialogCount::loadReference() {}
