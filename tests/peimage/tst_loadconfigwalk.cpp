// The load configuration walk and its field tables: the real fixtures
// against Debian's pefile, both layouts, structures whose Size covers less
// or more than the structure or the file, and lists that claim too much.

#include "edittestsupport.h"
#include "fixtures.h"
#include "loadconfigwalk.h"
#include "pebuilder.h"
#include "peimage.h"
#include "walklimits.h"

#include <QProcess>
#include <QtTest>

namespace {

QByteArray le64(quint64 value)
{
    return le32(quint32(value)) + le32(quint32(value >> 32));
}

// The field names after "LoadConfig.", with each field's offset in the
// structure.
QStringList namesOf(const QVector<HeaderField>& fields, quint64 structure)
{
    QStringList names;
    for (const HeaderField& field : fields)
        names << QStringLiteral("%1@%2")
                     .arg(field.id.mid(int(qstrlen("LoadConfig."))))
                     .arg(field.offset - structure, 0, 16);
    return names;
}

// An image whose load configuration, at the start of .text (RVA 0x1000,
// file offset 0x400, 0x200 bytes), is `size` followed by `rest`.
PeBuilder withLoadConfig(PeBuilder::Format format, quint32 size, const QByteArray& rest = {})
{
    PeBuilder builder(format);
    builder.putBytesAtRva(0x1000, le32(size) + rest).setDataDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG, 0x1000, size);
    return builder;
}

// The offsets of the fields the list walk reads.
struct Layout {
    int seHandlerTable;
    int seHandlerCount;
    int guardTable;
    int guardCount;
    int guardFlags;
    int pointer;
};
const Layout pe32Layout{0x40, 0x44, 0x50, 0x54, 0x58, 4};
const Layout pe64Layout{0x60, 0x68, 0x80, 0x88, 0x90, 8};

QByteArray pointerBytes(const Layout& layout, quint64 value)
{
    return layout.pointer == 4 ? le32(quint32(value)) : le64(value);
}

} // namespace

class TestLoadConfigWalk : public QObject {
    Q_OBJECT
private slots:
    void fixturesAgreeWithPefile_data();
    void fixturesAgreeWithPefile();
    void sizeChoosesTheFields_data();
    void sizeChoosesTheFields();
    void theTwoLayouts();
    void listsThatClaimTooMuch_data();
    void listsThatClaimTooMuch();
    void guardFlagNamesAndStride();
};

void TestLoadConfigWalk::fixturesAgreeWithPefile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32") << "loadconfig32.exe";
    QTest::newRow("PE32+") << "loadconfig64.exe";
}

// pefile reads the structure as far as its Size goes, as the walk does;
// it names CodeIntegrity's parts and DependentLoadFlags in its own way. The
// lists are read from pefile's field values by the script.
void TestLoadConfigWalk::fixturesAgreeWithPefile()
{
    QFETCH(QString, fixture);
    const QString path = fixturePath(fixture);
    static const char script[] = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
s = pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct
rename = {"Reserved1": "DependentLoadFlags", "CodeIntegrityFlags": "CodeIntegrity.Flags",
          "CodeIntegrityCatalog": "CodeIntegrity.Catalog", "CodeIntegrityCatalogOffset": "CodeIntegrity.CatalogOffset",
          "CodeIntegrityReserved": "CodeIntegrity.Reserved"}
for keys in s.__keys__:
    name = keys[0]
    print("%s@%x=%x" % (rename.get(name, name), s.get_field_relative_offset(name), getattr(s, name)))
base = pe.OPTIONAL_HEADER.ImageBase
def section(rva):
    for sec in pe.sections:
        if sec.VirtualAddress <= rva < sec.VirtualAddress + sec.SizeOfRawData:
            return sec.Name.rstrip(b"\0").decode()
    return "-"
if pe.PE_TYPE == 0x10b and s.SEHandlerTable:
    for i in range(s.SEHandlerCount):
        rva = pe.get_dword_at_rva(s.SEHandlerTable - base + 4 * i)
        print("seh %x %s" % (rva, section(rva)))
stride = s.GuardFlags >> 28
for i in range(s.GuardCFFunctionCount):
    at = s.GuardCFFunctionTable - base + (4 + stride) * i
    rva = pe.get_dword_at_rva(at)
    print("cfg %x %x %s" % (rva, pe.get_data(at + 4, 1)[0] if stride else 0, section(rva)))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    QVERIFY(python.waitForFinished(60000));
    if (python.exitCode() != 0)
        QFAIL(qPrintable(QStringLiteral("Debian's python3-pefile is not available: ") +
                         QString::fromLocal8Bit(python.readAllStandardError())));
    const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    ImagePtr image(PeImage::fromBytes(readFile(path)));
    QVERIFY(image && image->fileBuffer());
    const LoadConfigWalk walk = walkLoadConfig(*image);
    QVERIFY(walk.present && walk.directoryOffset > 0);
    const quint64 structure = quint64(walk.directoryOffset);
    QStringList ours;
    for (const HeaderField& field : loadConfigFields(*image, structure, walk.coveredSize))
        ours << QStringLiteral("%1@%2=%3")
                    .arg(field.id.mid(int(qstrlen("LoadConfig."))))
                    .arg(field.offset - structure, 0, 16)
                    .arg(readFieldValue(*image, field), 0, 16);
    const auto sectionOf = [&](quint32 rva) {
        const quint32 number = image->sectionNumberOfFoa(image->rvaToFoa(rva));
        if (number == 0)
            return QStringLiteral("-");
        const auto* name = reinterpret_cast<const char*>(image->sectionHeader(int(number) - 1)->Name);
        return QString::fromLatin1(name, int(qstrnlen(name, 8)));
    };
    for (const LoadConfigTable::Entry& entry : walk.seHandlers.entries)
        ours << QStringLiteral("seh %1 %2").arg(entry.rva, 0, 16).arg(sectionOf(entry.rva));
    for (const LoadConfigTable::Entry& entry : walk.guardCfFunctions.entries)
        ours << QStringLiteral("cfg %1 %2 %3").arg(entry.rva, 0, 16).arg(entry.flags, 0, 16).arg(sectionOf(entry.rva));
    QCOMPARE(ours, expected);

    // What the fixture was built with: the structure up to GuardFlags, two
    // safe handlers in PE32, three guarded functions with a flag byte each.
    QCOMPARE(walk.declaredSize, image->is32Bit() ? 0x5Cu : 0x94u);
    QCOMPARE(walk.directorySize, walk.declaredSize);
    QCOMPARE(walk.seHandlers.entries.size(), image->is32Bit() ? 2 : 0);
    QCOMPARE(walk.guardCfFunctions.entries.size(), 3);
    QCOMPARE(walk.guardCfFunctions.entrySize, 5);
    QCOMPARE(walk.guardCfFunctions.entries[1].flags, quint8(1));
}

// Which fields a structure shows, by its Size. The PE32 structure at file
// offset 0x500 in a file that ends at 0x600, full size 0xC0.
void TestLoadConfigWalk::sizeChoosesTheFields_data()
{
    QTest::addColumn<quint32>("size");
    QTest::addColumn<int>("padTo");
    QTest::addColumn<quint32>("structureRva");
    QTest::addColumn<QString>("lastField");
    QTest::addColumn<int>("fieldCount");

    // The first generation: up to SEHandlerCount.
    QTest::newRow("0x48") << 0x48u << 0xC0 << 0x1100u << "SEHandlerCount@44" << 20;
    // A Size inside SecurityCookie's successor: only whole fields.
    QTest::newRow("0x42, inside a field") << 0x42u << 0xC0 << 0x1100u << "SecurityCookie@3c" << 18;
    // Up to GuardFlags; CodeIntegrity's twelve bytes would need 0x68.
    QTest::newRow("0x5C") << 0x5Cu << 0xC0 << 0x1100u << "GuardFlags@58" << 25;
    QTest::newRow("whole") << 0xC0u << 0xC0 << 0x1100u << "GuardMemcpyFunctionPointer@bc" << 52;
    // A Size beyond every known field shows the known ones.
    QTest::newRow("larger than the structure") << 0x1000u << 0xC0 << 0x1100u << "GuardMemcpyFunctionPointer@bc" << 52;
    // Size 0 covers nothing but itself.
    QTest::newRow("0") << 0u << 0xC0 << 0x1100u << "Size@0" << 1;
    // At file offset 0x5A0 only 0x60 bytes are left: the fields end with
    // the file, in the middle of CodeIntegrity.
    QTest::newRow("larger than the file") << 0xC0u << 0x60 << 0x11A0u << "CodeIntegrity.Catalog@5e" << 27;
}

void TestLoadConfigWalk::sizeChoosesTheFields()
{
    QFETCH(quint32, size);
    QFETCH(int, padTo);
    QFETCH(quint32, structureRva);
    QFETCH(QString, lastField);
    QFETCH(int, fieldCount);
    PeBuilder builder;
    builder.putBytesAtRva(structureRva, le32(size) + QByteArray(padTo - 4, '\x11'))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG, structureRva, 0x40);
    ImagePtr image = imageOf(builder.build());
    QCOMPARE(image->fileSize(), qint64(0x600));
    const LoadConfigWalk walk = walkLoadConfig(*image);
    QCOMPARE(walk.declaredSize, size);
    QCOMPARE(walk.directorySize, 0x40u);
    QCOMPARE(walk.coveredSize, qMin(size, 0xC0u));
    const QVector<HeaderField> fields = loadConfigFields(*image, quint64(walk.directoryOffset), walk.coveredSize);
    const QStringList names = namesOf(fields, quint64(walk.directoryOffset));
    QCOMPARE(names.size(), fieldCount);
    QCOMPARE(names.last(), lastField);
    for (const HeaderField& field : fields)
        QVERIFY(image->bytesAt(field.offset, quint64(field.size)));
    // The walk reads no list whose fields the structure does not cover:
    // the 0x11 bytes would be a guard table at VA 0x11111111.
    QCOMPARE(walk.guardCfFunctions.present, size >= 0x58 && padTo > 0x58);
}

// The two layouts in order of offsets: ProcessHeapFlags comes before
// ProcessAffinityMask in PE32 only, and the addresses widen to 8 bytes.
void TestLoadConfigWalk::theTwoLayouts()
{
    for (const auto format : {PeBuilder::Format::Pe32, PeBuilder::Format::Pe32Plus}) {
        const bool pe32 = format == PeBuilder::Format::Pe32;
        const quint32 full = pe32 ? 0xC0 : 0x140;
        PeBuilder builder = withLoadConfig(format, full, QByteArray(int(full) - 4, '\0'));
        ImagePtr image = imageOf(builder.build());
        QCOMPARE(fullLoadConfigSize(*image), full);
        const LoadConfigWalk walk = walkLoadConfig(*image);
        const quint64 structure = quint64(walk.directoryOffset);
        const QVector<HeaderField> fields = loadConfigFields(*image, structure, walk.coveredSize);
        QCOMPARE(fields.size(), 52);
        const QStringList names = namesOf(fields, structure);
        const QStringList expected = pe32 ? QStringList{"VirtualMemoryThreshold@28", "ProcessHeapFlags@2c",
                                                        "ProcessAffinityMask@30", "CSDVersion@34"}
                                          : QStringList{"VirtualMemoryThreshold@38", "ProcessAffinityMask@40",
                                                        "ProcessHeapFlags@48", "CSDVersion@4c"};
        QCOMPARE(names.mid(names.indexOf(expected.first()), 4), expected);
        // Fields follow one another without a gap and end at the full size.
        quint64 end = structure;
        for (const HeaderField& field : fields) {
            QCOMPARE(field.offset, end);
            end += quint64(field.size);
        }
        QCOMPARE(end - structure, quint64(full));
        const HeaderField* cookie = findField(fields, QStringLiteral("LoadConfig.SecurityCookie"));
        QVERIFY(cookie);
        QCOMPARE(cookie->size, pe32 ? 4 : 8);
        QCOMPARE(cookie->offset - structure, quint64(pe32 ? 0x3C : 0x58));
        QCOMPARE(findField(fields, QStringLiteral("LoadConfig.CodeIntegrity.Catalog"))->offset - structure,
                 quint64(pe32 ? 0x5E : 0x96));
    }
}

void TestLoadConfigWalk::listsThatClaimTooMuch_data()
{
    QTest::addColumn<bool>("pe32");
    QTest::addColumn<quint64>("count");
    QTest::addColumn<quint32>("guardFlags");
    QTest::addColumn<int>("entries");
    QTest::addColumn<quint64>("outside");
    QTest::addColumn<bool>("truncated");

    // The tables sit at RVA 0x2000 in a section of 0x80200 raw bytes that
    // ends the file: room for 0x20080 four-byte entries.
    for (const bool pe32 : {true, false}) {
        const char* layout = pe32 ? "PE32" : "PE32+";
        QTest::addRow("%s: three", layout) << pe32 << quint64(3) << 0u << 3 << quint64(0) << false;
        QTest::addRow("%s: huge count", layout)
            << pe32 << quint64(0xFFFFFFFFu) << 0u << kMaxGuardCfFunctions << quint64(0) << true;
        // Five bytes per entry with the stride of 1: the table runs out of
        // the file after 0x19A00 entries.
        QTest::addRow("%s: past the file", layout)
            << pe32 << quint64(0x1A000) << 0x10000000u << 0x19A00 << quint64(0x1A000 - 0x19A00) << false;
    }
    QTest::newRow("PE32+: 2^64 - 1") << false << ~quint64(0) << 0u << kMaxGuardCfFunctions << quint64(0) << true;
}

void TestLoadConfigWalk::listsThatClaimTooMuch()
{
    QFETCH(bool, pe32);
    QFETCH(quint64, count);
    QFETCH(quint32, guardFlags);
    QFETCH(int, entries);
    QFETCH(quint64, outside);
    QFETCH(bool, truncated);
    const Layout& layout = pe32 ? pe32Layout : pe64Layout;
    const quint64 base = pe32 ? 0x400000 : 0x140000000;
    const auto format = pe32 ? PeBuilder::Format::Pe32 : PeBuilder::Format::Pe32Plus;
    const quint32 size = quint32(layout.guardFlags + 4);
    QByteArray structure = le32(size) + QByteArray(int(size) - 4, '\0');
    structure.replace(layout.seHandlerTable, layout.pointer, pointerBytes(layout, base + 0x2000));
    structure.replace(layout.seHandlerCount, layout.pointer, pointerBytes(layout, count));
    structure.replace(layout.guardTable, layout.pointer, pointerBytes(layout, base + 0x2000));
    structure.replace(layout.guardCount, layout.pointer, pointerBytes(layout, count));
    structure.replace(layout.guardFlags, 4, le32(guardFlags));
    PeBuilder builder(format);
    builder.setImageBase(base)
        .addSection(".rdata", 0x2000, 0x80200, 0x80200, 0x600, PeBuilder::dataCharacteristics,
                    QByteArray(0x80200, '\x01'))
        .putBytesAtRva(0x1100, structure)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG, 0x1100, size);
    ImagePtr image = imageOf(builder.build());
    QCOMPARE(image->fileSize(), qint64(0x80800));
    const LoadConfigWalk walk = walkLoadConfig(*image);

    const LoadConfigTable& guard = walk.guardCfFunctions;
    QVERIFY(guard.present);
    QCOMPARE(guard.declaredCount, count);
    QCOMPARE(guard.offset, qint64(0x600));
    QCOMPARE(guard.entries.size(), entries);
    QCOMPARE(guard.entriesOutsideFile, outside);
    QCOMPARE(guard.truncated, truncated);
    QCOMPARE(guard.entrySize, 4 + guardCfStride(guardFlags));
    QCOMPARE(guard.entries.last().rva, 0x01010101u);
    QVERIFY(image->bytesAt(guard.entries.last().offset, quint64(guard.entrySize)));

    // The handler table is PE32's alone, bounded like the other.
    QCOMPARE(walk.seHandlers.present, pe32);
    if (pe32) {
        QCOMPARE(walk.seHandlers.entries.size(), qMin<quint64>(qMin<quint64>(count, kMaxSehHandlers), 0x20080));
        QCOMPARE(walk.seHandlers.truncated, count > quint64(kMaxSehHandlers));
    }
}

void TestLoadConfigWalk::guardFlagNamesAndStride()
{
    QCOMPARE(guardFlagNames(0x10000400 | 0x100 | 0x800000),
             (QStringList{"CF_INSTRUMENTED", "CF_FUNCTION_TABLE_PRESENT", "XFG_ENABLED"}));
    // 0x200000 has no name; the stride bits are not flags.
    QCOMPARE(guardFlagNames(0xF0200000), QStringList{"0x200000"});
    QCOMPARE(guardCfStride(0x10000400), 1);
    QCOMPARE(guardCfStride(0xF0000000), 15);

    // A table whose VA lies in no section, and one below the image base.
    QByteArray structure = le32(0x5C) + QByteArray(0x58, '\0');
    structure.replace(0x50, 4, le32(0x400000 + 0x9000) + le32(4));
    ImagePtr nowhere = imageOf(withLoadConfig(PeBuilder::Format::Pe32, 0x5C, structure.mid(4)).build());
    const LoadConfigWalk walk = walkLoadConfig(*nowhere);
    QVERIFY(walk.guardCfFunctions.present);
    QCOMPARE(walk.guardCfFunctions.offset, qint64(-1));
    QVERIFY(walk.guardCfFunctions.entries.isEmpty());
    structure.replace(0x50, 4, le32(0x1000));
    ImagePtr below = imageOf(withLoadConfig(PeBuilder::Format::Pe32, 0x5C, structure.mid(4)).build());
    QCOMPARE(walkLoadConfig(*below).guardCfFunctions.offset, qint64(-1));

    // Without entry 10, with its RVA in no section, and with the Size field
    // itself past the end of the file.
    QVERIFY(!walkLoadConfig(*imageOf(PeBuilder().build())).present);
    for (const quint32 rva : {0x9000u, 0x11FEu}) {
        ImagePtr image = imageOf(PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG, rva, 0x40).build());
        const LoadConfigWalk outside = walkLoadConfig(*image);
        QVERIFY(outside.present);
        QCOMPARE(outside.directoryOffset, qint64(-1));
    }
}

QTEST_MAIN(TestLoadConfigWalk)
#include "tst_loadconfigwalk.moc"
