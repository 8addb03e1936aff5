#pragma once

#include "filerange.h"
#include "headerfields.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <cstdint>

class PeImage;

// The header of one entry of the certificate table; bCertificate follows it.
#pragma pack(push, 1)
struct WIN_CERTIFICATE {
    uint32_t dwLength; // the whole entry, header included, without its padding to 8 bytes
    uint16_t wRevision;
    uint16_t wCertificateType;
};
#pragma pack(pop)

enum : quint16 {
    WIN_CERT_REVISION_1_0 = 0x0100,
    WIN_CERT_REVISION_2_0 = 0x0200,
};

enum : quint16 {
    WIN_CERT_TYPE_X509 = 1,
    WIN_CERT_TYPE_PKCS_SIGNED_DATA = 2,
    WIN_CERT_TYPE_RESERVED_1 = 3,
    WIN_CERT_TYPE_TS_STACK_SIGNED = 4,
};

// "PKCS_SIGNED_DATA (Authenticode)" for 2, ...; the number for an unknown type.
QString certificateTypeName(quint16 type);
// "WIN_CERT_REVISION_2_0" for 0x0200, ...; the number for an unknown one.
QString certificateRevisionName(quint16 revision);

struct CertificateEntry {
    quint64 offset = 0; // file offset of the WIN_CERTIFICATE header
    quint32 length = 0; // dwLength
    quint16 revision = 0;
    quint16 type = 0;
    // What ended the walk at this entry, if anything. Its header lies in the
    // file in every case; its bCertificate is readable only when `whole`.
    enum Problem {
        None,
        TooShort,    // dwLength < 8: the next entry cannot be found
        LeavesFile,  // bCertificate runs past the end of the file
        LeavesTable, // inside the file but past the table's Size
    };
    Problem problem = None;
    bool whole() const { return problem == None || problem == LeavesTable; }
    quint64 contentOffset() const { return offset + sizeof(WIN_CERTIFICATE); }
    quint64 contentSize() const { return length < sizeof(WIN_CERTIFICATE) ? 0 : length - sizeof(WIN_CERTIFICATE); }
};

// The certificate table (data directory entry 4). Unlike every other
// directory its VirtualAddress is a file offset: the table is never mapped.
struct CertificateWalk {
    bool present = false;     // entry 4's VirtualAddress is not 0
    quint32 tableOffset = 0;  // VirtualAddress
    quint32 tableSize = 0;    // Size
    bool tableInFile = false; // it starts inside the file
    bool tableCut = false;    // it starts inside but ends past the end of the file
    // It starts before the end of the section table: its entries overlay the
    // headers.
    bool tableInHeaders = false;
    // Entries in file order up to the table's end, the end of the file or an
    // entry that ends the walk (its problem says why).
    QVector<CertificateEntry> entries;
    // Bytes at the table's end too few for an entry's header.
    quint32 leftoverBytes = 0;
    bool truncated = false; // stopped at kMaxCertificateEntries
};

CertificateWalk walkCertificates(const PeImage& image);

// dwLength, wRevision and wCertificateType of the entry at `entryOffset`,
// numbered `index` in the ids ("Certificate[0].dwLength"). wRevision's and
// wCertificateType's notes take the meaning as "%1".
QVector<HeaderField> certificateFields(const PeImage& image, quint64 entryOffset, int index);

// What the Authenticode digest of the image covers: the file in order, less
// OptionalHeader.CheckSum, data directory entry 4 and the certificate table
// (where it lies in the file), then `padding` zero bytes.
struct AuthenticodeCoverage {
    QVector<FileRange> ranges;
    // Without a certificate table the file is hashed as a signing tool hashes
    // it before appending one: padded with zeros to a multiple of 8 bytes,
    // where the table will start.
    int padding = 0;
};

AuthenticodeCoverage authenticodeCoverage(const PeImage& image);
// The digest of the image with `algorithm`, as signing tools compute it over
// authenticodeCoverage(); empty without headers.
QByteArray authenticodeDigest(const PeImage& image, QCryptographicHash::Algorithm algorithm);
