/*
 * Tests the PE builder and the layout checker together. The builder tests pin the exact bytes and
 * sizes that build() produces. The checker tests feed built, cut or real images to checkLayout and
 * compare its complete message list, order included. Well-formed rows expect no messages, and each
 * broken row changes the builder defaults so as to violate one rule, listing every message that
 * follows from that change. Broken rows carry a callable, so each image is made only when the test
 * function runs.
 */
#include "fixtures.h"
#include "layoutcheck.h"
#include "pebuilder.h"

#include <QDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <functional>

using ImageMaker = std::function<QByteArray()>;
// Registers the callable type with Qt's metatype system, which QTest::addColumn and QFETCH need to
// carry it in a data row.
Q_DECLARE_METATYPE(ImageMaker)

namespace {

// No bounds check: callers must make sure offset + 4, or offset + 2 for u16At, lies within the
// image.
quint32 u32At(const QByteArray& image, qint64 offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(image.constData()) + offset);
}

quint16 u16At(const QByteArray& image, qint64 offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(image.constData()) + offset);
}

// .text, an uninitialised .bss without raw data, then .data with an import
// directory, plus a certificate table and a bound import table in the headers.
PeBuilder threeSections(PeBuilder::Format format)
{
    PeBuilder builder(format);
    // Traced layout: .text ends at 0x2000 where .bss begins. .bss (0x80 aligned up to 0x1000) ends
    // at 0x3000 where .data begins. .data's raw bytes fill 0x600..0x1A00, and the certificate
    // table takes the next 0x100 bytes, which setFileSize(0x1B00) pads in. The bound import table
    // at 0x1C0..0x200 ends exactly at SizeOfHeaders, while the three-entry section table ends at
    // 0x1B0 (PE32) or 0x1C0 (PE32+).
    builder.setLfanew(0x40)
        .addSection(".bss", 0x2000, 0x80, 0, 0)
        .addSection(".data", 0x3000, 0x1234, 0x1400, 0x600)
        .setDataDirectory(1, 0x3010, 0x28)
        .setDataDirectory(4, 0x1A00, 0x100)
        .setFileSize(0x1B00)
        .setDataDirectory(11, 0x1C0, 0x40);
    return builder;
}

// .text followed by .data at 0x2000 with 0x200 raw bytes at the given offset.
PeBuilder twoSections(quint32 dataRawOffset)
{
    PeBuilder builder;
    // With 0x600, .data's raw data follows .text's at 0x400..0x600 and its VirtualAddress 0x2000
    // is .text's aligned end, so the pair is well formed; with 0x400, both raw ranges coincide.
    builder.addSection(".data", 0x2000, 0x200, 0x200, dataRawOffset);
    return builder;
}

} // namespace

class TestLayoutCheck : public QObject {
    Q_OBJECT

private slots:
    void builderWritesTheDefaults_data();
    void builderWritesTheDefaults();
    void builderPokesAndTruncates();
    void wellFormedImagesPass_data();
    void wellFormedImagesPass();
    void brokenImagesAreReported_data();
    void brokenImagesAreReported();
    void realFixturesPass_data();
    void realFixturesPass();
    void hostileFilesAreReadSafely();
};

void TestLayoutCheck::builderWritesTheDefaults_data()
{
    // Each row names one field of a freshly built default image by absolute offset and width:
    // file-header fields at 0x84 plus their offset, optional-header fields at 0x98 plus theirs.
    QTest::addColumn<bool>("plus");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint64>("expected");

    // PE32: optional header at 0x98, section table at 0x178; PE32+: 0x98 and 0x188.
    for (bool plus : {false, true}) {
        const char* tag = plus ? "PE32+ " : "PE32 ";
        const qint64 table = plus ? 0x188 : 0x178;
        QTest::addRow("%se_lfanew", tag) << plus << qint64(0x3C) << 4 << quint64(0x80);
        QTest::addRow("%ssignature", tag) << plus << qint64(0x80) << 4 << quint64(0x4550);
        QTest::addRow("%sMachine", tag) << plus << qint64(0x84) << 2 << quint64(plus ? 0x8664 : 0x14C);
        QTest::addRow("%sNumberOfSections", tag) << plus << qint64(0x86) << 2 << quint64(1);
        QTest::addRow("%sSizeOfOptionalHeader", tag) << plus << qint64(0x94) << 2 << quint64(plus ? 240 : 224);
        QTest::addRow("%sMagic", tag) << plus << qint64(0x98) << 2 << quint64(plus ? 0x20B : 0x10B);
        QTest::addRow("%sAddressOfEntryPoint", tag) << plus << qint64(0x98 + 16) << 4 << quint64(0x1000);
        QTest::addRow("%sSectionAlignment", tag) << plus << qint64(0x98 + 32) << 4 << quint64(0x1000);
        QTest::addRow("%sFileAlignment", tag) << plus << qint64(0x98 + 36) << 4 << quint64(0x200);
        QTest::addRow("%sSizeOfImage", tag) << plus << qint64(0x98 + 56) << 4 << quint64(0x2000);
        QTest::addRow("%sSizeOfHeaders", tag) << plus << qint64(0x98 + 60) << 4 << quint64(0x200);
        // NumberOfRvaAndSizes sits 4 bytes before the directory, whose start differs by 16 bytes
        // between the formats.
        QTest::addRow("%sNumberOfRvaAndSizes", tag) << plus << qint64(0x98 + (plus ? 108 : 92)) << 4 << quint64(16);
        QTest::addRow("%ssection name", tag) << plus << table << 8 << quint64(0x747865742E); // ".text"
        QTest::addRow("%sVirtualSize", tag) << plus << table + 8 << 4 << quint64(0x200);
        QTest::addRow("%sVirtualAddress", tag) << plus << table + 12 << 4 << quint64(0x1000);
        QTest::addRow("%sSizeOfRawData", tag) << plus << table + 16 << 4 << quint64(0x200);
        QTest::addRow("%sPointerToRawData", tag) << plus << table + 20 << 4 << quint64(0x400);
    }
    // ImageBase has neither a common offset nor a common width, so each format gets its own row
    // outside the loop.
    QTest::newRow("PE32 ImageBase") << false << qint64(0x98 + 28) << 4 << quint64(0x400000);
    QTest::newRow("PE32+ ImageBase") << true << qint64(0x98 + 24) << 8 << quint64(0x140000000);
}

void TestLayoutCheck::builderWritesTheDefaults()
{
    QFETCH(bool, plus);
    QFETCH(qint64, offset);
    QFETCH(int, width);
    QFETCH(quint64, expected);

    const QByteArray image = PeBuilder(plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32).build();
    QCOMPARE(image.size(), 0x600);
    // Keeps the byte reads below in range before the value is assembled.
    QVERIFY(offset + width <= image.size());
    quint64 value = 0;
    // Assembles the little-endian value from the highest byte down, so widths 2, 4 and 8 share one
    // path.
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | quint8(image.at(int(offset) + i));
    QCOMPARE(value, expected);
}

void TestLayoutCheck::builderPokesAndTruncates()
{
    PeBuilder builder;
    // The two bytes land at .text's raw start, 0x400, and read back as 0x2211 little-endian; the
    // other 0x1FE raw bytes stay zero.
    builder.section(0).data = QByteArray("\x11\x22", 2);
    // RVA 0x1010 maps into .text's raw data at 0x410, and RVA 0x10 is below SizeOfHeaders, so it
    // maps to itself. The e_lfanew poke changes only that field: the builder still lays out the
    // headers for 0x80.
    builder.putRva32(0x1010, 0xAABBCCDD).put16(0x3C, 0x90).putRva16(0x10, 0x1234);
    const QByteArray image = builder.build();
    QCOMPARE(u16At(image, 0x400), quint16(0x2211));
    QCOMPARE(u32At(image, 0x410), 0xAABBCCDDu);
    QCOMPARE(u16At(image, 0x3C), quint16(0x90));
    QCOMPARE(u16At(image, 0x10), quint16(0x1234));
    // 0x11FF is the last RVA backed by raw data (0x400 + 0x1FF). 0x1200 is past SizeOfRawData and
    // above SizeOfHeaders.
    QCOMPARE(builder.rvaToOffset(0x11FF), qint64(0x5FF));
    QCOMPARE(builder.rvaToOffset(0x1200), qint64(-1));
    // The expected warning must be registered before the build that emits it. The dropped poke
    // leaves the image byte for byte equal to a default one.
    QTest::ignoreMessage(QtWarningMsg, "PeBuilder: RVA 0x1200 lies in neither the headers nor any section's raw data");
    QCOMPARE(PeBuilder().putRva32(0x1200, 1).build(), PeBuilder().build());

    // The builder is reused and setFileSize persists: first a cut to 0x123, then padding of the
    // 0x600-byte natural image to 0x700 with zero bytes.
    QCOMPARE(builder.setFileSize(0x123).build().size(), 0x123);
    const QByteArray padded = builder.setFileSize(0x700).build();
    QCOMPARE(padded.size(), 0x700);
    QCOMPARE(padded.mid(0x600), QByteArray(0x100, '\0'));

    // A poke beyond the raw data grows the file; a section far out does not.
    QCOMPARE(PeBuilder().put32(0x800, 1).build().size(), 0x804);
    // The raw data would end at 0x7FFFF200, past 1 GiB, so the file holds only the 0x200 header
    // bytes and the section data is not written.
    PeBuilder farOut;
    farOut.section(0).pointerToRawData = 0x7FFFF000;
    QCOMPARE(farOut.build().size(), 0x200);
}

void TestLayoutCheck::wellFormedImagesPass_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::newRow("PE32 default") << PeBuilder().build();
    QTest::newRow("PE32+ default") << PeBuilder(PeBuilder::Format::Pe32Plus).build();
    QTest::newRow("PE32 three sections") << threeSections(PeBuilder::Format::Pe32).build();
    QTest::newRow("PE32+ three sections") << threeSections(PeBuilder::Format::Pe32Plus).build();
    // Without sections, SizeOfHeaders is still 0x200, SizeOfImage becomes those headers aligned up
    // to 0x1000, and the file is the 0x200 header bytes alone.
    QTest::newRow("no sections") << PeBuilder().clearSections().setEntryPoint(0).build();
    // Equal alignments are allowed: .text's 0x1000 is a multiple of 0x200, and SizeOfImage becomes
    // 0x1000 + 0x200 = 0x1200.
    QTest::newRow("equal alignments") << PeBuilder().setSectionAlignment(0x200).build();
    // No raw data: the size is not read.
    QTest::newRow("PointerToRawData 0 with a raw size")
        << PeBuilder().addSection(".bss", 0x2000, 0x200, 0x200, 0).build();
}

void TestLayoutCheck::wellFormedImagesPass()
{
    QFETCH(QByteArray, image);
    // Any message fails the row, and QCOMPARE prints both lists.
    QCOMPARE(checkLayout(image), QStringList());
}

void TestLayoutCheck::brokenImagesAreReported_data()
{
    QTest::addColumn<ImageMaker>("make");
    QTest::addColumn<QStringList>("messages");

    using F = PeBuilder::Format;
    // Adds a row from a tag, a callable that makes the image and the exact messages expected, in
    // the order checkLayout returns them.
    const auto row = [](const char* tag, ImageMaker make, std::initializer_list<const char*> messages) {
        QStringList expected;
        for (const char* message : messages)
            expected << QString::fromLatin1(message);
        QTest::newRow(tag) << make << expected;
    };

    // The DOS header is 64 bytes, so 63 is one short.
    row("shorter than a DOS header", [] { return PeBuilder().build().left(63); },
        {"file is smaller than the DOS header"});
    // Swaps the two signature bytes.
    row("no MZ", [] { return PeBuilder().put16(0, 0x4D5A).build(); }, {"DOS signature is not MZ"});
    // In the 0x600-byte file, the four-byte PE signature at 0x5FD would end at 0x601.
    row("e_lfanew past the end", [] { return PeBuilder().put32(0x3C, 0x5FD).build(); },
        {"e_lfanew is beyond the file size"});
    // Changes the second byte of the signature at 0x80.
    row("no PE signature", [] { return PeBuilder().put8(0x81, 'X').build(); }, {"PE signature is missing"});
    // The file header spans 0x84..0x98, so a cut at 0x90 leaves it incomplete.
    row("cut in the file header", [] { return PeBuilder().build().left(0x90); },
        {"file header is beyond the file size"});
    // The cut at 0x100 keeps the fixed 96 bytes of optional header but not the full 224, which end
    // at 0x178.
    row("cut in the optional header", [] { return PeBuilder().build().left(0x100); },
        {"optional header is beyond the file size"});
    row("unknown magic", [] { return PeBuilder().setMagic(0x107).build(); },
        {"optional header magic is neither 0x10b nor 0x20b"});
    // Only Machine and the magic disagree; the rest of the layout still follows PE32+.
    row("i386 with PE32+ header", [] { return PeBuilder(F::Pe32Plus).setMachine(0x14C).build(); },
        {"Machine 0x14c does not match the optional header magic"});
    row("x64 with PE32 header", [] { return PeBuilder().setMachine(0x8664).build(); },
        {"Machine 0x8664 does not match the optional header magic"});
    // 216 bytes hold the fixed part and 15 entries while NumberOfRvaAndSizes still says 16; the
    // section table moves to 0x170, on top of entry 15.
    row("directory cut by SizeOfOptionalHeader",
        [] { return PeBuilder().setSizeOfOptionalHeader(96 + 8 * 15).build(); },
        {"SizeOfOptionalHeader is too small for its data directory"});
    // With zero alignment, alignUp leaves SizeOfHeaders at 0x1A0, and the only message is the zero
    // one.
    row("zero FileAlignment", [] { return PeBuilder().setFileAlignment(0).build(); }, {"FileAlignment is zero"});
    // 0x400 and 0x200 are not multiples of 0x300, but SizeOfHeaders rounds 0x1A0 up to 0x300 and
    // so raises no message.
    row("FileAlignment 0x300", [] { return PeBuilder().setFileAlignment(0x300).build(); },
        {"FileAlignment is not a power of two",
         "section 0 (.text): PointerToRawData is not a multiple of FileAlignment",
         "section 0 (.text): SizeOfRawData is not a multiple of FileAlignment"});
    row("zero SectionAlignment", [] { return PeBuilder().setSectionAlignment(0).build(); },
        {"SectionAlignment is zero"});
    // 0x1000 is no multiple of 0x1800, and the headers aligned to 0x1800 reach past .text at
    // 0x1000. The builder's SizeOfImage, 0x1000 + 0x1800 = 0x2800, still matches, so it is not
    // listed.
    row("SectionAlignment 0x1800", [] { return PeBuilder().setSectionAlignment(0x1800).build(); },
        {"SectionAlignment is not a power of two",
         "section 0 (.text): VirtualAddress is not a multiple of SectionAlignment",
         "section 0 (.text): VirtualAddress overlaps the headers"});
    // 0x100 is a power of two but is below FileAlignment 0x200.
    row("SectionAlignment below FileAlignment", [] { return PeBuilder().setSectionAlignment(0x100).build(); },
        {"SectionAlignment is smaller than FileAlignment"});
    // The builder first grows the file to 0x800 to hold the claimed headers, then left(0x600) cuts
    // it, leaving .text's raw data at 0x400 inside those headers.
    row("SizeOfHeaders past the end", [] { return PeBuilder().setSizeOfHeaders(0x800).build().left(0x600); },
        {"SizeOfHeaders is beyond the file size", "section 0 (.text): raw data overlaps the headers"});
    // 0x300 is not a multiple of 0x200, yet .text's raw data at 0x400 still comes after it.
    row("SizeOfHeaders unaligned", [] { return PeBuilder().setSizeOfHeaders(0x300).build(); },
        {"SizeOfHeaders is not a multiple of FileAlignment"});
    // 0x60 entries of 40 bytes from 0x178 would end at 0x1078, past the 0x600-byte file; only one
    // header is actually written.
    row("section table past the end", [] { return PeBuilder().setNumberOfSections(0x60).build(); },
        {"section table is beyond the file size"});
    // e_lfanew 0x180 puts the table at 0x278, ending at 0x2A0, while SizeOfHeaders is forced to
    // 0x200 instead of the computed 0x400.
    row("section table past SizeOfHeaders", [] { return PeBuilder().setLfanew(0x180).setSizeOfHeaders(0x200).build(); },
        {"section table is beyond SizeOfHeaders"});
    // The file is cut to 0x500, inside .text's raw data at 0x400..0x600.
    row("raw data cut off", [] { return PeBuilder().setFileSize(0x500).build(); },
        {"section 0 (.text): raw data is beyond the file size"});
    row("raw data far out",
        [] {
            PeBuilder builder;
            // PointerToRawData plus SizeOfRawData is exactly 0x100000000, one past the 32-bit
            // range; the builder leaves the file at 0x200 bytes.
            builder.section(0).pointerToRawData = 0xFFFFFE00;
            return builder.build();
        },
        {"section 0 (.text): raw data is beyond the file size"});
    row("PointerToRawData unaligned",
        [] {
            PeBuilder builder;
            builder.section(0).pointerToRawData = 0x410;
            return builder.build();
        },
        {"section 0 (.text): PointerToRawData is not a multiple of FileAlignment"});
    row("SizeOfRawData unaligned",
        [] {
            PeBuilder builder;
            // 0x1F0 also shortens the natural file to 0x5F0, which still holds the raw data.
            builder.section(0).sizeOfRawData = 0x1F0;
            return builder.build();
        },
        {"section 0 (.text): SizeOfRawData is not a multiple of FileAlignment"});
    // (PointerToRawData 0 is no raw data at all: see wellFormedImagesPass.)
    row("raw data in the headers",
        [] {
            PeBuilder builder;
            // The raw data at 0x200 starts inside the 0x400 bytes of headers.
            builder.setSizeOfHeaders(0x400).section(0).pointerToRawData = 0x200;
            return builder.build();
        },
        {"section 0 (.text): raw data overlaps the headers"});
    row("raw data overlapping", [] { return twoSections(0x400).build(); },
        {"section 1 (.data): raw data overlaps section 0 (.text)"});
    row("raw data descending",
        [] {
            PeBuilder builder = twoSections(0x400);
            // With .text's raw data moved to 0x600, .data's raw data at 0x400 comes before it;
            // only the order is reported, not an overlap.
            builder.section(0).pointerToRawData = 0x600;
            return builder.build();
        },
        {"section 1 (.data): raw data is not in ascending order"});
    row("VirtualAddress unaligned",
        [] {
            PeBuilder builder;
            builder.section(0).virtualAddress = 0x1100;
            return builder.build();
        },
        {"section 0 (.text): VirtualAddress is not a multiple of SectionAlignment"});
    row("VirtualAddress in the headers",
        [] {
            PeBuilder builder;
            // VirtualAddress 0 maps .text over the headers. The builder's SizeOfImage stays
            // 0x1000, which matches the aligned end, so it raises no message.
            builder.section(0).virtualAddress = 0;
            return builder.build();
        },
        {"section 0 (.text): VirtualAddress overlaps the headers"});
    row("VirtualAddress descending",
        [] {
            PeBuilder builder = twoSections(0x600);
            // With .text at 0x3000 the builder's SizeOfImage is 0x4000, but the last section,
            // .data, ends at 0x3000.
            builder.section(0).virtualAddress = 0x3000;
            return builder.build();
        },
        {"section 1 (.data): VirtualAddress is not ascending",
         "SizeOfImage is not the aligned end of the last section"});
    row("gap between sections",
        [] {
            PeBuilder builder = twoSections(0x600);
            // .text's aligned end is 0x2000, which leaves a 0x1000 gap before 0x3000.
            builder.section(1).virtualAddress = 0x3000;
            return builder.build();
        },
        {"section 1 (.data): VirtualAddress does not follow section 0 (.text) contiguously"});
    row("sections overlapping in memory",
        [] {
            PeBuilder builder = twoSections(0x600);
            // VirtualSize 0x1001 aligns up to 0x2000, so .text ends at 0x3000, past .data's start
            // at 0x2000. SizeOfImage, 0x3000, still matches .data's end, so only the contiguity
            // message appears.
            builder.section(0).virtualSize = 0x1001;
            return builder.build();
        },
        {"section 1 (.data): VirtualAddress does not follow section 0 (.text) contiguously"});
    // The right value is 0x2000, .text's 0x1000 plus 0x200 aligned up to 0x1000; one alignment
    // unit more is wrong as well.
    row("SizeOfImage too small", [] { return PeBuilder().setSizeOfImage(0x1800).build(); },
        {"SizeOfImage is not the aligned end of the last section"});
    row("SizeOfImage one page too large", [] { return PeBuilder().setSizeOfImage(0x3000).build(); },
        {"SizeOfImage is not the aligned end of the last section"});
    // .text's mapped range ends at 0x2000, so an import directory starting there lies outside it.
    row("directory outside every section", [] { return PeBuilder().setDataDirectory(1, 0x2000, 0x28).build(); },
        {"data directory 1 (import) lies in no section"});
    // 0x1FF8 + 0x10 = 0x2008, which runs 8 bytes past .text's end.
    row("directory running out of its section", [] { return PeBuilder().setDataDirectory(5, 0x1FF8, 0x10).build(); },
        {"data directory 5 (base relocation) does not fit inside section 0 (.text)"});
    // RVA 0x100 is in the headers, which only a bound import table may occupy.
    row("directory in the headers", [] { return PeBuilder().setDataDirectory(9, 0x100, 0x18).build(); },
        {"data directory 9 (TLS) lies in no section"});
    row("PE32+ directory outside every section",
        [] { return PeBuilder(F::Pe32Plus).setDataDirectory(2, 0x2000, 0x10).build(); },
        {"data directory 2 (resource) lies in no section"});
    row("PE32+ SizeOfImage too small", [] { return PeBuilder(F::Pe32Plus).setSizeOfImage(0x1000).build(); },
        {"SizeOfImage is not the aligned end of the last section"});
    // The certificate entry is a file offset: 0x500 + 0x101 = 0x601, one byte past the 0x600-byte
    // file.
    row("certificate table past the end", [] { return PeBuilder().setDataDirectory(4, 0x500, 0x101).build(); },
        {"certificate table is beyond the file size"});
}

void TestLayoutCheck::brokenImagesAreReported()
{
    QFETCH(ImageMaker, make);
    QFETCH(QStringList, messages);

    // The callable makes the image here, inside the test function, and the message list is
    // compared in full.
    QCOMPARE(checkLayout(make()), messages);
}

void TestLayoutCheck::realFixturesPass_data()
{
    QTest::addColumn<QString>("name");
    // One row per fixture name from the shared fixture helpers.
    for (const QString& name : fixtureNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestLayoutCheck::realFixturesPass()
{
    QFETCH(QString, name);
    const QByteArray image = readFile(fixturePath(name));
    // An empty read is reported with the fixture's path before the layout is checked.
    QVERIFY2(!image.isEmpty(), qPrintable(fixturePath(name)));
    QCOMPARE(checkLayout(image), QStringList());
}

// The checker runs on whatever an edit produced, so it must stay inside the
// buffer on any input; the sanitizer build turns a stray read into a failure.
// Cut inside the file header, every file has to be flagged.
void TestLayoutCheck::hostileFilesAreReadSafely()
{
    const QFileInfoList files = QDir(corpusDir()).entryInfoList(QDir::Files);
    // A missing or empty corpus directory fails the test instead of passing with nothing checked.
    if (files.isEmpty())
        QFAIL("hostile corpus not found");
    for (const QFileInfo& file : files) {
        const QByteArray image = readFile(file.filePath());
        // Only that the call returns matters here; its messages are not checked.
        checkLayout(image);
        // e_lfanew is read only when the 64-byte DOS header is present; otherwise the cut falls at
        // 0x10, inside the DOS header.
        const qint64 peOffset = image.size() >= 0x40 ? u32At(image, 0x3C) : 0;
        // The file header starts at e_lfanew + 4 and runs 20 bytes, so a cut at e_lfanew + 0x10
        // keeps only 12 of its bytes; shorter files are kept whole.
        const int cut = int(std::min<qint64>(peOffset + 0x10, image.size()));
        QVERIFY2(!checkLayout(image.left(cut)).isEmpty(), qPrintable(file.fileName()));
    }
}

// Runs the tests without creating a QApplication; none of them needs an event loop.
QTEST_APPLESS_MAIN(TestLayoutCheck)
#include "tst_layoutcheck.moc"
