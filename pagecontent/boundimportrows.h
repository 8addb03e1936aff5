#pragma once

#include "fieldrow.h"

class PeImage;

// The bound import page: per descriptor a row named by its module name's
// offset, with its three fields under it (depth 1), the module name and time
// in the notes; a notice when the list was cut. Values never show the "0x"
// prefix. Empty when the image has no bound imports.
FieldRowList* boundImportRows(const PeImage& image);
