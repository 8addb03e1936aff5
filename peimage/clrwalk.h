#pragma once

#include "headerfields.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <cstdint>

class PeImage;

#pragma pack(push, 1)
// The CLR runtime header data directory entry 14 points at.
struct IMAGE_COR20_HEADER {
    uint32_t cb;
    uint16_t MajorRuntimeVersion;
    uint16_t MinorRuntimeVersion;
    uint32_t MetaDataRva;
    uint32_t MetaDataSize;
    uint32_t Flags;
    uint32_t EntryPointTokenOrRva;
    uint32_t ResourcesRva;
    uint32_t ResourcesSize;
    uint32_t StrongNameSignatureRva;
    uint32_t StrongNameSignatureSize;
    uint32_t CodeManagerTableRva;
    uint32_t CodeManagerTableSize;
    uint32_t VTableFixupsRva;
    uint32_t VTableFixupsSize;
    uint32_t ExportAddressTableJumpsRva;
    uint32_t ExportAddressTableJumpsSize;
    uint32_t ManagedNativeHeaderRva;
    uint32_t ManagedNativeHeaderSize;
};
#pragma pack(pop)
static_assert(sizeof(IMAGE_COR20_HEADER) == 72);

// A .NET assembly's CLR header and the root of its metadata: the version
// string the runtime is chosen by and the streams (#~, #Strings, #US,
// #GUID, #Blob) with their places.
struct ClrWalk {
    bool present = false;        // entry 14 is not 0
    qint64 headerOffset = -1;    // file offset of the CLR header; -1 when it is not wholly in the file
    qint64 metadataOffset = -1;  // file offset of the metadata root; -1 when it is not in the file
    bool metadataSigned = false; // the root starts with "BSJB"
    quint16 metadataMajor = 0;
    quint16 metadataMinor = 0;
    QString version; // as the root spells it, cut at its NUL
    struct Stream {
        quint64 headerOffset = 0; // file offset of the stream header
        quint32 offset = 0;       // from the metadata root
        quint32 size = 0;
        QString name;
    };
    QVector<Stream> streams;
    bool streamsCut = false; // the stream headers leave the file or the metadata before their count
};

ClrWalk walkClr(const PeImage& image);

// The CLR header's fields (ids "CLR.cb", "CLR.Flags", ...); Flags' note takes
// the named flags as "%1".
QVector<HeaderField> clrHeaderFields(const PeImage& image, quint64 headerOffset);
// COMIMAGE_FLAGS_* set in `flags`, named; other bits as a number.
QStringList clrFlagNames(quint32 flags);
