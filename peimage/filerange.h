#pragma once

#include <QtGlobal>

// A run of file bytes, [offset, offset + length).
struct FileRange {
    quint64 offset = 0;
    quint64 length = 0;
    bool operator==(const FileRange& other) const { return offset == other.offset && length == other.length; }
};
