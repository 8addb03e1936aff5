// The debug directory walk: the real fixtures against Debian's pefile, and
// crafted directories whose entries and data leave the file, claim too much
// or hold each kind of record the walk decodes.

#include "debugwalk.h"
#include "edittestsupport.h"
#include "fixtures.h"
#include "loadconfigwalk.h"
#include "pebuilder.h"
#include "peimage.h"
#include "walklimits.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {

// The 28 bytes of one debug directory entry.
QByteArray debugEntry(quint32 type, quint32 sizeOfData, quint32 pointerToRawData, quint32 timeDateStamp = 0)
{
    return le32(0) + le32(timeDateStamp) + le16(0) + le16(0) + le32(type) + le32(sizeOfData) + le32(0) +
           le32(pointerToRawData);
}

// A PE32 image whose debug directory, at RVA 0x1100 (file offset 0x500), is
// `entries`, declared `size` bytes long (their length by default), with
// `data` at RVA 0x1180 (file offset 0x580, 0x80 bytes before the end of the
// file).
ImagePtr withDebug(const QByteArray& entries, const QByteArray& data = {}, qint64 size = -1)
{
    PeBuilder builder;
    builder.putBytesAtRva(0x1100, entries)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x1100, quint32(size < 0 ? entries.size() : size));
    if (!data.isEmpty())
        builder.putBytesAtRva(0x1180, data);
    return imageOf(builder.build());
}

constexpr quint32 kDataOffset = 0x580;

QByteArray rsds(const QByteArray& path)
{
    const QByteArray guid = QByteArray::fromHex("33221100554477668899aabbccddeeff");
    return QByteArray("RSDS") + guid + le32(7) + path;
}

} // namespace

class TestDebugWalk : public QObject {
    Q_OBJECT
private slots:
    void fixturesAgreeWithPefile_data();
    void fixturesAgreeWithPefile();
    void recordsAreDecoded();
    void codeViewDataLeavingTheFileIsCut_data();
    void codeViewDataLeavingTheFileIsCut();
    void directoriesThatClaimTooMuch_data();
    void directoriesThatClaimTooMuch();
    void namesOfTypesAndFlags();
    void hostileCorpusAgreesWithPefile();
};

void TestDebugWalk::fixturesAgreeWithPefile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32") << "debuginfo32.exe";
    QTest::newRow("PE32+") << "debuginfo64.exe";
}

// Each entry's eight fields, and the CodeView record's signature string
// (pefile's GUID digits with the age after them), age and PDB path.
void TestDebugWalk::fixturesAgreeWithPefile()
{
    QFETCH(QString, fixture);
    const QString path = fixturePath(fixture);
    static const char script[] = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
names = ("Characteristics", "TimeDateStamp", "MajorVersion", "MinorVersion", "Type", "SizeOfData",
         "AddressOfRawData", "PointerToRawData")
for d in pe.DIRECTORY_ENTRY_DEBUG:
    print(" ".join("%s=%x" % (n, getattr(d.struct, n)) for n in names))
    e = d.entry
    if e is not None and e.name == "CV_INFO_PDB70":
        print("RSDS %s %x %s" % (e.Signature_String, e.Age, e.PdbFileName.split(b"\0")[0].decode()))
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
    const DebugWalk walk = walkDebug(*image);
    QVERIFY(walk.present && !walk.truncated);
    QStringList ours;
    for (int i = 0; i < walk.entries.size(); ++i) {
        const DebugEntry& entry = walk.entries[i];
        QStringList fields;
        for (const HeaderField& field : debugEntryFields(*image, entry.offset, i))
            fields << QStringLiteral("%1=%2")
                          .arg(field.id.section(QLatin1Char('.'), 1))
                          .arg(readFieldValue(*image, field), 0, 16);
        ours << fields.join(QLatin1Char(' '));
        if (entry.codeView && entry.codeView->signature == "RSDS") {
            const CodeViewInfo& info = *entry.codeView;
            QString digits = info.guid;
            digits.remove(QRegularExpression(QStringLiteral("[{}-]")));
            ours << QStringLiteral("RSDS %1%2 %3 %4")
                        .arg(digits)
                        .arg(info.age, 0, 16)
                        .arg(info.age, 0, 16)
                        .arg(QString::fromUtf8(info.pdbPath));
        }
    }
    QCOMPARE(ours.join('\n').toUpper(), expected.join('\n').toUpper());
    // What the fixture was linked with: one CodeView entry naming its PDB.
    QCOMPARE(walk.entries.size(), 1);
    QCOMPARE(walk.entries[0].codeView->pdbPath, fixture.replace(QLatin1String(".exe"), QLatin1String(".pdb")).toUtf8());
    QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                .match(walk.entries[0].codeView->guid)
                .hasMatch());
}

void TestDebugWalk::recordsAreDecoded()
{
    // Six entries, one record each, the records one after the other.
    const QByteArray codeView = rsds("C:\\b\\x.pdb") + '\0';
    const QByteArray nb10 = QByteArray("NB10") + le32(0) + le32(0x5F5E100) + le32(3) + "old.pdb" + '\0';
    const QByteArray repro = le32(4) + QByteArray::fromHex("deadbeef");
    const QByteArray exDll = le32(0x41);
    // Names padded to four bytes: ".text$mn\0" takes 12.
    const QByteArray pogo = le32(0x50475500) + le32(0x1000) + le32(0x20) + QByteArray(".text$mn\0\0\0\0", 12) +
                            le32(0x2000) + le32(0x8) + QByteArray(".idata$5\0\0\0\0", 12);
    const QByteArray features = le32(1) + le32(2) + le32(3) + le32(4) + le32(5);
    // The records do not fit in the 0x80 bytes before the end of .text: a
    // second section holds them, from file offset 0x600 on.
    QByteArray data;
    QByteArray entries;
    for (const auto& record : {std::pair<quint32, QByteArray>{IMAGE_DEBUG_TYPE_CODEVIEW, codeView},
                               {IMAGE_DEBUG_TYPE_CODEVIEW, nb10},
                               {IMAGE_DEBUG_TYPE_REPRO, repro},
                               {IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS, exDll},
                               {IMAGE_DEBUG_TYPE_POGO, pogo},
                               {IMAGE_DEBUG_TYPE_VC_FEATURE, features}}) {
        entries += debugEntry(record.first, quint32(record.second.size()), 0x600 + quint32(data.size()));
        data += record.second;
    }
    PeBuilder builder;
    builder.addSection(".rdata", 0x2000, 0x200, 0x200, 0x600, PeBuilder::dataCharacteristics, data)
        .putBytesAtRva(0x1100, entries)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x1100, quint32(entries.size()));
    const QByteArray bytes = builder.build();
    ImagePtr image = imageOf(bytes);
    const DebugWalk walk = walkDebug(*image);
    QCOMPARE(walk.entries.size(), 6);

    const CodeViewInfo& pdb70 = *walk.entries[0].codeView;
    QVERIFY(pdb70.known);
    QCOMPARE(pdb70.guid, QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    QCOMPARE(pdb70.age, 7u);
    QCOMPARE(pdb70.pdbPath, QByteArray("C:\\b\\x.pdb"));
    QCOMPARE(pdb70.pathOffset, quint64(0x600 + 24));
    QCOMPARE(pdb70.ageOffset, quint64(0x600 + 20));

    const CodeViewInfo& pdb20 = *walk.entries[1].codeView;
    QVERIFY(pdb20.known);
    QCOMPARE(pdb20.signatureValue, 0x5F5E100u);
    QCOMPARE(pdb20.age, 3u);
    QCOMPARE(pdb20.pdbPath, QByteArray("old.pdb"));

    QVERIFY(walk.entries[2].reproLengthPrefixed);
    QCOMPARE(walk.entries[2].reproHash, QByteArray::fromHex("deadbeef"));
    QCOMPARE(*walk.entries[3].exDllCharacteristics, 0x41u);

    const DebugEntry& pogoEntry = walk.entries[4];
    QCOMPARE(pogoSignatureName(*pogoEntry.pogoSignature), QStringLiteral("PGU"));
    QCOMPARE(pogoEntry.pogo.size(), 2);
    QCOMPARE(pogoEntry.pogo[1].name, QByteArray(".idata$5"));
    QCOMPARE(pogoEntry.pogo[1].rva, 0x2000u);
    QCOMPARE(pogoEntry.pogo[1].size, 8u);

    QCOMPARE(*walk.entries[5].vcFeature, (std::array<quint32, 5>{1, 2, 3, 4, 5}));
    for (const DebugEntry& entry : walk.entries) {
        QCOMPARE(entry.data, DebugEntry::Whole);
        QVERIFY(!entry.incomplete);
    }

    // A REPRO hash without its length word, and one too long to show whole.
    const QByteArray unprefixed = QByteArray::fromHex("0102030405");
    ImagePtr plain = withDebug(debugEntry(IMAGE_DEBUG_TYPE_REPRO, 5, kDataOffset), unprefixed);
    QVERIFY(!walkDebug(*plain).entries[0].reproLengthPrefixed);
    QCOMPARE(walkDebug(*plain).entries[0].reproHash, unprefixed);
    ImagePtr longHash =
        withDebug(debugEntry(IMAGE_DEBUG_TYPE_REPRO, 0x7C, kDataOffset), le32(0x78) + QByteArray(0x78, 'h'));
    const DebugEntry cut = walkDebug(*longHash).entries[0];
    QVERIFY(cut.reproLengthPrefixed && cut.reproHashCut);
    QCOMPARE(cut.reproHash.size(), kMaxReproHashBytes);
}

// The CodeView record is read at PointerToRawData for SizeOfData bytes, cut
// at the end of the file (0x600).
void TestDebugWalk::codeViewDataLeavingTheFileIsCut_data()
{
    QTest::addColumn<quint32>("sizeOfData");
    QTest::addColumn<quint32>("pointer");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QByteArray>("path");

    const QByteArray full = rsds("abc.pdb") + '\0';
    QTest::newRow("whole") << quint32(full.size()) << kDataOffset << full << int(DebugEntry::Whole) << true
                           << QByteArray("abc.pdb");
    // SizeOfData claims 4 GiB; the path runs to the last byte of the file
    // without a terminator.
    const QByteArray unterminated = rsds(QByteArray(0x80 - 24, 'p'));
    QTest::newRow("size past the end") << 0xFFFFFFF0u << kDataOffset << unterminated << int(DebugEntry::Cut) << true
                                       << QByteArray(0x80 - 24, 'p');
    // The record's fixed part itself crosses the end of the file.
    QTest::newRow("header crosses the end")
        << 0x40u << 0x5F0u << QByteArray() << int(DebugEntry::Cut) << false << QByteArray();
    QTest::newRow("pointer past the end")
        << 0x40u << 0x10000u << QByteArray() << int(DebugEntry::OutsideFile) << false << QByteArray();
    QTest::newRow("pointer near 2^32") << 0x40u << 0xFFFFFFF0u << QByteArray() << int(DebugEntry::OutsideFile) << false
                                       << QByteArray();
    // SizeOfData smaller than the fixed part: nothing is read past it.
    QTest::newRow("size shorter than the record")
        << 20u << kDataOffset << full << int(DebugEntry::Whole) << false << QByteArray();
    QTest::newRow("no data") << 0u << kDataOffset << full << int(DebugEntry::NoData) << false << QByteArray();
}

void TestDebugWalk::codeViewDataLeavingTheFileIsCut()
{
    QFETCH(quint32, sizeOfData);
    QFETCH(quint32, pointer);
    QFETCH(QByteArray, data);
    QFETCH(int, state);
    QFETCH(bool, decoded);
    QFETCH(QByteArray, path);
    PeBuilder builder;
    builder.putBytesAtRva(0x1100, debugEntry(IMAGE_DEBUG_TYPE_CODEVIEW, sizeOfData, pointer))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x1100, 28);
    // Without data of its own, the row finds "RSDS" and the first GUID
    // bytes in the file's last 16 bytes.
    if (!data.isEmpty())
        builder.putBytesAtRva(0x1180, data);
    else
        builder.putBytes(0x5F0, rsds("").left(16));
    ImagePtr image = imageOf(builder.build());
    QCOMPARE(image->fileSize(), qint64(0x600));
    const DebugWalk walk = walkDebug(*image);
    QCOMPARE(walk.entries.size(), 1);
    const DebugEntry& entry = walk.entries[0];
    QCOMPARE(int(entry.data), state);
    QVERIFY(entry.bytesInFile <= 0x600 - qMin<quint32>(pointer, 0x600));
    QCOMPARE(entry.codeView.has_value() && entry.codeView->known, decoded);
    if (decoded)
        QCOMPARE(entry.codeView->pdbPath, path);
    if (state == DebugEntry::Cut && !decoded)
        QVERIFY(entry.incomplete);
}

void TestDebugWalk::directoriesThatClaimTooMuch_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("entries");
    QTest::addColumn<quint32>("outside");
    QTest::addColumn<bool>("truncated");

    // Two entries and five bytes that make no third.
    QTest::newRow("size not a multiple of 28") << qint64(2 * 28 + 5) << 2 << 0u << false;
    // The directory at 0x500 has room for nine entries before the end of
    // the file; forty are claimed.
    QTest::newRow("entries past the file") << qint64(40 * 28) << 9 << 31u << false;
    // Four billion bytes: the walk stops at its limit, not at the count.
    QTest::newRow("huge size") << qint64(0xFFFFFFFF) << kMaxDebugEntries << 0u << true;
}

void TestDebugWalk::directoriesThatClaimTooMuch()
{
    QFETCH(qint64, size);
    QFETCH(int, entries);
    QFETCH(quint32, outside);
    QFETCH(bool, truncated);
    // A section large enough for the limit's entries when the test needs
    // them, else the default one.
    PeBuilder builder;
    QByteArray table;
    for (int i = 0; i < 9; ++i)
        table += debugEntry(IMAGE_DEBUG_TYPE_VC_FEATURE, 20, kDataOffset);
    if (truncated) {
        const quint32 raw = quint32(kMaxDebugEntries + 1) * 28 + 0x200;
        builder.clearSections().addSection(".rdata", 0x1000, raw, (raw + 0x1FF) & ~0x1FFu, 0x400);
        builder.putBytesAtRva(0x1100, debugEntry(IMAGE_DEBUG_TYPE_UNKNOWN, 0, 0).repeated(kMaxDebugEntries + 1));
    } else {
        builder.putBytesAtRva(0x1100, table);
    }
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x1100, quint32(size));
    ImagePtr image = imageOf(builder.build());
    const DebugWalk walk = walkDebug(*image);
    QCOMPARE(walk.entries.size(), entries);
    QCOMPARE(walk.entriesOutsideFile, outside);
    QCOMPARE(walk.truncated, truncated);
    for (const DebugEntry& entry : walk.entries)
        QVERIFY(image->bytesAt(entry.offset, 28));
    // The fields of every entry read lie inside the file and are numbered.
    const QVector<HeaderField> last = debugEntryFields(*image, walk.entries.last().offset, entries - 1);
    QCOMPARE(last.size(), 8);
    QCOMPARE(last.last().id, QStringLiteral("Debug[%1].PointerToRawData").arg(entries - 1));
    QCOMPARE(last.last().offset, walk.entries.last().offset + 24);

    // Without entry 6, and with its RVA in no section.
    QVERIFY(!walkDebug(*imageOf(PeBuilder().build())).present);
    const DebugWalk nowhere =
        walkDebug(*imageOf(PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x9000, 28).build()));
    QVERIFY(nowhere.present);
    QCOMPARE(nowhere.directoryOffset, qint64(-1));
}

void TestDebugWalk::namesOfTypesAndFlags()
{
    QCOMPARE(debugTypeName(2), QStringLiteral("CODEVIEW"));
    QCOMPARE(debugTypeName(16), QStringLiteral("REPRO"));
    QCOMPARE(debugTypeName(20), QStringLiteral("EX_DLLCHARACTERISTICS"));
    QCOMPARE(debugTypeName(17), QStringLiteral("17"));
    QCOMPARE(exDllCharacteristicsNames(0x1 | 0x4 | 0x80 | 0x100),
             (QStringList{"CET_COMPAT", "CET_SET_CONTEXT_IP_VALIDATION_RELAXED_MODE", "HOTPATCH_COMPATIBLE", "0x100"}));
    QCOMPARE(pogoSignatureName(0x4C544347), QStringLiteral("LTCG"));
    QVERIFY(pogoSignatureName(0x12345678).isEmpty());

    // A POGO name that runs to the end of the data ends the records.
    const QByteArray pogo = le32(0x4C544347) + le32(0x1000) + le32(4) + QByteArray(0x80 - 12, 'n');
    ImagePtr image = withDebug(debugEntry(IMAGE_DEBUG_TYPE_POGO, 0x1000, kDataOffset), pogo);
    const DebugEntry entry = walkDebug(*image).entries[0];
    QCOMPARE(entry.data, DebugEntry::Cut);
    QCOMPARE(entry.pogo.size(), 1);
    QCOMPARE(entry.pogo[0].name.size(), 0x80 - 12);
}

// Both walks over the hostile corpus, where pefile reads the same entries
// and the same load configuration fields: every entry's type, size and
// pointer, the PDB 7.0 records, the fields the structure's Size covers.
void TestDebugWalk::hostileCorpusAgreesWithPefile()
{
    static const char script[] = R"(
import os, sys, uuid, pefile
rename = {"Reserved1": "DependentLoadFlags", "CodeIntegrityFlags": "CodeIntegrity.Flags",
          "CodeIntegrityCatalog": "CodeIntegrity.Catalog", "CodeIntegrityCatalogOffset": "CodeIntegrity.CatalogOffset",
          "CodeIntegrityReserved": "CodeIntegrity.Reserved"}
for name in sorted(os.listdir(sys.argv[1])):
    try:
        pe = pefile.PE(os.path.join(sys.argv[1], name))
    except Exception:
        continue
    for d in getattr(pe, "DIRECTORY_ENTRY_DEBUG", []):
        line = "%s D %x %x %x" % (name, d.struct.Type, d.struct.SizeOfData, d.struct.PointerToRawData)
        e = d.entry
        if e is not None and e.name == "CV_INFO_PDB70":
            guid = uuid.UUID(fields=(e.Signature_Data1, e.Signature_Data2, e.Signature_Data3, e.Signature_Data4,
                                     e.Signature_Data5, e.Signature_Data6_value))
            line += " {%s} %x %s" % (str(guid).upper(), e.Age, e.PdbFileName.split(b"\0")[0].decode("latin-1"))
        print(line)
    config = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
    if config:
        s = config.struct
        print("%s L %s" % (name, " ".join("%s=%x" % (rename.get(k[0], k[0]), getattr(s, k[0])) for k in s.__keys__)))
)";
    const QDir corpus(corpusDir());
    QVERIFY2(corpus.exists(), qPrintable(corpus.path()));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), corpus.path()});
    QVERIFY(python.waitForFinished(120000));
    if (python.exitCode() != 0)
        QFAIL(qPrintable(QStringLiteral("Debian's python3-pefile is not available: ") +
                         QString::fromLocal8Bit(python.readAllStandardError())));
    const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    QStringList ours;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        ImagePtr image(new PeImage(corpus.filePath(name)));
        if (!image->fileBuffer())
            continue;
        for (const DebugEntry& entry : walkDebug(*image).entries) {
            QString line = QStringLiteral("%1 D %2 %3 %4")
                               .arg(name)
                               .arg(entry.type, 0, 16)
                               .arg(entry.sizeOfData, 0, 16)
                               .arg(entry.pointerToRawData, 0, 16);
            if (entry.codeView && entry.codeView->known && entry.codeView->signature == "RSDS")
                line += QStringLiteral(" %1 %2 %3")
                            .arg(entry.codeView->guid)
                            .arg(entry.codeView->age, 0, 16)
                            .arg(QString::fromLatin1(entry.codeView->pdbPath));
            ours << line;
        }
        const LoadConfigWalk config = walkLoadConfig(*image);
        if (config.directoryOffset < 0)
            continue;
        QStringList fields;
        for (const HeaderField& field : loadConfigFields(*image, quint64(config.directoryOffset), config.coveredSize))
            fields << QStringLiteral("%1=%2")
                          .arg(field.id.mid(int(qstrlen("LoadConfig."))))
                          .arg(readFieldValue(*image, field), 0, 16);
        ours << QStringLiteral("%1 L %2").arg(name, fields.join(QLatin1Char(' ')));
    }
    QCOMPARE(ours, expected);
    // The corpus has both: a PDB 7.0 record and safe exception handlers.
    QVERIFY(!expected.filter(QStringLiteral(" D 2 ")).isEmpty());
    QVERIFY(!expected.filter(QStringLiteral("SEHandlerCount=2")).isEmpty());
}

QTEST_MAIN(TestDebugWalk)
#include "tst_debugwalk.moc"
