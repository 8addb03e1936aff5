#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"
#include "relocview.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QAbstractItemModel* modelOf(const QAbstractItemView& view)
{
    return view.model();
}

std::unique_ptr<PeImage> load(const QByteArray& bytes)
{
    std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes));
    return image && image->fileBuffer() ? std::move(image) : nullptr;
}

QStringList rowTexts(const QAbstractItemModel* model, int firstColumn, int lastColumn)
{
    QStringList rows;
    for (int r = 0; model && r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = firstColumn; c <= lastColumn; ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join('|');
    }
    return rows;
}

QStringList headerLabels(const QAbstractItemModel* model)
{
    QStringList labels;
    for (int c = 0; c < model->columnCount(); ++c)
        labels << model->headerData(c, Qt::Horizontal).toString();
    return labels;
}

// Sections: .text at RVA 0x1000 (file 0x400, 0x1000 bytes), .reloc at 0x2000
// (file 0x1400) holding `table`, and "abcdefgh" at 0x3000 (file 0x1600),
// whose name uses all eight bytes.
QByteArray relocImage(const QByteArray& table)
{
    PeBuilder builder;
    builder.section(0).virtualSize = 0x1000;
    builder.section(0).sizeOfRawData = 0x1000;
    builder.addSection(".reloc", 0x2000, 0x200, 0x200, 0x1400, PeBuilder::dataCharacteristics, table);
    builder.addSection("abcdefgh", 0x3000, 0x200, 0x200, 0x1600);
    builder.setDataDirectory(5, 0x2000, quint32(table.size()));
    builder.putRva32(0x1ABC, 0x11223344);
    builder.putRva32(0x1010, 0xCAFEF00D);
    return builder.build();
}

QByteArray block(quint32 pageRva, quint32 sizeOfBlock, const QVector<quint16>& entries)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << pageRva << sizeOfBlock;
    for (quint16 entry : entries)
        out << entry;
    return bytes;
}

// The block view with its entry view, as the main window wires them.
struct RelocPage {
    QLabel label;
    RelocView entries;
    RelocView blocks;
    explicit RelocPage(PeImage* image)
    {
        blocks.setImage(image, &label);
        blocks.setCompanionView(&entries);
        blocks.rebuild();
    }
    void press(int row) { emit blocks.pressed(modelOf(blocks)->index(row, 0)); }
};

struct MenuLog {
    int opened = 0;
    QStringList actions;
};

// Runs `trigger`; every context menu it opens is recorded, the action named
// `choose` (if any) is triggered, and the menu is closed.
MenuLog runMenus(const std::function<void()>& trigger, const QString& choose = QString())
{
    MenuLog log;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        ++log.opened;
        log.actions.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            log.actions << action->text();
            if (!choose.isEmpty() && action->text() == choose)
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        menu->close();
    });
    timer.start();
    trigger();
    timer.stop();
    return log;
}

} // namespace

class TestRelocView : public QObject {
    Q_OBJECT

private slots:
    void blocksAndEntries();
    void shortBlock();
    void pressReadsBlockAsItIsNow();
    void realBlocksMatchPefile_data();
    void realBlocksMatchPefile();
    void menus();
};

void TestRelocView::blocksAndEntries()
{
    // Block 0 ends in a zero word that pads it to a 4-byte boundary; block 1
    // has no entries; block 2's page lies in no section.
    const QByteArray table = block(0x1000, 16, {0x3ABC, 0x3010, 0x3020, 0x0000}) + block(0x3000, 8, {}) +
                             block(0x5000, 12, {0xA008, 0x0000}) + block(0, 0, {});
    const QByteArray bytes = relocImage(table);
    auto image = load(bytes);
    QVERIFY(image);
    RelocPage page(image.get());

    const QAbstractItemModel* blocks = modelOf(page.blocks);
    QCOMPARE(headerLabels(blocks), (QStringList{"索引", "区段", "基地址（Rva偏移）"}));
    QCOMPARE(rowTexts(blocks, 0, 2), (QStringList{"0|.text|1000", "1|abcdefgh|3000", "2|-|5000"}));
    QVERIFY(!(blocks->flags(blocks->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!modelOf(page.entries) || modelOf(page.entries)->rowCount() == 0);

    page.press(0);
    const QAbstractItemModel* entries = modelOf(page.entries);
    QCOMPARE(headerLabels(entries), (QStringList{"索引", "偏移", "属性", "Rva偏移", "地址"}));
    QCOMPARE(rowTexts(entries, 0, 4),
             (QStringList{"0|abc|3|1abc|11223344", "1|10|3|1010|cafef00d", "2|20|3|1020|0", "3|0|0|1000|0"}));
    QCOMPARE(entries->index(0, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("FOA: ebc"));
    QCOMPARE(entries->index(3, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("FOA: 400"));
    QVERIFY(!(entries->flags(entries->index(0, 0)) & Qt::ItemIsEditable));
    QCOMPARE(page.label.text(), QStringLiteral("[重定位表]数目:3  [重定位]数目:4"));

    page.press(1);
    QCOMPARE(modelOf(page.entries)->rowCount(), 0);
    QCOMPARE(modelOf(page.entries)->columnCount(), 5);
    QCOMPARE(page.label.text(), QStringLiteral("[重定位表]数目:3  [重定位]数目:0"));

    // An RVA in no section reads from the start of the file; a 64-bit
    // target shows its low half.
    page.press(2);
    quint32 firstDword = 0;
    memcpy(&firstDword, bytes.constData(), 4);
    QCOMPARE(rowTexts(modelOf(page.entries), 0, 4),
             (QStringList{QStringLiteral("0|8|a|5008|%1").arg(firstDword, 0, 16),
                          QStringLiteral("1|0|0|5000|%1").arg(firstDword, 0, 16)}));
    QCOMPARE(modelOf(page.entries)->index(0, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("FOA: 0"));

    // A rebuild empties the entry view until the next press.
    page.blocks.rebuild();
    QVERIFY(!modelOf(page.entries) || modelOf(page.entries)->rowCount() == 0);
}

// SizeOfBlock below the header's own 8 bytes: the block is listed and has no
// entries; the walk then ends at the zero behind it.
void TestRelocView::shortBlock()
{
    auto image = load(relocImage(block(0x1000, 4, {}) + QByteArray(8, '\0')));
    QVERIFY(image);
    RelocPage page(image.get());
    QCOMPARE(rowTexts(modelOf(page.blocks), 0, 2), QStringList{"0|.text|1000"});
    page.press(0);
    QCOMPARE(modelOf(page.entries)->rowCount(), 0);
    QCOMPARE(page.label.text(), QStringLiteral("[重定位表]数目:1  [重定位]数目:0"));
}

void TestRelocView::pressReadsBlockAsItIsNow()
{
    auto image = load(relocImage(block(0x1000, 12, {0x3ABC, 0x3010}) + block(0, 0, {})));
    QVERIFY(image);
    RelocPage page(image.get());
    // An in-place edit (as the calculator makes) between rebuild and press.
    QVERIFY(image->writeBytes(0x1400, QByteArray("\x00\x11\x00\x00", 4)));
    page.press(0);
    QCOMPARE(rowTexts(modelOf(page.blocks), 2, 2), QStringList{"1000"});
    QCOMPARE(rowTexts(modelOf(page.entries), 3, 3), (QStringList{"1bbc", "1110"}));
}

void TestRelocView::realBlocksMatchPefile_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"hello32.exe", "hello64.exe", "exports32.dll", "exports64.dll"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// pefile's blocks: "page section" per block, then "type rva" per entry
// (padding entries included).
void TestRelocView::realBlocksMatchPefile()
{
    QFETCH(QString, name);
    const QString path = fixturePath(name);
    const char* script = R"(
import sys, pefile
pe = pefile.PE(sys.argv[1])
for b in pe.DIRECTORY_ENTRY_BASERELOC:
    section = pe.get_section_by_rva(b.struct.VirtualAddress)
    print('BLOCK %x %s' % (b.struct.VirtualAddress, section.Name.rstrip(b'\0').decode()))
    for e in b.entries:
        print('%x %x' % (e.type, e.rva))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    QStringList expectedBlocks;
    QVector<QStringList> expectedEntries;
    for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("BLOCK "))) {
            const QStringList parts = line.split(' ');
            expectedBlocks << QStringLiteral("%1|%2|%3").arg(expectedBlocks.size()).arg(parts[2], parts[1]);
            expectedEntries.append(QStringList());
        } else {
            expectedEntries.last() << line;
        }
    }
    QVERIFY(!expectedBlocks.isEmpty());

    const QByteArray bytes = readFile(path);
    auto image = load(bytes);
    QVERIFY(image);
    RelocPage page(image.get());
    QCOMPARE(rowTexts(modelOf(page.blocks), 0, 2), expectedBlocks);
    for (int b = 0; b < expectedBlocks.size(); ++b) {
        page.press(b);
        const QAbstractItemModel* entries = modelOf(page.entries);
        QCOMPARE(rowTexts(entries, 2, 3).replaceInStrings(QStringLiteral("|"), QStringLiteral(" ")),
                 expectedEntries[b]);
        // Column 4 is the address at the entry's file offset: 64 bits for a
        // DIR64 entry (type a), 32 for the others.
        for (int k = 0; k < entries->rowCount(); ++k) {
            const qint64 offset = entries->index(k, 3).data(Qt::ToolTipRole).toString().mid(5).toLongLong(nullptr, 16);
            quint64 stored = 0;
            memcpy(&stored, bytes.constData() + offset, entries->index(k, 2).data().toString() == "a" ? 8 : 4);
            QCOMPARE(entries->index(k, 4).data().toString(), QString::number(stored, 16));
        }
    }
}

void TestRelocView::menus()
{
    auto image = load(relocImage(block(0x1000, 12, {0x3ABC, 0x3010}) + block(0, 0, {})));
    QVERIFY(image);
    RelocPage page(image.get());
    // The main window hands the entry view over and rebuilds on every open.
    for (int i = 0; i < 3; ++i) {
        page.blocks.setCompanionView(&page.entries);
        page.blocks.rebuild();
    }
    page.blocks.resize(500, 300);
    page.entries.resize(700, 300);
    page.blocks.show();
    page.entries.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.entries));

    const QModelIndex section = modelOf(page.blocks)->index(0, 1);
    page.blocks.setCurrentIndex(section);
    const MenuLog blockMenu =
        runMenus([&] { emit page.blocks.customContextMenuRequested(page.blocks.visualRect(section).center()); },
                 QStringLiteral("复制"));
    QCOMPARE(blockMenu.opened, 1);
    // A block names its page: its code can be asked for.
    QCOMPARE(blockMenu.actions, (QStringList{"复制", "反汇编"}));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(".text"));
    QSignalSpy asked(&page.blocks, &TreeView::disassembleRequested);
    runMenus([&] { emit page.blocks.customContextMenuRequested(page.blocks.visualRect(section).center()); },
             QStringLiteral("反汇编"));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().value<quint32>(), quint32(0x1000));

    page.press(0);
    const QModelIndex rva = modelOf(page.entries)->index(1, 3);
    page.entries.setCurrentIndex(rva);
    const MenuLog entryMenu =
        runMenus([&] { emit page.entries.customContextMenuRequested(page.entries.visualRect(rva).center()); },
                 QStringLiteral("复制"));
    QCOMPARE(entryMenu.opened, 1);
    // The address its target holds (0) lies outside the image: no code to ask for.
    QCOMPARE(entryMenu.actions, QStringList{"复制"});
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1010"));
}

QTEST_MAIN(TestRelocView)
#include "tst_relocview.moc"
