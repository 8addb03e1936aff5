/*
 * Builds every directory page (exports, export functions, relocations, imports, bound imports,
 * IAT, resources) over one image, wired as the main window does, and checks three things. Every
 * file of the hostile corpus builds and can be pressed. Reopening does not pile up signal
 * connections. Once the buffer is replaced or the image freed, presses and edits on pages built
 * before are refused. `Pages::open` must be called before any press: it gives each page the image
 * and the shared status label, attaches the companion tables and preview, then rebuilds. Most
 * checks read that shared label afterwards.
 */
#include "bindimport.h"
#include "exportfuncview.h"
#include "exportview.h"
#include "fixtures.h"
#include "iatview.h"
#include "importview.h"
#include "peimage.h"
#include "relocview.h"
#include "resourcedataview.h"
#include "resourcedirview.h"
#include "resourcepreview.h"
#include "resourcewalk.h"

#include <QDir>
#include <QLabel>
#include <QTableView>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The view is taken as a `QAbstractItemView` reference, so `model()` resolves to the base class's
// member whatever a derived page declares.
QAbstractItemModel* modelOf(const QAbstractItemView& view)
{
    return view.model();
}

// Exposes how many receivers a widget's signals have.
template <typename Widget> struct Probe : Widget {
    // `receivers()` is protected in `QObject`, so deriving from the widget is what lets the test
    // count connections; the argument must come from the `SIGNAL()` macro.
    int receiversOf(const char* signal) const { return this->receivers(signal); }
};

// Every directory page with its companion widgets, wired and rebuilt as the
// main window does after an open.
struct Pages {
    QLabel label;
    ExportView exports;
    ExportFuncView functions;
    Probe<RelocView> relocEntries;
    Probe<RelocView> relocs;
    Probe<QTableView> thunks;
    Probe<ImportView> imports;
    BindImport bound;
    Probe<QTableView> iatTable;
    Probe<IATView> iat;
    ResourceDirView resources;
    ResourceDataView resourceFields;
    ResourcePreview resourcePreview;

    // Lists only the seven pages; the companion tables and the preview get no image of their own
    // and are reached through the page they are attached to.
    QList<TreeView*> views() { return {&exports, &functions, &relocs, &imports, &bound, &iat, &resources}; }

    // The order matters: every page gets the image and label first, companions are attached next,
    // and rebuild comes last. Calling it again on the same `Pages` is how the tests check that
    // rewiring adds no second connection.
    void open(PeImage* image)
    {
        for (TreeView* view : views())
            view->setImage(image, &label);
        relocs.setCompanionView(&relocEntries);
        imports.setCompanionView(&thunks);
        iat.setCompanionView(&iatTable);
        resources.setCompanionView(&resourceFields);
        resources.setPreview(&resourcePreview);
        for (TreeView* view : views())
            view->rebuild();
    }
};

// Presses up to `limit` top-level rows of a view.
void pressRows(QAbstractItemView& view, int limit)
{
    const QAbstractItemModel* model = view.model();
    // A view with no model presses nothing, and `limit` bounds the work on files that declare huge
    // lists.
    for (int r = 0; model && r < qMin(model->rowCount(), limit); ++r)
        emit view.pressed(model->index(r, 0));
}

QByteArray bufferOf(const PeImage& image)
{
    // Snapshots the whole buffer so later comparisons detect any write; the size is narrowed to
    // `int` for `QByteArray`.
    return QByteArray(reinterpret_cast<const char*>(image.fileBuffer()), int(image.fileSize()));
}

// The text every page puts in the label when asked to act on rows built from a buffer that is no
// longer current.
const QString staleText = QStringLiteral("数据已失效，请刷新后再试");

} // namespace

class TestDirectoryPages : public QObject {
    Q_OBJECT

private slots:
    void hostileCorpus();
    void oneConnectionPerSignal();
    void staleBufferIsNeverTouched_data();
    void staleBufferIsNeverTouched();
};

// Every page builds, and every list entry (every resource) can be pressed, for every file of
// the hostile corpus; the sanitizers turn any stray read into a failure.
void TestDirectoryPages::hostileCorpus()
{
    const QFileInfoList files = QDir(corpusDir()).entryInfoList(QDir::Files, QDir::Name);
    QVERIFY(files.size() > 200);
    int opened = 0;
    for (const QFileInfo& file : files) {
        std::unique_ptr<PeImage> image(new PeImage(file.filePath()));
        if (!image->fileBuffer())
            continue;
        ++opened;
        Pages pages;
        pages.open(image.get());
        // A second open over pages already built must not fail or read stray bytes.
        pages.open(image.get());
        pressRows(pages.exports, 16);
        pressRows(pages.functions, 4);
        pressRows(pages.relocs, 64);
        pressRows(pages.imports, 64);
        pressRows(pages.iat, 64);
        // The first descriptor's five fields.
        const QModelIndex firstDll = modelOf(pages.imports)->index(0, 0);
        // Stops at five rows or at once when the import tree has no first row.
        for (int j = 0; j < 5 && firstDll.isValid(); ++j)
            emit pages.imports.pressed(modelOf(pages.imports)->index(j, 1, firstDll));
        // Every resource node, down to the content each one decodes.
        const std::shared_ptr<const ResourceWalk> walk = pages.resources.shownWalk();
        // `walk` may be null when no resource tree was shown; at most 256 nodes are pressed per
        // file.
        for (int node = 0; walk && node < qMin(int(walk->nodes.size()), 256); ++node)
            emit pages.resources.pressed(pages.resources.indexOfNode(node));
    }
    // At least 100 of the more than 200 corpus files must load, so the loop really exercises the
    // pages.
    QVERIFY(opened > 100);
}

void TestDirectoryPages::oneConnectionPerSignal()
{
    std::unique_ptr<PeImage> image(new PeImage(fixturePath(QStringLiteral("exports64.dll"))));
    QVERIFY(image->fileBuffer());
    Pages pages;
    // After five opens, each watched signal must still have exactly one receiver; the relocation
    // entry table has none for `pressed`.
    for (int i = 0; i < 5; ++i)
        pages.open(image.get());
    const char* pressed = SIGNAL(pressed(QModelIndex));
    const char* menu = SIGNAL(customContextMenuRequested(QPoint));
    QCOMPARE(pages.relocs.receiversOf(pressed), 1);
    QCOMPARE(pages.relocs.receiversOf(menu), 1);
    QCOMPARE(pages.relocEntries.receiversOf(menu), 1);
    QCOMPARE(pages.relocEntries.receiversOf(pressed), 0);
    QCOMPARE(pages.imports.receiversOf(pressed), 1);
    QCOMPARE(pages.imports.receiversOf(menu), 1);
    QCOMPARE(pages.thunks.receiversOf(menu), 1);
    QCOMPARE(pages.iat.receiversOf(pressed), 1);
    QCOMPARE(pages.iat.receiversOf(menu), 1);
    QCOMPARE(pages.iatTable.receiversOf(menu), 1);
}

void TestDirectoryPages::staleBufferIsNeverTouched_data()
{
    QTest::addColumn<bool>("deleteImage");
    QTest::newRow("buffer replaced") << false;
    QTest::newRow("image deleted") << true;
}

// After a structural edit replaced the buffer, or a rejected open freed the
// image, a press or an edit on a page built before is refused: nothing is
// read through the old rows and nothing is written anywhere.
void TestDirectoryPages::staleBufferIsNeverTouched()
{
    QFETCH(bool, deleteImage);
    std::unique_ptr<PeImage> image(new PeImage(fixturePath(QStringLiteral("exports64.dll"))));
    QVERIFY(image->fileBuffer());
    Pages pages;
    pages.open(image.get());
    emit pages.imports.pressed(modelOf(pages.imports)->index(0, 0));
    emit pages.iat.pressed(modelOf(pages.iat)->index(0, 0));
    emit pages.relocs.pressed(modelOf(pages.relocs)->index(0, 0));
    const QAbstractItemModel* thunkModel = modelOf(pages.thunks);
    const QAbstractItemModel* iatModel = modelOf(pages.iatTable);
    const QAbstractItemModel* entryModel = modelOf(pages.relocEntries);
    QVERIFY(thunkModel && thunkModel->rowCount() > 0);

    QByteArray replaced;
    if (deleteImage) {
        image.reset();
    } else {
        // A byte-for-byte copy: the content stays the same but the buffer changes, so pages must
        // notice the swap itself rather than a change in bytes.
        auto* copy = static_cast<quint8*>(std::malloc(size_t(image->fileSize())));
        std::memcpy(copy, image->fileBuffer(), size_t(image->fileSize()));
        QVERIFY(image->replaceBuffer(copy, image->fileSize()));
        // Kept to prove below that no refused edit reached the new buffer.
        replaced = bufferOf(*image);
    }

    struct Action {
        const char* what;
        std::function<void()> run;
    };
    QAbstractItemModel* importTree = modelOf(pages.imports);
    const QModelIndex firstDll = importTree->index(0, 0);
    // Every action uses indices from the model built before the swap; export row 9, column 1 is
    // the field that, once refreshed, writes `AddressOfNames`.
    const Action actions[] = {
        {"export field press", [&] { emit pages.exports.pressed(modelOf(pages.exports)->index(9, 1)); }},
        {"export field edit", [&] { modelOf(pages.exports)->setData(modelOf(pages.exports)->index(9, 1), "1234"); }},
        {"import dll press", [&] { emit pages.imports.pressed(importTree->index(1, 0)); }},
        {"import field press", [&] { emit pages.imports.pressed(importTree->index(1, 1, firstDll)); }},
        {"import field edit", [&] { importTree->setData(importTree->index(1, 1, firstDll), "1234"); }},
        {"iat dll press", [&] { emit pages.iat.pressed(modelOf(pages.iat)->index(1, 0)); }},
        {"reloc block press", [&] { emit pages.relocs.pressed(modelOf(pages.relocs)->index(1, 0)); }},
    };
    for (const Action& action : actions) {
        // Cleared first, so the stale text can only come from this action.
        pages.label.clear();
        action.run();
        QVERIFY2(pages.label.text() == staleText, action.what);
    }
    // The companion tables keep their models, which write no cell from a
    // buffer that is gone.
    QCOMPARE(modelOf(pages.thunks), thunkModel);
    QCOMPARE(modelOf(pages.iatTable), iatModel);
    QCOMPARE(modelOf(pages.relocEntries), entryModel);
    // An invalid `data()` at column 1 shows each list answers nothing rather than reading the old
    // bytes.
    for (const QAbstractItemModel* list :
         {thunkModel, iatModel, entryModel, static_cast<const QAbstractItemModel*>(modelOf(pages.functions))})
        QVERIFY(!list->index(0, 1).data().isValid());
    QVERIFY(!importTree->index(0, 0).data().isValid());
    // With the image freed there is no buffer left to compare or reopen.
    if (deleteImage)
        return;
    QCOMPARE(bufferOf(*image), replaced);

    // A refresh builds the pages from the new buffer, and presses work again.
    pages.open(image.get());
    emit pages.relocs.pressed(modelOf(pages.relocs)->index(1, 0));
    QVERIFY(pages.label.text().startsWith(QStringLiteral("[重定位表]数目:")));
    // The text is taken as hex, so "1234" is stored as `0x1234`, as the check on `AddressOfNames`
    // confirms.
    modelOf(pages.exports)->setData(modelOf(pages.exports)->index(9, 1), "1234");
    QCOMPARE(pages.label.text(), QStringLiteral("保存成功"));
    QCOMPARE(image->exportDirectory()->AddressOfNames, 0x1234u);
}

QTEST_MAIN(TestDirectoryPages)
#include "tst_directorypages.moc"
