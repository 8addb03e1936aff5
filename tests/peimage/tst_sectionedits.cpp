// Adding and merging sections: placement, sizes, the overlay and refusals.

#include "edittestsupport.h"
#include "pebuilder.h"

#include <QtTest>

// Registering PeBuilder::Format as a metatype lets QTest::addColumn and QFETCH carry it through
// the data-driven rows below.
Q_DECLARE_METATYPE(PeBuilder::Format)

namespace {

// Fills length bytes with seed, seed+1, … seed+12 and then repeats, so pattern(3, 'A') is "ABC".
// Different seeds give contents that can be told apart, and a copy that lands at the wrong offset
// shows up in a comparison. A length of 0 gives an empty array.
QByteArray pattern(int length, char seed)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char(seed + i % 13);
    return bytes;
}

// Four sections, the last one without raw data; SizeOfImage 0x8000.
PeBuilder fourSections(PeBuilder::Format format)
{
    PeBuilder builder(format);
    // In this file addSection takes name, VirtualAddress, VirtualSize, SizeOfRawData,
    // PointerToRawData, Characteristics and raw bytes. Raw data lies back to back from 0x400 to
    // 0xC00, and memory runs from 0x1000 to 0x8000 once .rdata's 0x800 is rounded up to a page.
    builder.clearSections()
        .addSection(".text", 0x1000, 0x1000, 0x200, 0x400, PeBuilder::codeCharacteristics, pattern(0x200, 'A'))
        .addSection(".rdata", 0x2000, 0x800, 0x200, 0x600, 0x40000040, pattern(0x200, 'a'))
        .addSection(".data", 0x3000, 0x3000, 0x400, 0x800, PeBuilder::dataCharacteristics, pattern(0x400, '0'))
        .addSection(".bss", 0x6000, 0x2000, 0, 0, 0xC0000080);
    return builder;
}

// The memory the loader builds from a file, read from the raw bytes alone:
// the section table after SizeOfOptionalHeader; each section in table order
// over the pages of its extent (VirtualSize, or the raw size when that is 0),
// with as much of its raw data as those pages take, none at PointerToRawData
// 0, and zeros after it. A later section wins where two share memory.
struct LoadedImage {
    QByteArray memory;  // SizeOfImage rounded up to whole pages
    quint32 lowest = 0; // lowest VirtualAddress of a section that maps memory
    quint32 sizeOfImage = 0;
    bool rawDataInsideFile = true;
};

LoadedImage loadedImage(const QByteArray& bytes)
{
    // Pages are always 0x1000 here, whatever SectionAlignment the file declares; pages(0x1234) is
    // 0x2000 and pages(0) is 0.
    constexpr quint32 page = 0x1000;
    const auto pages = [](quint64 value) { return (value + page - 1) / page * page; };
    // The dword at 0x3C is the offset of the "PE\0\0" signature; adding 4 skips it to reach the
    // COFF file header.
    const qint64 fileHeader = u32At(bytes, 0x3C) + 4;
    // The COFF file header is 20 bytes, so the optional header follows it directly.
    const qint64 optionalHeader = fileHeader + 20;
    // NumberOfSections sits at offset 2 of the file header, and SizeOfOptionalHeader at offset 16.
    // The table is located from the latter, not from the format, so PE32 and PE32+ are handled
    // alike.
    const int count = u16At(bytes, fileHeader + 2);
    const qint64 table = optionalHeader + u16At(bytes, fileHeader + 16);
    LoadedImage image;
    image.sizeOfImage = u32At(bytes, optionalHeader + kSizeOfImageField);
    image.memory = QByteArray(int(pages(image.sizeOfImage)), '\0');
    // Starting at the maximum lets std::min pick the first mapping section. If no section maps
    // memory, lowest stays 0xFFFFFFFF.
    image.lowest = 0xFFFFFFFF;
    for (int i = 0; i < count; ++i) {
        // Each section header is 40 bytes.
        const qint64 header = table + 40 * i;
        const quint32 virtualSize = u32At(bytes, header + VirtualSizeField);
        const quint32 address = u32At(bytes, header + VirtualAddressField);
        const quint32 rawSize = u32At(bytes, header + SizeOfRawDataField);
        const quint32 rawPointer = u32At(bytes, header + PointerToRawDataField);
        // A VirtualSize of 0 falls back to the raw size, as the loader does. If both are 0 the
        // section maps nothing, and the continue keeps it out of lowest.
        const int mapped = int(pages(virtualSize != 0 ? virtualSize : rawSize));
        if (mapped == 0)
            continue;
        image.lowest = std::min(image.lowest, address);
        // Only a nonzero PointerToRawData counts. Raw data at offset 0 is treated as none, so it
        // can never be flagged as lying outside the file.
        if (rawPointer != 0 && quint64(rawPointer) + rawSize > quint64(bytes.size()))
            image.rawDataInsideFile = false;
        // The raw data is cut to the mapped pages. In the longRaw row below, .text has 0x1200 raw
        // bytes but VirtualSize 0x100, so only 0x1000 bytes are taken. A mid past the file end
        // simply yields fewer bytes.
        QByteArray content = rawPointer == 0
                                 ? QByteArray()
                                 : bytes.mid(int(rawPointer), int(std::min<quint32>(rawSize, quint32(mapped))));
        // Zero padding makes content exactly mapped bytes long. Because of that, replace
        // overwrites in place without changing the size of memory.
        content.append(QByteArray(mapped - content.size(), '\0'));
        // Sections are applied in table order, so a later section's bytes and zeros overwrite an
        // earlier one's wherever they share memory.
        image.memory.replace(int(address), mapped, content);
    }
    return image;
}

// The memory from the lowest section to SizeOfImage is the same in both.
QString memoryDifference(const LoadedImage& before, const LoadedImage& after)
{
    // A different SizeOfImage or lowest section is reported first, because the byte range compared
    // below depends on both values.
    if (after.sizeOfImage != before.sizeOfImage || after.lowest != before.lowest)
        return QStringLiteral("SizeOfImage 0x%1 and lowest section 0x%2 instead of 0x%3 and 0x%4")
            .arg(after.sizeOfImage, 0, 16)
            .arg(after.lowest, 0, 16)
            .arg(before.sizeOfImage, 0, 16)
            .arg(before.lowest, 0, 16);
    // Bytes below the lowest section are the headers, which a merge rewrites, so they are left
    // out. Memory is page-rounded and so at least sizeOfImage long, which keeps every at() in
    // range. The first differing RVA is returned, and an empty string means the two match.
    for (quint32 rva = before.lowest; rva < before.sizeOfImage; ++rva) {
        if (before.memory.at(int(rva)) != after.memory.at(int(rva)))
            return QStringLiteral("memory differs at RVA 0x%1").arg(rva, 0, 16);
    }
    return QString();
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the rows that the slot of
// the same name fetches.
class TestSectionEdits : public QObject {
    Q_OBJECT
private slots:
    void addSectionSizes_data();
    void addSectionSizes();
    void addSectionFollowsLastSection();
    void addSectionAfterUnusualLastSection_data();
    void addSectionAfterUnusualLastSection();
    void addSectionOfSizeZeroCopiesSectionZero();
    void addSectionKeepsOverlayAndItsOffsets();
    void addSectionMovesSectionDataLyingInOverlay();
    void addSectionRefuses_data();
    void addSectionRefuses();
    void mergeSections_data();
    void mergeSections();
    void mergeLaterSectionWins();
    void mergeKeepsOverlay();
    void mergeMapsTheSameMemory_data();
    void mergeMapsTheSameMemory();
    void mergeSpansLowestToHighestAddress();
    void mergeLeavesSectionWithoutRawDataZero();
    void mergeWithFileAlignment64K_data();
    void mergeWithFileAlignment64K();
    void mergeRefuses_data();
    void mergeRefuses();
};

// size is what addSection is asked for. The expected SizeOfRawData is rounded up to 0x200 and
// VirtualSize to 0x1000, so 0x1234 gives 0x1400 and 0x2000, and 1 gives 0x200 and 0x1000.
void TestSectionEdits::addSectionSizes_data()
{
    QTest::addColumn<PeBuilder::Format>("format");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("rawSize");
    QTest::addColumn<quint32>("virtualSize");
    const auto rows = [](const char* tag, PeBuilder::Format format) {
        QTest::addRow("%s 0x1000", tag) << format << 0x1000u << 0x1000u << 0x1000u;
        QTest::addRow("%s 0x1234", tag) << format << 0x1234u << 0x1400u << 0x2000u;
        QTest::addRow("%s 1", tag) << format << 1u << 0x200u << 0x1000u;
    };
    rows("pe32", PeBuilder::Format::Pe32);
    rows("pe32+", PeBuilder::Format::Pe32Plus);
}

void TestSectionEdits::addSectionSizes()
{
    QFETCH(PeBuilder::Format, format);
    QFETCH(quint32, size);
    QFETCH(quint32, rawSize);
    QFETCH(quint32, virtualSize);
    const PeBuilder builder(format);
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);
    // The watch is taken on the buffer before the edit. After a successful add it must no longer
    // be live, because the file grew.
    const BufferWatch watch = image->watch();

    // Debug output of the quorvane category is switched on so that the "addsize:" message with the
    // hex size is emitted. ignoreMessage both swallows it and makes the test fail if it never
    // arrives.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("addsize: %1").arg(size, 0, 16)));
    QVERIFY(image->addSection(QByteArray("abcd"), size));
    QVERIFY(!watch.isLive());

    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    // The default builder's file is 0x600 bytes, and the new raw data is appended right after it.
    QCOMPARE(after.size(), 0x600 + int(rawSize));
    // Header bytes from the end of the new slot up to 0x600 must be untouched; only the fields
    // before it and the slot itself change.
    QCOMPARE(after.left(0x600).mid(int(builder.sectionHeaderOffset(1)) + 40),
             before.left(0x600).mid(int(builder.sectionHeaderOffset(1)) + 40));
    // The new section's raw data is all zeros.
    QCOMPARE(after.mid(0x600), QByteArray(int(rawSize), '\0'));
    QCOMPARE(image->fileHeader()->NumberOfSections, quint16(2));
    // The new section starts at 0x2000, directly above the default section's page, so SizeOfImage
    // grows to 0x2000 plus the rounded VirtualSize.
    QCOMPARE(image->sizeOfImage(), 0x2000u + virtualSize);

    const qint64 header = builder.sectionHeaderOffset(1);
    // The 8-byte Name field is padded with zeros after "abcd".
    QCOMPARE(after.mid(int(header), 8), QByteArray("abcd\0\0\0\0", 8));
    QCOMPARE(u32At(after, header + VirtualSizeField), virtualSize);
    QCOMPARE(u32At(after, header + VirtualAddressField), 0x2000u);
    QCOMPARE(u32At(after, header + SizeOfRawDataField), rawSize);
    QCOMPARE(u32At(after, header + PointerToRawDataField), 0x600u);
    QCOMPARE(u32At(after, header + CharacteristicsField), 0xC0000040u);
}

void TestSectionEdits::addSectionFollowsLastSection()
{
    // Last section at 0x3000 (VirtualSize 0x1234) with raw data 0x400 +
    // 0x1100, then 0x300 bytes of overlay: the new section goes to 0x5000 in
    // memory and 0x1600 in the file, the overlay behind its raw data.
    PeBuilder builder;
    builder.clearSections()
        .addSection(".bss", 0x1000, 0x2000, 0, 0, 0xC0000080)
        .addSection(".data", 0x3000, 0x1234, 0x1100, 0x400, PeBuilder::dataCharacteristics, pattern(0x1100, 'd'));
    const QByteArray overlay = pattern(0x300, 'k');
    // The overlay starts where .data's raw data ends (0x400 + 0x1100 = 0x1500) and runs to 0x1800.
    // The new raw data goes to 0x1600, which is 0x1500 rounded up to the 0x200 file alignment. Its
    // address is 0x5000, the page-rounded end of 0x3000 + 0x1234.
    builder.putBytes(0x1500, overlay);
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);
    QCOMPARE(image->fileSize(), 0x1800);

    QVERIFY(image->addSection(".new", 0x800));
    const QByteArray after = bytesOf(*image);
    const IMAGE_SECTION_HEADER* added = image->sectionHeader(2);
    QCOMPARE(added->VirtualAddress, 0x5000u);
    QCOMPARE(added->PointerToRawData, 0x1600u);
    QCOMPARE(after.size(), 0x1600 + 0x800 + 0x300);
    // Everything from 0x200 to 0x1500 is unchanged; only the first 0x200 header bytes may differ.
    QCOMPARE(after.left(0x1500).mid(0x200), before.left(0x1500).mid(0x200));
    // Zeros fill 0x1500 to 0x1E00: first the 0x100 alignment gap, then the 0x800 of new raw data,
    // with the overlay moved to 0x1E00.
    QCOMPARE(after.mid(0x1500, 0x900), QByteArray(0x900, '\0'));
    QCOMPARE(after.mid(0x1E00), overlay);
}

void TestSectionEdits::addSectionAfterUnusualLastSection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("virtualAddress");
    QTest::addColumn<quint32>("pointerToRawData");
    // The loader maps a VirtualSize of 0 as the raw size.
    PeBuilder noVirtualSize;
    // The default builder already holds one section with raw data at 0x400..0x600. This .data maps
    // one page from its 0x200 raw size, so the new section goes to 0x3000, and to 0x800 after its
    // raw data.
    noVirtualSize.addSection(".data", 0x2000, 0, 0x200, 0x600);
    QTest::newRow("last VirtualSize 0") << noVirtualSize.build() << 0x3000u << 0x800u;
    // The new raw data follows the last raw data there is, not offset 0.
    PeBuilder noRawData;
    // .bss at 0x2000 with 0x1800 bytes rounds up to 0x4000. The last raw data is the default
    // section's, which ends at 0x600.
    noRawData.addSection(".bss", 0x2000, 0x1800, 0, 0, 0xC0000080);
    QTest::newRow("last without raw data") << noRawData.build() << 0x4000u << 0x600u;
}

void TestSectionEdits::addSectionAfterUnusualLastSection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, virtualAddress);
    QFETCH(quint32, pointerToRawData);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->addSection(".new", 0x200));
    QV_VERIFY_LAYOUT(bytesOf(*image));
    QCOMPARE(image->sectionHeader(2)->VirtualAddress, virtualAddress);
    QCOMPARE(image->sectionHeader(2)->PointerToRawData, pointerToRawData);
    // The 0x200 requested rounds up to one 0x1000 page.
    QCOMPARE(image->sizeOfImage(), virtualAddress + 0x1000);
}

void TestSectionEdits::addSectionOfSizeZeroCopiesSectionZero()
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.put32(builder.sectionHeaderOffset(0) + PointerToRelocationsField, 0x1234);
    ImagePtr image = imageOf(builder.build());

    // A size of 0 takes VirtualSize, SizeOfRawData and the other fields, PointerToRelocations
    // among them, from section zero. The name is cut to its first 8 bytes.
    QVERIFY(image->addSection("twelvebytename", 0));
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    const qint64 header = builder.sectionHeaderOffset(1);
    QCOMPARE(after.mid(int(header), 8), QByteArray("twelveby"));
    QCOMPARE(u32At(after, header + VirtualSizeField), 0x200u);
    QCOMPARE(u32At(after, header + SizeOfRawDataField), 0x200u);
    QCOMPARE(u32At(after, header + PointerToRelocationsField), 0x1234u);
    // The copy is placed at 0x2000 with one page, giving SizeOfImage 0x3000, and its 0x200 raw
    // bytes extend the 0x600 file to 0x800.
    QCOMPARE(image->sizeOfImage(), 0x3000u);
    QCOMPARE(image->fileSize(), 0x800);
}

void TestSectionEdits::addSectionKeepsOverlayAndItsOffsets()
{
    // 0x100 bytes of overlay at 0x600 holding a certificate table, the symbol
    // table and one debug entry's data; a second debug entry points into .text.
    PeBuilder builder;
    // The certificate table's VirtualAddress is a file offset, so it points straight into the
    // overlay at 0x600.
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_SECURITY, 0x600, 0x40)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x1100, 2 * sizeof(IMAGE_DEBUG_DIRECTORY))
        .put32(builder.fileHeaderOffset() + 8, 0x680)
        .put32(0x500 + 24, 0x6A0)
        .put32(0x500 + 28 + 24, 0x420)
        .putBytes(0x600, pattern(0x100, 'q'));
    ImagePtr image = imageOf(builder.build());

    // The 0x1000 bytes of new raw data are inserted at 0x600, so every overlay offset moves up by
    // 0x1000. The .text offset 0x420 stays as it was.
    QVERIFY(image->addSection(".new", 0x1000));
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    QCOMPARE(after.size(), 0x1700);
    QCOMPARE(after.mid(0x1600), pattern(0x100, 'q'));
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_SECURITY].VirtualAddress, 0x1600u);
    QCOMPARE(image->fileHeader()->PointerToSymbolTable, 0x1680u);
    QCOMPARE(u32At(after, 0x500 + 24), 0x16A0u);
    QCOMPARE(u32At(after, 0x500 + 28 + 24), 0x420u);
}

void TestSectionEdits::addSectionMovesSectionDataLyingInOverlay()
{
    // .text's raw data lies behind that of .data, the table's last section:
    // it is part of the overlay and moves behind the new section.
    PeBuilder builder;
    builder.clearSections()
        .addSection(".text", 0x1000, 0x200, 0x200, 0x600, PeBuilder::codeCharacteristics, pattern(0x200, 't'))
        .addSection(".data", 0x2000, 0x200, 0x200, 0x400, PeBuilder::dataCharacteristics, pattern(0x200, 'd'));
    // .data's raw data ends at 0x600, so the new section's raw data goes there. .text's bytes at
    // 0x600 are the overlay and end up behind it, at 0x800.
    ImagePtr image = imageOf(builder.build());

    QVERIFY(image->addSection(".new", 0x200));
    const QByteArray after = bytesOf(*image);
    QCOMPARE(after.size(), 0xA00);
    QCOMPARE(image->sectionHeader(2)->PointerToRawData, 0x600u);
    QCOMPARE(image->sectionHeader(0)->PointerToRawData, 0x800u);
    QCOMPARE(after.mid(0x800, 0x200), pattern(0x200, 't'));
    QCOMPARE(after.mid(0x400, 0x200), pattern(0x200, 'd'));
    // RVA 0x1010 is 0x10 into .text, which now starts at file offset 0x800.
    QCOMPARE(image->rvaToFoa(0x1010), 0x810u);
}

void TestSectionEdits::addSectionRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A nonzero byte anywhere in the unused slot after the last header must stop the add. Bytes 0
    // and 39 are the first and last of that 40-byte slot.
    const auto slotByte = [](int at) {
        PeBuilder builder;
        return builder.put8(builder.sectionHeaderOffset(1) + at, 1).build();
    };
    QTest::newRow("byte 0 of the free slot") << slotByte(0);
    QTest::newRow("byte 39 of the free slot") << slotByte(39);
    QTest::newRow("no section") << PeBuilder().clearSections().build();
    QTest::newRow("FileAlignment 0") << PeBuilder().setFileAlignment(0).build();
    QTest::newRow("SectionAlignment 0") << PeBuilder().setSectionAlignment(0).build();
    QTest::newRow("FileAlignment 2^31") << PeBuilder().setFileAlignment(0x80000000u).build();
    QTest::newRow("SectionAlignment 2^31") << PeBuilder().setSectionAlignment(0x80000000u).build();
    // The table ends at 0x1A0; a new header would end at 0x1C8.
    QTest::newRow("slot beyond SizeOfHeaders") << PeBuilder().setSizeOfHeaders(0x1A0).build();
    PeBuilder early;
    // The free slot would run from 0x1A0 to 0x1C8, so raw data starting at 0x1C0 lies under it
    // even though SizeOfHeaders allows room.
    early.setSizeOfHeaders(0x400).section(0).pointerToRawData = 0x1C0;
    QTest::newRow("slot over the first raw data") << early.build();
    PeBuilder huge;
    huge.section(0).pointerToRawData = 0x7FFFFE00;
    QTest::newRow("file would reach 2 GiB") << huge.build();
}

void TestSectionEdits::addSectionRefuses()
{
    QFETCH(QByteArray, bytes);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    const quint8* buffer = image->fileBuffer();
    const BufferWatch watch = image->watch();

    // A refused add must leave the image as it was: the same buffer pointer, the same bytes, and a
    // watch that is still live.
    QVERIFY(!image->addSection(".new", 0x1000));
    QCOMPARE(image->fileBuffer(), buffer);
    QCOMPARE(bytesOf(*image), bytes);
    QVERIFY(watch.isLive());
}

void TestSectionEdits::mergeSections_data()
{
    QTest::addColumn<PeBuilder::Format>("format");
    QTest::newRow("pe32") << PeBuilder::Format::Pe32;
    QTest::newRow("pe32+") << PeBuilder::Format::Pe32Plus;
}

void TestSectionEdits::mergeSections()
{
    QFETCH(PeBuilder::Format, format);
    const PeBuilder builder = fourSections(format);
    ImagePtr image = imageOf(builder.build());
    QCOMPARE(image->sizeOfImage(), 0x8000u);
    // Only the bytes before the section table are kept for the comparison below.
    const QByteArray headersBefore = bytesOf(*image).left(int(builder.sectionHeaderOffset(0)));
    const BufferWatch watch = image->watch();

    QVERIFY(image->mergeSections());
    QVERIFY(!watch.isLive());
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    QCOMPARE(after.size(), 0x8000);
    // Past the first 0x88 bytes, everything before the table must match. SizeOfImage and the other
    // optional header fields are therefore unchanged by the merge.
    QCOMPARE(after.left(headersBefore.size()).mid(0x80 + 8), headersBefore.mid(0x80 + 8));
    QCOMPARE(image->fileHeader()->NumberOfSections, quint16(1));
    // The three headers the merge frees are zeroed, which leaves the slots free for a later add.
    QCOMPARE(after.mid(int(builder.sectionHeaderOffset(1)), 3 * 40), QByteArray(3 * 40, '\0'));
    const IMAGE_SECTION_HEADER* merged = image->sectionHeader(0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(merged->Name)), QByteArray(".text"));
    QCOMPARE(merged->VirtualAddress, 0x1000u);
    QCOMPARE(merged->PointerToRawData, 0x400u);
    // One section covers 0x1000 up to SizeOfImage 0x8000, so both of its sizes are 0x7000.
    QCOMPARE(merged->Misc.VirtualSize, 0x7000u);
    QCOMPARE(merged->SizeOfRawData, 0x7000u);
    QCOMPARE(merged->Characteristics,
             PeBuilder::codeCharacteristics | 0x40000040u | PeBuilder::dataCharacteristics | 0xC0000080u);
    // Each section's data at 0x400 + (VirtualAddress - 0x1000).
    QCOMPARE(after.mid(0x400, 0x200), pattern(0x200, 'A'));
    // .rdata at RVA 0x2000 lies at 0x400 + 0x1000; .data at 0x3000 lies at 0x2400.
    QCOMPARE(after.mid(0x1400, 0x200), pattern(0x200, 'a'));
    QCOMPARE(after.mid(0x2400, 0x400), pattern(0x400, '0'));
    // 0x400 + (0x3010 - 0x1000) = 0x2410.
    QCOMPARE(image->rvaToFoa(0x3010), 0x2410u);

    // The emptied table takes a new section again.
    QVERIFY(image->addSection(".new", 0x100));
    QV_VERIFY_LAYOUT(bytesOf(*image));
    QCOMPARE(image->sectionHeader(1)->VirtualAddress, 0x8000u);
    QCOMPARE(image->sectionHeader(1)->PointerToRawData, 0x7400u);
}

void TestSectionEdits::mergeLaterSectionWins()
{
    PeBuilder builder;
    // .b at 0x1200 covers the second half of .a's 0x400 bytes. In the merged file RVA 0x1200 is
    // file offset 0x600, which must hold .b's bytes, as the loader would give the later entry.
    builder.clearSections()
        .addSection(".a", 0x1000, 0x400, 0x400, 0x400, PeBuilder::dataCharacteristics, QByteArray(0x400, 'a'))
        .addSection(".b", 0x1200, 0x200, 0x200, 0x800, PeBuilder::dataCharacteristics, QByteArray(0x200, 'b'));
    ImagePtr image = imageOf(builder.build());
    QVERIFY(image->mergeSections());
    const QByteArray after = bytesOf(*image);
    QCOMPARE(after.mid(0x400, 0x200), QByteArray(0x200, 'a'));
    QCOMPARE(after.mid(0x600, 0x200), QByteArray(0x200, 'b'));
}

void TestSectionEdits::mergeKeepsOverlay()
{
    PeBuilder builder = fourSections(PeBuilder::Format::Pe32);
    // The overlay follows .data's raw data at 0xC00. The certificate pointer 0xC10 must follow it
    // to 0x8000 + 0x10.
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_SECURITY, 0xC10, 0x20).putBytes(0xC00, pattern(0x80, 'z'));
    ImagePtr image = imageOf(builder.build());
    QVERIFY(image->mergeSections());
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    QCOMPARE(after.size(), 0x8080);
    QCOMPARE(after.mid(0x8000), pattern(0x80, 'z'));
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_SECURITY].VirtualAddress, 0x8010u);
}

void TestSectionEdits::mergeMapsTheSameMemory_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("wellLaidOut");
    const auto text = [] { return pattern(0x200, 'A'); };
    const auto data = [] { return pattern(0x400, '0'); };
    // wellLaidOut is true in every row here, so each merged file also passes QV_VERIFY_LAYOUT.
    QTest::newRow("in address order") << fourSections(PeBuilder::Format::Pe32).build() << QByteArray(".text") << true;

    // The table starts with its highest section.
    PeBuilder outOfOrder(PeBuilder::Format::Pe32Plus);
    outOfOrder.clearSections()
        .addSection(".data", 0x3000, 0x3000, 0x400, 0x800, PeBuilder::dataCharacteristics, data())
        .addSection(".text", 0x1000, 0x1000, 0x200, 0x400, PeBuilder::codeCharacteristics, text())
        .addSection(".rdata", 0x2000, 0x800, 0x200, 0x600, 0x40000040, pattern(0x200, 'a'));
    QTest::newRow("highest section first") << outOfOrder.build() << QByteArray(".text") << true;

    // Raw data "at offset 0" is none: the loader leaves the section zero.
    PeBuilder zeroFill;
    // The default section plus "hdr", whose raw pointer is 0: loadedImage gives it zeros, and the
    // merged file must too.
    zeroFill.addSection("hdr", 0x2000, 0x200, 0x200, 0, 0x40000040);
    QTest::newRow("raw data at offset 0") << zeroFill.build() << QByteArray(".text") << true;

    // Raw data longer than the section's pages: the loader maps no more than
    // those, and the table lists it after the section it would run into.
    PeBuilder longRaw;
    longRaw.clearSections()
        .addSection(".rdata", 0x2000, 0x100, 0x200, 0x600, 0x40000040, pattern(0x200, 'r'))
        .addSection(".text", 0x1000, 0x100, 0x1200, 0x800, PeBuilder::codeCharacteristics, pattern(0x1200, 't'));
    QTest::newRow("raw data beyond the section's pages") << longRaw.build() << QByteArray(".text") << true;

    // Two sections over the same page: the later maps its raw data and
    // zeros over the earlier one's.
    PeBuilder overlap;
    overlap.clearSections()
        .addSection(".a", 0x1000, 0x2000, 0x2000, 0x400, PeBuilder::dataCharacteristics, pattern(0x2000, 'a'))
        .addSection(".b", 0x2000, 0x1000, 0x200, 0x2400, PeBuilder::dataCharacteristics, pattern(0x200, 'b'));
    // .a is the lowest section, so its name survives even though .b overwrites .a's second page
    // with 0x200 bytes of b and then zeros.
    QTest::newRow("sections sharing memory") << overlap.build() << QByteArray(".a") << true;

    // Zero entries counted in NumberOfSections map nothing and start nothing.
    PeBuilder zeroEntries;
    // Default-constructed entries have no sizes, so they neither map memory nor affect lowest.
    zeroEntries.clearSections()
        .addSection(PeBuilder::Section{})
        .addSection(".text", 0x1000, 0x200, 0x200, 0x400, PeBuilder::codeCharacteristics, text())
        .addSection(PeBuilder::Section{});
    QTest::newRow("zero entries in the table") << zeroEntries.build() << QByteArray(".text") << true;

    // The lowest section has no raw data: the merged data follows the headers.
    PeBuilder bssFirst;
    bssFirst.clearSections()
        .addSection(".bss", 0x1000, 0x1000, 0, 0, 0xC0000080)
        .addSection(".data", 0x2000, 0x200, 0x200, 0x400, PeBuilder::dataCharacteristics, data());
    // The lowest section has no raw data, yet its name and address still head the merged section.
    QTest::newRow("lowest section without raw data") << bssFirst.build() << QByteArray(".bss") << true;

    // Sections aligned below a page, each at its own raw offset: the file is
    // the memory, before the merge and after it.
    PeBuilder lowAlignment(PeBuilder::Format::Pe32Plus);
    lowAlignment.setSectionAlignment(0x200)
        .clearSections()
        .addSection(".text", 0x200, 0x100, 0x200, 0x200, PeBuilder::codeCharacteristics, text())
        .addSection(".data", 0x400, 0x80, 0x200, 0x400, PeBuilder::dataCharacteristics, pattern(0x200, 'd'));
    QTest::newRow("sections aligned below a page") << lowAlignment.build() << QByteArray(".text") << true;
}

// The merged file maps, from the lowest section to SizeOfImage, the memory
// the input mapped, and declares no raw data past its end.
void TestSectionEdits::mergeMapsTheSameMemory()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, name);
    QFETCH(bool, wellLaidOut);
    // The expected memory is computed from the input before the merge changes it.
    const LoadedImage before = loadedImage(bytes);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    QVERIFY(image->mergeSections());
    const QByteArray after = bytesOf(*image);
    if (wellLaidOut)
        QV_VERIFY_LAYOUT(after);
    QCOMPARE(image->fileHeader()->NumberOfSections, quint16(1));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image->sectionHeader(0)->Name)), name);
    // The merged section starts at the lowest mapping section, which need not be the first entry
    // in the table.
    QCOMPARE(image->sectionHeader(0)->VirtualAddress, before.lowest);
    const LoadedImage merged = loadedImage(after);
    // The merged header must not claim raw data beyond the end of the new file.
    QVERIFY(merged.rawDataInsideFile);
    const QString difference = memoryDifference(before, merged);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestSectionEdits::mergeSpansLowestToHighestAddress()
{
    // Listed .data, .text, .rdata: the merge starts at .text, keeps its
    // header and raw offset, and reaches SizeOfImage.
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.clearSections()
        .addSection(".data", 0x3000, 0x3000, 0x400, 0x800, PeBuilder::dataCharacteristics, pattern(0x400, '0'))
        .addSection(".text", 0x1000, 0x1000, 0x200, 0x400, PeBuilder::codeCharacteristics, pattern(0x200, 'A'))
        .addSection(".rdata", 0x2000, 0x800, 0x200, 0x600, 0x40000040, pattern(0x200, 'a'));
    // The marker goes into .text's header, at table index 1, to show that the lowest section's
    // header is the one kept.
    builder.put32(builder.sectionHeaderOffset(1) + PointerToRelocationsField, 0x1234);
    ImagePtr image = imageOf(builder.build());
    // .data's three pages from 0x3000 end at 0x6000.
    QCOMPARE(image->sizeOfImage(), 0x6000u);

    QVERIFY(image->mergeSections());
    const QByteArray after = bytesOf(*image);
    const IMAGE_SECTION_HEADER* merged = image->sectionHeader(0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(merged->Name)), QByteArray(".text"));
    QCOMPARE(merged->VirtualAddress, 0x1000u);
    QCOMPARE(merged->Misc.VirtualSize, 0x5000u);
    QCOMPARE(merged->PointerToRawData, 0x400u);
    QCOMPARE(merged->SizeOfRawData, 0x5000u);
    QCOMPARE(merged->PointerToRelocations, 0x1234u);
    QCOMPARE(merged->Characteristics, PeBuilder::dataCharacteristics | PeBuilder::codeCharacteristics | 0x40000040u);
    QCOMPARE(after.mid(0x400, 0x200), pattern(0x200, 'A'));
    QCOMPARE(after.mid(0x1400, 0x200), pattern(0x200, 'a'));
    QCOMPARE(after.mid(0x2400, 0x400), pattern(0x400, '0'));
    QCOMPARE(after.size(), 0x6000);
    // The two headers after the kept one are zeroed.
    QCOMPARE(after.mid(int(builder.sectionHeaderOffset(1)), 2 * 40), QByteArray(2 * 40, '\0'));
}

void TestSectionEdits::mergeLeavesSectionWithoutRawDataZero()
{
    // "hdr" claims 0x200 bytes of raw data at offset 0, where the headers
    // are; the loader gives it zeros, and so does the merged file.
    PeBuilder builder;
    builder.addSection("hdr", 0x2000, 0x200, 0x200, 0, 0x40000040);
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);
    QVERIFY(image->mergeSections());
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    // "hdr" has no real raw data, so the merged data starts at the default section's offset 0x400,
    // and RVA 0x2000 falls at 0x400 + 0x1000.
    QCOMPARE(image->sectionHeader(0)->PointerToRawData, 0x400u);
    QCOMPARE(image->rvaToFoa(0x2000), 0x1400u);
    QCOMPARE(after.mid(0x1400, 0x200), QByteArray(0x200, '\0'));
    // The first 0x80 bytes of the file are not touched by the merge.
    QCOMPARE(after.left(0x80), before.left(0x80));
}

void TestSectionEdits::mergeWithFileAlignment64K_data()
{
    QTest::addColumn<PeBuilder::Format>("format");
    QTest::newRow("pe32") << PeBuilder::Format::Pe32;
    QTest::newRow("pe32+") << PeBuilder::Format::Pe32Plus;
}

void TestSectionEdits::mergeWithFileAlignment64K()
{
    // Raw data at multiples of 0x10000 for sections 0x1000 apart in memory
    // (the linker makes such files when asked): the merged raw data, rounded
    // up to 0x10000, lies wholly inside the file, which holds the overlay
    // after it.
    QFETCH(PeBuilder::Format, format);
    PeBuilder builder(format);
    // Raw data for .text is at 0x10000 and for .data at 0x20000, so the overlay at 0x30000 comes
    // after .data's 0x10000 raw bytes.
    builder.setFileAlignment(0x10000)
        .setSizeOfHeaders(0x10000)
        .setSizeOfImage(0x4000)
        .clearSections()
        .addSection(".text", 0x1000, 0x300, 0x10000, 0x10000, PeBuilder::codeCharacteristics, pattern(0x300, 'T'))
        .addSection(".data", 0x2000, 0x80, 0x10000, 0x20000, PeBuilder::dataCharacteristics, pattern(0x80, 'D'))
        .addSection(".bss", 0x3000, 0x100, 0, 0, 0xC0000080)
        .putBytes(0x30000, pattern(0x40, 'o'));
    const QByteArray bytes = builder.build();
    const LoadedImage before = loadedImage(bytes);
    ImagePtr image = imageOf(bytes);

    QVERIFY(image->mergeSections());
    const QByteArray after = bytesOf(*image);
    const IMAGE_SECTION_HEADER* merged = image->sectionHeader(0);
    // 0x4000 - 0x1000 gives VirtualSize 0x3000, which rounds up to one 0x10000 file unit. Raw data
    // therefore ends at 0x20000, and the overlay follows it.
    QCOMPARE(merged->PointerToRawData, 0x10000u);
    QCOMPARE(merged->Misc.VirtualSize, 0x3000u);
    QCOMPARE(merged->SizeOfRawData, 0x10000u);
    QCOMPARE(after.size(), 0x20000 + 0x40);
    QCOMPARE(after.mid(0x20000), pattern(0x40, 'o'));
    const LoadedImage loaded = loadedImage(after);
    QVERIFY(loaded.rawDataInsideFile);
    const QString difference = memoryDifference(before, loaded);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestSectionEdits::mergeRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no section") << PeBuilder().clearSections().build();
    QTest::newRow("FileAlignment 0") << PeBuilder().setFileAlignment(0).build();
    QTest::newRow("SectionAlignment 0") << PeBuilder().setSectionAlignment(0).build();
    QTest::newRow("SectionAlignment 2^31") << PeBuilder().setSectionAlignment(0x80000000u).build();
    // A SizeOfImage this large cannot be covered by raw data backed by the file.
    QTest::newRow("SizeOfImage 1 GiB beyond the file") << PeBuilder().setSizeOfImage(0x40000601).build();
    // A SizeOfImage of 0x180 ends inside the headers, before the section table.
    QTest::newRow("SizeOfImage short of the section table") << PeBuilder().setSizeOfImage(0x180).build();
    // The loader refuses a section past SizeOfImage; one section cannot cover it.
    QTest::newRow("section past SizeOfImage") << PeBuilder().setSizeOfImage(0x1000).build();
    PeBuilder empty;
    // With both sizes 0 the section maps nothing, so no section can start the merge.
    empty.section(0).virtualSize = 0;
    empty.section(0).sizeOfRawData = 0;
    QTest::newRow("no section maps memory") << empty.build();
}

void TestSectionEdits::mergeRefuses()
{
    QFETCH(QByteArray, bytes);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    const quint8* buffer = image->fileBuffer();
    // A refused merge keeps the same buffer and every byte.
    QVERIFY(!image->mergeSections());
    QCOMPARE(image->fileBuffer(), buffer);
    QCOMPARE(bytesOf(*image), bytes);
}

// This main runs the tests without creating an application object. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestSectionEdits)
#include "tst_sectionedits.moc"
