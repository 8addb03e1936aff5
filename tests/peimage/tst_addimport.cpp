// The import addition's image operation and the export listing it offers.

#include "edittestsupport.h"
#include "importwalk.h"
#include "pebuilder.h"

#include <QtTest>

// Registered so that addColumn and QFETCH can carry the builder format and the entry lists as test
// data.
Q_DECLARE_METATYPE(PeBuilder::Format)
Q_DECLARE_METATYPE(QVector<ImportEntry>)

namespace {

// One 20-byte IMAGE_IMPORT_DESCRIPTOR with TimeDateStamp and ForwarderChain zero.
QByteArray descriptor(quint32 originalFirstThunk, quint32 name, quint32 firstThunk)
{
    return le32(originalFirstThunk) + le32(0) + le32(0) + le32(name) + le32(firstThunk);
}

// `count` descriptors at RVA 0x1100 in .text, closed by one whose
// TimeDateStamp and ForwarderChain are set.
PeBuilder withImports(PeBuilder::Format format, int count, bool originalThunks = true)
{
    PeBuilder builder(format);
    QByteArray table;
    // Descriptor i points its thunks at 0x1180 + 8i and its DLL name at 0x11C0 + 0x10i, so i = 2
    // gives thunks at 0x1190 and the name at 0x11E0; with originalThunks false, OriginalFirstThunk
    // is 0 and only FirstThunk is set.
    for (int i = 0; i < count; ++i)
        table += descriptor(originalThunks ? 0x1180 + 8 * quint32(i) : 0, 0x11C0 + 0x10 * quint32(i),
                            0x1180 + 8 * quint32(i));
    // The closing descriptor has Name and FirstThunk 0 but nonzero middle fields; layoutPe32
    // expects these two values in the added descriptor, which takes the closing one's place.
    table += le32(0) + le32(0x11111111) + le32(0x22222222) + le32(0) + le32(0);
    // The directory size counts the closing descriptor as well: 20 × (count + 1) bytes.
    builder.putBytesAtRva(0x1100, table).setDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, 0x1100, quint32(table.size()));
    return builder;
}

// What lastImport reads back: the DLL name, the raw thunk values, and the names of the by-name
// thunks in thunk order.
struct ReadImport {
    QByteArray dll;
    QVector<quint64> thunks;
    QList<QByteArray> names;
};

// The last descriptor of the run, read back through the shared walks.
ReadImport lastImport(const PeImage& image)
{
    ReadImport result;
    // With this end rule, descriptors whose OriginalFirstThunk is 0 stay in the run, as
    // firstThunkOnlyTableKeepsAllDescriptors expects four of them.
    const ImportDescriptorWalk run = walkImportDescriptors(image, ImportRunEnd::AtNoNameOrFirstThunk);
    if (run.offsets.isEmpty())
        return result;
    const auto* last = image.at<IMAGE_IMPORT_DESCRIPTOR>(run.offsets.last());
    // Name is an RVA, so it is turned into a file offset before the string is read.
    result.dll = image.stringAt(image.rvaToFoa(last->Name));
    // Thunks are read through OriginalFirstThunk; the added descriptor sets it equal to FirstThunk
    // (both 0x2078 in layoutPe32).
    const ThunkWalk thunks = walkThunks(image, last->OriginalFirstThunk);
    result.thunks = thunks.entries;
    for (quint64 entry : thunks.entries) {
        // Ordinal thunks have no hint/name entry, so only by-name thunks add a name; entrySize
        // decides whether the ordinal flag is bit 31 or bit 63.
        if (!thunkIsOrdinal(entry, thunks.entrySize))
            result.names << importByName(image, entry).name;
    }
    return result;
}

ImportEntry byName(const char* name)
{
    return ImportEntry::byName(QByteArray(name));
}

// A DLL exporting A (function 0), B (function 1), an unnamed function 2, a
// zero entry and one more function; the name C also refers to function 1 and
// comes after B.
QByteArray exportingDll(quint32 base)
{
    PeBuilder builder;
    builder.setFileCharacteristics(0x2102);
    // An export directory with 5 functions and 3 names: addresses at 0x1028, name pointers at
    // 0x103C, name ordinals at 0x1048; the ordinals 0, 1, 1 map A to function 0 and both B and C
    // to function 1, and the fourth address is 0.
    builder
        .putBytesAtRva(0x1000, le32(0) + le32(0) + le32(0) + le32(0x10A0) + le32(base) + le32(5) + le32(3) +
                                   le32(0x1028) + le32(0x103C) + le32(0x1048))
        .putBytesAtRva(0x1028, le32(0x1100) + le32(0x1110) + le32(0x1120) + le32(0) + le32(0x1130))
        .putBytesAtRva(0x103C, le32(0x1050) + le32(0x1052) + le32(0x1054))
        .putBytesAtRva(0x1048, QByteArray("\x00\x00\x01\x00\x01\x00", 6))
        .putBytesAtRva(0x1050, QByteArray("A\0B\0C\0", 6))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXPORT, 0x1000, 0x60);
    return builder.build();
}

} // namespace

// Each slot builds a crafted image with PeBuilder, calls addImport or the export listing, and
// checks the raw bytes, the layout and what the import walks read back.
class TestAddImport : public QObject {
    Q_OBJECT
private slots:
    void layoutPe32();
    void layoutPe32Plus();
    void ordinalThunks_data();
    void ordinalThunks();
    void longDllNameMovesTheThunks();
    void firstThunkOnlyTableKeepsAllDescriptors();
    void fullSectionTableIsMergedFirst();
    void failureAfterMergeRestoresTheImage();
    void refuses_data();
    void refuses();
    void exportListing_data();
    void exportListing();
    void exportListingWithoutExports();
};

void TestAddImport::layoutPe32()
{
    const QByteArray before = withImports(PeBuilder::Format::Pe32, 3).build();
    ImagePtr image = imageOf(before);
    const BufferWatch watch = image->watch();

    // Turns on the quorvane debug category so addImport's debug lines are emitted; each
    // ignoreMessage then requires its exact line, and the test fails if one never arrives.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    // 0x92 bytes of content: the hint/name entry starts at 0x84 and takes 14 bytes, ending at
    // 0x92.
    QTest::ignoreMessage(QtDebugMsg, "secSize: 92");
    QTest::ignoreMessage(QtDebugMsg, "序号 1f");
    QTest::ignoreMessage(QtDebugMsg, "8000001f");
    QVERIFY(image->addImport("kernel32.dll", {byName("ExitProcess"), ImportEntry::byOrdinal(0x1f)}));
    // The watch taken before the edit must report not live once addImport has changed the image.
    QVERIFY(!watch.isLive());
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);

    // One new section, impdir, at RVA 0x2000 and file offset 0x600, right after the old raw data,
    // with one 0x200-byte block of raw data.
    QCOMPARE(image->fileHeader()->NumberOfSections, quint16(2));
    const IMAGE_SECTION_HEADER* section = image->sectionHeader(1);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(section->Name), 8), QByteArray("impdir\0\0", 8));
    QCOMPARE(section->VirtualAddress, 0x2000u);
    QCOMPARE(section->PointerToRawData, 0x600u);
    QCOMPARE(section->SizeOfRawData, 0x200u);
    QCOMPARE(image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress, 0x2000u);

    // Moved descriptors at 0, the new one at 0x3c, the closing one at 0x50,
    // the DLL name at 0x64, thunks at 0x78, the hint/name entry at 0x84.
    QCOMPARE(after.mid(0x600, 0x3C), before.mid(0x500, 0x3C));
    // The new descriptor: OriginalFirstThunk and FirstThunk 0x2000 + 0x78, Name 0x2000 + 0x64, and
    // the closing descriptor's TimeDateStamp and ForwarderChain carried over.
    QCOMPARE(after.mid(0x63C, 20), le32(0x2078) + le32(0x11111111) + le32(0x22222222) + le32(0x2064) + le32(0x2078));
    QCOMPARE(after.mid(0x650, 20), QByteArray(20, '\0'));
    // The 13 bytes of kernel32.dll and its NUL are padded to 20, which puts the thunks at 0x64 +
    // 20 = 0x78.
    QCOMPARE(after.mid(0x664, 20), QByteArray("kernel32.dll").leftJustified(20, '\0'));
    // One 32-bit thunk per entry and a zero terminator: the by-name thunk holds the hint/name RVA
    // 0x2084, the ordinal thunk 0x80000000 | 0x1F.
    QCOMPARE(after.mid(0x678, 12), le32(0x2084) + le32(0x8000001F) + le32(0));
    // Hint 0, the name and its NUL: 2 + 11 + 1 = 14 bytes.
    QCOMPARE(after.mid(0x684, 14), QByteArray("\0\0ExitProcess\0", 14));
    // The rest of the 0x200-byte raw block stays zero.
    QCOMPARE(after.mid(0x692), QByteArray(0x200 - 0x92, '\0'));

    // Reads the new descriptor through the same walks used for any import, not through fixed
    // offsets.
    const ReadImport added = lastImport(*image);
    QCOMPARE(added.dll, QByteArray("kernel32.dll"));
    QCOMPARE(added.names, QList<QByteArray>({"ExitProcess"}));
}

void TestAddImport::layoutPe32Plus()
{
    ImagePtr image = imageOf(withImports(PeBuilder::Format::Pe32Plus, 1).build());
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "800000000000001f");
    QVERIFY(image->addImport("sayhi64.dll", {ImportEntry::byOrdinal(0x1f), byName("SayHi")}));
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    // n = 1: descriptor at 0x14, name at 0x3c, thunks at 0x50, hint/name at 0x68.
    const qint64 base = image->sectionHeader(1)->PointerToRawData;
    QCOMPARE(u32At(after, base + 0x14 + 12), 0x203Cu);
    QCOMPARE(u32At(after, base + 0x14 + 16), 0x2050u);
    // PE32+ thunks are 8 bytes with the ordinal flag in bit 63; the by-name thunk holds the
    // hint/name RVA 0x2068, followed by an 8-byte zero terminator.
    QCOMPARE(u64At(after, base + 0x50), Q_UINT64_C(0x800000000000001F));
    QCOMPARE(u64At(after, base + 0x58), Q_UINT64_C(0x2068));
    QCOMPARE(u64At(after, base + 0x60), Q_UINT64_C(0));
    QCOMPARE(after.mid(int(base) + 0x68, 8), QByteArray("\0\0SayHi\0", 8));
    QCOMPARE(lastImport(*image).thunks.size(), 2);
}

void TestAddImport::ordinalThunks_data()
{
    QTest::addColumn<PeBuilder::Format>("format");
    QTest::addColumn<quint32>("ordinal");
    QTest::addColumn<quint64>("thunk");
    const auto pe32 = PeBuilder::Format::Pe32;
    const auto pe64 = PeBuilder::Format::Pe32Plus;
    // The flag is bit 31 for PE32 and bit 63 for PE32+, ORed onto the ordinal: 0x80000000 | 0xADD.
    QTest::newRow("pe32") << pe32 << quint32(0xADD) << quint64(0x80000ADD);
    QTest::newRow("pe32+") << pe64 << quint32(0xBEEF) << Q_UINT64_C(0x800000000000BEEF);
}

void TestAddImport::ordinalThunks()
{
    QFETCH(PeBuilder::Format, format);
    QFETCH(quint32, ordinal);
    QFETCH(quint64, thunk);
    ImagePtr image = imageOf(withImports(format, 1).build());
    QVERIFY(image->addImport("x.dll", {ImportEntry::byOrdinal(ordinal)}));
    const ReadImport added = lastImport(*image);
    QCOMPARE(added.thunks, QVector<quint64>({thunk}));
}

void TestAddImport::longDllNameMovesTheThunks()
{
    const QByteArray dll = "a-rather-long-library-name-here.dll";
    ImagePtr image = imageOf(withImports(PeBuilder::Format::Pe32, 2).build());
    QVERIFY(image->addImport(dll, {byName("First"), byName("Second")}));
    QV_VERIFY_LAYOUT(bytesOf(*image));
    const qint64 base = image->sectionHeader(1)->PointerToRawData;
    // The 36-byte name (35 characters and a NUL) is longer than the 20 bytes the shorter names
    // get, so the thunks start right after it at 40 + 40 + 36 = 0x74.
    const qint64 thunks = 40 + 40 + dll.size() + 1;
    QCOMPARE(u32At(bytesOf(*image), base + 40 + 16), quint32(0x2000 + thunks));
    const ReadImport added = lastImport(*image);
    QCOMPARE(added.dll, dll);
    QCOMPARE(added.names, QList<QByteArray>({"First", "Second"}));
}

void TestAddImport::firstThunkOnlyTableKeepsAllDescriptors()
{
    const QByteArray before = withImports(PeBuilder::Format::Pe32, 3, false).build();
    ImagePtr image = imageOf(before);
    QVERIFY(image->addImport("x.dll", {byName("F")}));
    const QByteArray after = bytesOf(*image);
    // All three moved descriptors are copied whole (60 bytes from the old table at file offset
    // 0x500), even though their OriginalFirstThunk is 0.
    QCOMPARE(after.mid(0x600, 60), before.mid(0x500, 60));
    const ImportDescriptorWalk run = walkImportDescriptors(*image, ImportRunEnd::AtNoNameOrFirstThunk);
    QCOMPARE(run.offsets.size(), 4);
    QCOMPARE(lastImport(*image).dll, QByteArray("x.dll"));
}

void TestAddImport::fullSectionTableIsMergedFirst()
{
    PeBuilder builder = withImports(PeBuilder::Format::Pe32, 2);
    // With .data added, slot 2 is the only place left for a new header; a nonzero byte written
    // into it makes that slot unusable, so the import section can only go into a slot freed by
    // merging the two sections.
    builder.addSection(".data", 0x2000, 0x200, 0x200, 0x600).put8(builder.sectionHeaderOffset(2) + 5, 0xFF);
    ImagePtr image = imageOf(builder.build());
    QVERIFY(image->addImport("x.dll", {byName("F")}));
    QV_VERIFY_LAYOUT(bytesOf(*image));
    // The two sections are merged into one, and impdir becomes the second.
    QCOMPARE(image->fileHeader()->NumberOfSections, quint16(2));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image->sectionHeader(1)->Name)), QByteArray("impdir"));
    QCOMPARE(walkImportDescriptors(*image, ImportRunEnd::AtNoNameOrFirstThunk).offsets.size(), 3);
}

void TestAddImport::failureAfterMergeRestoresTheImage()
{
    // One section and a used slot: merging frees nothing, so the second
    // attempt to add the section fails after the merge changed the file.
    PeBuilder builder = withImports(PeBuilder::Format::Pe32, 2);
    // A nonzero first byte in slot 1, the only header slot after the single section.
    builder.setSizeOfImage(0x3000).put8(builder.sectionHeaderOffset(1), 'x');
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);
    const EditResult result = image->addImport("x.dll", {byName("F")});
    QVERIFY(!result);
    QCOMPARE(result.reason(), QStringLiteral("节表后没有空闲位置"));
    // A whole-file compare: the changes made by the merge must be undone along with the failed
    // section add.
    QCOMPARE(bytesOf(*image), before);
    QCOMPARE(image->fileHeader()->NumberOfSections, quint16(1));
}

void TestAddImport::refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("dll");
    QTest::addColumn<QVector<ImportEntry>>("functions");
    QTest::addColumn<QString>("reason");
    const QByteArray good = withImports(PeBuilder::Format::Pe32, 2).build();
    const QByteArray good64 = withImports(PeBuilder::Format::Pe32Plus, 2).build();
    const QVector<ImportEntry> f{byName("F")};
    // Each row must be refused with its reason, and refuses() then requires the file to be
    // byte-for-byte unchanged.
    QTest::newRow("empty list") << good << QByteArray("x.dll") << QVector<ImportEntry>() << "没有要导入的函数";
    QTest::newRow("no imports") << PeBuilder().build() << QByteArray("x.dll") << f << "没有导入表";
    QTest::newRow("empty DLL name") << good << QByteArray() << f << "DLL名称无效";
    QTest::newRow("empty function name") << good << QByteArray("x.dll")
                                         << QVector<ImportEntry>({byName("F"), byName("")}) << "函数名无效";
    QTest::newRow("ordinal 0") << good << QByteArray("x.dll") << QVector<ImportEntry>({ImportEntry::byOrdinal(0)})
                               << "序号无效";
    // A 17-bit ordinal is refused for PE32+ too, even though its 64-bit thunk has room for it.
    QTest::newRow("pe32 ordinal of 17 bits")
        << good << QByteArray("x.dll") << QVector<ImportEntry>({ImportEntry::byOrdinal(0x12345)}) << "序号无效";
    QTest::newRow("pe32+ ordinal of 17 bits")
        << good64 << QByteArray("x.dll") << QVector<ImportEntry>({ImportEntry::byOrdinal(0x12345)}) << "序号无效";
}

void TestAddImport::refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, dll);
    QFETCH(QVector<ImportEntry>, functions);
    QFETCH(QString, reason);
    ImagePtr image = imageOf(bytes);
    // Makes sure each row's bytes load as an image, so the refusal comes from addImport and not
    // from a failed load.
    QVERIFY(image->fileBuffer());
    const EditResult result = image->addImport(dll, functions);
    QVERIFY(!result);
    QCOMPARE(result.reason(), reason);
    QCOMPARE(bytesOf(*image), bytes);
}

void TestAddImport::exportListing_data()
{
    QTest::addColumn<quint32>("base");
    QTest::addColumn<QString>("unnamed");
    QTest::addColumn<QString>("pastTheGap");
    // Listed ordinals are Base plus the function index, in hex: base 1 gives 3 for function 2 and
    // 5 for function 4, base 0x1D gives 1f and 21.
    QTest::newRow("base 1") << 1u << "3"
                            << "5";
    QTest::newRow("base 0x1d") << 0x1Du << "1f"
                               << "21";
}

// The fourth address is 0, an unused ordinal: the fifth function is offered.
void TestAddImport::exportListing()
{
    QFETCH(quint32, base);
    QFETCH(QString, unnamed);
    QFETCH(QString, pastTheGap);
    ImagePtr dll = imageOf(exportingDll(base));
    // B is left out: function 1 appears once, under C, the name that follows B; function 3 has
    // address 0 and is skipped.
    QCOMPARE(dll->exportListing(), QStringList({"A", "C", unnamed, pastTheGap}));
    QCOMPARE(dll->exportedNames(), QStringList({"A", "C"}));
}

void TestAddImport::exportListingWithoutExports()
{
    ImagePtr image = imageOf(PeBuilder().build());
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    // With no export directory, the listing is empty and logs this debug line, which ignoreMessage
    // requires.
    QTest::ignoreMessage(QtDebugMsg, "导出表空");
    QVERIFY(image->exportListing().isEmpty());
}

// Runs the tests with no application object.
QTEST_APPLESS_MAIN(TestAddImport)
#include "tst_addimport.moc"
