#pragma once

#include "listreader.h"

#include <QByteArray>
#include <QVector>

class PeImage;

// Where a run of import descriptors ends. The pages list descriptors while
// Name and OriginalFirstThunk are set; the loader reads them while Name and
// FirstThunk are set, and edits that move or extend the table follow the
// loader so that tables using only FirstThunk survive.
enum class ImportRunEnd {
    AtNoNameOrOriginalFirstThunk,
    AtNoNameOrFirstThunk,
};

struct ImportDescriptorWalk {
    QVector<quint32> offsets; // file offset of each descriptor of the run
    quint32 endOffset = 0;    // file offset of the descriptor that ends the run
    bool endInside = false;   // that descriptor lies wholly inside the file
    bool truncated = false;   // stopped at kMaxImportDescriptors
};

// The descriptors from the image's first one, each wholly inside the file,
// until the first descriptor that ends the run by `end`.
ImportDescriptorWalk walkImportDescriptors(const PeImage& image, ImportRunEnd end);

struct ThunkWalk {
    quint32 tableOffset = 0;  // file offset of entry 0
    int entrySize = 4;        // 4 for PE32, 8 for PE32+
    QVector<quint64> entries; // up to, not including, the zero entry
    bool truncated = false;   // stopped at kMaxThunksPerDll
};

// The thunk array at `tableRva` (an import name table or an IAT), read with
// the image's entry size until a zero entry or the end of the file. An RVA in
// no section reads from the start of the file, as the address rules say.
ThunkWalk walkThunks(const PeImage& image, quint32 tableRva);

// An entry imports by ordinal when its top bit is set (bit 31 in PE32, bit 63
// in PE32+). The ordinal is the low 16 bits.
bool thunkIsOrdinal(quint64 entry, int entrySize);
quint16 thunkOrdinal(quint64 entry);

struct ImportByName {
    bool found = false; // false when the RVA lies in no section
    quint16 hint = 0;
    QByteArray name;
};

// The IMAGE_IMPORT_BY_NAME a by-name entry points at (its low 32 bits).
ImportByName importByName(const PeImage& image, quint64 entry);
// The same, translated and read through `reader`: for every entry of a list.
ImportByName importByName(const PeImage& image, ListReader& reader, quint64 entry);

// Where the IMAGE_IMPORT_BY_NAME of each entry of `walk` lies and how much of
// its name a list shows, measured in order through `reader` as importByName
// would read them one after the other, without copying a name.
struct ImportNameSpan {
    quint32 offset = 0; // file offset of the hint; 0: by ordinal, or no hint in the file
    ListReader::NameSpan name;
};
QVector<ImportNameSpan> importNameSpans(const PeImage& image, ListReader& reader, const ThunkWalk& walk);
