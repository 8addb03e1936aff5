#pragma once

#include "fieldrow.h"

class PeImage;

// The load configuration page: the fields its Size covers, in the image's
// layout, then the lists it points at, each a row ("SEH处理函数表" for PE32,
// "CFG函数表") with its entries under it (depth 1), each an RVA with the file
// offset and section of the code it names, and notices for entries outside
// the file and a cut list. A file without a load configuration gets one
// notice.
FieldRowList* loadConfigRows(const PeImage& image);
