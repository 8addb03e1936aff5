#pragma once

#include "fieldrow.h"

class PeImage;

// The debug directory page: per entry a row ("调试项 0: CODEVIEW"), under it
// (depth 1) its eight described fields, then what its data holds (the PDB
// path, GUID and age of a CodeView record, a REPRO hash, the
// EX_DLLCHARACTERISTICS flags, POGO records, VC_FEATURE counts) and a notice
// when its POGO list stopped at the limit; after the entries, notices for an
// odd directory size, entries outside the file and a cut list. A file without
// a debug directory gets one notice.
FieldRowList* debugRows(const PeImage& image);
