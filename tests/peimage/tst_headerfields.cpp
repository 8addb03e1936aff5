// The field tables of the header structures: where each field lies, how wide
// it is and what it reads, checked against Debian's pefile on the fixtures and
// against the buffer bounds on the hostile corpus.

#include "boundimportwalk.h"
#include "fixtures.h"
#include "headerfields.h"
#include "importwalk.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// For every path: "fields" maps our id to [file offset, size, raw bytes in
// hex] as pefile reads them; "directoryNames" holds pefile's names of the
// data directory entries. pefile calls Win32VersionValue "Reserved1" and
// knows the directory array only entry by entry.
const char oracleScript[] = R"(
import json, re, struct, sys, pefile

def fields(structure, prefix, out):
    tokens = re.findall(r'(\d*)([a-zA-Z])', structure.__get_format__())
    assert len(tokens) == len(structure.__keys__)
    for (count, kind), names in zip(tokens, structure.__keys__):
        name = names[0]
        layout = '<' + count + kind
        value = getattr(structure, name)
        raw = value if isinstance(value, bytes) else struct.pack(layout, value)
        ours = {'Reserved1': 'Win32VersionValue'}.get(name, name)
        out[prefix + ours] = [structure.get_field_absolute_offset(name), struct.calcsize(layout), raw.hex()]

result = {}
for path in sys.argv[1:]:
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[0, 1])
    out = {}
    fields(pe.DOS_HEADER, 'DOS.', out)
    fields(pe.FILE_HEADER, 'File.', out)
    fields(pe.OPTIONAL_HEADER, 'Optional.', out)
    entries = pe.OPTIONAL_HEADER.DATA_DIRECTORY
    out['Optional.DataDirectory'] = [entries[0].get_file_offset(), sum(e.sizeof() for e in entries),
                                     b''.join(e.__pack__() for e in entries).hex()]
    for i, entry in enumerate(entries[:15]):
        out['Optional.DataDirectory[%d].VirtualAddress' % i] = [
            entry.get_field_absolute_offset('VirtualAddress'), 4, struct.pack('<I', entry.VirtualAddress).hex()]
    for i, section in enumerate(pe.sections):
        fields(section, 'Section[%d].' % i, out)
    if hasattr(pe, 'DIRECTORY_ENTRY_EXPORT'):
        fields(pe.DIRECTORY_ENTRY_EXPORT.struct, 'Export.', out)
    for i, descriptor in enumerate(getattr(pe, 'DIRECTORY_ENTRY_IMPORT', [])):
        fields(descriptor.struct, 'Import[%d].' % i, out)
    result[path] = {'fields': out, 'directoryNames': [e.name for e in entries[:15]]}
print(json.dumps(result))
)";

// Wraps PeImage::fromBytes in a unique_ptr so the image is freed on every exit from a test,
// including the early return of a failing QVERIFY. Every buffer is given the same file name.
std::unique_ptr<PeImage> imageOf(const QByteArray& bytes)
{
    return std::unique_ptr<PeImage>(PeImage::fromBytes(bytes, QStringLiteral("test.exe")));
}

// Little-endian number from the first `width` bytes, read byte by byte.
quint64 littleEndian(const QByteArray& bytes, int width)
{
    quint64 value = 0;
    // Walks from the last of the first `width` bytes down to byte 0, shifting left by 8 each time,
    // so byte 0 ends up lowest: bytes 34 12 with width 2 give 0x1234. Width is capped at the array
    // size, so a short array reads only the bytes it has, and a width of 0 or less gives 0.
    // Callers pass at most 8, since more would shift the high bytes out of the 64-bit result.
    for (int i = qMin(width, int(bytes.size())) - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(i));
    return value;
}

// Keeps list order, so a QCOMPARE against a QStringList checks both which fields were listed and
// in what order.
QStringList idsOf(const QVector<HeaderField>& fields)
{
    QStringList ids;
    for (const HeaderField& field : fields)
        ids << field.id;
    return ids;
}

// One structure's list as the pages take it, with the id form its fields follow.
struct Structure {
    // The fields one list function returns, in its order.
    QVector<HeaderField> fields;
    // Also holds an index placeholder before allStructures fills it; after that it holds a regex
    // whose first capture group is the name.
    QString idPattern; // %1 stands for a field name
};

// Every list the model gives for an image: the headers, each section, the
// export directory and every import and bound import descriptor its walks find.
QVector<Structure> allStructures(const PeImage& image)
{
    // This capture group replaces %1. Its capture is compared with the field's shown name, so a
    // name may hold word characters only.
    const QString name = QStringLiteral("(\\w+)");
    // These four lists are always present, even when the image has no export directory or was
    // rejected; their lists may then be empty.
    QVector<Structure> structures = {
        {dosHeaderFields(image), QStringLiteral("DOS\\.%1")},
        {fileHeaderFields(image), QStringLiteral("File\\.%1")},
        {optionalHeaderFields(image), QStringLiteral("Optional\\.%1")},
        {exportDirectoryFields(image), QStringLiteral("Export\\.%1")},
    };
    // arg(i) runs before "%1" is appended. Otherwise QString::arg would replace both %1 markers
    // with the index, leaving no place for the name.
    for (int i = 0; i < image.sectionCount(); ++i)
        structures.append({sectionHeaderFields(image, i), QStringLiteral("Section\\[%1\\]\\.").arg(i) + "%1"});
    // Both run-end rules are walked, so descriptors found by either rule are checked. Indices
    // restart at 0 for each walk, so the same id can appear in two separate Structure entries;
    // uniqueness is checked only within one entry.
    for (const ImportRunEnd end : {ImportRunEnd::AtNoNameOrOriginalFirstThunk, ImportRunEnd::AtNoNameOrFirstThunk}) {
        const QVector<quint32> offsets = walkImportDescriptors(image, end).offsets;
        for (int i = 0; i < offsets.size(); ++i)
            structures.append(
                {importDescriptorFields(image, offsets.at(i), i), QStringLiteral("Import\\[%1\\]\\.").arg(i) + "%1"});
    }
    // Bound import descriptors take their offsets from their own walk, with ids numbered from 0.
    const QVector<quint32> bound = walkBoundImports(image).offsets;
    for (int i = 0; i < bound.size(); ++i)
        structures.append({boundImportDescriptorFields(image, bound.at(i), i),
                           QStringLiteral("BoundImport\\[%1\\]\\.").arg(i) + "%1"});
    // Fills the last %1 with the capture group, so "DOS\\.%1" becomes DOS\.(\w+).
    for (Structure& structure : structures)
        structure.idPattern = structure.idPattern.arg(name);
    return structures;
}

// Layouts the loader reads otherwise than a reader that goes by Machine and
// by a fixed section table offset: crafted, then read by pefile like the
// fixtures. Each has a second section, so that Section[1] exists.
QMap<QString, QByteArray> craftedLayouts()
{
    // Every layout gets a second section, named .data, which
    // sectionNameEditWritesWhereTheLoaderReads renames.
    const auto withData = [](PeBuilder builder) {
        return builder.addSection(".data", 0x2000, 0x200, 0x200, 0x600).build();
    };
    using F = PeBuilder::Format;
    // 0xE0 and 0xF0 are the standard optional header sizes for PE32 and PE32+. Adding 16 puts the
    // section table 16 bytes later than a fixed offset would. 0xE0 - 8 starts the table over the
    // last 8-byte data directory entry, which the oracle does not report (it reads entries[:15]).
    // The last two rows pair a Machine value with the other Magic's layout, so Magic alone must
    // decide the layout.
    return {
        {QStringLiteral("pe32-longer-optional.exe"), withData(PeBuilder().setSizeOfOptionalHeader(0xE0 + 16))},
        {QStringLiteral("pe32plus-longer-optional.exe"),
         withData(PeBuilder(F::Pe32Plus).setSizeOfOptionalHeader(0xF0 + 16))},
        {QStringLiteral("pe32-table-over-last-entry.exe"), withData(PeBuilder().setSizeOfOptionalHeader(0xE0 - 8))},
        {QStringLiteral("armnt-pe32.exe"), withData(PeBuilder().setMachine(0x1C4).setImageBase(0x10000))},
        {QStringLiteral("i386-pe32plus.exe"), withData(PeBuilder(F::Pe32Plus).setMachine(0x14C))},
    };
}

} // namespace

// QtTest calls initTestCase before any other slot, wherever it is declared. The oracle is
// therefore filled before fieldsAgreeWithPefile reads it.
class TestHeaderFields : public QObject {
    Q_OBJECT
private slots:
    void sectionNamesAreCutAtACharacter_data();
    void sectionNamesAreCutAtACharacter();
    void initTestCase();
    void fieldsAgreeWithPefile_data();
    void fieldsAgreeWithPefile();
    void everyFieldIsInsideAndWellNamed_data();
    void everyFieldIsInsideAndWellNamed();
    void descriptorFieldsStopAtTheBufferEnd_data();
    void descriptorFieldsStopAtTheBufferEnd();
    void sectionsOutsideTheTableHaveNoFields();
    void valuesAreReadAtAnyAlignment();
    void valueOutsideTheBufferIsZero_data();
    void valueOutsideTheBufferIsZero();
    void notesTakeFileContentWhereThePageAddsIt();
    void sectionNameEditWritesWhereTheLoaderReads_data();
    void sectionNameEditWritesWhereTheLoaderReads();

private:
    // Crafted names resolve to files in the temporary directory, and every other name to a
    // fixture. A crafted name equal to a fixture name would hide that fixture.
    QString pathOf(const QString& name) const
    {
        return craftedPaths.contains(name) ? craftedPaths.value(name) : fixturePath(name);
    }

    // pefile's results, keyed by each path exactly as it was passed to python. Lookups must use
    // the same path strings that pathOf gives.
    QJsonObject oracle;
    // Being a member, the directory and its crafted files last through every test function.
    QTemporaryDir craftedDir;
    QMap<QString, QString> craftedPaths;
};

// Writes the crafted layouts to disk, then runs the oracle script once over all fixture and
// crafted paths. This saves starting python and pefile for every data row.
void TestHeaderFields::initTestCase()
{
    QStringList paths;
    for (const QString& name : fixtureNames())
        paths << fixturePath(name);
    // A failed check here aborts the whole run, since no test can compare without the oracle.
    QVERIFY(craftedDir.isValid());
    const QMap<QString, QByteArray> crafted = craftedLayouts();
    for (auto it = crafted.cbegin(); it != crafted.cend(); ++it) {
        const QString path = craftedDir.filePath(it.key());
        QVERIFY(writeFile(path, it.value()));
        craftedPaths.insert(it.key(), path);
        paths << path;
    }
    // With -c, the paths after the script arrive as sys.argv[1:], which the script iterates.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QLatin1String(oracleScript)} + paths);
    // -1 waits with no timeout, so the run lasts as long as pefile takes over all files.
    QVERIFY(python.waitForFinished(-1));
    // A nonzero exit, such as the script's assert failing or pefile not importing, fails with
    // python's stderr as the message.
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    oracle = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // One JSON key per path. Two equal paths would collapse into one key and fail this count.
    QCOMPARE(oracle.keys().size(), paths.size());
}

// Rows cover the fixtures and the crafted layouts; pathOf later tells the two apart by name.
void TestHeaderFields::fieldsAgreeWithPefile_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : fixtureNames())
        QTest::newRow(qPrintable(name)) << name;
    for (const QString& name : craftedLayouts().keys())
        QTest::newRow(qPrintable(name)) << name;
}

// Every field pefile reads is in our lists at the same place, with the same
// width and value, and we list nothing pefile does not know. pefile reads
// the layout by Magic and the section table after SizeOfOptionalHeader, as
// the loader does.
void TestHeaderFields::fieldsAgreeWithPefile()
{
    QFETCH(QString, name);
    const QString path = pathOf(name);
    const std::unique_ptr<PeImage> image = imageOf(readFile(path));
    QVERIFY(image->fileBuffer());
    const QJsonObject expected = oracle.value(path).toObject().value(QStringLiteral("fields")).toObject();
    QVERIFY(!expected.isEmpty());

    QMap<QString, HeaderField> ours;
    // Only the AtNoNameOrOriginalFirstThunk walk is compared, and its indices from 0 match the
    // enumerate numbering of the script's Import[%d] ids.
    const QVector<quint32> imports = walkImportDescriptors(*image, ImportRunEnd::AtNoNameOrOriginalFirstThunk).offsets;
    QVector<QVector<HeaderField>> lists = {dosHeaderFields(*image), fileHeaderFields(*image),
                                           optionalHeaderFields(*image), dataDirectoryFields(*image),
                                           exportDirectoryFields(*image)};
    for (int i = 0; i < image->sectionCount(); ++i)
        lists << sectionHeaderFields(*image, i);
    for (int i = 0; i < imports.size(); ++i)
        lists << importDescriptorFields(*image, imports.at(i), i);
    // All lists are merged into one QMap by id. Its keys come out sorted, as do QJsonObject keys,
    // so the two key lists compare directly.
    for (const QVector<HeaderField>& list : lists) {
        for (const HeaderField& field : list)
            ours.insert(field.id, field);
    }
    // Equal key lists mean neither side has a field the other lacks.
    QCOMPARE(QStringList(ours.keys()), expected.keys());

    // The reserved DOS arrays are shown by their first word only.
    const QSet<QString> firstWordOnly = {QStringLiteral("DOS.e_res"), QStringLiteral("DOS.e_res2")};
    for (const HeaderField& field : qAsConst(ours)) {
        const QJsonArray pefile = expected.value(field.id).toArray();
        const QByteArray raw = QByteArray::fromHex(pefile.at(2).toString().toLatin1());
        // JSON numbers arrive as doubles, which hold file offsets exactly below 2^53.
        QVERIFY2(field.offset == quint64(pefile.at(0).toDouble()), qPrintable(field.id));
        if (firstWordOnly.contains(field.id))
            QVERIFY2(field.size == 2 && pefile.at(1).toInt() > 2, qPrintable(field.id));
        else
            QVERIFY2(field.size == pefile.at(1).toInt(), qPrintable(field.id));
        // Fields wider than 8 bytes, such as the whole data directory array, are compared on their
        // first 4 bytes only. That is what readFieldValue reports for them.
        const int shown = field.size > 8 ? 4 : field.size;
        QVERIFY2(readFieldValue(*image, field) == littleEndian(raw, shown), qPrintable(field.id));
    }

    const QJsonArray pefileNames = oracle.value(path).toObject().value(QStringLiteral("directoryNames")).toArray();
    const QStringList names = dataDirectoryNames();
    QCOMPARE(names.size(), pefileNames.size());
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(pefileNames.at(i).toString().endsWith(QLatin1Char('_') + names.at(i)), qPrintable(names.at(i)));

    // The layout is the image's: BaseOfData exists in PE32 alone.
    QCOMPARE(ours.contains(QStringLiteral("Optional.BaseOfData")), image->is32Bit());
}

// Rows are every fixture plus every corpus file, hostile ones included.
void TestHeaderFields::everyFieldIsInsideAndWellNamed_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& name : fixtureNames())
        QTest::newRow(qPrintable(name)) << fixturePath(name);
    QDir corpus(corpusDir());
    QVERIFY2(corpus.exists(), qPrintable(corpus.path()));
    const QStringList corpusFiles = corpus.entryList(QDir::Files, QDir::Name);
    for (const QString& name : corpusFiles) {
        // .md and .tsv files in the corpus directory are notes and tables, not images.
        if (!name.endsWith(QLatin1String(".md")) && !name.endsWith(QLatin1String(".tsv")))
            QTest::newRow(qPrintable(QStringLiteral("corpus/") + name)) << corpus.filePath(name);
    }
}

// Whatever a file claims, a listed field lies wholly inside the buffer; ids
// are unique within their structure, follow the documented form and end in
// the shown name without its '*'.
void TestHeaderFields::everyFieldIsInsideAndWellNamed()
{
    QFETCH(QString, path);
    const std::unique_ptr<PeImage> image = imageOf(readFile(path));
    // Which files open is tst_corpus's table; a rejected one lists nothing.
    const QVector<Structure> structures = allStructures(*image);
    for (const Structure& structure : structures) {
        // A rejected image has no buffer, and then every one of its lists must be empty.
        QVERIFY(image->fileBuffer() || structure.fields.isEmpty());
        // anchoredPattern makes the whole id match, not just a part of it.
        const QRegularExpression form(QRegularExpression::anchoredPattern(structure.idPattern));
        QSet<QString> seen;
        for (const HeaderField& field : structure.fields) {
            // bytesAt must return a pointer for the field's full offset and size, meaning the
            // field lies wholly in the buffer however the file's headers point.
            const quint8* bytes = image->bytesAt(field.offset, quint64(field.size));
            QVERIFY2(bytes, qPrintable(field.id));
            // The shown value must equal the buffer's own bytes at that place, read independently
            // of readFieldValue.
            const int width = field.size > 8 ? 4 : field.size;
            QVERIFY2(readFieldValue(*image, field) ==
                         littleEndian(QByteArray(reinterpret_cast<const char*>(bytes), width), width),
                     qPrintable(field.id));
            const QRegularExpressionMatch match = form.match(field.id);
            QVERIFY2(match.hasMatch(), qPrintable(field.id));
            // A trailing '*' on a shown name is dropped before comparing with the name part of the
            // id.
            QString unmarked = QString::fromLatin1(field.name);
            if (unmarked.endsWith(QLatin1Char('*')))
                unmarked.chop(1);
            QCOMPARE(match.captured(1), unmarked);
            // `seen` is fresh for each structure, so an id may repeat across structures, as with
            // Import[0] from the two walks.
            QVERIFY2(!seen.contains(field.id), qPrintable(field.id));
            seen.insert(field.id);
        }
    }

    // Data directory entries are checked apart from the other fields, since their ids carry an
    // index, not a name. Entry i must be Optional.DataDirectory[i].VirtualAddress, named by the
    // i-th of dataDirectoryNames.
    const QVector<HeaderField> directories = dataDirectoryFields(*image);
    QVERIFY(image->fileBuffer() || directories.isEmpty());
    // Never more entries than there are names, whatever count the file declares.
    QVERIFY(directories.size() <= dataDirectoryNames().size());
    for (int i = 0; i < directories.size(); ++i) {
        const HeaderField& field = directories.at(i);
        QVERIFY(image->bytesAt(field.offset, quint64(field.size)));
        QCOMPARE(field.id, QStringLiteral("Optional.DataDirectory[%1].VirtualAddress").arg(i));
        QCOMPARE(QLatin1String(field.name), dataDirectoryNames().at(i));
    }
}

void TestHeaderFields::descriptorFieldsStopAtTheBufferEnd_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("ids");

    // `end` is the size of a default builder image, the same one the test function builds.
    const quint64 end = quint64(PeBuilder().build().size());
    const quint64 top = std::numeric_limits<quint64>::max();
    const QStringList import = {"Import[3].OriginalFirstThunk", "Import[3].TimeDateStamp", "Import[3].ForwarderChain",
                                "Import[3].Name", "Import[3].FirstThunk"};
    const QStringList bound = {"BoundImport[3].TimeDateStamp", "BoundImport[3].OffsetModuleName",
                               "BoundImport[3].NumberOfModuleForwarderRefs"};
    // An import descriptor is five 4-byte fields at +0, +4, +8, +12 and +16, 20 bytes in all. At
    // end - 20 all five fit, and the index 3 appears only in the ids.
    QTest::newRow("import whole") << false << end - 20 << 3 << import;
    // At end - 19, FirstThunk would span end - 3 to end + 1, so only the first four fields remain.
    QTest::newRow("import cut in FirstThunk") << false << end - 19 << 3 << QStringList(import.mid(0, 4));
    // At end - 8, the first two fields end exactly at `end`, and ForwarderChain would start there.
    QTest::newRow("import cut after TimeDateStamp") << false << end - 8 << 3 << QStringList(import.mid(0, 2));
    QTest::newRow("import cut in the first field") << false << end - 3 << 3 << QStringList();
    QTest::newRow("import at the end") << false << end << 3 << QStringList();
    // offset + 4 exceeds 2^64 here, so the sum wraps. The row expects no fields, not a wrapped
    // range that looks small.
    QTest::newRow("import wrapping past 2^64") << false << top - 3 << 3 << QStringList();
    // A negative index gives no fields, even for a descriptor that fits wholly.
    QTest::newRow("import negative index") << false << end - 20 << -1 << QStringList();
    // A bound descriptor is a 4-byte TimeDateStamp, a 2-byte OffsetModuleName and a 2-byte
    // forwarder count, 8 bytes in all.
    QTest::newRow("bound whole") << true << end - 8 << 3 << bound;
    // At end - 7, the forwarder count would span end - 1 to end + 1.
    QTest::newRow("bound cut in forwarder count") << true << end - 7 << 3 << QStringList(bound.mid(0, 2));
    // At end - 5, TimeDateStamp ends at end - 1, and OffsetModuleName would cross the end.
    QTest::newRow("bound cut in module name") << true << end - 5 << 3 << QStringList(bound.mid(0, 1));
    QTest::newRow("bound at the end") << true << end << 3 << QStringList();
    QTest::newRow("bound wrapping past 2^64") << true << top - 1 << 3 << QStringList();
    QTest::newRow("bound negative index") << true << end - 8 << -1 << QStringList();
}

void TestHeaderFields::descriptorFieldsStopAtTheBufferEnd()
{
    QFETCH(bool, bound);
    QFETCH(quint64, offset);
    QFETCH(int, index);
    QFETCH(QStringList, ids);
    // The descriptors are read at the given offsets, whatever the directories say, so any offset
    // can be tried on a plain image.
    const std::unique_ptr<PeImage> image = imageOf(PeBuilder().build());
    QVERIFY(image->fileBuffer());
    const QVector<HeaderField> fields =
        bound ? boundImportDescriptorFields(*image, offset, index) : importDescriptorFields(*image, offset, index);
    QCOMPARE(idsOf(fields), ids);
    for (const HeaderField& field : fields)
        QVERIFY(image->bytesAt(field.offset, quint64(field.size)));
}

void TestHeaderFields::sectionsOutsideTheTableHaveNoFields()
{
    PeBuilder builder;
    builder.addSection(".data", 0x2000, 0x200, 0x200, 0x600);
    const std::unique_ptr<PeImage> image = imageOf(builder.build());
    QCOMPARE(image->sectionCount(), 2);
    // Index -1 and index 2 (the section count) both fall outside the table and give no fields.
    QVERIFY(sectionHeaderFields(*image, -1).isEmpty());
    QVERIFY(sectionHeaderFields(*image, 2).isEmpty());
    const QVector<HeaderField> second = sectionHeaderFields(*image, 1);
    QVERIFY(!second.isEmpty());
    QCOMPARE(second.first().offset, quint64(builder.sectionHeaderOffset(1)));
    // The Name field is 8 bytes, of which the first 5 are compared with ".data".
    QCOMPARE(QByteArray::fromRawData(reinterpret_cast<const char*>(image->bytesAt(second.first().offset, 8)), 5),
             QByteArray(".data"));
    // 0x600 is the last argument passed to addSection above, read back through the second
    // section's fields.
    QCOMPARE(readFieldValue(*image, *findField(second, QStringLiteral("Section[1].PointerToRawData"))), quint64(0x600));
}

// An odd e_lfanew puts every NT header field at an odd address, and a bound
// import descriptor is placed at one too: values are copied out, never loaded
// through a misaligned pointer (the sanitizer build would report it).
void TestHeaderFields::valuesAreReadAtAnyAlignment()
{
    for (const PeBuilder::Format format : {PeBuilder::Format::Pe32, PeBuilder::Format::Pe32Plus}) {
        PeBuilder builder(format);
        // e_lfanew 0x81 starts the NT headers at an odd offset. The ImageBase has distinct nonzero
        // bytes, so a value read from the wrong place or in the wrong order would show.
        builder.setLfanew(0x81).setImageBase(format == PeBuilder::Format::Pe32 ? 0x11220000u : 0x1122334455660000ull);
        // TimeDateStamp 0x11223344, OffsetModuleName 0x1234, NumberOfModuleForwarderRefs 7.
        builder.putBytes(0x401, QByteArray::fromHex("4433221134120700"));
        const QByteArray bytes = builder.build();
        const std::unique_ptr<PeImage> image = imageOf(bytes);
        QVERIFY(image->fileBuffer());

        QVector<HeaderField> fields = optionalHeaderFields(*image);
        fields << fileHeaderFields(*image) << dataDirectoryFields(*image) << sectionHeaderFields(*image, 0);
        QVERIFY(findField(fields, QStringLiteral("Optional.ImageBase")));
        for (const HeaderField& field : qAsConst(fields)) {
            // Every NT header field of 2 or more bytes lies at an even distance from e_lfanew, so
            // each falls on an odd offset here. Single-byte fields need no alignment and are
            // exempt.
            QVERIFY2(field.size == 1 || field.offset % 2 == 1, qPrintable(field.id));
            const int shown = field.size > 8 ? 4 : field.size;
            QVERIFY2(readFieldValue(*image, field) == littleEndian(bytes.mid(int(field.offset), shown), shown),
                     qPrintable(field.id));
        }
        QCOMPARE(readFieldValue(*image, *findField(fields, QStringLiteral("Optional.ImageBase"))), image->imageBase());
        // Magic follows the 4-byte signature and the 20-byte file header: 0x81 + 24 = 0x99.
        QCOMPARE(findField(fields, QStringLiteral("Optional.Magic"))->offset, quint64(0x81 + 24));

        // 0x401 is odd and lies outside any header, and the descriptor is read there directly,
        // with index 0.
        const QVector<HeaderField> boundFields = boundImportDescriptorFields(*image, 0x401, 0);
        QCOMPARE(idsOf(boundFields), QStringList({"BoundImport[0].TimeDateStamp", "BoundImport[0].OffsetModuleName",
                                                  "BoundImport[0].NumberOfModuleForwarderRefs"}));
        QCOMPARE(readFieldValue(*image, boundFields.at(0)), quint64(0x11223344));
        QCOMPARE(readFieldValue(*image, boundFields.at(1)), quint64(0x1234));
        QCOMPARE(readFieldValue(*image, boundFields.at(2)), quint64(7));
    }
}

void TestHeaderFields::valueOutsideTheBufferIsZero_data()
{
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<int>("size");
    const quint64 end = quint64(PeBuilder().build().size());
    // Bytes end - 2 to end + 1: half inside, half outside, still 0.
    QTest::newRow("crossing the end") << end - 2 << 4;
    QTest::newRow("at the end") << end << 1;
    // A 128-byte field would show only 4 bytes. Its range still crosses the end, so the result is
    // 0, although its first bytes lie inside.
    QTest::newRow("wide field crossing the end") << end - 64 << 128;
    QTest::newRow("near 2^64") << std::numeric_limits<quint64>::max() - 1 << 4;
    // A zero or negative width reads nothing and gives 0, even at offset 0, inside the buffer.
    QTest::newRow("no width") << quint64(0) << 0;
    QTest::newRow("negative width") << quint64(0) << -4;
}

void TestHeaderFields::valueOutsideTheBufferIsZero()
{
    QFETCH(quint64, offset);
    QFETCH(int, size);
    // Bytes that are all non-zero, so a read that went ahead would show.
    PeBuilder builder;
    builder.putBytes(0x500, QByteArray(0x100, '\xAB'));
    const std::unique_ptr<PeImage> image = imageOf(builder.build());
    QVERIFY(image->fileBuffer());
    const HeaderField field{QStringLiteral("Test.Field"), "Field", offset, size, ""};
    // The field is built by hand, so this checks readFieldValue's own bounds, apart from any list
    // function.
    QCOMPARE(readFieldValue(*image, field), quint64(0));
}

// Only these notes hold a place for what the page reads from the file, and
// filling it with that ("X" here) gives the text the pages show.
void TestHeaderFields::notesTakeFileContentWhereThePageAddsIt()
{
    // The exact texts expected after filling each placeholder with X; no other note may hold a
    // placeholder.
    const QMap<QString, QString> pageTexts = {
        {QStringLiteral("Export.Name"), QStringLiteral("指向导出表文件名字符串(X)")},
        {QStringLiteral("Import[0].TimeDateStamp"),
         QStringLiteral("时间戳: X (如果为0则代表IAT需要修复 -1 则代表不需要修复)")},
        {QStringLiteral("BoundImport[0].TimeDateStamp"), QStringLiteral("时间戳: (X)")},
    };
    const std::unique_ptr<PeImage> image = imageOf(readFile(fixturePath(QStringLiteral("useexports32.exe"))));
    const std::unique_ptr<PeImage> dll = imageOf(readFile(fixturePath(QStringLiteral("exports32.dll"))));
    QVERIFY(image->fileBuffer() && dll->fileBuffer());
    const QVector<quint32> descriptors =
        walkImportDescriptors(*image, ImportRunEnd::AtNoNameOrOriginalFirstThunk).offsets;
    QVERIFY(!descriptors.isEmpty());
    QVector<HeaderField> fields = exportDirectoryFields(*dll);
    // The bound descriptor at offset 0, index 0, is listed only for its notes, which come from the
    // field table and not from the bytes there.
    fields << importDescriptorFields(*image, descriptors.first(), 0) << boundImportDescriptorFields(*image, 0, 0)
           << dosHeaderFields(*image) << fileHeaderFields(*image) << optionalHeaderFields(*image)
           << dataDirectoryFields(*image) << sectionHeaderFields(*image, 0);

    QMap<QString, QString> filled;
    for (const HeaderField& field : qAsConst(fields)) {
        const QString note = QString::fromUtf8(field.note);
        // QString::arg fills the lowest-numbered placeholder. A note that gained or lost a
        // placeholder makes the maps differ.
        if (note.contains(QLatin1Char('%')))
            filled.insert(field.id, note.arg(QStringLiteral("X")));
    }
    // Covers every header list, so a placeholder anywhere else fails.
    QCOMPARE(filled, pageTexts);
}

void TestHeaderFields::sectionNamesAreCutAtACharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    // Names shorter than 8 bytes are padded with zero bytes to the full field width.
    QTest::newRow("short") << ".qv" << QByteArray(".qv\0\0\0\0\0", 8);
    QTest::newRow("eight") << ".newSec1" << QByteArray(".newSec1");
    QTest::newRow("longer") << ".newSection" << QByteArray(".newSect");
    // 节 and 表 take three bytes each in UTF-8.
    QTest::newRow("fits whole") << QString::fromUtf8("ab节表") << QByteArray("ab\xe8\x8a\x82\xe8\xa1\xa8", 8);
    // "abcdefg" takes 7 bytes and 节 needs 3 more, 10 in all. The whole character is dropped and
    // one zero byte pads to 8.
    QTest::newRow("would be cut") << QString::fromUtf8("abcdefg节") << QByteArray("abcdefg\0", 8);
    // Two characters take 6 bytes, and the third would need 9, so it is dropped and two zeros pad.
    QTest::newRow("two of three") << QString::fromUtf8("节表节") << QByteArray("\xe8\x8a\x82\xe8\xa1\xa8\0\0", 8);
}

void TestHeaderFields::sectionNamesAreCutAtACharacter()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QTextCodec* previous = QTextCodec::codecForLocale();
    // The expected bytes are UTF-8, so the locale codec is set to UTF-8 for the call and put back
    // afterwards.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QCOMPARE(encodeSectionName(text), field);
    QTextCodec::setCodecForLocale(previous);
}

// The Name field of the second section, edited as the section page and
// `qvpe set --field` do, lands in the header the loader reads: pefile reads
// the new name there, and no other byte changed.
void TestHeaderFields::sectionNameEditWritesWhereTheLoaderReads_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : craftedLayouts().keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestHeaderFields::sectionNameEditWritesWhereTheLoaderReads()
{
    QFETCH(QString, name);
    const QByteArray before = craftedLayouts().value(name);
    const std::unique_ptr<PeImage> image = imageOf(before);
    QVERIFY(image->fileBuffer());
    const QVector<HeaderField> fields = sectionHeaderFields(*image, 1);
    const HeaderField* field = findField(fields, QStringLiteral("Section[1].Name"));
    QVERIFY(field);
    // encodeSectionName gives the full 8-byte field: ".edited" is 7 bytes plus one zero byte.
    QVERIFY(image->writeBytes(field->offset, encodeSectionName(QStringLiteral(".edited"))));
    // The image's own view of section 1 must see the new name as well.
    QCOMPARE(decodeSectionName(*image->sectionHeader(1)), QStringLiteral(".edited"));

    const QByteArray after(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        // The subtraction is unsigned. For i below the field offset it wraps to a huge value, so
        // one comparison skips exactly the 8 name bytes. For a field at 0x1A8, i = 0x1A0 wraps and
        // is checked, while i = 0x1AF gives 7 and is skipped.
        if (quint64(i) - field->offset >= 8)
            QVERIFY2(after.at(i) == before.at(i), qPrintable(QStringLiteral("byte %1 changed").arg(i, 0, 16)));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edited.exe"));
    QVERIFY(writeFile(path, after));
    QProcess python;
    // pefile lists every section name with trailing zero bytes stripped, joined by spaces.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import pefile, sys\n"
                                 "pe = pefile.PE(sys.argv[1], fast_load=True)\n"
                                 "print(' '.join(s.Name.rstrip(b'\\0').decode() for s in pe.sections))\n"),
                  path});
    // Unlike the oracle run, this single file gets a 60-second limit.
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    // The first section keeps its name and the second shows the edit, in every layout, including
    // those whose table does not sit at a fixed offset.
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral(".text .edited"));
}

// The test needs no GUI. The moc include is needed because the Q_OBJECT class is declared in this
// .cpp file.
QTEST_GUILESS_MAIN(TestHeaderFields)
#include "tst_headerfields.moc"
