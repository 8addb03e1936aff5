// "转到" and the hex view's pressed byte: VAs, RVAs and file offsets placed
// in a crafted image at every edge of its headers and sections, and in real
// PE32 and PE32+ programs against Debian's pefile.

#include "addresslookup.h"
#include "edittestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QProcess>
#include <QtTest>

namespace {

// SizeOfHeaders 0x200 with a gap to .text's raw data at 0x400; .data has a
// virtual tail from 0x2200 to 0x3000 with no raw data behind it.
QByteArray craftedImage(PeBuilder::Format format, quint64 base)
{
    PeBuilder builder(format);
    // Headers at 0x000–0x1FF, a gap up to 0x3FF, .text's raw data at 0x400–0x5FF for RVA 0x1000,
    // and .data's at 0x600–0x7FF for RVA 0x2000; the file is 0x800 bytes, and SizeOfImage 0x3000
    // ends where .data's VirtualSize ends.
    builder.clearSections()
        .setImageBase(base)
        .addSection(".text", 0x1000, 0x200, 0x200, 0x400, PeBuilder::codeCharacteristics)
        .addSection(".data", 0x2000, 0x1000, 0x200, 0x600)
        .setSizeOfImage(0x3000);
    return builder.build();
}

// pefile's ImageBase, then "number VirtualAddress PointerToRawData
// SizeOfRawData" of each section with raw data (numbered from 1).
QStringList pefileSections(const QString& path)
{
    // fast_load skips parsing the data directories; sections without raw data are left out because
    // they have no file offset to compare against.
    static const char script[] = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1], fast_load=True)
print('%x' % pe.OPTIONAL_HEADER.ImageBase)
for n, s in enumerate(pe.sections, 1):
    if s.SizeOfRawData:
        print('%d %x %x %x' % (n, s.VirtualAddress, s.PointerToRawData, s.SizeOfRawData))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // A missing python3 or pefile, a failing script or a 60-second timeout all give an empty list,
    // which fixtures() then fails on in its size check.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}

QString describe(const Location& l)
{
    // Puts every field into one string so a mismatch shows all of them at once; numbers are hex
    // without a prefix, and the flags print as 1 or 0.
    return QStringLiteral("inFile=%1 offset=%2 hasRva=%3 rva=%4 va=%5 section=%6")
        .arg(l.inFile)
        .arg(l.offset, 0, 16)
        .arg(l.hasRva)
        .arg(l.rva, 0, 16)
        .arg(l.va, 0, 16)
        .arg(l.section);
}

} // namespace

// Each case places one value with locate() and compares the whole Location; for any in-file
// result, it also requires describeOffset on that offset to give the same Location.
class TestAddressLookup : public QObject {
    Q_OBJECT

private slots:
    void crafted_data();
    void crafted();
    void sectionWithoutRawData_data();
    void sectionWithoutRawData();
    void rawDataPastTheMappedPart_data();
    void rawDataPastTheMappedPart();
    void fixtures_data();
    void fixtures();
};

void TestAddressLookup::crafted_data()
{
    QTest::addColumn<bool>("pe32Plus");
    QTest::addColumn<quint64>("base");
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("expected");

    // The kinds are passed as int and cast back to AddressKind in each test function.
    const int va = int(AddressKind::Va);
    const int rva = int(AddressKind::Rva);
    const int offset = int(AddressKind::FileOffset);
    const quint64 b = 0x400000;
    const auto row = [](const char* name, bool plus, quint64 base, int kind, quint64 value, const char* expected) {
        QTest::newRow(name) << plus << base << kind << value << QString::fromLatin1(expected);
    };

    // Header bytes map one to one, RVA 0x10 to file offset 0x10; section 0 means the byte is in no
    // section.
    row("RVA in the headers", false, b, rva, 0x10, "inFile=1 offset=10 hasRva=1 rva=10 va=400010 section=0");
    row("RVA 0", false, b, rva, 0, "inFile=1 offset=0 hasRva=1 rva=0 va=400000 section=0");
    // RVA 0x200 lies past SizeOfHeaders and before .text, so it has an RVA but no byte in the
    // file.
    row("RVA past the headers", false, b, rva, 0x200, "inFile=0 offset=0 hasRva=1 rva=200 va=400200 section=0");
    row("RVA, first byte of .text", false, b, rva, 0x1000, "inFile=1 offset=400 hasRva=1 rva=1000 va=401000 section=1");
    // 0x400 + (0x11FF − 0x1000) = 0x5FF, the last raw byte of .text.
    row("RVA, last byte of .text", false, b, rva, 0x11FF, "inFile=1 offset=5ff hasRva=1 rva=11ff va=4011ff section=1");
    row("RVA between sections", false, b, rva, 0x1200, "inFile=0 offset=0 hasRva=1 rva=1200 va=401200 section=0");
    // .data's 0x200 raw bytes end at RVA 0x21FF, file offset 0x7FF; from 0x2200, its VirtualSize
    // runs on to 0x3000 with nothing in the file.
    row("RVA, last raw byte of .data", false, b, rva, 0x21FF,
        "inFile=1 offset=7ff hasRva=1 rva=21ff va=4021ff section=2");
    row("RVA in the virtual tail", false, b, rva, 0x2200, "inFile=0 offset=0 hasRva=1 rva=2200 va=402200 section=0");
    // An RVA is 32 bits, so a larger value has no RVA, and every other field stays 0, va included.
    row("RVA beyond 32 bits", false, b, rva, Q_UINT64_C(0x100001000),
        "inFile=0 offset=0 hasRva=0 rva=0 va=0 section=0");

    row("VA of the base", false, b, va, b, "inFile=1 offset=0 hasRva=1 rva=0 va=400000 section=0");
    // A VA below ImageBase has no RVA but keeps the requested VA in va, unlike an RVA that is out
    // of range.
    row("VA below the base", false, b, va, b - 1, "inFile=0 offset=0 hasRva=0 rva=0 va=3fffff section=0");
    row("VA of .text", false, b, va, 0x401000, "inFile=1 offset=400 hasRva=1 rva=1000 va=401000 section=1");
    // 0x402FFF is RVA 0x2FFF, the last byte below SizeOfImage, so it still has an RVA; the next
    // byte has none.
    row("VA, last of the image", false, b, va, 0x402FFF, "inFile=0 offset=0 hasRva=1 rva=2fff va=402fff section=0");
    row("VA past SizeOfImage", false, b, va, 0x403000, "inFile=0 offset=0 hasRva=0 rva=0 va=403000 section=0");
    const quint64 b64 = Q_UINT64_C(0x140000000);
    row("PE32+ VA of .data", true, b64, va, b64 + 0x2004,
        "inFile=1 offset=604 hasRva=1 rva=2004 va=140002004 section=2");
    row("PE32+ VA below the base", true, b64, va, 0x402000, "inFile=0 offset=0 hasRva=0 rva=0 va=402000 section=0");
    // The base and SizeOfImage add up past 2^64.
    const quint64 high = Q_UINT64_C(0xFFFFFFFFFFFFE000);
    // 0xFFFFFFFFFFFFE000 + 0x1001 is RVA 0x1001 in .text, file offset 0x400 + 1; the range check
    // must not overflow when it adds SizeOfImage to the base.
    row("VA near 2^64", true, high, va, high + 0x1001,
        "inFile=1 offset=401 hasRva=1 rva=1001 va=fffffffffffff001 section=1");
    // VA 5 equals base + 0x2005 only if the sum wraps past 2^64, so it counts as below the base.
    row("VA wrapped past 2^64", true, high, va, 0x5, "inFile=0 offset=0 hasRva=0 rva=0 va=5 section=0");

    row("offset in the headers", false, b, offset, 0x3C, "inFile=1 offset=3c hasRva=1 rva=3c va=40003c section=0");
    // In the gap, a file offset is inside the file but maps to no RVA, so rva and va stay 0.
    row("offset between headers and .text", false, b, offset, 0x300,
        "inFile=1 offset=300 hasRva=0 rva=0 va=0 section=0");
    row("offset, first byte of .text", true, b64, offset, 0x400,
        "inFile=1 offset=400 hasRva=1 rva=1000 va=140001000 section=1");
    row("offset, last byte of the file", false, b, offset, 0x7FF,
        "inFile=1 offset=7ff hasRva=1 rva=21ff va=4021ff section=2");
    // 0x800 is the file size, one past the last byte, so it is outside the file but keeps the
    // requested offset.
    row("offset at the end", false, b, offset, 0x800, "inFile=0 offset=800 hasRva=0 rva=0 va=0 section=0");
    // Offsets wider than 32 bits keep their full value in offset.
    row("offset beyond 32 bits", false, b, offset, Q_UINT64_C(0x100000400),
        "inFile=0 offset=100000400 hasRva=0 rva=0 va=0 section=0");
}

void TestAddressLookup::crafted()
{
    QFETCH(bool, pe32Plus);
    QFETCH(quint64, base);
    QFETCH(int, kind);
    QFETCH(quint64, value);
    QFETCH(QString, expected);

    const ImagePtr image =
        imageOf(craftedImage(pe32Plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32, base));
    QVERIFY(image && image->fileBuffer());
    // 0x800 confirms that the builder kept the layout of craftedImage with no trailing bytes.
    QCOMPARE(image->fileSize(), qint64(0x800));
    const Location location = locate(*image, AddressKind(kind), value);
    QCOMPARE(describe(location), expected);
    // A byte in the file reads the same wherever it was reached from.
    if (location.inFile)
        QCOMPARE(describe(describeOffset(*image, location.offset)), describe(location));
}

// .bss (the third section) has PointerToRawData 0 and a raw size: the
// loader fills it with zeros, so none of its addresses is in the file, and
// the first bytes of the file are the headers', not .bss's.
void TestAddressLookup::sectionWithoutRawData_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, AddressKind kind, quint64 value, const char* expected) {
        QTest::newRow(name) << int(kind) << value << QString::fromLatin1(expected);
    };
    row("RVA, first byte of .bss", AddressKind::Rva, 0x3000, "inFile=0 offset=0 hasRva=1 rva=3000 va=403000 section=0");
    row("RVA, last byte of its raw size", AddressKind::Rva, 0x31FF,
        "inFile=0 offset=0 hasRva=1 rva=31ff va=4031ff section=0");
    // 0x403010 minus the base 0x400000 is RVA 0x3010 inside .bss: hasRva is set, but inFile is
    // not.
    row("VA in .bss", AddressKind::Va, 0x403010, "inFile=0 offset=0 hasRva=1 rva=3010 va=403010 section=0");
    row("offset 0", AddressKind::FileOffset, 0, "inFile=1 offset=0 hasRva=1 rva=0 va=400000 section=0");
    row("offset in the headers", AddressKind::FileOffset, 0x1FF,
        "inFile=1 offset=1ff hasRva=1 rva=1ff va=4001ff section=0");
    row("RVA in the headers", AddressKind::Rva, 0x10, "inFile=1 offset=10 hasRva=1 rva=10 va=400010 section=0");
    // .data is unaffected by .bss: RVA 0x2000 is still file offset 0x600.
    row("RVA of .data", AddressKind::Rva, 0x2000, "inFile=1 offset=600 hasRva=1 rva=2000 va=402000 section=2");
}

void TestAddressLookup::sectionWithoutRawData()
{
    QFETCH(int, kind);
    QFETCH(quint64, value);
    QFETCH(QString, expected);
    PeBuilder builder;
    builder.clearSections()
        .addSection(".text", 0x1000, 0x200, 0x200, 0x400, PeBuilder::codeCharacteristics)
        .addSection(".data", 0x2000, 0x200, 0x200, 0x600)
        .addSection(".bss", 0x3000, 0x1000, 0x200, 0);
    const ImagePtr image = imageOf(builder.build());
    QVERIFY(image && image->fileBuffer());
    // No SizeOfImage is set, yet it is 0x4000, the end of .bss (0x3000 + 0x1000), so .bss's
    // addresses count as inside the image.
    QCOMPARE(image->sizeOfImage(), 0x4000u);
    const Location location = locate(*image, AddressKind(kind), value);
    QCOMPARE(describe(location), expected);
    if (location.inFile)
        QCOMPARE(describe(describeOffset(*image, location.offset)), describe(location));
}

// .text maps 0x1000 of its 0x2000 raw bytes (VirtualSize 0x180 rounded up
// to a page); .data follows in memory at 0x2000 and in the file after all of
// .text's raw data, as the linker lays them out with a FileAlignment above
// the SectionAlignment.
void TestAddressLookup::rawDataPastTheMappedPart_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, AddressKind kind, quint64 value, const char* expected) {
        QTest::newRow(name) << int(kind) << value << QString::fromLatin1(expected);
    };
    // .data's raw data starts at 0x2400, after .text's 0x2000 raw bytes from 0x400, so RVA 0x2010
    // is file offset 0x2400 + 0x10.
    row("RVA of .data", AddressKind::Rva, 0x2010, "inFile=1 offset=2410 hasRva=1 rva=2010 va=402010 section=2");
    row("VA of .data", AddressKind::Va, 0x402000, "inFile=1 offset=2400 hasRva=1 rva=2000 va=402000 section=2");
    // VirtualSize 0x180 rounds up to the 0x1000 page, so RVA 0x1FFF still belongs to .text: 0x400
    // + 0xFFF = 0x13FF.
    row("RVA past VirtualSize, in its page", AddressKind::Rva, 0x1FFF,
        "inFile=1 offset=13ff hasRva=1 rva=1fff va=401fff section=1");
    row("offset, last mapped byte of .text", AddressKind::FileOffset, 0x13FF,
        "inFile=1 offset=13ff hasRva=1 rva=1fff va=401fff section=1");
    // File bytes 0x1400–0x23FF belong to .text's raw data but lie past its mapped page, so they
    // have no RVA; mapped, 0x1400 would be RVA 0x2000, which belongs to .data.
    row("offset past the mapped part", AddressKind::FileOffset, 0x1400,
        "inFile=1 offset=1400 hasRva=0 rva=0 va=0 section=0");
    row("offset, last raw byte of .text", AddressKind::FileOffset, 0x23FF,
        "inFile=1 offset=23ff hasRva=0 rva=0 va=0 section=0");
    // RVA 0x2200 is in .data's page but past its 0x200 raw bytes, so it has an RVA and no byte in
    // the file.
    row("RVA past .data's raw data", AddressKind::Rva, 0x2200,
        "inFile=0 offset=0 hasRva=1 rva=2200 va=402200 section=0");
}

void TestAddressLookup::rawDataPastTheMappedPart()
{
    QFETCH(int, kind);
    QFETCH(quint64, value);
    QFETCH(QString, expected);
    PeBuilder builder;
    builder.clearSections()
        .addSection(".text", 0x1000, 0x180, 0x2000, 0x400, PeBuilder::codeCharacteristics)
        .addSection(".data", 0x2000, 0x100, 0x200, 0x2400);
    const ImagePtr image = imageOf(builder.build());
    QVERIFY(image && image->fileBuffer());
    // The expected VAs above are built on this default base.
    QCOMPARE(image->imageBase(), quint64(0x400000));
    const Location location = locate(*image, AddressKind(kind), value);
    QCOMPARE(describe(location), expected);
    if (location.inFile)
        QCOMPARE(describe(describeOffset(*image, location.offset)), describe(location));
}

void TestAddressLookup::fixtures_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32") << "hello32.exe";
    QTest::newRow("PE32+") << "hello64.exe";
    QTest::newRow("PE32 DLL") << "sayhi32.dll";
}

// The first and last raw byte of every section, reached by VA, RVA and file
// offset, as pefile places the sections.
void TestAddressLookup::fixtures()
{
    QFETCH(QString, fixture);
    const QString path = fixturePath(fixture);
    const ImagePtr image(new PeImage(path));
    QVERIFY(image->fileBuffer());
    // The first line is pefile's ImageBase, taken off before the section lines; more than two
    // lines means the base and at least two sections with raw data.
    QStringList sections = pefileSections(path);
    QVERIFY(sections.size() > 2);
    const quint64 base = sections.takeFirst().toULongLong(nullptr, 16);

    for (const QString& section : sections) {
        const QStringList fields = section.split(QLatin1Char(' '));
        const int number = fields[0].toInt();
        const quint32 sectionRva = fields[1].toUInt(nullptr, 16);
        const quint32 raw = fields[2].toUInt(nullptr, 16);
        const quint32 size = fields[3].toUInt(nullptr, 16);
        // Each section's first and last raw byte; size − 1 does not wrap because pefileSections
        // prints only sections whose SizeOfRawData is nonzero.
        for (const quint32 delta : {0u, size - 1}) {
            // Starts from the file offset, then requires the RVA and VA lookups to give an
            // identical Location.
            const Location byOffset = describeOffset(*image, raw + delta);
            QVERIFY(byOffset.inFile && byOffset.hasRva);
            QCOMPARE(byOffset.rva, sectionRva + delta);
            QCOMPARE(byOffset.va, base + sectionRva + delta);
            QCOMPARE(byOffset.section, number);
            QCOMPARE(describe(locate(*image, AddressKind::Rva, sectionRva + delta)), describe(byOffset));
            QCOMPARE(describe(locate(*image, AddressKind::Va, base + sectionRva + delta)), describe(byOffset));
        }
    }
    // One byte below ImageBase is never in the file.
    QCOMPARE(locate(*image, AddressKind::Va, base - 1).inFile, false);
    // Base + 0x3C is e_lfanew's place in the DOS header: header bytes map one to one and belong to
    // no section.
    const Location header = locate(*image, AddressKind::Va, base + 0x3C);
    QVERIFY(header.inFile && header.hasRva);
    QCOMPARE(header.offset, quint64(0x3C));
    QCOMPARE(header.section, 0);
}

// Gives the tests a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(TestAddressLookup)
#include "tst_addresslookup.moc"
