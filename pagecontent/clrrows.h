#pragma once

#include "fieldrow.h"

class PeImage;

// The CLR header page of a .NET assembly: its nineteen fields (Flags named in
// the note), then the metadata root (signature, version, the runtime version
// string) and one row per stream with its offset. A file without the header
// gets one notice.
FieldRowList* clrRows(const PeImage& image);
