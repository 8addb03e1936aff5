// The plain-text lists and the window's models of them: every cell a view
// asks for (text, tips, edit flag, the bytes its row stands for) is the
// list's; and the section page, whose rows are made when they are shown,
// answers as the item model it used to build from all of its rows at once.

#include "../peimage/edittestsupport.h"
#include "cellmodel.h"
#include "delayimportrows.h"
#include "exceptionlistmodel.h"
#include "exportlistmodel.h"
#include "exportwalk.h"
#include "fixtures.h"
#include "headerrows.h"
#include "importmodels.h"
#include "pebuilder.h"
#include "peimage.h"
#include "reloclistmodels.h"
#include "sectionheadview.h"
#include "sectionlist.h"
#include "truncatedrow.h"
#include "walklimits.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the heap in use (libasan provides it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define QV_COUNTS_HEAP 1
#endif

namespace {

// The model a page shows for `list` of `image`, with its list.
std::unique_ptr<ListModel> modelOf(const QString& list, const PeImage& image, FieldRowList* noFields)
{
    if (list == QLatin1String("exported functions"))
        return std::make_unique<ExportListModel>(&image, walkExports(image));
    const ImportDescriptorWalk descriptors = listedImportDescriptors(image);
    const auto* first =
        descriptors.offsets.isEmpty() ? nullptr : image.at<IMAGE_IMPORT_DESCRIPTOR>(descriptors.offsets.first());
    if (list == QLatin1String("thunks") && first)
        return std::make_unique<ThunkListModel>(&image, first->OriginalFirstThunk, first->FirstThunk,
                                                walkThunks(image, first->OriginalFirstThunk));
    if (list == QLatin1String("IAT descriptors"))
        return std::make_unique<IatDescriptorModel>(&image, descriptors);
    if (list == QLatin1String("IAT entries") && first)
        return std::make_unique<IatEntryModel>(&image, first->FirstThunk, walkThunks(image, first->FirstThunk));
    const RelocWalk relocs = walkRelocBlocks(image);
    if (list == QLatin1String("relocation blocks"))
        return std::make_unique<BlockListModel>(&image, relocs.blocks, relocs.truncated);
    if (list == QLatin1String("relocation entries") && !relocs.blocks.isEmpty())
        return std::unique_ptr<ListModel>(relocEntryModel(&image, relocs.blocks.first()));
    if (list == QLatin1String("exception functions")) {
        ExceptionPage page = exceptionPage(image);
        noFields->append(*page.fields);
        delete page.fields;
        return std::make_unique<ExceptionListModel>(&image, noFields, std::move(page.walk), page.trailingRows);
    }
    const DelayImportWalk delayed = walkDelayImports(image);
    if (list == QLatin1String("delay-import functions") && !delayed.descriptors.isEmpty())
        return std::make_unique<ListModel>(
            std::unique_ptr<TextList>(new DelayImportFunctionList(&image, delayed.descriptors.first())));
    if (list == QLatin1String("sections"))
        return std::make_unique<ListModel>(std::unique_ptr<TextList>(new SectionList(&image)));
    return nullptr;
}

// What a cell answers under `role`: "-" for no data at all.
QString answer(const QModelIndex& index, int role)
{
    const QVariant value = index.data(role);
    return value.isValid() ? QLatin1Char('=') + value.toString() : QStringLiteral("-");
}

QString expected(const QString& text)
{
    return text.isNull() ? QStringLiteral("-") : QLatin1Char('=') + text;
}

} // namespace

class TestTextLists : public QObject {
    Q_OBJECT

private slots:
    void modelsAnswerWithTheirListsCells_data();
    void modelsAnswerWithTheirListsCells();
    void sectionPageAsTheItemModelOfItsRows_data();
    void sectionPageAsTheItemModelOfItsRows();
    void sectionPagePressAndEditReachTheRowAtTheirPlace();
    void sectionPageHoldsLittlePerRow();
};

void TestTextLists::modelsAnswerWithTheirListsCells_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("list");
    QTest::newRow("exports") << "exports64.dll"
                             << "exported functions";
    QTest::newRow("thunks") << "hello64.exe"
                            << "thunks";
    QTest::newRow("thunks, PE32") << "hello32.exe"
                                  << "thunks";
    QTest::newRow("IAT descriptors") << "hello64.exe"
                                     << "IAT descriptors";
    QTest::newRow("IAT entries") << "hello32.exe"
                                 << "IAT entries";
    QTest::newRow("relocation blocks") << "hello64.exe"
                                       << "relocation blocks";
    QTest::newRow("relocation entries") << "hello32.exe"
                                        << "relocation entries";
    QTest::newRow("exceptions") << "hello64.exe"
                                << "exception functions";
    QTest::newRow("delay imports") << "delayuse64.exe"
                                   << "delay-import functions";
    QTest::newRow("sections") << "hello32.exe"
                              << "sections";
}

// Every cell, tip, edit flag and row range the model gives is the list's,
// and none once the buffer the list was made from is gone.
void TestTextLists::modelsAnswerWithTheirListsCells()
{
    QFETCH(QString, fixture);
    QFETCH(QString, list);
    ImagePtr image = imageOf(readFile(fixturePath(fixture)));
    QVERIFY(image && image->fileBuffer());
    FieldRowList fields;
    std::unique_ptr<ListModel> model = modelOf(list, *image, &fields);
    QVERIFY(model);
    const TextList& cells = model->list();
    QVERIFY(cells.rowCount() > 0);
    QCOMPARE(model->rowCount(), cells.rowCount());
    QCOMPARE(model->columnCount(), cells.columnCount());
    for (int column = 0; column < cells.columnCount(); ++column)
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), cells.header(column));
    int withTip = 0;
    for (int row = 0; row < cells.rowCount(); ++row) {
        for (int column = 0; column < cells.columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString where = QStringLiteral("row %1 column %2").arg(row).arg(column);
            const CellTips tips = cells.tips(row, column);
            QVERIFY2(answer(index, Qt::DisplayRole) == expected(cells.text(row, column)), qPrintable(where));
            QVERIFY2(answer(index, Qt::EditRole) == expected(cells.text(row, column)), qPrintable(where));
            QVERIFY2(answer(index, Qt::StatusTipRole) == expected(tips.statusTip), qPrintable(where));
            QVERIFY2(answer(index, Qt::ToolTipRole) == expected(tips.toolTip), qPrintable(where));
            QVERIFY2(bool(model->flags(index) & Qt::ItemIsEditable) == cells.editable(row, column), qPrintable(where));
            withTip += tips.statusTip.isEmpty() && tips.toolTip.isEmpty() ? 0 : 1;
        }
        FileRange listed;
        FileRange answered;
        const bool hasRange = cells.range(row, &listed);
        QCOMPARE(listedRange(model->index(row, 0), &answered), hasRange);
        if (hasRange)
            QCOMPARE(answered, listed);
    }
    // The list's labels and vertical header: numbered rows, as an item model's.
    QCOMPARE(model->headerData(0, Qt::Vertical).toInt(), 1);
    if (list != QLatin1String("IAT entries") && list != QLatin1String("relocation blocks") &&
        list != QLatin1String("IAT descriptors"))
        QVERIFY2(withTip > 0, "the tips are asked of the list");

    // A typed cell keeps its text; the rest stays the list's.
    const QModelIndex typed = model->index(0, 1);
    QVERIFY(model->setData(typed, QStringLiteral("typed")));
    QCOMPARE(typed.data().toString(), QStringLiteral("typed"));

    auto* copy = static_cast<quint8*>(std::malloc(size_t(image->fileSize())));
    std::memcpy(copy, image->fileBuffer(), size_t(image->fileSize()));
    QVERIFY(image->replaceBuffer(copy, qint64(image->fileSize())));
    QVERIFY(!model->isLive());
    QVERIFY(!model->index(0, 0).data().isValid());
    QVERIFY(!model->index(0, 0).data(Qt::StatusTipRole).isValid());
    FileRange none;
    QVERIFY(!listedRange(model->index(0, 0), &none));
    qDeleteAll(fields);
}

void TestTextLists::sectionPageAsTheItemModelOfItsRows_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QVector<int>>("compared"); // sections compared cell by cell; -1: the last row
    QTest::newRow("PE32") << readFile(fixturePath(QStringLiteral("hello32.exe"))) << QVector<int>{0, 1, 2, -1};
    QTest::newRow("PE32+") << readFile(fixturePath(QStringLiteral("hello64.exe"))) << QVector<int>{0, 1, 2, -1};
    PeBuilder builder;
    builder.clearSections()
        .addSection(".t", 0x1000, 0x10, 0x200, 0x400)
        .addSection("12345678", 0x2000, 0x42, 0x200, 0x600)
        .addSection(QByteArray("\xe4\xb8\xad", 3), 0x3000, 0x42, 0, 0);
    QTest::newRow("8-character, UTF-8 and raw-less names") << builder.build() << QVector<int>{0, 1, 2, -1};
    PeBuilder many;
    many.clearSections();
    for (int i = 0; i <= kMaxSectionsShown; ++i)
        many.addSection(".s", quint32(0x1000 * (i + 1)), 0x1000, 0, 0);
    QTest::newRow("longer than the page shows") << many.build() << QVector<int>{0, kMaxSectionsShown - 1, -1};
}

// The page's cells, tips and edit flags are those of the item model of all
// its rows that the page used to build: name, value and note of each field
// row, the name read-only with the note as its status tip, the value
// editable with its meaning as tool tip, blank rows and the cut row taking
// no edit.
void TestTextLists::sectionPageAsTheItemModelOfItsRows()
{
    QFETCH(QByteArray, file);
    QFETCH(QVector<int>, compared);
    ImagePtr image = imageOf(file);
    QVERIFY(image && image->fileBuffer());
    std::unique_ptr<FieldRowList> rows(sectionRows(*image));
    std::unique_ptr<QStandardItemModel> built(TreeView::fieldModel(rows.get()));
    for (int row = 0; row < built->rowCount(); ++row) {
        if (row % sectionRowsPerEntry < sectionFieldRows || rows->at(row)->notice)
            continue;
        for (int column = 1; column <= 2; ++column)
            built->item(row, column)->setFlags(built->item(row, column)->flags() & ~Qt::ItemIsEditable);
    }

    QLabel status;
    SectionHeadView view;
    view.setImage(image.get(), &status);
    view.rebuild();
    const QAbstractItemModel* shown = view.QAbstractItemView::model();
    QVERIFY(!qobject_cast<const QStandardItemModel*>(shown));
    QCOMPARE(shown->rowCount(), built->rowCount());
    QCOMPARE(shown->columnCount(), built->columnCount());
    const int sections = shownSectionCount(*image);
    for (const int section : compared) {
        const int first = section < 0 ? sections * sectionRowsPerEntry : section * sectionRowsPerEntry;
        const int end = section < 0 ? built->rowCount() : first + sectionRowsPerEntry;
        for (int row = first; row < end; ++row) {
            for (int column = 0; column < 3; ++column) {
                const QModelIndex was = built->index(row, column);
                const QModelIndex is = shown->index(row, column);
                const QString where = QStringLiteral("row %1 column %2").arg(row).arg(column);
                QVERIFY2(answer(is, Qt::DisplayRole) == answer(was, Qt::DisplayRole), qPrintable(where));
                QVERIFY2(is.data(Qt::StatusTipRole).toString() == was.data(Qt::StatusTipRole).toString(),
                         qPrintable(where));
                QVERIFY2(is.data(Qt::ToolTipRole).toString() == was.data(Qt::ToolTipRole).toString(),
                         qPrintable(where));
                QVERIFY2(shown->flags(is) == built->flags(was), qPrintable(where));
            }
        }
    }
    QCOMPARE(shown->headerData(2, Qt::Horizontal), built->headerData(2, Qt::Horizontal));
    qDeleteAll(*rows);
}

// A press reports the field at the pressed row's place and an edit writes
// there, far from the rows shown first and after another section's rows were
// made.
void TestTextLists::sectionPagePressAndEditReachTheRowAtTheirPlace()
{
    PeBuilder builder;
    builder.clearSections();
    for (int i = 0; i < 40; ++i)
        builder.addSection(".s", quint32(0x1000 * (i + 1)), 0x1000, 0x200, quint32(0x400 + 0x200 * i));
    const QByteArray file = builder.build();
    ImagePtr image = imageOf(file);
    QVERIFY(image && image->fileBuffer());
    const qint64 table = image->offsetOf(reinterpret_cast<const quint8*>(image->sectionHeaders()));
    QLabel status;
    SectionHeadView view;
    view.setImage(image.get(), &status);
    view.rebuild();
    QAbstractItemModel* shown = view.QAbstractItemView::model();

    // Section 37's PointerToRawData, after section 2's rows were shown.
    QCOMPARE(shown->index(2 * 13, 1).data().toString(), QStringLiteral("[.s]"));
    const int row = 37 * 13 + 4;
    QCOMPARE(shown->index(row, 0).data().toString(), QStringLiteral("PointerToRawData*"));
    emit view.pressed(shown->index(row, 0));
    QCOMPARE(status.text(),
             QStringLiteral("4字节   偏移: %1   %2行").arg(quint64(table + 37 * 40 + 20), 0, 16).arg(row));
    QVERIFY(shown->setData(shown->index(row, 1), QStringLiteral("1234")));
    QCOMPARE(status.text(), QStringLiteral("保存成功"));
    QCOMPARE(u32At(bytesOf(*image), table + 37 * 40 + 20), 0x1234u);
    // The name of section 39, as text.
    QVERIFY(shown->setData(shown->index(39 * 13, 1), QStringLiteral(".last")));
    QCOMPARE(bytesOf(*image).mid(int(table + 39 * 40), 8), QByteArray(".last\0\0\0", 8));
    QCOMPARE(bytesOf(*image).left(int(table + 37 * 40 + 20)), file.left(int(table + 37 * 40 + 20)));
}

// The page of 4,096 sections, built, laid out and its first screen read,
// holds at most 200 bytes of heap a row: its rows are not kept, only the
// view's own record of each row and the section last shown. Counted by
// AddressSanitizer's allocator, which the test build uses.
void TestTextLists::sectionPageHoldsLittlePerRow()
{
#ifndef QV_COUNTS_HEAP
    QSKIP("the heap is counted by AddressSanitizer's allocator");
#else
    PeBuilder many;
    many.clearSections();
    for (int i = 0; i < kMaxSectionsShown; ++i)
        many.addSection(".s", quint32(0x1000 * (i + 1)), 0x1000, 0, 0);
    ImagePtr image = imageOf(many.build());
    QVERIFY(image && image->fileBuffer());
    QLabel status;
    SectionHeadView view;
    view.setImage(image.get(), &status);
    view.resize(800, 600);

    const size_t before = __sanitizer_get_current_allocated_bytes();
    view.rebuild();
    view.doItemsLayout();
    const QAbstractItemModel* shown = view.QAbstractItemView::model();
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 3; ++column)
            QVERIFY(shown->index(row, column).data(Qt::DisplayRole).isValid());
    }
    const size_t after = __sanitizer_get_current_allocated_bytes();
    const int rows = shown->rowCount();
    QCOMPARE(rows, kMaxSectionsShown * sectionRowsPerEntry);
    const double perRow = double(after - before) / rows;
    QVERIFY2(perRow <= 200, qPrintable(QStringLiteral("%1 bytes a row").arg(perRow)));
#endif
}

QTEST_MAIN(TestTextLists)
#include "tst_textlists.moc"
