/*
 * Reads the certificate table and computes what the Authenticode digest covers. walkCertificates
 * takes data directory entry 4 as a file offset and steps from entry to entry by each dwLength
 * rounded up to 8, recording problems that end the walk. certificateFields describes one entry's
 * header for a page. authenticodeCoverage lists the file ranges left after removing CheckSum,
 * entry 4 and the table, and authenticodeDigest hashes those ranges followed by the zero padding.
 */
#include "certificatewalk.h"

#include "fieldspec.h"
#include "peimage.h"
#include "walklimits.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>

namespace {

// The three header members in order; their notes are only marked for translation here and
// translated under the "HeaderFields" context where the rows are built.
const FieldSpec certificateSpecs[] = {
    {"dwLength", QV_AT(WIN_CERTIFICATE, dwLength),
     QT_TRANSLATE_NOOP("HeaderFields", "本项的字节数(含这8字节头，不含补齐到8字节的填充)")},
    {"wRevision", QV_AT(WIN_CERTIFICATE, wRevision), QT_TRANSLATE_NOOP("HeaderFields", "证书格式的版本: %1")},
    {"wCertificateType", QV_AT(WIN_CERTIFICATE, wCertificateType), QT_TRANSLATE_NOOP("HeaderFields", "证书的类型: %1")},
};

constexpr quint64 kEntryAlignment = 8;

quint64 alignedLength(quint32 length)
{
    // Rounds up to a multiple of 8 in 64 bits, so 13 becomes 16, 16 stays 16, and 0xFFFFFFFF
    // cannot wrap.
    return (quint64(length) + kEntryAlignment - 1) & ~(kEntryAlignment - 1);
}

} // namespace

QString certificateTypeName(quint16 type)
{
    switch (type) {
    case WIN_CERT_TYPE_X509:
        return QStringLiteral("X509");
    case WIN_CERT_TYPE_PKCS_SIGNED_DATA:
        return QStringLiteral("PKCS_SIGNED_DATA (Authenticode)");
    case WIN_CERT_TYPE_RESERVED_1:
        return QStringLiteral("RESERVED_1");
    case WIN_CERT_TYPE_TS_STACK_SIGNED:
        return QStringLiteral("TS_STACK_SIGNED");
    default:
        return QCoreApplication::translate("CertificateWalk", "未知类型(%1)").arg(type);
    }
}

QString certificateRevisionName(quint16 revision)
{
    switch (revision) {
    case WIN_CERT_REVISION_1_0:
        return QStringLiteral("WIN_CERT_REVISION_1_0");
    case WIN_CERT_REVISION_2_0:
        return QStringLiteral("WIN_CERT_REVISION_2_0");
    default:
        return QCoreApplication::translate("CertificateWalk", "未知版本(%1)").arg(revision, 0, 16);
    }
}

CertificateWalk walkCertificates(const PeImage& image)
{
    CertificateWalk walk;
    const IMAGE_DATA_DIRECTORY* directory = image.dataDirectory(IMAGE_DIRECTORY_ENTRY_SECURITY);
    // A missing entry or an offset of 0 leaves present false and nothing else set.
    if (!directory || directory->VirtualAddress == 0)
        return walk;
    const IMAGE_DATA_DIRECTORY& entry = *directory;
    walk.present = true;
    walk.tableOffset = entry.VirtualAddress;
    walk.tableSize = entry.Size;
    const quint64 fileSize = quint64(image.fileSize());
    walk.tableInFile = walk.tableOffset < fileSize;
    if (!walk.tableInFile)
        return walk;
    // Summed in 64 bits so that offset plus Size cannot wrap past 2^32.
    const quint64 tableEnd = quint64(walk.tableOffset) + walk.tableSize;
    walk.tableCut = tableEnd > fileSize;
    const quint64 sectionTableEnd =
        quint64(image.sectionTableOffset()) + quint64(image.sectionCount()) * sizeof(IMAGE_SECTION_HEADER);
    walk.tableInHeaders = walk.tableOffset < std::max<quint64>(image.sizeOfHeaders(), sectionTableEnd);

    // Each step moves at least 8 bytes on, so the walk ends after Size / 8
    // entries at most, and at the limit before that.
    for (quint64 at = walk.tableOffset; at < tableEnd;) {
        const auto* header = image.at<WIN_CERTIFICATE>(at);
        if (!header || tableEnd - at < sizeof(WIN_CERTIFICATE)) {
            // Counts the table's bytes still inside the file from here: with the table ending at
            // 100 and `at` at 96, 4 leftover bytes.
            walk.leftoverBytes = quint32(std::min(tableEnd, fileSize) > at ? std::min(tableEnd, fileSize) - at : 0);
            break;
        }
        if (walk.entries.size() == kMaxCertificateEntries) {
            walk.truncated = true;
            break;
        }
        CertificateEntry certificate;
        certificate.offset = at;
        certificate.length = header->dwLength;
        certificate.revision = header->wRevision;
        certificate.type = header->wCertificateType;
        // TooShort is tested first: a dwLength of 0 would round to a step of 0 and the loop would
        // never advance.
        if (certificate.length < sizeof(WIN_CERTIFICATE))
            certificate.problem = CertificateEntry::TooShort;
        else if (!image.bytesAt(at, certificate.length))
            certificate.problem = CertificateEntry::LeavesFile;
        else if (certificate.length > tableEnd - at)
            certificate.problem = CertificateEntry::LeavesTable;
        walk.entries.append(certificate);
        // An entry with a problem is still listed, but nothing after it can be located.
        if (certificate.problem != CertificateEntry::None)
            break;
        // An entry of length 13 at 0x400 puts the next header at 0x410.
        at += alignedLength(certificate.length);
    }
    return walk;
}

QVector<HeaderField> certificateFields(const PeImage& image, quint64 entryOffset, int index)
{
    if (index < 0)
        return {};
    return fieldsAt(image, entryOffset, QStringLiteral("Certificate[%1].").arg(index), certificateSpecs);
}

AuthenticodeCoverage authenticodeCoverage(const PeImage& image)
{
    AuthenticodeCoverage coverage;
    if (!image.fileBuffer() || !image.dataDirectories())
        return coverage;
    const quint64 fileSize = quint64(image.fileSize());
    // CheckSum lies 64 bytes into the optional header in both layouts; the
    // headers lie in the buffer, or they would not have parsed.
    const quint64 checkSum = quint64(image.ntHeadersOffset()) + 4 + sizeof(IMAGE_FILE_HEADER) + 64;
    const qint64 directory = image.offsetOf(&image.dataDirectories()[IMAGE_DIRECTORY_ENTRY_SECURITY]);
    QVector<FileRange> skipped{{checkSum, 4}, {quint64(qMax<qint64>(directory, 0)), sizeof(IMAGE_DATA_DIRECTORY)}};

    // The entry's bytes are skipped wherever they are; the table only when
    // NumberOfRvaAndSizes has the entry.
    const IMAGE_DATA_DIRECTORY* entry = image.dataDirectory(IMAGE_DIRECTORY_ENTRY_SECURITY);
    if (entry && entry->VirtualAddress != 0 && entry->Size != 0)
        skipped.append({entry->VirtualAddress, entry->Size});
    else
        coverage.padding = int((kEntryAlignment - fileSize % kEntryAlignment) % kEntryAlignment);

    // Bytes after the table are hashed too: the table is left out, not the
    // rest of the file. Signing tools put the table last, where the two
    // readings agree. A hostile table may overlap the two fields; every byte
    // is left out once.
    std::sort(skipped.begin(), skipped.end(),
              [](const FileRange& a, const FileRange& b) { return a.offset < b.offset; });
    quint64 at = 0;
    // The position `at` only moves forward, so a skip that starts inside one already passed adds
    // no range. For a 1000-byte file skipping {216,4}, {280,8} and {900,200}, the ranges are
    // [0,216), [220,280) and [288,900), and the last skip's end is clamped to 1000.
    for (const FileRange& skip : skipped) {
        const quint64 start = std::min(skip.offset, fileSize);
        if (start > at)
            coverage.ranges.append({at, start - at});
        const quint64 end = std::min(fileSize, skip.offset + skip.length);
        at = std::max(at, end);
    }
    if (at < fileSize)
        coverage.ranges.append({at, fileSize - at});
    return coverage;
}

QByteArray authenticodeDigest(const PeImage& image, QCryptographicHash::Algorithm algorithm)
{
    if (!image.fileBuffer() || !image.dataDirectories())
        return {};
    const AuthenticodeCoverage coverage = authenticodeCoverage(image);
    QCryptographicHash hash(algorithm);
    // addData takes an int length: large ranges go in slices, straight from
    // the buffer.
    constexpr quint64 kSlice = quint64(1) << 30;
    for (const FileRange& range : coverage.ranges) {
        // A range that bytesAt cannot return adds nothing to the hash.
        const auto* bytes = reinterpret_cast<const char*>(image.bytesAt(range.offset, range.length));
        if (!bytes)
            continue;
        for (quint64 done = 0; done < range.length;) {
            // Slices of at most 1 GiB always fit the int length that addData takes.
            const quint64 slice = std::min(kSlice, range.length - done);
            hash.addData(bytes + done, int(slice));
            done += slice;
        }
    }
    // The padding zeros go in after every range, as if appended to the end of the file.
    if (coverage.padding > 0)
        hash.addData(QByteArray(coverage.padding, '\0'));
    return hash.result();
}
