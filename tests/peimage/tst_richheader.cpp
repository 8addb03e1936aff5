// The Rich header: the corpus's two real MASM-linked files (the key their
// linker wrote is the checksum), crafted headers against Debian's pefile and
// an independent computation of the checksum in Python, and stubs that only
// look like one.

#include "edittestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"
#include "richheader.h"
#include "walklimits.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// For each file: pefile's key and values ("-" without a header), then the
// linker's checksum computed from the header pefile found (DanS at 0x80).
const char kScript[] = R"(
import pefile, struct, sys
def rol(value, count):
    count &= 31
    return ((value << count) | (value >> (32 - count))) & 0xffffffff if count else value
for path in sys.argv[1:]:
    pe = pefile.PE(path)
    data = pe.__data__
    rich = pe.RICH_HEADER
    if rich is None:
        print('-')
        continue
    checksum = 0x80
    for i in range(0x80):
        if not 0x3c <= i < 0x40:
            checksum = (checksum + rol(data[i], i)) & 0xffffffff
    values = rich.values
    for i in range(0, len(values), 2):
        checksum = (checksum + rol(values[i], values[i + 1])) & 0xffffffff
    key = struct.unpack('<I', rich.key)[0]
    print('%x %x %x %s' % (key, rich.checksum, checksum, ','.join('%x' % v for v in values)))
)";

QStringList askPefile(const QStringList& paths)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QString::fromLatin1(kScript)} + paths);
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return lines.size() == paths.size() ? lines : QStringList();
}

struct Pair {
    quint16 productId;
    quint16 build;
    quint32 count;
};

// A Rich header as the linker lays it out, every DWORD but "Rich" XOR-ed
// with `key`.
QByteArray richBytes(const QVector<Pair>& pairs, quint32 key, quint32 padding = 0)
{
    QByteArray bytes = le32(0x536E6144 ^ key) + le32(padding ^ key) + le32(key) + le32(key);
    for (const Pair& pair : pairs)
        bytes += le32((quint32(pair.productId) << 16 | pair.build) ^ key) + le32(pair.count ^ key);
    return bytes + QByteArray("Rich") + le32(key);
}

// A PE32 image with a DOS stub of real-looking bytes from 0x40 and `header`
// at 0x80; the NT headers at `lfanew`.
QByteArray withRich(const QByteArray& header, quint32 lfanew = 0x100)
{
    QByteArray stub;
    for (int i = 0; i < 0x40; ++i)
        stub += char(0x0E + 7 * i);
    return PeBuilder().setLfanew(lfanew).putBytes(0x40, stub).putBytes(0x80, header).build();
}

QStringList pairsOf(const RichHeader& rich)
{
    QStringList values;
    for (const RichHeader::Entry& entry : rich.entries)
        values << QString::number(quint32(entry.productId) << 16 | entry.build, 16) << QString::number(entry.count, 16);
    return values;
}

const QVector<Pair> kPairs = {{0x0104, 30148, 12}, {0x0105, 30148, 90}, {0x0001, 0, 143}, {0x0102, 30148, 1}};

} // namespace

class TestRichHeader : public QObject {
    Q_OBJECT
private slots:
    void realHeadersCarryTheirChecksum();
    void craftedHeaderAgreesWithPefile();
    void stubsWithoutAHeader_data();
    void stubsWithoutAHeader();
    void paddingAndLimit();
    void hostileCorpusStaysInside();
};

void TestRichHeader::realHeadersCarryTheirChecksum()
{
    const QDir corpus(corpusDir());
    const QStringList paths = {corpus.filePath(QStringLiteral("compiled.exe")),
                               corpus.filePath(QStringLiteral("standard.exe"))};
    const QStringList oracle = askPefile(paths);
    QVERIFY2(!oracle.isEmpty(), "Debian's python3-pefile is not available");
    for (int i = 0; i < paths.size(); ++i) {
        ImagePtr image(new PeImage(paths[i]));
        QVERIFY(image->fileBuffer());
        const RichHeader rich = readRichHeader(*image);
        QVERIFY(rich.present);
        QCOMPARE(rich.dansOffset, quint64(0x80));
        QCOMPARE(rich.richOffset, quint64(0xA0));
        QCOMPARE(rich.key, 0x92033D19u);
        QVERIFY(rich.checksumMatches());
        QCOMPARE(rich.entries.size(), 2);
        QCOMPARE(rich.entries[0].productId, quint16(19));
        QCOMPARE(rich.entries[0].build, quint16(8078));
        QCOMPARE(rich.entries[0].count, 7u);
        QCOMPARE(rich.entries[1].offset, quint64(0x98));
        const QStringList parts = oracle[i].split(' ');
        QCOMPARE(parts.value(0), QString::number(rich.key, 16));
        QCOMPARE(parts.value(3), pairsOf(rich).join(','));
    }
    // The mingw fixtures come from GNU ld, which writes none.
    for (const QString& name : fixtureNames()) {
        ImagePtr image(new PeImage(fixturePath(name)));
        QVERIFY(!readRichHeader(*image).present);
    }
}

void TestRichHeader::craftedHeaderAgreesWithPefile()
{
    // A key that is no checksum, then the checksum Python computes for the
    // same bytes; pefile reads both alike.
    QTemporaryDir dir;
    const QString wrongPath = dir.filePath(QStringLiteral("wrong.exe"));
    QVERIFY(writeFile(wrongPath, withRich(richBytes(kPairs, 0x12345678))));
    const QStringList first = askPefile({wrongPath});
    if (first.isEmpty())
        QFAIL("Debian's python3-pefile is not available");
    const QStringList wrong = first[0].split(' ');
    QCOMPARE(wrong.value(0), QStringLiteral("12345678"));
    bool ok = false;
    const quint32 expected = wrong.value(2).toUInt(&ok, 16);
    QVERIFY(ok);

    ImagePtr wrongImage(new PeImage(wrongPath));
    const RichHeader unmatched = readRichHeader(*wrongImage);
    QVERIFY(unmatched.present);
    QCOMPARE(unmatched.computedChecksum, expected);
    QVERIFY(!unmatched.checksumMatches());
    QCOMPARE(pairsOf(unmatched).join(','), wrong.value(3));

    const QString rightPath = dir.filePath(QStringLiteral("right.exe"));
    QVERIFY(writeFile(rightPath, withRich(richBytes(kPairs, expected))));
    const QStringList right = askPefile({rightPath}).value(0).split(' ');
    ImagePtr rightImage(new PeImage(rightPath));
    const RichHeader matched = readRichHeader(*rightImage);
    QVERIFY(matched.checksumMatches());
    QCOMPARE(QString::number(matched.key, 16), right.value(1));
    QCOMPARE(QString::number(matched.computedChecksum, 16), right.value(2));
    QCOMPARE(pairsOf(matched).join(','), right.value(3));
    QCOMPARE(matched.entries[2].offset, quint64(0x80 + 16 + 2 * 8));

    // Any byte of the stub before the header counts, but e_lfanew's.
    QByteArray edited = withRich(richBytes(kPairs, expected));
    edited[0x50] = char(edited[0x50] ^ 1);
    QVERIFY(!readRichHeader(*imageOf(edited)).checksumMatches());
    ImagePtr moved = imageOf(withRich(richBytes(kPairs, expected), 0x108));
    QVERIFY(readRichHeader(*moved).checksumMatches());
}

void TestRichHeader::stubsWithoutAHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray header = richBytes(kPairs, 0xA5A5A5A5);
    QTest::newRow("no DanS before Rich") << withRich(QByteArray(16, 'x') + header.mid(4));
    QTest::newRow("DanS with no room for the padding") << withRich(header.left(4) + header.mid(header.size() - 8));
    // "Rich" is found but its key would be read from the NT headers.
    QTest::newRow("key past e_lfanew") << withRich(header.left(header.size() - 4), 0x80 + header.size() - 4);
    // The header lies beyond e_lfanew, in the headers the loader reads.
    QTest::newRow("after e_lfanew") << PeBuilder().putBytes(0x1A0, header).build();
    QTest::newRow("DanS not aligned to Rich")
        << withRich(QByteArray(2, '\0') + header.left(header.size() - 8) + QByteArray(2, '\0') + header.right(8));
}

void TestRichHeader::stubsWithoutAHeader()
{
    QFETCH(QByteArray, bytes);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image && image->fileBuffer());
    QVERIFY(!readRichHeader(*image).present);
}

void TestRichHeader::paddingAndLimit()
{
    ImagePtr padded = imageOf(withRich(richBytes(kPairs, 0x11111111, 0x77)));
    const RichHeader withPadding = readRichHeader(*padded);
    QVERIFY(withPadding.present);
    QVERIFY(!withPadding.paddingClear);
    QVERIFY(readRichHeader(*imageOf(withRich(richBytes(kPairs, 0x11111111)))).paddingClear);

    // More pairs than the limit: the list is cut, the checksum counts all.
    QVector<Pair> many;
    for (int i = 0; i < kMaxRichEntries + 3; ++i)
        many.append({quint16(i), quint16(i * 3), quint32(i)});
    const QByteArray header = richBytes(many, 0x600DF00D);
    const quint32 lfanew = quint32(0x80 + header.size() + 0x1FF) & ~0x1FFu;
    ImagePtr image = imageOf(withRich(header, lfanew));
    const RichHeader cut = readRichHeader(*image);
    QVERIFY(cut.truncated);
    QCOMPARE(cut.entries.size(), kMaxRichEntries);
    QVector<Pair> fewer = many.mid(0, kMaxRichEntries);
    const quint32 fullChecksum = cut.computedChecksum;
    ImagePtr shorter = imageOf(withRich(richBytes(fewer, 0x600DF00D), lfanew));
    QVERIFY(readRichHeader(*shorter).computedChecksum != fullChecksum);
}

void TestRichHeader::hostileCorpusStaysInside()
{
    QDir corpus(corpusDir());
    QStringList found;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        ImagePtr image(new PeImage(corpus.filePath(name)));
        if (!image->fileBuffer())
            continue;
        const RichHeader rich = readRichHeader(*image);
        if (!rich.present)
            continue;
        found << name;
        QVERIFY(rich.dansOffset >= 0x40);
        QVERIFY(rich.dansOffset + 16 + 8 * quint64(rich.entries.size()) <= rich.richOffset);
        QVERIFY(rich.richOffset + 8 <= quint64(image->dosHeader()->e_lfanew));
    }
    // exe2pe.exe carries one too, but is no PE file the image opens.
    QCOMPARE(found, (QStringList{"compiled.exe", "standard.exe"}));
}

QTEST_GUILESS_MAIN(TestRichHeader)
#include "tst_richheader.moc"
