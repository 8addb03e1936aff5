// The real main window on the offscreen platform: drops, titles, pages,
// action states, saving and its failures, file names, views whose buffer
// is gone, and the Help menu's windows.

#include "../tools/formstate.h"
#include "appsettings.h"
#include "buildinfo.h"
#include "checksum.h"
#include "commandline.h"
#include "dialogcount.h"
#include "dialogfeedback.h"
#include "dialogsettings.h"
#include "document.h"
#include "fileencoding.h"
#include "fixtures.h"
#include "frametool.h"
#include "mainwindow.h"
#include "mymenubar.h"
#include "pebuilder.h"
#include "peimage.h"
#include "treeview.h"
#include "usermanual.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The title as the window shows it: Qt's "[*]" placeholder becomes "*"
// while the window is modified and disappears otherwise.
QString shownTitle(const QWidget& window)
{
    // windowTitle() returns a copy, and replace() edits it in place. For example, "Name[*]" shows
    // as "Name*" while the window is modified and as "Name" otherwise.
    QString title = window.windowTitle();
    return title.replace(QStringLiteral("[*]"), window.isWindowModified() ? QStringLiteral("*") : QString());
}

// Answers the next message box asking `question` with the button `answer`,
// from inside its modal loop. The returned flag says whether it was asked.
std::shared_ptr<bool> answerQuestion(const QString& question, const QString& answer)
{
    // The flag is shared because the timer callback runs after this function has returned. The
    // caller reads it once the modal loop it started has ended.
    auto asked = std::make_shared<bool>(false);
    // A zero-delay timer fires on the next pass of any event loop, which is the modal loop of the
    // box the caller opens right after arming it. If no box comes, the timer still fires at the
    // next event processing and may meet a later, different box. That is why the tests drain
    // events after an answer that was not used.
    QTimer::singleShot(0, [asked, question, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Another box, or no modal widget at all, leaves the flag false and clicks nothing.
        if (!box || box->text() != question)
            return;
        *asked = true;
        // Buttons are matched by their visible label, so `answer` must be written exactly as the
        // box shows it.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == answer)
                button->click();
        }
    });
    return asked;
}

// The exact question the window asks before dropping unsaved changes.
std::shared_ptr<bool> answerSaveQuestion(const QString& answer)
{
    return answerQuestion(QStringLiteral("文件已修改，是否保存？"), answer);
}

// The exact question the window asks before saving over a file that changed on disk.
std::shared_ptr<bool> answerOverwriteQuestion(const QString& answer)
{
    return answerQuestion(QStringLiteral("文件已被其他程序修改，是否覆盖？"), answer);
}

// An edit in the image between two saves, through the image's one write.
void flipByte(PeImage* image, quint64 offset)
{
    // XOR with 0xFF always changes the byte, and doing it twice restores it. Inside a void helper,
    // a failing QVERIFY records the failure but only returns from this helper, not from the
    // calling test.
    QVERIFY(image->writeBytes(offset, QByteArray(1, char(image->fileBuffer()[offset] ^ 0xFF))));
}

// Qt delivers drops only inside a real drag; the handler is driven directly.
class DropWindow : public MainWindow {
public:
    using MainWindow::dragEnterEvent;
    using MainWindow::dropEvent;
};

// The static_casts below are valid only because every window the tests build is a DropWindow, both
// in init() and when a test rebuilds it.
void dropUrls(MainWindow& window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    // The enter event must be accepted first, as Qt requires before a drop. The point only has to
    // fall inside the window, whose minimum size is 700×550.
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<DropWindow&>(window).dragEnterEvent(&enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<DropWindow&>(window).dropEvent(&event);
}

// Each path becomes a file URL, kept in the given order, so "the first" dropped is the first one
// listed.
void drop(MainWindow& window, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    dropUrls(window, urls);
}

// Where the save-as dialog started, as the user saw it.
struct SaveAsDialogSeen {
    // Set only when the answering callback actually met a file dialog.
    bool shown = false;
    // The dialog's starting directory, read before selectFile() can move it.
    QString folder;
    // The name prefilled in the dialog's name field; it stays empty if that field is not found.
    QString name;
};

// Answers the next save-as dialog with `path`, from inside its modal loop,
// and confirms replacing a file that exists.
std::shared_ptr<SaveAsDialogSeen> answerSaveAs(const QString& path)
{
    // Shared so the caller can read what was seen after the dialog's modal loop has returned.
    auto seen = std::make_shared<SaveAsDialogSeen>();
    QTimer::singleShot(0, [seen, path] {
        // If the modal widget is not a file dialog, nothing is recorded and `shown` stays false.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen->shown = true;
        // Read before selectFile(), which may change the dialog's directory to the one in `path`.
        seen->folder = dialog->directory().absolutePath();
        // "fileNameEdit" is the object name of the name field in Qt's own widget-based dialog. If
        // it is absent, `name` stays empty.
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen->name = edit->text();
        dialog->selectFile(path);
        // Queued before accept(), so it runs inside the replace-confirmation box that accepting
        // onto an existing file opens. When no box appears, it finds no message box and does
        // nothing.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (QAbstractButton* yes = box ? box->button(QMessageBox::Yes) : nullptr)
                yes->click();
        });
        // QFileDialog keeps accept() protected; it is QDialog's slot.
        static_cast<QDialog*>(dialog)->accept();
    });
    return seen;
}

// Sets both the access and modification times to `seconds` with zero nanoseconds. With flags 0,
// utimensat follows a symbolic link to its target. It returns false on any failure.
bool setModificationTime(const QString& path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Gives the column-0 text of the top-level rows only, in row order. A null model gives an empty
// list.
QStringList columnZero(QAbstractItemModel* model)
{
    QStringList texts;
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// Names come out in this table's fixed order, so comparing against the lists below checks the
// order as well as which actions are enabled.
QStringList enabledActions(MyMenuBar* menu)
{
    QStringList names;
    const QList<QPair<QString, QAction*>> all = {
        {"new", menu->newAction},           {"open", menu->openAction},
        {"save", menu->saveAction},         {"saveAs", menu->saveAsAction},
        {"exit", menu->exitAction},         {"calc", menu->calcAction},
        {"refresh", menu->refreshAction},   {"undo", menu->undoAction},
        {"redo", menu->redoAction},         {"cut", menu->cutAction},
        {"copy", menu->copyAction},         {"paste", menu->pasteAction},
        {"goto", menu->gotoAction},         {"find", menu->findAction},
        {"strings", menu->stringsAction},   {"statusBar", menu->statusBarAction},
        {"prefix", menu->prefixAction},     {"fullBytes", menu->fullBytesAction},
        {"menuBar", menu->menuBarAction},   {"notes", menu->notesAction},
        {"decimal", menu->decimalAction},   {"website", menu->websiteAction},
        {"feedback", menu->feedbackAction}, {"settings", menu->settingsAction},
        {"update", menu->updateAction},     {"about", menu->aboutAction}};
    // Only enabled actions are listed; hidden but enabled ones still count.
    for (const auto& entry : all) {
        if (entry.second->isEnabled())
            names << entry.first;
    }
    return names;
}

// 撤销 and 恢复撤销 follow the history: nothing to undo or redo here.
const QStringList enabledWithoutImage = {"open",     "exit",     "cut",    "statusBar", "website",
                                         "feedback", "settings", "update", "about"};
// Both lists follow the order of enabledActions(). An image adds save, saveAs, calc, refresh,
// goto, find, strings, fullBytes, notes and decimal. new, undo, redo, copy, paste, prefix and
// menuBar are off in both.
const QStringList enabledWithImage = {"open",    "save",     "saveAs",   "exit",      "calc",      "refresh", "cut",
                                      "goto",    "find",     "strings",  "statusBar", "fullBytes", "notes",   "decimal",
                                      "website", "feedback", "settings", "update",    "about"};

// QProcess::execute returns the exit code, -2 when the program cannot start and -1 when it
// crashes, so only a clean zero exit counts as success.
bool runCommand(const QString& program, const QStringList& args)
{
    return QProcess::execute(program, args) == 0;
}

} // namespace

// Takes the URLs the desktop would open, so no browser starts.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs in the order the handler received them.
    QList<QUrl> urls;
public slots:
    // The slot name must match the "open" method name handed to QDesktopServices::setUrlHandler.
    void open(const QUrl& url) { urls << url; }
};

// init() builds a fresh, shown window before each test and cleanup() destroys it after. Settings
// written to the config folder and files in `dir` outlive each test.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsOnTheFormsPages();
    void navigationButtonsSwitchPages_data();
    void navigationButtonsSwitchPages();
    void droppingAFixtureOpensIt();
    void droppingATextFileShowsNotPe();
    void openingANonPeRightAfterAPeKeepsTheHeadersSound();
    void droppingADirectoryShowsNotFile();
    void droppingALinkOpensItsTarget();
    void missingFileSaysSoOnce_data();
    void missingFileSaysSoOnce();
    void openDialogOffersEveryKindOfPeFile();
    void droppingSeveralFilesOpensTheFirst();
    void saveWritesAByteIdenticalFile();
    void saveAsMakesTheCopyTheDocument();
    void saveAsOntoTheOpenedFileIsNoChangeOnDisk();
    void failedSaveIsNoChangeOnDisk();
    void changeThatKeepsTheTimeIsNoticed();
    void fileNameThatIsNotUtf8Opens();
    void longFileNameSaves();
    void fileOverTheSizeLimitSaysSo();
    void saveUpdatesTheChecksumWhenAsked();
    void failedSaveSaysSoAndKeepsTheFile();
    void chineseFileNameOpensAndSaves();
    void switchesAndShortcuts();
    void toolPanelFollowsTheToolPage();
    void toolPageShowsItsPanel_data();
    void toolPageShowsItsPanel();
    void toolsShowEachOpenedFileAsNew();
    void toolsOfAClosedFileAreOutOfReach_data();
    void toolsOfAClosedFileAreOutOfReach();
    void viewsRefuseAGoneBuffer();
    void unsavedEditsAreNeverLostWithoutAsking();
    void historyBudgetIsReported();
    void fileChangedOnDiskIsNotOverwrittenUnasked();
    void unreadableFileSaysWhy();
    void helpMenuOpensItsWindows();
    void websiteOpensTheManual();
    void manualWithoutABrowserSaysWhereItIs();
    void fontChosenInSettingsReachesThePages();

private:
    // findChild searches all descendants. A missing name aborts the whole run with qFatal, so
    // callers dereference the result without checking.
    template <typename T> T* child(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    // The first label inside the status bar, where the window writes its messages. It is null when
    // the bar holds no label.
    QLabel* statusLabel() const;

    // Replaced in init(), fileNameThatIsNotUtf8Opens and fontChosenInSettingsReachesThePages.
    // Reset to empty in cleanup() and after the tmpfs save test.
    std::unique_ptr<MainWindow> window;
    // One folder serves every test, so tests remove a target before QFile::copy, which refuses to
    // overwrite an existing file.
    QTemporaryDir dir;
};

void TestMainWindow::initTestCase()
{
    useUtf8FileNames();
    // Every later path is built from `dir`, so nothing can run without it.
    QVERIFY(dir.isValid());
    // The window reads the stored settings when it is built.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
}

void TestMainWindow::init()
{
    // A DropWindow, so the drop helpers may cast to it.
    window.reset(new DropWindow);
    // Shown, so that visibility and size checks reflect a real layout.
    window->show();
}

void TestMainWindow::cleanup()
{
    // Destroyed here so that no dialog, image or tool of one test reaches the next.
    window.reset();
}

QLabel* TestMainWindow::statusLabel() const
{
    // findChildren is recursive and returns children in creation order; the first label is taken
    // as the message label.
    const QList<QLabel*> labels = child<QStatusBar>("statusBar")->findChildren<QLabel*>();
    return labels.isEmpty() ? nullptr : labels.first();
}

void TestMainWindow::startsOnTheFormsPages()
{
    // With no file open, the title has no "*" because nothing is modified.
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - Vellomar-Trisken"));
    QCOMPARE(child<QTabWidget>("tabWidget")->currentIndex(), 0);
    // The start page is index 4 of the first stack, yet its box title below is one that no
    // navigation button sets.
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 4);
    QCOMPARE(child<QGroupBox>("groupBox_Context")->title(), QStringLiteral("文件信息"));
    QCOMPARE(child<QStackedWidget>("stackedWidget_2")->currentIndex(), 0);
    QCOMPARE(child<QGroupBox>("groupBox_Context2")->title(), QStringLiteral("导出表信息"));
    QCOMPARE(window->minimumSize(), QSize(700, 550));
    // Only the actions that need no image are enabled at start.
    QCOMPARE(enabledActions(child<MyMenuBar>("menuBar")), enabledWithoutImage);
    // The calculator and the tool panel exist only while an image is shown.
    QVERIFY(!window->calculator());
    QVERIFY(!window->tools());
    // The message label must exist for the other tests' status checks.
    QVERIFY(statusLabel());
}

void TestMainWindow::navigationButtonsSwitchPages_data()
{
    // Name of the push button to click.
    QTest::addColumn<QString>("button");
    // Object name of the stacked widget the button must switch.
    QTest::addColumn<QString>("stack");
    // Page index the stack must show afterwards.
    QTest::addColumn<int>("index");
    // Object name of the group box whose title changes with the page.
    QTest::addColumn<QString>("box");
    // Expected group box title, compared as UTF-8 text.
    QTest::addColumn<QString>("title");
    QTest::newRow("info") << "btn_info"
                          << "stackedWidget" << 0 << "groupBox_Context"
                          << "PE文件信息";
    QTest::newRow("dos") << "btn_dosHeader"
                         << "stackedWidget" << 1 << "groupBox_Context"
                         << "DOS头部";
    QTest::newRow("file") << "btn_fileHeader"
                          << "stackedWidget" << 2 << "groupBox_Context"
                          << "标准头部";
    QTest::newRow("optional") << "btn_optionHeader"
                              << "stackedWidget" << 3 << "groupBox_Context"
                              << "可选PE头";
    QTest::newRow("sections") << "btn_sectionHeader"
                              << "stackedWidget" << 4 << "groupBox_Context"
                              << "节表";
    QTest::newRow("export") << "btn_export"
                            << "stackedWidget_2" << 0 << "groupBox_Context2"
                            << "导出表信息";
    QTest::newRow("import") << "btn_import"
                            << "stackedWidget_2" << 1 << "groupBox_Context2"
                            << "导入表信息";
    QTest::newRow("reloc") << "btn_reloc"
                           << "stackedWidget_2" << 2 << "groupBox_Context2"
                           << "重定位表";
    QTest::newRow("tls") << "btn_tls"
                         << "stackedWidget_2" << 3 << "groupBox_Context2"
                         << "TLS表信息";
    QTest::newRow("iat") << "btn_iat"
                         << "stackedWidget_2" << 4 << "groupBox_Context2"
                         << "IAT表信息";
    QTest::newRow("resource") << "btn_resource"
                              << "stackedWidget_2" << 5 << "groupBox_Context2"
                              << "资源表";
    // The bound-import page is index 7; no row here expects index 6 of the second stack.
    QTest::newRow("bound") << "btn_bindImport"
                           << "stackedWidget_2" << 7 << "groupBox_Context2"
                           << "绑定导入表信息";
    // The pages added under the form's, in button order.
    const char* const added[][3] = {
        {"btn_delayImport", "延迟导入表信息", "2"},
        {"btn_debug", "调试目录信息", "2"},
        {"btn_loadConfig", "加载配置信息", "2"},
        {"btn_exception", "异常表信息", "2"},
        {"btn_certificate", "证书表信息", "2"},
        {"btn_clr", ".NET头信息", "2"},
        {"btn_rich", "Rich头", "1"},
    };
    // Added directory pages are numbered from 8 in table order: delay import 8, debug 9, load
    // config 10, exception 11, certificate 12, .NET 13. The one entry marked "1" goes to page 5 of
    // the first stack.
    int directoryPage = 8;
    for (const auto& page : added) {
        // The third field only says which stack; '2' selects the second one.
        const bool directory = page[2][0] == '2';
        // Names are ASCII and read as Latin-1, while titles hold Chinese and are read as UTF-8.
        QTest::newRow(page[0]) << QString::fromLatin1(page[0])
                               << QString::fromLatin1(directory ? "stackedWidget_2" : "stackedWidget")
                               << (directory ? directoryPage++ : 5)
                               << QString::fromLatin1(directory ? "groupBox_Context2" : "groupBox_Context")
                               << QString::fromUtf8(page[1]);
    }
}

void TestMainWindow::navigationButtonsSwitchPages()
{
    QFETCH(QString, button);
    QFETCH(QString, stack);
    QFETCH(int, index);
    QFETCH(QString, box);
    QFETCH(QString, title);
    // Any non-empty text, so the check below shows that switching pages clears the message.
    statusLabel()->setText("something");
    // Looked up without child<> so that a missing button fails this row rather than aborting the
    // whole run.
    auto* pushButton = window->findChild<QPushButton*>(button);
    QVERIFY(pushButton && pushButton->isEnabled());
    // A real mouse click through QTest, so the button's own click path runs.
    QTest::mouseClick(pushButton, Qt::LeftButton);
    QCOMPARE(window->findChild<QStackedWidget*>(stack)->currentIndex(), index);
    QCOMPARE(window->findChild<QGroupBox*>(box)->title(), title);
    QCOMPARE(statusLabel()->text(), QString());
}

void TestMainWindow::droppingAFixtureOpensIt()
{
    // A dropped PE file opens and the title takes its file name.
    drop(*window, {fixturePath("hello64.exe")});
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - hello64.exe"));
    QVERIFY(window->shownImage());
    // An opened file lands on page 0 of the first stack, whatever page was shown before.
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    QCOMPARE(child<QGroupBox>("groupBox_Context")->title(), QStringLiteral("PE文件信息"));
    QCOMPARE(enabledActions(child<MyMenuBar>("menuBar")), enabledWithImage);
    QVERIFY(window->calculator());
    QVERIFY(window->tools());
    // The tool panel is placed in the tool tab and fills it exactly.
    QCOMPARE(window->tools()->parentWidget(), child<QWidget>("tab_tool"));
    QCOMPARE(window->tools()->size(), child<QWidget>("tab_tool")->size());
}

void TestMainWindow::droppingATextFileShowsNotPe()
{
    // A PE file first, so a calculator exists that the non-PE drop must remove.
    drop(*window, {fixturePath("hello32.exe")});
    QVERIFY(window->calculator());
    const QString text = dir.filePath("notes.txt");
    QVERIFY(writeFile(text, "plain text, not a program"));
    drop(*window, {text});
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - notes.txt"));
    QVERIFY(!window->shownImage());
    // A non-PE file leaves a one-row summary holding only the "不是PE文件!" message.
    QCOMPARE(columnZero(child<QTreeView>("treeView_peInfo")->model()), QStringList{"不是PE文件!"});
    QCOMPARE(enabledActions(child<MyMenuBar>("menuBar")), enabledWithoutImage);
    QVERIFY(!window->calculator());
    QVERIFY(!window->tools());
}

// Two opens in one pass of the event loop: the second frees the models the
// first showed before any header has laid them out.
void TestMainWindow::openingANonPeRightAfterAPeKeepsTheHeadersSound()
{
    // Pending show and layout events are flushed first, so the two opens below share one
    // event-loop pass with nothing between them.
    QCoreApplication::processEvents();
    const QString text = dir.filePath("notes.txt");
    QVERIFY(writeFile(text, "plain text, not a program"));
    // No events run between these two calls, so no header has laid out the PE models before the
    // second open frees them.
    window->openPath(fixturePath("hello64.exe"));
    window->openPath(text);
    QCoreApplication::processEvents();
    // Every header must count exactly the sections of the model it holds now. A count left over
    // from the freed model would not match.
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        const QAbstractItemModel* model = header->model();
        // Horizontal headers count columns and vertical ones count rows; a header without a model
        // must count zero.
        const int sections = !model                                    ? 0
                             : header->orientation() == Qt::Horizontal ? model->columnCount()
                                                                       : model->rowCount();
        QCOMPARE(header->count(), sections);
    }
    QCOMPARE(columnZero(child<QTreeView>("treeView_peInfo")->model()), QStringList{"不是PE文件!"});
}

void TestMainWindow::droppingADirectoryShowsNotFile()
{
    drop(*window, {fixturePath("hello32.exe")});
    // A folder named like a program, so the ".exe" ending cannot decide the outcome.
    const QString folder = dir.filePath("folder.exe");
    QVERIFY(QDir().mkpath(folder));
    drop(*window, {folder});
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - folder.exe"));
    const QFileInfo info(folder);
    QCOMPARE(columnZero(child<QTreeView>("treeView_peInfo")->model()),
             (QStringList{"不是文件!", info.symLinkTarget(), info.filePath(), info.absoluteFilePath()}));
    // A refused open still switches to page 0 of the first stack.
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    QCOMPARE(enabledActions(child<MyMenuBar>("menuBar")), enabledWithoutImage);
    QVERIFY(!window->calculator());
}

void TestMainWindow::droppingALinkOpensItsTarget()
{
    const QString target = dir.filePath("target64.exe");
    // The real file the link points at.
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), target));
    const QString link = dir.filePath("shortcut.exe");
    // On Unix, QFile::link makes a symbolic link.
    QVERIFY(QFile::link(target, link));
    drop(*window, {link});
    QVERIFY(window->shownImage());
    // The image records the resolved target's path, not the link's.
    QCOMPARE(window->shownImage()->filePath(), target);
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - target64.exe"));

    // A link to a folder keeps the link's own name in the title.
    const QString folderLink = dir.filePath("folderlink");
    // A link to the temporary folder itself, which is no file.
    QVERIFY(QFile::link(dir.path(), folderLink));
    drop(*window, {folderLink});
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - folderlink"));
    QCOMPARE(columnZero(child<QTreeView>("treeView_peInfo")->model()).value(0), QStringLiteral("不是文件!"));
}

// A path that names nothing says so once, keeps the title, and keeps a file
// that is shown (without asking to save its changes).
void TestMainWindow::missingFileSaysSoOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("shownBefore");
    // Three entry points times two start states make six rows. The two link rows below bring the
    // total to eight.
    for (const char* how : {"given", "dropped", "opened"}) {
        QTest::addRow("%s, nothing shown", how) << how << false << false;
        QTest::addRow("%s, a file shown", how) << how << false << true;
    }
    QTest::newRow("a link to nothing, given") << "given" << true << false;
    QTest::newRow("a link to nothing, dropped over a file") << "dropped" << true << true;
}

void TestMainWindow::missingFileSaysSoOnce()
{
    QFETCH(QString, how);
    QFETCH(bool, link);
    QFETCH(bool, shownBefore);
    QString shown;
    if (shownBefore) {
        shown = dir.filePath("shown.exe");
        QFile::remove(shown);
        QVERIFY(QFile::copy(fixturePath("hello64.exe"), shown));
        // QFile::copy keeps the source's permissions, so the copy is made writable for its owner.
        QFile(shown).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        window->openPath(shown);
        QVERIFY(window->shownImage());
        // An unsaved edit, so a save question would appear if the missing path were taken as a new
        // open.
        flipByte(window->shownImage(), 0x40);
        QVERIFY(window->isWindowModified());
    }
    const QString titleBefore = shownTitle(*window);
    QString missing = dir.filePath("missing.exe");
    // The test depends on nothing existing at this name.
    QVERIFY(!QFileInfo::exists(missing));
    if (link) {
        const QString dangling = dir.filePath("dangling.exe");
        QFile::remove(dangling);
        // A link whose target does not exist.
        QVERIFY(QFile::link(missing, dangling));
        missing = dangling;
    }
    // Armed with 取消: had the window asked, the open would stop there and the flag would show it.
    // The window must not ask.
    const auto saveAsked = answerSaveQuestion(QStringLiteral("取消"));
    // The three ways a path reaches the window: from the command line, by a drop, or from the open
    // dialog's path.
    if (how == QLatin1String("given"))
        window->openGiven(missing);
    else if (how == QLatin1String("dropped"))
        drop(*window, {missing});
    else
        window->openPath(missing);
    // Lets an unused answer timer fire now, so the flag reads its final value.
    QCoreApplication::processEvents();
    QVERIFY(!*saveAsked);

    QCOMPARE(shownTitle(*window), titleBefore);
    // Checks the raw title too, placeholder included, for the missing file's name.
    QVERIFY(!window->windowTitle().contains(QFileInfo(missing).fileName()));
    const QStringList summary = columnZero(child<QTreeView>("treeView_peInfo")->model());
    if (shownBefore) {
        QVERIFY(window->shownImage());
        QCOMPARE(window->shownImage()->filePath(), shown);
        QVERIFY(window->isWindowModified());
        // With a file shown, the message and path go to the status line and the summary keeps
        // describing the shown file.
        QCOMPARE(statusLabel()->text(), QStringLiteral("文件不存在：") + missing);
        QVERIFY(!summary.contains(QStringLiteral("文件不存在")));
    } else {
        QVERIFY(!window->shownImage());
        // With nothing shown, the summary has the message row and the path row.
        QCOMPARE(summary, (QStringList{"文件不存在", missing}));
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QCOMPARE(enabledActions(child<MyMenuBar>("menuBar")), enabledWithoutImage);
    }
}

// 打开 lists drivers, firmware and the other PE kinds beside the programs
// and libraries, and opens them.
void TestMainWindow::openDialogOffersEveryKindOfPeFile()
{
    const QString driver = dir.filePath("driver.sys");
    QFile::remove(driver);
    // A PE file under a name that only the second filter lists.
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), driver));
    QStringList filters;
    // The callback runs inside the dialog's modal loop, before trigger() returns, so `filters` is
    // still in scope when it is written.
    QTimer::singleShot(0, [&filters, driver] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        // The second filter, the one that includes .sys, is chosen before the file is selected.
        dialog->selectNameFilter(filters.value(1));
        dialog->selectFile(driver);
        static_cast<QDialog*>(dialog)->accept();
    });
    child<MyMenuBar>("menuBar")->openAction->trigger();
    // The dialog's filters in order: programs and libraries, every PE kind, then all files.
    QCOMPARE(filters.value(0), QStringLiteral("PE(*.exe *.dll *.lib)"));
    QCOMPARE(filters.value(1), QStringLiteral("PE(*.exe *.dll *.lib *.sys *.efi *.ocx *.scr *.cpl *.drv)"));
    QCOMPARE(filters.value(2), QStringLiteral("*.*"));
    QVERIFY(window->shownImage());
    QCOMPARE(window->shownImage()->filePath(), driver);
}

void TestMainWindow::droppingSeveralFilesOpensTheFirst()
{
    // Only the first URL is opened; the second is ignored.
    drop(*window, {fixturePath("exports32.dll"), fixturePath("hello64.exe")});
    QVERIFY(window->shownImage());
    QCOMPARE(window->shownImage()->filePath(), fixturePath("exports32.dll"));
}

void TestMainWindow::saveWritesAByteIdenticalFile()
{
    const QString path = dir.filePath("round.exe");
    QFile::remove(path);
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    const QByteArray before = readFile(path);
    window->openPath(path);
    QVERIFY(window->shownImage());
    // A save with no edit.
    child<MyMenuBar>("menuBar")->saveAction->trigger();
    // The status line reports the saved file.
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件成功!"));
    // The bytes must be unchanged: a save with no edit rewrites the file as it was.
    QCOMPARE(readFile(path), before);

    // An edit in the image reaches the file with the next save, and nothing else changes.
    flipByte(window->shownImage(), 0x40);
    child<MyMenuBar>("menuBar")->saveAction->trigger();
    QByteArray expected = before;
    // The same XOR that flipByte applied, so `expected` differs from the file only at 0x40.
    expected[0x40] = char(expected[0x40] ^ 0xFF);
    QCOMPARE(readFile(path), expected);
}

// With "保存时更新校验和" on, a save first writes the computed checksum, as an
// edit the history can take back; off (the default, above), the bytes are
// saved as they are.
void TestMainWindow::saveUpdatesTheChecksumWhenAsked()
{
    const QString path = dir.filePath("checksum.exe");
    QFile::remove(path);
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    window->openPath(path);
    PeImage* image = window->shownImage();
    QVERIFY(image);
    // The file offset of the checksum field, filled with a value that cannot be right.
    const quint64 offset = checksumFieldOffset(*image);
    QVERIFY(image->writeBytes(offset, QByteArray(4, '\x11')));
    // The option lives in the stored settings and is switched back off right after the save, so
    // later tests keep the default.
    AppSettings().setUpdateChecksumOnSave(true);
    child<MyMenuBar>("menuBar")->saveAction->trigger();
    AppSettings().setUpdateChecksumOnSave(false);
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件成功!"));

    // The saved file is read back as a new image, apart from the window's.
    const std::unique_ptr<PeImage> saved(PeImage::fromBytes(readFile(path)));
    QVERIFY(checksumMatches(*saved).matches());
    // The stored value is the computed one, not the bytes written before the save.
    QVERIFY(checksumMatches(*saved).stored != 0x11111111u);
    // One step back is the value before the save.
    child<MyMenuBar>("menuBar")->undoAction->trigger();
    QCOMPARE(checksumMatches(*window->shownImage()).stored, 0x11111111u);
}

// After 另存为 the document is the copy: a later 保存 writes the copy, the
// original keeps its bytes, and the title, the recent files, the summary
// and the changed-on-disk check all name the copy.
void TestMainWindow::saveAsMakesTheCopyTheDocument()
{
    const QString path = dir.filePath("opened.exe");
    const QString copy = dir.filePath("copy.exe");
    QFile::remove(path);
    QFile::remove(copy);
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    // Kept so the original can be shown untouched after every later save.
    const QByteArray original = readFile(path);
    window->openPath(path);
    flipByte(window->shownImage(), 0x40);
    auto* menu = child<MyMenuBar>("menuBar");
    // Any text, so the success message can only come from the save-as.
    statusLabel()->setText("before");

    // Armed before the action, because the dialog's modal loop starts inside trigger().
    const auto seen = answerSaveAs(copy);
    menu->saveAsAction->trigger();
    QVERIFY(seen->shown);
    // It started at the opened file: its folder, its name filled in.
    QCOMPARE(seen->folder, QFileInfo(path).absolutePath());
    QCOMPARE(seen->name, QStringLiteral("opened.exe"));
    QByteArray edited = original;
    edited[0x40] = char(edited[0x40] ^ 0xFF);
    // The copy holds the edit and the original keeps its bytes.
    QCOMPARE(readFile(copy), edited);
    QCOMPARE(readFile(path), original);
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件成功!"));
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - copy.exe"));
    // Writing the copy counts as saving, so the document is no longer modified.
    QVERIFY(!window->document()->isModified());
    QCOMPARE(window->shownImage()->filePath(), copy);
    QVERIFY(columnZero(child<QTreeView>("treeView_peInfo")->model()).contains(QStringLiteral("文件路径")));
    const QAbstractItemModel* summary = child<QTreeView>("treeView_peInfo")->model();
    // Row 0, column 1 of the summary holds the current path.
    QCOMPARE(summary->index(0, 1).data().toString(), copy);
    QStringList recent;
    // Recent-file entries are taken as the file menu's actions whose text starts with the '&'
    // mnemonic; their status tips hold the paths.
    for (QAction* action : menu->fileMenu->actions()) {
        if (action->text().startsWith(QLatin1Char('&')))
            recent << action->statusTip();
    }
    QCOMPARE(recent.value(0), copy);
    // The stored recent list starts with the copy too, so a new window would offer it first.
    QCOMPARE(AppSettings().recentFiles().value(0), copy);

    // The next 保存 writes the copy; the original stays as it was.
    flipByte(window->shownImage(), 0x41);
    // The copy is unchanged since it was written, so no question is expected. An answer is still
    // armed so that an unwanted question would not hang the test.
    auto asked = answerOverwriteQuestion(QStringLiteral("取消"));
    menu->saveAction->trigger();
    QVERIFY(!*asked);
    // The answer not needed goes before the next question.
    QCoreApplication::processEvents();
    edited[0x41] = char(edited[0x41] ^ 0xFF);
    QCOMPARE(readFile(copy), edited);
    QCOMPARE(readFile(path), original);

    // Another program changing the original is none of the document's
    // business any more; changing the copy is.
    QVERIFY(writeFile(path, "theirs"));
    flipByte(window->shownImage(), 0x42);
    asked = answerOverwriteQuestion(QStringLiteral("取消"));
    menu->saveAction->trigger();
    QVERIFY(!*asked);
    QCoreApplication::processEvents();
    // Now the copy itself changed on disk, so the next save has to ask.
    QVERIFY(writeFile(copy, "theirs"));
    flipByte(window->shownImage(), 0x43);
    asked = answerOverwriteQuestion(QStringLiteral("取消"));
    menu->saveAction->trigger();
    QVERIFY(*asked);
    // Answering 取消 left the other program's bytes in the copy.
    QCOMPARE(readFile(copy), QByteArray("theirs"));
}

// Saving as the opened file itself is a save: the next 保存 asks nothing.
void TestMainWindow::saveAsOntoTheOpenedFileIsNoChangeOnDisk()
{
    const QString path = dir.filePath("same.exe");
    QFile::remove(path);
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    // An old time: the save surely moves it.
    QVERIFY(setModificationTime(path, 1000000000));
    window->openPath(path);
    flipByte(window->shownImage(), 0x40);
    // The save-as dialog is answered with the opened file's own path.
    const auto seen = answerSaveAs(path);
    child<MyMenuBar>("menuBar")->saveAsAction->trigger();
    QVERIFY(seen->shown);
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件成功!"));
    // The save moved the file's time, and the window must remember the new time as its own.
    QVERIFY(QFileInfo(path).lastModified().toSecsSinceEpoch() != 1000000000);

    flipByte(window->shownImage(), 0x41);
    const auto asked = answerOverwriteQuestion(QStringLiteral("取消"));
    child<MyMenuBar>("menuBar")->saveAction->trigger();
    // Had the window kept the old time, it would now see a change and ask before overwriting.
    QVERIFY(!*asked);
    // The file equals the image's buffer byte for byte.
    QCOMPARE(readFile(path), QByteArray(reinterpret_cast<const char*>(window->shownImage()->fileBuffer()),
                                        int(window->shownImage()->fileSize())));
}

// A save in place that does not fit puts the previous bytes back, which
// moves the file's time: the program's own doing, so the next save asks
// nothing and fails the same way.
void TestMainWindow::failedSaveIsNoChangeOnDisk()
{
    if (getuid() != 0)
        QSKIP("needs root to mount a small tmpfs");
    QTemporaryDir mountPoint;
    // 64 KiB of space, far less than the section added below.
    if (!runCommand("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint.path()}))
        QSKIP("cannot mount a tmpfs here");
    const QString path = mountPoint.filePath("prog.exe");
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    // A second name makes the save write in place.
    QVERIFY(::link(QFile::encodeName(path).constData(),
                   QFile::encodeName(mountPoint.filePath("other.exe")).constData()) == 0);
    // A known old time, to show below that the failed saves still moved it.
    QVERIFY(setModificationTime(path, 1000000000));
    const QByteArray previous = readFile(path);
    window->openPath(path);
    QVERIFY(window->shownImage());
    // A 0x20000-byte (128 KiB) section cannot fit in a 64 KiB tmpfs, so writing in place must
    // fail.
    QVERIFY(window->shownImage()->addSection(".big", 0x20000));
    auto* save = child<MyMenuBar>("menuBar")->saveAction;
    // The first attempt fails and puts the old bytes back. The second must not take that rewrite
    // for another program's change.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto asked = answerOverwriteQuestion(QStringLiteral("取消"));
        save->trigger();
        QVERIFY(!*asked);
        QCoreApplication::processEvents();
        QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件失败! 磁盘空间不足"));
        // After each failure the file holds exactly its earlier bytes.
        QCOMPARE(readFile(path), previous);
    }
    QVERIFY(QFileInfo(path).lastModified().toSecsSinceEpoch() != 1000000000);
    // The window is destroyed before the mount is removed.
    window.reset();
    runCommand("umount", {mountPoint.path()});
}

// cp -p writes the file and puts its modification time back: still another
// program's change. Declining to overwrite it leaves no "保存文件成功!" of an
// earlier save in sight.
void TestMainWindow::changeThatKeepsTheTimeIsNoticed()
{
    const QString path = dir.filePath("kept.exe");
    const QString theirs = dir.filePath("theirs.exe");
    QFile::remove(path);
    QFile::remove(theirs);
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    window->openPath(path);
    flipByte(window->shownImage(), 0x40);
    auto* save = child<MyMenuBar>("menuBar")->saveAction;
    // Saving records the file's state on disk as the window's own.
    save->trigger();
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件成功!"));

    // Their version: as long as ours, written in a later tick of the file
    // clock than the save (two changes in one tick share a time), then given
    // our file's time.
    QByteArray other = readFile(path);
    // Same length as ours, so the file's size cannot reveal the change.
    other[0x41] = char(other[0x41] ^ 0xFF);
    // The inode change time of our save, which cp -p cannot set back.
    const QDateTime saved = QFileInfo(path).metadataChangeTime();
    // Writes are repeated 5 ms apart until the other file's change time is later than our save's.
    do {
        QTest::qWait(5);
        QVERIFY(writeFile(theirs, other));
    } while (QFileInfo(theirs).metadataChangeTime() <= saved);
    // Gives the other file the modification time of ours.
    QCOMPARE(QProcess::execute("touch", {"-r", path, theirs}), 0);
    // cp -p copies the contents and keeps the source's modification time, so size and modification
    // time match what our save left.
    QCOMPARE(QProcess::execute("cp", {"-p", theirs, path}), 0);
    // Size and modification time look untouched, so only another sign can reveal the change.
    QCOMPARE(QFileInfo(path).size(), QFileInfo(theirs).size());
    QCOMPARE(QFileInfo(path).lastModified(), QFileInfo(theirs).lastModified());

    flipByte(window->shownImage(), 0x42);
    const auto asked = answerOverwriteQuestion(QStringLiteral("取消"));
    save->trigger();
    // Asked anyway: the change was noticed.
    QVERIFY(*asked);
    QCOMPARE(readFile(path), other);
    // The earlier success message is gone, so nothing suggests this save happened.
    QCOMPARE(statusLabel()->text(), QString());
}

// A name that is no UTF-8, from the command line as main() reads it and
// dropped as a file manager sends it (percent-encoded bytes).
void TestMainWindow::fileNameThatIsNotUtf8Opens()
{
    // 0xE9 followed by '-', and 0xFF, are not valid UTF-8.
    const QByteArray name("caf\xE9-\xFF.exe");
    // The full path as raw bytes, the form the file system stores.
    const QByteArray raw = QFile::encodeName(dir.path()) + '/' + name;
    const QByteArray original = readFile(fixturePath("hello64.exe"));
    QVERIFY(writeRawName(raw, original));

    // Read through the local 8-bit codec, as main() gets its arguments.
    const CommandLine command = parseCommandLine({QStringLiteral("quorvane"), QString::fromLocal8Bit(raw)});
    // A plain file argument must mean a normal run, not a command-line action.
    QCOMPARE(int(command.action), int(CommandLine::Action::Run));
    window->openGiven(command.file);
    QVERIFY2(window->shownImage(), qPrintable(columnZero(child<QTreeView>("treeView_peInfo")->model()).join('|')));
    // Encoding the stored path gives back exactly the bytes on disk, so nothing was replaced on
    // the way.
    QCOMPARE(QFile::encodeName(window->shownImage()->filePath()), raw);
    flipByte(window->shownImage(), 0x40);
    child<MyMenuBar>("menuBar")->saveAction->trigger();
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件成功!"));
    QByteArray expected = original;
    expected[0x40] = char(expected[0x40] ^ 0xFF);
    // decodeName is the inverse of encodeName, so the read reaches the same raw name.
    QCOMPARE(readFile(QFile::decodeName(raw)), expected);

    // A fresh window, so the drop opens the file on its own and is not a reopen.
    window.reset(new DropWindow);
    window->show();
    // Every byte except '/' is percent-encoded, so 0xE9 and 0xFF travel as %E9 and %FF.
    dropUrls(*window, {QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"))});
    QVERIFY2(window->shownImage(), qPrintable(columnZero(child<QTreeView>("treeView_peInfo")->model()).join('|')));
    QCOMPARE(QFile::encodeName(window->shownImage()->filePath()), raw);
    // Removed by its raw bytes, the name it was created under.
    QVERIFY(::unlink(raw.constData()) == 0);
}

void TestMainWindow::longFileNameSaves()
{
    // 246 letters plus ".exe" make 250 characters, close to the usual 255-byte limit on one name.
    const QString path = dir.filePath(QString(246, QLatin1Char('n')) + QStringLiteral(".exe"));
    QCOMPARE(QFileInfo(path).fileName().size(), 250);
    QFile::remove(path);
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    window->openPath(path);
    QVERIFY(window->shownImage());
    flipByte(window->shownImage(), 0x40);
    child<MyMenuBar>("menuBar")->saveAction->trigger();
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件成功!"));
    QCOMPARE(readFile(path), QByteArray(reinterpret_cast<const char*>(window->shownImage()->fileBuffer()),
                                        int(window->shownImage()->fileSize())));
    QVERIFY(QFile::remove(path));
}

void TestMainWindow::fileOverTheSizeLimitSaysSo()
{
    const QString path = dir.filePath("huge.exe");
    QFile::remove(path);
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    // Sparse: it costs no disk.
    QVERIFY(QFile::resize(path, PeImage::kMaxFileSize + 1));
    window->openPath(path);
    // The file is refused before any image is made.
    QVERIFY(!window->shownImage());
    QCOMPARE(columnZero(child<QTreeView>("treeView_peInfo")->model()),
             QStringList{QStringLiteral("无法读取文件：文件过大")});
    QVERIFY(QFile::remove(path));
}

void TestMainWindow::failedSaveSaysSoAndKeepsTheFile()
{
    if (getuid() != 0)
        QSKIP("needs root to mount a small tmpfs");
    QTemporaryDir mountPoint;
    // 1 MiB holds the file. Space is not what fails here; read-only does.
    if (!runCommand("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", mountPoint.path()}))
        QSKIP("cannot mount a tmpfs here");
    const QString path = mountPoint.filePath("prog.exe");
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    const QByteArray before = readFile(path);
    window->openPath(path);
    QVERIFY(window->shownImage());
    flipByte(window->shownImage(), 0x40);
    // If remounting read-only fails, the save is skipped, the mount is removed, and the check
    // after it fails.
    const bool readOnly = runCommand("mount", {"-o", "remount,ro", mountPoint.path()});
    if (readOnly) {
        child<MyMenuBar>("menuBar")->saveAction->trigger();
        QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件失败! 文件系统只读"));
    }
    // Unmounted in both cases, so no mount outlives the test.
    runCommand("umount", {mountPoint.path()});
    QVERIFY(readOnly);
    Q_UNUSED(before);

    // The folder of the opened file vanished.
    const QString folder = dir.filePath("vanishing");
    QVERIFY(QDir().mkpath(folder));
    const QString gone = folder + "/prog.exe";
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), gone));
    // The read-only edit is still unsaved, so opening the next file asks first; 不保存 drops it.
    const auto asked = answerSaveQuestion(QStringLiteral("不保存"));
    window->openPath(gone);
    QVERIFY(*asked);
    // The folder goes after the open, so the document's path now points into nothing.
    QVERIFY(QDir(folder).removeRecursively());
    child<MyMenuBar>("menuBar")->saveAction->trigger();
    // The message names why the save failed, not only that it did.
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件失败! 文件夹不存在"));
}

void TestMainWindow::chineseFileNameOpensAndSaves()
{
    const QString path = dir.filePath(QStringLiteral("测试程序.exe"));
    QFile::remove(path);
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    window->openPath(path);
    // On failure, the summary rows are printed to show why.
    QVERIFY2(window->shownImage(), qPrintable(columnZero(child<QTreeView>("treeView_peInfo")->model()).join('|')));
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - 测试程序.exe"));
    flipByte(window->shownImage(), 0x40);
    child<MyMenuBar>("menuBar")->saveAction->trigger();
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件成功!"));
    QByteArray expected = readFile(fixturePath("hello64.exe"));
    expected[0x40] = char(expected[0x40] ^ 0xFF);
    QCOMPARE(readFile(path), expected);
    // Exactly one file of that name: nothing was written under a mangled name.
    QCOMPARE(QDir(dir.path()).entryList({"*.exe"}).filter(QStringLiteral("测试")).size(), 1);
}

void TestMainWindow::switchesAndShortcuts()
{
    MyMenuBar* menu = child<MyMenuBar>("menuBar");
    // Shortcuts are compared as key sequences, not as text.
    QCOMPARE(menu->refreshAction->shortcut(), QKeySequence("F5"));
    QCOMPARE(menu->saveAsAction->shortcut(), QKeySequence("Ctrl+Alt+S"));
    // These entries are meant to have no icon, while 打开 has one.
    for (QAction* action :
         {menu->menuBarAction, menu->feedbackAction, menu->settingsAction, menu->updateAction, menu->aboutAction})
        QVERIFY(action->icon().isNull());
    QVERIFY(!menu->openAction->icon().isNull());

    drop(*window, {fixturePath("hello32.exe")});
    // With notes off, the third column hides in these views only.
    menu->notesAction->trigger();
    for (const char* name : {"treeView_dosHead", "treeView_fileHead", "treeView_optionHead", "treeView_sectionTable",
                             "treeView_exportTable"})
        QVERIFY2(child<QTreeView>(name)->isColumnHidden(2), name);
    // These views keep their third column whatever the switch says.
    for (const char* name : {"treeView_peInfo", "treeView_import", "treeView_exportfunc"})
        QVERIFY2(!child<QTreeView>(name)->isColumnHidden(2), name);
    menu->notesAction->trigger();
    QVERIFY(!child<QTreeView>("treeView_dosHead")->isColumnHidden(2));

    // Each switch is flipped twice, ending where it started, so later tests see the default number
    // style.
    menu->decimalAction->trigger();
    QVERIFY(valueStyle().decimal);
    menu->decimalAction->trigger();
    QVERIFY(!valueStyle().decimal);
    menu->fullBytesAction->trigger();
    QVERIFY(valueStyle().fullBytes);
    menu->fullBytesAction->trigger();

    statusLabel()->setText("x");
    // Refreshing clears the message line.
    menu->refreshAction->trigger();
    QCOMPARE(statusLabel()->text(), QString());

    QStatusBar* bar = child<QStatusBar>("statusBar");
    menu->statusBarAction->trigger();
    // The status bar switch hides and shows the bar itself.
    QVERIFY(bar->isHidden());
    menu->statusBarAction->trigger();
    QVERIFY(!bar->isHidden());

    menu->aboutAction->trigger();
    // 关于 leaves a QDialog child of the window once trigger() returns.
    QWidget* about = window->findChild<QDialog*>();
    QVERIFY(about);
}

void TestMainWindow::toolPanelFollowsTheToolPage()
{
    drop(*window, {fixturePath("hello64.exe")});
    QVERIFY(window->tools());
    // Larger than the minimum size, so the panel has to grow.
    window->resize(1200, 900);
    // Runs the resize and layout events before the sizes are compared.
    QApplication::processEvents();
    QCOMPARE(window->tools()->size(), child<QWidget>("tab_tool")->size());
}

void TestMainWindow::toolPageShowsItsPanel_data()
{
    // 0: tool page first, 1: file first, 2: a resize while another page is shown.
    QTest::addColumn<int>("order");
    QTest::newRow("tool page shown, then a file opened") << 0;
    QTest::newRow("file opened, then the tool page shown") << 1;
    QTest::newRow("window resized while another page was shown") << 2;
}

// The panel is there when the tool page is looked at, without being asked
// for, and fills the page.
void TestMainWindow::toolPageShowsItsPanel()
{
    QFETCH(int, order);
    auto* tabs = child<QTabWidget>("tabWidget");
    // Index 2 is the tool tab, shown here before any file is open.
    if (order == 0)
        tabs->setCurrentIndex(2);
    drop(*window, {fixturePath("hello64.exe")});
    tabs->setCurrentIndex(2);
    if (order == 2) {
        tabs->setCurrentIndex(0);
        // The window grows while the tool page is hidden, so the panel cannot follow the resize
        // while visible.
        window->resize(window->size() + QSize(120, 90));
        QApplication::processEvents();
        tabs->setCurrentIndex(2);
    }
    // Exactly one panel: a stale one left from a previous image would make two.
    const QList<FrameTool*> panels = window->findChildren<FrameTool*>();
    QCOMPARE(panels.size(), 1);
    QVERIFY(panels.first()->isVisible());
    QCOMPARE(panels.first()->shownImage(), window->shownImage());
    // The panel fills the tab even after a resize it did not see.
    QCOMPARE(panels.first()->size(), child<QWidget>("tab_tool")->size());
}

// The calculator and the panel of one file, used: an offset computed in the
// calculator shown on its time tab, a section chosen and a refused edit
// logged in the panel, which is left on another page.
static void useTools(MainWindow& window)
{
    window.findChild<MyMenuBar*>("menuBar")->calcAction->trigger();
    DialogCount* calculator = window.calculator();
    QVERIFY(calculator && calculator->isVisible());
    auto* offset = calculator->findChild<QLineEdit*>("line_raw");
    // "400" is typed as a file offset and Return asks for the conversion.
    QTest::keyClicks(offset, "400");
    QTest::keyClick(offset, Qt::Key_Return);
    // The data field becomes usable once an offset is computed.
    QVERIFY(calculator->findChild<QLineEdit*>("line_data")->isEnabled());
    calculator->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(1);

    FrameTool* panel = window.tools();
    QVERIFY(panel);
    // "ffffffff" in this field is an edit the panel refuses and logs.
    panel->findChild<QLineEdit*>("line_newSec")->setText("ffffffff");
    panel->findChild<QPushButton*>("btn_startNewSec")->click();
    panel->findChild<QPushButton*>("btn_movReloc")->click();
    auto* sections = panel->findChild<QComboBox*>("comboBox_reloc_sec");
    // setCurrentIndex does not emit activated, which Qt sends only on user choice, so it is
    // emitted by hand.
    sections->setCurrentIndex(1);
    emit sections->activated(1);
    // The panel logged something, so a fresh panel would look different.
    QVERIFY(!panel->findChild<QTextEdit*>("textEdit_disMem")->toPlainText().isEmpty());
    // As between any two things a user does.
    QApplication::processEvents();
}

// What a calculator and a panel made for the image shown show; a
// calculator shown once and closed, as the window's is.
static void expectNewTools(MainWindow& window)
{
    QVERIFY(window.calculator() && window.tools());
    QCOMPARE(window.calculator()->shownImage(), window.shownImage());
    QVERIFY(!window.calculator()->isVisible());
    // A reference calculator for the same image, shown once and hidden, to match the window's
    // history.
    DialogCount calculator(nullptr, window.shownImage());
    calculator.show();
    calculator.hide();
    // formState compares the state of the two forms, so anything left over from useTools shows as
    // a difference.
    QCOMPARE(formState(window.calculator()), formState(&calculator));
    QCOMPARE(window.tools()->shownImage(), window.shownImage());
    // Visible relative to the tool tab, even when that tab is not the current one.
    QVERIFY(window.tools()->isVisibleTo(window.findChild<QWidget*>("tab_tool")));
    // A fresh panel is not shown, yet must equal the window's panel.
    FrameTool panel(nullptr, window.shownImage());
    QCOMPARE(formState(window.tools()), formState(&panel));
}

void TestMainWindow::toolsShowEachOpenedFileAsNew()
{
    drop(*window, {fixturePath("hello64.exe")});
    useTools(*window);
    // A different file, so the tools must be rebuilt for it and not merely reset.
    drop(*window, {fixturePath("exports32.dll")});
    expectNewTools(*window);
}

void TestMainWindow::toolsOfAClosedFileAreOutOfReach_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("not a PE file: the image is freed") << false;
    QTest::newRow("not a file: the image is put out of reach") << true;
}

// After a drop that opens no image, the calculator and the panel are gone as
// far as the user can tell; whatever is left of them holds no image, so that
// the sanitizers would catch a press that reached the freed one.
void TestMainWindow::toolsOfAClosedFileAreOutOfReach()
{
    QFETCH(bool, folder);
    drop(*window, {fixturePath("hello64.exe")});
    useTools(*window);
    // The case with a folder closes the image a different way than a text file does.
    const QString notPe = dir.filePath(folder ? "folder" : "notes.txt");
    QVERIFY(folder ? QDir().mkpath(notPe) : writeFile(notPe, "plain text, not a program"));
    drop(*window, {notPe});
    QVERIFY(!window->calculator());
    QVERIFY(!window->tools());
    MyMenuBar* menu = child<MyMenuBar>("menuBar");
    // The calculator action is disabled, so triggering it below must do nothing.
    QVERIFY(!menu->calcAction->isEnabled());
    menu->calcAction->trigger();
    // A resize and the tool tab shown: things that would bring a leftover panel back into view.
    window->resize(1000, 800);
    child<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QApplication::processEvents();
    // Any calculator still alive must be hidden and without an image. Pressing every button then
    // shows that no handler reaches freed memory.
    for (DialogCount* calculator : window->findChildren<DialogCount*>()) {
        QVERIFY(!calculator->isVisible());
        QVERIFY(!calculator->shownImage());
        for (QPushButton* button : calculator->findChildren<QPushButton*>())
            button->click();
    }
    for (FrameTool* panel : window->findChildren<FrameTool*>()) {
        QVERIFY(!panel->isVisible());
        QVERIFY(!panel->shownImage());
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            button->click();
    }

    // Tools then come back fresh for the next file.
    drop(*window, {fixturePath("exports32.dll")});
    expectNewTools(*window);
}

void TestMainWindow::viewsRefuseAGoneBuffer()
{
    drop(*window, {fixturePath("hello32.exe")});
    PeImage* image = window->shownImage();
    QVERIFY(image);
    QLabel* label = statusLabel();

    // Press, edit and copy every row-bearing cell of every view, expecting no
    // write into the new buffer (and no sanitizer report).
    auto pokeEveryView = [&] {
        for (TreeView* view : window->findChildren<TreeView*>()) {
            // The model is taken through the base view class.
            QAbstractItemModel* model = static_cast<QAbstractItemView*>(view)->model();
            if (!model || model->rowCount() == 0)
                continue;
            // The cells: row 0, columns 0 and 1, and the same pair under the first row's first
            // child if it has one.
            QList<QModelIndex> cells = {model->index(0, 0), model->index(0, 1)};
            const QModelIndex firstChild = model->index(0, 0, model->index(0, 0));
            if (firstChild.isValid())
                cells << firstChild << model->index(0, 1, model->index(0, 0));
            for (const QModelIndex& cell : cells) {
                if (!cell.isValid())
                    continue;
                // Emitted as a real press would be, followed by making the cell current and
                // copying it.
                emit view->pressed(cell);
                view->setCurrentIndex(cell);
                view->slotCopy();
            }
            // The value cell: the child's column 1 when the first row has children, else the top
            // row's column 1. setData tries an edit there.
            const QModelIndex value =
                firstChild.isValid() ? model->index(0, 1, model->index(0, 0)) : model->index(0, 1);
            if (value.isValid())
                model->setData(value, "1");
        }
    };

    // The buffer is replaced, as a structural edit does, without a refresh.
    auto* copy = static_cast<quint8*>(std::malloc(size_t(image->fileSize())));
    std::memcpy(copy, image->fileBuffer(), size_t(image->fileSize()));
    QVERIFY(image->replaceBuffer(copy, image->fileSize()));
    // Snapshot of the new buffer, to prove below that no view wrote into it.
    const QByteArray before(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
    pokeEveryView();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize())), before);

    // A refresh brings every page back, the IAT page included.
    child<MyMenuBar>("menuBar")->refreshAction->trigger();
    auto* iat = child<TreeView>("treeView_iatDir");
    // After a refresh the IAT view's rows refer to the current buffer again.
    QVERIFY(iat->rowsAreLive());
    // Pressing the first IAT row writes its description into the status label.
    emit iat->pressed(static_cast<QAbstractItemView*>(iat)->model()->index(0, 0));
    QVERIFY2(label->text().startsWith(QStringLiteral("[DLL]数目")), qPrintable(label->text()));

    // A rejected open closes the image; the views it does not clear keep rows.
    const QString text = dir.filePath("garbage.exe");
    // Starts with "MZ" but is far too short, so the open is rejected.
    QVERIFY(writeFile(text, "MZ and nothing more"));
    drop(*window, {text});
    QVERIFY(!window->shownImage());
    // With no image shown, pokes into leftover rows must touch nothing.
    pokeEveryView();

    // Opening again after the rejected file never looks at the freed image.
    drop(*window, {fixturePath("hello64.exe")});
    QVERIFY(window->shownImage());
    // Views filled from the new image work normally.
    pokeEveryView();
}

void TestMainWindow::unsavedEditsAreNeverLostWithoutAsking()
{
    const QString first = dir.filePath("first.exe");
    const QString second = dir.filePath("second.exe");
    QFile::remove(first);
    QFile::remove(second);
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), first));
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), second));
    auto* exit = child<MyMenuBar>("menuBar")->exitAction;

    // Without changes nothing is asked.
    window->openPath(first);
    // Armed with 取消, yet no question is expected because nothing was edited.
    auto asked = answerSaveQuestion(QStringLiteral("取消"));
    window->openPath(second);
    QVERIFY(!*asked);
    // Drains the unused answer before the next one is armed.
    QCoreApplication::processEvents();

    // 取消 leaves everything as it was: on open, on drop and on close.
    flipByte(window->shownImage(), 0x40);
    // The "*" appears as soon as the image is edited.
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - second.exe*"));
    PeImage* edited = window->shownImage();
    // Each of the three paths below asks and, answered with 取消, changes nothing.
    asked = answerSaveQuestion(QStringLiteral("取消"));
    window->openPath(first);
    QVERIFY(*asked);
    asked = answerSaveQuestion(QStringLiteral("取消"));
    drop(*window, {first});
    QVERIFY(*asked);
    asked = answerSaveQuestion(QStringLiteral("取消"));
    exit->trigger();
    QVERIFY(*asked);
    QVERIFY(window->isVisible());
    // The same image object is still shown, not a reload.
    QCOMPARE(window->shownImage(), edited);
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - second.exe*"));

    // 保存 saves, then goes on.
    asked = answerSaveQuestion(QStringLiteral("保存"));
    // 保存 writes second.exe and then goes on to open first.exe.
    drop(*window, {first});
    QVERIFY(*asked);
    QByteArray saved = readFile(fixturePath("hello64.exe"));
    saved[0x40] = char(saved[0x40] ^ 0xFF);
    QCOMPARE(readFile(second), saved);
    // No "*": the new file is unchanged.
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - first.exe"));

    // 不保存 goes on and the file stays as it is.
    flipByte(window->shownImage(), 0x40);
    asked = answerSaveQuestion(QStringLiteral("不保存"));
    window->openPath(second);
    QVERIFY(*asked);
    // 不保存 leaves first.exe identical to its fixture.
    QCOMPARE(readFile(first), readFile(fixturePath("hello32.exe")));
    QCOMPARE(shownTitle(*window), QStringLiteral("Quorvane - second.exe"));

    // A 保存 that fails says so and cancels: the edited file stays open.
    const QString folder = dir.filePath("vanishing2");
    QVERIFY(QDir().mkpath(folder));
    const QString gone = folder + "/prog.exe";
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), gone));
    window->openPath(gone);
    flipByte(window->shownImage(), 0x40);
    edited = window->shownImage();
    // The folder is removed after the edit, so the save chosen below must fail.
    QVERIFY(QDir(folder).removeRecursively());
    asked = answerSaveQuestion(QStringLiteral("保存"));
    exit->trigger();
    QVERIFY(*asked);
    // The failure is reported, and the close is called off.
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件失败! 文件夹不存在"));
    QVERIFY(window->isVisible());
    QCOMPARE(window->shownImage(), edited);

    // 不保存 on close closes.
    asked = answerSaveQuestion(QStringLiteral("不保存"));
    // close() returns true only when the window really closed.
    QVERIFY(window->close());
    QVERIFY(*asked);
    QVERIFY(!window->isVisible());
}

void TestMainWindow::fileChangedOnDiskIsNotOverwrittenUnasked()
{
    const QString path = dir.filePath("shared.exe");
    QFile::remove(path);
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    window->openPath(path);
    flipByte(window->shownImage(), 0x40);
    auto* save = child<MyMenuBar>("menuBar")->saveAction;

    // Unchanged on disk: saved without a question.
    auto asked = answerOverwriteQuestion(QStringLiteral("取消"));
    save->trigger();
    QVERIFY(!*asked);
    QCOMPARE(statusLabel()->text(), QStringLiteral("保存文件成功!"));
    // Drains the unused answer so it cannot meet the next question.
    QCoreApplication::processEvents();

    // Another program writes the file; the next save asks first.
    const QByteArray theirs = readFile(fixturePath("hello64.exe"));
    // Another program writes different bytes into the shared file.
    QVERIFY(writeFile(path, theirs));
    flipByte(window->shownImage(), 0x41);
    // Cleared, so the check below shows the cancelled save wrote no message.
    statusLabel()->clear();
    asked = answerOverwriteQuestion(QStringLiteral("取消"));
    save->trigger();
    QVERIFY(*asked);
    QCOMPARE(readFile(path), theirs);
    // A cancelled save keeps the edit pending.
    QVERIFY(window->document()->isModified());
    QCOMPARE(statusLabel()->text(), QString());

    // 覆盖 writes the image over their version.
    asked = answerOverwriteQuestion(QStringLiteral("覆盖"));
    save->trigger();
    QVERIFY(*asked);
    QCOMPARE(readFile(path), QByteArray(reinterpret_cast<const char*>(window->shownImage()->fileBuffer()),
                                        int(window->shownImage()->fileSize())));
    // A completed overwrite clears the modified state.
    QVERIFY(!window->document()->isModified());
}

void TestMainWindow::unreadableFileSaysWhy()
{
    // A FIFO is never read (a read would wait for a writer), whoever runs this.
    const QString fifo = dir.filePath("pipe.exe");
    QFile::remove(fifo);
    // A named pipe readable and writable only by its owner.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    window->openPath(fifo);
    // No image is made, and the open does not block.
    QVERIFY(!window->shownImage());
    QCOMPARE(columnZero(child<QTreeView>("treeView_peInfo")->model()),
             QStringList{QStringLiteral("无法读取文件：不是普通文件")});
    // A file that is read but is no PE file still says so.
    const QString text = dir.filePath("plain.txt");
    QVERIFY(writeFile(text, "just text"));
    window->openPath(text);
    // The reason line is replaced by the plain "not a PE file" message for the next open.
    QCOMPARE(columnZero(child<QTreeView>("treeView_peInfo")->model()), QStringList{QStringLiteral("不是PE文件!")});
}

void TestMainWindow::historyBudgetIsReported()
{
    window->openPath(fixturePath("hello64.exe"));
    PeImage* image = window->shownImage();
    QVERIFY(image);
    // A budget of half the file's size, which a whole-section merge step cannot fit into.
    window->document()->setMemoryBudget(quint64(image->fileSize()) / 2);
    auto* undo = child<MyMenuBar>("menuBar")->undoAction;
    QVERIFY(!undo->isEnabled());
    // With nothing to undo, the action shows its bare label.
    QCOMPARE(undo->text(), QStringLiteral("撤销(&Z)"));
    flipByte(image, 0x40);
    QVERIFY(undo->isEnabled());
    // Merging sections adds a step too large for the budget, so the oldest step, the flipped byte,
    // is dropped.
    QVERIFY(image->mergeSections());
    QCOMPARE(statusLabel()->text(), QStringLiteral("撤销历史超出内存上限，已丢弃最早的步骤"));
    // The undo label names the step it would take back.
    QCOMPARE(undo->text(), QStringLiteral("撤销 合并节"));
    undo->trigger();
    // One undo empties the history: the byte flip was already discarded.
    QVERIFY(!undo->isEnabled());
    auto* redo = child<MyMenuBar>("menuBar")->redoAction;
    QVERIFY(redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("恢复撤销 合并节"));
    // Redo and undo use the platform's standard key sequences.
    QCOMPARE(redo->shortcut(), QKeySequence(QKeySequence::Redo));
    QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
}

void TestMainWindow::helpMenuOpensItsWindows()
{
    MyMenuBar* menu = child<MyMenuBar>("menuBar");
    // Each window is asked for twice; the second request must reuse the first window.
    for (int round = 0; round < 2; ++round) {
        menu->settingsAction->trigger();
        menu->feedbackAction->trigger();
        menu->updateAction->trigger();
    }
    // Made once, shown again.
    QCOMPARE(window->findChildren<DialogSettings*>().size(), 1);
    QCOMPARE(window->findChildren<DialogFeedback*>().size(), 1);
    auto* settings = window->findChild<DialogSettings*>();
    QVERIFY(settings->isVisible());
    QCOMPARE(settings->windowTitle(), QStringLiteral("设置"));
    auto* feedback = window->findChild<DialogFeedback*>();
    QVERIFY(feedback->isVisible());
    QVERIFY(feedback->report().contains(QStringLiteral("未打开文件")));
    QMessageBox* update = nullptr;
    // Exactly one message box titled 更新 must exist among the window's children.
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->windowTitle() == QStringLiteral("更新")) {
            QVERIFY(!update);
            update = box;
        }
    }
    QVERIFY(update && update->isVisible());
    // The update box names this build's version and date.
    QVERIFY(update->text().contains(BuildInfo::version()));
    QVERIFY(update->text().contains(BuildInfo::date()));
    QVERIFY(update->text().contains(QStringLiteral("更新随系统的软件包发布")));

    // The report follows the file open when it is asked for, without its path.
    const QString path = dir.filePath("reported.exe");
    QFile::remove(path);
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    window->openPath(path);
    // An edit, so the report can say the file is modified.
    flipByte(window->shownImage(), 0x40);
    // Asking again refreshes the report of the existing feedback window.
    menu->feedbackAction->trigger();
    QVERIFY(feedback->report().split('\n').contains(QStringLiteral("  格式：PE32+")));
    QVERIFY(feedback->report().split('\n').contains(QStringLiteral("  已修改：是")));
    // Neither the path nor even the file's name may appear in the report.
    QVERIFY(!feedback->report().contains(QStringLiteral("reported")));
    // Closes the settings window left open by the loop above.
    settings->reject();
}

void TestMainWindow::websiteOpensTheManual()
{
    UrlCatcher catcher;
    // File URLs go to the catcher's open slot instead of the platform, so nothing is launched.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // Without a manual a message box would wait for an answer.
    auto complaint = std::make_shared<QString>();
    // Closes a modal box if one appears, keeping its text as evidence.
    QTimer::singleShot(0, [complaint] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *complaint = box->text();
            box->close();
        }
    });
    child<MyMenuBar>("menuBar")->websiteAction->trigger();
    // An empty text means no box complained.
    QCOMPARE(*complaint, QString());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Exactly one URL was opened.
    QCOMPARE(catcher.urls.size(), 1);
    const QUrl url = catcher.urls.first();
    QVERIFY(url.isLocalFile());
    // The manual is opened at its index page, and that page exists on disk.
    QCOMPARE(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("index.html"));
    QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(url.toString()));
    const QByteArray page = readFile(url.toLocalFile());
    QVERIFY(page.contains("用户手册"));
}

// The offscreen platform has no browser: the manual's place is said instead.
void TestMainWindow::manualWithoutABrowserSaysWhereItIs()
{
    const QString index = UserManual::indexPath();
    // The manual is present, so the only thing missing is the browser.
    QVERIFY(QFileInfo(index).isFile());
    auto boxShown = std::make_shared<bool>(false);
    QTimer::singleShot(0, [boxShown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *boxShown = true;
            box->close();
        }
    });
    // The offscreen platform prints this warning when asked to open a document; it is expected
    // here.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not support QPlatformServices::openDocument"));
    child<MyMenuBar>("menuBar")->websiteAction->trigger();
    // The failure is reported in the status line, not in a modal box.
    QVERIFY(!*boxShown);
    QCOMPARE(statusLabel()->text(), QStringLiteral("无法用浏览器打开用户手册：") + index);
}

void TestMainWindow::fontChosenInSettingsReachesThePages()
{
    // Clears the stored settings under the names this program uses, so the start-up defaults
    // apply; they are cleared again at the end.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("Quorvane")).clear();
    // Fonts of every TreeView in creation order, then the two tables.
    auto pageFonts = [this] {
        QList<QFont> fonts;
        for (TreeView* view : window->findChildren<TreeView*>())
            fonts << view->font();
        for (const char* table : {"tableView_import_2", "tableView_iatThunk"})
            fonts << child<QTableView>(table)->font();
        return fonts;
    };
    // At start-up: the default, not the form's font that may not be installed.
    window.reset(new DropWindow);
    for (const QFont& font : pageFonts()) {
        QCOMPARE(font.family(), AppSettings::defaultPageFont().family());
        // 12 points is the page default size.
        QCOMPARE(font.pointSize(), 12);
    }

    child<MyMenuBar>("menuBar")->settingsAction->trigger();
    auto* dialog = window->findChild<DialogSettings*>();
    auto* family = dialog->findChild<QFontComboBox*>("fontComboBox");
    QString chosen;
    // The first family in the combo box that differs from the default.
    for (int i = 0; i < family->count() && chosen.isEmpty(); ++i) {
        if (family->itemText(i) != AppSettings::defaultPageFont().family())
            chosen = family->itemText(i);
    }
    // Some other family must be installed for the test to mean anything.
    QVERIFY(!chosen.isEmpty());
    family->setCurrentFont(QFont(chosen));
    dialog->findChild<QSpinBox*>("spinBox_fontSize")->setValue(16);
    // Pressing OK applies the choice to the pages at once.
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    const QList<QFont> fonts = pageFonts();
    for (const QFont& font : fonts) {
        QCOMPARE(font.family(), chosen);
        QCOMPARE(font.pointSize(), 16);
    }

    // The next window starts with it.
    window.reset(new DropWindow);
    QCOMPARE(pageFonts().first().family(), chosen);
    QCOMPARE(pageFonts().last().pointSize(), 16);
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("Quorvane")).clear();
}

// QTEST_MAIN creates the QApplication and runs every private slot; the .moc include is needed
// because the Q_OBJECT classes live in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
