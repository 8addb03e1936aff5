#pragma once

#include "headerfields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <array>
#include <optional>

class PeImage;

// The kinds of debug data a debug directory entry can point at.
enum DebugType : quint32 {
    IMAGE_DEBUG_TYPE_UNKNOWN = 0,
    IMAGE_DEBUG_TYPE_COFF = 1,
    IMAGE_DEBUG_TYPE_CODEVIEW = 2,
    IMAGE_DEBUG_TYPE_FPO = 3,
    IMAGE_DEBUG_TYPE_MISC = 4,
    IMAGE_DEBUG_TYPE_EXCEPTION = 5,
    IMAGE_DEBUG_TYPE_FIXUP = 6,
    IMAGE_DEBUG_TYPE_OMAP_TO_SRC = 7,
    IMAGE_DEBUG_TYPE_OMAP_FROM_SRC = 8,
    IMAGE_DEBUG_TYPE_BORLAND = 9,
    IMAGE_DEBUG_TYPE_RESERVED10 = 10,
    IMAGE_DEBUG_TYPE_CLSID = 11,
    IMAGE_DEBUG_TYPE_VC_FEATURE = 12,
    IMAGE_DEBUG_TYPE_POGO = 13,
    IMAGE_DEBUG_TYPE_ILTCG = 14,
    IMAGE_DEBUG_TYPE_MPX = 15,
    IMAGE_DEBUG_TYPE_REPRO = 16,
    IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS = 20,
};

// "CODEVIEW" for 2, ...; the number in decimal for a type without a name.
QString debugTypeName(quint32 type);
// The names of the set bits of an EX_DLLCHARACTERISTICS record
// ("CET_COMPAT", ...), a bit without a name as its value ("0x10").
QStringList exDllCharacteristicsNames(quint32 flags);

// A CodeView record: "RSDS" (PDB 7.0: GUID, age, path) or "NB10" (PDB 2.0:
// offset, signature, age, path). Another signature is kept with nothing
// decoded.
struct CodeViewInfo {
    QByteArray signature;       // the first four bytes
    bool known = false;         // RSDS or NB10 with its whole fixed part inside the data
    QString guid;               // RSDS: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    quint32 offset = 0;         // NB10
    quint32 signatureValue = 0; // NB10: a time stamp
    quint32 age = 0;
    quint64 guidOffset = 0; // file offsets of the decoded parts
    quint64 ageOffset = 0;
    quint64 pathOffset = 0;
    QByteArray pdbPath;      // up to its NUL, the end of the data or kMaxPdbPathLength
    bool pdbPathCut = false; // stopped at kMaxPdbPathLength
};

struct PogoEntry {
    quint64 offset = 0; // file offset of the record's RVA
    quint32 rva = 0;
    quint32 size = 0;
    QByteArray name;
};

// One IMAGE_DEBUG_DIRECTORY entry and what its data holds.
struct DebugEntry {
    quint64 offset = 0; // file offset of the 28-byte entry
    quint32 type = 0;
    quint32 timeDateStamp = 0;
    quint32 sizeOfData = 0;
    quint32 pointerToRawData = 0;

    // The data is read at PointerToRawData, a file offset: the loader never
    // maps debug data, so AddressOfRawData may be 0.
    enum Data {
        NoData,      // SizeOfData or PointerToRawData is 0
        Whole,       // all SizeOfData bytes lie inside the file
        Cut,         // the data runs past the end of the file; what is inside is decoded
        OutsideFile, // PointerToRawData lies beyond the end of the file
    };
    Data data = NoData;
    quint32 bytesInFile = 0; // of the data, from PointerToRawData on

    std::optional<CodeViewInfo> codeView;
    // REPRO: the hash; when SizeOfData is 4 plus the first word, that word is
    // its length and the hash follows it.
    bool reproLengthPrefixed = false;
    QByteArray reproHash;
    bool reproHashCut = false; // longer than kMaxReproHashBytes
    std::optional<quint32> exDllCharacteristics;
    // POGO: a signature ("LTCG", "PGU"...), then RVA, size and
    // NUL-terminated name records, each padded to four bytes.
    std::optional<quint32> pogoSignature;
    QVector<PogoEntry> pogo;
    bool pogoTruncated = false; // stopped at kMaxPogoEntries
    // VC_FEATURE: counts of objects built before VC++ 11, with C/C++, with
    // /GS, with /sdl and with guardN.
    std::optional<std::array<quint32, 5>> vcFeature;
    // Whether the data was too short for the record its type calls for.
    bool incomplete = false;
};

// The debug directory (data directory entry 6): Size / 28 entries, each
// wholly inside the file.
struct DebugWalk {
    bool present = false;        // entry 6 is not 0
    qint64 directoryOffset = -1; // -1 when its RVA lies in no section
    quint32 declaredSize = 0;    // entry 6's Size
    quint32 declaredCount = 0;   // Size / 28
    QVector<DebugEntry> entries;
    // Entries the Size counts that leave the file.
    quint32 entriesOutsideFile = 0;
    bool truncated = false; // stopped at kMaxDebugEntries
};

DebugWalk walkDebug(const PeImage& image);

// The signature of a POGO record as its text ("LTCG", "PGU", ...), or empty
// for an unknown one.
QString pogoSignatureName(quint32 signature);

// The eight fields of the debug entry at `entryOffset`, numbered `index` in
// the ids ("Debug[0].Type"). TimeDateStamp's note takes the time as "%1",
// Type's its name.
QVector<HeaderField> debugEntryFields(const PeImage& image, quint64 entryOffset, int index);
