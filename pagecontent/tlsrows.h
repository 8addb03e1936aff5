#pragma once

#include "fieldrow.h"

class PeImage;

// The TLS page: the directory's six fields (the addresses are VAs, 8 bytes in
// PE32+), then one row per callback of the array it points at
// ("CallBack[0]"), with the callback's RVA, file offset and section in the
// note, and a notice when the array was cut. A file without TLS gets one
// notice.
FieldRowList* tlsRows(const PeImage& image);
