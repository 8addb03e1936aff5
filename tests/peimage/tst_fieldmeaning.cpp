// Named flags and values of the header fields, and the checksum, against
// Debian's pefile on every fixture; the bits no name covers.

#include "fieldmeaning.h"
#include "fixtures.h"
#include "headerfields.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// pefile's names of what is set, without their IMAGE_* prefixes.
QJsonObject pefileMeanings(const QString& path)
{
    // The script prints one JSON object keyed by the same field ids the header tables use: Machine
    // and Subsystem as names without their prefix, both characteristics fields as lists of set
    // flag names in bit order, and the checksum as text built from pefile's computed checksum and
    // whether it verifies.
    static const char script[] = R"(
import json, sys, pefile
pe = pefile.PE(sys.argv[1], fast_load=True)
def flags(table, prefix, value):
    return [name[len(prefix):] for name, bit in sorted(pefile.retrieve_flags(table, prefix), key=lambda f: f[1])
            if value & bit]
out = {
    'File.Machine': pefile.MACHINE_TYPE[pe.FILE_HEADER.Machine][len('IMAGE_FILE_MACHINE_'):],
    'File.Characteristics': flags(pefile.IMAGE_CHARACTERISTICS, 'IMAGE_FILE_', pe.FILE_HEADER.Characteristics),
    'Optional.Subsystem': pefile.SUBSYSTEM_TYPE[pe.OPTIONAL_HEADER.Subsystem][len('IMAGE_SUBSYSTEM_'):],
    'Optional.DllCharacteristics': flags(pefile.DLL_CHARACTERISTICS, 'IMAGE_DLLCHARACTERISTICS_',
                                         pe.OPTIONAL_HEADER.DllCharacteristics),
    'Optional.CheckSum': u'计算值: %08x (%s)' % (pe.generate_checksum(),
                                                 u'一致' if pe.verify_checksum() else u'不一致'),
}
for i, s in enumerate(pe.sections):
    # pefile lists the alignment values as flags too; they are a number in bits 20-23
    out['Section[%d].Characteristics' % i] = [n for n in flags(pefile.SECTION_CHARACTERISTICS, 'IMAGE_SCN_',
                                               s.Characteristics & ~0x00F00000)]
print(json.dumps(out))
)";
    // Exit status is not checked and the wait is capped at 60 seconds, so a failed or silent run
    // yields an empty object, which fixturesAgreeWithPefile rejects for that fixture.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    python.waitForFinished(60000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

class TestFieldMeaning : public QObject {
    Q_OBJECT
private slots:
    void fixturesAgreeWithPefile();
    void unnamedBitsAndValues();
    void machineTellsHowTheHeadersAreRead_data();
    void machineTellsHowTheHeadersAreRead();
};

// For every fixture, each file header, optional header and section header field is compared with
// pefile where pefile reports that field id; a field pefile does not report must have an empty
// meaning.
void TestFieldMeaning::fixturesAgreeWithPefile()
{
    for (const QString& name : fixtureNames()) {
        const QString path = fixturePath(name);
        const QJsonObject oracle = pefileMeanings(path);
        QVERIFY2(!oracle.isEmpty(), qPrintable(name));
        const std::unique_ptr<PeImage> image(PeImage::fromBytes(readFile(path)));
        QVERIFY(image && image->fileBuffer());
        QVector<HeaderField> fields = fileHeaderFields(*image) + optionalHeaderFields(*image);
        for (int i = 0; i < image->sectionCount(); ++i)
            fields += sectionHeaderFields(*image, i);
        int compared = 0;
        for (const HeaderField& field : fields) {
            const QString meaning = fieldValueMeaning(*image, field);
            if (!oracle.contains(field.id)) {
                QVERIFY2(meaning.isEmpty(), qPrintable(field.id + ": " + meaning));
                continue;
            }
            const QJsonValue expected = oracle.value(field.id);
            // A string from pefile is compared as it stands; a flag list is joined with " | "
            // below.
            QString text = expected.isString() ? expected.toString() : QString();
            if (expected.isArray()) {
                QStringList names;
                for (const QJsonValue& flag : expected.toArray())
                    names << flag.toString();
                // The alignment of a section is part of its meaning, after the flags.
                if (field.id.startsWith(QLatin1String("Section[")) && meaning.contains(QLatin1String("ALIGN_")))
                    names << meaning.section(QStringLiteral(" | "), -1);
                // pefile's section flags are read with the alignment bits masked off, so the last
                // " | " piece of our meaning is appended when it holds ALIGN_, e.g. "CNT_CODE |
                // MEM_READ | ALIGN_16BYTES"; an empty flag list is expected as the fixed text
                // shown.
                text = names.isEmpty() ? QStringLiteral("(无)") : names.join(QStringLiteral(" | "));
            }
            QCOMPARE(meaning, text);
            ++compared;
        }
        // pefile gives five header keys plus one per section, so three sections need at least 8
        // comparisons; a lower count means some key matched no field id.
        QVERIFY(compared >= 5 + image->sectionCount());
    }
}

void TestFieldMeaning::unnamedBitsAndValues()
{
    // 0x0042 is 0x02 (EXECUTABLE_IMAGE) plus 0x40, which has no name and is listed in hex after
    // the named bits.
    QCOMPARE(fileCharacteristicsNames(0x0042), QStringList({"EXECUTABLE_IMAGE", "0x40"}));
    // 0x0161 is 0x20, 0x40 and 0x100, all named, with 0x1 left over as hex.
    QCOMPARE(dllCharacteristicsNames(0x0161), QStringList({"HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT", "0x1"}));
    // Bits 0x20, 0x20000000 and 0x40000000 are named, and alignment nibble 5 in bits 20-23 means
    // 2^(5-1) = 16 bytes.
    QCOMPARE(sectionCharacteristicsNames(0x60500020),
             QStringList({"CNT_CODE", "MEM_EXECUTE", "MEM_READ", "ALIGN_16BYTES"}));
    // Nibble 0xF has no alignment name, so its raw value is shown instead.
    QCOMPARE(sectionCharacteristicsNames(0x00F00000), QStringList{"ALIGN(0xf)"});
    QCOMPARE(machineName(0xAA64), QStringLiteral("ARM64"));
    // An unknown machine or subsystem value gives an empty name rather than a hex fallback.
    QVERIFY(machineName(0x1234).isEmpty());
    QCOMPARE(subsystemName(3), QStringLiteral("WINDOWS_CUI"));
    QVERIFY(subsystemName(4).isEmpty());
}

// The layout follows Magic; where Machine says otherwise, or Magic is none
// the loader takes, Machine's meaning says how the headers were read.
void TestFieldMeaning::machineTellsHowTheHeadersAreRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("meaning");
    using F = PeBuilder::Format;
    // A default PeBuilder is i386 PE32, so its Machine and Magic agree and the meaning is the bare
    // name.
    QTest::newRow("i386 PE32") << PeBuilder().build() << QStringLiteral("I386");
    QTest::newRow("ARMNT PE32") << PeBuilder().setMachine(0x1C4).build() << QStringLiteral("ARMNT");
    QTest::newRow("unknown machine, PE32+")
        << PeBuilder(F::Pe32Plus).setMachine(0x1234).build() << QStringLiteral("未知机器类型");
    // When Machine and Magic disagree, Magic decides the layout and the meaning appends a note
    // naming it.
    QTest::newRow("i386 with a PE32+ header") << PeBuilder(F::Pe32Plus).setMachine(0x14C).build()
                                              << QStringLiteral("I386；与可选头的Magic不一致，按Magic读作PE32+");
    QTest::newRow("AMD64 with a PE32 header")
        << PeBuilder().setMachine(0x8664).build() << QStringLiteral("AMD64；与可选头的Magic不一致，按Magic读作PE32");
    QTest::newRow("ARM64 with a PE32 header")
        << PeBuilder().setMachine(0xAA64).build() << QStringLiteral("ARM64；与可选头的Magic不一致，按Magic读作PE32");
    // When Magic is invalid, Machine decides the layout: i386 is read as PE32 and AMD64 as PE32+.
    QTest::newRow("unknown Magic, i386") << PeBuilder().setMagic(0x107).build()
                                         << QStringLiteral("I386；可选头的Magic无效，按Machine读作PE32");
    QTest::newRow("unknown Magic, AMD64")
        << PeBuilder(F::Pe32Plus).setMagic(0).build() << QStringLiteral("AMD64；可选头的Magic无效，按Machine读作PE32+");
}

void TestFieldMeaning::machineTellsHowTheHeadersAreRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, meaning);
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes));
    QVERIFY(image && image->fileBuffer());
    // Only File.Machine carries the note on how the headers were read, so the file header fields
    // are all this test needs.
    const QVector<HeaderField> fields = fileHeaderFields(*image);
    const HeaderField* machine = findField(fields, QStringLiteral("File.Machine"));
    QVERIFY(machine);
    QCOMPARE(fieldValueMeaning(*image, *machine), meaning);
}

QTEST_GUILESS_MAIN(TestFieldMeaning)
#include "tst_fieldmeaning.moc"
