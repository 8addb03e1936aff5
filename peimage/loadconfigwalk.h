#pragma once

#include "headerfields.h"

#include <QStringList>
#include <QVector>
#include <QtGlobal>

class PeImage;

// A list the load configuration points at: an address (a VA) and a count,
// both fields of the structure.
struct LoadConfigTable {
    // The structure covers both fields and the address is not 0.
    bool present = false;
    quint64 address = 0;
    quint64 declaredCount = 0;
    // File offset of the first entry; -1 when the address lies in no section.
    qint64 offset = -1;
    int entrySize = 4;
    struct Entry {
        quint64 offset = 0; // file offset of the entry
        quint32 rva = 0;
        quint8 flags = 0; // the first byte after the RVA, when entries have one
    };
    QVector<Entry> entries;
    // Entries the count names that leave the file.
    quint64 entriesOutsideFile = 0;
    bool truncated = false; // stopped at the list's limit
};

// The load configuration (data directory entry 10). Which fields a file has
// is told by the structure's own first field, Size, as the loader reads it:
// linkers of each generation wrote the structure as far as they knew it.
struct LoadConfigWalk {
    bool present = false;        // entry 10 is not 0
    qint64 directoryOffset = -1; // -1 when its RVA lies in no section or its Size field leaves the file
    quint32 directorySize = 0;   // entry 10's Size
    quint32 declaredSize = 0;    // the structure's Size
    // The bytes of the structure the fields are taken from: Size, at most
    // the whole structure of this layout.
    quint32 coveredSize = 0;
    quint32 guardFlags = 0; // 0 when not covered
    // PE32 only: the safe exception handlers, RVAs at the VA SEHandlerTable.
    LoadConfigTable seHandlers;
    // The control flow guard function table: an RVA and
    // guardCfStride(GuardFlags) bytes of flags per function.
    LoadConfigTable guardCfFunctions;
};

LoadConfigWalk walkLoadConfig(const PeImage& image);

// The structure's fields in the image's layout (PE32 or PE32+) that lie
// within the first `coveredSize` bytes of the structure at `offset`, and
// inside the file. Size is always among them: it says how far the others go.
// Ids "LoadConfig.SecurityCookie"; the twelve-byte CodeIntegrity is shown as
// its four parts ("LoadConfig.CodeIntegrity.Flags"). TimeDateStamp's note
// takes the time as "%1", GuardFlags' its decoded bits, Size's what the data
// directory says when it differs.
QVector<HeaderField> loadConfigFields(const PeImage& image, quint64 offset, quint32 coveredSize);

// The whole structure's size in the image's layout.
quint32 fullLoadConfigSize(const PeImage& image);

// The names of the set bits of GuardFlags ("CF_INSTRUMENTED", ...), a bit
// without a name as its value; the stride (bits 28 to 31) is not among them.
QStringList guardFlagNames(quint32 flags);
// Bytes of flags after each RVA in the guard function tables.
int guardCfStride(quint32 flags);
