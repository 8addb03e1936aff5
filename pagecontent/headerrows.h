#pragma once

#include "fieldrow.h"

class PeImage;
struct HeaderField;

// The rows of the header pages, as the window shows them and qvpe prints them.
// Each list is empty when the image lacks the structure.

// The summary page: path, size, signatures, machine, entry point and the
// layout, each value written in hexadecimal with its meaning.
FieldRowList* summaryRows(const PeImage& image);

// One row per described field (the DOS, file and optional headers).
FieldRowList* headerFieldRows(const PeImage& image, const QVector<HeaderField>& fields);

// The data directory entries under the optional header's DataDirectory row
// (depth 1): each named entry's VirtualAddress, in hexadecimal, with a note
// giving its size and section, and its Size field under it (depth 2).
FieldRowList* dataDirectoryRows(const PeImage& image);

// The section table: per section its name (as "[text]"), nine numeric fields
// and blank separator rows, sectionRowsPerEntry rows a section; a last row
// says when the table is longer than the page shows.
constexpr int sectionRowsPerEntry = 13;
constexpr int sectionFieldRows = 10; // rows 10 to 12 of each group are blank
FieldRowList* sectionRows(const PeImage& image);
// The sections the page shows (at most kMaxSectionsShown), and the rows of
// section `k` appended to `list`.
int shownSectionCount(const PeImage& image);
void appendSectionRows(const PeImage& image, int k, FieldRowList* list);

// The export directory; the notes name the DLL and the time.
FieldRowList* exportDirectoryRows(const PeImage& image);
