#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogabout.h"
#include "dialogaddimp.h"
#include "dialogcount.h"
#include "frametool.h"
#include "pageset.h"
#include "peimage.h"

#include <QAction>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QStandardItemModel>
#include <QUrl>

namespace {
const QString programName = QStringLiteral("Quorvane");
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    pages = std::make_unique<PageSet>(PageSet::Widgets{
        ui->treeView_peInfo, ui->treeView_dosHead, ui->treeView_fileHead, ui->treeView_optionHead,
        ui->treeView_sectionTable, ui->treeView_exportTable, ui->treeView_exportfunc, ui->treeView_reloc,
        ui->treeView_relocData, ui->treeView_import, ui->tableView_import_2, ui->treeView_bindImport,
        ui->treeView_iatDir, ui->tableView_iatThunk, ui->treeView_relourceDir});
    connect(ui->treeView_import, SIGNAL(addImportRequested()), this, SLOT(slotAddImport()));
    setAcceptDrops(true);
    statusLabel = new QLabel(QString(), this);
    ui->statusBar->addPermanentWidget(statusLabel, 0);
    ui->tabWidget->setCurrentIndex(0);
    on_btn_export_clicked();

    MyMenuBar* menu = ui->menuBar;
    connect(menu->openAction, SIGNAL(triggered(bool)), this, SLOT(on_btn_openFile_clicked()));
    connect(menu->saveAction, SIGNAL(triggered(bool)), this, SLOT(on_save()));
    connect(menu->saveAsAction, SIGNAL(triggered(bool)), this, SLOT(on_saveAs()));
    connect(menu->exitAction, SIGNAL(triggered(bool)), this, SLOT(close()));
    connect(menu->calcAction, SIGNAL(triggered(bool)), this, SLOT(on_showCountDialog()));
    connect(menu->refreshAction, SIGNAL(triggered(bool)), this, SLOT(on_pushPE()));
    connect(menu->statusBarAction, SIGNAL(triggered(bool)), this, SLOT(on_showStatus()));
    connect(menu->fullBytesAction, SIGNAL(triggered(bool)), this, SLOT(on_showFullBytes()));
    connect(menu->notesAction, SIGNAL(triggered(bool)), this, SLOT(on_showNotes()));
    connect(menu->decimalAction, SIGNAL(triggered(bool)), this, SLOT(on_showBinary()));
    connect(menu->aboutAction, SIGNAL(triggered(bool)), this, SLOT(showAbout()));
    disableActions();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::openPath(const QString& path)
{
    currentPath = path;
    openCurrentPath();
}

void MainWindow::on_btn_openFile_clicked()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("open file"), QStringLiteral("./"),
                                                      QStringLiteral("PE(*.exe *.dll *.lib);;*.*"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    qDebug() << path;
    currentPath = path;
    openCurrentPath();
}

void MainWindow::showPage(int stack, int index, const QString& title)
{
    if (stack == 1) {
        ui->stackedWidget->setCurrentIndex(index);
        ui->groupBox_Context->setTitle(title);
    } else {
        ui->stackedWidget_2->setCurrentIndex(index);
        ui->groupBox_Context2->setTitle(title);
    }
    statusLabel->setText(QString());
}

void MainWindow::on_btn_info_clicked() { showPage(1, 0, QStringLiteral("PE文件信息")); }
void MainWindow::on_btn_dosHeader_clicked() { showPage(1, 1, QStringLiteral("DOS头部")); }
void MainWindow::on_btn_fileHeader_clicked() { showPage(1, 2, QStringLiteral("标准头部")); }
void MainWindow::on_btn_optionHeader_clicked() { showPage(1, 3, QStringLiteral("可选PE头")); }
void MainWindow::on_btn_sectionHeader_clicked() { showPage(1, 4, QStringLiteral("节表")); }
void MainWindow::on_btn_export_clicked() { showPage(2, 0, QStringLiteral("导出表信息")); }
void MainWindow::on_btn_import_clicked() { showPage(2, 1, QStringLiteral("导入表信息")); }
void MainWindow::on_btn_reloc_clicked() { showPage(2, 2, QStringLiteral("重定位表")); }
void MainWindow::on_btn_tls_clicked() { showPage(2, 3, QStringLiteral("TLS表信息")); }
void MainWindow::on_btn_iat_clicked() { showPage(2, 4, QStringLiteral("IAT表信息")); }
void MainWindow::on_btn_resource_clicked() { showPage(2, 5, QStringLiteral("资源表")); }
void MainWindow::on_btn_bindImport_clicked() { showPage(2, 7, QStringLiteral("绑定导入表信息")); }

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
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
    const QString path = data->urls().first().toLocalFile();
    const QFileInfo dropped(path);
    currentPath = dropped.isSymLink() ? dropped.symLinkTarget() : path;
    setWindowTitle(QStringLiteral("%1 - %2").arg(programName, dropped.fileName()));
    if (QFileInfo(currentPath).isFile()) {
        openCurrentPath();
        return;
    }
    on_btn_info_clicked();
    auto* notFile = new QStandardItemModel(this);
    notFile->setItem(0, 0, new QStandardItem(QStringLiteral("不是文件!")));
    notFile->setItem(1, 0, new QStandardItem(dropped.symLinkTarget()));
    notFile->setItem(2, 0, new QStandardItem(dropped.filePath()));
    notFile->setItem(3, 0, new QStandardItem(dropped.absoluteFilePath()));
    ui->treeView_peInfo->setModel(notFile);
    resetViews();
}

void MainWindow::openCurrentPath()
{
    setWindowTitle(QStringLiteral("%1 - %2").arg(programName, QFileInfo(currentPath).fileName()));
    resetViews();
    // openImage frees the previous image: no view may keep pointing at it,
    // including the two that the reset leaves as they are.
    pages->detach();
    image = openImage(currentPath);
    if (image) {
        pages->show(image, statusLabel);
        enableActions();
        on_btn_info_clicked();
        toolPanel = new FrameTool(ui->tab_tool, image);
        // The tool page, not the whole tab widget: the tab bar would push the
        // bottom of the log box out of sight until the first resize.
        toolPanel->resize(ui->tab_tool->size());
        toolPanel->show();
        return;
    }
    on_btn_info_clicked();
    auto* notPe = new QStandardItemModel(this);
    notPe->setItem(0, 0, new QStandardItem(QStringLiteral("不是PE文件!")));
    ui->treeView_peInfo->setModel(notPe);
}

void MainWindow::resetViews()
{
    pages->clearForOpen();
    disableActions();
    delete countDialog;
    countDialog = nullptr;
    delete toolPanel;
    toolPanel = nullptr;
    // It edits the image that is about to be freed.
    delete addImportDialog;
    addImportDialog = nullptr;
}

void MainWindow::on_pushPE()
{
    pages->refresh(image);
    statusLabel->setText(QString());
    if (countDialog)
        countDialog->loadReference();
}

void MainWindow::showSaveResult(bool saved, bool quietOnSuccess)
{
    if (!saved)
        statusLabel->setText(QStringLiteral("保存文件失败!"));
    else if (!quietOnSuccess)
        statusLabel->setText(QStringLiteral("保存文件成功!"));
}

void MainWindow::on_save()
{
    if (!image)
        return;
    showSaveResult(image->save(currentPath), false);
}

void MainWindow::on_saveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("选择另存为目录"), QStringLiteral("./"),
                                                      tr("Curve TagName Files (*.exe);;*.*"));
    if (path.isEmpty() || !image)
        return;
    showSaveResult(image->save(path), true);
}

void MainWindow::on_showStatus()
{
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
    if (countDialog)
        countDialog->show();
}

void MainWindow::on_tabWidget_currentChanged(int index)
{
    Q_UNUSED(index);
    if (statusLabel)
        statusLabel->setText(QString());
}

void MainWindow::slotAddImport()
{
    if (!image)
        return;
    delete addImportDialog;
    addImportDialog = new DialogAddImp(ui->treeView_import, image);
    addImportDialog->exec();
}

void MainWindow::showAbout()
{
    if (!aboutDialog)
        aboutDialog = new DialogAbout(this);
    aboutDialog->show();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (toolPanel)
        toolPanel->resize(ui->tab_tool->size());
}

void MainWindow::disableActions()
{
    MyMenuBar* menu = ui->menuBar;
    for (QAction* action : {menu->newAction, menu->copyAction, menu->pasteAction, menu->undoAction,
                            menu->menuBarAction, menu->notesAction, menu->prefixAction, menu->decimalAction,
                            menu->fullBytesAction, menu->refreshAction, menu->calcAction, menu->saveAction,
                            menu->saveAsAction})
        action->setEnabled(false);
}

void MainWindow::enableActions()
{
    MyMenuBar* menu = ui->menuBar;
    for (QAction* action : {menu->notesAction, menu->decimalAction, menu->fullBytesAction, menu->refreshAction,
                            menu->calcAction, menu->saveAction, menu->saveAsAction})
        action->setEnabled(true);
    TreeView::setShowPrefix(prefixShown);
    TreeView::setShowFullBytes(fullBytesShown);
    TreeView::setShowDecimal(decimalShown);
    if (!countDialog)
        countDialog = new DialogCount(this, image);
}
