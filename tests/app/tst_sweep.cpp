// Real PE32 and PE32+ files cut short at every length through their headers
// and at a spread of lengths beyond, and with bytes of their headers and
// directories overwritten (deterministic pseudo-random), each opened as a user
// opens a file: parsed, every page built, the first rows pressed, the
// calculator run; the mutants also go through every structural edit, which
// must leave a refused image as it was and a done one readable. Under the
// sanitizers any out-of-bounds read or undefined behaviour fails the run.

#include "../../fuzz/pagedriver.h"
#include "fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Which input was being opened, for the report of a sanitizer that stops the
// process before Qt Test can say anything.
char currentInput[256];

void nameCurrentInput(const QString& fixture, const char* kind, int length, quint32 seed)
{
    std::snprintf(currentInput, sizeof currentInput, "%s %s %d (seed %u)", qPrintable(fixture), kind, length, seed);
}

#if defined(__SANITIZE_ADDRESS__)
void reportCurrentInput()
{
    std::fprintf(stderr, "tst_sweep: failed on input: %s\n", currentInput);
}
#endif

struct Region {
    qint64 offset;
    qint64 length;
};

// The headers and every data directory that lies in the file.
QVector<Region> headerAndDirectoryRegions(const PeImage& image)
{
    QVector<Region> regions{{0, qMin<qint64>(image.sizeOfHeaders(), image.fileSize())}};
    for (int index = 0; index < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++index) {
        const IMAGE_DATA_DIRECTORY& directory = image.dataDirectories()[index];
        const qint64 offset = image.rvaToFoa(directory.VirtualAddress);
        if (directory.VirtualAddress == 0 || offset == 0 || offset >= image.fileSize())
            continue;
        regions.append({offset, qMax<qint64>(1, qMin<qint64>(directory.Size, image.fileSize() - offset))});
    }
    return regions;
}

// Bytes that mean something to a reader more often than a random one does.
const quint8 telling[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};

} // namespace

class TestSweep : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void truncations_data();
    void truncations();
    void mutations_data();
    void mutations();
    void hostileCorpus();

private:
    // Opens `bytes` as a user would; true when it parsed. The calculator
    // costs more than all pages together under the sanitizers and sees
    // nothing new in most cut files, so it runs on request.
    bool open(const QByteArray& bytes, bool withCalculator);

    PageDriver pages;
};

void TestSweep::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(reportCurrentInput);
#endif
    // Each model built logs a line; thousands of inputs would drown the output.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=false"));
}

bool TestSweep::open(const QByteArray& bytes, bool withCalculator)
{
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes, QStringLiteral("sweep.exe")));
    if (!image->fileBuffer())
        return false;
    pages.show(image.get());
    pages.pressFirstRows();
    pages.pressResources();
    if (withCalculator)
        runCalculator(image.get());
    pages.release();
    return true;
}

void TestSweep::truncations_data()
{
    QTest::addColumn<QString>("fixture");
    // The DLLs with every structure of the first pages; then one file for
    // each directory kind the later pages show.
    for (const char* name : {"exports32.dll", "exports64.dll", "delayuse32.exe", "debuginfo64.exe", "loadconfig32.exe",
                             "signed64.exe", "dotnet.exe"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A cut file opens exactly when its optional header is whole; a section
// table cut by the end of the file keeps the headers that fit.
void TestSweep::truncations()
{
    QFETCH(QString, fixture);
    const QByteArray bytes = readFile(fixturePath(fixture));
    QVERIFY(!bytes.isEmpty());
    const std::unique_ptr<PeImage> whole(PeImage::fromBytes(bytes));
    QVERIFY(whole->fileBuffer());
    const qint64 tableStart = whole->sectionTableOffset();
    const qint64 tableEnd = tableStart + qint64(whole->sectionCount()) * qint64(sizeof(IMAGE_SECTION_HEADER));
    const qint64 headers = whole->sizeOfHeaders();
    QVERIFY(tableEnd <= headers && headers < bytes.size());

    // Every length through the headers, then a spread through the sections,
    // where the calculator runs too.
    const int spread = 96;
    for (int length = 0; length <= headers; ++length) {
        nameCurrentInput(fixture, "cut at", length, 0);
        QCOMPARE(open(bytes.left(length), false), length >= tableStart);
    }
    for (int step = 1; step < spread; ++step) {
        const int length = int(headers + (bytes.size() - headers) * step / spread);
        nameCurrentInput(fixture, "cut at", length, 0);
        QVERIFY(open(bytes.left(length), true));
    }
}

// Every file of the hostile corpus that opens, with every page built and
// its first rows and resources pressed.
void TestSweep::hostileCorpus()
{
    const QFileInfoList files = QDir(corpusDir()).entryInfoList(QDir::Files, QDir::Name);
    QVERIFY(files.size() > 200);
    int opened = 0;
    for (const QFileInfo& file : files) {
        nameCurrentInput(file.fileName(), "corpus", 0, 0);
        opened += open(readFile(file.filePath()), false) ? 1 : 0;
    }
    QVERIFY(opened > 100);
}

void TestSweep::mutations_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<quint32>("seed");
    quint32 seed = 0x5eed;
    for (const char* name :
         {"hello32.exe", "hello64.exe", "exports32.dll", "exports64.dll", "useexports32.exe", "useexports64.exe"})
        QTest::newRow(name) << QString::fromLatin1(name) << seed++;
}

void TestSweep::mutations()
{
    QFETCH(QString, fixture);
    QFETCH(quint32, seed);
    const QByteArray bytes = readFile(fixturePath(fixture));
    QVERIFY(!bytes.isEmpty());
    const std::unique_ptr<PeImage> whole(PeImage::fromBytes(bytes));
    QVERIFY(whole->fileBuffer());
    const QVector<Region> regions = headerAndDirectoryRegions(*whole);
    // Headers, imports and relocations at least: a fixture without them would
    // leave most of the roads untried.
    QVERIFY(regions.size() >= 3);

    // std::mt19937's sequence is fixed by the standard; plain modulo keeps the
    // draws the same on every library.
    std::mt19937 random(seed);
    const int mutants = 60;
    int opened = 0;
    for (int mutant = 0; mutant < mutants; ++mutant) {
        QByteArray copy = bytes;
        const int changes = 1 + int(random() % 4);
        for (int change = 0; change < changes; ++change) {
            const Region& region = regions[int(random() % quint32(regions.size()))];
            const qint64 at = region.offset + qint64(random() % quint64(region.length));
            const quint32 kind = random() % 3;
            quint8 value = quint8(random());
            if (kind == 0)
                value = telling[random() % sizeof telling];
            else if (kind == 1)
                value = quint8(copy[int(at)]) ^ quint8(1u << (random() % 8));
            copy[int(at)] = char(value);
        }
        nameCurrentInput(fixture, "mutant", mutant, seed);
        if (open(copy, true))
            ++opened;
        const QString broken = runStructuralEdits(copy);
        QVERIFY2(broken.isEmpty(), qPrintable(broken + QStringLiteral(" (mutant %1)").arg(mutant)));
    }
    // Most mutants must get past the parser, or the pages were never tried.
    QVERIFY2(opened > mutants / 2, qPrintable(QStringLiteral("%1 of %2 opened").arg(opened).arg(mutants)));
}

QTEST_MAIN(TestSweep)
#include "tst_sweep.moc"
