/*
 * Tests the import-descriptor page and the IAT page against synthetic PE32 and PE32+ images built
 * with PeBuilder, and against real fixture executables read by pefile. Each page is wired as the
 * main window does it: a label, a companion QTableView and the view itself, given an image and
 * then rebuilt. Pressing a DLL row fills the companion table with its thunks, and the label
 * reports counts or field positions. The tests check the tree and table texts, how the display
 * switches apply, edits written back into the file buffer, context menus and header layout.
 */
#include "fixtures.h"
#include "iatview.h"
#include "importview.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Hint/name entries every synthetic image carries.
constexpr quint32 sleepRva = 0x2800; // hint 0, "Sleep"
// The tests use both hint/name entries as name RVAs in thunks, so their text is checked against
// these hints and names.
constexpr quint32 exitRva = 0x2810;  // hint 0x1234, "ExitProcess"

// One import descriptor to build. With noOriginalFirstThunk set, the descriptor's
// OriginalFirstThunk is left as 0 while its name and IAT are still written.
struct DllImports {
    QByteArray name;
    QVector<quint64> thunks;
    bool noOriginalFirstThunk = false;
    quint32 timeStamp = 0;
};

// Name table of descriptor d, 0x100 bytes apart; for example d = 1 gives 0x1500.
quint32 originalFirstThunkOf(int d)
{
    return 0x1400 + 0x100 * d;
}
// IAT of descriptor d, 0x100 bytes apart; d = 1 gives 0x1D00, the value the tests expect for a
// second DLL's FirstThunk.
quint32 firstThunkOf(int d)
{
    return 0x1C00 + 0x100 * d;
}

// One section at RVA 0x1000 (file offset 0x400, 0x2000 bytes): descriptors
// at 0x1000, names from 0x1100, name tables from 0x1400, IATs from 0x1C00.
// The IATs hold the same entries as the name tables, as in an unbound file.
QByteArray importImage(PeBuilder::Format format, const QVector<DllImports>& dlls)
{
    PeBuilder builder(format);
    builder.section(0).virtualSize = 0x2000;
    builder.section(0).sizeOfRawData = 0x2000;
    // Directory 1 is the import table; its size counts one extra 20-byte descriptor after the
    // DLLs, the usual terminator of the descriptor array.
    builder.setDataDirectory(1, 0x1000, 20 * (dlls.size() + 1));
    const int entrySize = format == PeBuilder::Format::Pe32 ? 4 : 8;
    for (int d = 0; d < dlls.size(); ++d) {
        const DllImports& dll = dlls[d];
        // IMAGE_IMPORT_DESCRIPTOR layout: OriginalFirstThunk at +0, TimeDateStamp at +4,
        // ForwarderChain at +8 (never written here), Name at +12, FirstThunk at +16.
        const quint32 descriptor = 0x1000 + 20 * d;
        builder.putRva32(descriptor, dll.noOriginalFirstThunk ? 0 : originalFirstThunkOf(d));
        builder.putRva32(descriptor + 4, dll.timeStamp);
        // Names are 0x20 apart, so a DLL name plus its terminator must fit in 32 bytes or it runs
        // into the next one.
        builder.putRva32(descriptor + 12, 0x1100 + 0x20 * d);
        builder.putRva32(descriptor + 16, firstThunkOf(d));
        builder.putBytesAtRva(0x1100 + 0x20 * d, dll.name + '\0');
        for (int k = 0; k < dll.thunks.size(); ++k) {
            // Each thunk goes into both the name table and the IAT, so the two tables hold equal
            // values, as in an unbound file.
            for (quint32 table : {originalFirstThunkOf(d), firstThunkOf(d)}) {
                if (entrySize == 4)
                    builder.putRva32(table + 4 * k, quint32(dll.thunks[k]));
                else
                    builder.putRva64(table + 8 * k, dll.thunks[k]);
            }
        }
    }
    builder.putRva16(sleepRva, 0);
    // The length 6 includes the terminating NUL after the 16-bit hint.
    builder.putBytesAtRva(sleepRva + 2, QByteArray("Sleep", 6));
    builder.putRva16(exitRva, 0x1234);
    builder.putBytesAtRva(exitRva + 2, QByteArray("ExitProcess", 12));
    return builder.build();
}

// The model a view shows (TreeView's own `model` member hides the accessor).
QAbstractItemModel* modelOf(const QAbstractItemView& view)
{
    return view.model();
}

std::unique_ptr<PeImage> load(const QByteArray& bytes)
{
    std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes));
    // Null when parsing fails or no file buffer exists, so a single QVERIFY(image) catches both
    // cases.
    return image && image->fileBuffer() ? std::move(image) : nullptr;
}

QStringList rowTexts(const QAbstractItemModel* model, int firstColumn, int lastColumn,
                     const QModelIndex& parent = QModelIndex())
{
    QStringList rows;
    // A null model yields an empty list rather than a crash, which lets tests compare an absent
    // table as empty.
    for (int r = 0; model && r < model->rowCount(parent); ++r) {
        QStringList cells;
        for (int c = firstColumn; c <= lastColumn; ++c)
            cells << model->index(r, c, parent).data().toString();
        // Cells are joined with '|', so one row reads like "a.dll|1c00".
        rows << cells.join('|');
    }
    return rows;
}

QStringList topLevelTexts(const QAbstractItemModel* model)
{
    return rowTexts(model, 0, 0);
}

// The import page and its thunk table, as the main window wires them.
struct ImportPage {
    QLabel label;
    QTableView table;
    ImportView view;
    // Order matters: the image and label go in before the companion table, and rebuild runs last
    // to fill the tree.
    explicit ImportPage(PeImage* image)
    {
        view.setImage(image, &label);
        view.setCompanionView(&table);
        view.rebuild();
    }
    QAbstractItemModel* tree() const { return modelOf(view); }
    QModelIndex dll(int d) const { return tree()->index(d, 0); }
    // Child row j (a descriptor field) under DLL row d, in the given column: 0 field name, 1
    // value, 2 note.
    QModelIndex field(int d, int j, int column) const { return tree()->index(j, column, dll(d)); }
    // Emits the view's pressed signal directly, without simulating a mouse click.
    void press(const QModelIndex& index) { emit view.pressed(index); }
};

struct IatPage {
    QLabel label;
    QTableView table;
    IATView view;
    explicit IatPage(PeImage* image)
    {
        view.setImage(image, &label);
        view.setCompanionView(&table);
        view.rebuild();
    }
};

// Scoped guard: resets the static display switches on scope exit, even when a failed check returns
// early, so later tests start from the defaults.
struct SwitchReset {
    ~SwitchReset()
    {
        TreeView::setShowPrefix(false);
        TreeView::setShowFullBytes(false);
        TreeView::setShowDecimal(false);
    }
};

struct MenuLog {
    int opened = 0;
    // Cleared at every timeout that finds a menu, so it holds only the most recent menu.
    QStringList actions; // of the last menu; "|" for a separator
};

// Runs `trigger`; every context menu it opens is recorded, the action named
// `choose` (if any) is triggered, and the menu is closed.
MenuLog runMenus(const std::function<void()>& trigger, const QString& choose = QString())
{
    MenuLog log;
    QTimer timer;
    // A zero-interval timer fires only while an event loop runs inside trigger; a timeout that
    // finds no active popup returns at once.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        ++log.opened;
        log.actions.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            log.actions << (action->isSeparator() ? QStringLiteral("|") : action->text());
            // With choose empty, no action is triggered and the menu is only recorded and closed.
            if (!choose.isEmpty() && action->text() == choose)
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        // Closing the menu ends its loop so trigger can return.
        menu->close();
    });
    timer.start();
    trigger();
    // Stopped before returning, because the lambda captures log and choose by reference.
    timer.stop();
    return log;
}

} // namespace

// Each slot builds its own image and pages, so the tests do not depend on their order.
class TestImportView : public QObject {
    Q_OBJECT

private slots:
    void descriptorTree();
    void walkEndsAtMissingOriginalFirstThunk();
    void thunkEntries_data();
    void thunkEntries();
    void thunkAddressesAndLayout();
    void thunkTextsUnderFullBytes();
    void emptyNameTable();
    void childPressReportsField();
    void edits_data();
    void edits();
    void editsOutsideValueColumnWriteNothing();
    void realImportsMatchPefile_data();
    void realImportsMatchPefile();
    void menus();
    void iatPeFormats_data();
    void iatPeFormats();
};

void TestImportView::descriptorTree()
{
    // The first descriptor's TimeDateStamp is 0xFFFFFFFF, which the TimeDateStamp note formats
    // through PeImage::formatTimeStamp.
    auto image = load(importImage(PeBuilder::Format::Pe32,
                                  {{"kernel32.dll", {sleepRva}, false, 0xFFFFFFFF}, {"user32.dll", {exitRva}}}));
    QVERIFY(image);
    ImportPage page(image.get());
    QAbstractItemModel* tree = page.tree();
    QCOMPARE(topLevelTexts(tree), (QStringList{"kernel32.dll", "user32.dll"}));
    QCOMPARE(tree->columnCount(), 3);
    // Top-level DLL rows are read-only in every column, and their value column is empty.
    for (int c = 0; c < 3; ++c)
        QVERIFY(!(tree->flags(tree->index(0, c)) & Qt::ItemIsEditable));
    QVERIFY(tree->index(0, 1).data().toString().isEmpty());

    // Child values come from importImage: OriginalFirstThunk 0x1400 and FirstThunk 0x1C00 for d =
    // 0, Name 0x1100 + 0x20 * 0, ForwarderChain 0 as built.
    QCOMPARE(rowTexts(tree, 0, 2, page.dll(0)),
             (QStringList{
                 QStringLiteral("OriginalFirstThunk    |1400|RVA 指向IMAGE_THUNK_DATA结构数组"),
                 QStringLiteral("TimeDateStamp    |ffffffff|时间戳: %1 (如果为0则代表IAT需要修复 -1 则代表不需要修复)")
                     .arg(PeImage::formatTimeStamp(0xFFFFFFFF)),
                 QStringLiteral("ForwarderChain    |0| "), QStringLiteral("Name    |1100|kernel32.dll"),
                 QStringLiteral("FirstThunk    |1c00|RVA 加载后指向IAT表")}));
    // For each of the five fields the note text doubles as status tip on the name and value cells,
    // and only the value cell must be editable.
    for (int j = 0; j < 5; ++j) {
        const QString note = page.field(0, j, 2).data().toString();
        QCOMPARE(page.field(0, j, 0).data(Qt::StatusTipRole).toString(), note);
        QCOMPARE(page.field(0, j, 1).data(Qt::StatusTipRole).toString(), note);
        QVERIFY(page.field(0, j, 1).flags() & Qt::ItemIsEditable);
    }
    // Row 4 of the second DLL is its FirstThunk: firstThunkOf(1) = 0x1D00.
    QCOMPARE(page.field(1, 4, 1).data().toString(), QStringLiteral("1d00"));
    QCOMPARE(page.view.header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
}

// A descriptor with Name and FirstThunk but no OriginalFirstThunk ends the
// pages' run: it and every descriptor behind it are hidden, on the import
// page and on the IAT page alike.
void TestImportView::walkEndsAtMissingOriginalFirstThunk()
{
    // c.dll has no OriginalFirstThunk, so a.dll and b.dll are listed while c.dll and d.dll are
    // hidden.
    auto image = load(importImage(
        PeBuilder::Format::Pe32,
        {{"a.dll", {sleepRva}}, {"b.dll", {sleepRva}}, {"c.dll", {sleepRva}, true}, {"d.dll", {sleepRva}}}));
    QVERIFY(image);
    ImportPage imports(image.get());
    IatPage iat(image.get());
    QCOMPARE(topLevelTexts(imports.tree()), (QStringList{"a.dll", "b.dll"}));
    // The IAT page's second column is each DLL's FirstThunk: 0x1C00 and 0x1D00.
    QCOMPARE(rowTexts(modelOf(iat.view), 0, 1), (QStringList{"a.dll|1c00", "b.dll|1d00"}));
}

void TestImportView::thunkEntries_data()
{
    QTest::addColumn<bool>("pe32Plus");
    QTest::addColumn<quint64>("entry");
    QTest::addColumn<QString>("expected"); // Thunk Value|Hint|Origianl|API Name
    QTest::addColumn<QString>("ordinalTip");

    // For 0x2810 the table shows hint 0x1234 and the name ExitProcess with the ordinal cell empty;
    // hint and name carry two trailing spaces.
    QTest::newRow("PE32 by name") << false << quint64(exitRva) << "2810|1234  ||ExitProcess  "
                                  << "";
    QTest::newRow("PE32 hint 0") << false << quint64(sleepRva) << "2800|0  ||Sleep  "
                                 << "";
    // Bit 31 marks an ordinal in PE32; the ordinal is the low 16 bits, 0x80008001 giving 0x8001,
    // which is 32769 in the decimal status tip.
    QTest::newRow("PE32 ordinal keeps 16 bits") << false << quint64(0x80008001) << "80008001||8001|"
                                                << "十进制: 32769";
    QTest::newRow("PE32 ordinal 4") << false << quint64(0x80000004) << "80000004||4|"
                                    << "十进制: 4";
    // 0x7FFF0000 lies outside the section (RVA 0x1000 to 0x3000), so hint, ordinal and name stay
    // empty.
    QTest::newRow("PE32 name RVA in no section") << false << quint64(0x7FFF0000) << "7fff0000|||"
                                                 << "";
    QTest::newRow("PE32+ by name") << true << quint64(sleepRva) << "2800|0  ||Sleep  "
                                   << "";
    // Bit 31 alone is no ordinal flag in PE32+: the low half is a name RVA
    // (here one in no section).
    QTest::newRow("PE32+ bit 31 only") << true << quint64(0x80000000u | exitRva) << "80002810|||"
                                       << "";
    // In PE32+ the ordinal flag is bit 63; 0x8000000080008001 still yields only the low 16 bits,
    // 0x8001.
    QTest::newRow("PE32+ ordinal") << true << quint64(0x8000000000000007ull) << "8000000000000007||7|"
                                   << "十进制: 7";
    QTest::newRow("PE32+ ordinal bits 31 15 0") << true << quint64(0x8000000080008001ull) << "8000000080008001||8001|"
                                                << "十进制: 32769";
}

void TestImportView::thunkEntries()
{
    QFETCH(bool, pe32Plus);
    QFETCH(quint64, entry);
    QFETCH(QString, expected);
    QFETCH(QString, ordinalTip);
    auto image =
        load(importImage(pe32Plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32, {{"x.dll", {entry}}}));
    QVERIFY(image);
    ImportPage page(image.get());
    page.press(page.dll(0));
    const QAbstractItemModel* thunks = page.table.model();
    // Columns 2 to 5 are Thunk Value, Hint, ordinal and API Name; the ordinal cell's status tip
    // carries the decimal ordinal.
    QCOMPARE(rowTexts(thunks, 2, 5), QStringList{expected});
    QCOMPARE(thunks->index(0, 4).data(Qt::StatusTipRole).toString(), ordinalTip);
    // The label counts one descriptor and one thunk.
    QCOMPARE(page.label.text(), QStringLiteral("[导入表]数目:1  [Thunks]数目:1"));
}

void TestImportView::thunkAddressesAndLayout()
{
    auto image = load(importImage(PeBuilder::Format::Pe32Plus,
                                  {{"a.dll", {sleepRva}}, {"b.dll", {sleepRva, exitRva, 0x8000000000000002ull}}}));
    QVERIFY(image);
    ImportPage page(image.get());
    page.table.resize(1000, 300);
    // A press on column 2 of a top-level row still selects that DLL.
    page.press(page.tree()->index(1, 2));
    const QAbstractItemModel* thunks = page.table.model();
    QStringList labels;
    for (int c = 0; c < thunks->columnCount(); ++c)
        labels << thunks->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(labels, (QStringList{"Thunk RVA", "FirstThunk RVA", "Thunk Value", "Hint", "Origianl", "API Name"}));
    // PE32+ thunks are 8 bytes, so the name table rows go 0x1500, 0x1508, 0x1510 and the IAT rows
    // 0x1D00, 0x1D08, 0x1D10.
    QCOMPARE(rowTexts(thunks, 0, 1), (QStringList{"1500|1d00", "1508|1d08", "1510|1d10"}));
    // The IAT's file offset: 0x1D00 lies 0xD00 into the section at 0x400.
    QCOMPARE(thunks->index(2, 1).data(Qt::StatusTipRole).toString(), QStringLiteral("文件偏移: 1110"));
    QCOMPARE(page.label.text(), QStringLiteral("[导入表]数目:2  [Thunks]数目:3"));

    QHeaderView* header = page.table.horizontalHeader();
    // The RVA column stretches; the Hint, ordinal and name columns stay at fixed widths of 70,
    // unchecked, and 300 pixels.
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(header->sectionResizeMode(3), QHeaderView::Fixed);
    QCOMPARE(header->sectionResizeMode(4), QHeaderView::Fixed);
    QCOMPARE(header->sectionResizeMode(5), QHeaderView::Fixed);
    QCOMPARE(header->sectionSize(3), 70);
    QCOMPARE(header->sectionSize(5), 300);

    // A press on another DLL replaces the table.
    page.press(page.dll(0));
    QCOMPARE(page.table.model()->rowCount(), 1);
    // A rebuild empties it until the next press.
    page.view.rebuild();
    // An absent model and an empty model are both accepted.
    QVERIFY(!page.table.model() || page.table.model()->rowCount() == 0);
}

void TestImportView::thunkTextsUnderFullBytes()
{
    SwitchReset reset;
    TreeView::setShowFullBytes(true);
    TreeView::setShowPrefix(true);
    TreeView::setShowDecimal(true);
    auto image = load(importImage(PeBuilder::Format::Pe32, {{"a.dll", {sleepRva, 0x80000007}}}));
    QVERIFY(image);
    ImportPage page(image.get());
    page.press(page.dll(0));
    // Only the full-bytes switch reaches the thunk table.
    QCOMPARE(rowTexts(page.table.model(), 0, 5),
             (QStringList{"00001400|00001c00|00002800|0000  ||Sleep  ", "00001404|00001c04|80000007||0007|"}));
    // The file offset tip is padded too: 0x1C00 - 0x1000 + 0x400 = 0x1000.
    QCOMPARE(page.table.model()->index(0, 1).data(Qt::StatusTipRole).toString(), QStringLiteral("文件偏移: 00001000"));
    // The tree follows all three switches.
    QCOMPARE(page.field(0, 0, 1).data().toString(), QStringLiteral("0x00005120"));
}

void TestImportView::emptyNameTable()
{
    auto image = load(importImage(PeBuilder::Format::Pe32, {{"a.dll", {}}}));
    QVERIFY(image);
    ImportPage page(image.get());
    page.press(page.dll(0));
    // A DLL with an empty name table still gets a table with all six columns and no rows.
    QCOMPARE(page.table.model()->rowCount(), 0);
    QCOMPARE(page.table.model()->columnCount(), 6);
    QCOMPARE(page.label.text(), QStringLiteral("[导入表]数目:1  [Thunks]数目:0"));
}

void TestImportView::childPressReportsField()
{
    auto image = load(importImage(PeBuilder::Format::Pe32, {{"a.dll", {sleepRva}}, {"b.dll", {sleepRva}}}));
    QVERIFY(image);
    ImportPage page(image.get());
    // Field 3 of the second descriptor is its Name, at file offset 0x400 + 20 + 12 = 0x420; the
    // label gives size 4, that offset in hex and row 3.
    page.press(page.field(1, 3, 0));
    QCOMPARE(page.label.text(), QStringLiteral("4字节   偏移: %1   3行").arg(0x400 + 20 + 12, 0, 16));
    // A child press leaves the thunk table alone.
    QVERIFY(!page.table.model() || page.table.model()->rowCount() == 0);
}

void TestImportView::edits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<quint32>("stored");
    QTest::newRow("max") << "FFFFFFFF"
                         << "保存成功" << 0xFFFFFFFFu;
    QTest::newRow("prefixed") << "0x2000"
                              << "保存成功" << 0x2000u;
    // Nine hex digits do not fit in 32 bits, so the stored value stays at b.dll's initial
    // timestamp 5; the same holds for non-hex and empty text.
    QTest::newRow("too wide") << "1FFFFFFFF"
                              << "超出范围 概不保存" << 0x5u;
    QTest::newRow("not hex") << "12g4"
                             << "不是16进制" << 0x5u;
    QTest::newRow("empty") << ""
                           << "不是16进制" << 0x5u;
}

void TestImportView::edits()
{
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(quint32, stored);
    auto image = load(importImage(PeBuilder::Format::Pe32, {{"a.dll", {sleepRva}}, {"b.dll", {sleepRva}, false, 5}}));
    QVERIFY(image);
    ImportPage page(image.get());
    // setData returns true whether or not the text is accepted; acceptance shows only in the label
    // and the file buffer.
    QVERIFY(page.tree()->setData(page.field(1, 1, 1), text));
    QCOMPARE(page.label.text(), status);
    // The second descriptor's TimeDateStamp sits at 0x400 + 20 + 4 = 0x418.
    QCOMPARE(*image->valueAt<quint32>(0x400 + 20 + 4), stored);
    // The first descriptor's TimeDateStamp, at the same child row, is untouched.
    QCOMPARE(*image->valueAt<quint32>(0x400 + 4), 0u);
    // The cell shows the typed text even when it was rejected.
    QCOMPARE(page.field(1, 1, 1).data().toString(), text);
}

void TestImportView::editsOutsideValueColumnWriteNothing()
{
    auto image = load(importImage(PeBuilder::Format::Pe32, {{"a.dll", {sleepRva}}}));
    QVERIFY(image);
    // A copy of the whole file buffer before any edit, compared byte for byte afterwards.
    const QByteArray before(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
    ImportPage page(image.get());
    page.label.setText(QStringLiteral("untouched"));
    // The note and field-name columns accept setData yet write nothing and leave the label alone.
    QVERIFY(page.tree()->setData(page.field(0, 4, 2), QStringLiteral("1234")));
    QVERIFY(page.tree()->setData(page.field(0, 4, 0), QStringLiteral("1234")));
    QCOMPARE(page.label.text(), QStringLiteral("untouched"));
    page.press(page.dll(0));
    // The thunk table is read-only in effect: its setData writes nothing either.
    QVERIFY(page.table.model()->setData(page.table.model()->index(0, 2), QStringLiteral("1234")));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize())), before);
    QCOMPARE(page.label.text(), QStringLiteral("[导入表]数目:1  [Thunks]数目:1"));
}

void TestImportView::realImportsMatchPefile_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"useexports32.exe", "useexports64.exe", "hello32.exe", "hello64.exe"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// pefile's imports, DLL by DLL: "name hint" for a by-name entry, "#ordinal"
// for one by ordinal. The IAT page must list the same DLLs and, in an
// unbound file, the same values as the name tables.
void TestImportView::realImportsMatchPefile()
{
    QFETCH(QString, name);
    const QString path = fixturePath(name);
    // Prints one "DLL name" line per descriptor followed by "name hint" or "#ordinal" lines in
    // hex, the same form built from the table below.
    const char* script = R"(
import sys, pefile
pe = pefile.PE(sys.argv[1])
for entry in pe.DIRECTORY_ENTRY_IMPORT:
    print('DLL ' + entry.dll.decode())
    for i in entry.imports:
        print('#%x' % i.ordinal if i.import_by_ordinal else '%s %x' % (i.name.decode(), i.hint))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // Waits up to 60 seconds for the interpreter at /usr/bin/python3 with pefile available.
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    QStringList expectedDlls;
    QVector<QStringList> expectedThunks;
    for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("DLL "))) {
            expectedDlls << line.mid(4);
            expectedThunks.append(QStringList());
        } else {
            // Assumes a DLL line precedes any import line, which the script's output order
            // guarantees.
            expectedThunks.last() << line;
        }
    }
    QVERIFY(!expectedDlls.isEmpty());

    auto image = load(readFile(path));
    QVERIFY(image);
    ImportPage imports(image.get());
    IatPage iat(image.get());
    QCOMPARE(topLevelTexts(imports.tree()), expectedDlls);
    QCOMPARE(topLevelTexts(modelOf(iat.view)), expectedDlls);

    bool sawOrdinal = false;
    for (int d = 0; d < expectedDlls.size(); ++d) {
        imports.press(imports.dll(d));
        // Pressing row d on both pages fills both companion tables for the same DLL.
        emit iat.view.pressed(modelOf(iat.view)->index(d, 0));
        const QAbstractItemModel* thunks = imports.table.model();
        QStringList shown;
        for (int k = 0; k < thunks->rowCount(); ++k) {
            const QString ordinal = thunks->index(k, 4).data().toString();
            sawOrdinal = sawOrdinal || !ordinal.isEmpty();
            // Hint and name are trimmed because the table pads them with trailing spaces.
            shown << (ordinal.isEmpty() ? QStringLiteral("%1 %2").arg(thunks->index(k, 5).data().toString().trimmed(),
                                                                      thunks->index(k, 3).data().toString().trimmed())
                                        : QStringLiteral("#%1").arg(ordinal));
        }
        QCOMPARE(shown, expectedThunks[d]);
        // In an unbound file the IAT table's values equal the name table's, and its FirstThunk RVA
        // column equals the thunk table's second column.
        QCOMPARE(rowTexts(iat.table.model(), 2, 2), rowTexts(thunks, 2, 2));
        QCOMPARE(rowTexts(iat.table.model(), 0, 0), rowTexts(thunks, 1, 1));
        QCOMPARE(iat.label.text(),
                 QStringLiteral("[DLL]数目: %1  [IAT表]数目: %2").arg(expectedDlls.size()).arg(thunks->rowCount()));
    }
    // Only the useexports fixtures import by ordinal; the hello fixtures import by name alone.
    QCOMPARE(sawOrdinal, name.startsWith(QLatin1String("useexports")));
}

void TestImportView::menus()
{
    auto image = load(importImage(PeBuilder::Format::Pe32, {{"a.dll", {sleepRva, exitRva}}}));
    QVERIFY(image);
    ImportPage page(image.get());
    page.view.resize(600, 300);
    page.table.resize(900, 300);
    page.view.show();
    page.table.show();
    // Context menus are placed from visualRect, which needs the widgets laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&page.table));
    // The main window hands the table over and rebuilds on every open.
    for (int i = 0; i < 3; ++i) {
        page.view.setCompanionView(&page.table);
        page.view.rebuild();
    }
    page.view.expandAll();

    const QModelIndex nameCell = page.field(0, 3, 2);
    page.view.setCurrentIndex(nameCell);
    const MenuLog tree =
        runMenus([&] { emit page.view.customContextMenuRequested(page.view.visualRect(nameCell).center()); },
                 QStringLiteral("复制"));
    QCOMPARE(tree.opened, 1);
    // The tree menu holds copy, a separator and the add-import action.
    QCOMPARE(tree.actions, (QStringList{"复制", "|", "新增导入表"}));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a.dll"));

    // "新增导入表" asks for the addition dialog, once per choice; the page
    // itself changes nothing.
    const QByteArray before(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
    QSignalSpy requests(&page.view, SIGNAL(addImportRequested()));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(runMenus([&] { emit page.view.customContextMenuRequested(page.view.visualRect(nameCell).center()); },
                          QStringLiteral("新增导入表"))
                     .opened,
                 1);
    }
    // Each choice emits addImportRequested once; the file buffer stays unchanged.
    QCOMPARE(requests.count(), 2);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize())), before);

    page.press(page.dll(0));
    const QModelIndex nameOfSecond = page.table.model()->index(1, 5);
    page.table.setCurrentIndex(nameOfSecond);
    const MenuLog table =
        runMenus([&] { emit page.table.customContextMenuRequested(page.table.visualRect(nameOfSecond).center()); },
                 QStringLiteral("复制"));
    QCOMPARE(table.opened, 1);
    // The thunk table's menu offers only copy, and copies the name with its padding.
    QCOMPARE(table.actions, QStringList{"复制"});
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ExitProcess  "));
}

void TestImportView::iatPeFormats_data()
{
    QTest::addColumn<bool>("pe32Plus");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("PE32") << false << QStringList{"1d00|1100|2800|", "1d04|1104|80000004|"};
    // PE32 entries are 4 bytes apart and PE32+ entries 8 bytes; the FOA is RVA - 0x1000 + 0x400.
    QTest::newRow("PE32+") << true << QStringList{"1d00|1100|2800|", "1d08|1108|8000000000000004|"};
}

void TestImportView::iatPeFormats()
{
    QFETCH(bool, pe32Plus);
    QFETCH(QStringList, expected);
    SwitchReset reset;
    TreeView::setShowFullBytes(true);
    // An ordinal entry in the format's own width, so the raw value is shown at full width.
    const quint64 ordinal = pe32Plus ? 0x8000000000000004ull : 0x80000004ull;
    auto image = load(importImage(pe32Plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32,
                                  {{"a.dll", {exitRva}}, {"b.dll", {sleepRva, ordinal}}}));
    QVERIFY(image);
    IatPage page(image.get());
    // The full-bytes switch pads the IAT page's tree values to eight digits.
    QCOMPARE(rowTexts(modelOf(page.view), 0, 1), (QStringList{"a.dll|00001c00", "b.dll|00001d00"}));
    emit page.view.pressed(modelOf(page.view)->index(1, 1));
    const QAbstractItemModel* iat = page.table.model();
    QStringList labels;
    for (int c = 0; c < iat->columnCount(); ++c)
        labels << iat->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(labels,
             (QStringList{"FirstThunk RVA", "FirstThunk FOA", "加载前FirstThunk Value", "加载后FirstThunk Value"}));
    // The switches never reach the IAT table.
    QCOMPARE(rowTexts(iat, 0, 3), expected);
    QCOMPARE(page.label.text(), QStringLiteral("[DLL]数目: 2  [IAT表]数目: 2"));

    // A row past the list presses nothing.
    page.label.clear();
    // Row 5 does not exist, so the index is invalid and the label stays cleared.
    emit page.view.pressed(modelOf(page.view)->index(5, 0));
    QCOMPARE(page.label.text(), QString());
}

// Creates the QApplication the widget tests need and runs every private slot.
QTEST_MAIN(TestImportView)
#include "tst_importview.moc"
