#pragma once

#include <QVector>

class PeImage;

// The TLS directory of an image and the callbacks it lists.
struct TlsWalk {
    // File offset of the TLS directory; -1 when the image has none (entry 9
    // is 0) and when its RVA lies in no section or the directory leaves the
    // file, which `present` tells apart.
    qint64 directoryOffset = -1;
    bool present = false;
    struct Callback {
        quint64 offset = 0;  // file offset of the array entry
        quint64 address = 0; // the callback's VA
    };
    // The array at AddressOfCallBacks up to its zero entry, each entry
    // wholly inside the file; empty when the array's VA is 0 or lies in no
    // section.
    QVector<Callback> callbacks;
    bool truncated = false; // stopped at kMaxTlsCallbacks
};

TlsWalk walkTls(const PeImage& image);
