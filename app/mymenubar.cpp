/*
 * Builds the menu bar's actions and its five menus once, in the constructor, and keeps the file
 * menu's list of recent files up to date. makeAction makes every action with this bar as its
 * parent, so the bar owns them and they live as long as it does. The public action pointers are
 * what the window connects to and enables. setRecentFiles may be called any number of times: it
 * replaces the entries between the separator after 另存为 and a hidden separator kept above 退出.
 * Picking an entry emits recentFileChosen with its path.
 */
#include "mymenubar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>

MyMenuBar::MyMenuBar(QWidget* parent) : QMenuBar(parent)
{
    // makeAction takes the text, the icon resource, the tool tip and the status tip in that order.
    // A standard key gives whatever shortcuts the platform binds to it, which may be several, so
    // setShortcuts is used rather than setShortcut.
    newAction = makeAction(tr("新建(&N)"), QStringLiteral("://img/newImg.png"), tr("新建"), tr("打开一个空文件"));
    newAction->setShortcuts(QKeySequence::New);
    openAction =
        makeAction(tr("打开(&O)"), QStringLiteral("://img/openImg.png"), tr("打开"), tr("打开一个现有的exe文件"));
    openAction->setShortcuts(QKeySequence::Open);
    saveAction =
        makeAction(tr("保存(&S)"), QStringLiteral("://img/saveImg.png"), tr("保存"), tr("保存修改到当前打开的exe文件"));
    saveAction->setShortcuts(QKeySequence::Save);
    saveAsAction = makeAction(tr("另存为(&A)"), QStringLiteral("://img/saveAsImg.png"), tr("另存为"), tr("另存为"));
    // Shortcuts that have no standard key are parsed from text passed through tr, so a translation
    // can change the key as well as the label.
    saveAsAction->setShortcut(QKeySequence(tr("Ctrl+Alt+S")));
    exitAction = makeAction(tr("退出(&E)"), QString(), tr("退出"), tr("退出"));
    exitAction->setShortcuts(QKeySequence::Quit);

    calcAction = makeAction(tr("计算(&C)"), QString(), tr("计算地址偏移"), tr("计算地址偏移"));
    stringsAction = makeAction(tr("字符串列表(&L)"), QString(), tr("列出文件中的字符串"), tr("列出文件中的字符串"));
    refreshAction = makeAction(tr("刷新(P)"), QString(), tr("刷新页面"), tr("刷新页面"));
    refreshAction->setShortcut(QKeySequence(tr("F5")));

    undoAction = makeAction(tr("撤销(&Z)"), QStringLiteral("://img/undo.png"), tr("撤销"), tr("撤销"));
    undoAction->setShortcuts(QKeySequence::Undo);
    redoAction =
        makeAction(tr("恢复撤销(&R)"), QStringLiteral("://img/redoImg.png"), tr("恢复上一次撤销"), tr("恢复撤销"));
    redoAction->setShortcuts(QKeySequence::Redo);
    cutAction = makeAction(tr("剪切(&A)"), QStringLiteral("://img/cut.png"), tr("剪切"), tr("剪切"));
    cutAction->setShortcuts(QKeySequence::Cut);
    copyAction = makeAction(tr("复制(&C)"), QStringLiteral("://img/copy.png"), tr("复制"), tr("复制"));
    copyAction->setShortcuts(QKeySequence::Copy);
    pasteAction = makeAction(tr("粘贴(&A)"), QStringLiteral("://img/pasteImg.png"), tr("粘贴"), tr("粘贴"));
    pasteAction->setShortcuts(QKeySequence::Paste);
    gotoAction = makeAction(tr("转到(&G)"), QString(), tr("转到地址"), tr("按VA、RVA或文件偏移转到十六进制视图"));
    gotoAction->setShortcut(QKeySequence(tr("Ctrl+G")));
    findAction = makeAction(tr("查找(&F)"), QString(), tr("查找"), tr("查找十六进制字节或文本"));
    findAction->setShortcuts(QKeySequence::Find);

    // A doubled && shows one literal ampersand in the menu, while a single & before a letter makes
    // that letter the mnemonic.
    statusBarAction = makeAction(tr("显示&&隐藏状态栏(&S)"), QStringLiteral("://img/statusImg.png"), tr("显示状态栏"),
                                 tr("显示状态栏"));
    prefixAction = makeAction(tr("显示&&隐藏前缀(&P)"), QString(), tr("显示或者隐藏前缀"), tr("显示或者隐藏前缀"));
    fullBytesAction =
        makeAction(tr("显示&&隐藏完整字节(&F)"), QString(), tr("显示或隐藏完整字节"), tr("显示或隐藏完整字节"));
    menuBarAction =
        makeAction(tr("显示菜单栏(&H)"), QStringLiteral("://img/menuImg.png"), tr("隐藏菜单栏"), tr("隐藏菜单栏"));
    notesAction = makeAction(tr("显示&&隐藏注释(&N)"), QString(), tr("显示或者注释"), tr("显示或者注释"));
    decimalAction = makeAction(tr("显示10&&16进制"), QString(), tr("显示10进制或者16进制"), tr("显示10进制或者16进制"));

    websiteAction =
        makeAction(tr("官方网站(&O)"), QStringLiteral("://img/officImg.png"), tr("官方网站"), tr("打开官方网站"));
    feedbackAction =
        makeAction(tr("反馈(&F)"), QStringLiteral("://img/fankuiImg.png"), tr("显示完整字节"), tr("显示完整字节"));
    settingsAction = makeAction(tr("设置(&S)"), QStringLiteral("://img/setImg.png"), tr("设置"), tr("设置"));
    updateAction = makeAction(tr("更新(&U)"), QStringLiteral("://img/updateImg.png"), tr("更新"), tr("更新"));
    aboutAction = makeAction(tr("关于(&A)"), QStringLiteral("://img/abouteImg.png"), tr("关于"), tr("关于"));

    // The menus sit on the bar in the order they are added: 文件, 工具, 编辑, 视图, 帮助.
    fileMenu = addMenu(tr("文件(&F)"));
    fileMenu->addAction(newAction);
    fileMenu->addAction(openAction);
    fileMenu->addSeparator();
    fileMenu->addAction(saveAction);
    fileMenu->addAction(saveAsAction);
    fileMenu->addSeparator();
    // recentSeparator is the anchor that setRecentFiles inserts before. It stays hidden until
    // there is at least one entry, so with no recent files only the separator added just before it
    // shows above 退出.
    recentSeparator = fileMenu->addSeparator();
    recentSeparator->setVisible(false);
    fileMenu->addAction(exitAction);

    toolsMenu = addMenu(tr("工具(&T)"));
    toolsMenu->addAction(calcAction);
    toolsMenu->addAction(stringsAction);
    toolsMenu->addSeparator();
    toolsMenu->addAction(refreshAction);

    editMenu = addMenu(tr("编辑(&E)"));
    editMenu->addAction(undoAction);
    editMenu->addAction(redoAction);
    editMenu->addSeparator();
    editMenu->addAction(cutAction);
    editMenu->addSeparator();
    editMenu->addAction(copyAction);
    editMenu->addAction(pasteAction);
    editMenu->addSeparator();
    editMenu->addAction(gotoAction);
    editMenu->addAction(findAction);

    viewMenu = addMenu(tr("视图(&V)"));
    viewMenu->addAction(menuBarAction);
    viewMenu->addAction(statusBarAction);
    viewMenu->addSeparator();
    viewMenu->addAction(prefixAction);
    viewMenu->addAction(fullBytesAction);
    viewMenu->addAction(notesAction);
    viewMenu->addAction(decimalAction);

    helpMenu = addMenu(tr("帮助(H)"));
    helpMenu->addAction(settingsAction);
    helpMenu->addSeparator();
    helpMenu->addAction(feedbackAction);
    helpMenu->addAction(aboutAction);
    helpMenu->addSeparator();
    helpMenu->addAction(websiteAction);
    helpMenu->addAction(updateAction);
}

void MyMenuBar::setRecentFiles(const QStringList& paths)
{
    // Deleting an action also takes it off the menu, so every call starts from an empty list and
    // never leaves stale entries behind.
    qDeleteAll(recentActions);
    recentActions.clear();
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        // Entries are numbered from 1 and the number is the mnemonic. For example, i = 0 with
        // "/tmp/a.exe" gives "&1 /tmp/a.exe", which is shown as "1 /tmp/a.exe". The label uses the
        // platform's separators, while the status tip and the signal keep the path as it was
        // given.
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)), this);
        action->setStatusTip(path);
        // The path is captured by value, so each entry emits the path it was made for even after
        // the caller's list has gone.
        connect(action, &QAction::triggered, this, [this, path] { emit recentFileChosen(path); });
        // Every entry is inserted before the same separator, so the entries keep the order of
        // paths.
        fileMenu->insertAction(recentSeparator, action);
        recentActions << action;
    }
    recentSeparator->setVisible(!paths.isEmpty());
}

// An icon whose file is not among the resources gives an empty icon, so those
// actions show none.
QAction* MyMenuBar::makeAction(const QString& text, const QString& icon, const QString& toolTip,
                               const QString& statusTip)
{
    // An empty icon string fails QFile::exists, so the actions made with QString() get no icon at
    // all.
    auto* action = new QAction(QFile::exists(QDir::cleanPath(icon)) ? QIcon(icon) : QIcon(), text, this);
    action->setToolTip(toolTip);
    action->setStatusTip(statusTip);
    return action;
}
