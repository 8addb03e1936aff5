#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

class PeImage;

// The Rich header Microsoft's linker leaves in the DOS stub: "DanS", three
// padding DWORDs, one (product ID << 16 | build, count) pair per tool and
// build that made the image's objects, then "Rich" and the key every other
// DWORD is XOR-ed with. The key is a checksum of the DOS header, the stub
// before "DanS" and the pairs, so an edit of any of them shows.
struct RichHeader {
    bool present = false;
    quint64 dansOffset = 0; // where the header starts
    quint64 richOffset = 0; // where "Rich" is; the key follows
    quint32 key = 0;
    // The checksum as the linker computes it over the bytes as they are.
    quint32 computedChecksum = 0;
    bool checksumMatches() const { return key == computedChecksum; }
    bool paddingClear = true; // the three DWORDs after "DanS" decode to 0

    struct Entry {
        quint64 offset = 0; // file offset of the pair
        quint16 productId = 0;
        quint16 build = 0;
        quint32 count = 0;
    };
    QVector<Entry> entries;
    bool truncated = false; // stopped at kMaxRichEntries (the checksum counts every pair)
};

// Finds the first "Rich" between the end of the DOS header (0x40) and
// e_lfanew, followed there by its key, and "DanS" before it (XOR-ed with the
// key, DWORD-aligned to "Rich", with room for the padding). Not present when
// any of that is missing.
RichHeader readRichHeader(const PeImage& image);

// The tool a product ID stands for ("Utc1900_C"), empty when unknown.
QString richProductName(quint16 productId);
