// The image checksum against two independent readings of the same bytes:
// Debian's pefile (generate_checksum, verify_checksum) and a plain word-by-word
// sum in Python, on the real fixtures, on variants of them that end on an odd
// byte or inside their headers, on crafted layouts and on the hostile corpus.

#include "checksum.h"
#include "edittestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One line per file: "stored pefile reference verify", in hexadecimal, with
// "-" where pefile cannot say. pefile skips the 4-byte-aligned DWORD that
// holds the field's start and checksums what its write() gives back, so
// its figure stands only where the field is aligned and write() returns the
// file as read. The reference sums 16-bit words with the field zeroed.
const char kScript[] = R"(
import struct, sys
def reference(raw):
    lfanew = struct.unpack_from('<i', raw, 0x3c)[0]
    data = bytearray(raw)
    field = lfanew + 4 + 20 + 64
    data[field:field + 4] = bytes(len(data[field:field + 4]))
    if len(data) % 2:
        data.append(0)
    total = 0
    for (word,) in struct.iter_unpack('<H', data):
        total += word
        total = (total & 0xffff) + (total >> 16)
    return total + len(raw)
try:
    import pefile
except ImportError:
    pefile = None
for path in sys.argv[1:]:
    raw = open(path, 'rb').read()
    ref = reference(raw)
    stored = generated = verify = '-'
    try:
        pe = pefile.PE(data=raw, fast_load=True)
        stored = format(pe.OPTIONAL_HEADER.CheckSum, 'x')
        aligned = (pe.OPTIONAL_HEADER.get_file_offset() + 0x40) % 4 == 0
        if aligned and bytes(pe.write()) == raw:
            generated = format(pe.generate_checksum(), 'x')
            verify = str(pe.verify_checksum())
    except Exception:
        pass
    print(stored, generated, format(ref, 'x'), verify)
)";

struct Oracle {
    QString stored;
    QString pefile;
    QString reference;
    QString verify;
};

QVector<Oracle> askPython(const QStringList& paths)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QString::fromLatin1(kScript)} + paths);
    if (!python.waitForFinished(300000) || python.exitCode() != 0)
        return {};
    QVector<Oracle> answers;
    for (const QString& line : QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ');
        if (parts.size() == 4)
            answers.append({parts[0], parts[1], parts[2], parts[3]});
    }
    return answers.size() == paths.size() ? answers : QVector<Oracle>();
}

QString hex(quint32 value)
{
    return QString::number(value, 16);
}

} // namespace

class TestChecksum : public QObject {
    Q_OBJECT
private slots:
    void fixturesAgreeWithPefile();
    void variantsAgree_data();
    void variantsAgree();
    void hostileCorpusAgrees();
};

void TestChecksum::fixturesAgreeWithPefile()
{
    QStringList paths;
    for (const QString& name : fixtureNames())
        paths << fixturePath(name);
    const QVector<Oracle> oracle = askPython(paths);
    QVERIFY2(!oracle.isEmpty(), "python gave no answer");
    for (int i = 0; i < paths.size(); ++i) {
        if (oracle[i].pefile == QLatin1String("-"))
            QFAIL("Debian's python3-pefile is not available");
        ImagePtr image(new PeImage(paths[i]));
        QVERIFY2(image->fileBuffer(), qPrintable(paths[i]));
        const ChecksumComparison check = checksumMatches(*image);
        QCOMPARE(hex(check.computed), oracle[i].pefile);
        QCOMPARE(hex(check.computed), oracle[i].reference);
        QCOMPARE(hex(check.stored), oracle[i].stored);
        // The linker writes a true checksum into every fixture.
        QCOMPARE(oracle[i].verify, QStringLiteral("True"));
        QVERIFY(check.matches());
    }
}

void TestChecksum::variantsAgree_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("pefileHasASay");

    const QByteArray hello64 = readFile(fixturePath(QStringLiteral("hello64.exe")));
    const QByteArray hello32 = readFile(fixturePath(QStringLiteral("hello32.exe")));
    QTest::newRow("odd length, one byte more") << hello64 + QByteArray(1, '\xAB') << true;
    QTest::newRow("odd length, three bytes more") << hello32 + QByteArray("\x01\xFE\x7F", 3) << true;
    // Cut just after the section table: SizeOfHeaders and every section
    // lie beyond the end of the file.
    const auto tableEnd = [](const QByteArray& bytes) {
        ImagePtr parsed = imageOf(bytes);
        return int(parsed->sectionTableOffset()) + parsed->sectionCount() * 40;
    };
    QTest::newRow("cut short in its headers, odd") << hello64.left(tableEnd(hello64) + 7) << true;
    QTest::newRow("cut short in its headers, even") << hello32.left(tableEnd(hello32) + 0x10) << true;
    // A sum that is 0 modulo 0xFFFF folds to 0xFFFF, never to 0: a last
    // word balances the rest.
    QByteArray balanced = PeBuilder().putBytes(0x400, QByteArray(0x1FE, '\xFF')).build();
    quint32 sum = 0;
    for (int at = 0; at < balanced.size(); at += 2) {
        sum += u16At(balanced, at);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    balanced.replace(0x5FE, 2, le16(quint16(0xFFFF - sum)));
    QTest::newRow("sum of 0xFFFF") << balanced << true;
    // A field at an address not a multiple of 4 (pefile then skips the
    // wrong DWORD) or of 2 (the bytes after it count shifted by 8 bits).
    for (const quint32 lfanew : {0x81u, 0x82u, 0x83u}) {
        PeBuilder builder(PeBuilder::Format::Pe32Plus);
        builder.setLfanew(lfanew).putBytes(0x400, QByteArray(0x1FF, '\x5A')).setFileSize(0x5FF);
        builder.put32(builder.optionalHeaderOffset() + 64, 0xDEADBEEF);
        QTest::newRow(qPrintable(QStringLiteral("e_lfanew %1").arg(lfanew, 0, 16))) << builder.build() << false;
    }
}

void TestChecksum::variantsAgree()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, pefileHasASay);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("variant.exe"));
    QVERIFY(writeFile(path, bytes));
    const QVector<Oracle> oracle = askPython({path});
    QVERIFY2(!oracle.isEmpty(), "python gave no answer");

    ImagePtr image = imageOf(bytes);
    QVERIFY(image && image->fileBuffer());
    const ChecksumComparison check = checksumMatches(*image);
    QCOMPARE(hex(check.computed), oracle[0].reference);
    if (pefileHasASay && oracle[0].pefile != QLatin1String("-")) {
        QCOMPARE(hex(check.computed), oracle[0].pefile);
        QCOMPARE(QString::fromLatin1(check.matches() ? "True" : "False"), oracle[0].verify);
    }
    if (oracle[0].stored != QLatin1String("-"))
        QCOMPARE(hex(check.stored), oracle[0].stored);
}

void TestChecksum::hostileCorpusAgrees()
{
    QDir corpus(corpusDir());
    QStringList paths;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        ImagePtr image(new PeImage(corpus.filePath(name)));
        if (image->fileBuffer())
            paths << corpus.filePath(name);
    }
    QVERIFY(paths.size() > 100);
    const QVector<Oracle> oracle = askPython(paths);
    QVERIFY2(!oracle.isEmpty(), "python gave no answer");
    int withPefile = 0;
    for (int i = 0; i < paths.size(); ++i) {
        ImagePtr image(new PeImage(paths[i]));
        const quint32 computed = computeChecksum(*image);
        QVERIFY2(hex(computed) == oracle[i].reference, qPrintable(paths[i]));
        if (oracle[i].pefile == QLatin1String("-"))
            continue;
        ++withPefile;
        QVERIFY2(hex(computed) == oracle[i].pefile, qPrintable(paths[i]));
    }
    qInfo("%d of %d opened corpus files compared with pefile too", withPefile, int(paths.size()));
    QVERIFY(withPefile > paths.size() / 2);
}

QTEST_GUILESS_MAIN(TestChecksum)
#include "tst_checksum.moc"
