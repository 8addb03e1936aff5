/*
 * Builds the main window around one Document that owns the open PeImage, and keeps every view of
 * that image in step with it: the page trees in PageSet, the hex dock, the disassembly dock, the
 * search dialogs and the tool panel. Opening goes through showMissing, then mayDiscardChanges,
 * then openCurrentPath. openCurrentPath resets and detaches every view before the document drops
 * the old image, and only then reads the new one and hands it out. Edits arrive as Document
 * signals, which are queued and applied once per turn of the event loop in applyFollow. Dialogs,
 * the code view and the tool panel are made when first needed, and all of them take one shared
 * style sheet.
 */
#include "mainwindow.h"
#include "debuglog.h"
#include "ui_mainwindow.h"

#include "appsettings.h"
#include "buildinfo.h"
#include "checksum.h"
#include "dialogabout.h"
#include "dialogaddimp.h"
#include "dialogcount.h"
#include "dialogfeedback.h"
#include "dialogfind.h"
#include "dialoggoto.h"
#include "dialogsettings.h"
#include "dialogstrings.h"
#include "disassemblyview.h"
#include "document.h"
#include "extrapages.h"
#include "fileencoding.h"
#include "frametool.h"
#include "hexdock.h"
#include "hexview.h"
#include "pagecatalogue.h"
#include "pageset.h"
#include "peimage.h"
#include "textfit.h"
#include "usermanual.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QtEndian>

#include <utility>

namespace {
// Used as the window title's prefix and as the caption of every question box.
const QString programName = QStringLiteral("Quorvane");

// The look of the pages' lists, trees, headers and scroll bars.
const QString& pageStyleSheet()
{
    // Built on the first call and returned by reference, so every page, dock and dialog uses the
    // same sheet object.
    static const QString sheet = QStringLiteral(R"(QScrollBar {
    background: transparent;
    width: 9px;
    margin: 0px 0px 2px 0px;
}
QScrollBar::handle {
    background: rgb(195, 195, 195);
    min-height: 20px;
    border-radius: 3px;
}
QScrollBar::handle:hover {
    background: rgba(0,0,0,30%);
}
QScrollBar::add-line {
    height: 0px;
    subcontrol-position: bottom;
    subcontrol-origin: margin;
}
QScrollBar::sub-line {
    height: 0px;
    subcontrol-position: top;
    subcontrol-origin: margin;
}
QTreeView {
    border: none;
    show-decoration-selected: 1;
}
QTreeView::item {
    border: none;
    color: rgb(0, 0, 0);
    background: transparent;
}
QTreeView::item:hover {
    background: transparent;
}
QTreeView::item:selected {
    color: rgb(0, 0, 0);
    background: rgb(240,240,240);
}
QTreeView::branch:hover {
    background: transparent;
}
QTreeView::branch:selected {
    background: rgb(240,240,240);
}
QTreeView::branch:closed:has-children {
    image: url(:/img/treeopen.png);
}
QTreeView::branch:open:has-children {
    image: url(:/img/treeclose.png);
}
QTabWidget#tabWidget {
    border: none;
}
QListView {
    border: none;
}
QTableView {
    border: none;
}
QHeaderView::section {
    color: rgb(0, 0, 0);
    font: 10pt "微软雅黑";
    background-color: rgb(250, 250, 250);
    border: 0px solid #E0DDDC;
    border-top: 1px solid rgb(225, 226, 226);
    border-bottom: 1px solid rgb(225, 226, 226);
    border-right: 1px solid rgb(225, 226, 226);
    border-radius: 0px;
    min-height: 29px;
})");
    return sheet;
}
} // namespace

// The order of steps matters. The pages are built and fitted before buttons and styles are wired.
// PageSet exists before connectRowBytes and the disassembly loop read its views. Settings, the
// disabled actions and the first styling come last, once every widget they touch exists.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    // The pages' font, given to the program before the form's widgets are
    // made: each starts with it, rather than every widget of a page taking
    // it over (and relaying itself out) when the page joins the tabs.
    QApplication::setFont(QFont(QStringLiteral("Source Code Pro"), 10));
    ui->setupUi(this);
    addExtraPages(ui->groupBoxBtn, ui->stackedWidget, ui->groupBox_Btn2, ui->stackedWidget_2);
    // The button columns were laid out for the Chinese names.
    fitTextsInPlace(ui->groupBoxBtn);
    fitTextsInPlace(ui->groupBox_Btn2);
    // The scroll area is kept at least as wide as the fitted button column, so fitted buttons are
    // not clipped.
    ui->scrollArea_btn2->setMinimumWidth(qMax(ui->scrollArea_btn2->minimumWidth(), ui->groupBox_Btn2->minimumWidth()));
    // A style sheet restyles every widget under it, and most of the window's
    // widgets are on pages out of sight: each page takes it when first shown.
    unstyled = {ui->scrollArea_btn2, ui->tab_tool};
    // Every page of both stacks starts out unstyled. Each switch of a stack then styles whichever
    // pages have just become visible.
    for (QStackedWidget* stack : {ui->stackedWidget, ui->stackedWidget_2}) {
        for (int index = 0; index < stack->count(); ++index)
            unstyled.insert(stack->widget(index));
        connect(stack, &QStackedWidget::currentChanged, this, &MainWindow::styleShownPages);
    }
    // Every page's button, the form's and those added, shows its page.
    for (const PageEntry& page : pageCatalogue()) {
        // Entries without a window page have no button. A button name the group box lacks is
        // skipped silently.
        if (!page.hasWindowPage())
            continue;
        QGroupBox* buttons = page.tab == PageEntry::StructureTab ? ui->groupBoxBtn : ui->groupBox_Btn2;
        if (auto* button = buttons->findChild<QPushButton*>(page.buttonName()))
            connect(button, &QPushButton::clicked, this, [this, &page] { showPage(page); });
    }
    // Must exist before connectRowBytes and the disassembleRequested loop, since both walk
    // pages->views().
    pages = std::make_unique<PageSet>(this);
    connect(ui->treeView_import, &ImportView::addImportRequested, this, &MainWindow::slotAddImport);
    hex = new HexDock(this);
    hex->setStyleSheet(pageStyleSheet());
    addDockWidget(Qt::BottomDockWidgetArea, hex);
    // The code beside the pages, out of sight until asked for: following a
    // call into an import then shows its slot in the hex view below it. The
    // view in it is made when the dock is first shown.
    disassembly = new QDockWidget(tr("反汇编"), this);
    disassembly->setObjectName(QStringLiteral("dock_disasm"));
    disassembly->setStyleSheet(pageStyleSheet());
    addDockWidget(Qt::RightDockWidgetArea, disassembly);
    disassembly->hide();
    // Only showing the dock makes the view. Hiding it leaves the view in place with its image.
    connect(disassembly, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            disassemblyView();
    });
    connectRowBytes();
    doc = new Document(this);
    connect(doc, &Document::bytesChanged, this, &MainWindow::followBytes);
    connect(doc, &Document::structureChanged, this, &MainWindow::followStructure);
    connect(doc, &Document::modifiedChanged, this, &MainWindow::showModified);
    connect(doc, &Document::historyTrimmed, this, &MainWindow::showHistoryTrimmed);
    // The undo and redo actions follow every change in the history's ability and texts. Triggering
    // them runs the history directly.
    QUndoStack* history = doc->history();
    connect(history, &QUndoStack::canUndoChanged, this, &MainWindow::updateUndoActions);
    connect(history, &QUndoStack::canRedoChanged, this, &MainWindow::updateUndoActions);
    connect(history, &QUndoStack::undoTextChanged, this, &MainWindow::updateUndoActions);
    connect(history, &QUndoStack::redoTextChanged, this, &MainWindow::updateUndoActions);
    connect(ui->menuBar->undoAction, &QAction::triggered, history, &QUndoStack::undo);
    connect(ui->menuBar->redoAction, &QAction::triggered, history, &QUndoStack::redo);
    setAcceptDrops(true);
    statusLabel = new QLabel(QString(), this);
    ui->statusBar->addPermanentWidget(statusLabel, 0);
    ui->tabWidget->setCurrentIndex(0);
    // pageByWindow must find "export", because its result is dereferenced without a check.
    showPage(*pageByWindow(QStringLiteral("export")));

    MyMenuBar* menu = ui->menuBar;
    connect(menu->openAction, &QAction::triggered, this, &MainWindow::on_btn_openFile_clicked);
    connect(menu->saveAction, &QAction::triggered, this, &MainWindow::on_save);
    connect(menu->saveAsAction, &QAction::triggered, this, &MainWindow::on_saveAs);
    connect(menu->exitAction, &QAction::triggered, this, &QWidget::close);
    connect(menu->calcAction, &QAction::triggered, this, &MainWindow::on_showCountDialog);
    connect(menu->refreshAction, &QAction::triggered, this, &MainWindow::on_pushPE);
    connect(menu->statusBarAction, &QAction::triggered, this, &MainWindow::on_showStatus);
    connect(menu->fullBytesAction, &QAction::triggered, this, &MainWindow::on_showFullBytes);
    connect(menu->notesAction, &QAction::triggered, this, &MainWindow::on_showNotes);
    connect(menu->decimalAction, &QAction::triggered, this, &MainWindow::on_showBinary);
    connect(menu->aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    connect(menu->settingsAction, &QAction::triggered, this, &MainWindow::showSettings);
    connect(menu->feedbackAction, &QAction::triggered, this, &MainWindow::showFeedback);
    connect(menu->websiteAction, &QAction::triggered, this, &MainWindow::showManual);
    connect(menu->updateAction, &QAction::triggered, this, &MainWindow::showUpdate);
    connect(menu->gotoAction, &QAction::triggered, this, &MainWindow::showGoto);
    connect(menu, &MyMenuBar::recentFileChosen, this, &MainWindow::openRecent);
    connect(menu->findAction, &QAction::triggered, this, &MainWindow::showFind);
    connect(menu->stringsAction, &QAction::triggered, this, &MainWindow::showStrings);
    connect(hex, &HexDock::status, statusLabel, &QLabel::setText);
    for (TreeView* view : pages->views())
        connect(view, &TreeView::disassembleRequested, this, &MainWindow::showDisassembly);
    QAction* hexAction = hex->toggleViewAction();
    hexAction->setText(tr("显示&&隐藏十六进制(&X)"));
    hexAction->setStatusTip(tr("显示或者隐藏十六进制视图"));
    menu->viewMenu->addSeparator();
    menu->viewMenu->addAction(hexAction);
    QAction* codeAction = disassembly->toggleViewAction();
    codeAction->setText(tr("显示&&隐藏反汇编(&D)"));
    codeAction->setStatusTip(tr("显示或者隐藏反汇编视图"));
    menu->viewMenu->addAction(codeAction);
    // Where the docks are, their sizes and whether they are shown, as the
    // user left them.
    // The pages take most of the height: the hex view below them starts at
    // a fifth of it.
    if (!restoreState(AppSettings().windowState()))
        resizeDocks({hex}, {height() / 5}, Qt::Vertical);
    // applySettings needs the hex dock and the page views, so it runs after them. disableActions
    // then turns off the image actions while nothing is open, and updateUndoActions gives the
    // empty history's texts.
    applySettings();
    disableActions();
    updateUndoActions();
    styleShownPages();
}

void MainWindow::styleShownPages()
{
    // Each visible page takes the sheet once and leaves the set. erase returns the next iterator,
    // so the loop advances only in the else branch.
    for (auto page = unstyled.begin(); page != unstyled.end();) {
        if ((*page)->isVisibleTo(this)) {
            (*page)->setStyleSheet(pageStyleSheet());
            page = unstyled.erase(page);
        } else {
            ++page;
        }
    }
}

// Unlike a row press, this shows and raises the hex dock. The byte is reported only when the view
// accepts the range.
void MainWindow::showInHex(quint64 offset, quint64 length)
{
    if (!doc->image())
        return;
    hex->show();
    hex->raise();
    if (hex->showRange({offset, length}))
        statusLabel->setText(HexDock::describeByte(*doc->image(), offset));
}

DisassemblyView* MainWindow::disassemblyView()
{
    // Made on first need, with the dock as parent, the page font and the current image.
    // bytesPressed either reveals the hex dock or only moves its selection, as the reveal flag
    // says.
    if (!code) {
        code = new DisassemblyView(disassembly);
        code->setFont(AppSettings().pageFont());
        disassembly->setWidget(code);
        connect(code, &DisassemblyView::status, statusLabel, &QLabel::setText);
        connect(code, &DisassemblyView::bytesPressed, this, [this](const FileRange& range, bool reveal) {
            if (reveal)
                showInHex(range.offset, range.length);
            else
                hex->showRange(range);
        });
        code->setImage(doc->image());
        keepInstructionsReadable();
    }
    return code;
}

void MainWindow::keepInstructionsReadable()
{
    // Docked beside the pages, the code keeps its columns up to the
    // instruction's text: the pages give way (they scroll), not the code.
    auto* list = code->findChild<QTableView*>(QStringLiteral("tableView_disassembly"));
    if (!list)
        return;
    // Columns 0 to 4 set the width, 4 being the instruction. For example, widths 80, 60, 120, 40
    // and 200 with a 2px frame and a 15px scroll bar give 2*2 + 15 + 500 = 519.
    const int instructionColumn = 4;
    int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column <= instructionColumn; ++column)
        width += list->columnWidth(column);
    code->setMinimumWidth(width);
}

void MainWindow::openRecent(const QString& path)
{
    // A recent entry whose file is gone is removed from the settings and the menu instead of being
    // opened.
    if (!QFileInfo(path).isFile()) {
        AppSettings().removeRecentFile(path);
        ui->menuBar->setRecentFiles(AppSettings().recentFiles());
        statusLabel->setText(tr("文件不存在，已从最近文件中移除"));
        return;
    }
    openPath(path);
}

void MainWindow::showDisassembly(quint32 rva)
{
    // Nothing happens with no image open; the dock stays as it was.
    if (!doc->image())
        return;
    disassembly->show();
    disassembly->raise();
    disassemblyView()->disassembleAt(rva);
}

void MainWindow::showGoto()
{
    // Made once. Each call gives it the current image, which may be null.
    if (!gotoDialog) {
        gotoDialog = new DialogGoto(this);
        gotoDialog->setStyleSheet(pageStyleSheet());
        connect(gotoDialog, &DialogGoto::found, this, [this](quint64 offset) { showInHex(offset, 1); });
    }
    gotoDialog->setImage(doc->image());
    gotoDialog->open();
}

void MainWindow::showFind()
{
    if (!findDialog) {
        findDialog = new DialogFind(this);
        findDialog->setStyleSheet(pageStyleSheet());
        // The dialog asks for the hex cursor each time it searches, rather than taking it once
        // here.
        findDialog->setCursor([this] { return hex->view()->cursorOffset(); });
        connect(findDialog, &DialogFind::found, this, &MainWindow::showInHex);
    }
    findDialog->setImage(doc->image());
    findDialog->show();
    findDialog->raise();
    findDialog->activateWindow();
}

void MainWindow::showStrings()
{
    if (!stringsDialog) {
        stringsDialog = new DialogStrings(this);
        stringsDialog->setStyleSheet(pageStyleSheet());
        connect(stringsDialog, &DialogStrings::found, this, &MainWindow::showInHex);
    }
    stringsDialog->setImage(doc->image());
    stringsDialog->show();
    stringsDialog->raise();
}

void MainWindow::connectRowBytes()
{
    // Row presses only move the hex selection. They neither show nor raise the dock, so whether it
    // is shown stays as the user left it.
    for (TreeView* view : pages->views()) {
        connect(view, &QAbstractItemView::pressed, this, [this, view](const QModelIndex& index) {
            FileRange range;
            if (view->fileRange(index, &range))
                hex->showRange(range);
        });
    }
    for (const auto& [page, list] : pages->companions()) {
        // page = page copies the structured binding into the capture. Companion rows map to bytes
        // only while the page's rows are live.
        connect(list, &QAbstractItemView::pressed, this, [this, page = page](const QModelIndex& index) {
            FileRange range;
            if (page->rowsAreLive() && listedRange(index, &range))
                hex->showRange(range);
        });
    }
}

// Signals are cut first, then views are detached and reset, then the document is deleted, and the
// form goes last.
MainWindow::~MainWindow()
{
    // Its history would tell this half-destroyed window that it is empty.
    disconnect(doc->history(), nullptr, this, nullptr);
    // Without this, the document's signals during its own deletion would reach followBytes and
    // followStructure on a half-destroyed window.
    disconnect(doc, nullptr, this, nullptr);
    // The document frees the image: nothing may point at it then.
    pages->detach();
    resetViews();
    delete doc;
    delete ui;
}

PeImage* MainWindow::shownImage() const
{
    return doc->image();
}

DialogCount* MainWindow::calculator()
{
    // Made only while there is an image to work on. Without one, the getter returns null even if
    // the dialog already exists.
    if (toolImage && !countDialog) {
        countDialog = new DialogCount(this, toolImage);
        countDialog->setStyleSheet(pageStyleSheet());
    }
    return toolImage ? countDialog : nullptr;
}

FrameTool* MainWindow::tools()
{
    if (toolImage && !toolPanel) {
        // The tab page is its parent, so it sits inside the tool tab.
        toolPanel = new FrameTool(ui->tab_tool, toolImage);
        // The tool page, not the whole tab widget: the tab bar would push the
        // bottom of the log box out of sight until the first resize.
        toolPanel->resize(ui->tab_tool->size());
        toolPanel->show();
    }
    return toolImage ? toolPanel : nullptr;
}

void MainWindow::openPath(const QString& path)
{
    // Used for recent files. Unlike openGiven, it does not follow symbolic links, and the title
    // comes from openCurrentPath.
    if (showMissing(path) || !mayDiscardChanges())
        return;
    currentPath = path;
    openCurrentPath();
}

void MainWindow::on_btn_openFile_clicked()
{
    // Asked before the file dialog, so cancelling the save question opens no dialog.
    if (!mayDiscardChanges())
        return;
    // Drivers, firmware, controls, screen savers and control panel items are
    // PE files too.
    const QString path = QFileDialog::getOpenFileName(
        nullptr, QStringLiteral("open file"), QStringLiteral("./"),
        QStringLiteral("PE(*.exe *.dll *.lib);;PE(*.exe *.dll *.lib *.sys *.efi *.ocx *.scr *.cpl *.drv);;*.*"));
    // A cancelled dialog or a choice that is no regular file leaves the open image as it is.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    qCDebug(qvDebug) << path;
    currentPath = path;
    openCurrentPath();
}

void MainWindow::showPage(const PageEntry& page)
{
    const bool structure = page.tab == PageEntry::StructureTab;
    QStackedWidget* stack = structure ? ui->stackedWidget : ui->stackedWidget_2;
    // The stack's page that holds the page's tree.
    QWidget* shown = stack->findChild<QWidget*>(page.viewName());
    while (shown && shown->parentWidget() != stack)
        shown = shown->parentWidget();
    if (shown)
        stack->setCurrentWidget(shown);
    (structure ? ui->groupBox_Context : ui->groupBox_Context2)->setTitle(page.titleText());
    statusLabel->setText(QString());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URI list is accepted here. Whether it names a local file is settled on drop.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls() || data->urls().isEmpty())
        return;
    // Only the first dropped URL is opened. A non-local one gives an empty path, which showMissing
    // then reports as missing.
    openGiven(localFilePath(data->urls().first()));
}

void MainWindow::openGiven(const QString& path)
{
    if (showMissing(path) || !mayDiscardChanges())
        return;
    const QFileInfo dropped(path);
    // A symbolic link opens its target, while the title keeps the dropped name.
    currentPath = dropped.isSymLink() ? dropped.symLinkTarget() : path;
    setTitle(dropped.fileName());
    if (QFileInfo(currentPath).isFile()) {
        openCurrentPath();
        return;
    }
    // Something that exists but is no regular file is listed on the info page with its link
    // target, path and absolute path, and the previous image is dropped.
    showPage(*pageByWindow(QStringLiteral("info")));
    auto* notFile = new QStandardItemModel(this);
    notFile->setItem(0, 0, new QStandardItem(tr("不是文件!")));
    notFile->setItem(1, 0, new QStandardItem(dropped.symLinkTarget()));
    notFile->setItem(2, 0, new QStandardItem(dropped.filePath()));
    notFile->setItem(3, 0, new QStandardItem(dropped.absoluteFilePath()));
    ui->treeView_peInfo->setModel(notFile);
    resetViews();
    // Out of reach, the previous image goes, and its history with it.
    pages->detach();
    doc->setImage(nullptr);
}

bool MainWindow::showMissing(const QString& path)
{
    // A link to nothing is missing too: its target is what would be read.
    const QFileInfo given(path);
    // Returns true when the path does not exist. With an image open, only the status says so, and
    // the open image stays on its pages.
    if (given.exists())
        return false;
    const QString shown = given.absoluteFilePath();
    if (doc->image()) {
        statusLabel->setText(tr("文件不存在：%1").arg(shown));
        return true;
    }
    showPage(*pageByWindow(QStringLiteral("info")));
    auto* missing = new QStandardItemModel(this);
    missing->setItem(0, 0, new QStandardItem(tr("文件不存在")));
    missing->setItem(1, 0, new QStandardItem(shown));
    ui->treeView_peInfo->setModel(missing);
    return true;
}

void MainWindow::openCurrentPath()
{
    setTitle(QFileInfo(currentPath).fileName());
    resetViews();
    // The document frees the previous image: no view may keep pointing at
    // it, including the two that the reset leaves as they are, and no
    // history step may write into it. It goes before the next is read.
    pages->detach();
    doc->setImage(nullptr);
    // Queued refreshes belong to the image just freed and are discarded.
    pendingWrites.clear();
    pendingStructure = false;
    auto opened = std::make_unique<PeImage>(currentPath);
    // A PeImage without a buffer is a failed read or not a PE file. Only one with a buffer is
    // recorded as recent and handed to the views.
    if (opened->fileBuffer()) {
        AppSettings().addRecentFile(currentPath);
        ui->menuBar->setRecentFiles(AppSettings().recentFiles());
        doc->setImage(std::move(opened));
        PeImage* image = doc->image();
        pages->show(image, statusLabel);
        hex->setImage(image);
        // The code view gets the image only if it was already made; otherwise disassemblyView
        // takes it when the dock is first shown.
        if (code)
            code->setImage(image);
        enableActions();
        showPage(*pageByWindow(QStringLiteral("info")));
        showTools();
        return;
    }
    // A file that could not be read says why; one that was read is no PE file.
    const QString readError = opened->readError();
    // The read error is copied out before the image is freed.
    opened.reset();
    showPage(*pageByWindow(QStringLiteral("info")));
    auto* notPe = new QStandardItemModel(this);
    notPe->setItem(0, 0,
                   new QStandardItem(readError.isEmpty() ? tr("不是PE文件!") : tr("无法读取文件：%1").arg(readError)));
    ui->treeView_peInfo->setModel(notPe);
}

void MainWindow::resetViews()
{
    pages->clearForOpen();
    hex->setImage(nullptr);
    if (code)
        code->setImage(nullptr);
    // They search or list the image that is about to be freed.
    if (gotoDialog) {
        gotoDialog->hide();
        gotoDialog->setImage(nullptr);
    }
    if (findDialog) {
        findDialog->hide();
        findDialog->setImage(nullptr);
    }
    if (stringsDialog) {
        stringsDialog->hide();
        stringsDialog->setImage(nullptr);
    }
    // The actions come back only through enableActions after a successful open.
    disableActions();
    hideTools();
    // It edits the image that is about to be freed.
    delete addImportDialog;
    addImportDialog = nullptr;
}

void MainWindow::showTools()
{
    // toolImage gates calculator() and tools(), so setting it here lets them make their widgets
    // from now on.
    toolImage = doc->image();
    if (countDialog)
        countDialog->setImage(doc->image());
    if (toolPanel) {
        toolPanel->setImage(doc->image());
        toolPanel->resize(ui->tab_tool->size());
        toolPanel->show();
    } else if (ui->tabWidget->currentWidget() == ui->tab_tool) {
        tools();
    }
}

void MainWindow::hideTools()
{
    toolImage = nullptr;
    if (countDialog) {
        countDialog->hide();
        countDialog->setImage(nullptr);
    }
    if (toolPanel) {
        toolPanel->hide();
        toolPanel->setImage(nullptr);
    }
}

void MainWindow::on_pushPE()
{
    // Rebuilds the pages from the current image, which may be null, and reloads the calculator's
    // reference. The display toggles call this after changing TreeView's shared flags.
    pages->refresh(doc->image());
    statusLabel->setText(QString());
    if (countDialog)
        countDialog->loadReference();
}

void MainWindow::showSaveResult(bool saved, const QString& problem)
{
    if (saved)
        statusLabel->setText(tr("保存文件成功!"));
    else if (problem.isEmpty())
        statusLabel->setText(tr("保存文件失败!"));
    else
        statusLabel->setText(tr("保存文件失败! %1").arg(problem));
}

void MainWindow::on_save()
{
    if (!doc->image())
        return;
    // Another program's version of the file is not overwritten unasked. Not
    // overwriting it is no save: an earlier "保存文件成功!" goes.
    if (doc->image()->changedOnDisk(currentPath)) {
        const QStringList answers = {tr("覆盖"), tr("取消")};
        // "Cancel" is the default, and Escape picks it too. Any answer other than overwrite,
        // including closing the box, clears the status and saves nothing.
        if (ask(tr("文件已被其他程序修改，是否覆盖？"), answers, 1) != 0) {
            statusLabel->setText(QString());
            return;
        }
    }
    // The checksum goes in before the save, so the written file carries it and the change is a
    // history step.
    writeChecksumBeforeSave();
    QString problem;
    const bool saved = doc->image()->save(currentPath, &problem);
    if (saved) {
        doc->image()->noteSavedOnDisk(currentPath);
        // Only a successful save clears the modified mark.
        doc->markSaved();
    }
    showSaveResult(saved, problem);
}

void MainWindow::on_saveAs()
{
    if (!doc->image())
        return;
    // Starts at the opened file, in its folder with its name filled in.
    const QString path = QFileDialog::getSaveFileName(
        this, tr("选择另存为目录"), QFileInfo(currentPath).absoluteFilePath(), tr("Curve TagName Files (*.exe);;*.*"));
    // The image is checked again, because the dialog's event loop may have reset the window.
    if (path.isEmpty() || !doc->image())
        return;
    writeChecksumBeforeSave();
    QString problem;
    const bool saved = doc->image()->save(path, &problem);
    showSaveResult(saved, problem);
    // A failed save-as keeps the old path, title and modified mark.
    if (!saved)
        return;
    // The document is now the copy: its title, its place among the recent
    // files, and the file every later save writes and checks.
    currentPath = path;
    doc->image()->noteSavedOnDisk(path);
    doc->markSaved();
    setTitle(QFileInfo(path).fileName());
    AppSettings().addRecentFile(path);
    ui->menuBar->setRecentFiles(AppSettings().recentFiles());
    // The summary shows the file's path.
    ui->treeView_peInfo->refresh();
}

void MainWindow::writeChecksumBeforeSave()
{
    if (!doc->image() || !doc->image()->fileBuffer() || !AppSettings().updateChecksumOnSave())
        return;
    const ChecksumComparison sums = checksumMatches(*doc->image());
    // No write happens when the stored sum already matches, so a file that is unchanged gets no
    // history step.
    if (sums.matches())
        return;
    // Through the one write: the history gets a step "修改 CheckSum" that
    // takes the computed value back out.
    QByteArray bytes(4, '\0');
    // For example, a computed 0x0001A2B3 becomes the bytes B3 A2 01 00.
    qToLittleEndian(sums.computed, bytes.data());
    doc->image()->writeBytes(checksumFieldOffset(*doc->image()), bytes, QStringLiteral("CheckSum"));
}

void MainWindow::on_showStatus()
{
    // Each toggle flips a window flag, and the flag, not the action's own state, is what gets
    // applied.
    statusBarShown = !statusBarShown;
    ui->statusBar->setVisible(statusBarShown);
}

void MainWindow::on_showFullBytes()
{
    fullBytesShown = !fullBytesShown;
    TreeView::setShowFullBytes(fullBytesShown);
    on_pushPE();
}

void MainWindow::on_showPrefix()
{
    prefixShown = !prefixShown;
    TreeView::setShowPrefix(prefixShown);
    on_pushPE();
}

void MainWindow::on_showNotes()
{
    notesShown = !notesShown;
    // Column 2 is hidden or shown in every view PageSet lists as noted.
    for (TreeView* view : pages->notedViews())
        view->setColumnHidden(2, !notesShown);
}

void MainWindow::on_showBinary()
{
    decimalShown = !decimalShown;
    TreeView::setShowDecimal(decimalShown);
    on_pushPE();
}

void MainWindow::on_showCountDialog()
{
    if (DialogCount* dialog = calculator())
        dialog->show();
}

void MainWindow::on_tabWidget_currentChanged(int index)
{
    styleShownPages();
    // The label is checked because it is made late in the constructor, after the tab widget
    // exists.
    if (statusLabel)
        statusLabel->setText(QString());
    // A hidden tab page keeps its old size: the panel takes the page's size
    // when the page is shown.
    if (ui->tabWidget->widget(index) == ui->tab_tool) {
        if (FrameTool* panel = tools())
            panel->resize(ui->tab_tool->size());
    }
}

void MainWindow::setTitle(const QString& fileName)
{
    // Qt shows the placeholder as "*" while the window is modified.
    setWindowTitle(QStringLiteral("%1 - %2[*]").arg(programName, fileName));
    setWindowModified(doc->isModified());
}

bool MainWindow::mayDiscardChanges()
{
    // True when nothing would be lost: no image, no changes, or the answer "don't save". Cancel
    // keeps the file.
    if (!doc->image() || !doc->isModified())
        return true;
    const int answer = ask(tr("文件已修改，是否保存？"), {tr("保存"), tr("不保存"), tr("取消")}, 0);
    if (answer == 0) {
        on_save();
        // The save can fail, or be declined at the overwrite question; the modified mark tells
        // which happened.
        return !doc->isModified();
    }
    return answer == 1;
}

int MainWindow::ask(const QString& question, const QStringList& answers, int defaultAnswer)
{
    // Returns the index of the clicked answer. The buttons are added in order as ActionRole, the
    // last one doubles as Escape, and -1 comes back when no listed button was clicked.
    QMessageBox box(QMessageBox::Question, programName, question, QMessageBox::NoButton, this);
    box.setStyleSheet(pageStyleSheet());
    QList<QPushButton*> buttons;
    for (const QString& answer : answers)
        buttons << box.addButton(answer, QMessageBox::ActionRole);
    // value() gives null for an index out of range, and then there is no default button.
    box.setDefaultButton(buttons.value(defaultAnswer));
    box.setEscapeButton(buttons.last());
    box.exec();
    return buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (mayDiscardChanges()) {
        // The dock layout is saved only when the close goes ahead.
        AppSettings().setWindowState(saveState());
        event->accept();
    } else
        event->ignore();
}

void MainWindow::followBytes(quint64 offset, quint64 length)
{
    // Writes pile up, and one zero-delay timer per event loop turn applies them all. Three quick
    // writes mean a single applyFollow with three ranges.
    pendingWrites.append({offset, length});
    if (!followScheduled) {
        followScheduled = true;
        QTimer::singleShot(0, this, &MainWindow::applyFollow);
    }
}

void MainWindow::followStructure()
{
    // A structural change overrides any queued writes: applyFollow then refreshes everything and
    // ignores the ranges.
    pendingStructure = true;
    if (!followScheduled) {
        followScheduled = true;
        QTimer::singleShot(0, this, &MainWindow::applyFollow);
    }
}

void MainWindow::applyFollow()
{
    // The flag and both queues are cleared before the image check, so a follow scheduled for a
    // freed image leaves nothing behind.
    followScheduled = false;
    const QVector<PageSet::WrittenRange> writes = std::exchange(pendingWrites, {});
    const bool structure = std::exchange(pendingStructure, false);
    if (!doc->image())
        return;
    if (structure) {
        pages->refreshAll();
        hex->refreshStructure();
        if (code)
            code->refresh();
        // Offsets listed before a structural edit may no longer hold.
        if (stringsDialog && stringsDialog->isVisible())
            stringsDialog->setImage(doc->image());
    } else {
        // Only pages touched by the written ranges are refreshed, and the hex view repaints each
        // range.
        pages->refreshAfterWrites(*doc->image(), writes);
        for (const PageSet::WrittenRange& write : writes)
            hex->refreshBytes(write.offset, write.length);
        if (code)
            code->refresh();
    }
    // Those not made yet are made for the image as it is now.
    if (countDialog && toolImage)
        countDialog->setImage(doc->image());
    if (toolPanel && toolImage)
        toolPanel->setImage(doc->image());
}

void MainWindow::showModified(bool modified)
{
    setWindowModified(modified);
}

void MainWindow::showHistoryTrimmed()
{
    statusLabel->setText(tr("撤销历史超出内存上限，已丢弃最早的步骤"));
}

// Enabled exactly when there is a step to undo or redo, and named after it;
// the menu's own texts when there is none.
void MainWindow::updateUndoActions()
{
    const QUndoStack* history = doc->history();
    MyMenuBar* menu = ui->menuBar;
    menu->undoAction->setEnabled(history->canUndo());
    menu->undoAction->setText(history->canUndo() ? tr("撤销 %1").arg(history->undoText()) : tr("撤销(&Z)"));
    menu->redoAction->setEnabled(history->canRedo());
    menu->redoAction->setText(history->canRedo() ? tr("恢复撤销 %1").arg(history->redoText()) : tr("恢复撤销(&R)"));
}

void MainWindow::slotAddImport()
{
    if (!doc->image())
        return;
    // The previous dialog is deleted first. The new one runs modally and is kept until the next
    // add or reset.
    delete addImportDialog;
    addImportDialog = new DialogAddImp(ui->treeView_import, doc->image());
    addImportDialog->exec();
}

void MainWindow::showAbout()
{
    if (!aboutDialog)
        aboutDialog = new DialogAbout(this);
    aboutDialog->setStyleSheet(pageStyleSheet());
    aboutDialog->show();
}

void MainWindow::showSettings()
{
    if (!settingsDialog) {
        settingsDialog = new DialogSettings(this);
        settingsDialog->setStyleSheet(pageStyleSheet());
        connect(settingsDialog, &QDialog::accepted, this, &MainWindow::applySettings);
    }
    settingsDialog->open();
}

void MainWindow::applySettings()
{
    // Read once for all the fonts: the page trees, the hex view, the code view if it was made, and
    // every list in both stacks.
    const AppSettings settings;
    ui->menuBar->setRecentFiles(settings.recentFiles());
    const QFont font = settings.pageFont();
    for (TreeView* view : pages->views())
        view->setFont(font);
    hex->view()->setFont(font);
    if (code) {
        code->setFont(font);
        // Column widths follow the font, so the code's minimum width is worked out again.
        keepInstructionsReadable();
    }
    // The lists beside the pages show the same hexadecimal columns; taking
    // every list of the two page stacks keeps a new companion from being missed.
    for (QStackedWidget* stack : {ui->stackedWidget, ui->stackedWidget_2}) {
        for (QAbstractItemView* list : stack->findChildren<QAbstractItemView*>())
            list->setFont(font);
    }
}

void MainWindow::showFeedback()
{
    if (!feedbackDialog)
        feedbackDialog = new DialogFeedback(this);
    feedbackDialog->setStyleSheet(pageStyleSheet());
    feedbackDialog->setFile(doc->image(), doc->image() && doc->isModified());
    feedbackDialog->show();
    feedbackDialog->raise();
}

void MainWindow::showManual()
{
    const QString index = UserManual::indexPath();
    // An empty index means no manual was found. The warning lists every place that was searched.
    if (index.isEmpty()) {
        QMessageBox::warning(this, programName,
                             tr("找不到用户手册，已查找：\n%1").arg(UserManual::candidates().join('\n')));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(index)))
        statusLabel->setText(tr("无法用浏览器打开用户手册：%1").arg(index));
}

void MainWindow::showUpdate()
{
    // Built once and not modal, so it can stay open beside the window. Later calls only show and
    // raise it.
    if (!updateBox) {
        const QString text = tr("已安装版本：%1\n构建日期：%2\n\n更新随系统的软件包发布，请用系统的软件包管理器更新。")
                                 .arg(BuildInfo::version(), BuildInfo::date());
        updateBox = new QMessageBox(QMessageBox::Information, tr("更新"), text, QMessageBox::Ok, this);
        updateBox->setModal(false);
        updateBox->setStyleSheet(pageStyleSheet());
    }
    updateBox->show();
    updateBox->raise();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The tool panel is sized by hand to its tab page, so each window resize passes the new size
    // on.
    if (toolPanel)
        toolPanel->resize(ui->tab_tool->size());
}

void MainWindow::disableActions()
{
    MyMenuBar* menu = ui->menuBar;
    // newAction, copyAction, pasteAction, menuBarAction and prefixAction are turned off here, but
    // enableActions does not turn them on.
    for (QAction* action :
         {menu->newAction, menu->copyAction, menu->pasteAction, menu->menuBarAction, menu->notesAction,
          menu->prefixAction, menu->decimalAction, menu->fullBytesAction, menu->refreshAction, menu->calcAction,
          menu->saveAction, menu->saveAsAction, menu->gotoAction, menu->findAction, menu->stringsAction})
        action->setEnabled(false);
}

void MainWindow::enableActions()
{
    MyMenuBar* menu = ui->menuBar;
    for (QAction* action :
         {menu->notesAction, menu->decimalAction, menu->fullBytesAction, menu->refreshAction, menu->calcAction,
          menu->saveAction, menu->saveAsAction, menu->gotoAction, menu->findAction, menu->stringsAction})
        action->setEnabled(true);
    // TreeView's display flags are shared by all views. They are set again from the window's flags
    // on each successful open.
    TreeView::setShowPrefix(prefixShown);
    TreeView::setShowFullBytes(fullBytesShown);
    TreeView::setShowDecimal(decimalShown);
}
