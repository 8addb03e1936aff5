#pragma once

#include "fieldrow.h"

class PeImage;

// The Rich header page: where it starts, its key with whether the key is the
// checksum the linker would write for these bytes, then one row per (product
// ID, build, count) entry and a notice when the list was cut. A file without
// one (any not linked by Microsoft's linker) gets one notice.
FieldRowList* richHeaderRows(const PeImage& image);
