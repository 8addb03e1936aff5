// Copying into a section and moving the relocation, export and import tables.

#include "edittestsupport.h"
#include "pebuilder.h"

#include <QtTest>

namespace {

// .text (0x1000, raw 0x400 at 0x400) holds the tables; .target (0x2000, raw
// 0x200 at 0x800) receives them.
PeBuilder twoSections()
{
    PeBuilder builder;
    // clearSections drops the builder's own sections, so these two are the whole table: .text is
    // index 0 and .target index 1, the indices the move and write calls below take, and a third
    // section added later becomes index 2.
    builder.clearSections()
        .addSection(".text", 0x1000, 0x400, 0x400, 0x400, PeBuilder::codeCharacteristics)
        .addSection(".target", 0x2000, 0x200, 0x200, 0x800);
    return builder;
}

// Builds one base relocation block: the page RVA, SizeOfBlock, then two-byte entries whose high
// byte 0x30 gives type 3 and whose low byte is the entry's own position. For size 0x10 the loop
// adds entries at i = 8, 10, 12 and 14, so the block is exactly 0x10 bytes; a size below 8 yields
// the header alone.
QByteArray relocBlock(quint32 page, quint32 size)
{
    QByteArray block = le32(page) + le32(size);
    for (quint32 i = 8; i < size; i += 2)
        block += char(i) + QByteArray(1, char(0x30));
    return block;
}

// Three relocation blocks of 0x10, 0x0C and 0x20 bytes at RVA 0x1100, then a
// block with SizeOfBlock 0.
PeBuilder withRelocations()
{
    PeBuilder builder = twoSections();
    // The three blocks come to 0x10 + 0x0C + 0x20 = 0x3C bytes, the Size given to the directory.
    const QByteArray blocks = relocBlock(0x1000, 0x10) + relocBlock(0x2000, 0x0C) + relocBlock(0x3000, 0x20);
    // The trailing header with SizeOfBlock 0 lies just past the directory's 0x3C bytes. RVA 0x1100
    // falls 0x100 into .text, so the table sits at file offset 0x400 + 0x100 = 0x500, the offset
    // the tests compare against.
    builder.putBytesAtRva(0x1100, blocks + le32(0x4000) + le32(0))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1100, 0x3C);
    return builder;
}

// One 20-byte import descriptor: OriginalFirstThunk, TimeDateStamp and ForwarderChain as zero,
// Name, FirstThunk.
QByteArray descriptor(quint32 originalFirstThunk, quint32 name, quint32 firstThunk)
{
    return le32(originalFirstThunk) + le32(0) + le32(0) + le32(name) + le32(firstThunk);
}

// Export directory at 0x1000 with NF = 3, NN = 2 and the names Alpha and Beta
// back to back at 0x1040.
PeBuilder withExports(const QByteArray& names = QByteArray("Alpha\0Beta\0", 11), quint32 secondNameRva = 0x1046)
{
    PeBuilder builder = twoSections();
    // The 40-byte export directory: Characteristics, TimeDateStamp, the two version words, Name
    // 0x1080, Base 1, NumberOfFunctions 3, NumberOfNames 2, then the function, name and ordinal
    // array RVAs.
    QByteArray directory = le32(0) + le32(0x5EED) + le32(0) + le32(0x1080) + le32(1) + le32(3) + le32(2) +
                           le32(0x1028) + le32(0x1034) + le32(0x103C);
    // The three function RVAs lie outside the directory's 0x1000 to 0x1090 range, so none is a
    // forwarder. The ordinal words 2 and 0 tie Alpha to the third function and Beta to the first.
    builder.putBytesAtRva(0x1000, directory)
        .putBytesAtRva(0x1028, le32(0x1200) + le32(0x1210) + le32(0x1220))
        .putBytesAtRva(0x1034, le32(0x1040) + le32(secondNameRva))
        .putBytesAtRva(0x103C, QByteArray("\x02\x00\x00\x00", 4))
        .putBytesAtRva(0x1040, names)
        .putBytesAtRva(0x1080, QByteArray("x.dll\0", 6))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXPORT, 0x1000, 0x90);
    return builder;
}

// A refusal must give a reason and leave every byte of the image as it was. The watch taken before
// the call must also still be live, whereas a successful move, as moveRelocationTable shows, ends
// it.
void verifyRefused(const QByteArray& bytes, const std::function<EditResult(PeImage&)>& move)
{
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    const BufferWatch watch = image->watch();
    const EditResult result = move(*image);
    QVERIFY(!result);
    QVERIFY(!result.reason().isEmpty());
    QCOMPARE(bytesOf(*image), bytes);
    QVERIFY(watch.isLive());
}

// .wide (the third section, at 0x3000) has 0x2000 bytes of raw data at 0xA00
// but a VirtualSize of 0x100: the loader maps its first page alone. .text
// holds all three tables.
PeBuilder withWideTarget()
{
    PeBuilder builder = withExports();
    const QByteArray blocks = relocBlock(0x1000, 0x10) + relocBlock(0x2000, 0x0C) + relocBlock(0x3000, 0x20);
    // The same 0x3C-byte relocation table as withRelocations, now beside the exports at 0x1000 and
    // the imports at 0x1200, all inside .text.
    builder.putBytesAtRva(0x1100, blocks + le32(0x4000) + le32(0))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1100, 0x3C)
        .putBytesAtRva(0x1200, descriptor(1, 2, 3).repeated(3) + QByteArray(20, '\0'))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, 0x1200, 0x50)
        .addSection(".wide", 0x3000, 0x100, 0x2000, 0xA00);
    return builder;
}

enum class Table { Relocations, Imports, Exports };

// Routes each Table value to its PeImage move with the same section index and offset, so the
// mapped-part tests run one row set over all three moves.
EditResult moveInto(PeImage& image, Table table, qint32 index, quint32 offset)
{
    switch (table) {
    case Table::Relocations:
        return image.moveRelocationTable(index, offset);
    case Table::Imports:
        return image.moveImportTable(index, offset);
    case Table::Exports:
        return image.moveExportTable(index, offset);
    }
    // Reached only if table holds none of the three enumerators.
    return EditResult::refused("");
}

} // namespace

// Lets Table be a QTest column type in movesStopWhereTheLoaderStopsMapping_data.
Q_DECLARE_METATYPE(Table)

class TestTableMoves : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot fills the rows on which QtTest runs the slot of the same name once apiece.
    void writeIntoSection_data();
    void writeIntoSection();
    void writeIntoSectionOverlapsItsSource();
    void moveRelocationTable();
    void moveRelocationTableRefuses_data();
    void moveRelocationTableRefuses();
    void moveImportTable_data();
    void moveImportTable();
    void moveImportTableRefuses_data();
    void moveImportTableRefuses();
    void moveExportTable();
    void moveExportTableWithoutNames();
    void moveExportTableAtTheLastOffsetThatFits();
    void moveExportTableRefuses_data();
    void moveExportTableRefuses();
    void writesStopWhereTheLoaderStopsMapping_data();
    void writesStopWhereTheLoaderStopsMapping();
    void movesStopWhereTheLoaderStopsMapping_data();
    void movesStopWhereTheLoaderStopsMapping();
};

void TestTableMoves::writeIntoSection_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<quint32>("offset");
    QTest::addColumn<quint32>("result");
    // Section 1 is .target with 0x200 raw bytes at 0x800. A write that succeeds returns offset +
    // length + 1, here 0 + 0x1FF + 1 = 0x200.
    QTest::newRow("0x1ff at 0") << 1 << 0x1FFu << 0u << 0x200u;
    QTest::newRow("0x10 at 0x1ef") << 1 << 0x10u << 0x1EFu << 0x200u;
    QTest::newRow("nothing at 0x1ff") << 1 << 0u << 0x1FFu << 0x200u;
    // The section's last byte is never written, so a copy must end by offset 0x1FF. Filling all
    // 0x200 bytes, or ending at 0x200 as the next two rows do, returns 0.
    QTest::newRow("0x200 at 0") << 1 << 0x200u << 0u << 0u;
    QTest::newRow("0x1ff at 1") << 1 << 0x1FFu << 1u << 0u;
    QTest::newRow("0x10 at 0x1f0") << 1 << 0x10u << 0x1F0u << 0u;
    // 0xFFFFFFF8 + 0x10 wraps to 8 in 32 bits, which a plain end test would take for a fit.
    QTest::newRow("huge offset") << 1 << 0x10u << 0xFFFFFFF8u << 0u;
    QTest::newRow("index -1") << -1 << 0x10u << 0u << 0u;
    QTest::newRow("index 2") << 2 << 0x10u << 0u << 0u;
    // Index 3 stands for a third section whose raw data, 0x200 bytes at 0x900, runs past the file
    // cut at 0xA00.
    QTest::newRow("raw data past the file") << 3 << 0x10u << 0u << 0u;
}

void TestTableMoves::writeIntoSection()
{
    QFETCH(int, index);
    QFETCH(quint32, length);
    QFETCH(quint32, offset);
    QFETCH(quint32, result);
    PeBuilder builder = twoSections();
    // This rewrites the index to 2, the real position of .cut in the table.
    if (index == 3) {
        builder.addSection(".cut", 0x3000, 0x200, 0x200, 0x900).setFileSize(0xA00);
        index = 2;
    }
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);
    QVERIFY(image->fileBuffer());
    const QByteArray source(0x200, 'S');

    // A return of 0 means refused, and then the file must be byte for byte what it was.
    QCOMPARE(image->writeIntoSection(source.constData(), length, index, offset), result);
    QByteArray expected = before;
    // On success only .target's bytes from 0x800 + offset change, taking the first length bytes of
    // the source.
    if (result != 0)
        expected.replace(0x800 + int(offset), int(length), source.left(int(length)));
    QCOMPARE(bytesOf(*image), expected);
}

void TestTableMoves::writeIntoSectionOverlapsItsSource()
{
    // The source here is the image's own buffer at .target's start and the target lies 0x10
    // further on, so the two ranges overlap by 0xF0 bytes. The copy must still land the original
    // bytes, as a memmove would.
    PeBuilder builder = twoSections();
    QByteArray data;
    for (int i = 0; i < 0x100; ++i)
        data += char(i);
    builder.putBytes(0x800, data);
    ImagePtr image = imageOf(builder.build());

    // Turning on the quorvane debug category makes the write print the expected "offsetsize" line.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "offsetsize :100");
    // 0x10 + 0x100 + 1 = 0x111, the same end-plus-one result as writeIntoSection.
    QCOMPARE(image->writeIntoSection(image->fileBuffer() + 0x800, 0x100, 1, 0x10), 0x111u);
    QCOMPARE(bytesOf(*image).mid(0x810, 0x100), data);
}

void TestTableMoves::moveRelocationTable()
{
    const PeBuilder builder = withRelocations();
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);
    const BufferWatch watch = image->watch();

    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "filenumber 2");
    QTest::ignoreMessage(QtDebugMsg, "reloc len: 3c");
    // Offset 0x20 in .target is file offset 0x820 and RVA 0x2020.
    QVERIFY(image->moveRelocationTable(1, 0x20));
    // A successful move leaves the watch no longer live, where a refusal keeps it live.
    QVERIFY(!watch.isLive());
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    QCOMPARE(after.mid(0x820, 0x3C), before.mid(0x500, 0x3C));
    QCOMPARE(after.mid(0x820 + 0x3C, 8), QByteArray(8, '\0'));
    // The data directory is pointed at the copy, and its Size stays the table's 0x3C.
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_BASERELOC].VirtualAddress, 0x2020u);
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size, 0x3Cu);
    QCOMPARE(image->offsetOf(image->baseRelocation()), qint64(0x820));
    // The old table stays.
    QCOMPARE(after.mid(0x500, 0x44), before.mid(0x500, 0x44));
}

void TestTableMoves::moveRelocationTableRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("offset");
    const QByteArray good = withRelocations().build();
    QTest::newRow("index -1") << good << -1 << 0u;
    QTest::newRow("index 2") << good << 2 << 0u;
    // 0x1C4 + 0x3C ends at 0x200, onto the section's last byte.
    QTest::newRow("does not fit") << good << 1 << 0x200u - 0x3Cu;
    QTest::newRow("no table") << twoSections().build() << 1 << 0u;
    // Puts 0 in SizeOfBlock of the first block, and the next row puts 0 in its page RVA.
    QTest::newRow("first SizeOfBlock 0") << withRelocations().putRva32(0x1104, 0).build() << 1 << 0u;
    QTest::newRow("first VirtualAddress 0") << withRelocations().putRva32(0x1100, 0).build() << 1 << 0u;
    // The last block claims more bytes than are left in the file.
    PeBuilder cut = twoSections();
    // The header sits in .target's last 8 raw bytes, RVA 0x21F8 at file offset 0x9F8, yet claims
    // 0x100 bytes. The move targets .text, index 0.
    cut.putBytes(0x9F8, le32(0x1000) + le32(0x100)).setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x21F8, 0x100);
    QTest::newRow("block past the end of the file") << cut.build() << 0 << 0u;
}

void TestTableMoves::moveRelocationTableRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, index);
    QFETCH(quint32, offset);
    verifyRefused(bytes, [&](PeImage& image) { return image.moveRelocationTable(index, offset); });
}

void TestTableMoves::moveImportTable_data()
{
    QTest::addColumn<QByteArray>("descriptors");
    QTest::addColumn<int>("movedLength");
    const QByteArray a = descriptor(0x1300, 0x1380, 0x1340);
    const QByteArray b = descriptor(0x1308, 0x1390, 0x1348);
    const QByteArray c = descriptor(0x1310, 0x13A0, 0x1350);
    QTest::newRow("three and a null one") << a + b + c + QByteArray(20, '\0') << 80;
    // The loader reads on while Name and FirstThunk are set.
    QTest::newRow("FirstThunk only in the first") << descriptor(0, 0x1380, 0x1340) + b + c + QByteArray(20, '\0') << 80;
    QTest::newRow("FirstThunk only in the second")
        << a + descriptor(0, 0x1390, 0x1348) + c + QByteArray(20, '\0') << 80;
    // A descriptor with FirstThunk 0 or Name 0 closes the table, so only that 20-byte descriptor
    // is copied, although the directory still claims 0x50.
    QTest::newRow("first without FirstThunk") << descriptor(0x1300, 0x1380, 0) + b + QByteArray(20, '\0') << 20;
    QTest::newRow("first without Name") << descriptor(0x1300, 0, 0x1340) + b + QByteArray(20, '\0') << 20;
    // The closing descriptor is copied as it stands.
    QTest::newRow("closed by Name 0 alone") << a + descriptor(0x1308, 0, 0x1348) << 40;
}

void TestTableMoves::moveImportTable()
{
    QFETCH(QByteArray, descriptors);
    QFETCH(int, movedLength);
    PeBuilder builder = twoSections();
    builder.putBytesAtRva(0x1100, descriptors).setDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, 0x1100, 0x50);
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);

    QVERIFY(image->moveImportTable(1, 0x30));
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    QCOMPARE(after.mid(0x830, movedLength), before.mid(0x500, movedLength));
    QCOMPARE(after.mid(0x830 + movedLength, 0x20), QByteArray(0x20, '\0'));
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress, 0x2030u);
    // The Size is kept from the directory rather than recounted from the descriptors copied, and
    // no byte past movedLength is written.
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_IMPORT].Size, 0x50u);
    QCOMPARE(image->offsetOf(image->importDescriptors()), qint64(0x830));
}

void TestTableMoves::moveImportTableRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("offset");
    PeBuilder three = twoSections();
    three.putBytesAtRva(0x1100, descriptor(1, 2, 3) + descriptor(1, 2, 3) + descriptor(1, 2, 3))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, 0x1100, 0x50);
    const QByteArray good = three.build();
    QTest::newRow("index -1") << good << -1 << 0u;
    QTest::newRow("index 2") << good << 2 << 0u;
    // 0x200 - 80 puts the table's end on the section's last byte.
    QTest::newRow("does not fit") << good << 1 << 0x200u - 80u;
    QTest::newRow("no table") << twoSections().build() << 1 << 0u;
    // Descriptors run to the end of the file without a closing one.
    PeBuilder open = twoSections();
    // 0x200 / 20 + 1 = 26 descriptors, cut to 512 bytes: 25 whole ones and 12 bytes of the next,
    // with no zero descriptor before the data ends.
    open.putBytes(0x800, descriptor(1, 2, 3).repeated(0x200 / 20 + 1).left(0x200))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, 0x2000, 0x200);
    QTest::newRow("no closing descriptor") << open.build() << 0 << 0u;
}

void TestTableMoves::moveImportTableRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, index);
    QFETCH(quint32, offset);
    verifyRefused(bytes, [&](PeImage& image) { return image.moveImportTable(index, offset); });
}

void TestTableMoves::moveExportTable()
{
    const QByteArray before = withExports().build();
    ImagePtr image = imageOf(before);
    const QStringList listing = image->exportListing();
    // Listed by function index: the first function is named Beta, the second has no name and shows
    // its ordinal Base + 1 = 2, and the third is Alpha.
    QCOMPARE(listing, QStringList({QStringLiteral("Beta"), QStringLiteral("2"), QStringLiteral("Alpha")}));

    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    // 11 is the names' combined length, and 4160 is the first name's RVA 0x1040 in decimal.
    QTest::ignoreMessage(QtDebugMsg, "funNameSize :  11");
    QTest::ignoreMessage(QtDebugMsg, "funNameLenEnd :  4");
    QTest::ignoreMessage(QtDebugMsg, "StrFunBeginRva :  4160");
    QTest::ignoreMessage(QtDebugMsg, "funAddrTabFoa      : 810 ");
    QTest::ignoreMessage(QtDebugMsg, "funaddressTabRVA   : 2010 ");
    QVERIFY(image->moveExportTable(1, 0x10));
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);

    // Functions at 0x10, name pointers at 0x1c, ordinals at 0x24, strings at
    // 0x28, one untouched byte, the directory at 0x34.
    QCOMPARE(after.mid(0x810, 12), before.mid(0x428, 12));
    // Each name pointer is rewritten to its string's new place: 0x2028 for Alpha, and 6 bytes on,
    // 0x202E for Beta.
    QCOMPARE(u32At(after, 0x81C), 0x2028u);
    QCOMPARE(u32At(after, 0x820), 0x202Eu);
    QCOMPARE(after.mid(0x824, 4), before.mid(0x43C, 4));
    QCOMPARE(after.mid(0x828, 11), QByteArray("Alpha\0Beta\0", 11));
    const qint64 copy = 0x834;
    QCOMPARE(after.mid(int(copy), 16), before.mid(0x400, 16));
    // The copy's AddressOfFunctions, AddressOfNames and AddressOfNameOrdinals, at bytes 28, 32 and
    // 36, move to 0x2010, 0x201C and 0x2024, while Name 0x1080 in the first 16 bytes is left as it
    // was.
    QCOMPARE(u32At(after, copy + 28), 0x2010u);
    QCOMPARE(u32At(after, copy + 32), 0x201Cu);
    QCOMPARE(u32At(after, copy + 36), 0x2024u);
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress, 0x2034u);
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_EXPORT].Size, 0x90u);
    // The old directory points at the copies too.
    QCOMPARE(u32At(after, 0x400 + 28), 0x2010u);
    QCOMPARE(image->exportListing(), listing);
}

void TestTableMoves::moveExportTableWithoutNames()
{
    PeBuilder builder = withExports();
    // RVA 0x1018 is NumberOfNames, so no name or ordinal is copied.
    builder.putRva32(0x1018, 0);
    ImagePtr image = imageOf(builder.build());
    QVERIFY(image->moveExportTable(1, 0));
    // Functions at 0, nothing else but the directory at 12 + 1.
    QCOMPARE(image->offsetOf(image->exportDirectory()), qint64(0x80D));
    QCOMPARE(image->exportDirectory()->AddressOfFunctions, 0x2000u);
    QCOMPARE(image->exportListing(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

void TestTableMoves::moveExportTableAtTheLastOffsetThatFits()
{
    // The size test counts 40 + 11 + 6 x 3 + 4 x 2 = 77 bytes, and the
    // section's last byte is never written.
    ImagePtr image = imageOf(withExports().build());
    // 0x200 - 78 + 77 = 0x1FF, so the estimate ends just before the last byte.
    QVERIFY(image->moveExportTable(1, 0x200 - 78));
    // The directory follows the 36 bytes of functions, name pointers, ordinals, strings and the
    // gap byte.
    QCOMPARE(image->offsetOf(image->exportDirectory()), qint64(0x800 + 0x200 - 78 + 36));
    QCOMPARE(image->exportListing(), QStringList({"Beta", "2", "Alpha"}));
}

void TestTableMoves::moveExportTableRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("offset");
    const QByteArray good = withExports().build();
    QTest::newRow("index -1") << good << -1 << 0u;
    QTest::newRow("index 2") << good << 2 << 0u;
    // The pieces (76 bytes) would fit; the size test's 77 bytes do not.
    QTest::newRow("one byte short") << good << 1 << 0x200u - 77u;
    QTest::newRow("no table") << twoSections().build() << 1 << 0u;
    // The second function's RVA 0x1088 falls inside the export directory's range, which makes it a
    // forwarder.
    QTest::newRow("forwarder") << withExports().putRva32(0x1030, 0x1088).build() << 1 << 0u;
    // An extra zero after Alpha puts Beta at 0x1047, so the names are no longer back to back.
    QTest::newRow("gap between the names") << withExports(QByteArray("Alpha\0\0Beta\0", 12), 0x1047).build() << 1 << 0u;
    // Swapping the name pointers makes the first name's string come after the second's.
    QTest::newRow("names in reverse order") << withExports(QByteArray("Alpha\0Beta\0", 11), 0x1046)
                                                   .putRva32(0x1034, 0x1046)
                                                   .putRva32(0x1038, 0x1040)
                                                   .build()
                                            << 1 << 0u;
    // NumberOfNames 0x40000000 needs 0x100000000 bytes of name pointers, a size that wraps to 0 in
    // 32 bits.
    QTest::newRow("name array past the file") << withExports().putRva32(0x1018, 0x40000000).build() << 1 << 0u;
}

void TestTableMoves::moveExportTableRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, index);
    QFETCH(quint32, offset);
    verifyRefused(bytes, [&](PeImage& image) { return image.moveExportTable(index, offset); });
}

// Room in SizeOfRawData is not enough: what lies past the part the loader
// maps never reaches memory, so a copy must end inside that part (and, as
// everywhere, before its last byte).
void TestTableMoves::writesStopWhereTheLoaderStopsMapping_data()
{
    QTest::addColumn<quint32>("length");
    QTest::addColumn<quint32>("offset");
    QTest::addColumn<bool>("done");
    // .wide maps 0x1000 bytes, so 0xFFF is the longest copy from 0 that ends before the mapped
    // part's last byte.
    QTest::newRow("0xfff at 0") << 0xFFFu << 0u << true;
    QTest::newRow("0x10 at 0xfef") << 0x10u << 0xFEFu << true;
    QTest::newRow("0x1000 at 0") << 0x1000u << 0u << false;
    QTest::newRow("0x10 at 0xff0") << 0x10u << 0xFF0u << false;
    // 0x1800 is within SizeOfRawData 0x2000 but past the mapped 0x1000.
    QTest::newRow("0x10 in the unmapped raw data") << 0x10u << 0x1800u << false;
    QTest::newRow("0x10 across the mapped end") << 0x10u << 0xFFCu << false;
}

void TestTableMoves::writesStopWhereTheLoaderStopsMapping()
{
    QFETCH(quint32, length);
    QFETCH(quint32, offset);
    QFETCH(bool, done);
    const QByteArray before = withWideTarget().build();
    ImagePtr image = imageOf(before);
    QVERIFY(image->fileBuffer());
    // VirtualSize 0x100 rounded up to a 0x1000 page gives the mapped size, not SizeOfRawData.
    QCOMPARE(image->mappedRawSize(*image->sectionHeader(2)), 0x1000u);
    const QByteArray source(int(length), 'S');
    // For a copy that succeeds the return is the end plus one; for 0x10 at 0xFEF that is 0x1000.
    QCOMPARE(image->writeIntoSection(source.constData(), length, 2, offset), done ? offset + length + 1 : 0u);
    QByteArray expected = before;
    if (done)
        expected.replace(0xA00 + int(offset), int(length), source);
    QCOMPARE(bytesOf(*image), expected);
}

void TestTableMoves::movesStopWhereTheLoaderStopsMapping_data()
{
    QTest::addColumn<Table>("table");
    QTest::addColumn<quint32>("offset");
    QTest::addColumn<bool>("done");
    // Relocations 0x3C bytes, imports 80, exports 77 by the size test.
    QTest::newRow("relocations, last offset that fits") << Table::Relocations << 0x1000u - 0x3Du << true;
    QTest::newRow("relocations, one further") << Table::Relocations << 0x1000u - 0x3Cu << false;
    QTest::newRow("relocations, unmapped raw data") << Table::Relocations << 0x1800u << false;
    QTest::newRow("imports, last offset that fits") << Table::Imports << 0x1000u - 81u << true;
    QTest::newRow("imports, one further") << Table::Imports << 0x1000u - 80u << false;
    QTest::newRow("imports, unmapped raw data") << Table::Imports << 0x1800u << false;
    QTest::newRow("exports, last offset that fits") << Table::Exports << 0x1000u - 78u << true;
    QTest::newRow("exports, one further") << Table::Exports << 0x1000u - 77u << false;
    QTest::newRow("exports, unmapped raw data") << Table::Exports << 0x1800u << false;
}

void TestTableMoves::movesStopWhereTheLoaderStopsMapping()
{
    QFETCH(Table, table);
    QFETCH(quint32, offset);
    QFETCH(bool, done);
    const QByteArray before = withWideTarget().build();
    ImagePtr image = imageOf(before);
    QVERIFY(image->fileBuffer());
    const EditResult result = moveInto(*image, table, 2, offset);
    if (!done) {
        // The refusal must name the mapped-size limit, not some other reason.
        QCOMPARE(result.reason(), QCoreApplication::translate("EditResult", EditReason::beyondMappedRawData));
        QCOMPARE(bytesOf(*image), before);
        return;
    }
    QVERIFY2(result, qPrintable(result.reason()));
    // The moved table is read back from the target, where the loader reads it.
    const int entry = table == Table::Relocations ? IMAGE_DIRECTORY_ENTRY_BASERELOC
                      : table == Table::Imports   ? IMAGE_DIRECTORY_ENTRY_IMPORT
                                                  : IMAGE_DIRECTORY_ENTRY_EXPORT;
    const quint32 rva = image->dataDirectories()[entry].VirtualAddress;
    // The new RVA must point into .wide's mapped page, 0x3000 to 0x4000, at or after the chosen
    // offset.
    QVERIFY(rva >= 0x3000 + offset && rva < 0x4000);
    // The RVA maps back to .wide's raw data at 0xA00, so the file holds the table where the loader
    // will read it.
    QCOMPARE(image->rvaToFoa(rva), rva - 0x3000 + 0xA00);
    if (table == Table::Exports)
        QCOMPARE(image->exportListing(), QStringList({"Beta", "2", "Alpha"}));
}

QTEST_APPLESS_MAIN(TestTableMoves)
#include "tst_tablemoves.moc"
