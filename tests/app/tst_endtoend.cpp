// A user's whole road through the real main window: open a program, add an
// import of a DLL from the import page's menu, refresh, save, and let wine
// load the saved program together with that DLL. Also the roads where an
// edit in place breaks the headers and every structural edit after it must
// refuse with its reason, and the companion tables that follow edited
// descriptors.

#include "dialogaddimp.h"
#include "dialogcount.h"
#include "fixtures.h"
#include "frametool.h"
#include "mainwindow.h"
#include "mymenubar.h"
#include "peimage.h"
#include "winerunner.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Column-0 texts of the model's top-level rows, in order. A null model gives an empty list.
QStringList topLevelTexts(const QAbstractItemModel* model)
{
    QStringList texts;
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// Drops `path` on a widget the way a drag from a file manager ends.
void dropFile(QWidget* target, const QString& path)
{
    // sendEvent delivers at once, so the stack-held mime data outlives both events.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The target must accept the enter event, as it must for a real drag, or it never gets the
    // drop. QVERIFY failing here returns from dropFile with the failure recorded.
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

// A copy of the whole buffer, so states can be compared after the image changes under them.
QByteArray bufferOf(const PeImage* image)
{
    return QByteArray(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
}

// Commits `text` into the value cell of `row` (a child of `parentRow` when it
// is not negative), as a double-click and Enter do.
void editValue(QTreeView* tree, int row, const QString& text, int parentRow = -1)
{
    // setData on the model takes the same path a committed editor does, without the delegate.
    // Column 1 is the value column.
    QAbstractItemModel* model = tree->model();
    const QModelIndex parent = parentRow < 0 ? QModelIndex() : model->index(parentRow, 0);
    // Fails the test when the model refuses the text, for instance when the cell is not editable.
    QVERIFY(model->setData(model->index(row, 1, parent), text));
}

QString cell(const QAbstractItemView* view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addedImportIsLoadedByWine();
    void brokenHeadersAreRefusedByEveryEdit_data();
    void brokenHeadersAreRefusedByEveryEdit();
    void companionTablesFollowEditedDescriptors();
    void summaryShowsANegativeHeaderOffsetWithItsSign();
    void everyEditIsUndoneAndRedoneThroughTheWindow();
    void editorsOfferOnlyWhatIsWritten();
    void pagesFollowAnEditWhereTheUserWas();

private:
    // Looks a child up by object name. A missing name aborts the whole run with that name, since
    // every later step would use a null pointer.
    template <typename T> T* child(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    // Right-clicks the import tree's first DLL and chooses "新增导入表"; while
    // the dialog runs modal, `inDialog` acts on it. False when no dialog came.
    bool chooseAddImport(const std::function<void(DialogAddImp*)>& inDialog);

    // A new window for each test function: init builds and shows it, cleanup destroys it. No
    // image, page or history carries over from one test to the next.
    std::unique_ptr<MainWindow> window;
};

void TestEndToEnd::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
}

void TestEndToEnd::cleanup()
{
    window.reset();
}

bool TestEndToEnd::chooseAddImport(const std::function<void(DialogAddImp*)>& inDialog)
{
    // Records how far the queued steps got, so the caller can tell a missing menu from a missing
    // dialog.
    struct Outcome {
        bool menuShown = false;
        bool dialogRan = false;
    };
    // Shared with the timers, which may outlive this call when no dialog opens.
    auto outcome = std::make_shared<Outcome>();
    // The menu opened by the signal below is expected to run its own event loop. The work on it is
    // therefore queued first, and this zero timer fires inside that loop.
    QTimer::singleShot(0, [outcome, inDialog] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No popup: menuShown stays false and the call returns false.
        if (!menu)
            return;
        outcome->menuShown = true;
        QAction* addImport = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("新增导入表"))
                addImport = action;
        }
        // Without the entry the menu is closed so its loop ends, and the call returns false.
        if (!addImport) {
            menu->close();
            return;
        }
        // Runs inside the dialog's own modal loop.
        QTimer::singleShot(0, [outcome, inDialog] {
            auto* dialog = qobject_cast<DialogAddImp*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            outcome->dialogRan = true;
            inDialog(dialog);
            // Closing ends the dialog's loop when inDialog left it open, so the call can return.
            if (dialog->isVisible())
                dialog->close();
        });
        // Return on the active action triggers it as a user's key press would.
        menu->setActiveAction(addImport);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    auto* tree = child<QTreeView>("treeView_import");
    const QRect firstRow = tree->visualRect(tree->model()->index(0, 0));
    // Emitting the signal skips mouse handling. The slot receives a point inside the first DLL's
    // row, as a right-click there would give.
    emit tree->customContextMenuRequested(firstRow.center());
    // Lets any queued events run before the outcome is read. The result is true only when both the
    // menu and the dialog were seen.
    QCoreApplication::processEvents();
    return outcome->menuShown && outcome->dialogRan;
}

void TestEndToEnd::addedImportIsLoadedByWine()
{
    // Works on a copy, so saving writes into the temporary folder, and the DLL sits beside the
    // program, where wine's loader finds it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("hello64.exe");
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), program));
    QVERIFY(QFile::copy(fixturePath("sayhi64.dll"), folder.filePath("sayhi64.dll")));
    window->openPath(program);
    QVERIFY(window->shownImage());
    QTest::mouseClick(child<QPushButton>("btn_import"), Qt::LeftButton);
    auto* tree = child<QTreeView>("treeView_import");
    const QStringList dllsBefore = topLevelTexts(tree->model());
    QVERIFY(!dllsBefore.isEmpty());
    // The DLL is not imported yet, so its appearance afterwards comes from the edit.
    QVERIFY(!dllsBefore.contains(QStringLiteral("sayhi64.dll")));

    const bool ran = chooseAddImport([](DialogAddImp* dialog) {
        // Dropping the DLL on the dialog fills the DLL field with the file name only, not the full
        // path.
        dropFile(dialog, fixturePath("sayhi64.dll"));
        QCOMPARE(dialog->findChild<QLineEdit*>("line_dll")->text(), QStringLiteral("sayhi64.dll"));
        auto* apis = dialog->findChild<QComboBox*>("comboBox_api");
        apis->setCurrentIndex(apis->findText(QStringLiteral("SayHi")));
        QTest::mouseClick(dialog->findChild<QToolButton*>("tool_addFun"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>("btn_confirm"), Qt::LeftButton);
        // A successful confirm closes the dialog.
        QVERIFY(!dialog->isVisible());
    });
    QVERIFY(ran);

    // The page follows the edit at once; F5 shows the same.
    QTRY_COMPARE(topLevelTexts(tree->model()), dllsBefore + QStringList{"sayhi64.dll"});
    // Refresh is bound to F5 and must rebuild the same list, with the added DLL last.
    QAction* refresh = child<MyMenuBar>("menuBar")->refreshAction;
    QCOMPARE(refresh->shortcut(), QKeySequence(Qt::Key_F5));
    refresh->trigger();
    QCOMPARE(topLevelTexts(tree->model()), dllsBefore + QStringList{"sayhi64.dll"});

    // Saves over the copy in the temporary folder.
    child<MyMenuBar>("menuBar")->saveAction->trigger();
    // A machine without wine fails this test rather than skipping it.
    if (!wineAvailable())
        QFAIL("wine is not installed");
    // The DLL's line shows the loader resolved the new import. The program's own line and exit
    // code 0 show it still runs to the end.
    const WineResult run = runUnderWine(program);
    QVERIFY(run.started);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.contains(QStringLiteral("sayhi loaded\n")), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("hello from quorvane fixture\n")), qPrintable(run.output));
}

void TestEndToEnd::brokenHeadersAreRefusedByEveryEdit_data()
{
    // Two ways to break the headers, both through the window.
    QTest::addColumn<bool>("throughCalculator");
    QTest::newRow("e_lfanew edited on the DOS page") << false;
    QTest::newRow("calculator stores 0000 at offset 0") << true;
}

void TestEndToEnd::brokenHeadersAreRefusedByEveryEdit()
{
    QFETCH(bool, throughCalculator);
    // The fixture is opened in place; the edits here stay in memory, since nothing is saved.
    window->openPath(fixturePath("hello64.exe"));
    PeImage* image = window->shownImage();
    QVERIFY(image);
    // The first label of the status bar carries the window's messages.
    auto* status = child<QStatusBar>("statusBar")->findChildren<QLabel*>().first();
    if (throughCalculator) {
        DialogCount* calculator = window->calculator();
        calculator->show();
        auto* offset = calculator->findChild<QLineEdit*>("line_raw");
        // Offset 0 typed and confirmed with Return, which enables the data field for that offset.
        QTest::keyClicks(offset, "0");
        QTest::keyClick(offset, Qt::Key_Return);
        auto* data = calculator->findChild<QLineEdit*>("line_data");
        QVERIFY(data->isEnabled());
        // Zeros written where the DOS header starts. The next line checks that the first byte
        // really became 0.
        data->setText(QStringLiteral("0000"));
        QTest::mouseClick(calculator->findChild<QPushButton*>("btn_saveData"), Qt::LeftButton);
        QCOMPARE(image->fileBuffer()[0], quint8(0));
    } else {
        auto* dos = child<QTreeView>("treeView_dosHead");
        // Row 18 of the DOS page is e_lfanew. The value 0x7fffff00 lies far beyond the end of the
        // file, yet the write itself succeeds and is reported as saved.
        editValue(dos, 18, QStringLiteral("7fffff00"));
        QCOMPARE(status->text(), QStringLiteral("保存成功"));
        QCOMPARE(image->dosHeader()->e_lfanew, 0x7fffff00);
    }
    // The broken bytes are the baseline that every refused edit below must leave as they are.
    const QByteArray broken = bufferOf(image);

    // Every press of the panel refuses, says why, and writes nothing.
    FrameTool* panel = window->tools();
    auto* log = panel->findChild<QTextBrowser*>("textBrowser");
    // Clears the log, opens a page of the panel when one is named, presses the button, and returns
    // the log's lines.
    const auto press = [&](const char* page, const char* button) {
        log->clear();
        if (page)
            QTest::mouseClick(panel->findChild<QPushButton*>(page), Qt::LeftButton);
        QTest::mouseClick(panel->findChild<QPushButton*>(button), Qt::LeftButton);
        return log->toPlainText().split(QLatin1Char('\n'));
    };
    const QString reason = QStringLiteral("原因：PE头已损坏");
    // Each refused edit logs its usual failure lines, then the same reason line.
    QCOMPARE(press(nullptr, "btn_startNewSec"), (QStringList{"节表空间不足", "添加节失败", reason}));
    QCOMPARE(press(nullptr, "btn_startMerge"), (QStringList{"合并节失败!", reason}));
    QCOMPARE(press("btn_movImpDir", "btn_movImport"), (QStringList{"移动导入表失败", reason}));
    QCOMPARE(press("btn_movExporttab", "btn_movExport"), (QStringList{"移动导出表失败！", reason}));
    QCOMPARE(press("btn_movReloc", "btn_movReloc_pag"),
             (QStringList{"没有重定位表或者节空间不足!", "移动重定位表失败!", reason}));
    // A base is typed first, so the press reaches the image instead of stopping at empty input.
    panel->findChild<QLineEdit*>("line_repairReloc")->setText(QStringLiteral("12340000"));
    QCOMPARE(press("btn_xiufuReloc", "btn_repairReloc"), (QStringList{"修复重定位表失败", reason}));
    // None of the six presses changed a single byte.
    QCOMPARE(bufferOf(image), broken);

    // The import addition dialog says why and stays open.
    QTest::mouseClick(child<QPushButton>("btn_import"), Qt::LeftButton);
    // On a broken image the dialog shows the reason in its label and stays open instead of
    // closing.
    const bool ran = chooseAddImport([](DialogAddImp* dialog) {
        dialog->findChild<QLineEdit*>("line_dll")->setText(QStringLiteral("x.dll"));
        dialog->findChild<QComboBox*>("comboBox_api")->setEditText(QStringLiteral("F"));
        QTest::mouseClick(dialog->findChild<QToolButton*>("tool_addFun"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>("btn_confirm"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>("label_reason")->text(), QStringLiteral("PE头已损坏"));
    });
    QVERIFY(ran);
    // The refused import wrote nothing either.
    QCOMPARE(bufferOf(image), broken);
}

void TestEndToEnd::companionTablesFollowEditedDescriptors()
{
    window->openPath(fixturePath("hello64.exe"));
    PeImage* image = window->shownImage();
    QVERIFY(image);
    auto* imports = child<QTreeView>("treeView_import");
    auto* thunks = child<QTableView>("tableView_import_2");
    const QModelIndex firstDll = imports->model()->index(0, 0);
    // Points into the image's buffer, so reads after the edit see the value just written.
    const auto* descriptor = image->importDescriptors();
    const quint32 originalFirstThunk = descriptor->OriginalFirstThunk;
    const quint32 firstThunk = descriptor->FirstThunk;
    // The two RVAs must differ, or moving one onto the other would show nothing.
    QVERIFY(originalFirstThunk != firstThunk);
    // Pressing a DLL fills the thunk table. Its first cell is the RVA the list starts from, in hex
    // without a prefix.
    emit imports->pressed(firstDll);
    QCOMPARE(cell(thunks, 0, 0), QString::number(originalFirstThunk, 16));

    // The name table moved to the IAT's address: the next press lists from there.
    editValue(imports, 0, QString::number(firstThunk, 16), 0);
    // Child row 0 of the first DLL is OriginalFirstThunk. The descriptor in the buffer now holds
    // the IAT's RVA.
    QCOMPARE(descriptor->OriginalFirstThunk, firstThunk);
    emit imports->pressed(firstDll);
    QCOMPARE(cell(thunks, 0, 0), QString::number(firstThunk, 16));

    // And the IAT page, which a refresh keeps, follows FirstThunk edited on the import page.
    editValue(imports, 4, QString::number(originalFirstThunk, 16), 0);
    // Child row 4, FirstThunk, was just set to the old name table's RVA. The IAT page, once its
    // first entry is pressed, lists from there.
    auto* iat = child<QTreeView>("treeView_iatDir");
    auto* iatEntries = child<QTableView>("tableView_iatThunk");
    emit iat->pressed(iat->model()->index(0, 0));
    QCOMPARE(cell(iatEntries, 0, 0), QString::number(originalFirstThunk, 16));
}

void TestEndToEnd::summaryShowsANegativeHeaderOffsetWithItsSign()
{
    window->openPath(fixturePath("hello32.exe"));
    QVERIFY(window->shownImage());
    // fffffff8 read as a signed 32-bit e_lfanew is -8.
    editValue(child<QTreeView>("treeView_dosHead"), 18, QStringLiteral("fffffff8"));
    // The pages follow the write: the cell is written again by the page's rule.
    QTRY_COMPARE(cell(child<QTreeView>("treeView_dosHead"), 18, 1), QStringLiteral("-8"));
    // Summary row 6 shows the header offset with the "0x" prefix first and then the sign, giving
    // "0x-8".
    QCOMPARE(cell(child<QTreeView>("treeView_peInfo"), 6, 1), QStringLiteral("0x-8"));
}

void TestEndToEnd::everyEditIsUndoneAndRedoneThroughTheWindow()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("hello64.exe");
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), program));
    window->openPath(program);
    PeImage* image = window->shownImage();
    QVERIFY(image);
    MyMenuBar* menu = child<MyMenuBar>("menuBar");
    // The title holds Qt's "[*]" placeholder. It is replaced as Qt shows it: "*" when the window
    // is modified, nothing otherwise.
    const auto shownTitle = [&] {
        return window->windowTitle().replace(QStringLiteral("[*]"),
                                             window->isWindowModified() ? QStringLiteral("*") : QString());
    };
    QCOMPARE(shownTitle(), QStringLiteral("Quorvane - hello64.exe"));
    FrameTool* panel = window->tools();
    const auto pressPanel = [&](const char* page, const char* button) {
        if (page)
            QTest::mouseClick(panel->findChild<QPushButton*>(page), Qt::LeftButton);
        QTest::mouseClick(panel->findChild<QPushButton*>(button), Qt::LeftButton);
    };

    // states[0] is the opened file, and each made() appends the bytes after one edit. Index i is
    // then the state after i edits.
    QVector<QByteArray> states{bufferOf(image)};
    const auto made = [&](const char* what) {
        // The pages follow before the next edit is typed into them.
        QCoreApplication::processEvents();
        // Every edit must change the bytes. An edit that changed nothing would leave states out of
        // step with the undo history.
        QVERIFY2(bufferOf(image) != states.last(), what);
        states << bufferOf(image);
    };
    editValue(child<QTreeView>("treeView_dosHead"), 1, QStringLiteral("1234"));
    made("DOS field");
    editValue(child<QTreeView>("treeView_dosHead"), 5, QStringLiteral("20"));
    made("second DOS field");
    editValue(child<QTreeView>("treeView_fileHead"), 2, QStringLiteral("1020304"));
    made("file header field");
    editValue(child<QTreeView>("treeView_optionHead"), 13, QStringLiteral("7"));
    made("optional header field");
    editValue(child<QTreeView>("treeView_sectionTable"), 0, QStringLiteral(".qvtext"));
    made("section name");
    DialogCount* calculator = window->calculator();
    auto* offset = calculator->findChild<QLineEdit*>("line_raw");
    // Offset 0x41 given to the calculator, then eight bytes of data written there.
    QTest::keyClicks(offset, "41");
    QTest::keyClick(offset, Qt::Key_Return);
    calculator->findChild<QLineEdit*>("line_data")->setText(QStringLiteral("AABBCCDDEEFF0011"));
    QTest::mouseClick(calculator->findChild<QPushButton*>("btn_saveData"), Qt::LeftButton);
    made("calculator data");
    pressPanel(nullptr, "btn_startNewSec");
    made("add section");
    QCOMPARE(menu->undoAction->text(), QStringLiteral("撤销 新增节 .newSec"));
    // The section page lists the new section without F5.
    const auto* sections = child<QTreeView>("treeView_sectionTable")->model();
    // The new section's name row is counted from the end of the section page's top level, 13 rows
    // back.
    QCOMPARE(sections->index(sections->rowCount() - 13, 1).data().toString(), QStringLiteral("[.newSec]"));
    panel->findChild<QLineEdit*>("line_repairReloc")->setText(QStringLiteral("140100000"));
    pressPanel("btn_xiufuReloc", "btn_repairReloc");
    made("rebase");
    // The import descriptors into the new section, 0x10 bytes in.
    QTest::mouseClick(panel->findChild<QPushButton*>("btn_movImpDir"), Qt::LeftButton);
    auto* targets = panel->findChild<QComboBox*>("comboBox_importDir");
    // The last target in the list is the section just added.
    targets->setCurrentIndex(targets->count() - 1);
    panel->findChild<QLineEdit*>("line_import")->setText(QStringLiteral("10"));
    pressPanel(nullptr, "btn_movImport");
    made("move imports");
    QTest::mouseClick(child<QPushButton>("btn_import"), Qt::LeftButton);
    // This time the DLL name and function are typed rather than dropped.
    QVERIFY(chooseAddImport([](DialogAddImp* dialog) {
        dialog->findChild<QLineEdit*>("line_dll")->setText(QStringLiteral("sayhi64.dll"));
        dialog->findChild<QComboBox*>("comboBox_api")->setEditText(QStringLiteral("SayHi"));
        QTest::mouseClick(dialog->findChild<QToolButton*>("tool_addFun"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>("btn_confirm"), Qt::LeftButton);
    }));
    made("add import");
    QCOMPARE(shownTitle(), QStringLiteral("Quorvane - hello64.exe*"));

    // Saving clears the mark, and the file on disk equals the last state.
    menu->saveAction->trigger();
    QCOMPARE(shownTitle(), QStringLiteral("Quorvane - hello64.exe"));
    const QByteArray savedBefore = readFile(program);
    QCOMPARE(savedBefore, states.last());

    // Undone one by one, to the byte; the mark is set from the first undo.
    for (int i = states.size() - 2; i >= 0; --i) {
        // Each step is undone through the menu. processEvents lets the pages follow before the
        // bytes are compared.
        QVERIFY(menu->undoAction->isEnabled());
        menu->undoAction->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(bufferOf(image) == states[i], qPrintable(QStringLiteral("undo to state %1").arg(i)));
        // Every undone state differs from the saved one, so the mark stays from the first undo on.
        QCOMPARE(shownTitle(), QStringLiteral("Quorvane - hello64.exe*"));
    }
    QVERIFY(!menu->undoAction->isEnabled());
    // With nothing left to undo, the action falls back to its plain label.
    QCOMPARE(menu->undoAction->text(), QStringLiteral("撤销(&Z)"));
    // The pages show the original file again: the section page has lost .newSec.
    QVERIFY(!child<QTreeView>("treeView_sectionTable")
                 ->model()
                 ->match(child<QTreeView>("treeView_sectionTable")->model()->index(0, 1), Qt::DisplayRole,
                         QStringLiteral("[.newSec]"))
                 .size());

    for (int i = 1; i < states.size(); ++i) {
        // Redone in the same order the edits were made, with the pages following each time.
        menu->redoAction->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(bufferOf(image) == states[i], qPrintable(QStringLiteral("redo to state %1").arg(i)));
    }
    QVERIFY(!menu->redoAction->isEnabled());
    // Back at the saved bytes: no mark, and a save writes the same file.
    QCOMPARE(shownTitle(), QStringLiteral("Quorvane - hello64.exe"));
    // Saving back at the saved state writes the same bytes as before.
    menu->saveAction->trigger();
    QCOMPARE(readFile(program), savedBefore);
}

void TestEndToEnd::editorsOfferOnlyWhatIsWritten()
{
    window->openPath(fixturePath("exports64.dll"));
    QVERIFY(window->shownImage());
    // With the decimal display on, the editor opens in the base it is read in.
    child<MyMenuBar>("menuBar")->decimalAction->trigger();
    auto* dos = child<QTreeView>("treeView_dosHead");
    QCOMPARE(cell(dos, 18, 1), QString::number(window->shownImage()->dosHeader()->e_lfanew));
    const QModelIndex lfanew = dos->model()->index(18, 1);
    dos->setCurrentIndex(lfanew);
    dos->edit(lfanew);
    // The editor opened by edit() is a QLineEdit child of the view. With decimal display on, the
    // cell shows decimal while the editor holds hex with a "0x" prefix.
    auto* editor = dos->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("0x%1").arg(window->shownImage()->dosHeader()->e_lfanew, 0, 16));
    // Switches decimal display off again.
    child<MyMenuBar>("menuBar")->decimalAction->trigger();

    // Cells whose edits nothing would write offer no editor.
    for (const char* name : {"treeView_peInfo", "treeView_exportfunc", "treeView_reloc", "treeView_relocData",
                             "treeView_bindImport", "treeView_iatDir", "tableView_import_2", "tableView_iatThunk"})
        QVERIFY2(child<QAbstractItemView>(name)->editTriggers() == QAbstractItemView::NoEditTriggers, name);
    // The DOS page stays editable, but only its value column.
    QVERIFY(dos->editTriggers() != QAbstractItemView::NoEditTriggers);
    QVERIFY(!(dos->model()->index(18, 2).flags() & Qt::ItemIsEditable));
    QVERIFY(dos->model()->index(18, 1).flags() & Qt::ItemIsEditable);
}

void TestEndToEnd::pagesFollowAnEditWhereTheUserWas()
{
    window->openPath(fixturePath("hello64.exe"));
    QVERIFY(window->shownImage());
    auto* imports = child<QTreeView>("treeView_import");
    auto* thunks = child<QTableView>("tableView_import_2");
    // The second DLL pressed and expanded, its ForwarderChain current.
    const QModelIndex second = imports->model()->index(1, 0);
    // The second DLL is expanded and pressed, so its thunk table is shown.
    imports->expand(second);
    emit imports->pressed(second);
    const QString firstThunk = cell(thunks, 0, 0);
    // Child row 2, column 1, of the second DLL is made current before the edit.
    imports->setCurrentIndex(imports->model()->index(2, 1, second));
    // The "0x5" text is taken as hex and written to that field.
    editValue(imports, 2, QStringLiteral("0x5"), 1);
    // Lets the page rebuild from the file before it is checked.
    QCoreApplication::processEvents();
    // The page was rebuilt from the file: the value is read back, and the
    // user is where they were.
    const QModelIndex rebuilt = imports->model()->index(1, 0);
    // The rebuilt page reads the value back from the file and shows "5".
    QCOMPARE(imports->model()->index(2, 1, rebuilt).data().toString(), QStringLiteral("5"));
    QVERIFY(imports->isExpanded(rebuilt));
    QVERIFY(!imports->isExpanded(imports->model()->index(0, 0)));
    QCOMPARE(imports->currentIndex(), imports->model()->index(2, 1, rebuilt));
    // The thunk table still lists the same DLL as before the edit.
    QCOMPARE(cell(thunks, 0, 0), firstThunk);
}

// QTEST_MAIN builds a full QApplication, which the window, dialogs and drag events need.
QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
