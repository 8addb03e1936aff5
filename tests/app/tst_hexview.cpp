// The hex view beside the pages: a pressed row shows its bytes, a byte
// typed there reaches the pages and the history, a pressed byte says where
// it lies.

#include "addresslookup.h"
#include "appsettings.h"
#include "dialogfind.h"
#include "dialoggoto.h"
#include "dialogrange.h"
#include "dialogstrings.h"
#include "disassemblyview.h"
#include "document.h"
#include "exceptionwalk.h"
#include "exportfile.h"
#include "exportwalk.h"
#include "fixtures.h"
#include "headerfields.h"
#include "hexdock.h"
#include "hexview.h"
#include "importwalk.h"
#include "mainwindow.h"
#include "mymenubar.h"
#include "peimage.h"
#include "relocwalk.h"
#include "sectionmap.h"
#include "stringscan.h"
#include "treeview.h"
#include "truncatedrow.h"

#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// Answers the modal windows a save brings, from inside their loops, until
// it is destroyed: the file dialog with `path`, the question whether to
// replace a file with yes, and any other message box by closing it, whose
// text it keeps.
class SaveAnswers {
public:
    // A zero-interval timer fires whenever the event loop is idle, including the nested loops of
    // modal exec calls. So a save started by a blocking trigger() or click() is answered from
    // inside that call.
    explicit SaveAnswers(const QString& path)
    {
        timer.setInterval(0);
        // The timer is a member and is destroyed with this object, so the lambda's captured this
        // is never used after destruction.
        QObject::connect(&timer, &QTimer::timeout, [this, path] {
            // Only the active modal widget is answered. Windows that are not modal are left alone.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                // Until the queued accept runs, the same file dialog is still active on later
                // ticks. answered keeps it from being filled in and counted twice, and as a
                // QPointer it turns null once that dialog is deleted.
                if (dialog == answered)
                    return;
                answered = dialog;
                // Counts distinct file dialogs, so a test can tell that a save asked for exactly
                // one file or, when there was nothing to save, for none.
                ++dialogs;
                dialog->selectFile(path);
                // Queued: a question it asks opens a loop of its own, in
                // which this timer must fire again.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // A box offering Yes is taken as the question whether to replace a file, and is
                // accepted. Any box without Yes is recorded and closed, so its warning never
                // blocks the test.
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    yes->click();
                } else {
                    warnings << box->text();
                    box->close();
                }
            }
        });
        timer.start();
    }

    // Read by the tests while the object is still alive, inside the block that scopes it.
    int dialogs = 0;
    QStringList warnings;

private:
    QTimer timer;
    QPointer<QFileDialog> answered;
};

// Sets the clipboard to "before" and then triggers the action, so getting "before" back means the
// action copied nothing. An action name that is not found gives "no action", which makes the
// comparison fail with a readable value.
QString hexActionText(HexView* hex, const char* action)
{
    QAction* found = hex->findChild<QAction*>(QString::fromLatin1(action));
    if (!found)
        return QStringLiteral("no action");
    QApplication::clipboard()->setText(QStringLiteral("before"));
    found->trigger();
    return QApplication::clipboard()->text();
}

// One row to press and the range the hex view must then select. offset and length are in file
// bytes.
struct Expected {
    QString view; // object name of the view pressed
    int row;
    int parentRow; // -1: a top-level row
    quint64 offset;
    quint64 length;
};

} // namespace

// init gives every test a fresh, shown window and cleanup destroys it, so no page, selection or
// dialog carries over. Settings written to the temporary folder do persist between tests.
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
    void gotoPlacesEachKindOfAddress_data();
    void gotoPlacesEachKindOfAddress();
    void findWalksTheMatchesBothWays();
    void stringsListJumpsToTheBytes();
    void exportMenuDisassemblesTheFunction();
    void menuOffersTheSelectionsUses();
    void copyFormats_data();
    void copyFormats();
    void copyOfTooManyBytesIsRefused();
    void saveWritesTheSelectedBytes();
    void exportNeverWritesTheOpenedFile_data();
    void exportNeverWritesTheOpenedFile();
    void rangeTyped_data();
    void rangeTyped();
    void rangeDialogSelectsOrSaysWhy();
    void stringsListSavesItsRows();
    void findSavesEveryMatch();
    void savedMatchesStopAtTheLimit();
    void followedImportShowsItsSlotThenUndoes();

private:
    // Looks a child up by object name anywhere under the window. A missing name is warned about
    // and null is returned, so the QVERIFY that follows fails next to a log line naming it.
    template <typename T> T* child(const QString& name) const
    {
        T* found = window->findChild<T*>(name);
        if (!found)
            qWarning() << "no" << name;
        return found;
    }
    // The first label in the status bar, where the hex view writes its messages about offsets,
    // selections and saves.
    QLabel* statusLabel() const
    {
        const QList<QLabel*> labels = window->findChild<QStatusBar*>("statusBar")->findChildren<QLabel*>();
        return labels.isEmpty() ? nullptr : labels.first();
    }
    // Presses the row and answers what the hex view selected.
    FileRange press(const QString& viewName, int row, int parentRow = -1);
    QString copyOf(const QString& fixture);

    // Lives for the whole run. It holds the settings, the writable copies and every file the tests
    // save.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

void TestHexView::initTestCase()
{
    QVERIFY(dir.isValid());
    // Sends the native user settings into the temporary folder, so the run neither reads nor
    // changes the real ones. hiddenDockStaysHidden sees only what this run saved.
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
    // Any earlier copy is removed first because QFile::copy does not overwrite an existing file.
    const QString path = dir.filePath(fixture);
    QFile::remove(path);
    if (!QFile::copy(fixturePath(fixture), path))
        return QString();
    // Owner read and write, so the copy can be edited and saved even if the fixture itself is
    // read-only.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // An empty string means the copy failed, which the callers check.
    return path;
}

FileRange TestHexView::press(const QString& viewName, int row, int parentRow)
{
    auto* view = child<QAbstractItemView>(viewName);
    if (!view || !view->model())
        return {};
    // A negative parentRow means a top-level row. Otherwise the row is taken under that top-level
    // row, one level deep only.
    const QModelIndex parent = parentRow < 0 ? QModelIndex() : view->model()->index(parentRow, 0);
    const QModelIndex index = view->model()->index(row, 0, parent);
    // An invalid row gives an empty range, which then fails the caller's comparison.
    if (!index.isValid())
        return {};
    // A row of another page first, so that a press that selects nothing
    // leaves a selection that cannot match.
    window->hexDock()->showRange({0, 1});
    // The pressed signal is emitted directly instead of clicking, so the row need not be visible
    // or scrolled into view.
    emit view->pressed(index);
    const HexView* hex = window->hexDock()->view();
    // Read straight after the emit, so the test expects the hex view to update synchronously on
    // pressed.
    return {hex->selectionStart(), hex->selectionLength()};
}

void TestHexView::headerRowsSelectTheirFields()
{
    window->openPath(fixturePath("exports64.dll"));
    const PeImage& image = *window->shownImage();
    // Each header tree is paired with its field list, which gives every field's offset and size.
    // The view's rows are matched to the fields by name.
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
            // Names are trimmed on both sides, so padding in the tree does not stop a match.
            const QString name = view->model()->index(row, 0).data().toString().trimmed();
            const HeaderField* field = nullptr;
            // There is no break, so if two fields shared a name the last one would be used.
            for (const HeaderField& candidate : page.fields) {
                if (QString::fromUtf8(candidate.name).trimmed() == name)
                    field = &candidate;
            }
            // Rows with no field of that name, such as group rows, are skipped.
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
        // At least five rows must match on each page. A page whose names all stopped matching
        // fails instead of passing with nothing checked.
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
    // A function's row selects its own address table entry, also past an
    // unused ordinal.
    const int lastFunction = exports.functions.size() - 1;
    // Export address table entries are 4 bytes. The last row's entry lies at functionsOffset + 4 ×
    // its index, so an index of 5 gives functionsOffset + 20 even when that row is only the
    // fourth.
    expected << Expected{"treeView_exportfunc", 0, -1, exports.functionsOffset, 4}
             << Expected{"treeView_exportfunc", lastFunction, -1,
                         exports.functionsOffset + 4 * quint64(exports.functions[lastFunction].index), 4};

    const ImportDescriptorWalk imports = walkImportDescriptors(image, ImportRunEnd::AtNoNameOrOriginalFirstThunk);
    QVERIFY(!imports.offsets.isEmpty());
    // FirstThunk is the fifth 4-byte field, 4 × 4 = 16 bytes into the descriptor. So child row 4
    // of DLL row 0 selects descriptor + 16, 4 bytes.
    expected << Expected{"treeView_import", 0, -1, imports.offsets[0], sizeof(IMAGE_IMPORT_DESCRIPTOR)}
             // A DLL's field row stands for its field: FirstThunk is the fifth.
             << Expected{"treeView_import", 4, 0, imports.offsets[0] + 16, 4}
             << Expected{"treeView_iatDir", 0, -1, imports.offsets[0], sizeof(IMAGE_IMPORT_DESCRIPTOR)};

    const RelocWalk relocs = walkRelocBlocks(image);
    QVERIFY(!relocs.blocks.isEmpty());
    // A relocation block's row selects its 8-byte header, which holds the page RVA and the block
    // size.
    expected << Expected{"treeView_reloc", 0, -1, relocs.blocks[0].offset, 8};

    const ExceptionWalk exceptions = walkExceptions(image);
    QVERIFY(!exceptions.entries.isEmpty());
    auto* exceptionView = child<QAbstractItemView>("treeView_exception");
    QVERIFY(exceptionView && exceptionView->model());
    int firstFunctionRow = -1;
    // The loop stops at the first row whose text starts with the first function's label. Rows
    // before it do not stand for an entry.
    for (int row = 0; row < exceptionView->model()->rowCount() && firstFunctionRow < 0; ++row) {
        if (exceptionView->model()->index(row, 0).data().toString().startsWith(QStringLiteral("函数 0")))
            firstFunctionRow = row;
    }
    QVERIFY(firstFunctionRow >= 0);
    expected << Expected{"treeView_exception", firstFunctionRow, -1, exceptions.entries[0].offset,
                         quint64(exceptions.entrySize)};

    // Each row is pressed in turn, and a mismatch reports the view, the row and both ranges in
    // hex.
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
    // Row 1 lies one entry past the table's start. With 8-byte thunks, that is tableOffset + 8, 8
    // bytes long.
    QCOMPARE(shown.offset, quint64(thunks.tableOffset) + quint64(thunks.entrySize));
    QCOMPARE(shown.length, quint64(thunks.entrySize));

    // The IAT side table is filled the same way, from the DLL's row in the IAT page.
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
    // A relocation entry is one 2-byte word.
    QCOMPARE(shown.length, quint64(2));
}

void TestHexView::typedBytesReachThePageAndUndo()
{
    // A writable copy, so the edits and the window's modified state touch neither the fixture nor
    // other tests.
    const QString path = copyOf("hello64.exe");
    QVERIFY(!path.isEmpty());
    window->openPath(path);
    auto* dos = child<QAbstractItemView>("treeView_dosHead");
    QVERIFY(dos && dos->model());
    // Returns the value column of the DOS header row with that name, or an empty string when no
    // row has it.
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
    // Two hex digits make one byte. Typing "a7" writes 0xa7 at offset 2 and moves the cursor on to
    // offset 3.
    QTest::keyClicks(hex, QStringLiteral("a7"));
    QCoreApplication::processEvents();
    QCOMPARE(*window->shownImage()->bytesAt(2, 1), quint8(0xa7));
    QCOMPARE(hex->cursorOffset(), quint64(3)); // on to the next byte
    // The DOS page shows the new value, so an edit made in the hex view reaches the pages.
    QCOMPARE(valueOf(QStringLiteral("e_cblp")), QStringLiteral("a7"));
    QVERIFY(window->isWindowModified());

    // Typed over in the text column: the character's byte.
    QVERIFY(hex->select(2, 1));
    // Tab switches to the text column, where a character writes its own byte: "A" writes 0x41.
    QTest::keyClick(hex, Qt::Key_Tab);
    QTest::keyClicks(hex, QStringLiteral("A"));
    QCoreApplication::processEvents();
    QCOMPARE(*window->shownImage()->bytesAt(2, 1), quint8('A'));

    QUndoStack* history = window->document()->history();
    // Two undos take back both edits, so the test expects each typed byte, and not each digit, to
    // be one history entry.
    history->undo();
    history->undo();
    QCoreApplication::processEvents();
    QCOMPARE(valueOf(QStringLiteral("e_cblp")), before);
    // With everything undone the window is unmodified again, so its modified state follows the
    // history and not merely whether an edit ever happened.
    QVERIFY(!window->isWindowModified());
}

void TestHexView::pressedByteSaysWhereItLies()
{
    window->openPath(fixturePath("hello64.exe"));
    const PeImage& image = *window->shownImage();
    QVERIFY(image.sectionCount() > 0);
    const IMAGE_SECTION_HEADER* first = image.sectionHeader(0);
    // 0x10 bytes into the first section's raw data, a byte that has an RVA and a VA.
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
        // The byte's row on screen, counted from the first row shown after select scrolled the
        // view.
        const quint64 row = c.offset / HexView::bytesPerRow - hex->firstRow();
        const int column = int(c.offset % HexView::bytesPerRow);
        const QFontMetrics metrics(hex->font());
        const int charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
        // Twenty characters come before the first byte's cell. Each byte takes three characters,
        // one more comes after the eighth byte, and half a character lands the click mid-cell. For
        // column 10 that is (20 + 30 + 1) × width + width / 2.
        const int x = (9 + 1 + 8 + 2 + column * 3 + (column >= 8 ? 1 : 0)) * charWidth + charWidth / 2;
        const int y = int(row) * metrics.height() + metrics.height() / 2;
        QTest::mouseClick(hex->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        // The click moves the cursor to that byte, and the status label then says what lies there.
        QCOMPARE(hex->cursorOffset(), c.offset);
        const QString text = statusLabel()->text();
        for (const QString& part : c.says)
            QVERIFY2(text.contains(part), qPrintable(text + " lacks " + part));
    }
}

void TestHexView::selectionStaysInsideTheFile()
{
    HexView* hex = window->hexDock()->view();
    // With no file open there is nothing to select.
    QVERIFY(!hex->select(0, 1)); // no image
    window->openPath(fixturePath("hello32.exe"));
    const quint64 size = quint64(window->shownImage()->fileSize());
    // Starting at the size is one past the last byte, so it is refused.
    QVERIFY(!hex->select(size, 1));
    // A start inside the file is accepted, and the length is cut to the bytes left: size - 2 + 100
    // gives 2.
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
    // Opening a file that is not PE leaves no image, so select fails as it did before any file.
    window->openPath(text);
    QVERIFY(!hex->select(0, 1));
}

void TestHexView::hiddenDockStaysHidden()
{
    // Each window is replaced after close, so the dock's visibility must be saved in the settings
    // and restored by the next window.
    QVERIFY(!window->hexDock()->isHidden());
    window->hexDock()->hide();
    window->close();
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(window->hexDock()->isHidden());
    // The test ends with the dock shown again. The settings persist, and later tests expect a
    // visible dock.
    window->hexDock()->show();
    window->close();
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(!window->hexDock()->isHidden());
}

void TestHexView::gotoPlacesEachKindOfAddress_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("offset"); // -1: the message instead
    QTest::addColumn<QString>("message");
    // hello64.exe: ImageBase 0x140000000, its first section's raw data
    // at PointerToRawData, the entry point in it.
    const std::unique_ptr<PeImage> image(PeImage::fromBytes([] {
        QFile file(fixturePath("hello64.exe"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }()));
    QVERIFY(image && image->fileBuffer());
    const IMAGE_SECTION_HEADER* text = image->sectionHeader(0);
    // The same 0x20 into the first section gives the RVA and the file offset, so the VA and RVA
    // rows expect the same offset.
    const quint32 rva = text->VirtualAddress + 0x20;
    const quint64 offset = text->PointerToRawData + 0x20;
    // A VA typed bare, in hex, without 0x.
    QTest::newRow("VA") << "VA" << QString::number(image->imageBase() + rva, 16) << qint64(offset) << QString();
    QTest::newRow("RVA with 0x") << "RVA"
                                 << "0x" + QString::number(rva, 16) << qint64(offset) << QString();
    // Kinds are chosen by their text in the combo box, so the label here must match it exactly.
    QTest::newRow("file offset") << "文件偏移"
                                 << "3c" << qint64(0x3c) << QString();
    // An RVA inside the headers maps to the same file offset, so 0x40 lands on 0x40.
    QTest::newRow("RVA in the headers") << "RVA"
                                        << "40" << qint64(0x40) << QString();
    // The file size as an offset is one past the last byte.
    QTest::newRow("offset past the end") << "文件偏移" << QString::number(image->fileSize(), 16) << qint64(-1)
                                         << QStringLiteral("不在文件中");
    // A VA below the image base has no RVA at all.
    QTest::newRow("VA below the base") << "VA"
                                       << "1000" << qint64(-1) << QStringLiteral("不在文件中");
    // An RVA past the mapped image's end.
    QTest::newRow("RVA past the image") << "RVA" << QString::number(image->sizeOfImage() + 0x1000, 16) << qint64(-1)
                                        << QStringLiteral("不在文件中");
    QTest::newRow("not hexadecimal") << "RVA"
                                     << "xyz" << qint64(-1) << QStringLiteral("不是16进制");
}

void TestHexView::gotoPlacesEachKindOfAddress()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(qint64, offset);
    QFETCH(QString, message);
    window->openPath(fixturePath("hello64.exe"));
    // The dock is hidden first, so the test can see a good address show it and a refused one leave
    // it hidden.
    window->hexDock()->hide();
    window->findChild<MyMenuBar*>("menuBar")->gotoAction->trigger();
    auto* dialog = window->findChild<DialogGoto*>();
    QVERIFY(dialog && dialog->isVisible());
    auto* kinds = dialog->findChild<QComboBox*>("combo_kind");
    kinds->setCurrentIndex(kinds->findText(kind));
    dialog->findChild<QLineEdit*>("line_address")->setText(typed);
    dialog->findChild<QPushButton*>("btn_go")->click();
    HexView* hex = window->hexDock()->view();
    // A refused address: the message is shown, and the dialog stays open for another try.
    if (offset < 0) {
        QCOMPARE(dialog->findChild<QLabel*>("label_message")->text(), message);
        QVERIFY(dialog->isVisible());
        QVERIFY(window->hexDock()->isHidden());
        return;
    }
    QVERIFY(!dialog->isVisible());
    QVERIFY(!window->hexDock()->isHidden()); // shown for the address
    QCOMPARE(hex->cursorOffset(), quint64(offset));
    // The status label starts with the offset in lowercase hex, as a pressed byte's does.
    QVERIFY(statusLabel()->text().startsWith(QStringLiteral("偏移: %1").arg(offset, 0, 16)));
}

void TestHexView::findWalksTheMatchesBothWays()
{
    window->openPath(fixturePath("hello64.exe"));
    const PeImage& image = *window->shownImage();
    // A copy of all the file's bytes, so the expected matches are found independently of the
    // dialog.
    const QByteArray file(reinterpret_cast<const char*>(image.bytesAt(0, quint64(image.fileSize()))),
                          int(image.fileSize()));
    window->findChild<MyMenuBar*>("menuBar")->findAction->trigger();
    auto* dialog = window->findChild<DialogFind*>();
    QVERIFY(dialog && dialog->isVisible());
    auto* kinds = dialog->findChild<QComboBox*>("combo_kind");
    auto* pattern = dialog->findChild<QLineEdit*>("line_pattern");
    auto* message = dialog->findChild<QLabel*>("label_message");
    HexView* hex = window->hexDock()->view();

    // The signature and the machine with a wildcard between: once, where
    // e_lfanew says.
    const quint32 lfanew = *image.valueAt<quint32>(0x3c);
    // "PE\0\0", then any byte, then 0x86: the signature followed by the machine field of an x64
    // file, stored little-endian as 64 86. It selects 6 bytes.
    pattern->setText(QStringLiteral("50 45 00 00 ?? 86"));
    QVERIFY(dialog->find(true));
    QCOMPARE(hex->selectionStart(), quint64(lfanew));
    QCOMPARE(hex->selectionLength(), quint64(6));
    QCOMPARE(message->text(), QStringLiteral("共1处匹配"));
    // A forward search after the only match finds nothing more.
    QVERIFY(!dialog->find(true));

    // Every ".text" in order, then back again.
    kinds->setCurrentIndex(kinds->findText("ASCII"));
    pattern->setText(QStringLiteral(".text"));
    QVector<quint64> expected;
    // Every start of ".text" in the file, overlapping ones included, since the search goes on from
    // at + 1.
    for (int at = file.indexOf(".text"); at >= 0; at = file.indexOf(".text", at + 1))
        expected << quint64(at);
    QVERIFY(!expected.isEmpty());
    // Selecting the first byte puts the search back at the start of the file.
    QVERIFY(hex->select(0, 1));
    QVector<quint64> forward;
    // Each successful find selects the next match. The loop ends when find returns false after the
    // last one, and the message then gives the total.
    while (dialog->find(true))
        forward << hex->selectionStart();
    QCOMPARE(forward, expected);
    QCOMPARE(message->text(), QStringLiteral("共%1处匹配，后面没有了").arg(expected.size()));
    QVector<quint64> backward;
    // The last match is still selected, so searching backward begins with the one before it. That
    // is why the reversed list drops its first element.
    while (dialog->find(false))
        backward << hex->selectionStart();
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(backward, expected.mid(1)); // from the last one shown

    pattern->setText(QStringLiteral("no such text here"));
    QVERIFY(!dialog->find(true));
    QCOMPARE(message->text(), QStringLiteral("未找到"));
    kinds->setCurrentIndex(kinds->findText(QStringLiteral("十六进制")));
    // An odd number of digits is not a whole byte, so the pattern is refused with a message.
    pattern->setText(QStringLiteral("4d 5"));
    QVERIFY(!dialog->find(true));
    QVERIFY(!message->text().isEmpty());
}

void TestHexView::stringsListJumpsToTheBytes()
{
    window->openPath(fixturePath("hello64.exe"));
    const PeImage& image = *window->shownImage();
    window->findChild<MyMenuBar*>("menuBar")->stringsAction->trigger();
    auto* dialog = window->findChild<DialogStrings*>();
    QVERIFY(dialog && dialog->isVisible());
    // Unfiltered, the dialog lists exactly what scanStrings finds at the default least length.
    QCOMPARE(dialog->shownCount(), scanStrings(image, DialogStrings::defaultMinLength).strings.size());
    auto* table = dialog->findChild<QTableView*>("tableView_strings");
    // The filter is matched against the text column, column 3, without regard to case.
    dialog->findChild<QLineEdit*>("line_filter")->setText(QStringLiteral("program"));
    QVERIFY(dialog->shownCount() >= 1);
    for (int row = 0; row < dialog->shownCount(); ++row)
        QVERIFY(table->model()->index(row, 3).data().toString().contains("program", Qt::CaseInsensitive));
    // Column 0 holds the offset in hex.
    const quint64 offset = table->model()->index(0, 0).data().toString().toULongLong(nullptr, 16);
    const QString text = table->model()->index(0, 3).data().toString();
    // Pressing any cell of the row, here column 2, selects the string's bytes. A length of
    // text.size() is one byte per character, as for an ASCII string.
    emit table->pressed(table->model()->index(0, 2));
    HexView* hex = window->hexDock()->view();
    QCOMPARE(hex->selectionStart(), offset);
    QCOMPARE(hex->selectionLength(), quint64(text.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image.bytesAt(offset, quint64(text.size()))), text.size()),
             text.toLatin1());

    // A longer least length lists fewer.
    dialog->findChild<QLineEdit*>("line_filter")->clear();
    const int atFour = dialog->shownCount();
    // Setting the spin box relists the strings at once, so the count can be read straight after.
    dialog->findChild<QSpinBox*>("spin_minLength")->setValue(12);
    QVERIFY(dialog->shownCount() < atFour);
    QCOMPARE(dialog->shownCount(), scanStrings(image, 12).strings.size());
}

void TestHexView::exportMenuDisassemblesTheFunction()
{
    // Large enough that the first export row has an on-screen rectangle to open the menu at.
    window->resize(1200, 800);
    window->openPath(fixturePath("exports64.dll"));
    const ExportWalk exports = walkExports(*window->shownImage());
    QVERIFY(!exports.functions.isEmpty());
    auto* view = child<TreeView>("treeView_exportfunc");
    QVERIFY(view);
    // Shows the export page, so the tree and its rows are laid out.
    window->findChild<QPushButton*>("btn_export")->click();
    QCoreApplication::processEvents();
    QAbstractItemView* list = view;
    const QModelIndex first = list->model()->index(0, 0);
    QStringList offered;
    // A zero-delay timer runs inside the popup's own event loop. It records every entry and
    // triggers the disassembly entry, and it closes the menu in any case so onShowMenu returns.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            offered << action->text();
            if (action->text() == QStringLiteral("反汇编"))
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        menu->close();
    });
    view->onShowMenu(list->visualRect(first).center());
    // Exactly the copy entry and the disassembly entry, in that order.
    QCOMPARE(offered, (QStringList{"复制", "反汇编"}));
    QVERIFY(!window->disassemblyDock()->isHidden());
    DisassemblyView* code = window->disassemblyView();
    // The disassembly starts at the first export's RVA, and so does its first instruction.
    QCOMPARE(code->startRva(), exports.functions[0].address);
    QVERIFY(!code->shown().instructions.isEmpty());
    QCOMPARE(code->shown().instructions[0].rva, exports.functions[0].address);
    // Back leads to the entry point, shown before.
    QVERIFY(code->back());
    QCOMPARE(code->startRva(), window->shownImage()->entryPoint());
}

void TestHexView::menuOffersTheSelectionsUses()
{
    window->openPath(fixturePath("hello64.exe"));
    HexView* hex = window->hexDock()->view();
    QStringList offered;
    QStringList enabled;
    // Opens the hex view's menu and records every entry's text. A separator appears as an empty
    // text, and only enabled entries other than separators are recorded as enabled.
    const auto openMenu = [&] {
        offered.clear();
        enabled.clear();
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions()) {
                offered << action->text();
                if (action->isEnabled() && !action->isSeparator())
                    enabled << action->text();
            }
            menu->close();
        });
        hex->showMenu(hex->mapToGlobal(QPoint(10, 10)));
    };
    // Nothing selected yet: only a range can be chosen.
    openMenu();
    // The empty string in the list stands for the separator between the copy entries and the
    // others.
    const QStringList entries{"复制为十六进制", "复制为C数组", "复制为Base64", "", "保存选中内容…", "选择范围…"};
    QCOMPARE(offered, entries);
    // With nothing selected, copying and saving are disabled, and choosing a range is the only
    // thing offered.
    QCOMPARE(enabled, QStringList{"选择范围…"});
    QVERIFY(hex->select(0x40, 4));
    openMenu();
    QCOMPARE(enabled, (QStringList{"复制为十六进制", "复制为C数组", "复制为Base64", "保存选中内容…", "选择范围…"}));
}

// The bytes of the DOS header every mingw program starts with.
void TestHexView::copyFormats_data()
{
    // Each row copies the first length bytes of hello64.exe with one copy action.
    QTest::addColumn<quint64>("length");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    // Lowercase hex pairs separated by single spaces, with no trailing space. 18 bytes stay on one
    // line.
    QTest::newRow("hex, one byte") << quint64(1) << "action_copyHex"
                                   << "4d";
    QTest::newRow("hex, past a row") << quint64(18) << "action_copyHex"
                                     << "4d 5a 90 00 03 00 00 00 04 00 00 00 ff ff 00 00 b8 00";
    // A C array sized by the byte count, four spaces of indent, 16 bytes a line. A comma ends each
    // line but the last, and the closing brace stands on its own line.
    QTest::newRow("C array, one byte") << quint64(1) << "action_copyCArray"
                                       << "unsigned char data[1] = {\n    0x4d\n};";
    QTest::newRow("C array, one whole line") << quint64(16) << "action_copyCArray"
                                             << "unsigned char data[16] = {\n"
                                                "    0x4d, 0x5a, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, "
                                                "0x00, 0xff, 0xff, 0x00, 0x00\n};";
    QTest::newRow("C array, past a line") << quint64(18) << "action_copyCArray"
                                          << "unsigned char data[18] = {\n"
                                             "    0x4d, 0x5a, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, "
                                             "0x00, 0xff, 0xff, 0x00, 0x00,\n    0xb8, 0x00\n};";
    // Base64 gives 4 characters for every 3 bytes or part of them: 1 byte gives 4 characters, 3
    // bytes give 4, and 16 or 18 bytes give 24.
    QTest::newRow("Base64, padded twice") << quint64(1) << "action_copyBase64"
                                          << "TQ==";
    QTest::newRow("Base64, unpadded") << quint64(3) << "action_copyBase64"
                                      << "TVqQ";
    QTest::newRow("Base64, padded once") << quint64(16) << "action_copyBase64"
                                         << "TVqQAAMAAAAEAAAA//8AAA==";
    QTest::newRow("Base64, 18 bytes") << quint64(18) << "action_copyBase64"
                                      << "TVqQAAMAAAAEAAAA//8AALgA";
}

void TestHexView::copyFormats()
{
    QFETCH(quint64, length);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    window->openPath(fixturePath("hello64.exe"));
    // Makes sure the fixture still starts with these 18 bytes, so a changed fixture fails here
    // rather than in every format row.
    QCOMPARE(readFile(fixturePath("hello64.exe")).left(18).toHex(' '),
             QByteArray("4d 5a 90 00 03 00 00 00 04 00 00 00 ff ff 00 00 b8 00"));
    HexView* hex = window->hexDock()->view();
    QVERIFY(hex->select(0, length));
    QCOMPARE(hexActionText(hex, action.toLatin1().constData()), expected);
}

// More than a clipboard takes is refused with the way out, and Ctrl+C
// follows the same rule; one byte fewer is copied.
void TestHexView::copyOfTooManyBytesIsRefused()
{
    const QString path = dir.filePath("overlay.exe");
    // The program plus maxCopiedBytes bytes of 'A', so the file has more bytes than the limit.
    QVERIFY(writeFile(path, readFile(fixturePath("hello64.exe")) + QByteArray(int(HexView::maxCopiedBytes), 'A')));
    window->openPath(path);
    HexView* hex = window->hexDock()->view();
    // Selecting past the limit is allowed. Only copying it is refused.
    QVERIFY(hex->select(0, HexView::maxCopiedBytes + 1));
    QCOMPARE(hex->selectionLength(), HexView::maxCopiedBytes + 1);
    // The clipboard keeps "before", and the status gives both counts and points to saving the
    // selection instead.
    QCOMPARE(hexActionText(hex, "action_copyBase64"), QStringLiteral("before"));
    QCOMPARE(statusLabel()->text(), QStringLiteral("选中了%1字节，超过可复制的%2字节；请用“保存选中内容…”")
                                        .arg(HexView::maxCopiedBytes + 1)
                                        .arg(HexView::maxCopiedBytes));
    hex->setFocus();
    // Ctrl+C is refused the same way.
    QTest::keySequence(hex, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    // Exactly maxCopiedBytes bytes ending at the file's last byte.
    const quint64 start = quint64(window->shownImage()->fileSize()) - HexView::maxCopiedBytes;
    QVERIFY(hex->select(start, HexView::maxCopiedBytes));
    // Base64 length is ceil(n / 3) × 4, computed as (n + 2) / 3 × 4. For example, n = 10 gives 16.
    QCOMPARE(hexActionText(hex, "action_copyBase64").size(), int((HexView::maxCopiedBytes + 2) / 3 * 4));
}

void TestHexView::saveWritesTheSelectedBytes()
{
    const QString path = copyOf("hello64.exe");
    QVERIFY(!path.isEmpty());
    // The file's bytes before any edit, kept to compare what gets saved.
    const QByteArray file = readFile(path);
    window->openPath(path);
    HexView* hex = window->hexDock()->view();
    // A section's first bytes, after a byte typed there: what the image holds.
    const quint64 start = window->shownImage()->sectionHeader(0)->PointerToRawData;
    QVERIFY(hex->select(start, 1));
    hex->setFocus();
    // Typing "c3" changes only the image in memory. The save must write this edited byte, not the
    // byte on disk.
    QTest::keyClicks(hex, QStringLiteral("c3"));
    // 0x123 is 291 bytes, the count the status message gives.
    QVERIFY(hex->select(start, 0x123));
    const QString out = dir.filePath("selection.bin");
    QFile::remove(out);
    {
        SaveAnswers answers(out);
        hex->findChild<QAction*>("action_saveSelection")->trigger();
        QCOMPARE(answers.dialogs, 1);
        QCOMPARE(answers.warnings, QStringList());
    }
    // The edited byte, then the next 0x122 bytes as the file holds them.
    QCOMPARE(readFile(out), QByteArray(1, char(0xc3)) + file.mid(int(start) + 1, 0x123 - 1));
    QCOMPARE(statusLabel()->text(), QStringLiteral("已保存291字节到 %1").arg(out));
    // Saved again over the same file, which is replaced whole.
    QVERIFY(hex->select(0, 2));
    {
        SaveAnswers answers(out);
        hex->findChild<QAction*>("action_saveSelection")->trigger();
    }
    QCOMPARE(readFile(out), QByteArray("MZ"));

    // Never the opened file: it keeps its bytes and the reason is said.
    QVERIFY(hex->select(0, 2));
    {
        // Answered with the opened file's own path: the save is refused, and the warning names
        // that path.
        SaveAnswers answers(path);
        hex->findChild<QAction*>("action_saveSelection")->trigger();
        QCOMPARE(
            answers.warnings,
            QStringList{QStringLiteral("无法保存到 %1：这是正在打开的PE文件，写入会覆盖它；请另选一个文件").arg(path)});
    }
    // The opened file on disk is unchanged, still without the typed c3, since the window itself
    // never saved.
    QCOMPARE(readFile(path), file);
}

// The opened file under any of its names is refused; a file beside it is
// written, and a failed write says why.
void TestHexView::exportNeverWritesTheOpenedFile_data()
{
    QTest::addColumn<QString>("target"); // how the path written is made
    QTest::addColumn<QString>("reason"); // empty: written
    const QString opened = QStringLiteral("这是正在打开的PE文件，写入会覆盖它；请另选一个文件");
    QTest::newRow("the same path") << "same" << opened;
    QTest::newRow("a path through ..") << "dotted" << opened;
    QTest::newRow("a symbolic link to it") << "symlink" << opened;
    QTest::newRow("a hard link to it") << "hardlink" << opened;
    QTest::newRow("a new file beside it") << "new" << QString();
    QTest::newRow("another file, replaced") << "other" << QString();
    QTest::newRow("a folder that does not exist") << "nofolder" << QStringLiteral("文件不存在");
}

void TestHexView::exportNeverWritesTheOpenedFile()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    // Each row gets its own folder, so its links and files never meet another row's.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString opened = folder.filePath("opened.exe");
    // The opened file's content is kept short and distinct, so any write to it would show.
    QVERIFY(writeFile(opened, "MZ opened"));
    QString path = folder.filePath("out.bin");
    if (target == QLatin1String("same"))
        path = opened;
    else if (target == QLatin1String("dotted"))
        path = folder.path() + QStringLiteral("/sub/../opened.exe");
    else if (target == QLatin1String("symlink"))
        QVERIFY(QFile::link(opened, path));
    else if (target == QLatin1String("hardlink"))
        QCOMPARE(::link(QFile::encodeName(opened).constData(), QFile::encodeName(path).constData()), 0);
    else if (target == QLatin1String("other"))
        QVERIFY(writeFile(path, "an older export, longer than the new one"));
    else if (target == QLatin1String("nofolder"))
        path = folder.filePath("gone/out.bin");
    // Made for every row, before the write.
    QVERIFY(QDir().mkpath(folder.filePath("sub")));
    QString said;
    // Writes the 3 bytes "new" unless the path is the opened file, however it is named. said
    // receives the reason on refusal and is expected to stay empty when the file is written.
    const bool written = ExportFile::write(path, "new", 3, opened, &said);
    QCOMPARE(written, reason.isEmpty());
    QCOMPARE(said, reason);
    // The opened file keeps its bytes in every row, whether the write was refused or went
    // elsewhere.
    QCOMPARE(readFile(opened), QByteArray("MZ opened"));
    if (written)
        QCOMPARE(readFile(path), QByteArray("new"));
}

void TestHexView::rangeTyped_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("offset"); // the range chosen, when there is one
    QTest::addColumn<quint64>("length");
    QTest::addColumn<QString>("reason"); // else why not
    // With End, the value is the last byte included. With Length, it is the byte count. So 0x10 to
    // 0x1f is 0x10 bytes.
    const int end = DialogRange::End;
    const int length = DialogRange::Length;
    // A file of 0x100 bytes.
    QTest::newRow("start and end") << "0x10"
                                   << "0x1f" << end << quint64(0x10) << quint64(0x10) << QString();
    // The 0x is optional, surrounding spaces are trimmed, and an upper-case 0X is accepted.
    QTest::newRow("start and length, 0x optional") << "10"
                                                   << " 0X10 " << length << quint64(0x10) << quint64(0x10) << QString();
    // An end equal to the start selects one byte.
    QTest::newRow("one byte") << "0x20"
                              << "0x20" << end << quint64(0x20) << quint64(1) << QString();
    QTest::newRow("the whole file by end") << "0"
                                           << "0xff" << end << quint64(0) << quint64(0x100) << QString();
    // 0xf0 + 0x10 = 0x100, which ends exactly at the file's end and is allowed.
    QTest::newRow("up to the last byte by length") << "0xf0"
                                                   << "0x10" << length << quint64(0xf0) << quint64(0x10) << QString();
    // 0x100 is one past the last byte, 0xff.
    QTest::newRow("end past the file") << "0"
                                       << "0x100" << end << quint64(0) << quint64(0)
                                       << "结束偏移超出文件末尾(最后一个字节在 0xff)";
    // 0xf0 + 0x11 = 0x101 is more than 0x100.
    QTest::newRow("length past the file")
        << "0xf0"
        << "0x11" << length << quint64(0) << quint64(0) << "范围超出文件末尾: 0xf0 + 0x11 大于文件大小 0x100";
    // 0x10 plus all ones wraps in 64 bits to 0xf, which must still be refused. The message shows
    // both operands, not the wrapped sum.
    QTest::newRow("a length that wraps around") << "0x10"
                                                << "0xffffffffffffffff" << length << quint64(0) << quint64(0)
                                                << "范围超出文件末尾: 0x10 + 0xffffffffffffffff 大于文件大小 0x100";
    // A start equal to the file size is refused before the length is even looked at.
    QTest::newRow("start at the end") << "0x100"
                                      << "1" << length << quint64(0) << quint64(0)
                                      << "起始偏移超出文件末尾(文件大小 0x100)";
    QTest::newRow("end before start") << "0x20"
                                      << "0x1f" << end << quint64(0) << quint64(0) << "结束偏移小于起始偏移";
    QTest::newRow("no length") << "0x20"
                               << "0" << length << quint64(0) << quint64(0) << "长度不能为0";
    QTest::newRow("start not hexadecimal") << "0x1g"
                                           << "1" << length << quint64(0) << quint64(0) << "起始偏移不是16进制";
    // An empty value is reported as not hexadecimal.
    QTest::newRow("end empty") << "0x10"
                               << "" << end << quint64(0) << quint64(0) << "结束偏移不是16进制";
    // A minus sign is not accepted as part of a hex number.
    QTest::newRow("length negative") << "0x10"
                                     << "-1" << length << quint64(0) << quint64(0) << "长度不是16进制";
}

void TestHexView::rangeTyped()
{
    QFETCH(QString, start);
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(quint64, offset);
    QFETCH(quint64, length);
    QFETCH(QString, reason);
    QString said;
    // parse is called without a dialog, against a file size of 0x100. said is compared even on
    // success, so it must stay empty then.
    const std::optional<FileRange> range = DialogRange::parse(start, value, DialogRange::Kind(kind), 0x100, &said);
    QCOMPARE(said, reason);
    QCOMPARE(range.has_value(), reason.isEmpty());
    if (range) {
        QCOMPARE(range->offset, offset);
        QCOMPARE(range->length, length);
    }
}

void TestHexView::rangeDialogSelectsOrSaysWhy()
{
    window->openPath(fixturePath("hello64.exe"));
    const quint64 size = quint64(window->shownImage()->fileSize());
    HexView* hex = window->hexDock()->view();
    QVERIFY(hex->select(0x40, 8));
    hex->findChild<QAction*>("action_selectRange")->trigger();
    auto* dialog = window->findChild<DialogRange*>();
    QVERIFY(dialog && dialog->isVisible());
    auto* start = dialog->findChild<QLineEdit*>("line_start");
    auto* kind = dialog->findChild<QComboBox*>("combo_kind");
    auto* value = dialog->findChild<QLineEdit*>("line_value");
    auto* message = dialog->findChild<QLabel*>("label_message");
    auto* select = dialog->findChild<QPushButton*>("btn_select");
    // It starts from the selection, its last byte as the end.
    QCOMPARE(start->text(), QStringLiteral("0x40"));
    QCOMPARE(value->text(), QStringLiteral("0x47"));
    QCOMPARE(message->text(), QStringLiteral("文件大小: 0x%1").arg(size, 0, 16));
    // Turned into a length, the same range.
    kind->setCurrentIndex(kind->findData(DialogRange::Length));
    QCOMPARE(value->text(), QStringLiteral("0x8"));

    // Past the end: refused, the dialog stays and the selection with it.
    start->setText(QStringLiteral("0x%1").arg(size - 4, 0, 16));
    value->setText(QStringLiteral("5"));
    select->click();
    QVERIFY(dialog->isVisible());
    QVERIFY(message->text().startsWith(QStringLiteral("范围超出文件末尾")));
    // The refused range leaves the earlier selection as it was.
    QCOMPARE(hex->selectionStart(), quint64(0x40));
    QCOMPARE(hex->selectionLength(), quint64(8));
    // Up to the last byte: selected, and the status says where it starts.
    value->setText(QStringLiteral("4"));
    select->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(hex->selectionStart(), size - 4);
    QCOMPARE(hex->selectionLength(), quint64(4));
    QVERIFY(statusLabel()->text().startsWith(QStringLiteral("偏移: %1").arg(size - 4, 0, 16)));
}

// The rows shown, one a line, tab between columns; a tab inside a string
// is written as \t so that the columns stay apart.
void TestHexView::stringsListSavesItsRows()
{
    // A NUL, then "zq", a tab and "yxwvut", then a NUL: 11 bytes. The string between the NULs
    // starts at program.size() + 1 and contains a tab.
    const QByteArray overlay("\0zq\tyxwvut\0", 11);
    const QString path = dir.filePath("strings.exe");
    const QByteArray program = readFile(fixturePath("hello64.exe"));
    QVERIFY(writeFile(path, program + overlay));
    window->openPath(path);
    const PeImage& image = *window->shownImage();
    window->findChild<MyMenuBar*>("menuBar")->stringsAction->trigger();
    auto* dialog = window->findChild<DialogStrings*>();
    QVERIFY(dialog && dialog->isVisible());
    auto* filter = dialog->findChild<QLineEdit*>("line_filter");
    const QString out = dir.filePath("strings.txt");

    // Removes any earlier output, saves through the button with the file dialog answered, and
    // returns what was written as UTF-8.
    const auto saved = [&] {
        QFile::remove(out);
        SaveAnswers answers(out);
        dialog->findChild<QPushButton*>("btn_save")->click();
        return QString::fromUtf8(readFile(out));
    };
    filter->setText(QStringLiteral("yxwv"));
    // The overlay string's line: offset in hex, an empty section since it lies past every section,
    // ASCII, and the tab written as backslash-t.
    QCOMPARE(saved(), QStringLiteral("%1\t\tASCII\tzq\\tyxwvut\n").arg(program.size() + 1, 0, 16));

    // Every string of a section name, as the scan finds them.
    filter->setText(QStringLiteral(".text"));
    QString expected;
    // The expected text is built from the scan at the default least length, filtered without
    // regard to case as the dialog does.
    for (const FoundString& found : scanStrings(image, DialogStrings::defaultMinLength).strings) {
        if (!found.text.contains(QStringLiteral(".text"), Qt::CaseInsensitive))
            continue;
        // Sections are numbered from 1, and 0 means the string lies in no section.
        const QString section =
            found.section > 0 ? decodeSectionName(*image.sectionHeader(found.section - 1)) : QString();
        expected += QStringLiteral("%1\t%2\t%3\t%4\n")
                        .arg(QString::number(found.offset, 16), section,
                             found.utf16 ? QStringLiteral("UTF-16") : QStringLiteral("ASCII"), found.text);
    }
    QVERIFY(expected.count(QLatin1Char('\n')) >= 1);
    QCOMPARE(saved(), expected);
    // The text for the list comes from the same rows as the saved file.
    QCOMPARE(dialog->listText(), expected);
}

// Every match, overlapping ones too, with its section and the bytes it
// matched; a pattern found nowhere asks for no file.
void TestHexView::findSavesEveryMatch()
{
    window->openPath(fixturePath("hello64.exe"));
    const PeImage& image = *window->shownImage();
    const QByteArray file = readFile(fixturePath("hello64.exe"));
    window->findChild<MyMenuBar*>("menuBar")->findAction->trigger();
    auto* dialog = window->findChild<DialogFind*>();
    QVERIFY(dialog && dialog->isVisible());
    auto* pattern = dialog->findChild<QLineEdit*>("line_pattern");
    auto* message = dialog->findChild<QLabel*>("label_message");
    // Maps a file offset to its section number, counted from 1, with 0 for none.
    const SectionMap sections(image);
    const QString out = dir.filePath("matches.txt");

    // A wildcard between: the bytes matched differ from line to line.
    pattern->setText(QStringLiteral("2e ?? 65"));
    QString expected;
    // Every offset is tried, so overlapping matches are counted too: a '.', any byte, then an 'e'.
    for (int at = 0; at + 3 <= file.size(); ++at) {
        if (file[at] != '.' || file[at + 2] != 'e')
            continue;
        const int section = sections.sectionAt(quint64(at));
        expected += QStringLiteral("%1\t%2\t%3\n")
                        .arg(QString::number(at, 16),
                             section > 0 ? decodeSectionName(*image.sectionHeader(section - 1)) : QString(),
                             QString::fromLatin1(file.mid(at, 3).toHex(' ')));
    }
    QVERIFY(expected.count(QLatin1Char('\n')) >= 2);
    {
        SaveAnswers answers(out);
        dialog->findChild<QPushButton*>("btn_save")->click();
        QCOMPARE(answers.dialogs, 1);
    }
    QCOMPARE(QString::fromUtf8(readFile(out)), expected);
    QCOMPARE(message->text(), QStringLiteral("已保存到 %1").arg(out));

    // A pattern found nowhere: no file dialog opens, no file is written, and the message says
    // nothing was found.
    pattern->setText(QStringLiteral("aa bb cc dd ee ff 11 22 33"));
    QFile::remove(out);
    {
        SaveAnswers answers(out);
        dialog->findChild<QPushButton*>("btn_save")->click();
        QCOMPARE(answers.dialogs, 0);
    }
    QVERIFY(!QFile::exists(out));
    QCOMPARE(message->text(), QStringLiteral("未找到"));
    // "4g" is not hex. The list of matches is empty, and the message explains why.
    pattern->setText(QStringLiteral("4g"));
    QCOMPARE(dialog->matchesText(), QString());
    QVERIFY(!message->text().isEmpty());
}

// A one-byte pattern in a file of zeros: the list stops at its limit and
// says it was cut.
void TestHexView::savedMatchesStopAtTheLimit()
{
    const QString path = dir.filePath("zeros.exe");
    // Appends maxMatchesListed zero bytes to a program that has zeros of its own, so "00" matches
    // more often than the limit.
    QVERIFY(writeFile(path, readFile(fixturePath("hello64.exe")) + QByteArray(DialogFind::maxMatchesListed, '\0')));
    window->openPath(path);
    window->findChild<MyMenuBar*>("menuBar")->findAction->trigger();
    auto* dialog = window->findChild<DialogFind*>();
    dialog->findChild<QLineEdit*>("line_pattern")->setText(QStringLiteral("00"));
    // The text of the list is read without saving. Empty pieces are skipped, so a trailing newline
    // adds no line.
    const QStringList lines = dialog->matchesText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The limit's worth of match lines, plus one line saying the list was cut.
    QCOMPARE(lines.size(), DialogFind::maxMatchesListed + 1);
    // The third tab-separated field is the byte matched.
    QCOMPARE(lines.first().section(QLatin1Char('\t'), 2), QStringLiteral("00"));
    QCOMPARE(lines.last(), truncatedRowText());
}

void TestHexView::followedImportShowsItsSlotThenUndoes()
{
    // A writable copy, since a byte of the import slot is edited.
    const QString path = copyOf("hello64.exe");
    QVERIFY(!path.isEmpty());
    window->openPath(path);
    const PeImage& image = *window->shownImage();
    // The hex dock is hidden, so following the call can be seen to show it.
    window->hexDock()->hide();
    DisassemblyView* code = window->disassemblyView();
    window->disassemblyDock()->show();
    // Somewhere in the code a call goes through the import address table.
    code->disassembleAt(image.sectionHeader(0)->VirtualAddress);
    int callRow = -1;
    for (int row = 0; row < code->shown().instructions.size() && callRow < 0; ++row) {
        // The first instruction whose target name contains '!', the form used for a call through
        // the import address table.
        if (code->shown().instructions[row].targetName.contains(QLatin1Char('!')))
            callRow = row;
    }
    QVERIFY(callRow >= 0);
    const Instruction call = code->shown().instructions[callRow];
    // Column 5 of the listing shows the call's target name.
    QCOMPARE(code->table()->model()->index(callRow, 5).data().toString(), call.targetName);

    // Pressing the call selects its bytes; following it shows the slot.
    emit code->table()->pressed(code->table()->model()->index(callRow, 0));
    HexView* hex = window->hexDock()->view();
    QCOMPARE(hex->selectionStart(), quint64(call.offset));
    QCOMPARE(hex->selectionLength(), quint64(call.bytes.size()));
    QVERIFY(code->follow(callRow));
    QVERIFY(!window->hexDock()->isHidden());
    // targetVa - imageBase is the slot's RVA, converted to a file offset. The slot is 8 bytes, a
    // 64-bit pointer.
    const quint64 slot = image.rvaToFoa(quint32(call.targetVa - image.imageBase()));
    QCOMPARE(hex->selectionStart(), slot);
    QCOMPARE(hex->selectionLength(), quint64(8));
    QVERIFY(statusLabel()->text().contains(call.targetName));
    // Following into data leaves the listing where it was.
    QCOMPARE(code->startRva(), image.sectionHeader(0)->VirtualAddress); // the listing stays

    // A byte of the slot edited there, then undone.
    const quint8 before = *image.bytesAt(slot, 1);
    hex->setFocus();
    // The slot is still selected, so the typed byte lands on its first byte.
    QTest::keyClicks(hex, QStringLiteral("5a"));
    QCoreApplication::processEvents();
    QCOMPARE(*window->shownImage()->bytesAt(slot, 1), quint8(0x5a));
    // One undo restores the byte, since the two digits made a single byte edit.
    window->document()->history()->undo();
    QCoreApplication::processEvents();
    QCOMPARE(*window->shownImage()->bytesAt(slot, 1), before);
}

QTEST_MAIN(TestHexView)
#include "tst_hexview.moc"
