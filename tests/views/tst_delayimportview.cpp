// The delay import page: the fixtures' descriptors and functions against
// Debian's pefile, a crafted image in both address forms, the rows that
// stand for a missing, cut or truncated table, edits, refresh and copy.

#include "../peimage/edittestsupport.h"
#include "delayimportview.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "truncatedrow.h"
#include "walklimits.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <functional>

namespace {

constexpr quint32 sleepRva = 0x2800; // hint 7, "Sleep"
constexpr quint32 exitRva = 0x2810;  // hint 0x1234, "ExitProcess"

QByteArray descriptor(quint32 attributes, quint32 name, quint32 iat, quint32 nameTable, quint32 bound = 0,
                      quint32 unload = 0, quint32 timeStamp = 0)
{
    return le32(attributes) + le32(name) + le32(0x2A00) + le32(iat) + le32(nameTable) + le32(bound) + le32(unload) +
           le32(timeStamp);
}

QByteArray entries(const QVector<quint32>& values)
{
    QByteArray bytes;
    for (const quint32 value : values)
        bytes += le32(value);
    return bytes;
}

// A PE32 image (base 0x400000, one section at RVA 0x1000 with 0x3000 bytes
// at file offset 0x400) delay-loading a.dll in the RVA form and b.dll in the
// VA form, the latter with a bound IAT and an unload table.
PeBuilder twoDlls()
{
    PeBuilder builder;
    builder.section(0).virtualSize = 0x3000;
    builder.section(0).sizeOfRawData = 0x3000;
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, 0x1000, 96)
        .putBytesAtRva(0x1000, descriptor(1, 0x2900, 0x1C00, 0x1400, 0, 0, 0x5E000000) +
                                   descriptor(0, 0x402910, 0x401D00, 0x401500, 0x402000, 0x402200))
        .putBytesAtRva(0x1400, entries({sleepRva, 0x80000005, exitRva}))
        .putBytesAtRva(0x1C00, entries({0x401111, 0x402222, 0x403333}))
        .putBytesAtRva(0x1500, entries({0x400000 + sleepRva}))
        .putBytesAtRva(0x1D00, entries({0x404444}))
        .putBytesAtRva(0x2000, entries({0xB1}))
        .putBytesAtRva(0x2200, entries({0xC1}))
        .putBytesAtRva(sleepRva, le16(7) + QByteArray("Sleep", 6))
        .putBytesAtRva(exitRva, le16(0x1234) + QByteArray("ExitProcess", 12))
        .putBytesAtRva(0x2900, QByteArray("a.dll", 6))
        .putBytesAtRva(0x2910, QByteArray("b.dll", 6));
    return builder;
}

ImagePtr load(const QByteArray& bytes)
{
    ImagePtr image = imageOf(bytes);
    return image && image->fileBuffer() ? std::move(image) : nullptr;
}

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

QStringList headerLabels(const QAbstractItemModel* model)
{
    QStringList labels;
    for (int c = 0; c < model->columnCount(); ++c)
        labels << model->headerData(c, Qt::Horizontal).toString();
    return labels;
}

// The page and its function table, as the main window wires them.
struct Page {
    QLabel label;
    QTableView table;
    DelayImportView view;
    explicit Page(PeImage* image)
    {
        view.setImage(image, &label);
        view.setCompanionView(&table);
        view.rebuild();
    }
    QAbstractItemModel* tree() const { return static_cast<const QAbstractItemView&>(view).model(); }
    QModelIndex dll(int d) const { return tree()->index(d, 0); }
    QModelIndex field(int d, int j, int column) const { return tree()->index(j, column, dll(d)); }
    void press(const QModelIndex& index) { emit view.pressed(index); }
    QStringList functions() const
    {
        const QAbstractItemModel* list = table.model();
        return list ? rowTexts(list, 0, list->columnCount() - 1) : QStringList();
    }
};

// Runs `trigger`, triggers the action named `choose` of the context menu it
// opens and closes the menu; returns the menu's action texts.
QStringList runMenu(const std::function<void()>& trigger, const QString& choose)
{
    QStringList actions;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            actions << action->text();
            if (action->text() == choose)
                action->trigger();
        }
        menu->close();
    });
    timer.start();
    trigger();
    return actions;
}

} // namespace

class TestDelayImportView : public QObject {
    Q_OBJECT
private slots:
    void fixturesAgreeWithPefile_data();
    void fixturesAgreeWithPefile();
    void bothFormsOnACraftedImage();
    void vaFormOfTheCorpus_data();
    void vaFormOfTheCorpus();
    void rowsInPlaceOfDescriptors_data();
    void rowsInPlaceOfDescriptors();
    void truncatedLists();
    void editsAndRefresh();
    void copyFromBoth();
    void hostileCorpus();
};

void TestDelayImportView::fixturesAgreeWithPefile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32") << "delayuse32.exe";
    QTest::newRow("PE32+") << "delayuse64.exe";
}

// pefile's delay imports, DLL by DLL: the name, the descriptor's eight
// fields, then per function what the page's table shows.
void TestDelayImportView::fixturesAgreeWithPefile()
{
    QFETCH(QString, fixture);
    const QString path = fixturePath(fixture);
    const char* script = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
base = pe.OPTIONAL_HEADER.ImageBase
for entry in pe.DIRECTORY_ENTRY_DELAY_IMPORT:
    print('DLL ' + entry.dll.decode())
    s = entry.struct
    print(' '.join('%x' % getattr(s, f) for f in ('grAttrs', 'szName', 'phmod', 'pIAT', 'pINT', 'pBoundIAT',
                                                   'pUnloadIAT', 'dwTimeStamp')))
    for i in entry.imports:
        name = '序号: %x' % i.ordinal if i.import_by_ordinal else i.name.decode()
        hint = '' if i.import_by_ordinal else '%x' % i.hint
        print('%s|%s|%x|%x|%x' % (name, hint, pe.get_offset_from_rva(i.address - base), i.bound,
                                  i.struct_table.AddressOfData))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    QVERIFY(python.waitForFinished(60000));
    if (python.exitCode() != 0)
        QFAIL(qPrintable(QStringLiteral("Debian's python3-pefile is not available: ") +
                         QString::fromLocal8Bit(python.readAllStandardError())));
    const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    ImagePtr image = load(readFile(path));
    QVERIFY(image);
    Page page(image.get());
    QStringList shown;
    for (int d = 0; d < page.tree()->rowCount(); ++d) {
        shown << QStringLiteral("DLL ") + page.dll(d).data().toString();
        shown << rowTexts(page.tree(), 1, 1, page.dll(d)).join(' ');
        page.press(page.dll(d));
        shown << page.functions();
    }
    QCOMPARE(shown, expected);
    QCOMPARE(rowTexts(page.tree(), 0, 2),
             QStringList{QStringLiteral("exports%1.dll||共4个函数").arg(fixture.mid(8, 2))});
    // By name and by ordinal (exported without a name in exports.def).
    QCOMPARE(expected.filter(QRegularExpression(QStringLiteral("^ExpAdd\\|1\\|"))).size(), 1);
    QCOMPARE(expected.filter(QRegularExpression(QStringLiteral("^序号: 4\\|\\|"))).size(), 1);
}

void TestDelayImportView::bothFormsOnACraftedImage()
{
    ImagePtr image = load(twoDlls().build());
    QVERIFY(image);
    Page page(image.get());
    QCOMPARE(rowTexts(page.tree(), 0, 2), (QStringList{"a.dll||共3个函数", "b.dll||共1个函数；旧格式(VA)"}));
    QVERIFY(!(page.tree()->flags(page.dll(0)) & Qt::ItemIsEditable));
    QCOMPARE(
        rowTexts(page.tree(), 0, 2, page.dll(0)),
        (QStringList{"Attributes|1|1: 各字段为RVA；0: 旧格式，各字段为VA", "DllNameRVA|2900|DLL名称的RVA",
                     "ModuleHandleRVA|2a00|加载后保存DLL模块句柄的位置(RVA)",
                     "ImportAddressTableRVA|1c00|RVA 指向延迟导入的IAT表",
                     "ImportNameTableRVA|1400|RVA 指向延迟导入的名称表(INT)",
                     "BoundImportAddressTableRVA|0|RVA 指向绑定的IAT表，可为0",
                     "UnloadInformationTableRVA|0|RVA 指向卸载时恢复用的IAT副本，可为0",
                     QStringLiteral("TimeDateStamp|5e000000|时间戳: (%1)").arg(PeImage::formatTimeStamp(0x5E000000))}));
    QVERIFY(page.field(0, 4, 1).flags() & Qt::ItemIsEditable);
    QCOMPARE(page.field(1, 1, 1).data().toString(), QStringLiteral("402910"));

    page.press(page.dll(0));
    QCOMPARE(headerLabels(page.table.model()), (QStringList{"函数名", "提示", "IAT偏移", "IAT值", "INT值"}));
    QCOMPARE(page.functions(), (QStringList{"Sleep|7|1000|401111|2800", "序号: 5||1004|402222|80000005",
                                            "ExitProcess|1234|1008|403333|2810"}));
    QCOMPARE(page.table.model()->index(1, 0).data(Qt::StatusTipRole).toString(), QStringLiteral("十进制: 5"));
    QCOMPARE(page.table.model()->index(2, 4).data(Qt::StatusTipRole).toString(), QStringLiteral("文件偏移: 808"));
    QCOMPARE(page.label.text(), QStringLiteral("[延迟导入表]数目:2  [函数]数目:3"));

    // The VA form: every address less the image base, the INT's too.
    page.press(page.tree()->index(1, 2));
    QCOMPARE(headerLabels(page.table.model()),
             (QStringList{"函数名", "提示", "IAT偏移", "IAT值", "INT值", "绑定IAT值", "卸载IAT值"}));
    QCOMPARE(page.functions(), QStringList{"Sleep|7|1100|404444|402800|b1|c1"});

    // A field pressed says where it is and leaves the table alone.
    page.press(page.field(1, 3, 0));
    QCOMPARE(page.label.text(), QStringLiteral("4字节   偏移: 42c   3行"));
    QCOMPARE(page.table.model()->rowCount(), 1);
}

void TestDelayImportView::vaFormOfTheCorpus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("dll");
    QTest::addColumn<QString>("function");
    QTest::newRow("delayimports") << "delayimports.exe"
                                  << "msvcrt.dll||共1个函数；IAT不在文件中；旧格式(VA)"
                                  << "(名称不在文件中)||||10d0";
    QTest::newRow("delayfake") << "delayfake.exe"
                               << "fake.dll||共1个函数；IAT不在文件中；旧格式(VA)"
                               << "(名称不在文件中)||||1110";
}

// Hand-made files whose descriptors are of the VA form but give the IAT and
// the name entries as RVAs. pefile takes an address below the image base as
// an RVA; the page refuses it and says so.
void TestDelayImportView::vaFormOfTheCorpus()
{
    QFETCH(QString, file);
    QFETCH(QString, dll);
    QFETCH(QString, function);
    ImagePtr image(new PeImage(QDir(corpusDir()).filePath(file)));
    QVERIFY(image->fileBuffer());
    Page page(image.get());
    QCOMPARE(rowTexts(page.tree(), 0, 2), QStringList{dll});
    page.press(page.dll(0));
    QCOMPARE(page.functions(), QStringList{function});
}

void TestDelayImportView::rowsInPlaceOfDescriptors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("no table") << PeBuilder().build() << QStringList{"无延迟导入表||"};
    QTest::newRow("in no section")
        << PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, 0x9000, 32).build()
        << QStringList{"延迟导入表不在任何节中||"};
    QTest::newRow("empty") << PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, 0x1000, 32).build()
                           << QStringList{"延迟导入表为空||"};
    // Descriptors up to the last byte of the file, the DLL name and the
    // name table in no section.
    PeBuilder cut;
    cut.setDataDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, 0x11C0, 64)
        .putBytesAtRva(0x11C0, descriptor(1, 0x9000, 0, 0x1100) + descriptor(1, 0x1180, 0, 0x9000))
        .putBytesAtRva(0x1100, entries({0x80000002}))
        .putBytesAtRva(0x1180, QByteArray("c.dll", 6));
    QTest::newRow("cut") << cut.build()
                         << QStringList{"DelayImport[0]||DLL名称不在文件中；共1个函数；IAT不在文件中",
                                        "c.dll||名称表不在文件中", "延迟导入表超出文件末尾||"};
}

void TestDelayImportView::rowsInPlaceOfDescriptors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    ImagePtr image = load(bytes);
    QVERIFY(image);
    Page page(image.get());
    QCOMPARE(rowTexts(page.tree(), 0, 2), rows);
    // The rows after the DLLs press nothing.
    page.label.setText(QStringLiteral("untouched"));
    page.press(page.tree()->index(page.tree()->rowCount() - 1, 0));
    QCOMPARE(page.label.text(), QStringLiteral("untouched"));
}

// A name table longer than the limit: the DLL's note, a last row in the
// function table and one in the tree, for the descriptor not read.
void TestDelayImportView::truncatedLists()
{
    const int count = kMaxDelayImportFunctions + 1;
    const quint32 size = quint32(0x1000 + 4 * (count + 1) + 0x1FF) & ~0x1FFu;
    PeBuilder builder;
    builder.section(0).virtualSize = size;
    builder.section(0).sizeOfRawData = size;
    builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, 0x1000, 96)
        .putBytesAtRva(0x1000, descriptor(1, 0x1100, 0, 0x2000) + descriptor(1, 0x1100, 0, 0x2000))
        .putBytesAtRva(0x1100, QByteArray("a.dll", 6))
        .putBytesAtRva(0x2000, QByteArray(4 * count, '\x80'));
    ImagePtr image = load(builder.build());
    QVERIFY(image);
    Page page(image.get());
    QCOMPARE(rowTexts(page.tree(), 0, 2),
             (QStringList{QStringLiteral("a.dll||共%1个函数(已截断)；IAT不在文件中").arg(kMaxDelayImportFunctions),
                          truncatedRowText() + "||"}));
    page.press(page.dll(0));
    QCOMPARE(page.table.model()->rowCount(), kMaxDelayImportFunctions + 1);
    QCOMPARE(page.table.model()->index(kMaxDelayImportFunctions, 0).data().toString(), truncatedRowText());
    QCOMPARE(page.table.model()->index(0, 0).data().toString(), QStringLiteral("序号: 8080"));
}

void TestDelayImportView::editsAndRefresh()
{
    ImagePtr image = load(twoDlls().build());
    QVERIFY(image);
    Page page(image.get());
    page.press(page.dll(1));
    page.view.refresh();
    QCOMPARE(page.functions(), QStringList{"Sleep|7|1100|404444|402800|b1|c1"});

    // a.dll's name table moved onto b.dll's, whose entry is a VA: read as an
    // RVA it lies in no section.
    QVERIFY(page.tree()->setData(page.field(0, 4, 1), QStringLiteral("1500")));
    QCOMPARE(page.label.text(), QStringLiteral("保存成功"));
    QCOMPARE(u32At(bytesOf(*image), 0x400 + 16), 0x1500u);
    page.press(page.dll(0));
    page.view.refresh();
    QCOMPARE(page.field(0, 4, 1).data().toString(), QStringLiteral("1500"));
    QCOMPARE(page.functions(), QStringList{"(名称不在文件中)||1000|401111|402800"});

    // Values that do not fit the field write nothing.
    QVERIFY(page.tree()->setData(page.field(0, 0, 1), QStringLiteral("1FFFFFFFF")));
    QCOMPARE(page.label.text(), QStringLiteral("超出范围 概不保存"));
    QCOMPARE(u32At(bytesOf(*image), 0x400), 1u);
}

void TestDelayImportView::copyFromBoth()
{
    ImagePtr image = load(twoDlls().build());
    QVERIFY(image);
    Page page(image.get());
    page.view.resize(600, 300);
    page.table.resize(900, 300);
    page.view.show();
    page.table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.table));
    page.view.expandAll();

    const QModelIndex note = page.field(0, 1, 2);
    page.view.setCurrentIndex(note);
    QCOMPARE(runMenu([&] { emit page.view.customContextMenuRequested(page.view.visualRect(note).center()); },
                     QStringLiteral("复制")),
             QStringList{"复制"});
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("DLL名称的RVA"));

    page.press(page.dll(0));
    const QModelIndex name = page.table.model()->index(2, 0);
    page.table.setCurrentIndex(name);
    QCOMPARE(runMenu([&] { emit page.table.customContextMenuRequested(page.table.visualRect(name).center()); },
                     QStringLiteral("复制")),
             QStringList{"复制"});
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ExitProcess"));
    // The table lists what was read: nothing typed there is written.
    QCOMPARE(page.table.editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Every file of the hostile corpus builds the page and every DLL (up to a
// bound) can be pressed and refreshed; the sanitizers turn any stray read
// into a failure.
void TestDelayImportView::hostileCorpus()
{
    const QFileInfoList files = QDir(corpusDir()).entryInfoList(QDir::Files, QDir::Name);
    QVERIFY(files.size() > 200);
    int withTable = 0;
    for (const QFileInfo& file : files) {
        ImagePtr image(new PeImage(file.filePath()));
        if (!image->fileBuffer())
            continue;
        Page page(image.get());
        const int rows = page.tree()->rowCount();
        QVERIFY2(rows > 0, qPrintable(file.fileName()));
        withTable += page.dll(0).data().toString() != QStringLiteral("无延迟导入表");
        for (int d = 0; d < qMin(rows, 64); ++d)
            page.press(page.dll(d));
        page.view.refresh();
    }
    QVERIFY(withTable >= 3);
}

QTEST_MAIN(TestDelayImportView)
#include "tst_delayimportview.moc"
