#pragma once

#include "headerfields.h"

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

class PeImage;

// One function of a delay-loaded DLL: its import name table (INT) entry and
// the slots of the same index in the DLL's address tables.
struct DelayImportFunction {
    quint64 intOffset = 0; // file offset of the INT entry
    quint64 intValue = 0;  // the INT entry as the file holds it
    bool byOrdinal = false;
    quint16 ordinal = 0;    // when byOrdinal
    bool nameFound = false; // the hint/name entry lies in the file (when not byOrdinal)
    quint16 hint = 0;
    QByteArray name;
    // The IAT slot; -1 when the table or this slot lies outside the file.
    qint64 iatOffset = -1;
    quint64 iatValue = 0;
    // The same slot of the bound IAT and of the unload table, when the
    // descriptor names those tables and the slot lies in the file.
    bool hasBoundValue = false;
    quint64 boundValue = 0;
    bool hasUnloadValue = false;
    quint64 unloadValue = 0;
};

// One IMAGE_DELAYLOAD_DESCRIPTOR and what it points at, read in the form its
// Attributes give: bit 0 set, its addresses are RVAs; clear, they are VAs
// (the form of Visual C++ 6), and so are the INT's name entries.
struct DelayImportDescriptor {
    quint64 offset = 0; // file offset of the descriptor
    bool usesRvas = true;
    bool nameFound = false; // the DLL name's address lies in the file
    QByteArray dllName;
    // The INT's address is below the image base (VA form), or lies in no
    // section: no function is read.
    bool nameTableOutside = false;
    // The INT leaves the file before its zero entry: the functions up to
    // there are listed.
    bool nameTableCut = false;
    // The IAT's address is 0, below the image base (VA form) or in no
    // section: no function has an IAT slot.
    bool addressTableOutside = false;
    // The descriptor names a bound IAT and an unload table (their fields are
    // not 0).
    bool hasBoundTable = false;
    bool hasUnloadTable = false;
    QVector<DelayImportFunction> functions;
    bool functionsTruncated = false; // stopped at a limit (see walklimits.h)
};

struct DelayImportWalk {
    bool present = false; // entry 13 of the data directory is not 0
    // File offset of the first descriptor; -1 when entry 13's RVA lies in
    // no section.
    qint64 firstOffset = -1;
    QVector<DelayImportDescriptor> descriptors; // up to, not including, the all-zero one
    // The array leaves the file before its all-zero descriptor.
    bool cut = false;
    // Stopped at kMaxDelayImportDescriptors or kMaxDelayImportFunctions.
    bool truncated = false;
};

// The descriptors from entry 13 to the all-zero one, each wholly inside the
// file, with their DLL names and functions. Every list is bounded by the
// limits in walklimits.h.
DelayImportWalk walkDelayImports(const PeImage& image);

// The RVA an address field or INT entry of the given form stands for: the
// value itself, or the VA less the image base. False for a VA below the
// image base or more than 4 GiB above it.
bool delayImportRva(const PeImage& image, bool usesRvas, quint64 address, quint32* rva);

// The eight fields of the descriptor at file offset `offset`, numbered
// `index` (not negative) in the ids: "DelayImport[0].Attributes", ...
// TimeDateStamp's note takes the time as "%1".
QVector<HeaderField> delayImportDescriptorFields(const PeImage& image, quint64 offset, int index);
