// The exception directory walk: real x64 fixtures and the corpus's x64
// files against Debian's pefile, then crafted tables that end early, run
// past the file, claim billions of entries, point outside the file, or
// belong to machines whose format is not decoded.

#include "edittestsupport.h"
#include "exceptionwalk.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"
#include "walklimits.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// pefile's entries, one line each: "offset begin end unwind" and, when it
// read the UNWIND_INFO, "version flags prolog codes register offset"; the
// first line "none" when it has no list, one line per file.
const char kScript[] = R"(
import pefile, sys
for path in sys.argv[1:]:
    pe = pefile.PE(path)
    lines = []
    for entry in getattr(pe, 'DIRECTORY_ENTRY_EXCEPTION', None) or []:
        s = entry.struct
        unwind = getattr(s, 'UnwindData', None)
        if unwind is None:
            unwind = s.UnwindInfoAddress
        line = '%x %x %x %x' % (s.get_file_offset(), s.BeginAddress, s.EndAddress, unwind)
        u = entry.unwindinfo
        if u is not None:
            line += ' %d %d %d %d %d %d' % (u.Version, u.Flags, u.SizeOfProlog, u.CountOfCodes, u.FrameRegister,
                                          u.FrameOffset)
        lines.append(line)
    print('|'.join(lines))
)";

// pefile's lines for each file, or nothing when it could not answer.
QVector<QStringList> pefileEntries(const QStringList& paths)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QString::fromLatin1(kScript)} + paths);
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {};
    const QStringList files = QString::fromLatin1(python.readAllStandardOutput()).split('\n');
    QVector<QStringList> result;
    for (int i = 0; i < paths.size() && i < files.size(); ++i)
        result.append(files[i].split('|', Qt::SkipEmptyParts));
    return result.size() == paths.size() ? result : QVector<QStringList>();
}

QStringList ourEntries(const ExceptionWalk& walk)
{
    QStringList lines;
    for (const ExceptionWalk::Entry& entry : walk.entries) {
        QString line = QStringLiteral("%1 %2 %3 %4")
                           .arg(entry.offset, 0, 16)
                           .arg(entry.beginAddress, 0, 16)
                           .arg(entry.endAddress, 0, 16)
                           .arg(entry.unwindData, 0, 16);
        const ExceptionWalk::UnwindInfo& u = entry.unwind;
        if (u.read)
            line += QStringLiteral(" %1 %2 %3 %4 %5 %6")
                        .arg(u.version)
                        .arg(u.flags)
                        .arg(u.sizeOfProlog)
                        .arg(u.countOfCodes)
                        .arg(u.frameRegister)
                        .arg(u.frameOffset);
        lines << line;
    }
    return lines;
}

QByteArray runtimeFunction(quint32 begin, quint32 end, quint32 unwind)
{
    return le32(begin) + le32(end) + le32(unwind);
}

// A PE32+ image: code in .text (RVA 0x1000, file 0x400), two UNWIND_INFOs
// there, and the exception directory at RVA 0x2000 in .pdata (file 0x600,
// 0x200 bytes, the end of the file) holding `table`.
//  0x1100: version 1, EHANDLER, prolog 4, 2 codes, frame RBP at 0x20,
//          handler 0x1180 after the codes.
//  0x1120: version 1, CHAININFO, 1 code (room for 2), chained to 0x1000.
PeBuilder x64Image(const QByteArray& table, quint32 declaredSize)
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.addSection(".pdata", 0x2000, 0x1000, 0x200, 0x600, PeBuilder::dataCharacteristics, table)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x2000, declaredSize)
        .putBytesAtRva(0x1100, QByteArray("\x09\x04\x02\x25\x04\x52\x01\x50", 8) + le32(0x1180))
        .putBytesAtRva(0x1120,
                       QByteArray("\x21\x00\x01\x00\x00\x00\x00\x00", 8) + runtimeFunction(0x1000, 0x1010, 0x1100));
    return builder;
}

QByteArray threeFunctions()
{
    return runtimeFunction(0x1000, 0x1010, 0x1100) + runtimeFunction(0x1010, 0x1020, 0x1120) +
           runtimeFunction(0x1020, 0x1040, 0x1100);
}

} // namespace

class TestExceptionWalk : public QObject {
    Q_OBJECT
private slots:
    void realImagesAgreeWithPefile();
    void craftedTables_data();
    void craftedTables();
    void unwindInfoIsReadOnlyInsideTheFile();
    void hugeSizeStopsAtTheLimit();
    void arm64EntriesAreDecoded();
    void realArm64ImageAgreesWithLlvm();
    void otherMachinesAreNotDecoded();
    void fieldIdsAndOffsets();
    void hostileCorpusStaysInside();
};

void TestExceptionWalk::realImagesAgreeWithPefile()
{
    QStringList paths;
    for (const QString& name : fixtureNames())
        paths << fixturePath(name);
    // The corpus's x64 files that keep a data directory entry 3.
    QDir corpus(corpusDir());
    for (const char* name : {"exceptions.exe", "seh_change64.exe", "normal64.exe", "tls64.exe"})
        paths << corpus.filePath(QLatin1String(name));
    const QVector<QStringList> oracle = pefileEntries(paths);
    if (oracle.isEmpty())
        QFAIL("Debian's python3-pefile is not available");
    int withEntries = 0;
    for (int i = 0; i < paths.size(); ++i) {
        ImagePtr image(new PeImage(paths[i]));
        QVERIFY2(image->fileBuffer(), qPrintable(paths[i]));
        const ExceptionWalk walk = walkExceptions(*image);
        QVERIFY(!walk.truncated);
        QCOMPARE(walk.missingFromFile(), 0u);
        QCOMPARE(ourEntries(walk), oracle[i]);
        if (image->fileHeader()->Machine == IMAGE_FILE_MACHINE_AMD64 && i < fixtureNames().size()) {
            // Every mingw x64 image carries .pdata.
            QVERIFY2(walk.entries.size() > 10, qPrintable(paths[i]));
            QCOMPARE(walk.format, ExceptionWalk::Format::X64);
        }
        withEntries += walk.entries.isEmpty() ? 0 : 1;
    }
    QCOMPARE(withEntries, 6);
}

void TestExceptionWalk::craftedTables_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("entries");
    QTest::addColumn<quint32>("missing");

    QTest::newRow("three functions") << x64Image(threeFunctions(), 36).build() << 3 << 0u;
    QTest::newRow("Size not a multiple of 12") << x64Image(threeFunctions(), 36 + 11).build() << 3 << 0u;
    QTest::newRow("Size shorter than one entry") << x64Image(threeFunctions(), 11).build() << 0 << 0u;
    // The directory's last two entries end the file; eight more are claimed.
    PeBuilder pastTheEnd = x64Image({}, 10 * 12);
    pastTheEnd.setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x2200 - 24, 10 * 12)
        .putBytesAtRva(0x2200 - 24, runtimeFunction(0x1000, 0x1010, 0x1100) + runtimeFunction(0x1010, 0x1020, 0x1100));
    QTest::newRow("entries past the file") << pastTheEnd.build() << 2 << 8u;
    // Bit 0 of UnwindInfoAddress: another entry's unwind data, no UNWIND_INFO.
    QTest::newRow("shared unwind data")
        << x64Image(runtimeFunction(0x1000, 0x1010, 0x2001) + runtimeFunction(0x1010, 0x1020, 0x1100), 24).build() << 2
        << 0u;
}

void TestExceptionWalk::craftedTables()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, entries);
    QFETCH(quint32, missing);
    ImagePtr image = imageOf(bytes);
    const ExceptionWalk walk = walkExceptions(*image);
    QVERIFY(walk.present);
    QCOMPARE(walk.format, ExceptionWalk::Format::X64);
    QCOMPARE(walk.entries.size(), entries);
    QCOMPARE(walk.missingFromFile(), missing);
    QVERIFY(!walk.truncated);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crafted.exe"));
    QVERIFY(writeFile(path, bytes));
    const QVector<QStringList> oracle = pefileEntries({path});
    if (oracle.isEmpty())
        QFAIL("Debian's python3-pefile is not available");
    QCOMPARE(ourEntries(walk), oracle[0]);
}

void TestExceptionWalk::unwindInfoIsReadOnlyInsideTheFile()
{
    // Entry 0: the EHANDLER info with its handler; entry 1: the chained info
    // and its function's BeginAddress; entry 2: an info in .pdata's memory
    // beyond its raw data (and the file); entry 3: an info in no section;
    // entry 4: an info whose four bytes end the file and whose handler
    // would follow them.
    const QByteArray table = runtimeFunction(0x1000, 0x1010, 0x1100) + runtimeFunction(0x1010, 0x1020, 0x1120) +
                             runtimeFunction(0x1020, 0x1030, 0x2800) + runtimeFunction(0x1030, 0x1040, 0x9000) +
                             runtimeFunction(0x1040, 0x1050, 0x21FC);
    PeBuilder builder = x64Image(table, 5 * 12);
    builder.putBytesAtRva(0x21FC, QByteArray("\x19\x00\x00\x00", 4));
    ImagePtr image = imageOf(builder.build());
    const ExceptionWalk walk = walkExceptions(*image);
    QCOMPARE(walk.entries.size(), 5);

    const ExceptionWalk::UnwindInfo& handler = walk.entries[0].unwind;
    QVERIFY(handler.read);
    QCOMPARE(handler.offset, quint64(0x500));
    QCOMPARE(int(handler.version), 1);
    QCOMPARE(int(handler.flags), int(UNW_FLAG_EHANDLER));
    QCOMPARE(int(handler.sizeOfProlog), 4);
    QCOMPARE(int(handler.countOfCodes), 2);
    QCOMPARE(int(handler.frameRegister), 5);
    QCOMPARE(int(handler.frameOffset), 2);
    QVERIFY(handler.trailerRead);
    QCOMPARE(handler.trailer, 0x1180u);

    const ExceptionWalk::UnwindInfo& chained = walk.entries[1].unwind;
    QCOMPARE(int(chained.flags), int(UNW_FLAG_CHAININFO));
    QVERIFY(chained.trailerRead);
    QCOMPARE(chained.trailer, 0x1000u); // one code rounds up to two: 8 bytes on

    QVERIFY(!walk.entries[2].unwind.read);
    QVERIFY(!walk.entries[3].unwind.read);

    const ExceptionWalk::UnwindInfo& lastBytes = walk.entries[4].unwind;
    QVERIFY(lastBytes.read);
    QCOMPARE(lastBytes.offset, quint64(image->fileSize() - 4));
    QCOMPARE(int(lastBytes.flags), int(UNW_FLAG_UHANDLER | UNW_FLAG_EHANDLER));
    QVERIFY(!lastBytes.trailerRead);
}

void TestExceptionWalk::hugeSizeStopsAtTheLimit()
{
    // A .pdata of zero bytes large enough for more entries than the limit,
    // and a Size that claims 357 million.
    const quint32 raw = (quint32(kMaxExceptionEntries + 100) * 12 + 0x1FF) & ~0x1FFu;
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.addSection(".pdata", 0x2000, raw, raw, 0x600)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x2000, 0xFFFFFFFF);
    ImagePtr image = imageOf(builder.build());
    const ExceptionWalk walk = walkExceptions(*image);
    QCOMPARE(walk.declaredCount, 0xFFFFFFFFu / 12);
    QCOMPARE(walk.entries.size(), kMaxExceptionEntries);
    QVERIFY(walk.truncated);
    QCOMPARE(walk.missingFromFile(), 0u);
    QCOMPARE(walk.entries.last().offset, 0x600 + quint64(kMaxExceptionEntries - 1) * 12);
}

void TestExceptionWalk::arm64EntriesAreDecoded()
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    // Packed: flag 1, FunctionLength 0x12 (× 4 = 0x48 bytes), the rest of
    // the bits set to show they do not leak in. Then an .xdata RVA, and
    // flag 3 with the largest length.
    const quint32 packed = 0xFFFFE000u | (0x12u << 2) | 1u;
    builder.setMachine(IMAGE_FILE_MACHINE_ARM64)
        .addSection(".pdata", 0x2000, 0x200, 0x200, 0x600, PeBuilder::dataCharacteristics,
                    le32(0x1000) + le32(packed) + le32(0x1100) + le32(0x1180) + le32(0x1200) + le32(0x1FFF))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x2000, 24);
    ImagePtr image = imageOf(builder.build());
    const ExceptionWalk walk = walkExceptions(*image);
    QCOMPARE(walk.format, ExceptionWalk::Format::Arm64);
    QCOMPARE(walk.entrySize, 8);
    QCOMPARE(walk.entries.size(), 3);
    const ExceptionWalk::Entry& first = walk.entries[0];
    QCOMPARE(first.offset, quint64(0x600));
    QVERIFY(first.arm64Packed());
    QCOMPARE(first.arm64Flag(), 1);
    QCOMPARE(first.arm64FunctionLength(), 0x48u);
    QVERIFY(!walk.entries[1].arm64Packed());
    QCOMPARE(walk.entries[1].unwindData, 0x1180u);
    QCOMPARE(walk.entries[2].arm64Flag(), 3);
    QCOMPARE(walk.entries[2].arm64FunctionLength(), 0x7FFu * 4);
    QVERIFY(!walk.entries[0].unwind.read);
}

// An ARM64 program linked by lld-link, against llvm-readobj's reading of its
// unwind data: each function's address and length (packed entries).
void TestExceptionWalk::realArm64ImageAgreesWithLlvm()
{
    const QString path = fixturePath(QStringLiteral("arm64.exe"));
    QProcess readobj;
    readobj.start(QStringLiteral("llvm-readobj"), {QStringLiteral("--unwind"), path});
    QVERIFY(readobj.waitForFinished(60000));
    QCOMPARE(readobj.exitCode(), 0);
    QStringList expected;
    QString function;
    for (const QString& line : QString::fromUtf8(readobj.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (text.startsWith(QLatin1String("Function: ")))
            function = text.mid(10);
        else if (text.startsWith(QLatin1String("FunctionLength: ")))
            expected << function + QLatin1Char(' ') + text.mid(16);
    }
    QVERIFY2(expected.size() >= 2, qPrintable(expected.join(QLatin1Char('|'))));

    ImagePtr image = imageOf(readFile(path));
    const ExceptionWalk walk = walkExceptions(*image);
    QCOMPARE(walk.format, ExceptionWalk::Format::Arm64);
    QStringList ours;
    for (const ExceptionWalk::Entry& entry : walk.entries) {
        QVERIFY(entry.arm64Packed());
        ours << QStringLiteral("0x%1 %2")
                    .arg(image->imageBase() + entry.beginAddress, 0, 16)
                    .arg(entry.arm64FunctionLength())
                    .toUpper()
                    .replace(QLatin1String("0X"), QLatin1String("0x"));
    }
    QCOMPARE(ours, expected);
}

void TestExceptionWalk::otherMachinesAreNotDecoded()
{
    // A PE32 i386 image with an exception directory, and an x64 one whose
    // directory lies in no section; an image without one.
    ImagePtr i386 = imageOf(PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x1000, 0x30).build());
    const ExceptionWalk notDecoded = walkExceptions(*i386);
    QVERIFY(notDecoded.present);
    QCOMPARE(notDecoded.format, ExceptionWalk::Format::NotDecoded);
    QCOMPARE(notDecoded.directoryOffset, qint64(0x400));
    QCOMPARE(notDecoded.size, 0x30u);
    QVERIFY(notDecoded.entries.isEmpty());
    QCOMPARE(notDecoded.missingFromFile(), 0u);

    ImagePtr nowhere =
        imageOf(x64Image(threeFunctions(), 36).setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION, 0x9000, 36).build());
    const ExceptionWalk outside = walkExceptions(*nowhere);
    QVERIFY(outside.present);
    QCOMPARE(outside.directoryOffset, qint64(-1));
    QVERIFY(outside.entries.isEmpty());

    ImagePtr without = imageOf(PeBuilder(PeBuilder::Format::Pe32Plus).build());
    QVERIFY(!walkExceptions(*without).present);
}

void TestExceptionWalk::fieldIdsAndOffsets()
{
    ImagePtr image = imageOf(x64Image(threeFunctions(), 36).build());
    const QVector<HeaderField> directory = exceptionDirectoryFields(*image);
    QCOMPARE(directory.size(), 2);
    QCOMPARE(directory[0].id, QStringLiteral("Optional.DataDirectory[3].VirtualAddress"));
    QCOMPARE(directory[1].id, QStringLiteral("Optional.DataDirectory[3].Size"));
    QCOMPARE(readFieldValue(*image, directory[0]), quint64(0x2000));
    QCOMPARE(readFieldValue(*image, directory[1]), quint64(36));

    const QVector<HeaderField> x64 = exceptionEntryFields(*image, ExceptionWalk::Format::X64, 0x60C, 1);
    QCOMPARE(x64.size(), 3);
    QCOMPARE(x64[0].id, QStringLiteral("Exception[1].BeginAddress"));
    QCOMPARE(x64[2].id, QStringLiteral("Exception[1].UnwindInfoAddress"));
    QCOMPARE(x64[2].offset, quint64(0x614));
    QCOMPARE(readFieldValue(*image, x64[1]), quint64(0x1020));
    const QVector<HeaderField> arm64 = exceptionEntryFields(*image, ExceptionWalk::Format::Arm64, 0x600, 0);
    QCOMPARE(arm64.size(), 2);
    QCOMPARE(arm64[1].id, QStringLiteral("Exception[0].UnwindData"));
    QCOMPARE(arm64[1].offset, quint64(0x604));
    // Fields past the end of the file are not made.
    QCOMPARE(exceptionEntryFields(*image, ExceptionWalk::Format::X64, image->fileSize() - 8, 2).size(), 2);
    QVERIFY(exceptionEntryFields(*image, ExceptionWalk::Format::NotDecoded, 0x600, 0).isEmpty());
}

void TestExceptionWalk::hostileCorpusStaysInside()
{
    QDir corpus(corpusDir());
    int opened = 0;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        ImagePtr image(new PeImage(corpus.filePath(name)));
        if (!image->fileBuffer())
            continue;
        ++opened;
        const ExceptionWalk walk = walkExceptions(*image);
        QVERIFY2(walk.truncated || quint32(walk.entries.size()) + walk.missingFromFile() == walk.declaredCount,
                 qPrintable(name));
        for (const ExceptionWalk::Entry& entry : walk.entries) {
            QVERIFY2(entry.offset + quint64(walk.entrySize) <= quint64(image->fileSize()), qPrintable(name));
            QVERIFY(!entry.unwind.read || entry.unwind.offset + 4 <= quint64(image->fileSize()));
        }
    }
    QVERIFY(opened > 200);
}

QTEST_GUILESS_MAIN(TestExceptionWalk)
#include "tst_exceptionwalk.moc"
