#pragma once

#include "pageset.h"

#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class DialogAbout;
class DialogAddImp;
class DialogCount;
class DialogFeedback;
class DialogFind;
class DialogGoto;
class DialogStrings;
class DisassemblyView;
class QDockWidget;
class DialogSettings;
class Document;
class FrameTool;
class HexDock;
class PeImage;
struct PageEntry;
class QLabel;
class QMessageBox;
class TreeView;

namespace Ui {
class MainWindow;
}

// The shell around everything: opens a file chosen or dropped, feeds the image
// to every structure view, switches pages, refreshes, saves, and owns the two
// tools of the image shown.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    PeImage* shownImage() const;
    Document* document() const { return doc; }
    HexDock* hexDock() const { return hex; }
    QDockWidget* disassemblyDock() const { return disassembly; }
    // The view in the disassembly dock, made when first needed.
    DisassemblyView* disassemblyView();
    // The calculator and the tools panel of the image shown, made when first
    // needed; none without an image.
    DialogCount* calculator();
    FrameTool* tools();

    // Opens `path` as if the user had chosen it in the open dialog: with
    // unsaved changes, the user is asked first.
    void openPath(const QString& path);
    // Opens `path` as dropping it on the window does (the command line's
    // file): a link opens its target, anything but a file says "不是文件!".
    void openGiven(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void on_btn_openFile_clicked();
    void on_saveAs();
    void on_save();
    void on_pushPE();
    void on_showStatus();
    void on_showFullBytes();
    void on_showPrefix();
    void on_showNotes();
    void on_showBinary();
    void on_showCountDialog();
    void on_tabWidget_currentChanged(int index);
    void showAbout();
    void showSettings();
    // Settings stored: the pages take the font now, as they do at start-up.
    void applySettings();
    void showFeedback();
    void showManual();
    void showUpdate();
    // The import page's "新增导入表": the import addition dialog, modal,
    // over the import page.
    void slotAddImport();
    // The document changed: pages, panel and calculator follow once the
    // slot that made the change has returned (a page's own model may be
    // the one whose edit is being committed).
    void followBytes(quint64 offset, quint64 length);
    void followStructure();
    void applyFollow();
    void showModified(bool modified);
    void showHistoryTrimmed();
    void updateUndoActions();
    // 转到, 查找 and 字符串列表: each made when first asked for; what they
    // find is shown in the hex view, which is shown for it.
    void showGoto();
    void showFind();
    void showStrings();
    void showInHex(quint64 offset, quint64 length);
    // "反汇编" asked for on a page: the code at `rva` beside the pages.
    void showDisassembly(quint32 rva);
    // An entry of the recent files: opened, or removed when it is gone.
    void openRecent(const QString& path);

private:
    void openCurrentPath();
    // The disassembly dock's minimum width: its columns through the instruction.
    void keepInstructionsReadable();
    // Gives the pages' style sheet to the pages now in sight that lack it.
    void styleShownPages();
    // A path that names nothing: says so, in the summary when no file is
    // shown, else in the status label with the file shown kept; false for a
    // path that exists.
    bool showMissing(const QString& path);
    // Pressing a row of any page, or of a list beside one, selects the
    // bytes the row stands for in the hex view.
    void connectRowBytes();
    void resetViews();
    // The calculator and the panel are made when first asked for (the menu's
    // 计算, the tool page shown), since most files are read without them and
    // building them took a quarter of a small file's open; then they take
    // each image opened, showing what new ones made for it would.
    void showTools();
    // Before the image shown goes: out of sight and reach, as if gone.
    void hideTools();
    void disableActions();
    void enableActions();
    // The page's stack shows it, under its title.
    void showPage(const PageEntry& page);
    // "保存文件成功!", or "保存文件失败!" with the reason when there is one.
    void showSaveResult(bool saved, const QString& problem);
    // With "保存时更新校验和" on, writes the computed checksum when the file's
    // differs, as an edit of its own.
    void writeChecksumBeforeSave();
    void setTitle(const QString& fileName);
    // With unsaved changes, asks "文件已修改，是否保存？": true when the flow
    // may go on (saved, or not to be saved), false when it stops.
    bool mayDiscardChanges();
    // Asks `question` in a message box with one button per answer, the last
    // one also taking Escape; the index of the answer chosen.
    int ask(const QString& question, const QStringList& answers, int defaultAnswer);

    Ui::MainWindow* ui = nullptr;
    QLabel* statusLabel = nullptr;
    QString currentPath;
    bool prefixShown = false;
    bool fullBytesShown = false;
    bool notesShown = true;
    bool decimalShown = false;
    bool statusBarShown = true;
    DialogCount* countDialog = nullptr;
    FrameTool* toolPanel = nullptr;
    // The image the calculator and the panel are for; none while the window
    // shows none, or one out of reach.
    PeImage* toolImage = nullptr;
    DialogAbout* aboutDialog = nullptr;
    DialogSettings* settingsDialog = nullptr;
    DialogFeedback* feedbackDialog = nullptr;
    QMessageBox* updateBox = nullptr;
    DialogAddImp* addImportDialog = nullptr;
    DialogGoto* gotoDialog = nullptr;
    DialogFind* findDialog = nullptr;
    DialogStrings* stringsDialog = nullptr;
    std::unique_ptr<PageSet> pages;
    Document* doc = nullptr;
    HexDock* hex = nullptr;
    QDockWidget* disassembly = nullptr;
    DisassemblyView* code = nullptr;
    // Changes the pages have not followed yet.
    QVector<PageSet::WrittenRange> pendingWrites;
    bool pendingStructure = false;
    bool followScheduled = false;
    // Pages not shown yet, which take the pages' style sheet when first shown.
    QSet<QWidget*> unstyled;
};
