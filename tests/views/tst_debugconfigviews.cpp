// The debug directory page and the load configuration page: their rows on
// the real fixtures, edits through them, the rows for what is missing, and
// lists cut at their limits.

#include "../peimage/edittestsupport.h"
#include "debugview.h"
#include "debugwalk.h"
#include "fixtures.h"
#include "loadconfigview.h"
#include "loadconfigwalk.h"
#include "pebuilder.h"
#include "truncatedrow.h"
#include "walklimits.h"

#include <QDir>
#include <QLabel>
#include <QStandardItemModel>
#include <QtTest>

namespace {

QAbstractItemModel* modelOf(TreeView& view)
{
    // Qualified for the same reason as in the certificate test: it reaches the item view's own
    // model accessor.
    return view.QAbstractItemView::model();
}

// Returns the text of one column for each direct child of `parent`, in row order.
QStringList column(QAbstractItemModel* model, int column, const QModelIndex& parent = {})
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row)
        texts << model->index(row, column, parent).data().toString();
    return texts;
}

// The row named `name` among `parent`'s children.
QModelIndex rowNamed(QAbstractItemModel* model, const QString& name, const QModelIndex& parent = {})
{
    // Takes the first row whose column-0 text equals `name` exactly, and an invalid index when
    // there is none.
    const int row = column(model, 0, parent).indexOf(name);
    return row < 0 ? QModelIndex() : model->index(row, 0, parent);
}

// Shared by both views. The label is declared first, so it is still alive when the view that
// reports to it is destroyed.
template <typename View> struct Page {
    explicit Page(PeImage* image)
    {
        view.setImage(image, &status);
        view.rebuild();
    }
    QAbstractItemModel* model() { return modelOf(view); }
    QLabel status;
    View view;
};

QByteArray debugEntry(quint32 type, quint32 sizeOfData, quint32 pointerToRawData)
{
    // An IMAGE_DEBUG_DIRECTORY of 28 bytes: Characteristics, TimeDateStamp, MajorVersion,
    // MinorVersion, Type, SizeOfData, AddressOfRawData (left 0) and PointerToRawData.
    return le32(0) + le32(0) + le16(0) + le16(0) + le32(type) + le32(sizeOfData) + le32(0) + le32(pointerToRawData);
}

// A PE32 image with the debug directory `entries` at RVA 0x1100 (file offset
// 0x500), declared `size` bytes long, and `data` at file offset 0x580.
ImagePtr withDebug(const QByteArray& entries, const QByteArray& data, quint32 size)
{
    // Entries and data are put by RVA, while the directory is declared with `size` and not with
    // the entries' length. This lets a test claim more entries than it writes.
    PeBuilder builder;
    builder.putBytesAtRva(0x1100, entries)
        .putBytesAtRva(0x1180, data)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x1100, size);
    return imageOf(builder.build());
}

} // namespace

class TestDebugConfigViews : public QObject {
    Q_OBJECT
private slots:
    void debugPageOfTheFixture_data();
    void debugPageOfTheFixture();
    void debugPageOfCraftedEntries();
    void debugPageSaysWhatIsMissing();
    void loadConfigPageOfTheFixture_data();
    void loadConfigPageOfTheFixture();
    void loadConfigPageOfCraftedStructures();
    void loadConfigFlagNames_data();
    void loadConfigFlagNames();
    void pagesOfTheHostileCorpus();
};

void TestDebugConfigViews::debugPageOfTheFixture_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32") << "debuginfo32.exe";
    QTest::newRow("PE32+") << "debuginfo64.exe";
}

void TestDebugConfigViews::debugPageOfTheFixture()
{
    QFETCH(QString, fixture);
    ImagePtr image(PeImage::fromBytes(readFile(fixturePath(fixture))));
    QVERIFY(image && image->fileBuffer());
    // The walk supplies the GUID and the file offsets independently of the page, so they can be
    // compared against it.
    const DebugWalk walk = walkDebug(*image);
    Page<DebugView> page(image.get());
    QAbstractItemModel* model = page.model();
    QCOMPARE(column(model, 0), QStringList{"调试项 0: CODEVIEW"});
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("类型 2: CodeView调试信息(PDB文件)"));
    const QModelIndex entry = model->index(0, 0);
    // Eight rows for the directory's fields, then four rows decoded from the CodeView record.
    QCOMPARE(column(model, 0, entry),
             (QStringList{"Characteristics", "TimeDateStamp", "MajorVersion", "MinorVersion", "Type", "SizeOfData",
                          "AddressOfRawData", "PointerToRawData", "格式", "GUID", "Age", "PDB路径"}));
    QCOMPARE(model->index(4, 2, entry).data().toString(), QStringLiteral("调试信息的类型: CODEVIEW"));
    QCOMPARE(model->index(8, 1, entry).data().toString(), QStringLiteral("RSDS"));
    QCOMPARE(model->index(9, 1, entry).data().toString(), walk.entries[0].codeView->guid);
    // The PDB path is expected to be the fixture's name with its extension changed to ".pdb".
    QCOMPARE(model->index(11, 1, entry).data().toString(), QString(fixture).replace(".exe", ".pdb"));

    // The decoded rows say where they are, and are not edited.
    emit page.view.pressed(model->index(11, 0, entry));
    // Replacing ".exe" with ".pdb" keeps the length, so the path's byte count equals the fixture
    // name's. For example, "debuginfo32.exe" gives 15. No terminator is counted.
    QCOMPARE(page.status.text(), QStringLiteral("%1字节   偏移: %2   11行")
                                     .arg(fixture.size())
                                     .arg(walk.entries[0].codeView->pathOffset, 0, 16));
    QVERIFY(!(model->flags(model->index(10, 1, entry)) & Qt::ItemIsEditable));
    const QByteArray before = bytesOf(*image);
    // Age (row 10) is decoded, not a field. setData still reports success, but the file's bytes
    // must stay as they were.
    QVERIFY(model->setData(model->index(10, 1, entry), QStringLiteral("9")));
    QCOMPARE(bytesOf(*image), before);

    // The entry's fields are.
    QVERIFY(model->flags(model->index(2, 1, entry)) & Qt::ItemIsEditable);
    // Row 2 is MajorVersion, which lies 8 bytes into the entry (after two 4-byte fields). "1234"
    // is read as hex.
    QVERIFY(model->setData(model->index(2, 1, entry), QStringLiteral("1234")));
    QCOMPARE(page.status.text(), QStringLiteral("保存成功"));
    QCOMPARE(u16At(bytesOf(*image), qint64(walk.entries[0].offset) + 8), quint16(0x1234));
}

void TestDebugConfigViews::debugPageOfCraftedEntries()
{
    // An EX_DLLCHARACTERISTICS record, a POGO record longer than the page
    // shows, and a REPRO entry whose data lies past the end of the file.
    QByteArray pogo = le32(0x4C544347);
    // kMaxPogoEntries+1 records, one more than the page shows. Each record is RVA 0x1000, size 4
    // and the name "a" padded to four bytes by the literal's own terminator.
    for (int i = 0; i <= kMaxPogoEntries; ++i)
        pogo += le32(0x1000) + le32(4) + QByteArray("a\0\0", 4);
    PeBuilder builder;
    // A single .rdata section at RVA 0x1000 with raw data at 0x400, so RVA 0x1100 lies at file
    // offset 0x500.
    builder.clearSections().addSection(".rdata", 0x1000, 0x1000, 0x1000, 0x400);
    // Four entries, hence a directory size of 4*28. Type 17 has no data at all.
    builder
        .putBytesAtRva(0x1100, debugEntry(IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS, 4, 0x600) +
                                   debugEntry(IMAGE_DEBUG_TYPE_POGO, quint32(pogo.size()), 0x700) +
                                   debugEntry(IMAGE_DEBUG_TYPE_REPRO, 36, 0x10000) + debugEntry(17, 0, 0))
        .putBytes(0x600, le32(0x41))
        .putBytes(0x700, pogo)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x1100, 4 * 28);
    ImagePtr image = imageOf(builder.build());
    Page<DebugView> page(image.get());
    QAbstractItemModel* model = page.model();
    QCOMPARE(column(model, 0),
             (QStringList{"调试项 0: EX_DLLCHARACTERISTICS", "调试项 1: POGO", "调试项 2: REPRO", "调试项 3: 17"}));
    const QModelIndex flags = rowNamed(model, "标志", model->index(0, 0));
    // The 4-byte value 0x41 at 0x600 is the record the flags row decodes into two names.
    QCOMPARE(flags.siblingAtColumn(2).data().toString(), QStringLiteral("CET_COMPAT | FORWARD_CFI_COMPAT"));
    const QModelIndex pogoEntry = model->index(1, 0);
    // 8 field rows, the signature row, kMaxPogoEntries records and one truncation row.
    QCOMPARE(model->rowCount(pogoEntry), 8 + 1 + kMaxPogoEntries + 1);
    QCOMPARE(model->index(8, 1, pogoEntry).data().toString(), QStringLiteral("LTCG"));
    QCOMPARE(model->index(9, 0, pogoEntry).data().toString(), QStringLiteral("POGO[0]"));
    QCOMPARE(model->index(9, 1, pogoEntry).data().toString(), QStringLiteral("a"));
    QCOMPARE(model->index(9, 2, pogoEntry).data().toString(), QStringLiteral("RVA: 1000   大小: 4"));
    QCOMPARE(model->index(model->rowCount(pogoEntry) - 1, 0, pogoEntry).data().toString(), truncatedRowText());
    const QModelIndex repro = model->index(2, 0);
    // 8 field rows and one row saying the data lies past the end of the file, since offset 0x10000
    // is beyond it.
    QCOMPARE(model->rowCount(repro), 9);
    QCOMPARE(model->index(8, 2, repro).data().toString(), QStringLiteral("数据不在文件中(偏移超出文件末尾)"));
    // Only the 8 field rows, because this type has no decoder.
    QCOMPARE(model->rowCount(model->index(3, 0)), 8);
}

void TestDebugConfigViews::debugPageSaysWhatIsMissing()
{
    ImagePtr none = imageOf(PeBuilder().build());
    QCOMPARE(column(Page<DebugView>(none.get()).model(), 0), QStringList{"无调试目录"});
    // RVA 0x9000 is outside every section PeBuilder makes by default.
    ImagePtr nowhere = imageOf(PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x9000, 28).build());
    QCOMPARE(column(Page<DebugView>(nowhere.get()).model(), 0), QStringList{"调试目录不在任何节中"});

    // Nine entries fit before the end of the file; the Size claims forty
    // and two bytes.
    const QByteArray entries = debugEntry(IMAGE_DEBUG_TYPE_UNKNOWN, 0, 0).repeated(9);
    // 40*28+2 = 1122 = 0x462. That is 40 entries with 2 bytes left over. Nine are in the file,
    // leaving 31 out, which gives nine entry rows and two note rows.
    ImagePtr past = withDebug(entries, {}, 40 * 28 + 2);
    const QStringList rows = column(Page<DebugView>(past.get()).model(), 0);
    QCOMPARE(rows.size(), 9 + 2);
    QCOMPARE(rows.mid(9), (QStringList{"目录大小0x462不是28的倍数，末尾2字节不成调试项", "31项不在文件中"}));

    // A Size of four billion ends at the limit.
    PeBuilder builder;
    // Room for one entry past the limit, plus 0x200 bytes for the table's start at 0x100 within
    // the section. The raw size is rounded up to a multiple of 0x200.
    const quint32 raw = quint32(kMaxDebugEntries + 1) * 28 + 0x200;
    builder.clearSections()
        .addSection(".rdata", 0x1000, raw, (raw + 0x1FF) & ~0x1FFu, 0x400)
        .putBytesAtRva(0x1100, entries.left(28).repeated(kMaxDebugEntries + 1))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x1100, 0xFFFFFFFC);
    ImagePtr huge = imageOf(builder.build());
    Page<DebugView> hugePage(huge.get());
    const QStringList hugeRows = column(hugePage.model(), 0);
    // kMaxDebugEntries entry rows, then the truncation row.
    QCOMPARE(hugeRows.size(), kMaxDebugEntries + 1);
    QCOMPARE(hugeRows.last(), truncatedRowText());
}

void TestDebugConfigViews::loadConfigPageOfTheFixture_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32") << "loadconfig32.exe";
    QTest::newRow("PE32+") << "loadconfig64.exe";
}

void TestDebugConfigViews::loadConfigPageOfTheFixture()
{
    QFETCH(QString, fixture);
    ImagePtr image(PeImage::fromBytes(readFile(fixturePath(fixture))));
    QVERIFY(image && image->fileBuffer());
    // The format decides which lists appear and where SecurityCookie lies.
    const bool pe32 = image->is32Bit();
    Page<LoadConfigView> page(image.get());
    QAbstractItemModel* model = page.model();
    const QStringList names = column(model, 0);
    // Up to GuardFlags, then the lists.
    const QStringList lists = pe32 ? QStringList{"SEH处理函数表", "CFG函数表"} : QStringList{"CFG函数表"};
    // 25 field rows from Size through GuardFlags, then one row per list.
    QCOMPARE(names.size(), 25 + lists.size());
    QCOMPARE(names.first(), QStringLiteral("Size"));
    QCOMPARE(names.mid(23, 2), (QStringList{"GuardCFFunctionCount", "GuardFlags"}));
    QCOMPARE(names.mid(25), lists);
    QCOMPARE(model->index(24, 2).data().toString(),
             QStringLiteral("控制流保护标志: CF_FUNCTION_TABLE_PRESENT   函数表项附加字节: 1"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("结构的大小，决定包含哪些字段"));

    const LoadConfigWalk walk = walkLoadConfig(*image);
    const QModelIndex guard = rowNamed(model, "CFG函数表");
    // The fixture's guard table holds three functions.
    QCOMPARE(column(model, 0, guard), (QStringList{"GuardCFFunction[0]", "GuardCFFunction[1]", "GuardCFFunction[2]"}));
    const LoadConfigTable::Entry& second = walk.guardCfFunctions.entries[1];
    QCOMPARE(model->index(1, 1, guard).data().toString(), QString::number(second.rva, 16));
    // The note gives the entry's flag byte, its file offset from rvaToFoa in hex, and its section.
    QCOMPARE(model->index(1, 2, guard).data().toString(),
             QStringLiteral("标志: 1   偏移: %1   节: .text").arg(image->rvaToFoa(second.rva), 0, 16));
    if (pe32)
        QCOMPARE(model->rowCount(rowNamed(model, "SEH处理函数表")), 2);

    // A field and a list entry are edited in place.
    const int cookie = names.indexOf("SecurityCookie");
    QVERIFY(model->setData(model->index(cookie, 1), QStringLiteral("1234")));
    QCOMPARE(page.status.text(), QStringLiteral("保存成功"));
    // SecurityCookie lies 0x3C into the PE32 structure and 0x58 into PE32+, where the pointer
    // fields before it are 8 bytes wide.
    const qint64 cookieOffset = walk.directoryOffset + (pe32 ? 0x3C : 0x58);
    QCOMPARE(u32At(bytesOf(*image), cookieOffset), 0x1234u);
    // An entry of the list is edited at its own file offset, which the walk gives.
    QVERIFY(model->setData(model->index(2, 1, guard), QStringLiteral("1010")));
    QCOMPARE(u32At(bytesOf(*image), qint64(walk.guardCfFunctions.entries[2].offset)), 0x1010u);
    // Pressing a list entry reports 4 bytes, its hex offset and its row within the list.
    emit page.view.pressed(model->index(0, 0, guard));
    QCOMPARE(page.status.text(),
             QStringLiteral("4字节   偏移: %1   0行").arg(walk.guardCfFunctions.entries[0].offset, 0, 16));
}

void TestDebugConfigViews::loadConfigPageOfCraftedStructures()
{
    ImagePtr none = imageOf(PeBuilder().build());
    QCOMPARE(column(Page<LoadConfigView>(none.get()).model(), 0), QStringList{"无加载配置"});
    // The directory points at RVA 0x9000, which no section covers.
    ImagePtr nowhere = imageOf(PeBuilder().setDataDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG, 0x9000, 0x40).build());
    QCOMPARE(column(Page<LoadConfigView>(nowhere.get()).model(), 0), QStringList{"加载配置不在任何节中"});

    // A PE32 structure of Size 0x5C whose guard table claims four billion
    // entries over the 0x1000 bytes of a second section, a data directory
    // Size that differs, and a handler table of three entries of which one
    // lies in the file. (The rows of a list cut at its limit are made the
    // same way as these last ones.)
    QByteArray structure = le32(0x5C) + QByteArray(0x58, '\0');
    // SEHandlerTable and SEHandlerCount at 0x40. The addresses are virtual, built on 0x400000,
    // which the expectations take as the image base. RVA 0x2FFC lies in the added section (RVA
    // 0x2000 at file 0x600), giving 0x600 + 0xFFC = 0x15FC. Only the first of three 4-byte entries
    // fits before 0x3000.
    structure.replace(0x40, 8, le32(0x400000 + 0x2FFC) + le32(3));
    // GuardCFFunctionTable and GuardCFFunctionCount at 0x50. With GuardFlags zero each entry is 4
    // bytes, so the 0x1000 raw bytes hold 0x400 entries and 0xFFFFFFFF - 0x400 are left out.
    structure.replace(0x50, 8, le32(0x400000 + 0x2000) + le32(0xFFFFFFFF));
    PeBuilder builder;
    builder.addSection(".rdata", 0x2000, 0x1000, 0x1000, 0x600)
        .putBytesAtRva(0x1000, structure)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG, 0x1000, 0x40);
    ImagePtr image = imageOf(builder.build());
    Page<LoadConfigView> page(image.get());
    QAbstractItemModel* model = page.model();
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("结构的大小，决定包含哪些字段 (数据目录中为40)"));
    const QModelIndex handlers = rowNamed(model, "SEH处理函数表");
    QCOMPARE(handlers.siblingAtColumn(2).data().toString(), QStringLiteral("3项   偏移: 15fc"));
    QCOMPARE(column(model, 0, handlers), (QStringList{"SEHandler[0]", "2项不在文件中"}));
    const QModelIndex guard = rowNamed(model, "CFG函数表");
    // 0x400 entry rows, then one row counting the rest.
    QCOMPARE(model->rowCount(guard), 0x1000 / 4 + 1);
    // The entries in the file, then how many are not.
    QCOMPARE(model->index(model->rowCount(guard) - 1, 0, guard).data().toString(),
             QStringLiteral("%1项不在文件中").arg(0xFFFFFFFFull - 0x400));
}

void TestDebugConfigViews::loadConfigFlagNames_data()
{
    QTest::addColumn<quint32>("heapFlags");
    QTest::addColumn<quint16>("loadFlags");
    QTest::addColumn<QString>("heapNote");
    QTest::addColumn<QString>("loadNote");
    const QString heap = QStringLiteral("进程默认堆的标志");
    const QString load = QStringLiteral("加载依赖DLL时默认的搜索标志");
    QTest::newRow("none") << 0u << quint16(0) << heap << load;
    QTest::newRow("named") << 0x00040002u << quint16(0x0800) << heap + " [HEAP_GROWABLE | HEAP_CREATE_ENABLE_EXECUTE]"
                           << load + " [LOAD_LIBRARY_SEARCH_SYSTEM32]";
    // Bits with no name are listed in hex after the named ones, each in ascending order.
    QTest::newRow("named and unnamed") << 0x80000100u << quint16(0x8204) << heap + " [0x100 | 0x80000000]"
                                       << load + " [LOAD_LIBRARY_SEARCH_APPLICATION_DIR | 0x4 | 0x8000]";
}

// ProcessHeapFlags and DependentLoadFlags name their set flags after their
// notes; bits without a name are listed as numbers.
void TestDebugConfigViews::loadConfigFlagNames()
{
    QFETCH(quint32, heapFlags);
    QFETCH(quint16, loadFlags);
    QFETCH(QString, heapNote);
    QFETCH(QString, loadNote);
    // A PE32 structure of Size 0x40: up to SecurityCookie.
    QByteArray structure = le32(0x40) + QByteArray(0x3C, '\0');
    // ProcessHeapFlags lies 0x2C into the PE32 structure, and DependentLoadFlags is the 16-bit
    // field at 0x36. Both are below the 0x40 Size.
    structure.replace(0x2C, 4, le32(heapFlags));
    structure.replace(0x36, 2, le16(loadFlags));
    PeBuilder builder;
    builder.putBytesAtRva(0x1000, structure).setDataDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG, 0x1000, 0x40);
    ImagePtr image = imageOf(builder.build());
    Page<LoadConfigView> page(image.get());
    QAbstractItemModel* model = page.model();
    QCOMPARE(rowNamed(model, "ProcessHeapFlags").siblingAtColumn(2).data().toString(), heapNote);
    QCOMPARE(rowNamed(model, "DependentLoadFlags").siblingAtColumn(2).data().toString(), loadNote);
}

// Every file of the hostile corpus that opens builds both pages, every row
// inside the buffer.
void TestDebugConfigViews::pagesOfTheHostileCorpus()
{
    QDir corpus(corpusDir());
    QVERIFY2(corpus.exists(), qPrintable(corpus.path()));
    int withDebug = 0;
    int withLoadConfig = 0;
    // Only .exe and .dll files are read, and files that do not load are skipped.
    for (const QString& name : corpus.entryList({QStringLiteral("*.exe"), QStringLiteral("*.dll")}, QDir::Files)) {
        ImagePtr image(new PeImage(corpus.filePath(name)));
        if (!image->fileBuffer())
            continue;
        withDebug += walkDebug(*image).entries.isEmpty() ? 0 : 1;
        // A directoryOffset of 0 or more means the walk found a load configuration.
        withLoadConfig += walkLoadConfig(*image).directoryOffset >= 0 ? 1 : 0;
        Page<DebugView> debugPage(image.get());
        Page<LoadConfigView> loadConfigPage(image.get());
        // Casting to the common base lets one loop press rows in both pages.
        for (TreeView* view : {static_cast<TreeView*>(&debugPage.view), static_cast<TreeView*>(&loadConfigPage.view)}) {
            QAbstractItemModel* model = modelOf(*view);
            QVERIFY2(model->rowCount() > 0, qPrintable(name));
            // Pressing every row reads where it lies.
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, 0);
                emit view->pressed(index);
                // Only top-level rows and their direct children are pressed; deeper rows are not.
                for (int child = 0; child < model->rowCount(index); ++child)
                    emit view->pressed(model->index(child, 0, index));
            }
        }
    }
    // The corpus holds both kinds, so the loop above saw them.
    QVERIFY(withDebug > 0);
    // Without these counts, a corpus lacking either kind would pass without exercising that page.
    QVERIFY(withLoadConfig > 0);
}

QTEST_MAIN(TestDebugConfigViews)
#include "tst_debugconfigviews.moc"
