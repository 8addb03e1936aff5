/*
 * Builds small PE images with PeBuilder, loads them as PeImage and checks what the bound-import
 * tree view and the IAT view show. BindImport is tested for the rows and values of each
 * descriptor, its display switches, the byte ranges its rows select, and that it never writes to
 * the file. IATView is tested with a label and a QTableView as companion: pressing a DLL row fills
 * the table with that DLL's IAT entries and the label with counts. The display switches are static
 * on TreeView, so SwitchReset clears them afterwards. runMenus drives real context menus from a
 * zero-interval timer.
 */
#include "bindimport.h"
#include "fixtures.h"
#include "iatview.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

QAbstractItemModel* modelOf(const QAbstractItemView& view)
{
    return view.model();
}

// Returns null both when parsing fails and when the image has no file buffer, so one QVERIFY
// catches either case.
std::unique_ptr<PeImage> load(const QByteArray& bytes)
{
    std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes));
    return image && image->fileBuffer() ? std::move(image) : nullptr;
}

// Joins columns firstColumn to lastColumn of each row under parent with '|'. For example, the
// cells "dll0.dll" and "1800" become "dll0.dll|1800". A null model gives an empty list.
QStringList rowTexts(const QAbstractItemModel* model, int firstColumn, int lastColumn,
                     const QModelIndex& parent = QModelIndex())
{
    QStringList rows;
    for (int r = 0; model && r < model->rowCount(parent); ++r) {
        QStringList cells;
        for (int c = firstColumn; c <= lastColumn; ++c)
            cells << model->index(r, c, parent).data().toString();
        rows << cells.join('|');
    }
    return rows;
}

// The three TreeView switches are shared by every view. The destructor sets them back to false
// even when a failed check returns early, so later tests see the defaults.
struct SwitchReset {
    ~SwitchReset()
    {
        TreeView::setShowPrefix(false);
        TreeView::setShowFullBytes(false);
        TreeView::setShowDecimal(false);
    }
};

struct BoundDescriptor {
    quint32 timeStamp;
    quint16 nameOffset;
    QVector<quint16> forwarderNameOffsets;
};

// A bound import directory at RVA 0x1000 (file offset 0x400): the
// descriptors, each followed by its forwarder references, then an all-zero
// terminator; module names at the offsets given, from `names`.
QByteArray boundImage(const QVector<BoundDescriptor>& descriptors, const QVector<QPair<quint16, QByteArray>>& names)
{
    // Each descriptor takes 8 bytes: a 4-byte time stamp, a 2-byte name offset and a 2-byte
    // forwarder count. Its forwarder references follow it, 8 bytes each, in the same layout.
    PeBuilder builder;
    quint32 rva = 0x1000;
    for (const BoundDescriptor& descriptor : descriptors) {
        builder.putRva32(rva, descriptor.timeStamp);
        builder.putRva16(rva + 4, descriptor.nameOffset);
        builder.putRva16(rva + 6, quint16(descriptor.forwarderNameOffsets.size()));
        rva += 8;
        for (quint16 forwarder : descriptor.forwarderNameOffsets) {
            // Each forwarder gets a non-zero dummy time stamp, so reading it as a descriptor would
            // not end the list.
            builder.putRva32(rva, 0x11111111);
            builder.putRva16(rva + 4, forwarder);
            rva += 8;
        }
    }
    // The size reaches 8 bytes past the last entry, to cover the terminator. For example, one
    // descriptor with two forwarders plus one with none ends at 0x1020, which gives a size of
    // 0x28.
    builder.setDataDirectory(11, 0x1000, rva + 8 - 0x1000);
    for (const auto& name : names)
        builder.putBytesAtRva(0x1000 + name.first, name.second + '\0');
    return builder.build();
}

struct MenuLog {
    int opened = 0;
    QStringList actions;
};

// Runs `trigger`; every context menu it opens is recorded, the action named
// `choose` (if any) is triggered, and the menu is closed.
MenuLog runMenus(const std::function<void()>& trigger, const QString& choose = QString())
{
    MenuLog log;
    // A zero-interval timer fires on every pass of the event loop, including any loop that trigger
    // runs while the menu is open.
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Until a popup is active, the tick does nothing and the next tick tries again.
        if (!menu)
            return;
        ++log.opened;
        // Clearing the list keeps only the actions of the last menu that opened.
        log.actions.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            log.actions << action->text();
            if (!choose.isEmpty() && action->text() == choose)
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        // Closing the menu lets trigger return, so the test does not hang.
        menu->close();
    });
    timer.start();
    trigger();
    timer.stop();
    return log;
}

// Exposes how many receivers a view's signals have.
template <typename View> struct Probe : View {
    // receivers() is protected in QObject; this subclass makes it callable from the tests.
    int receiversOf(const char* signal) const { return this->receivers(signal); }
};

} // namespace

class TestBoundIatViews : public QObject {
    Q_OBJECT

private slots:
    void boundDescriptors_data();
    void boundDescriptors();
    void boundValueTexts();
    void boundIsDisplayOnly();
    void boundRowsStandForTheirBytes();
    void iatShowsBoundAddresses();
    void iatCountsInLabel();
    void iatOutsideEverySection();
    void iatMenu();
};

void TestBoundIatViews::boundDescriptors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("modules");

    const QVector<QPair<quint16, QByteArray>> names = {
        {0x38, "a.dll"}, {0x40, "f1.dll"}, {0x48, "f2.dll"}, {0x50, "user32.dll"}};
    // The next descriptor lies 24 bytes after one with two forwarder
    // references; reading those as descriptors would list f1.dll and f2.dll.
    QTest::newRow("forwarders stepped over")
        << boundImage({{0x5F5E1000, 0x38, {0x40, 0x48}}, {0x12345678, 0x50, {}}}, names) << QStringList{"38", "50"}
        << QStringList{"a.dll", "user32.dll"};
    // Each title row shows the descriptor's name offset in hex.
    QTest::newRow("one descriptor") << boundImage({{0x5F5E1000, 0x50, {}}}, names) << QStringList{"50"}
                                    << QStringList{"user32.dll"};
    // A zero time stamp ends the list, so the third descriptor, stamped 7, is never shown.
    QTest::newRow("zero time stamp ends the list")
        << boundImage({{0x5F5E1000, 0x38, {}}, {0, 0x50, {}}, {7, 0x40, {}}}, names) << QStringList{"38"}
        << QStringList{"a.dll"};
    QTest::newRow("zero name offset ends the list")
        << boundImage({{0, 0x38, {}}}, names) << QStringList{} << QStringList{};
    // An image without directory 11 gives no rows at all.
    QTest::newRow("no directory") << PeBuilder().build() << QStringList{} << QStringList{};
}

void TestBoundIatViews::boundDescriptors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, modules);
    auto image = load(bytes);
    QVERIFY(image);
    BindImport view;
    view.setImage(image.get(), nullptr);
    // Rebuilding twice checks that a rebuild replaces the rows instead of adding to them.
    view.rebuild();
    view.rebuild();
    const QAbstractItemModel* model = modelOf(view);
    QCOMPARE(rowTexts(model, 0, 0), titles);
    for (int d = 0; d < titles.size(); ++d) {
        const QModelIndex title = model->index(d, 0);
        QCOMPARE(model->rowCount(title), 3);
        QCOMPARE(rowTexts(model, 0, 0, title),
                 (QStringList{"TimeDateStamp", "OffsetModuleName", "NumberOfModuleForwarderRefs"}));
        // Column 2 of the OffsetModuleName row holds the module's name. Column 2 of the count row
        // holds a fixed note.
        QCOMPARE(model->index(1, 2, title).data().toString(), modules[d]);
        QCOMPARE(model->index(2, 2, title).data().toString(), QStringLiteral("依赖的DLL数目"));
    }
}

void TestBoundIatViews::boundValueTexts()
{
    SwitchReset reset;
    auto image = load(boundImage({{0x5F5E1000, 0x38, {0x40, 0x48}}}, {{0x38, "a.dll"}}));
    QVERIFY(image);
    BindImport view;
    view.setImage(image.get(), nullptr);
    // With full bytes on, each value is padded to the width of its field, so the 16-bit 0x38 shows
    // as "0038".
    TreeView::setShowFullBytes(true);
    TreeView::setShowPrefix(true);
    view.rebuild();
    const QAbstractItemModel* model = modelOf(view);
    const QModelIndex title = model->index(0, 0);
    QCOMPARE(title.data().toString(), QStringLiteral("0038"));
    QCOMPARE(
        rowTexts(model, 0, 2, title),
        (QStringList{QStringLiteral("TimeDateStamp|5f5e1000|时间戳: (%1)").arg(PeImage::formatTimeStamp(0x5F5E1000)),
                     QStringLiteral("OffsetModuleName|0038|a.dll"),
                     QStringLiteral("NumberOfModuleForwarderRefs|0002|依赖的DLL数目")}));
    // In decimal the same fields show 0x38 as "0056" and 0x5F5E1000 as "1600000000".
    TreeView::setShowDecimal(true);
    view.rebuild();
    QCOMPARE(modelOf(view)->index(0, 0).data().toString(), QStringLiteral("0056"));
    QCOMPARE(modelOf(view)->index(0, 1, modelOf(view)->index(0, 0)).data().toString(), QStringLiteral("1600000000"));
}

// A descriptor's row stands for its 8 bytes, each row under it for its field
// (the hex view selects them when the row is pressed).
void TestBoundIatViews::boundRowsStandForTheirBytes()
{
    const QVector<QPair<quint16, QByteArray>> names{{0x38, "a.dll"}, {0x50, "b.dll"}};
    auto image = load(boundImage({{0x5F5E1000, 0x38, {0x40, 0x48}}, {0x12345678, 0x50, {}}}, names));
    QVERIFY(image);
    BindImport view;
    view.setImage(image.get(), nullptr);
    view.rebuild();
    const QAbstractItemModel* model = modelOf(view);
    const quint64 directory = quint64(image->offsetOf(image->boundImport()));
    // The second descriptor follows the first and its two forwarder references.
    const quint64 descriptors[] = {directory, directory + 8 * 3};
    for (int d = 0; d < 2; ++d) {
        const QModelIndex title = model->index(d, 0);
        FileRange range;
        QVERIFY(view.fileRange(title, &range));
        QCOMPARE(range, (FileRange{descriptors[d], 8}));
        // The fields are the time stamp (4 bytes at +0), the name offset (2 bytes at +4) and the
        // forwarder count (2 bytes at +6).
        const FileRange fields[] = {{descriptors[d], 4}, {descriptors[d] + 4, 2}, {descriptors[d] + 6, 2}};
        for (int f = 0; f < 3; ++f) {
            QVERIFY(view.fileRange(model->index(f, 1, title), &range));
            QCOMPARE(range, fields[f]);
        }
    }
}

void TestBoundIatViews::boundIsDisplayOnly()
{
    auto image = load(boundImage({{0x5F5E1000, 0x38, {}}}, {{0x38, "a.dll"}}));
    QVERIFY(image);
    // A copy of the file's bytes, taken before any interaction, so any later write would show up.
    const QByteArray before(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
    QLabel label(QStringLiteral("untouched"));
    Probe<BindImport> view;
    view.setImage(image.get(), &label);
    for (int i = 0; i < 3; ++i)
        view.rebuild();
    // The view must not connect pressed, and it must connect exactly one context-menu handler,
    // even after three rebuilds.
    QCOMPARE(view.receiversOf(SIGNAL(pressed(QModelIndex))), 0);
    QCOMPARE(view.receiversOf(SIGNAL(customContextMenuRequested(QPoint))), 1);

    QAbstractItemModel* model = modelOf(view);
    const QModelIndex value = model->index(1, 1, model->index(0, 0));
    emit view.pressed(value);
    // The model accepts the edit and shows the new text, but the file bytes and the label stay
    // unchanged.
    QVERIFY(model->setData(value, QStringLiteral("40")));
    QCOMPARE(label.text(), QStringLiteral("untouched"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize())), before);
    QCOMPARE(value.data().toString(), QStringLiteral("40"));

    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.expandAll();
    // This cell holds the module name, and choosing the copy action must put exactly that text on
    // the clipboard.
    const QModelIndex note = model->index(1, 2, model->index(0, 0));
    view.setCurrentIndex(note);
    const MenuLog menu =
        runMenus([&] { emit view.customContextMenuRequested(view.visualRect(note).center()); }, QStringLiteral("复制"));
    QCOMPARE(menu.opened, 1);
    QCOMPARE(menu.actions, QStringList{"复制"});
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a.dll"));
}

namespace {

// Two DLLs whose name tables hold by-name RVAs and whose IATs hold what a
// binder wrote there: absolute addresses of the bound functions.
QByteArray boundIatImage(PeBuilder::Format format, int dllCount, int entriesPerDll)
{
    // Section 0 grows to 0x1000 bytes, so every RVA from 0x1000 to 0x1FFF lies inside it.
    PeBuilder builder(format);
    builder.section(0).virtualSize = 0x1000;
    builder.section(0).sizeOfRawData = 0x1000;
    // The directory size covers dllCount descriptors of 20 bytes each plus one zero terminator.
    builder.setDataDirectory(1, 0x1000, 20 * (dllCount + 1));
    const int entrySize = format == PeBuilder::Format::Pe32 ? 4 : 8;
    for (int d = 0; d < dllCount; ++d) {
        const quint32 descriptor = 0x1000 + 20 * d;
        const quint32 nameTable = 0x1200 + 0x80 * d;
        const quint32 iat = 0x1800 + 0x80 * d;
        builder.putRva32(descriptor, nameTable);
        // A time stamp of 0xFFFFFFFF marks the DLL as bound, as the PE format defines. The name
        // RVA goes at +12 and the IAT RVA at +16.
        builder.putRva32(descriptor + 4, 0xFFFFFFFF);
        builder.putRva32(descriptor + 12, 0x1100 + 0x10 * d);
        builder.putRva32(descriptor + 16, iat);
        builder.putBytesAtRva(0x1100 + 0x10 * d, QByteArray("dll") + QByteArray::number(d) + ".dll");
        for (int k = 0; k < entriesPerDll; ++k) {
            // For example, d = 1 and k = 1 give 0x77000110. PE32+ also sets 0x7FF in the high
            // dword, which gives 0x7FF77000110.
            const quint64 bound = 0x77000000u + 0x100u * quint32(d) + 0x10u * quint32(k);
            if (entrySize == 4) {
                builder.putRva32(nameTable + 4 * k, 0x1F00);
                builder.putRva32(iat + 4 * k, quint32(bound));
            } else {
                builder.putRva64(nameTable + 8 * k, 0x1F00);
                builder.putRva64(iat + 8 * k, bound | (quint64(0x7FF) << 32));
            }
        }
    }
    // Every name-table entry points to 0x1F00: a zero hint, then "Func" with its NUL at 0x1F02.
    builder.putBytesAtRva(0x1F02, QByteArray("Func", 5));
    return builder.build();
}

// Wires the label, which shows the counts, and the companion table, which shows IAT entries. It
// rebuilds only after both are set.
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
    void press(int row) { emit view.pressed(modelOf(view)->index(row, 0)); }
};

} // namespace

void TestBoundIatViews::iatShowsBoundAddresses()
{
    auto image = load(boundIatImage(PeBuilder::Format::Pe32Plus, 2, 3));
    QVERIFY(image);
    IatPage page(image.get());
    QCOMPARE(rowTexts(modelOf(page.view), 0, 1), (QStringList{"dll0.dll|1800", "dll1.dll|1880"}));
    page.press(1);
    QCOMPARE(rowTexts(modelOf(page.table), 0, 3),
             (QStringList{"1880|c80|7ff77000100|", "1888|c88|7ff77000110|", "1890|c90|7ff77000120|"}));
    QVERIFY(modelOf(page.table)->index(0, 2).data(Qt::StatusTipRole).isNull());
}

void TestBoundIatViews::iatCountsInLabel()
{
    auto image = load(boundIatImage(PeBuilder::Format::Pe32, 5, 12));
    QVERIFY(image);
    IatPage page(image.get());
    page.press(3);
    QCOMPARE(page.label.text(), QStringLiteral("[DLL]数目: 5  [IAT表]数目: 12"));
    // DLL 3's IAT starts at 0x1980, so its twelfth entry is at 0x1980 + 4*11 = 0x19AC.
    QCOMPARE(modelOf(page.table)->index(11, 0).data().toString(), QStringLiteral("19ac"));
    // A rebuild empties the IAT table until the next press.
    page.view.rebuild();
    // After a rebuild the table may have no model at all or only an empty one; either counts as
    // empty.
    QVERIFY(!modelOf(page.table) || modelOf(page.table)->rowCount() == 0);
}

// A FirstThunk in no section reads from the start of the file, up to the
// first zero dword.
void TestBoundIatViews::iatOutsideEverySection()
{
    PeBuilder builder;
    builder.setDataDirectory(1, 0x1000, 40);
    builder.putRva32(0x1000, 0x1080);
    builder.putRva32(0x1000 + 12, 0x1100);
    // 0x9000 lies in no section of the built image.
    builder.putRva32(0x1000 + 16, 0x9000);
    builder.putBytesAtRva(0x1100, QByteArray("far.dll", 8));
    const QByteArray bytes = builder.build();
    auto image = load(bytes);
    QVERIFY(image);
    IatPage page(image.get());
    page.press(0);
    QStringList expected;
    // The expected rows read dwords from file offset 0 up to the first zero dword, each at RVA
    // 0x9000 plus its offset.
    for (int offset = 0;; offset += 4) {
        quint32 value = 0;
        memcpy(&value, bytes.constData() + offset, 4);
        if (value == 0)
            break;
        expected << QStringLiteral("%1|%2|%3").arg(0x9000 + offset, 0, 16).arg(offset, 0, 16).arg(value, 0, 16);
    }
    // The check must not pass on an empty list, so the file's first dword has to be non-zero.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(rowTexts(modelOf(page.table), 0, 2), expected);
}

void TestBoundIatViews::iatMenu()
{
    auto image = load(boundIatImage(PeBuilder::Format::Pe32, 2, 2));
    QVERIFY(image);
    IatPage page(image.get());
    // Repeating setCompanionView and rebuild must not stack handlers. A single opened menu below
    // shows there is only one.
    for (int i = 0; i < 3; ++i) {
        page.view.setCompanionView(&page.table);
        page.view.rebuild();
    }
    page.view.resize(500, 300);
    page.table.resize(800, 300);
    page.view.show();
    page.table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.table));

    const QModelIndex dll = modelOf(page.view)->index(1, 0);
    page.view.setCurrentIndex(dll);
    const MenuLog list = runMenus(
        [&] { emit page.view.customContextMenuRequested(page.view.visualRect(dll).center()); }, QStringLiteral("复制"));
    QCOMPARE(list.opened, 1);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("dll1.dll"));

    page.press(1);
    const QModelIndex value = modelOf(page.table)->index(1, 2);
    page.table.setCurrentIndex(value);
    const MenuLog table =
        runMenus([&] { emit page.table.customContextMenuRequested(page.table.visualRect(value).center()); },
                 QStringLiteral("复制"));
    QCOMPARE(table.opened, 1);
    QCOMPARE(table.actions, QStringList{"复制"});
    // Entry 1 of DLL 1 is 0x77000000 + 0x100 + 0x10, and it is copied as bare hex.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("77000110"));
}

QTEST_MAIN(TestBoundIatViews)
#include "tst_boundiatviews.moc"
