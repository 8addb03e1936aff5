#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>

class PeImage;

// One function of the export address table.
struct ExportedFunction {
    QString name; // the exported name, or "-" when no name refers to it
    bool hasName = false;
    quint32 address = 0; // the address table entry (an RVA)
    quint32 index = 0;   // position in the address table
    quint32 ordinal = 0; // index plus Base
    // An address inside the export directory is no code but a forwarder:
    // "DLL.Function" or "DLL.#ordinal", which the loader resolves instead.
    QByteArray forwarder;
};

struct ExportWalk {
    QVector<ExportedFunction> functions;
    quint32 functionsOffset = 0; // file offset of the address table: a function's entry is 4 * index further
    bool truncated = false;      // a function lies past the first kMaxExportedFunctions entries
};

// The exported functions, in address-table order: every entry of the table
// up to NumberOfFunctions, or to where the table leaves the file, except the
// zero ones. A zero entry is an unused ordinal; the loader resolves the
// entries behind it, so they are listed. Entries past the first
// kMaxExportedFunctions are not listed. A function's name is the one at the
// highest position of the name table (of its first kMaxExportedNames) whose
// ordinal entry points at it. Linear in entries + names; the entries past
// the limit are only looked over for a function that would make the list cut.
ExportWalk walkExports(const PeImage& image);

// What a DLL exports as the loader resolves an import against it: every
// ordinal whose address table entry is not 0 and every name of the name
// table that refers to one of them. Bounded like the walk above.
struct ExportedSet {
    QSet<quint32> ordinals;
    QSet<QByteArray> names;
};
ExportedSet exportedSet(const PeImage& image);
