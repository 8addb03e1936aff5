// The delay-load walk on crafted images: both address forms in both
// formats, the optional tables, addresses that lead out of the file, arrays
// that run to its end and tables long enough to reach the limits. The real
// fixtures are held against Debian's pefile in tst_delayimportview.

#include "delayimportwalk.h"
#include "edittestsupport.h"
#include "pebuilder.h"
#include "peimage.h"
#include "walklimits.h"

#include <QtTest>

namespace {

// Hint/name entries and DLL names every image carries.
constexpr quint32 sleepRva = 0x2800;   // hint 7, "Sleep"
constexpr quint32 exitRva = 0x2810;    // hint 0x1234, "ExitProcess"
constexpr quint32 dllNameRva = 0x2900; // "a.dll", "b.dll", ... 0x10 apart

// The eight 32-bit fields of one delay-load descriptor, in the order descriptorBytes writes them.
// Attributes 1 selects the RVA form (formsAndTables checks usesRvas against it). The three table
// addresses left at 0 mean "no table".
struct Descriptor {
    quint32 attributes = 1;
    quint32 name = dllNameRva;
    quint32 moduleHandle = 0x2A00;
    quint32 iat = 0;
    quint32 nameTable = 0;
    quint32 boundIat = 0;
    quint32 unloadTable = 0;
    quint32 timeStamp = 0;
};

// Eight little-endian words, 32 bytes, in the order the field table names them: Attributes,
// DllName, ModuleHandle, IAT, INT, bound IAT, unload table, TimeDateStamp.
QByteArray descriptorBytes(const Descriptor& d)
{
    return le32(d.attributes) + le32(d.name) + le32(d.moduleHandle) + le32(d.iat) + le32(d.nameTable) +
           le32(d.boundIat) + le32(d.unloadTable) + le32(d.timeStamp);
}

// A thunk array with no zero entry appended; the zero bytes already after it in the section end
// it. PE32+ entries take 8 bytes, low word first, so 0x8000000000000005 becomes le32(5) +
// le32(0x80000000). PE32 keeps only the low 32 bits.
QByteArray table(const QVector<quint64>& entries, bool pe32Plus)
{
    QByteArray bytes;
    for (const quint64 entry : entries) {
        if (pe32Plus) {
            bytes += le32(quint32(entry)) + le32(quint32(entry >> 32));
        } else {
            bytes += le32(quint32(entry));
        }
    }
    return bytes;
}

// One section at RVA 0x1000 with `rawSize` bytes at file offset 0x400; the
// descriptors (no terminator is written: the zero bytes after them end the
// array) at `directoryRva`, which entry 13 points at.
PeBuilder delayBuilder(PeBuilder::Format format, const QVector<Descriptor>& descriptors, quint32 rawSize = 0x3000,
                       quint32 directoryRva = 0x1000)
{
    PeBuilder builder(format);
    // Virtual and raw sizes are equal, so with the default 0x3000 the file ends at 0x400 + 0x3000
    // = 0x3400, which addressesOutsideTheFile checks.
    builder.section(0).virtualSize = rawSize;
    builder.section(0).sizeOfRawData = rawSize;
    // The declared size counts one more descriptor than is written, the zero one that ends the
    // array.
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, directoryRva, 32 * (descriptors.size() + 1));
    QByteArray array;
    for (const Descriptor& d : descriptors)
        array += descriptorBytes(d);
    builder.putBytesAtRva(directoryRva, array);
    // The length 6 takes the terminating NUL with the name, after the two-byte hint.
    builder.putBytesAtRva(sleepRva, le16(7) + QByteArray("Sleep", 6));
    builder.putBytesAtRva(exitRva, le16(0x1234) + QByteArray("ExitProcess", 12));
    // Eight names from 0x2900 to 0x2970, each "x.dll" plus NUL in 6 of its 0x10 bytes.
    for (int d = 0; d < 8; ++d)
        builder.putBytesAtRva(dllNameRva + 0x10 * d, QByteArray(1, char('a' + d)) + QByteArray(".dll", 5));
    return builder;
}

ImagePtr load(const PeBuilder& builder)
{
    ImagePtr image = imageOf(builder.build());
    // A null result lets each caller stop with QVERIFY(image) when the bytes did not load.
    return image && image->fileBuffer() ? std::move(image) : nullptr;
}

// "Sleep 7" or "#5", then the INT entry's offset and every slot the function has.
QString describe(const DelayImportFunction& f)
{
    // An ordinal shows as "#n", a found name with its hint in hex, and anything else as "?".
    QString text = f.byOrdinal   ? QStringLiteral("#%1").arg(f.ordinal)
                   : f.nameFound ? QStringLiteral("%1 %2").arg(QString::fromLatin1(f.name)).arg(f.hint, 0, 16)
                                 : QStringLiteral("?");
    text += QStringLiteral(" int@%1").arg(f.intOffset, 0, 16);
    // A negative IAT offset means the function has no IAT slot in the file, and the "iat@" part is
    // left out.
    if (f.iatOffset >= 0)
        text += QStringLiteral(" iat@%1=%2").arg(f.iatOffset, 0, 16).arg(f.iatValue, 0, 16);
    if (f.hasBoundValue)
        text += QStringLiteral(" bound=%1").arg(f.boundValue, 0, 16);
    if (f.hasUnloadValue)
        text += QStringLiteral(" unload=%1").arg(f.unloadValue, 0, 16);
    return text;
}

QStringList describe(const DelayImportDescriptor& dll)
{
    QStringList lines;
    for (const DelayImportFunction& f : dll.functions)
        lines << describe(f);
    return lines;
}

} // namespace

class TestDelayImportWalk : public QObject {
    Q_OBJECT
private slots:
    void formsAndTables_data();
    void formsAndTables();
    void addressForms_data();
    void addressForms();
    void addressesOutsideTheFile();
    void descriptorArrayEnds_data();
    void descriptorArrayEnds();
    void longTablesStopAtTheLimit();
    void fieldTable();
};

// Section RVA 0x1000 maps to file 0x400, so RVA r lies at file offset r - 0xC00. Each row's INT
// thunks are 4 bytes apart in PE32 and 8 in PE32+.
void TestDelayImportWalk::formsAndTables_data()
{
    QTest::addColumn<bool>("pe32Plus");
    QTest::addColumn<bool>("vaForm");
    QTest::addColumn<quint64>("imageBase");
    QTest::addColumn<QStringList>("expected");
    // INT at 0x1400 (file 0x800), IAT at 0x1C00 (file 0x1000).
    QTest::newRow("PE32 RVAs") << false << false << quint64(0x400000)
                               << QStringList{"Sleep 7 int@800 iat@1000=401111 bound=b1 unload=c1",
                                              "#5 int@804 iat@1004=402222 bound=b2 unload=c2",
                                              "ExitProcess 1234 int@808 iat@1008=403333 bound=b3 unload=c3",
                                              "? int@80c iat@100c=404444 bound=b4 unload=c4"};
    QTest::newRow("PE32 VAs") << false << true << quint64(0x400000)
                              << QStringList{"Sleep 7 int@800 iat@1000=401111 bound=b1 unload=c1",
                                             "#5 int@804 iat@1004=402222 bound=b2 unload=c2",
                                             "ExitProcess 1234 int@808 iat@1008=403333 bound=b3 unload=c3",
                                             "? int@80c iat@100c=404444 bound=b4 unload=c4"};
    // Bit 31 is no ordinal flag in PE32+: the fourth entry names RVA
    // 0x80002800, in no section.
    QTest::newRow("PE32+ RVAs") << true << false << quint64(0x140000000)
                                << QStringList{"Sleep 7 int@800 iat@1000=401111 bound=b1 unload=c1",
                                               "#5 int@808 iat@1008=402222 bound=b2 unload=c2",
                                               "ExitProcess 1234 int@810 iat@1010=403333 bound=b3 unload=c3",
                                               "? int@818 iat@1018=404444 bound=b4 unload=c4"};
    // 32-bit VA fields reach a PE32+ image only below 4 GiB.
    QTest::newRow("PE32+ VAs") << true << true << quint64(0x10000000)
                               << QStringList{"Sleep 7 int@800 iat@1000=401111 bound=b1 unload=c1",
                                              "#5 int@808 iat@1008=402222 bound=b2 unload=c2",
                                              "ExitProcess 1234 int@810 iat@1010=403333 bound=b3 unload=c3",
                                              "? int@818 iat@1018=404444 bound=b4 unload=c4"};
}

void TestDelayImportWalk::formsAndTables()
{
    QFETCH(bool, pe32Plus);
    QFETCH(bool, vaForm);
    QFETCH(quint64, imageBase);
    QFETCH(QStringList, expected);
    // In RVA form the base is 0, so the same address expressions serve both forms.
    const quint64 base = vaForm ? imageBase : 0;
    Descriptor d;
    // Attributes 0 selects the VA form; 1 selects RVAs.
    d.attributes = vaForm ? 0 : 1;
    d.name = quint32(base + dllNameRva);
    d.moduleHandle = quint32(base + 0x2A00);
    d.nameTable = quint32(base + 0x1400);
    d.iat = quint32(base + 0x1C00);
    d.boundIat = quint32(base + 0x2000);
    d.unloadTable = quint32(base + 0x2200);
    // The ordinal flag is the top bit of the thunk's width, here ordinal 5.
    const quint64 ordinal = pe32Plus ? 0x8000000000000005ull : 0x80000005ull;
    // PE32: a VA below the base names no function; PE32+: bit 31 alone.
    const quint64 fourth = pe32Plus ? base + 0x80002800ull : (vaForm ? 0x2800 : 0x7FFF0000);
    PeBuilder builder = delayBuilder(pe32Plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32, {d});
    builder.setImageBase(imageBase);
    builder.putBytesAtRva(0x1400, table({base + sleepRva, ordinal, base + exitRva, fourth}, pe32Plus));
    // The IAT has a fifth value, but the INT has only four entries before the zero bytes after it.
    // The walk follows the INT, so 0x405555 appears in no row.
    builder.putBytesAtRva(0x1C00, table({0x401111, 0x402222, 0x403333, 0x404444, 0x405555}, pe32Plus));
    // The bound and unload tables give each function its "bound=" and "unload=" values, slot by
    // slot.
    builder.putBytesAtRva(0x2000, table({0xB1, 0xB2, 0xB3, 0xB4}, pe32Plus));
    builder.putBytesAtRva(0x2200, table({0xC1, 0xC2, 0xC3, 0xC4}, pe32Plus));
    ImagePtr image = load(builder);
    QVERIFY(image);

    const DelayImportWalk walk = walkDelayImports(*image);
    QVERIFY(walk.present);
    // The descriptor at RVA 0x1000 is the first byte of the section's raw data.
    QCOMPARE(walk.firstOffset, qint64(0x400));
    QVERIFY(!walk.cut && !walk.truncated);
    QCOMPARE(walk.descriptors.size(), 1);
    const DelayImportDescriptor& dll = walk.descriptors[0];
    QCOMPARE(dll.usesRvas, !vaForm);
    QVERIFY(dll.nameFound);
    QCOMPARE(dll.dllName, QByteArray("a.dll"));
    QVERIFY(!dll.nameTableOutside && !dll.nameTableCut && !dll.functionsTruncated);
    QCOMPARE(describe(dll), expected);
}

// In VA form the base 0x400000 is subtracted and the result must fit in 32 bits. For example,
// 0x402800 gives 0x2800, and 0x3FFFFF falls below the base. In RVA form any value up to 0xFFFFFFFF
// is taken as it is.
void TestDelayImportWalk::addressForms_data()
{
    QTest::addColumn<bool>("usesRvas");
    QTest::addColumn<quint64>("address");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<quint32>("rva");
    // The PE32 image's base is 0x400000.
    QTest::newRow("RVA") << true << quint64(0x2800) << true << 0x2800u;
    QTest::newRow("RVA of 32 bits") << true << quint64(0xFFFFFFFF) << true << 0xFFFFFFFFu;
    QTest::newRow("RVA beyond 32 bits") << true << quint64(0x100000000) << false << 0u;
    QTest::newRow("VA at the base") << false << quint64(0x400000) << true << 0u;
    QTest::newRow("VA") << false << quint64(0x402800) << true << 0x2800u;
    QTest::newRow("VA below the base") << false << quint64(0x3FFFFF) << false << 0u;
    QTest::newRow("VA 4 GiB above the base") << false << quint64(0x400000) + 0xFFFFFFFF << true << 0xFFFFFFFFu;
    QTest::newRow("VA beyond 4 GiB above the base") << false << quint64(0x400000) + 0x100000000 << false << 0u;
}

void TestDelayImportWalk::addressForms()
{
    QFETCH(bool, usesRvas);
    QFETCH(quint64, address);
    QFETCH(bool, taken);
    QFETCH(quint32, rva);
    ImagePtr image = load(PeBuilder());
    QVERIFY(image);
    // The rows that are not taken expect 0, so the result starts at 0.
    quint32 result = 0;
    QCOMPARE(delayImportRva(*image, usesRvas, address, &result), taken);
    QCOMPARE(result, rva);
}

// Each descriptor leads out of the file in one place; the others are read.
void TestDelayImportWalk::addressesOutsideTheFile()
{
    // Each descriptor gets its own name ("a.dll" onward), its own INT 0x40 apart from 0x1400 and
    // its own IAT 0x40 apart from 0x1C00, before one field of each is sent elsewhere.
    QVector<Descriptor> descriptors(6);
    for (int d = 0; d < descriptors.size(); ++d) {
        descriptors[d].name = dllNameRva + 0x10 * d;
        descriptors[d].nameTable = 0x1400 + 0x40 * d;
        descriptors[d].iat = 0x1C00 + 0x40 * d;
    }
    descriptors[0].name = 0x9000;      // the DLL name in no section
    descriptors[1].nameTable = 0x9000; // the INT in no section
    descriptors[2].iat = 0x9000;       // the IAT in no section
    // With VA form, the name is moved up by the base and still found as "d.dll". The INT's plain
    // RVA 0x1580 then lies below the base and leads nowhere.
    descriptors[3].attributes = 0;     // VAs, but the INT's is an RVA
    descriptors[3].name = 0x400000 + descriptors[3].name;
    descriptors[4].boundIat = 0x9000; // optional tables in no section
    descriptors[4].unloadTable = 0x9000;
    // RVA 0x3FF8 is file offset 0x33F8, the file's last 8 bytes: two PE32 thunks and no room for a
    // zero one.
    descriptors[5].nameTable = 0x3FF8; // the INT runs to the end of the file
    PeBuilder builder = delayBuilder(PeBuilder::Format::Pe32, descriptors);
    // Each of the first five INTs names Sleep and then RVA 0x9000, which lies in no section, so
    // the second function shows as "?".
    for (int d = 0; d < 5; ++d)
        builder.putBytesAtRva(0x1400 + 0x40 * d, table({sleepRva, 0x9000}, false));
    builder.putBytesAtRva(0x3FF8, table({exitRva, 0x80000003}, false));
    ImagePtr image = load(builder);
    QVERIFY(image);
    QCOMPARE(image->fileSize(), qint64(0x3400));

    const DelayImportWalk walk = walkDelayImports(*image);
    QCOMPARE(walk.descriptors.size(), 6);
    QVERIFY(!walk.cut && !walk.truncated);
    const QVector<DelayImportDescriptor>& dlls = walk.descriptors;

    QVERIFY(!dlls[0].nameFound);
    // An unreadable DLL name does not stop its functions from being read.
    QCOMPARE(dlls[0].functions.size(), 2);
    QVERIFY(dlls[1].nameFound && dlls[1].nameTableOutside && dlls[1].functions.isEmpty());
    // The IAT lies outside the file, so no slot is shown. The INT at RVA 0x1480 is file offset
    // 0x880.
    QCOMPARE(describe(dlls[2]), (QStringList{"Sleep 7 int@880", "? int@884"}));
    QCOMPARE(dlls[3].dllName, QByteArray("d.dll"));
    QVERIFY(dlls[3].nameTableOutside && dlls[3].functions.isEmpty());
    // Bound and unload tables outside the file give no values. The IAT at 0x1D00 (file 0x1100) was
    // never written, so its slots read 0.
    QCOMPARE(describe(dlls[4]), (QStringList{"Sleep 7 int@900 iat@1100=0", "? int@904 iat@1104=0"}));
    QVERIFY(dlls[5].nameTableCut && !dlls[5].nameTableOutside);
    // IAT 0x1C00 + 5 * 0x40 = 0x1D40, file 0x1140. Thunk 0x80000003 is ordinal 3.
    QCOMPARE(describe(dlls[5]), (QStringList{"ExitProcess 1234 int@33f8 iat@1140=0", "#3 int@33fc iat@1144=0"}));
}

void TestDelayImportWalk::descriptorArrayEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("present");
    QTest::addColumn<qint64>("firstOffset");
    QTest::addColumn<int>("descriptors");
    QTest::addColumn<bool>("cut");

    // Builds `count` default descriptors at `directoryRva` with the default 0x3000-byte section.
    // Descriptors are 32 bytes, so RVA 0x3F80 (file 0x3380) leaves room for exactly four before
    // the end of the file.
    const auto filled = [](quint32 directoryRva, int count) {
        return delayBuilder(PeBuilder::Format::Pe32, QVector<Descriptor>(count), 0x3000, directoryRva).build();
    };
    QTest::newRow("no entry 13") << PeBuilder().build() << false << qint64(-1) << 0 << false;
    QTest::newRow("in no section")
        << PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, 0x9000, 32).build() << true << qint64(-1)
        << 0 << false;
    // Nothing is written at RVA 0x1000 here, so the first descriptor read is all zero and ends the
    // array at once, with no descriptors.
    QTest::newRow("only the zero descriptor")
        << PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, 0x1000, 32).build() << true << qint64(0x400)
        << 0 << false;
    // Four descriptors fill the last 0x80 bytes of the file.
    QTest::newRow("to the end of the file") << filled(0x3F80, 4) << true << qint64(0x3380) << 4 << true;
    // The last 0x10 bytes hold half a descriptor.
    QTest::newRow("half a descriptor at the end") << filled(0x3FB0, 2) << true << qint64(0x33B0) << 2 << true;
}

void TestDelayImportWalk::descriptorArrayEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, present);
    QFETCH(qint64, firstOffset);
    QFETCH(int, descriptors);
    QFETCH(bool, cut);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image && image->fileBuffer());
    const DelayImportWalk walk = walkDelayImports(*image);
    QCOMPARE(walk.present, present);
    QCOMPARE(walk.firstOffset, firstOffset);
    QCOMPARE(walk.descriptors.size(), descriptors);
    QCOMPARE(walk.cut, cut);
    // None of these arrays reaches the walk's limits; only the end of the data stops them.
    QVERIFY(!walk.truncated);
}

void TestDelayImportWalk::longTablesStopAtTheLimit()
{
    // One name table of ordinals longer than the limit, its zero entry
    // beyond it.
    const int entries = kMaxDelayImportFunctions + 4;
    // The section starts at RVA 0x1000 and the table at 0x2000, so 0x1000 bytes come first, then 4
    // bytes for each ordinal and for the closing zero.
    const quint32 rawSize = quint32(0x1000 + 4 * (entries + 1));
    // 0x80000001 is ordinal 1 in PE32.
    QVector<quint64> ordinals(entries, 0x80000001);
    ordinals << 0;
    {
        Descriptor d;
        d.nameTable = 0x2000;
        // Two descriptors share the table, but the walk returns only the first, since it alone
        // already passes the limit.
        PeBuilder builder = delayBuilder(PeBuilder::Format::Pe32, {d, d}, rawSize);
        builder.putBytesAtRva(0x2000, table(ordinals, false));
        ImagePtr image = load(builder);
        QVERIFY(image);
        const DelayImportWalk walk = walkDelayImports(*image);
        QCOMPARE(walk.descriptors.size(), 1);
        QCOMPARE(walk.descriptors[0].functions.size(), kMaxDelayImportFunctions);
        QVERIFY(walk.descriptors[0].functionsTruncated);
        // Running into the limit sets truncated; cut stays false because the data did not end.
        QVERIFY(walk.truncated && !walk.cut);
    }
    // Many descriptors sharing one name table of 0x1000 functions: the
    // functions of all DLLs together stop at the limit.
    {
        const int perDll = 0x1000;
        // Eight DLLs more than the limit's worth of 0x1000-function tables, so the shared total
        // passes the limit.
        const int dlls = kMaxDelayImportFunctions / perDll + 8;
        Descriptor d;
        // The shared INT sits right after the dlls + 1 descriptors, 32 bytes each, from RVA
        // 0x1000.
        d.nameTable = 0x1000 + 32 * (dlls + 1);
        PeBuilder builder = delayBuilder(PeBuilder::Format::Pe32, QVector<Descriptor>(dlls, d), 0x20000);
        builder.putBytesAtRva(d.nameTable, table(QVector<quint64>(perDll, 0x80000002), false));
        ImagePtr image = load(builder);
        QVERIFY(image);
        const DelayImportWalk walk = walkDelayImports(*image);
        // The walk keeps exactly limit / 0x1000 DLLs, and each has its whole table of 0x1000
        // functions.
        QCOMPARE(walk.descriptors.size(), kMaxDelayImportFunctions / perDll);
        QVERIFY(walk.truncated);
        for (const DelayImportDescriptor& dll : walk.descriptors)
            QCOMPARE(dll.functions.size(), perDll);
    }
}

void TestDelayImportWalk::fieldTable()
{
    Descriptor d;
    d.timeStamp = 0x5E000000;
    PeBuilder builder = delayBuilder(PeBuilder::Format::Pe32, {d, d});
    ImagePtr image = load(builder);
    QVERIFY(image);
    // Descriptor 1 starts at 0x400 + 32 = 0x420.
    const QVector<HeaderField> fields = delayImportDescriptorFields(*image, 0x420, 1);
    QStringList ids;
    for (int i = 0; i < fields.size(); ++i) {
        ids << fields[i].id;
        // The eight fields are consecutive 4-byte words.
        QCOMPARE(fields[i].offset, quint64(0x420 + 4 * i));
        QCOMPARE(fields[i].size, 4);
    }
    QCOMPARE(ids, (QStringList{"DelayImport[1].Attributes", "DelayImport[1].DllNameRVA",
                               "DelayImport[1].ModuleHandleRVA", "DelayImport[1].ImportAddressTableRVA",
                               "DelayImport[1].ImportNameTableRVA", "DelayImport[1].BoundImportAddressTableRVA",
                               "DelayImport[1].UnloadInformationTableRVA", "DelayImport[1].TimeDateStamp"}));
    // The last field reads back the TimeDateStamp set on each descriptor.
    QCOMPARE(readFieldValue(*image, fields.last()), quint64(0x5E000000));
    // A descriptor the file ends in has only the fields inside it.
    QCOMPARE(delayImportDescriptorFields(*image, quint64(image->fileSize()) - 12, 0).size(), 3);
    // A negative index gives no fields at all.
    QVERIFY(delayImportDescriptorFields(*image, 0x420, -1).isEmpty());
}

QTEST_MAIN(TestDelayImportWalk)
#include "tst_delayimportwalk.moc"
