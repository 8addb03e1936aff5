// Loading, validation and the address rules of the image model.

#include "clrwalk.h"
#include "fixtures.h"
#include "listreader.h"
#include "pebuilder.h"
#include "peimage.h"
#include "sectionmap.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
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

// pefile's reading of a file: the file offset of its first section header,
// then "VirtualAddress PointerToRawData SizeOfRawData" of every section it
// lists. pefile reads the table after SizeOfOptionalHeader, as the loader
// does, and stops at the first header of zeros.
QStringList pefileSectionTable(const QByteArray& bytes)
{
    static const char script[] = R"(
import pefile, sys
pe = pefile.PE(data=open(sys.argv[1], 'rb').read(), fast_load=True)
print('%x' % (pe.DOS_HEADER.e_lfanew + 4 + pe.FILE_HEADER.sizeof() + pe.FILE_HEADER.SizeOfOptionalHeader))
for s in pe.sections:
    print('%x %x %x' % (s.VirtualAddress, s.PointerToRawData, s.SizeOfRawData))
)";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.exe"));
    if (!writeFile(path, bytes))
        return {};
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}

// rvaToFoa(rva) must be foa.
struct RvaProbe {
    quint32 rva;
    quint32 foa;
};
// foaToRva(foa) must be rva, sectionNumberOfFoa(foa) section.
struct OffsetProbe {
    quint32 foa;
    quint32 rva;
    quint32 section;
};

// The RVAs of the import and export tables as pefile reads them (the
// directories, the descriptors' and the export directory's arrays and names,
// every thunk and hint/name entry, every exported name), each with the file
// offset pefile's get_offset_from_rva gives it, as "rva offset" lines; the
// first line counts the imported functions.
QStringList pefileTableOffsets(const QString& path)
{
    static const char script[] = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
rvas = set()
functions = 0
for entry in getattr(pe, 'DIRECTORY_ENTRY_IMPORT', []):
    rvas.update([pe.OPTIONAL_HEADER.DATA_DIRECTORY[1].VirtualAddress, entry.struct.OriginalFirstThunk,
                 entry.struct.Name, entry.struct.FirstThunk])
    for imp in entry.imports:
        functions += 1
        rvas.add(imp.thunk_rva)
        rvas.add(imp.address - pe.OPTIONAL_HEADER.ImageBase)
        if imp.hint_name_table_rva:
            rvas.add(imp.hint_name_table_rva)
exports = getattr(pe, 'DIRECTORY_ENTRY_EXPORT', None)
if exports:
    d = exports.struct
    rvas.update([pe.OPTIONAL_HEADER.DATA_DIRECTORY[0].VirtualAddress, d.Name, d.AddressOfFunctions,
                 d.AddressOfNames, d.AddressOfNameOrdinals])
    for i in range(d.NumberOfNames):
        rvas.add(pe.get_dword_at_rva(d.AddressOfNames + 4 * i))
    for symbol in exports.symbols:
        rvas.add(symbol.address)
print(functions)
for rva in sorted(rvas - {0}):
    print('%x %x' % (rva, pe.get_offset_from_rva(rva)))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QString sectionLine(const IMAGE_SECTION_HEADER& section)
{
    return QStringLiteral("%1 %2 %3")
        .arg(section.VirtualAddress, 0, 16)
        .arg(section.PointerToRawData, 0, 16)
        .arg(section.SizeOfRawData, 0, 16);
}

QByteArray nameOf(const IMAGE_SECTION_HEADER& section)
{
    const auto* name = reinterpret_cast<const char*>(section.Name);
    return QByteArray(name, int(qstrnlen(name, IMAGE_SIZEOF_SHORT_NAME)));
}

} // namespace

Q_DECLARE_METATYPE(QVector<RvaProbe>)
Q_DECLARE_METATYPE(QVector<OffsetProbe>)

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
    void sectionTableCutByTheEndOfTheFile_data();
    void sectionTableCutByTheEndOfTheFile();
    void numberOfSectionsPastTheTableAgreesWithPefile();
    void layoutFollowsMagic_data();
    void layoutFollowsMagic();
    void sectionTableFollowsSizeOfOptionalHeader_data();
    void sectionTableFollowsSizeOfOptionalHeader();
    void directoriesResolveThroughSections();
    void directoriesPastNumberOfRvaAndSizesAreAbsent_data();
    void directoriesPastNumberOfRvaAndSizesAreAbsent();
    void addressRules();
    void sectionWithoutRawDataHoldsNoAddress();
    void rawDataPastTheMappedPartHoldsNoAddress_data();
    void rawDataPastTheMappedPartHoldsNoAddress();
    void linkerFileAlignmentAgreesWithPefile_data();
    void linkerFileAlignmentAgreesWithPefile();
    void overlappingSectionsFirstWins();
    void imageWithoutSectionsTranslatesToZero();
    void sectionCountStaysInsideTheBuffer();
    void alignUpRoundsWithoutUndefinedBehaviour_data();
    void alignUpRoundsWithoutUndefinedBehaviour();
    void timeStampIsLocalTime();
    void boundedReadsStayInside();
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
    QVERIFY(image.fileBuffer());
    QCOMPARE(image.filePath(), path);
    QCOMPARE(image.fileSize(), qint64(bytes.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image.fileBuffer()), int(image.fileSize())), bytes);
    QCOMPARE(image.is32Bit(), is32);
    QCOMPARE(static_cast<const void*>(image.dosHeader()), static_cast<const void*>(image.fileBuffer()));
    QCOMPARE(static_cast<const void*>(image.ntHeaders32()), static_cast<const void*>(image.ntHeaders64()));
    QCOMPARE(image.offsetOf(image.fileHeader()), image.offsetOf(image.ntHeaders32()) + 4);
    QCOMPARE(image.offsetOf(image.sectionHeaders()) - image.offsetOf(image.ntHeaders32()), is32 ? 248 : 264);
    QCOMPARE(image.offsetOf(image.dataDirectories()) - image.offsetOf(image.ntHeaders32()), is32 ? 120 : 136);
    // Every fixture has relocations and imports; the DLLs also exports.
    QVERIFY(image.baseRelocation());
    QVERIFY(image.importDescriptors());
    if (name.endsWith(".dll"))
        QVERIFY(image.exportDirectory());
}

void TestPeImage::emptyFileIsRejected()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.exe");
    QVERIFY(writeFile(path, QByteArray()));
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "获取文件长度失败");
    PeImage image(path);
    QVERIFY(!image.fileBuffer());
    QCOMPARE(image.fileSize(), qint64(0));
}

void TestPeImage::fileOf2GiBIsRejected()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.exe");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(qint64(1) << 31)); // sparse: costs no disk
    file.close();
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "内存分配失败");
    PeImage image(path);
    QVERIFY(!image.fileBuffer());
}

void TestPeImage::textFileIsRejected()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    QVERIFY(writeFile(path, "just some text, long enough to hold a DOS header and then some more bytes."));
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "不是PE文件");
    PeImage image(path);
    QVERIFY(!image.fileBuffer());
    QVERIFY(!image.dosHeader());
}

void TestPeImage::missingPeSignatureIsRejectedSilently()
{
    QByteArray bytes = PeBuilder().build();
    bytes[0x80] = 'N';
    // With the debug lines on: not even one of them.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    auto image = imageOf(bytes);
    qInstallMessageHandler(previous);
    QVERIFY(!image->fileBuffer());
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
    // The data directory's sixteen entries are shown whatever the optional
    // header's size: they have to be in the file.
    QTest::newRow("directory cut") << good.left(0x80 + 240);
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
    QVERIFY(!image->fileBuffer());
    QVERIFY(!image->sectionHeaders());
}

// A section table longer than the file is cut where the file ends: the
// file opens with the headers that fit, as many as sectionCount() says.
void TestPeImage::sectionTableCutByTheEndOfTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sections");
    const QByteArray good = PeBuilder().build();
    QTest::newRow("table cut inside its first header") << good.left(0x80 + 248 + 20) << 0;
    QTest::newRow("table ending with the file") << good.left(0x80 + 248 + 40) << 1;
    PeBuilder builder;
    builder.setNumberOfSections(0xFFFF);
    const QByteArray longTable = builder.build();
    QTest::newRow("NumberOfSections 0xFFFF") << longTable << int((longTable.size() - (0x80 + 248)) / 40);
}

void TestPeImage::sectionTableCutByTheEndOfTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, sections);
    auto image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->sectionCount(), sections);
    QCOMPARE(image->sectionTableOffset(), 0x80u + 248);
    QVERIFY(!image->sectionHeader(sections));
    if (sections > 0) {
        QCOMPARE(nameOf(*image->sectionHeader(0)), QByteArray(".text"));
        QCOMPARE(image->rvaToFoa(0x1000), 0x400u);
    }
}

// A program with a NumberOfSections far beyond its table opens; its real
// sections read as pefile reads them (pefile stops at the first header of
// zeros, where sectionCount() goes on to the end of the file).
void TestPeImage::numberOfSectionsPastTheTableAgreesWithPefile()
{
    QByteArray bytes = readFile(fixturePath(QStringLiteral("hello64.exe")));
    QVERIFY(!bytes.isEmpty());
    const auto original = imageOf(bytes);
    const int realSections = original->sectionCount();
    QVERIFY(realSections > 5);
    qToLittleEndian<quint16>(0x1000, bytes.data() + original->offsetOf(original->fileHeader()) + 2);

    auto image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    const quint32 table = image->sectionTableOffset();
    QCOMPARE(table, original->sectionTableOffset());
    QCOMPARE(image->sectionCount(), int(qMin<qint64>(0x1000, (image->fileSize() - table) / 40)));
    QVERIFY(image->sectionCount() > realSections);

    QStringList oracle = pefileSectionTable(bytes);
    QVERIFY2(!oracle.isEmpty(), "pefile (/usr/bin/python3) did not read the file");
    QCOMPARE(oracle.takeFirst().toUInt(nullptr, 16), table);
    QCOMPARE(oracle.size(), realSections);
    for (int i = 0; i < oracle.size(); ++i) {
        const IMAGE_SECTION_HEADER& section = *image->sectionHeader(i);
        QCOMPARE(sectionLine(section), oracle[i]);
        // The headers past the real ones come later in the table: whatever
        // they hold, a real section's raw data translates as before.
        if (section.SizeOfRawData != 0)
            QCOMPARE(image->rvaToFoa(section.VirtualAddress), original->rvaToFoa(section.VirtualAddress));
    }
}

// The loader takes the layout from the optional header's Magic; a Magic it
// refuses is read by Machine, the only other hint.
void TestPeImage::layoutFollowsMagic_data()
{
    QTest::addColumn<int>("machine");
    QTest::addColumn<bool>("pe32Plus"); // the layout the builder writes
    QTest::addColumn<int>("magic");
    QTest::addColumn<bool>("expect32");
    QTest::addColumn<bool>("contradicts");
    QTest::newRow("i386 PE32") << 0x14C << false << 0x10B << true << false;
    QTest::newRow("x64 PE32+") << 0x8664 << true << 0x20B << false << false;
    QTest::newRow("ARMNT PE32") << 0x1C4 << false << 0x10B << true << false;
    QTest::newRow("ARM64 PE32+") << 0xAA64 << true << 0x20B << false << false;
    QTest::newRow("unknown machine, PE32") << 0x1234 << false << 0x10B << true << false;
    QTest::newRow("i386 with a PE32+ header") << 0x14C << true << 0x20B << false << true;
    QTest::newRow("x64 with a PE32 header") << 0x8664 << false << 0x10B << true << true;
    QTest::newRow("unknown Magic, i386") << 0x14C << false << 0x107 << true << false;
    QTest::newRow("unknown Magic, ARMNT") << 0x1C4 << true << 0x107 << false << false;
}

void TestPeImage::layoutFollowsMagic()
{
    QFETCH(int, machine);
    QFETCH(bool, pe32Plus);
    QFETCH(int, magic);
    QFETCH(bool, expect32);
    QFETCH(bool, contradicts);
    PeBuilder builder(pe32Plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32);
    builder.setMachine(quint16(machine)).setMagic(quint16(magic)).setImageBase(0x10000000);
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->is32Bit(), expect32);
    QCOMPARE(image->magicIsKnown(), magic != 0x107);
    QCOMPARE(image->machineContradictsMagic(), contradicts);
    const qint64 nt = image->offsetOf(image->ntHeaders32());
    QCOMPARE(image->offsetOf(image->dataDirectories()) - nt, qint64(expect32 ? 0x78 : 0x88));
    QCOMPARE(image->offsetOf(image->sectionHeaders()), builder.sectionTableOffset());
    QVERIFY(image->sectionTableAsLoaderReadsIt());
    QCOMPARE(image->imageBase(), quint64(0x10000000));
    QCOMPARE(image->sizeOfImage(), builder.sizeOfImage());
    QCOMPARE(nameOf(*image->sectionHeader(0)), QByteArray(".text"));
}

// Where the loader finds the section table: SizeOfOptionalHeader bytes into
// the optional header, unless that size cannot hold the fields before the
// data directory or leads out of the file; then after a full optional
// header, as before.
void TestPeImage::sectionTableFollowsSizeOfOptionalHeader_data()
{
    QTest::addColumn<bool>("pe32Plus");
    QTest::addColumn<int>("sizeOfOptionalHeader");
    QTest::addColumn<int>("directoryCount");
    QTest::addColumn<bool>("loaderRule");
    const auto row = [](const char* name, bool plus, int size, int directories, bool loader) {
        QTest::newRow(name) << plus << size << directories << loader;
    };
    row("PE32, 16 bytes longer", false, 0xE0 + 16, 16, true);
    row("PE32+, 16 bytes longer", true, 0xF0 + 16, 16, true);
    row("PE32, 1 byte longer", false, 0xE1, 16, true);
    row("PE32, no data directory", false, 0x60, 0, true);
    row("PE32+, two entries", true, 0x70 + 16, 2, true);
    // The table then overlaps the last directory entry, as in the file.
    row("PE32, directory cut by the size", false, 0xE0 - 8, 16, true);
    row("PE32, a byte short of the fields", false, 0x5F, 16, false);
    row("PE32+, shorter than the fields", true, 0x60, 16, false);
    row("SizeOfOptionalHeader 0", false, 0, 16, false);
    row("table past the end of the file", false, 0xFFF0, 16, false);
}

void TestPeImage::sectionTableFollowsSizeOfOptionalHeader()
{
    QFETCH(bool, pe32Plus);
    QFETCH(int, sizeOfOptionalHeader);
    QFETCH(int, directoryCount);
    QFETCH(bool, loaderRule);
    PeBuilder builder(pe32Plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32);
    builder.setSizeOfOptionalHeader(quint16(sizeOfOptionalHeader)).setNumberOfRvaAndSizes(quint32(directoryCount));
    builder.addSection(".data", 0x2000, 0x200, 0x200, 0x600);
    // Where the fallback reads it, the table is written after a full
    // optional header.
    const qint64 fixedTable = builder.optionalHeaderOffset() + (pe32Plus ? 0xF0 : 0xE0);
    if (!loaderRule)
        builder.setSectionTableOffset(fixedTable);
    const QByteArray bytes = builder.build();
    auto image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->sectionTableAsLoaderReadsIt(), loaderRule);
    QCOMPARE(qint64(image->sectionTableOffset()), builder.sectionTableOffset());
    QCOMPARE(image->sectionCount(), 2);
    QCOMPARE(nameOf(*image->sectionHeader(1)), QByteArray(".data"));
    QCOMPARE(image->rvaToFoa(0x2010), 0x610u);
    QCOMPARE(image->sectionNumberOfFoa(0x410), 1u);
    if (!loaderRule)
        return;
    QStringList oracle = pefileSectionTable(bytes);
    QVERIFY2(!oracle.isEmpty(), "pefile (/usr/bin/python3) did not read the file");
    QCOMPARE(oracle.takeFirst().toUInt(nullptr, 16), image->sectionTableOffset());
    QCOMPARE(oracle, QStringList({sectionLine(*image->sectionHeader(0)), sectionLine(*image->sectionHeader(1))}));
}

void TestPeImage::directoriesResolveThroughSections()
{
    PeBuilder builder;
    builder
        .setDataDirectory(0, 0x1010, 0x28) // export: inside .text
        .setDataDirectory(5, 0x1200, 8)    // relocation: just past the raw data
        .setDataDirectory(11, 0x250, 0x10) // bound import among the headers
        .setDataDirectory(1, 0, 0x14);     // import: absent
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->offsetOf(image->exportDirectory()), qint64(0x410));
    QVERIFY(!image->importDescriptors());
    // RVAs in no section's raw data resolve to the start of the file.
    QCOMPARE(image->offsetOf(image->baseRelocation()), qint64(0));
    QCOMPARE(image->offsetOf(image->boundImport()), qint64(0));
    QVERIFY(!image->resourceDirectory());
}

// Entries at or past NumberOfRvaAndSizes are not directories for the
// loader, whatever the array holds there; it reads sixteen at most.
void TestPeImage::directoriesPastNumberOfRvaAndSizesAreAbsent_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("imports");
    QTest::addColumn<bool>("clr");
    QTest::newRow("14: no CLR header") << 14u << true << false;
    QTest::newRow("15: CLR header") << 15u << true << true;
    QTest::newRow("1: export entry only") << 1u << false << false;
    QTest::newRow("0") << 0u << false << false;
    QTest::newRow("0xFFFFFFFF: all sixteen") << 0xFFFFFFFFu << true << true;
}

void TestPeImage::directoriesPastNumberOfRvaAndSizesAreAbsent()
{
    QFETCH(quint32, count);
    QFETCH(bool, imports);
    QFETCH(bool, clr);
    PeBuilder builder;
    // The whole array in the file, the section table after it.
    builder.setNumberOfRvaAndSizes(count).setSizeOfOptionalHeader(0xE0);
    // One descriptor importing from a.dll, and a CLR header (cb 72).
    builder.putBytesAtRva(0x1100, le32(0x1180) + le32(0) + le32(0) + le32(0x11A0) + le32(0x1190))
        .putRva32(0x1180, 0x80000001)
        .putRva32(0x1190, 0x80000001)
        .putBytesAtRva(0x11A0, QByteArray("a.dll", 6))
        .putRva32(0x1040, 72)
        .put32(builder.dataDirectoryOffset(IMAGE_DIRECTORY_ENTRY_IMPORT), 0x1100)
        .put32(builder.dataDirectoryOffset(IMAGE_DIRECTORY_ENTRY_IMPORT) + 4, 40)
        .put32(builder.dataDirectoryOffset(IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR), 0x1040)
        .put32(builder.dataDirectoryOffset(IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR) + 4, 72);
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->numberOfRvaAndSizes(), count);
    QCOMPARE(image->importDescriptors() != nullptr, imports);
    QCOMPARE(image->dataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT) != nullptr, imports);
    QCOMPARE(image->dataDirectory(IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR) != nullptr, clr);
    QCOMPARE(walkClr(*image).present, clr);
    QVERIFY(!image->dataDirectory(16));
    QVERIFY(!image->dataDirectory(-1));
    // The array itself is the file's, all sixteen entries of it.
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR].VirtualAddress, 0x1040u);
}

void TestPeImage::addressRules()
{
    auto image = imageOf(oneSectionImage());
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->rvaToFoa(0x1000), 0x400u);
    QCOMPARE(image->rvaToFoa(0x11FF), 0x5FFu);
    QCOMPARE(image->rvaToFoa(0x1200), 0u); // beyond the raw data, though VirtualSize is 0x1000
    QCOMPARE(image->rvaToFoa(0x200), 0u);  // inside the headers
    QCOMPARE(image->foaToRva(0x400), 0x1000u);
    QCOMPARE(image->foaToRva(0x600), 0u);
    QCOMPARE(image->foaToRva(0x100), 0u);
    QCOMPARE(image->sectionNumberOfFoa(0x5FF), 1u);
    QCOMPARE(image->sectionNumberOfFoa(0x600), 0u);
}

// PointerToRawData 0: the loader fills the section with zeros and reads no
// byte of the file for it, so none of its addresses is in the file; a
// section after it in the table that holds the same addresses is found.
void TestPeImage::sectionWithoutRawDataHoldsNoAddress()
{
    PeBuilder builder;
    builder.clearSections()
        .addSection(".hole", 0x1000, 0x100, 0x100, 0)
        .addSection(".text", 0x1000, 0x200, 0x200, 0x400, PeBuilder::codeCharacteristics)
        .addSection(".bss", 0x2000, 0x200, 0x200, 0);
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->sectionHeader(2)->PointerToRawData, 0u);
    const ListReader reader(*image);
    const SectionMap map(*image);
    const struct {
        quint32 rva;
        quint32 foa;
    } memory[] = {{0x1000, 0x400}, {0x10FF, 0x4FF}, {0x1100, 0x500}, {0x2000, 0}, {0x21FF, 0}};
    for (const auto& probe : memory) {
        QCOMPARE(image->rvaToFoa(probe.rva), probe.foa);
        QCOMPARE(reader.rvaToFoa(probe.rva), probe.foa);
    }
    const struct {
        quint32 foa;
        quint32 rva;
        quint32 section;
    } file[] = {{0, 0, 0}, {0x10, 0, 0}, {0xFF, 0, 0}, {0x1FF, 0, 0}, {0x400, 0x1000, 2}, {0x5FF, 0x11FF, 2}};
    for (const auto& probe : file) {
        QCOMPARE(image->foaToRva(probe.foa), probe.rva);
        QCOMPARE(reader.foaToRva(probe.foa), probe.rva);
        QCOMPARE(image->sectionNumberOfFoa(probe.foa), probe.section);
        QCOMPARE(reader.sectionNumberOfFoa(probe.foa), probe.section);
        QCOMPARE(map.sectionAt(probe.foa), int(probe.section));
    }
    QCOMPARE(reader.sectionNameOfFoa(0x10), QStringLiteral("-"));
}

// The loader maps a section's raw data only up to its VirtualSize rounded up
// to a page (to SectionAlignment where that is finer), all of it when
// VirtualSize is 0: the rest of SizeOfRawData is no section's, and the
// addresses past it belong to the sections after it.
void TestPeImage::rawDataPastTheMappedPartHoldsNoAddress_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<quint32>("mappedSize"); // of the first section
    QTest::addColumn<QVector<RvaProbe>>("rvas");
    QTest::addColumn<QVector<OffsetProbe>>("offsets");
    const auto image = [](quint32 sectionAlignment, quint32 virtualAddress, quint32 virtualSize, quint32 sizeOfRawData,
                          bool dataAfter = false) {
        PeBuilder builder;
        builder.clearSections()
            .setSectionAlignment(sectionAlignment)
            .addSection(".text", virtualAddress, virtualSize, sizeOfRawData, 0x400, PeBuilder::codeCharacteristics);
        // .data right after .text's first page, its raw data after all of
        // .text's, as a linker with a large FileAlignment lays them out.
        if (dataAfter)
            builder.addSection(".data", virtualAddress + 0x1000, 0x100, 0x200, 0x400 + sizeOfRawData);
        return builder.build();
    };
    using Rvas = QVector<RvaProbe>;
    using Offsets = QVector<OffsetProbe>;

    // .text maps 0x1000 of its 0x2000 raw bytes; .data's RVAs are its own,
    // and the rest of .text's raw data is no section's.
    QTest::newRow("raw data over the next section")
        << image(0x1000, 0x1000, 0x180, 0x2000, true) << 0x1000u
        << Rvas{{0x1000, 0x400}, {0x117F, 0x57F}, {0x1FFF, 0x13FF}, {0x2000, 0x2400}, {0x21FF, 0x25FF}, {0x2200, 0}}
        << Offsets{{0x13FF, 0x1FFF, 1}, {0x1400, 0, 0}, {0x23FF, 0, 0}, {0x2400, 0x2000, 2}};
    // VirtualSize 0 maps all the raw data, and .text is first in the table.
    QTest::newRow("VirtualSize 0") << image(0x1000, 0x1000, 0, 0x2000, true) << 0x2000u
                                   << Rvas{{0x2000, 0x1400}, {0x2FFF, 0x23FF}}
                                   << Offsets{{0x1400, 0x2000, 1}, {0x23FF, 0x2FFF, 1}, {0x2400, 0x2000, 2}};
    // Rounded to a page, not to a larger SectionAlignment: wine leaves the
    // page after VirtualSize's last one zero.
    QTest::newRow("SectionAlignment above a page")
        << image(0x2000, 0x2000, 0x100, 0x2000) << 0x1000u << Rvas{{0x2FFF, 0x13FF}, {0x3000, 0}}
        << Offsets{{0x13FF, 0x2FFF, 1}, {0x1400, 0, 0}};
    QTest::newRow("SectionAlignment above a page, VirtualSize past one")
        << image(0x2000, 0x2000, 0x1100, 0x2000) << 0x2000u << Rvas{{0x3FFF, 0x23FF}} << Offsets{{0x23FF, 0x3FFF, 1}};
    QTest::newRow("SectionAlignment below a page")
        << image(0x200, 0x400, 0x100, 0x400) << 0x200u << Rvas{{0x5FF, 0x5FF}, {0x600, 0}} << Offsets{{0x600, 0, 0}};
    // No alignment to round to: VirtualSize itself bounds the raw data.
    QTest::newRow("SectionAlignment 0") << image(0, 0x1000, 0x180, 0x200) << 0x180u
                                        << Rvas{{0x117F, 0x57F}, {0x1180, 0}} << Offsets{{0x580, 0, 0}};
    // An alignment no loader takes rounds no further than a page.
    QTest::newRow("SectionAlignment 0x80000000") << image(0x80000000u, 0x1000, 0x180, 0x2000) << 0x1000u
                                                 << Rvas{{0x1FFF, 0x13FF}, {0x2000, 0}} << Offsets{{0x1400, 0, 0}};
    // Rounded up in 64 bits: the raw size is the smaller.
    QTest::newRow("VirtualSize near 4 GiB") << image(0x1000, 0x1000, 0xFFFFFFF0u, 0x200) << 0x200u
                                            << Rvas{{0x11FF, 0x5FF}, {0x1200, 0}} << Offsets{{0x600, 0, 0}};
    QTest::newRow("raw data shorter than the memory")
        << image(0x1000, 0x1000, 0x1000, 0x200) << 0x200u << Rvas{{0x11FF, 0x5FF}, {0x1200, 0}}
        << Offsets{{0x5FF, 0x11FF, 1}};
}

void TestPeImage::rawDataPastTheMappedPartHoldsNoAddress()
{
    QFETCH(QByteArray, file);
    QFETCH(quint32, mappedSize);
    QFETCH(QVector<RvaProbe>, rvas);
    QFETCH(QVector<OffsetProbe>, offsets);
    auto image = imageOf(file);
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->mappedRawSize(*image->sectionHeader(0)), mappedSize);
    const ListReader reader(*image);
    const SectionMap map(*image);
    for (const RvaProbe& probe : rvas) {
        const QByteArray where = QByteArray("rva ") + QByteArray::number(probe.rva, 16);
        QVERIFY2(image->rvaToFoa(probe.rva) == probe.foa, where);
        QVERIFY2(reader.rvaToFoa(probe.rva) == probe.foa, where);
    }
    for (const OffsetProbe& probe : offsets) {
        const QByteArray where = QByteArray("offset ") + QByteArray::number(probe.foa, 16);
        QVERIFY2(image->foaToRva(probe.foa) == probe.rva, where);
        QVERIFY2(reader.foaToRva(probe.foa) == probe.rva, where);
        QVERIFY2(image->sectionNumberOfFoa(probe.foa) == probe.section, where);
        QVERIFY2(reader.sectionNumberOfFoa(probe.foa) == probe.section, where);
        QVERIFY2(map.sectionAt(probe.foa) == int(probe.section), where);
    }
}

void TestPeImage::linkerFileAlignmentAgreesWithPefile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32+") << "hellofilealign64.exe";
    QTest::newRow("PE32") << "hellofilealign32.exe";
    QTest::newRow("PE32+, FileAlignment 0x200") << "hello64.exe";
}

// The linker's files with FileAlignment 0x10000: every section's raw data
// runs far past its memory over the sections after it. Every RVA of the
// import and export tables lands where pefile (which cuts a section at the
// next one) reads it, and back.
void TestPeImage::linkerFileAlignmentAgreesWithPefile()
{
    QFETCH(QString, fixture);
    const QString path = fixturePath(fixture);
    auto image = imageOf(readFile(path));
    QVERIFY(image->fileBuffer());
    QStringList oracle = pefileTableOffsets(path);
    QVERIFY2(!oracle.isEmpty(), "pefile (/usr/bin/python3) did not read the file");
    // The imports are there to be read.
    QVERIFY(oracle.takeFirst().toInt() > 10);
    QVERIFY(oracle.size() > 20);
    QVERIFY(image->importDescriptors());
    QVERIFY(image->exportDirectory());
    const ListReader reader(*image);
    for (const QString& line : oracle) {
        const QStringList fields = line.split(QLatin1Char(' '));
        const quint32 rva = fields.value(0).toUInt(nullptr, 16);
        const quint32 offset = fields.value(1).toUInt(nullptr, 16);
        QVERIFY2(image->rvaToFoa(rva) == offset,
                 qPrintable(line + QStringLiteral(": %1").arg(image->rvaToFoa(rva), 0, 16)));
        QVERIFY2(reader.rvaToFoa(rva) == offset, qPrintable(line));
        QVERIFY2(image->foaToRva(offset) == rva, qPrintable(line));
        QVERIFY2(reader.foaToRva(offset) == rva, qPrintable(line));
    }
}

void TestPeImage::overlappingSectionsFirstWins()
{
    PeBuilder builder;
    builder.addSection(".two", 0x1100, 0x200, 0x200, 0x600);
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->rvaToFoa(0x1150), 0x550u); // section 1 wins over section 2
    QCOMPARE(image->rvaToFoa(0x1250), 0x750u); // only section 2 holds it
    QCOMPARE(image->sectionNumberOfFoa(0x650), 2u);
}

void TestPeImage::imageWithoutSectionsTranslatesToZero()
{
    PeBuilder builder;
    builder.clearSections();
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->sectionCount(), 0);
    QCOMPARE(image->rvaToFoa(0x1000), 0u);
    QCOMPARE(image->foaToRva(0x10), 0u);
    QCOMPARE(image->sectionNumberOfFoa(0x10), 0u);
}

void TestPeImage::sectionCountStaysInsideTheBuffer()
{
    auto image = imageOf(oneSectionImage());
    QVERIFY(image->fileBuffer());
    // A count edited in place is not re-validated; the walks must not follow it
    // past the buffer.
    QVERIFY(
        image->writeBytes(quint64(image->offsetOf(image->fileHeader())) + offsetof(IMAGE_FILE_HEADER, NumberOfSections),
                          QByteArray("\xff\xff", 2)));
    const qint64 room = (image->fileSize() - image->offsetOf(image->sectionHeaders())) / 40;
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
    const quint64 size = quint64(image->fileSize());
    QVERIFY(image->bytesAt(0, size));
    QVERIFY(!image->bytesAt(0, size + 1));
    QVERIFY(image->bytesAt(size, 0));
    QVERIFY(!image->bytesAt(size + 1, 0));
    QVERIFY(!image->bytesAt(~quint64(0), 2)); // offset + length wraps around
    QVERIFY(!image->at<IMAGE_SECTION_HEADER>(size - 39));
    QVERIFY(!image->valueAt<quint32>(size - 3));
    QCOMPARE(*image->valueAt<quint16>(0), quint16(0x5A4D));
    // Strings end at their NUL, at the limit, or at the end of the buffer.
    QVERIFY(image->writeBytes(size - 3, "abc"));
    QCOMPARE(image->stringAt(size - 3), QByteArray("abc"));
    QCOMPARE(image->stringAt(size - 3, 2), QByteArray("ab"));
    QCOMPARE(image->stringAt(size), QByteArray());
    QCOMPARE(image->stringAt(0), QByteArray("MZ"));
    QCOMPARE(image->offsetOf(image->fileBuffer() + size), qint64(-1));
    QCOMPARE(image->offsetOf(image->fileBuffer() + 5), qint64(5));
}

void TestPeImage::replacingTheBufferEndsWatches()
{
    auto image = imageOf(oneSectionImage());
    const BufferWatch before = image->watch();
    QVERIFY(before.isLive());
    auto* copy = static_cast<quint8*>(std::malloc(size_t(image->fileSize())));
    std::memcpy(copy, image->fileBuffer(), size_t(image->fileSize()));
    QVERIFY(image->replaceBuffer(copy, image->fileSize()));
    QVERIFY(!before.isLive());
    const BufferWatch after = image->watch();
    QVERIFY(after.isLive());
    image.reset();
    QVERIFY(!after.isLive());
}

QTEST_GUILESS_MAIN(TestPeImage)
#include "tst_peimage.moc"
