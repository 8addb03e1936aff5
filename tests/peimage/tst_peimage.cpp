// Loading, validation and the address rules of the image model.

#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

std::unique_ptr<PeImage> imageOf(const QByteArray& bytes)
{
    return std::unique_ptr<PeImage>(PeImage::fromBytes(bytes, QStringLiteral("test.exe")));
}

// One section {VirtualAddress 0x1000, SizeOfRawData 0x200, PointerToRawData
// 0x400} with a VirtualSize larger than its raw data.
QByteArray oneSectionImage()
{
    PeBuilder builder;
    builder.section(0).virtualSize = 0x1000;
    return builder.build();
}

} // namespace

class TestPeImage : public QObject {
    Q_OBJECT
private slots:
    void loadsRealFixtures_data();
    void loadsRealFixtures();
    void emptyFileIsRejected();
    void fileOf2GiBIsRejected();
    void textFileIsRejected();
    void missingPeSignatureIsRejectedSilently();
    void headersOutsideTheBufferAreRejected_data();
    void headersOutsideTheBufferAreRejected();
    void layoutFollowsMachineAlone_data();
    void layoutFollowsMachineAlone();
    void directoriesResolveThroughSections();
    void addressRules();
    void overlappingSectionsFirstWins();
    void imageWithoutSectionsTranslatesToZero();
    void sectionCountStaysInsideTheBuffer();
    void alignUpRoundsWithoutUndefinedBehaviour_data();
    void alignUpRoundsWithoutUndefinedBehaviour();
    void timeStampIsLocalTime();
    void boundedReadsStayInside();
    void openImageReplacesTheCurrentImage();
    void replacingTheBufferEndsWatches();
};

void TestPeImage::loadsRealFixtures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("is32");
    QTest::newRow("hello32.exe") << "hello32.exe" << true;
    QTest::newRow("hello64.exe") << "hello64.exe" << false;
    QTest::newRow("exports32.dll") << "exports32.dll" << true;
    QTest::newRow("exports64.dll") << "exports64.dll" << false;
}

void TestPeImage::loadsRealFixtures()
{
    QFETCH(QString, name);
    QFETCH(bool, is32);
    const QString path = fixturePath(name);
    const QByteArray bytes = readFile(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(path));
    PeImage image(path);
    QVERIFY(image.fileBuffer);
    QCOMPARE(image.filePath, path);
    QCOMPARE(image.fileSize, qint64(bytes.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image.fileBuffer), int(image.fileSize)), bytes);
    QCOMPARE(image.is32Bit, is32);
    QCOMPARE(static_cast<const void*>(image.dosHeader), static_cast<const void*>(image.fileBuffer));
    QCOMPARE(static_cast<const void*>(image.ntHeaders32), static_cast<const void*>(image.ntHeaders64));
    QCOMPARE(image.offsetOf(image.fileHeader), image.offsetOf(image.ntHeaders32) + 4);
    QCOMPARE(image.offsetOf(image.sectionHeaders) - image.offsetOf(image.ntHeaders32), is32 ? 248 : 264);
    QCOMPARE(image.offsetOf(image.dataDirectories) - image.offsetOf(image.ntHeaders32), is32 ? 120 : 136);
    // Every fixture has relocations and imports; the DLLs also exports.
    QVERIFY(image.baseRelocation);
    QVERIFY(image.importDescriptors);
    if (name.endsWith(".dll"))
        QVERIFY(image.exportDirectory);
}

void TestPeImage::emptyFileIsRejected()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.exe");
    QVERIFY(writeFile(path, QByteArray()));
    QTest::ignoreMessage(QtDebugMsg, "获取文件长度失败");
    PeImage image(path);
    QVERIFY(!image.fileBuffer);
    QCOMPARE(image.fileSize, qint64(0));
}

void TestPeImage::fileOf2GiBIsRejected()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.exe");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(qint64(1) << 31));  // sparse: costs no disk
    file.close();
    QTest::ignoreMessage(QtDebugMsg, "内存分配失败");
    PeImage image(path);
    QVERIFY(!image.fileBuffer);
}

void TestPeImage::textFileIsRejected()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    QVERIFY(writeFile(path, "just some text, long enough to hold a DOS header and then some more bytes."));
    QTest::ignoreMessage(QtDebugMsg, "不是PE文件");
    PeImage image(path);
    QVERIFY(!image.fileBuffer);
    QVERIFY(!image.dosHeader);
}

void TestPeImage::missingPeSignatureIsRejectedSilently()
{
    QByteArray bytes = PeBuilder().build();
    bytes[0x80] = 'N';
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    auto image = imageOf(bytes);
    qInstallMessageHandler(previous);
    QVERIFY(!image->fileBuffer);
    QCOMPARE(messages, QStringList());
}

void TestPeImage::headersOutsideTheBufferAreRejected_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = PeBuilder().build();
    QTest::newRow("shorter than a DOS header") << QByteArray("MZ\x90\0", 4);
    QTest::newRow("63 bytes") << good.left(63);
    QTest::newRow("e_lfanew beyond the end") << PeBuilder().build().left(0x80);
    {
        QByteArray bytes = good;
        qToLittleEndian<qint32>(0x7FFFFFF0, bytes.data() + 0x3C);
        QTest::newRow("e_lfanew huge") << bytes;
    }
    {
        QByteArray bytes = good;
        qToLittleEndian<qint32>(-8, bytes.data() + 0x3C);
        QTest::newRow("e_lfanew negative") << bytes;
    }
    QTest::newRow("file header cut") << good.left(0x80 + 10);
    QTest::newRow("optional header cut") << good.left(0x80 + 100);
    QTest::newRow("section table cut") << good.left(0x80 + 248 + 20);
    {
        PeBuilder builder;
        builder.setNumberOfSections(0xFFFF);
        QTest::newRow("section count past the end") << builder.build();
    }
    {
        // e_lfanew near the end: the signature fits, the headers do not.
        QByteArray bytes = good;
        qToLittleEndian<qint32>(bytes.size() - 4, bytes.data() + 0x3C);
        qToLittleEndian<quint32>(0x4550, bytes.data() + bytes.size() - 4);
        QTest::newRow("signature at the very end") << bytes;
    }
}

void TestPeImage::headersOutsideTheBufferAreRejected()
{
    QFETCH(QByteArray, bytes);
    auto image = imageOf(bytes);
    QVERIFY(!image->fileBuffer);
    QVERIFY(!image->sectionHeaders);
}

void TestPeImage::layoutFollowsMachineAlone_data()
{
    QTest::addColumn<int>("machine");
    QTest::addColumn<bool>("pe32Plus");
    QTest::addColumn<bool>("expect32");
    QTest::newRow("i386 PE32") << 0x14C << false << true;
    QTest::newRow("x64 PE32+") << 0x8664 << true << false;
    QTest::newRow("ARM PE32 read as 64-bit") << 0x1C4 << false << false;
    QTest::newRow("i386 with PE32+ magic") << 0x14C << true << true;
}

void TestPeImage::layoutFollowsMachineAlone()
{
    QFETCH(int, machine);
    QFETCH(bool, pe32Plus);
    QFETCH(bool, expect32);
    PeBuilder builder(pe32Plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32);
    builder.setMachine(quint16(machine)).setSizeOfOptionalHeader(0x40);
    // The section table sits where the chosen layout says, whatever the
    // optional header's own size: put the headers there for both layouts.
    QByteArray bytes = builder.build();
    auto image = imageOf(bytes);
    QVERIFY(image->fileBuffer);
    QCOMPARE(image->is32Bit, expect32);
    const qint64 nt = image->offsetOf(image->ntHeaders32);
    QCOMPARE(image->offsetOf(image->dataDirectories) - nt, qint64(expect32 ? 0x78 : 0x88));
    QCOMPARE(image->offsetOf(image->sectionHeaders) - nt, qint64(expect32 ? 0xF8 : 0x108));
}

void TestPeImage::directoriesResolveThroughSections()
{
    PeBuilder builder;
    builder.setDataDirectory(0, 0x1010, 0x28)      // export: inside .text
        .setDataDirectory(5, 0x1200, 8)            // relocation: just past the raw data
        .setDataDirectory(11, 0x250, 0x10)         // bound import among the headers
        .setDataDirectory(1, 0, 0x14);             // import: absent
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer);
    QCOMPARE(image->offsetOf(image->exportDirectory), qint64(0x410));
    QVERIFY(!image->importDescriptors);
    // RVAs in no section's raw data resolve to the start of the file.
    QCOMPARE(image->offsetOf(image->baseRelocation), qint64(0));
    QCOMPARE(image->offsetOf(image->boundImport), qint64(0));
    QVERIFY(!image->resourceDirectory);
}

void TestPeImage::addressRules()
{
    auto image = imageOf(oneSectionImage());
    QVERIFY(image->fileBuffer);
    QCOMPARE(image->rvaToFoa(0x1000), 0x400u);
    QCOMPARE(image->rvaToFoa(0x11FF), 0x5FFu);
    QCOMPARE(image->rvaToFoa(0x1200), 0u);  // beyond the raw data, though VirtualSize is 0x1000
    QCOMPARE(image->rvaToFoa(0x200), 0u);   // inside the headers
    QCOMPARE(image->foaToRva(0x400), 0x1000u);
    QCOMPARE(image->foaToRva(0x600), 0u);
    QCOMPARE(image->foaToRva(0x100), 0u);
    QCOMPARE(image->sectionNumberOfFoa(0x5FF), 1u);
    QCOMPARE(image->sectionNumberOfFoa(0x600), 0u);
}

void TestPeImage::overlappingSectionsFirstWins()
{
    PeBuilder builder;
    builder.addSection(".two", 0x1100, 0x200, 0x200, 0x600);
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer);
    QCOMPARE(image->rvaToFoa(0x1150), 0x550u);   // section 1 wins over section 2
    QCOMPARE(image->rvaToFoa(0x1250), 0x750u);   // only section 2 holds it
    QCOMPARE(image->sectionNumberOfFoa(0x650), 2u);
}

void TestPeImage::imageWithoutSectionsTranslatesToZero()
{
    PeBuilder builder;
    builder.clearSections();
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer);
    QCOMPARE(image->sectionCount(), 0);
    QCOMPARE(image->rvaToFoa(0x1000), 0u);
    QCOMPARE(image->foaToRva(0x10), 0u);
    QCOMPARE(image->sectionNumberOfFoa(0x10), 0u);
}

void TestPeImage::sectionCountStaysInsideTheBuffer()
{
    auto image = imageOf(oneSectionImage());
    QVERIFY(image->fileBuffer);
    // A count edited in place is not re-validated; the walks must not follow it
    // past the buffer.
    QVERIFY(image->writeBytes(quint64(image->offsetOf(image->fileHeader)) + offsetof(IMAGE_FILE_HEADER, NumberOfSections),
                              QByteArray("\xff\xff", 2)));
    const qint64 room = (image->fileSize - image->offsetOf(image->sectionHeaders)) / 40;
    QCOMPARE(image->sectionCount(), int(room));
    QCOMPARE(image->rvaToFoa(0x7FFFFFFF), 0u);
    QVERIFY(!image->sectionHeader(int(room)));
}

void TestPeImage::alignUpRoundsWithoutUndefinedBehaviour_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<qint32>("alignment");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("0x1234 to 0x200") << 0x1234 << 0x200 << 0x1400;
    QTest::newRow("already aligned") << 0x1400 << 0x200 << 0x1400;
    QTest::newRow("zero") << 0 << 0x1000 << 0;
    QTest::newRow("-5 to 4") << -5 << 4 << 0;
    QTest::newRow("alignment 0 leaves the value") << 0x1234 << 0 << 0x1234;
    QTest::newRow("INT_MIN by -1") << std::numeric_limits<qint32>::min() << -1 << std::numeric_limits<qint32>::min();
    QTest::newRow("wraps modulo 2^32") << std::numeric_limits<qint32>::max() << 0x1000
                                       << std::numeric_limits<qint32>::min();
}

void TestPeImage::alignUpRoundsWithoutUndefinedBehaviour()
{
    QFETCH(qint32, value);
    QFETCH(qint32, alignment);
    QFETCH(qint32, expected);
    QCOMPARE(alignUp(value, alignment), expected);
}

void TestPeImage::timeStampIsLocalTime()
{
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    QCOMPARE(PeImage::formatTimeStamp(0), QStringLiteral("1970-01-01 00:00"));
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QCOMPARE(PeImage::formatTimeStamp(0), QStringLiteral("1970-01-01 08:00"));
    QCOMPARE(PeImage::formatTimeStamp(0x5E00F0C0), QStringLiteral("2019-12-24 00:52"));
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

void TestPeImage::boundedReadsStayInside()
{
    auto image = imageOf(oneSectionImage());
    const quint64 size = quint64(image->fileSize);
    QVERIFY(image->bytesAt(0, size));
    QVERIFY(!image->bytesAt(0, size + 1));
    QVERIFY(image->bytesAt(size, 0));
    QVERIFY(!image->bytesAt(size + 1, 0));
    QVERIFY(!image->bytesAt(~quint64(0), 2));          // offset + length wraps around
    QVERIFY(!image->at<IMAGE_SECTION_HEADER>(size - 39));
    QVERIFY(!image->valueAt<quint32>(size - 3));
    QCOMPARE(*image->valueAt<quint16>(0), quint16(0x5A4D));
    // Strings end at their NUL, at the limit, or at the end of the buffer.
    QVERIFY(image->writeBytes(size - 3, "abc"));
    QCOMPARE(image->stringAt(size - 3), QByteArray("abc"));
    QCOMPARE(image->stringAt(size - 3, 2), QByteArray("ab"));
    QCOMPARE(image->stringAt(size), QByteArray());
    QCOMPARE(image->stringAt(0), QByteArray("MZ"));
    QCOMPARE(image->offsetOf(image->fileBuffer + size), qint64(-1));
    QCOMPARE(image->offsetOf(image->fileBuffer + 5), qint64(5));
}

void TestPeImage::openImageReplacesTheCurrentImage()
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.exe");
    const QString bad = dir.filePath("bad.exe");
    QVERIFY(writeFile(good, oneSectionImage()));
    QVERIFY(writeFile(bad, "MZ but nothing else of a PE file, long enough for a DOS header......."));
    PeImage* first = openImage(good);
    QVERIFY(first);
    QCOMPARE(currentImage, first);
    QVERIFY(!openImage(bad));
    QVERIFY(!currentImage);
    QVERIFY(openImage(good));
    closeImage();
    QVERIFY(!currentImage);
}

void TestPeImage::replacingTheBufferEndsWatches()
{
    auto image = imageOf(oneSectionImage());
    const BufferWatch before = image->watch();
    QVERIFY(before.isLive());
    auto* copy = static_cast<quint8*>(std::malloc(size_t(image->fileSize)));
    std::memcpy(copy, image->fileBuffer, size_t(image->fileSize));
    QVERIFY(image->replaceBuffer(copy, image->fileSize));
    QVERIFY(!before.isLive());
    const BufferWatch after = image->watch();
    QVERIFY(after.isLive());
    image.reset();
    QVERIFY(!after.isLive());
}

QTEST_GUILESS_MAIN(TestPeImage)
#include "tst_peimage.moc"
