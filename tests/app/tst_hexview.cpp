// The hex view beside the pages: a pressed row shows its bytes, a byte
// typed there reaches the pages and the history, a pressed byte says where
// it lies.

#include "appsettings.h"
#include "document.h"
#include "exceptionwalk.h"
#include "exportwalk.h"
#include "fixtures.h"
#include "headerfields.h"
#include "hexdock.h"
#include "hexview.h"
#include "importwalk.h"
#include "mainwindow.h"
#include "peimage.h"
#include "relocwalk.h"
#include "treeview.h"

#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace {

struct Expected {
    QString view; // object name of the view pressed
    int row;
    int parentRow; // -1: a top-level row
    quint64 offset;
    quint64 length;
};

} // namespace

class TestHexView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void headerRowsSelectTheirFields();
    void directoryRowsSelectTheirEntries();
    void typedBytesReachThePageAndUndo();
    void pressedByteSaysWhereItLies();
    void selectionStaysInsideTheFile();
    void hiddenDockStaysHidden();

private:
    template <typename T> T* child(const QString& name) const
    {
        T* found = window->findChild<T*>(name);
        if (!found)
            qWarning() << "no" << name;
        return found;
    }
    QLabel* statusLabel() const
    {
        const QList<QLabel*> labels = window->findChild<QStatusBar*>("statusBar")->findChildren<QLabel*>();
        return labels.isEmpty() ? nullptr : labels.first();
    }
    // Presses the row and answers what the hex view selected.
    FileRange press(const QString& viewName, int row, int parentRow = -1);
    QString copyOf(const QString& fixture);

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

void TestHexView::initTestCase()
{
    QVERIFY(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
}

void TestHexView::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
}

void TestHexView::cleanup()
{
    window.reset();
}

QString TestHexView::copyOf(const QString& fixture)
{
    const QString path = dir.filePath(fixture);
    QFile::remove(path);
    if (!QFile::copy(fixturePath(fixture), path))
        return QString();
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

FileRange TestHexView::press(const QString& viewName, int row, int parentRow)
{
    auto* view = child<QAbstractItemView>(viewName);
    if (!view || !view->model())
        return {};
    const QModelIndex parent = parentRow < 0 ? QModelIndex() : view->model()->index(parentRow, 0);
    const QModelIndex index = view->model()->index(row, 0, parent);
    if (!index.isValid())
        return {};
    // A row of another page first, so that a press that selects nothing
    // leaves a selection that cannot match.
    window->hexDock()->showRange({0, 1});
    emit view->pressed(index);
    const HexView* hex = window->hexDock()->view();
    return {hex->selectionStart(), hex->selectionLength()};
}

void TestHexView::headerRowsSelectTheirFields()
{
    window->openPath(fixturePath("exports64.dll"));
    const PeImage& image = *window->shownImage();
    const struct {
        const char* view;
        QVector<HeaderField> fields;
    } pages[] = {
        {"treeView_dosHead", dosHeaderFields(image)},
        {"treeView_fileHead", fileHeaderFields(image)},
        {"treeView_optionHead", optionalHeaderFields(image)},
    };
    for (const auto& page : pages) {
        auto* view = child<QAbstractItemView>(page.view);
        QVERIFY(view && view->model());
        int checked = 0;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QString name = view->model()->index(row, 0).data().toString().trimmed();
            const HeaderField* field = nullptr;
            for (const HeaderField& candidate : page.fields) {
                if (QString::fromUtf8(candidate.name).trimmed() == name)
                    field = &candidate;
            }
            if (!field)
                continue;
            const FileRange shown = press(page.view, row);
            QVERIFY2(shown.offset == field->offset && shown.length == quint64(field->size),
                     qPrintable(QStringLiteral("%1 %2: %3+%4, field %5+%6")
                                    .arg(page.view, name)
                                    .arg(shown.offset, 0, 16)
                                    .arg(shown.length)
                                    .arg(field->offset, 0, 16)
                                    .arg(field->size)));
            ++checked;
        }
        QVERIFY2(checked >= 5, page.view);
    }
}

void TestHexView::directoryRowsSelectTheirEntries()
{
    window->openPath(fixturePath("exports64.dll"));
    const PeImage& image = *window->shownImage();

    QVector<Expected> expected;
    const ExportWalk exports = walkExports(image);
    QVERIFY(exports.functions.size() >= 2);
    const int lastFunction = exports.functions.size() - 1;
    expected << Expected{"treeView_exportfunc", 0, -1, exports.functionsOffset, 4}
             << Expected{"treeView_exportfunc", lastFunction, -1, exports.functionsOffset + 4 * quint64(lastFunction),
                         4};

    const ImportDescriptorWalk imports = walkImportDescriptors(image, ImportRunEnd::AtNoNameOrOriginalFirstThunk);
    QVERIFY(!imports.offsets.isEmpty());
    expected << Expected{"treeView_import", 0, -1, imports.offsets[0], sizeof(IMAGE_IMPORT_DESCRIPTOR)}
             // A DLL's field row stands for its field: FirstThunk is the fifth.
             << Expected{"treeView_import", 4, 0, imports.offsets[0] + 16, 4}
             << Expected{"treeView_iatDir", 0, -1, imports.offsets[0], sizeof(IMAGE_IMPORT_DESCRIPTOR)};

    const RelocWalk relocs = walkRelocBlocks(image);
    QVERIFY(!relocs.blocks.isEmpty());
    expected << Expected{"treeView_reloc", 0, -1, relocs.blocks[0].offset, 8};

    const ExceptionWalk exceptions = walkExceptions(image);
    QVERIFY(!exceptions.entries.isEmpty());
    auto* exceptionView = child<QAbstractItemView>("treeView_exception");
    QVERIFY(exceptionView && exceptionView->model());
    int firstFunctionRow = -1;
    for (int row = 0; row < exceptionView->model()->rowCount() && firstFunctionRow < 0; ++row) {
        if (exceptionView->model()->index(row, 0).data().toString().startsWith(QStringLiteral("函数 0")))
            firstFunctionRow = row;
    }
    QVERIFY(firstFunctionRow >= 0);
    expected << Expected{"treeView_exception", firstFunctionRow, -1, exceptions.entries[0].offset,
                         quint64(exceptions.entrySize)};

    for (const Expected& e : expected) {
        const FileRange shown = press(e.view, e.row, e.parentRow);
        QVERIFY2(shown.offset == e.offset && shown.length == e.length,
                 qPrintable(QStringLiteral("%1 row %2: %3+%4, expected %5+%6")
                                .arg(e.view)
                                .arg(e.row)
                                .arg(shown.offset, 0, 16)
                                .arg(shown.length)
                                .arg(e.offset, 0, 16)
                                .arg(e.length)));
    }

    // The lists beside the pages: a DLL's thunks and IAT entries, a block's
    // relocation entries, each filled by pressing its row first.
    press("treeView_import", 0);
    const quint32 originalFirstThunk = image.at<IMAGE_IMPORT_DESCRIPTOR>(imports.offsets[0])->OriginalFirstThunk;
    const ThunkWalk thunks = walkThunks(image, originalFirstThunk);
    QVERIFY(thunks.entries.size() >= 2);
    FileRange shown = press("tableView_import_2", 1);
    QCOMPARE(shown.offset, quint64(thunks.tableOffset) + quint64(thunks.entrySize));
    QCOMPARE(shown.length, quint64(thunks.entrySize));

    press("treeView_iatDir", 0);
    const ThunkWalk iat = walkThunks(image, image.at<IMAGE_IMPORT_DESCRIPTOR>(imports.offsets[0])->FirstThunk);
    shown = press("tableView_iatThunk", 1);
    QCOMPARE(shown.offset, quint64(iat.tableOffset) + quint64(iat.entrySize));
    QCOMPARE(shown.length, quint64(iat.entrySize));

    press("treeView_reloc", 0);
    const QVector<RelocEntry> entries = relocEntries(image, relocs.blocks[0]);
    QVERIFY(entries.size() >= 2);
    shown = press("treeView_relocData", 1);
    QCOMPARE(shown.offset, quint64(entries[1].offset));
    QCOMPARE(shown.length, quint64(2));
}

void TestHexView::typedBytesReachThePageAndUndo()
{
    const QString path = copyOf("hello64.exe");
    QVERIFY(!path.isEmpty());
    window->openPath(path);
    auto* dos = child<QAbstractItemView>("treeView_dosHead");
    QVERIFY(dos && dos->model());
    const auto valueOf = [dos](const QString& name) {
        for (int row = 0; row < dos->model()->rowCount(); ++row) {
            if (dos->model()->index(row, 0).data().toString().trimmed() == name)
                return dos->model()->index(row, 1).data().toString();
        }
        return QString();
    };
    const QString before = valueOf(QStringLiteral("e_cblp"));
    QVERIFY(!before.isEmpty());

    HexView* hex = window->hexDock()->view();
    hex->setFocus();
    QVERIFY(hex->select(2, 1)); // e_cblp's low byte
    QTest::keyClicks(hex, QStringLiteral("a7"));
    QCoreApplication::processEvents();
    QCOMPARE(*window->shownImage()->bytesAt(2, 1), quint8(0xa7));
    QCOMPARE(hex->cursorOffset(), quint64(3)); // on to the next byte
    QCOMPARE(valueOf(QStringLiteral("e_cblp")), QStringLiteral("a7"));
    QVERIFY(window->isWindowModified());

    // Typed over in the text column: the character's byte.
    QVERIFY(hex->select(2, 1));
    QTest::keyClick(hex, Qt::Key_Tab);
    QTest::keyClicks(hex, QStringLiteral("A"));
    QCoreApplication::processEvents();
    QCOMPARE(*window->shownImage()->bytesAt(2, 1), quint8('A'));

    QUndoStack* history = window->document()->history();
    history->undo();
    history->undo();
    QCoreApplication::processEvents();
    QCOMPARE(valueOf(QStringLiteral("e_cblp")), before);
    QVERIFY(!window->isWindowModified());
}

void TestHexView::pressedByteSaysWhereItLies()
{
    window->openPath(fixturePath("hello64.exe"));
    const PeImage& image = *window->shownImage();
    QVERIFY(image.sectionCount() > 0);
    const IMAGE_SECTION_HEADER* first = image.sectionHeader(0);
    const quint64 inFirst = first->PointerToRawData + 0x10;
    const struct {
        quint64 offset;
        QStringList says;
    } cases[] = {
        {0x3c, {"偏移: 3c", "区段: 头部", "字段: DOS.e_lfanew"}},
        {quint64(image.sectionTableOffset()) + 1, {"字段: Section[0].Name"}},
        {inFirst,
         {QStringLiteral("偏移: %1").arg(inFirst, 0, 16),
          QStringLiteral("RVA: %1").arg(first->VirtualAddress + 0x10, 0, 16),
          QStringLiteral("VA: %1").arg(image.imageBase() + first->VirtualAddress + 0x10, 0, 16),
          QStringLiteral("区段: %1").arg(decodeSectionName(*first))}},
    };
    HexView* hex = window->hexDock()->view();
    for (const auto& c : cases) {
        QVERIFY(hex->select(c.offset, 1));
        // The byte's cell is where the row and the column put it.
        QCoreApplication::processEvents();
        const quint64 row = c.offset / HexView::bytesPerRow - hex->firstRow();
        const int column = int(c.offset % HexView::bytesPerRow);
        const QFontMetrics metrics(hex->font());
        const int charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
        const int x = (9 + 1 + 8 + 2 + column * 3 + (column >= 8 ? 1 : 0)) * charWidth + charWidth / 2;
        const int y = int(row) * metrics.height() + metrics.height() / 2;
        QTest::mouseClick(hex->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        QCOMPARE(hex->cursorOffset(), c.offset);
        const QString text = statusLabel()->text();
        for (const QString& part : c.says)
            QVERIFY2(text.contains(part), qPrintable(text + " lacks " + part));
    }
}

void TestHexView::selectionStaysInsideTheFile()
{
    HexView* hex = window->hexDock()->view();
    QVERIFY(!hex->select(0, 1)); // no image
    window->openPath(fixturePath("hello32.exe"));
    const quint64 size = quint64(window->shownImage()->fileSize);
    QVERIFY(!hex->select(size, 1));
    QVERIFY(hex->select(size - 2, 100));
    QCOMPARE(hex->selectionLength(), quint64(2));
    // Scrolled to it: the last row is in sight.
    QVERIFY(hex->firstRow() <= (size - 1) / HexView::bytesPerRow);
    QVERIFY(hex->firstRow() > 0);
    // A non-PE file leaves nothing to show or select.
    const QString text = dir.filePath("notes.txt");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();
    window->openPath(text);
    QVERIFY(!hex->select(0, 1));
}

void TestHexView::hiddenDockStaysHidden()
{
    QVERIFY(!window->hexDock()->isHidden());
    window->hexDock()->hide();
    window->close();
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(window->hexDock()->isHidden());
    window->hexDock()->show();
    window->close();
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(!window->hexDock()->isHidden());
}

QTEST_MAIN(TestHexView)
#include "tst_hexview.moc"
