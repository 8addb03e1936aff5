#pragma once

#include <QVector>

class PeImage;

struct BoundImportWalk {
    QVector<quint32> offsets;  // file offset of each IMAGE_BOUND_IMPORT_DESCRIPTOR
    bool truncated = false;    // stopped at kMaxBoundImportDescriptors
};

// The bound import descriptors from the start of the directory, while
// OffsetModuleName and TimeDateStamp are both non-zero, stepping over each
// descriptor's forwarder references. Each listed descriptor lies wholly
// inside the file.
BoundImportWalk walkBoundImports(const PeImage& image);
