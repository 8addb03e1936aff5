// The export walk and the DLL listing the import dialog offers: zero entries
// of the address table are unused ordinals between functions, not its end.
// Crafted tables with zero entries at the start, middle and end; the limit;
// real DLLs with gaps against Debian's pefile; and wine resolving the
// functions behind a gap.

#include "edittestsupport.h"
#include "exportwalk.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"
#include "walklimits.h"
#include "winerunner.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QtTest>

namespace {

struct NamedExport {
    QByteArray name;
    quint16 index; // the name's ordinal table entry
};

// A PE32 DLL whose export directory is at RVA 0x1000 of a section large
// enough for `addresses`: the address table at 0x1040, names and their
// ordinals after it, strings last.
QByteArray exportingDll(quint32 base, const QVector<quint32>& addresses, const QVector<NamedExport>& names,
                        qint64 numberOfFunctions = -1)
{
    const quint32 functionsRva = 0x1040;
    const quint32 namesRva = functionsRva + 4 * quint32(addresses.size());
    const quint32 ordinalsRva = namesRva + 4 * quint32(names.size());
    quint32 stringRva = ordinalsRva + 2 * quint32(names.size()) + 0x10;
    const quint32 size = (stringRva - 0x1000 + 0x100 * quint32(names.size() + 1) + 0xFFF) & ~0xFFFu;
    PeBuilder builder;
    builder.section(0).virtualSize = size;
    builder.section(0).sizeOfRawData = size;
    builder.setFileCharacteristics(0x2102); // executable, 32-bit, DLL
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXPORT, 0x1000, 0x28);
    builder.putRva32(0x1000 + 0x10, base);
    builder.putRva32(0x1000 + 0x14, numberOfFunctions < 0 ? quint32(addresses.size()) : quint32(numberOfFunctions));
    builder.putRva32(0x1000 + 0x18, quint32(names.size()));
    builder.putRva32(0x1000 + 0x1C, functionsRva);
    builder.putRva32(0x1000 + 0x20, namesRva);
    builder.putRva32(0x1000 + 0x24, ordinalsRva);
    QByteArray table;
    for (const quint32 address : addresses)
        table += le32(address);
    builder.putBytesAtRva(functionsRva, table);
    for (int p = 0; p < names.size(); ++p) {
        builder.putRva32(namesRva + 4 * quint32(p), stringRva);
        builder.putRva16(ordinalsRva + 2 * quint32(p), names[p].index);
        builder.putBytesAtRva(stringRva, names[p].name + '\0');
        stringRva += quint32(names[p].name.size()) + 1;
    }
    return builder.build();
}

// "index ordinal address name" of every listed function, in hexadecimal.
QStringList functionsOf(const ExportWalk& walk)
{
    QStringList rows;
    for (const ExportedFunction& function : walk.functions)
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(function.index, 0, 16)
                    .arg(function.ordinal, 0, 16)
                    .arg(function.address, 0, 16)
                    .arg(function.name);
    return rows;
}

// pefile's exports of `path`, one per ordinal: its address and the name at
// the highest name-table position that refers to it (pefile lists named
// exports in name-table order, so the last one seen), or "-".
struct OracleExport {
    quint32 address = 0;
    QString name = QStringLiteral("-");
};

bool pefileExports(const QString& path, QMap<quint32, OracleExport>* exports)
{
    static const char script[] = R"(
import sys, pefile
pe = pefile.PE(sys.argv[1], fast_load=True)
pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_EXPORT']])
for s in pe.DIRECTORY_ENTRY_EXPORT.symbols:
    print('%d %x %s' % (s.ordinal, s.address, s.name.decode() if s.name else '-'))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return false;
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(' ');
        if (parts.size() != 3)
            return false;
        OracleExport& entry = (*exports)[parts[0].toUInt()];
        entry.address = parts[1].toUInt(nullptr, 16);
        if (parts[2] != QLatin1String("-"))
            entry.name = parts[2];
    }
    return !exports->isEmpty();
}

const QString wineDlls = QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/");

} // namespace

class TestExportWalk : public QObject {
    Q_OBJECT
private slots:
    void zeroEntriesAreSkipped_data();
    void zeroEntriesAreSkipped();
    void limitCountsEntries_data();
    void limitCountsEntries();
    void listingMatchesPefile_data();
    void listingMatchesPefile();
    void loaderResolvesFunctionsPastTheGap();
};

void TestExportWalk::zeroEntriesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("dll");
    QTest::addColumn<QStringList>("functions"); // index ordinal address name
    QTest::addColumn<QStringList>("listing");

    // Zero at the start, two in the middle and one at the end; names that
    // point at zero entries name nothing.
    QTest::newRow("zeros at the start, middle and end")
        << exportingDll(5, {0, 0x1111, 0, 0, 0x2222, 0x3333, 0}, {{"Dead", 3}, {"Mid", 4}, {"Tail", 6}})
        << QStringList{"1 6 1111 -", "4 9 2222 Mid", "5 a 3333 -"} << QStringList{"6", "Mid", "a"};
    QTest::newRow("one gap, named on both sides")
        << exportingDll(1, {0x1111, 0x2222, 0, 0x4444}, {{"A", 0}, {"D", 3}})
        << QStringList{"0 1 1111 A", "1 2 2222 -", "3 4 4444 D"} << QStringList{"A", "2", "D"};
    QTest::newRow("a long run of zeros") << exportingDll(1, QVector<quint32>(1000, 0) << 0x5555, {{"Far", 1000}})
                                         << QStringList{"3e8 3e9 5555 Far"} << QStringList{"Far"};
    QTest::newRow("only zeros") << exportingDll(1, {0, 0, 0}, {{"A", 1}}) << QStringList{} << QStringList{};
    QTest::newRow("no gap") << exportingDll(0x10, {0xA, 0xB}, {{"B", 1}}) << QStringList{"0 10 a -", "1 11 b B"}
                            << QStringList{"10", "B"};
    // NumberOfFunctions says less than the table holds: the entries past it
    // are no functions.
    QTest::newRow("count before the last entries")
        << exportingDll(1, {0, 0x1111, 0x2222}, {}, 2) << QStringList{"1 2 1111 -"} << QStringList{"2"};
}

void TestExportWalk::zeroEntriesAreSkipped()
{
    QFETCH(QByteArray, dll);
    QFETCH(QStringList, functions);
    QFETCH(QStringList, listing);
    const ImagePtr image = imageOf(dll);
    QVERIFY(image->fileBuffer() && image->exportDirectory());
    const ExportWalk walk = walkExports(*image);
    QCOMPARE(functionsOf(walk), functions);
    QVERIFY(!walk.truncated);
    // Each function's entry is where its index says.
    for (const ExportedFunction& function : walk.functions)
        QCOMPARE(u32At(dll, walk.functionsOffset + 4 * qint64(function.index)), function.address);

    // The import dialog's list and its names, in the same order.
    QCOMPARE(image->exportListing(), listing);
    QStringList names;
    for (const ExportedFunction& function : walk.functions) {
        if (function.hasName)
            names << function.name;
    }
    QCOMPARE(image->exportedNames(), names);

    // What the loader resolves against: the same ordinals and names.
    const ExportedSet exported = exportedSet(*image);
    QSet<quint32> ordinals;
    for (const ExportedFunction& function : walk.functions)
        ordinals.insert(function.ordinal);
    QCOMPARE(exported.ordinals, ordinals);
    QSet<QByteArray> exportedNames;
    for (const QString& name : names)
        exportedNames.insert(name.toUtf8());
    QCOMPARE(exported.names, exportedNames);
}

void TestExportWalk::limitCountsEntries_data()
{
    QTest::addColumn<int>("functionAt"); // index of a function past the limit; -1 for none
    QTest::addColumn<bool>("truncated");
    QTest::newRow("only zeros past the limit") << -1 << false;
    QTest::newRow("a function past the limit") << kMaxExportedFunctions + 50 << true;
    QTest::newRow("a function at the last entry within it") << kMaxExportedFunctions - 1 << false;
}

// The limit bounds the entries read, not the functions listed, so a table of
// zeros costs no more than a full one; only a function past it cuts the list.
void TestExportWalk::limitCountsEntries()
{
    QFETCH(int, functionAt);
    QFETCH(bool, truncated);
    QVector<quint32> addresses(kMaxExportedFunctions + 100, 0);
    addresses[1] = 0x1111;
    if (functionAt >= 0)
        addresses[functionAt] = 0x2222;
    const ImagePtr image = imageOf(exportingDll(1, addresses, {}));
    QVERIFY(image->fileBuffer());
    const ExportWalk walk = walkExports(*image);
    QCOMPARE(walk.truncated, truncated);
    QStringList expected{"1 2 1111 -"};
    if (functionAt >= 0 && functionAt < kMaxExportedFunctions)
        expected << QStringLiteral("%1 %2 2222 -").arg(functionAt, 0, 16).arg(functionAt + 1, 0, 16);
    QCOMPARE(functionsOf(walk), expected);
}

void TestExportWalk::listingMatchesPefile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("gap"); // some function lies behind a zero entry
    QTest::newRow("exports32.dll") << fixturePath(QStringLiteral("exports32.dll")) << true;
    QTest::newRow("exports64.dll") << fixturePath(QStringLiteral("exports64.dll")) << true;
    QTest::newRow("forward64.dll") << fixturePath(QStringLiteral("forward64.dll")) << false;
    // Wine's own DLLs, installed with the wine the tests use: comctl32 has
    // 191 functions among 420 entries, nddeapi 28 among 114.
    QTest::newRow("wine comctl32.dll") << wineDlls + QStringLiteral("comctl32.dll") << true;
    QTest::newRow("wine nddeapi.dll") << wineDlls + QStringLiteral("nddeapi.dll") << true;
}

// pefile lists every ordinal whose entry is not zero; so does the walk, with
// the same address and name, and the import dialog's listing follows it.
void TestExportWalk::listingMatchesPefile()
{
    QFETCH(QString, path);
    QFETCH(bool, gap);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QMap<quint32, OracleExport> oracle;
    QVERIFY2(pefileExports(path, &oracle), "pefile gave no answer");

    const ImagePtr image = imageOf(readFile(path));
    QVERIFY(image->fileBuffer() && image->exportDirectory());
    const ExportWalk walk = walkExports(*image);
    QVERIFY(!walk.truncated);
    QStringList ours;
    for (const ExportedFunction& function : walk.functions)
        ours << QStringLiteral("%1 %2 %3").arg(function.ordinal).arg(function.address, 0, 16).arg(function.name);
    QStringList expected;
    QStringList listing;
    QStringList names;
    for (auto it = oracle.cbegin(); it != oracle.cend(); ++it) {
        expected << QStringLiteral("%1 %2 %3").arg(it.key()).arg(it->address, 0, 16).arg(it->name);
        const bool named = it->name != QLatin1String("-");
        listing << (named ? it->name : QString::number(it.key(), 16));
        if (named)
            names << it->name;
    }
    QCOMPARE(ours, expected);
    QCOMPARE(image->exportListing(), listing);
    QCOMPARE(image->exportedNames(), names);

    bool pastAGap = false;
    for (int row = 0; row < walk.functions.size(); ++row)
        pastAGap = pastAGap || walk.functions[row].index != quint32(row);
    QCOMPARE(pastAGap, gap);
}

// useexports64.exe imports ExpMul by name and ExpSecret by ordinal 7, both
// behind the zero entry of ordinal 3: the loader resolves them, and the
// listing offers them.
void TestExportWalk::loaderResolvesFunctionsPastTheGap()
{
    QVERIFY2(wineAvailable(), "wine is not installed");
    const WineResult run = runUnderWine(fixturePath(QStringLiteral("useexports64.exe")));
    QVERIFY(run.started);
    QCOMPARE(run.output, QStringLiteral("add=5 mul=20 hidden=42 secret=1234\n"));
    QCOMPARE(run.exitCode, 0);

    const ImagePtr dll = imageOf(readFile(fixturePath(QStringLiteral("exports64.dll"))));
    QVERIFY(dll->fileBuffer());
    const QStringList listing = dll->exportListing();
    QVERIFY2(listing.contains(QStringLiteral("ExpMul")), qPrintable(listing.join(' ')));
    QVERIFY2(listing.contains(QStringLiteral("7")), qPrintable(listing.join(' ')));
    QVERIFY(dll->exportedNames().contains(QStringLiteral("ExpMul")));
}

QTEST_GUILESS_MAIN(TestExportWalk)
#include "tst_exportwalk.moc"
