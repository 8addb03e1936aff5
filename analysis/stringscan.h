#pragma once

#include <QString>
#include <QVector>

class PeImage;

// One run of printable characters (0x20 to 0x7E and tab) in the file.
struct FoundString {
    quint32 offset = 0;     // file offset of its first byte
    quint32 byteLength = 0; // bytes the run takes in the file, two a character in UTF-16
    bool utf16 = false;     // UTF-16LE: each character followed by a zero byte
    QString text;           // cut at kMaxFoundStringText characters (walklimits.h)
    int section = 0;        // 1-based section whose raw data holds `offset`, 0 for none
};

struct StringScan {
    QVector<FoundString> strings; // in file order
    bool truncated = false;       // stopped at kMaxStringsListed, or at 4 GiB
};

// Every run of at least `minLength` characters (below 1 taken as 1), ASCII
// or UTF-16LE. A run read as UTF-16 is not also listed as its single ASCII
// characters; where the two readings overlap, the UTF-16 one wins.
StringScan scanStrings(const PeImage& image, int minLength);
