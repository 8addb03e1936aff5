/*
 * Tests the export directory page and the exported-function list, both over images that
 * exportImage lays out by hand and over real DLLs checked against pefile. Each test loads bytes
 * into a PeImage and hands it, with an optional status label, to a view through setImage. It then
 * calls rebuild and reads the resulting model. Pressing a row writes a field's size, offset and
 * row, or a function count, to the label. Edits on the directory page are written into the image's
 * file buffer, while edits on the function list stay in the model. The display switches are static
 * on TreeView and shared across tests, so SwitchReset turns them back off.
 */
#include "exportfuncview.h"
#include "exportview.h"
#include "filerangerole.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

// A name for the export table. ordinalIndex is the name's position in the address table, so with
// Base 1, index 2 stands for ordinal 3.
struct NamedExport {
    QByteArray name;
    quint16 ordinalIndex;
};

// A PE32 image with an export directory at RVA 0x1000 of its only section:
// address table at 0x1040, name table at 0x1100, ordinal table at 0x1180,
// strings from 0x1200. NumberOfFunctions is the table's length unless given.
QByteArray exportImage(quint32 base, const QVector<quint32>& addresses, const QVector<NamedExport>& names,
                       qint64 numberOfFunctions = -1)
{
    PeBuilder builder;
    builder.section(0).virtualSize = 0x1000;
    builder.section(0).sizeOfRawData = 0x1000;
    // Directory 0 is the export directory. Its 0x28 bytes hold the eleven fields whose offsets are
    // written below.
    builder.setDataDirectory(0, 0x1000, 0x28);
    builder.putRva32(0x1000 + 0x04, 0x5F5E1000); // TimeDateStamp
    builder.putRva16(0x1000 + 0x08, 5);          // MajorVersion
    builder.putRva32(0x1000 + 0x0C, 0x1300);     // Name
    builder.putRva32(0x1000 + 0x10, base);
    // A negative count means the table's own length. Callers pass 0 or 0xFFFFFFFF to make
    // NumberOfFunctions disagree with the addresses actually written.
    builder.putRva32(0x1000 + 0x14, numberOfFunctions < 0 ? quint32(addresses.size()) : quint32(numberOfFunctions));
    builder.putRva32(0x1000 + 0x18, quint32(names.size()));
    builder.putRva32(0x1000 + 0x1C, 0x1040);
    builder.putRva32(0x1000 + 0x20, 0x1100);
    builder.putRva32(0x1000 + 0x24, 0x1180);
    // Nine bytes: the name and its terminating zero.
    builder.putBytesAtRva(0x1300, QByteArray("demo.dll", 9));
    for (int i = 0; i < addresses.size(); ++i)
        builder.putRva32(0x1040 + 4 * i, addresses[i]);
    // Names are packed one after another from 0x1200. With Alpha and Gamma, Alpha takes 0x1200 to
    // 0x1205 and Gamma starts at 0x1206.
    quint32 stringRva = 0x1200;
    for (int p = 0; p < names.size(); ++p) {
        builder.putRva32(0x1100 + 4 * p, stringRva);
        // The ordinal table entry uses the same position p as the name pointer, which pairs each
        // name with its address-table index.
        builder.putRva16(0x1180 + 2 * p, names[p].ordinalIndex);
        builder.putBytesAtRva(stringRva, names[p].name + '\0');
        stringRva += names[p].name.size() + 1;
    }
    return builder.build();
}

// The model a view shows (TreeView's own `model` member hides the accessor).
QAbstractItemModel* modelOf(const QAbstractItemView& view)
{
    return view.model();
}

std::unique_ptr<PeImage> load(const QByteArray& bytes)
{
    // Null when fromBytes gives nothing or the image has no file buffer, so one QVERIFY(image)
    // covers both failures.
    std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes));
    return image && image->fileBuffer() ? std::move(image) : nullptr;
}

// "name|address|ordinal" for every row of the function list.
QStringList functionRows(const QAbstractItemModel* model)
{
    QStringList rows;
    // A null model gives an empty list rather than a crash.
    for (int r = 0; model && r < model->rowCount(); ++r)
        rows << QStringLiteral("%1|%2|%3")
                    .arg(model->index(r, 0).data().toString(), model->index(r, 1).data().toString(),
                         model->index(r, 2).data().toString());
    return rows;
}

// QCOMPARE returns from the test on failure, so resetting in a destructor is what keeps the static
// switches off for the tests that follow.
struct SwitchReset {
    ~SwitchReset()
    {
        TreeView::setShowPrefix(false);
        TreeView::setShowFullBytes(false);
        TreeView::setShowDecimal(false);
    }
};

} // namespace

class TestExportViews : public QObject {
    Q_OBJECT

private slots:
    void functionList_data();
    void functionList();
    void functionListHeadersAndTips();
    void functionListMatchesPefile_data();
    void functionListMatchesPefile();
    void rowsPastAGapStandForTheirEntry();
    void functionLabel();
    void functionListEditsStayInModel();
    void directoryRows();
    void directoryRowsUnderSwitches();
    void directoryEditWritesField();
    void noExportDirectory();
};

void TestExportViews::functionList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    // With Base 1, index 1 has no name and shows -. Each ordinal is Base plus its index: 1, 2 and
    // 3.
    QTest::newRow("ordinal-only functions are named -")
        << exportImage(1, {0x1111, 0x2222, 0x3333}, {{"Alpha", 0}, {"Gamma", 2}})
        << QStringList{"Alpha|1111|1", "-|2222|2", "Gamma|3333|3"};
    // A zero address is an unused ordinal: the functions behind it are
    // listed with their own ordinals.
    QTest::newRow("zero address skipped, not the end")
        << exportImage(1, {0x1111, 0x2222, 0, 0x4444}, {{"A", 0}, {"D", 3}})
        << QStringList{"A|1111|1", "-|2222|2", "D|4444|4"};
    // Only indices 1 and 4 hold addresses, giving ordinals 2 and 5. Unused and End point at zero
    // entries and vanish with them.
    QTest::newRow("zero addresses at the start, middle and end")
        << exportImage(1, {0, 0x1111, 0, 0, 0x2222, 0}, {{"Unused", 2}, {"Mid", 4}, {"End", 5}})
        << QStringList{"-|1111|2", "Mid|2222|5"};
    // A NumberOfFunctions of 0 lists nothing, however many names there are.
    QTest::newRow("no functions despite names") << exportImage(1, {0x1111}, {{"A", 0}}, 0) << QStringList{};
    QTest::newRow("first address zero") << exportImage(1, {0, 0x2222}, {{"A", 1}}) << QStringList{"A|2222|2"};
    QTest::newRow("every address zero") << exportImage(1, {0, 0, 0}, {{"A", 1}}) << QStringList{};
    // First and Second both claim index 0. Second sits later in the name table, so its name is the
    // one shown.
    QTest::newRow("highest name position wins")
        << exportImage(1, {0x1111, 0x2222}, {{"First", 0}, {"Other", 1}, {"Second", 0}})
        << QStringList{"Second|1111|1", "Other|2222|2"};
    // Ordinals are shown in hex too: Base 0x10 gives 10, 11 and 12.
    QTest::newRow("base 0x10") << exportImage(0x10, {0xA, 0xB, 0xC}, {}) << QStringList{"-|a|10", "-|b|11", "-|c|12"};
    // Index 7 points past a one-entry table and is dropped, while Real keeps its row.
    QTest::newRow("name index past the table is ignored")
        << exportImage(1, {0x1111}, {{"Stray", 7}, {"Real", 0}}) << QStringList{"Real|1111|1"};
    // NumberOfFunctions far beyond the file: the table runs to the end of
    // the file, and the non-zero bytes there (the name "demo.dll" at 0x1300,
    // entries 0xB0 and 0xB1) read as functions, as they would for the loader.
    QTest::newRow("huge count") << exportImage(1, {0x1111, 0x2222}, {}, 0xFFFFFFFF)
                                << QStringList{"-|1111|1", "-|2222|2", "-|6f6d6564|b1", "-|6c6c642e|b2"};
}

void TestExportViews::functionList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    auto image = load(bytes);
    QVERIFY(image);
    QLabel label;
    ExportFuncView view;
    view.setImage(image.get(), &label);
    view.rebuild();
    QCOMPARE(functionRows(modelOf(view)), expected);
    // A rebuild replaces the list rather than adding to it.
    view.rebuild();
    QCOMPARE(functionRows(modelOf(view)), expected);
}

void TestExportViews::functionListHeadersAndTips()
{
    auto image = load(exportImage(0x10, {0xA, 0xB, 0xC}, {{"Named", 2}}));
    QVERIFY(image);
    ExportFuncView view;
    // No label is given: the view must build without one.
    view.setImage(image.get(), nullptr);
    view.rebuild();
    const QAbstractItemModel* model = modelOf(view);
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("函数名"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("函数地址"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("函数序号"));
    // Base 0x10 and index 2 give ordinal 0x12, shown as 12 with its decimal 18 in the status tip.
    // The name's status tip is the name itself, and the address has none.
    QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("12"));
    QCOMPARE(model->index(2, 2).data(Qt::StatusTipRole).toString(), QStringLiteral("十进制: 18"));
    QCOMPARE(model->index(2, 0).data(Qt::StatusTipRole).toString(), QStringLiteral("Named"));
    QVERIFY(model->index(2, 1).data(Qt::StatusTipRole).isNull());
}

void TestExportViews::functionListMatchesPefile_data()
{
    QTest::addColumn<QString>("path");
    // Both exports DLLs leave ordinal 3 unused, before ordinals 4 to 7.
    QTest::newRow("exports32.dll") << fixturePath(QStringLiteral("exports32.dll"));
    QTest::newRow("exports64.dll") << fixturePath(QStringLiteral("exports64.dll"));
    QTest::newRow("forward32.dll") << fixturePath(QStringLiteral("forward32.dll"));
    QTest::newRow("forward64.dll") << fixturePath(QStringLiteral("forward64.dll"));
    // A real DLL with many unused ordinals, from the wine the tests use:
    // 191 functions among 420 entries.
    QTest::newRow("wine comctl32.dll") << QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/comctl32.dll");
    // Real runtime DLLs with hundreds of named exports, when the toolchain has them.
    for (const char* path : {"/usr/lib/gcc/i686-w64-mingw32/12-win32/libgcc_s_dw2-1.dll",
                             "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/libstdc++-6.dll"}) {
        // These rows are added only when the file exists, so a missing toolchain shrinks the data
        // set. The other paths must exist, as the QVERIFY2 below checks.
        if (QFileInfo::exists(QString::fromLatin1(path)))
            QTest::newRow(path) << QString::fromLatin1(path);
    }
}

// pefile lists every ordinal whose address table entry is not zero, and so
// does this list, one row each in ordinal order: the address, the forwarder
// and the name (the one at the highest name-table position, the last pefile
// gives) must agree.
void TestExportViews::functionListMatchesPefile()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    // fast_load skips the directories, and only the export one is parsed. Each symbol prints as
    // its ordinal, hex address, name and forwarder, with - for none.
    const char* script = R"(
import sys, pefile
pe = pefile.PE(sys.argv[1], fast_load=True)
pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_EXPORT']])
for s in pe.DIRECTORY_ENTRY_EXPORT.symbols:
    print('%d %x %s %s' % (s.ordinal, s.address, s.name.decode() if s.name else '-',
                           s.forwarder.decode() if s.forwarder else '-'))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // Allows up to two minutes for the larger DLLs.
    QVERIFY(python.waitForFinished(120000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // Ordinal order, as the address table has them.
    QMap<quint32, QString> addressOf;
    QHash<quint32, QString> nameOf;
    QHash<quint32, QString> forwarderOf;
    for (const QString& line : lines) {
        const QStringList parts = line.split(' ');
        const quint32 ordinal = parts[0].toUInt();
        addressOf.insert(ordinal, parts[1]);
        if (parts[3] != QLatin1String("-"))
            forwarderOf.insert(ordinal, parts[3]);
        if (parts[2] != QLatin1String("-"))
            nameOf.insert(ordinal, parts[2]);
    }

    auto image = load(readFile(path));
    QVERIFY(image);
    ExportFuncView view;
    view.setImage(image.get(), nullptr);
    view.rebuild();
    const QAbstractItemModel* model = modelOf(view);
    // One row per ordinal that pefile lists, so the view must drop exactly the ordinals whose
    // address is zero.
    QCOMPARE(model->rowCount(), addressOf.size());
    int row = 0;
    for (auto it = addressOf.cbegin(); it != addressOf.cend(); ++it, ++row) {
        const quint32 ordinal = it.key();
        // The ordinal column is compared as bare hex, like the address.
        QCOMPARE(model->index(row, 2).data().toString(), QString::number(ordinal, 16));
        QCOMPARE(model->index(row, 1).data().toString(), it.value());
        // A forwarder is named over its address; other addresses have no tip.
        const QString forwarder = forwarderOf.value(ordinal);
        QCOMPARE(model->index(row, 1).data(Qt::ToolTipRole).toString(),
                 forwarder.isEmpty() ? QString() : QStringLiteral("转发到 ") + forwarder);
        // Ordinals that pefile gives no name must show -.
        QCOMPARE(model->index(row, 0).data().toString(), nameOf.value(ordinal, QStringLiteral("-")));
    }
    // Requires at least one named export, so the name comparison above was not all dashes.
    QVERIFY(!nameOf.isEmpty());
}

// A row behind an unused ordinal stands for its own address table entry, and
// the label counts the functions listed.
void TestExportViews::rowsPastAGapStandForTheirEntry()
{
    // Indices 1 and 4 hold addresses, giving ordinals 2 and 5, and Last names index 4.
    const QByteArray bytes = exportImage(1, {0, 0x1111, 0, 0, 0x2222}, {{"Last", 4}});
    auto image = load(bytes);
    QVERIFY(image);
    QLabel label;
    ExportFuncView view;
    view.setImage(image.get(), &label);
    view.rebuild();
    const QAbstractItemModel* model = modelOf(view);
    QCOMPARE(functionRows(model), QStringList({"-|1111|2", "Last|2222|5"}));
    // The export directory's RVA 0x1000 lies at file 0x400, so the address table at RVA 0x1040
    // starts at file 0x440.
    const qint64 table = 0x400 + 0x40; // the address table's file offset
    // Index 1 is at table + 4 and index 4 at table + 16. Each row's range follows its own index,
    // not its row number, which would give +0 and +4.
    const qint64 entries[] = {table + 4, table + 16};
    for (int row = 0; row < 2; ++row) {
        FileRange range;
        QVERIFY(listedRange(model->index(row, 1), &range));
        QCOMPARE(range, (FileRange{quint64(entries[row]), 4}));
        // The bytes in that range, read little-endian, are the address the row shows.
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + entries[row]),
                 model->index(row, 1).data().toString().toUInt(nullptr, 16));
    }
    emit view.pressed(model->index(1, 0));
    // The label counts the two listed functions, not the five table entries, and gives the pressed
    // row, 1.
    QCOMPARE(label.text(), QStringLiteral("共2个函数   1行"));
}

void TestExportViews::functionLabel()
{
    // Uses 120 identical non-zero addresses and no names. Two rebuilds must still leave 120 rows.
    auto image = load(exportImage(1, QVector<quint32>(120, 0x1234), {}));
    QVERIFY(image);
    QLabel label;
    ExportFuncView view;
    view.setImage(image.get(), &label);
    view.rebuild();
    view.rebuild();
    QCOMPARE(modelOf(view)->rowCount(), 120);
    emit view.pressed(modelOf(view)->index(4, 1));
    // Pressing row 4 in the address column gives the same total and that row number.
    QCOMPARE(label.text(), QStringLiteral("共120个函数   4行"));
}

void TestExportViews::functionListEditsStayInModel()
{
    auto image = load(exportImage(1, {0x1111, 0x2222}, {{"A", 0}}));
    QVERIFY(image);
    // A copy of the whole file, taken before editing, to show that the edits leave it unchanged
    // byte for byte.
    const QByteArray before(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
    QLabel label;
    ExportFuncView view;
    view.setImage(image.get(), &label);
    view.rebuild();
    // setData accepts edits to both the address and the name, and the new text shows in the model.
    QVERIFY(modelOf(view)->setData(modelOf(view)->index(0, 1), QStringLiteral("9999")));
    QVERIFY(modelOf(view)->setData(modelOf(view)->index(0, 0), QStringLiteral("Renamed")));
    QCOMPARE(modelOf(view)->index(0, 1).data().toString(), QStringLiteral("9999"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize())), before);
    // Nothing reports a save here, unlike edits on the directory page.
    QVERIFY(label.text().isEmpty());
}

void TestExportViews::directoryRows()
{
    auto image = load(exportImage(1, {0x1111}, {{"A", 0}}));
    QVERIFY(image);
    QLabel label;
    ExportView view;
    view.setImage(image.get(), &label);
    view.rebuild();
    const QAbstractItemModel* model = modelOf(view);
    // The eleven directory fields in file order. Each has its value in hex and a note that is also
    // its status tip.
    const QStringList names = {"Characteristics",
                               "TimeDateStamp",
                               "MajorVersion",
                               "MinorVersion",
                               "Name",
                               "Base",
                               "NumberOfFunctions",
                               "NumberOfNames",
                               "AddressOfFunctions",
                               "AddressOfNames",
                               "AddressOfNameOrdinals"};
    const QStringList notes = {QStringLiteral("未使用"),
                               QStringLiteral("时间戳 (%1)").arg(PeImage::formatTimeStamp(0x5F5E1000)),
                               QStringLiteral("未使用"),
                               QStringLiteral("未使用"),
                               QStringLiteral("指向导出表文件名字符串(demo.dll)"),
                               QStringLiteral("导出函数的起始序号"),
                               QStringLiteral("所有导出函数的个数"),
                               QStringLiteral("以函数名导出的函数的个数"),
                               QStringLiteral("导出函数地址表RVA"),
                               QStringLiteral("导出函数名称表RVA"),
                               QStringLiteral("导出函数序号表RVA")};
    const QStringList values = {"0", "5f5e1000", "5", "0", "1300", "1", "1", "1", "1040", "1100", "1180"};
    QCOMPARE(model->rowCount(), names.size());
    for (int r = 0; r < names.size(); ++r) {
        QCOMPARE(model->index(r, 0).data().toString(), names[r]);
        QCOMPARE(model->index(r, 1).data().toString(), values[r]);
        QCOMPARE(model->index(r, 2).data().toString(), notes[r]);
        QCOMPARE(model->index(r, 0).data(Qt::StatusTipRole).toString(), notes[r]);
    }
    // The label reports each field's width and place in the file.
    const int directoryOffset = 0x400;
    // Field offsets from the directory's start, with their widths. Only MajorVersion and
    // MinorVersion are 2 bytes. For example, row 4, Name, reports 4 bytes at 0x400 + 0xC = 0x40c.
    const int offsets[] = {0, 4, 8, 0xA, 0xC, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24};
    const int sizes[] = {4, 4, 2, 2, 4, 4, 4, 4, 4, 4, 4};
    for (int r = 0; r < names.size(); ++r) {
        emit view.pressed(model->index(r, 1));
        QCOMPARE(
            label.text(),
            QStringLiteral("%1字节   偏移: %2   %3行").arg(sizes[r]).arg(directoryOffset + offsets[r], 0, 16).arg(r));
    }
}

void TestExportViews::directoryRowsUnderSwitches()
{
    // Declared first, so it resets the switches even when a comparison below fails.
    SwitchReset reset;
    auto image = load(exportImage(1, {0x1111}, {}));
    QVERIFY(image);
    ExportView view;
    view.setImage(image.get(), nullptr);
    TreeView::setShowFullBytes(true);
    view.rebuild();
    // Full bytes pads each value to its field's width: 8 digits for the 4-byte Characteristics,
    // and 4 for the 5 in the 2-byte MajorVersion.
    QCOMPARE(modelOf(view)->index(0, 1).data().toString(), QStringLiteral("00000000"));
    QCOMPARE(modelOf(view)->index(2, 1).data().toString(), QStringLiteral("0005"));
    TreeView::setShowPrefix(true);
    TreeView::setShowDecimal(true);
    view.rebuild();
    // With prefix and decimal on, Name's 0x1300 is 4864 in decimal, and the expected text has
    // those digits padded to eight behind the prefix.
    QCOMPARE(modelOf(view)->index(4, 1).data().toString(), QStringLiteral("0x00004864"));
}

void TestExportViews::directoryEditWritesField()
{
    auto image = load(exportImage(1, {0x1111}, {}));
    QVERIFY(image);
    QLabel label;
    ExportView view;
    view.setImage(image.get(), &label);
    view.rebuild();
    QAbstractItemModel* model = modelOf(view);
    // AddressOfNames lies 0x20 into the directory at file 0x400.
    const int addressOfNames = 0x400 + 0x20;

    // The 0x prefix is accepted, and 0x2000 is written as its four little-endian bytes.
    QVERIFY(model->setData(model->index(9, 1), QStringLiteral("0x2000")));
    QCOMPARE(label.text(), QStringLiteral("保存成功"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image->fileBuffer()) + addressOfNames, 4),
             QByteArray("\x00\x20\x00\x00", 4));

    // 0x1ffff does not fit the 2-byte MajorVersion, so the edit is refused and the field keeps 5.
    QVERIFY(model->setData(model->index(2, 1), QStringLiteral("1ffff")));
    QCOMPARE(label.text(), QStringLiteral("超出范围 概不保存"));
    QCOMPARE(image->exportDirectory()->MajorVersion, quint16(5));

    // The function list follows the edit only after its own rebuild.
    QVERIFY(model->setData(model->index(8, 1), QStringLiteral("1044")));
    // AddressOfFunctions now points at 0x1044, whose one entry was never written and reads as
    // zero. A zero address is skipped, so the rebuilt list is empty.
    ExportFuncView functions;
    functions.setImage(image.get(), nullptr);
    functions.rebuild();
    QCOMPARE(functionRows(modelOf(functions)), QStringList{});
}

void TestExportViews::noExportDirectory()
{
    // PeBuilder() with no export directory set leaves both views without rows.
    auto image = load(PeBuilder().build());
    QVERIFY(image);
    QLabel label;
    // Preset text that must survive both rebuilds, showing that neither view writes the label when
    // there is nothing to show.
    label.setText(QStringLiteral("untouched"));
    ExportView directory;
    ExportFuncView functions;
    directory.setImage(image.get(), &label);
    functions.setImage(image.get(), &label);
    directory.rebuild();
    functions.rebuild();
    QCOMPARE(modelOf(directory)->rowCount(), 0);
    QCOMPARE(modelOf(functions)->rowCount(), 0);
    QCOMPARE(label.text(), QStringLiteral("untouched"));
}

QTEST_MAIN(TestExportViews)
#include "tst_exportviews.moc"
