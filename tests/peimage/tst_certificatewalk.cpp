// The certificate table walk and the Authenticode digest: the digest against
// osslsigncode's on signed fixtures (and on a file signed here), which bytes
// it covers on crafted tables, and walks of tables whose entries end early,
// leave the file or the table.

#include "../authenticode/signingoracle.h"
#include "certificatewalk.h"
#include "edittestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"
#include "walklimits.h"

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks the certificate table walk and the Authenticode digest against osslsigncode and against
// hand-built images. Helpers locate the CheckSum field and data directory entry 4 from raw bytes,
// build a default PE32 image carrying a crafted table through PeBuilder, and render a walk as one
// comparable line. Each data-driven slot pairs a _data method that adds rows with a body that
// QFETCHes them. The coverage test also rehashes the listed ranges plus zero padding itself, so
// the reported ranges and the digest are checked against each other. Digests read by
// osslsigncodeDigests, and a copy signed by signWithThrowawayKey, serve as the outside reference.
std::optional<QCryptographicHash::Algorithm> algorithmNamed(const QString& name)
{
    if (name == QLatin1String("SHA1"))
        return QCryptographicHash::Sha1;
    if (name == QLatin1String("SHA256"))
        return QCryptographicHash::Sha256;
    if (name == QLatin1String("SHA384"))
        return QCryptographicHash::Sha384;
    if (name == QLatin1String("SHA512"))
        return QCryptographicHash::Sha512;
    if (name == QLatin1String("MD5"))
        return QCryptographicHash::Md5;
    return std::nullopt;
}

QByteArray sha256(const PeImage& image)
{
    return authenticodeDigest(image, QCryptographicHash::Sha256);
}

// Where the two skipped header fields lie, read from the raw bytes.
struct SkippedFields {
    quint64 checkSum;
    quint64 directory;
};

SkippedFields skippedFields(const QByteArray& bytes)
{
    // e_lfanew sits at 0x3C, and the optional header follows the 4-byte signature and the 20-byte
    // file header; for the builder's image (e_lfanew 0x80) that is 0x98.
    const quint32 optional = u32At(bytes, 0x3C) + 24;
    // Magic 0x20B marks PE32+, whose data directories start 16 bytes later, so entry 4 moves from
    // +128 to +144.
    const bool plus = u16At(bytes, optional) == 0x20B;
    // CheckSum is 64 bytes into either layout; from the builder's 0x98 this gives 0xD8 and 0x118,
    // the values coverageOfCraftedTables asserts.
    return {optional + 64, optional + (plus ? 144u : 128u)};
}

// A WIN_CERTIFICATE header and `content`.
QByteArray certificate(quint32 length, quint16 type = 2, quint16 revision = 0x200, const QByteArray& content = {})
{
    // Bytes go in WIN_CERTIFICATE order (dwLength, wRevision, wCertificateType), though the
    // parameters list type before revision; dwLength is written as given and need not match the
    // content's size.
    return le32(length) + le16(revision) + le16(type) + content;
}

// The default 0x600-byte PE32 image with `table` at file offset `offset`
// and entry 4 saying (offset, size).
QByteArray withTable(quint32 offset, quint32 size, const QByteArray& table = {}, qint64 fileSize = -1)
{
    PeBuilder builder;
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_SECURITY, offset, size);
    // An empty table writes no bytes, so only the directory entry describes it, as the rows
    // without entries need.
    if (!table.isEmpty())
        builder.putBytes(offset, table);
    if (fileSize >= 0)
        builder.setFileSize(fileSize);
    return builder.build();
}

// "ok", "short", "file", "table": why the walk ended at an entry, if it did.
QString problemWord(CertificateEntry::Problem problem)
{
    switch (problem) {
    case CertificateEntry::None:
        return QStringLiteral("ok");
    case CertificateEntry::TooShort:
        return QStringLiteral("short");
    case CertificateEntry::LeavesFile:
        return QStringLiteral("file");
    case CertificateEntry::LeavesTable:
        return QStringLiteral("table");
    }
    return QString();
}

// The walk in one line: its flags, then "offset:dwLength:type:problem" per
// entry, in hexadecimal.
QString summary(const CertificateWalk& walk)
{
    QStringList words;
    // "outside" is added only for a present table, so an absent one reads just "absent".
    if (!walk.present)
        words << QStringLiteral("absent");
    if (walk.present && !walk.tableInFile)
        words << QStringLiteral("outside");
    if (walk.tableCut)
        words << QStringLiteral("cut");
    if (walk.tableInHeaders)
        words << QStringLiteral("headers");
    if (walk.leftoverBytes)
        words << QStringLiteral("leftover=%1").arg(walk.leftoverBytes);
    if (walk.truncated)
        words << QStringLiteral("truncated");
    // The bar is always written, so a walk with no flags and no entries reads "|".
    words << QStringLiteral("|");
    for (const CertificateEntry& entry : walk.entries)
        words << QStringLiteral("%1:%2:%3:%4")
                     .arg(entry.offset, 0, 16)
                     .arg(entry.length, 0, 16)
                     .arg(entry.type)
                     .arg(problemWord(entry.problem));
    return words.join(QLatin1Char(' '));
}

} // namespace

// Registers the vector type with Qt's meta-type system, which addColumn and QFETCH need for the
// expected-ranges column.
Q_DECLARE_METATYPE(QVector<FileRange>)

class TestCertificateWalk : public QObject {
    Q_OBJECT
private slots:
    void digestAgreesWithOsslsigncode_data();
    void digestAgreesWithOsslsigncode();
    void signedFixtureSkipsExactlyThreeRanges();
    void flippedBytes_data();
    void flippedBytes();
    void unsignedFileIsHashedAsASignerPadsIt();
    void coverageOfCraftedTables_data();
    void coverageOfCraftedTables();
    void walksOfCraftedTables_data();
    void walksOfCraftedTables();
    void walkStopsAtItsLimit();
    void fieldsOfAnEntry();
};

void TestCertificateWalk::digestAgreesWithOsslsigncode_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("signatures");
    QTest::newRow("PE32+, SHA-256") << "signed64.exe" << 1;
    QTest::newRow("PE32, SHA-384") << "signed32.exe" << 1;
    QTest::newRow("nested SHA-1") << "signednested64.exe" << 2;
}

// Each signature's digest, primary and nested, as osslsigncode computes it
// and as the signature carries it.
void TestCertificateWalk::digestAgreesWithOsslsigncode()
{
    QFETCH(QString, fixture);
    QFETCH(int, signatures);
    const QString path = fixturePath(fixture);
    const QVector<OsslsigncodeDigest> digests = osslsigncodeDigests(path);
    // The nested fixture carries a second signature, so osslsigncode reports two digests for it.
    QCOMPARE(digests.size(), signatures);
    ImagePtr image(new PeImage(path));
    QVERIFY(image->fileBuffer());
    for (const OsslsigncodeDigest& digest : digests) {
        const auto algorithm = algorithmNamed(digest.algorithm);
        // An algorithm name outside the known five fails here, with the name as the message.
        QVERIFY2(algorithm, qPrintable(digest.algorithm));
        // calculated is osslsigncode's recomputation and current the digest stored in the
        // signature; their agreement shows the fixture is intact before it serves as the
        // reference.
        QCOMPARE(digest.calculated, digest.current);
        QCOMPARE(authenticodeDigest(*image, *algorithm).toHex(), digest.calculated.toHex());
    }
}

void TestCertificateWalk::signedFixtureSkipsExactlyThreeRanges()
{
    for (const char* name : {"signed32.exe", "signed64.exe"}) {
        const QByteArray bytes = readFile(fixturePath(QLatin1String(name)));
        ImagePtr image = imageOf(bytes);
        QVERIFY(image && image->fileBuffer());
        const SkippedFields fields = skippedFields(bytes);
        const quint32 table = u32At(bytes, qint64(fields.directory));
        // The table must end exactly at the end of the file, so no bytes follow it to be hashed
        // and exactly three ranges remain.
        QCOMPARE(quint64(table) + u32At(bytes, qint64(fields.directory) + 4), quint64(bytes.size()));
        const AuthenticodeCoverage coverage = authenticodeCoverage(*image);
        // Hashed: everything before CheckSum, the gap from after CheckSum's 4 bytes to entry 4,
        // and everything from after entry 4's 8 bytes up to the table.
        const QVector<FileRange> expected{{0, fields.checkSum},
                                          {fields.checkSum + 4, fields.directory - fields.checkSum - 4},
                                          {fields.directory + 8, table - fields.directory - 8}};
        QCOMPARE(coverage.ranges, expected);
        QCOMPARE(coverage.padding, 0);
    }
}

void TestCertificateWalk::flippedBytes_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("changes");
    QTest::newRow("first byte of CheckSum") << "checksum" << false;
    QTest::newRow("last byte of CheckSum") << "checksum+3" << false;
    QTest::newRow("byte before CheckSum") << "checksum-1" << true;
    QTest::newRow("byte after CheckSum") << "checksum+4" << true;
    QTest::newRow("byte before entry 4") << "directory-1" << true;
    QTest::newRow("byte after entry 4") << "directory+8" << true;
    QTest::newRow("a byte of the first section") << "section" << true;
    QTest::newRow("last byte before the table") << "table-1" << true;
    // The number after the sign is decimal, so this is 100 bytes into the table, inside the
    // signature blob.
    QTest::newRow("a byte of the signature") << "table+100" << false;
}

// Flipping one byte of signed64.exe changes its digest exactly where the
// digest covers the file.
void TestCertificateWalk::flippedBytes()
{
    QFETCH(QString, where);
    QFETCH(bool, changes);
    const QByteArray bytes = readFile(fixturePath(QStringLiteral("signed64.exe")));
    const SkippedFields fields = skippedFields(bytes);
    const quint32 optional = u32At(bytes, 0x3C) + 24;
    // SizeOfOptionalHeader lies 20 bytes past e_lfanew (4 for the signature, 16 into the file
    // header), and the section table starts where the optional header ends.
    const quint32 firstSection = optional + u16At(bytes, u32At(bytes, 0x3C) + 20);
    const QHash<QString, quint64> bases{{QStringLiteral("checksum"), fields.checkSum},
                                        {QStringLiteral("directory"), fields.directory},
                                        {QStringLiteral("section"), u32At(bytes, firstSection + 20) + 0x10},
                                        {QStringLiteral("table"), u32At(bytes, qint64(fields.directory))}};
    // A key of bases with an optional signed decimal offset, as in "checksum+3" or "directory-1".
    const QRegularExpression form(QStringLiteral("^(\\w+)([+-]\\d+)?$"));
    const QRegularExpressionMatch match = form.match(where);
    QVERIFY(match.hasMatch() && bases.contains(match.captured(1)));
    const qint64 offset = qint64(bases[match.captured(1)]) + match.captured(2).toLongLong();

    QByteArray flipped = bytes;
    // XOR with 1 changes exactly one bit of the chosen byte.
    flipped[int(offset)] = char(flipped[int(offset)] ^ 0x01);
    ImagePtr before = imageOf(bytes);
    ImagePtr after = imageOf(flipped);
    QVERIFY(after && after->fileBuffer());
    QCOMPARE(sha256(*after) != sha256(*before), changes);
}

// Without a table the digest is the one a signature made now would carry:
// osslsigncode pads the file to 8 bytes before it appends the table.
void TestCertificateWalk::unsignedFileIsHashedAsASignerPadsIt()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Three extra bytes make the length not a multiple of 8, so the signer has to pad before it
    // appends the table.
    const QByteArray unsignedBytes = readFile(fixturePath(QStringLiteral("hello64.exe"))) + QByteArray("odd");
    QVERIFY(unsignedBytes.size() % 8 != 0);
    const QString in = folder.filePath(QStringLiteral("odd.exe"));
    const QString out = folder.filePath(QStringLiteral("odd-signed.exe"));
    QVERIFY(writeFile(in, unsignedBytes));
    QVERIFY(signWithThrowawayKey(folder.path(), in, out));
    const QVector<OsslsigncodeDigest> digests = osslsigncodeDigests(out);
    QCOMPARE(digests.size(), 1);
    ImagePtr image = imageOf(unsignedBytes);
    // Only if the unsigned image's digest adds the same zero padding does it equal the digest
    // stored in the signed copy.
    QCOMPARE(sha256(*image).toHex(), digests[0].current.toHex());
}

void TestCertificateWalk::coverageOfCraftedTables_data()
{
    QTest::addColumn<quint32>("offset");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<QVector<FileRange>>("expected");
    QTest::addColumn<int>("padding");
    // PE32 from the builder: CheckSum at 0xD8, entry 4 at 0x118, 0x600 bytes.
    QTest::newRow("table at the end") << 0x580u << 0x80u << QVector<FileRange>{{0, 0xD8}, {0xDC, 0x3C}, {0x120, 0x460}}
                                      << 0;
    QTest::newRow("bytes after the table are hashed")
        << 0x500u << 0x10u << QVector<FileRange>{{0, 0xD8}, {0xDC, 0x3C}, {0x120, 0x3E0}, {0x510, 0xF0}} << 0;
    // The table spans 0x80 to 0x180 and takes in both CheckSum and entry 4, so two ranges remain
    // and nothing is skipped twice.
    QTest::newRow("table over both fields") << 0x80u << 0x100u << QVector<FileRange>{{0, 0x80}, {0x180, 0x480}} << 0;
    QTest::newRow("table past the end of the file")
        << 0x5F0u << 0x1000u << QVector<FileRange>{{0, 0xD8}, {0xDC, 0x3C}, {0x120, 0x4D0}} << 0;
    QTest::newRow("table beyond the file")
        << 0x10000u << 0x10u << QVector<FileRange>{{0, 0xD8}, {0xDC, 0x3C}, {0x120, 0x4E0}} << 0;
    QTest::newRow("Size 0 is no table") << 0x580u << 0u << QVector<FileRange>{{0, 0xD8}, {0xDC, 0x3C}, {0x120, 0x4E0}}
                                        << 0;
}

void TestCertificateWalk::coverageOfCraftedTables()
{
    QFETCH(quint32, offset);
    QFETCH(quint32, size);
    QFETCH(QVector<FileRange>, expected);
    QFETCH(int, padding);
    const QByteArray bytes = withTable(offset, size);
    const SkippedFields fields = skippedFields(bytes);
    QCOMPARE(fields.checkSum, quint64(0xD8));
    QCOMPARE(fields.directory, quint64(0x118));
    ImagePtr image = imageOf(bytes);
    const AuthenticodeCoverage coverage = authenticodeCoverage(*image);
    QCOMPARE(coverage.ranges, expected);
    QCOMPARE(coverage.padding, padding);

    // The digest is those ranges' bytes and the padding, hashed in order.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const FileRange& range : expected)
        hash.addData(bytes.mid(int(range.offset), int(range.length)));
    // Padding bytes are zeros hashed after all ranges; here the count is 0 in every row.
    hash.addData(QByteArray(padding, '\0'));
    QCOMPARE(sha256(*image).toHex(), hash.result().toHex());
}

void TestCertificateWalk::walksOfCraftedTables_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no table") << withTable(0, 0x10) << "absent |";
    QTest::newRow("two entries, each padded to 8 bytes")
        << withTable(0x500, 0x20, certificate(0xD, 2) + QByteArray(8, '\0') + certificate(0x10, 1))
        << "| 500:d:2:ok 510:10:1:ok";
    QTest::newRow("Size 0 holds no entry") << withTable(0x500, 0, certificate(0x10)) << "|";
    // An entry with a problem is still listed, but the walk stops there, so the second certificate
    // never appears.
    QTest::newRow("dwLength below 8 ends the walk")
        << withTable(0x500, 0x20, certificate(4) + certificate(8)) << "| 500:4:2:short";
    QTest::newRow("dwLength past the end of the file")
        << withTable(0x500, 0x20, certificate(0x1000) + certificate(8)) << "| 500:1000:2:file";
    QTest::newRow("entry past the table's Size")
        << withTable(0x500, 0x10, certificate(0x20) + certificate(8)) << "| 500:20:2:table";
    // Size 0x14 leaves 4 bytes after the 0x10-byte entry, too few for another 8-byte header.
    QTest::newRow("a few bytes after the last entry")
        << withTable(0x500, 0x14, certificate(0x10)) << "leftover=4 | 500:10:2:ok";
    QTest::newRow("table beyond the file") << withTable(0x10000, 0x10) << "outside |";
    QTest::newRow("table cut by the end of the file")
        << withTable(0x5F0, 0x100, certificate(8) + certificate(8)) << "cut | 5f0:8:2:ok 5f8:8:2:ok";
    QTest::newRow("table in the headers") << withTable(0x1D0, 0x10, certificate(0x10, 4)) << "headers | 1d0:10:4:ok";
    // Only 4 bytes of the table lie in the file, fewer than one header, so no entry is made and
    // those bytes count as leftover.
    QTest::newRow("table in the last 4 bytes of the file") << withTable(0x5FC, 0x10) << "cut leftover=4 |";
}

void TestCertificateWalk::walksOfCraftedTables()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, expected);
    ImagePtr parsed = imageOf(image);
    QVERIFY(parsed && parsed->fileBuffer());
    QCOMPARE(summary(walkCertificates(*parsed)), expected);
}

void TestCertificateWalk::walkStopsAtItsLimit()
{
    QByteArray table;
    // One entry more than the limit, each a bare 8-byte header, so the walk has to stop before the
    // last.
    for (int i = 0; i <= kMaxCertificateEntries; ++i)
        table += certificate(8);
    ImagePtr image = imageOf(withTable(0x600, quint32(table.size()), table));
    const CertificateWalk walk = walkCertificates(*image);
    QCOMPARE(walk.entries.size(), kMaxCertificateEntries);
    QVERIFY(walk.truncated);
    // Entries are 8 bytes apart, so the last one kept, at index limit minus 1, lies at 0x600 + 8 *
    // (limit - 1).
    QCOMPARE(walk.entries.last().offset, quint64(0x600 + 8 * (kMaxCertificateEntries - 1)));
}

void TestCertificateWalk::fieldsOfAnEntry()
{
    ImagePtr image = imageOf(withTable(0x500, 0x10, certificate(0x10, 2, 0x200)));
    QStringList shown;
    // The third argument is the entry index that appears in each field's id.
    for (const HeaderField& field : certificateFields(*image, 0x500, 3))
        shown << QStringLiteral("%1 %2 %3").arg(field.id).arg(field.offset, 0, 16).arg(field.size);
    QCOMPARE(shown, (QStringList{"Certificate[3].dwLength 500 4", "Certificate[3].wRevision 504 2",
                                 "Certificate[3].wCertificateType 506 2"}));
    // A field leaving the file is not made.
    QCOMPARE(certificateFields(*image, 0x5FC, 0).size(), 1);
}

QTEST_GUILESS_MAIN(TestCertificateWalk)
#include "tst_certificatewalk.moc"
