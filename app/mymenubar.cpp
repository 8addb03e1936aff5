#include "mymenubar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>

MyMenuBar::MyMenuBar(QWidget* parent) : QMenuBar(parent)
{
    newAction = makeAction("新建(&N)", "://img/newImg.png", "新建", "打开一个空文件");
    newAction->setShortcuts(QKeySequence::New);
    openAction = makeAction("打开(&O)", "://img/openImg.png", "打开", "打开一个现有的exe文件");
    openAction->setShortcuts(QKeySequence::Open);
    saveAction = makeAction("保存(&S)", "://img/saveImg.png", "保存", "保存修改到当前打开的exe文件");
    saveAction->setShortcuts(QKeySequence::Save);
    saveAsAction = makeAction("另存为(&A)", "://img/saveAsImg.png", "另存为", "另存为");
    saveAsAction->setShortcut(QKeySequence(tr("Ctrl+Alt+S")));
    exitAction = makeAction("退出(&E)", QString(), "退出", "退出");
    exitAction->setShortcuts(QKeySequence::Quit);

    calcAction = makeAction("计算(&C)", QString(), "计算地址偏移", "计算地址偏移");
    stringsAction = makeAction("字符串列表(&L)", QString(), "列出文件中的字符串", "列出文件中的字符串");
    refreshAction = makeAction("刷新(P)", QString(), "刷新页面", "刷新页面");
    refreshAction->setShortcut(QKeySequence(tr("F5")));

    undoAction = makeAction("撤销(&Z)", "://img/undo.png", "撤销", "撤销");
    undoAction->setShortcuts(QKeySequence::Undo);
    redoAction = makeAction("恢复撤销(&R)", "://img/redoImg.png", "恢复上一次撤销", "恢复撤销");
    redoAction->setShortcuts(QKeySequence::Redo);
    cutAction = makeAction("剪切(&A)", "://img/cut.png", "剪切", "剪切");
    cutAction->setShortcuts(QKeySequence::Cut);
    copyAction = makeAction("复制(&C)", "://img/copy.png", "复制", "复制");
    copyAction->setShortcuts(QKeySequence::Copy);
    pasteAction = makeAction("粘贴(&A)", "://img/pasteImg.png", "粘贴", "粘贴");
    pasteAction->setShortcuts(QKeySequence::Paste);
    gotoAction = makeAction("转到(&G)", QString(), "转到地址", "按VA、RVA或文件偏移转到十六进制视图");
    gotoAction->setShortcut(QKeySequence(tr("Ctrl+G")));
    findAction = makeAction("查找(&F)", QString(), "查找", "查找十六进制字节或文本");
    findAction->setShortcuts(QKeySequence::Find);

    statusBarAction = makeAction("显示&&隐藏状态栏(&S)", "://img/statusImg.png", "显示状态栏", "显示状态栏");
    prefixAction = makeAction("显示&&隐藏前缀(&P)", QString(), "显示或者隐藏前缀", "显示或者隐藏前缀");
    fullBytesAction = makeAction("显示&&隐藏完整字节(&F)", QString(), "显示或隐藏完整字节", "显示或隐藏完整字节");
    menuBarAction = makeAction("显示菜单栏(&H)", "://img/menuImg.png", "隐藏菜单栏", "隐藏菜单栏");
    notesAction = makeAction("显示&&隐藏注释(&N)", QString(), "显示或者注释", "显示或者注释");
    decimalAction = makeAction("显示10&&16进制", QString(), "显示10进制或者16进制", "显示10进制或者16进制");

    websiteAction = makeAction("官方网站(&O)", "://img/officImg.png", "官方网站", "打开官方网站");
    feedbackAction = makeAction("反馈(&F)", "://img/fankuiImg.png", "显示完整字节", "显示完整字节");
    settingsAction = makeAction("设置(&S)", "://img/setImg.png", "设置", "设置");
    updateAction = makeAction("更新(&U)", "://img/updateImg.png", "更新", "更新");
    aboutAction = makeAction("关于(&A)", "://img/abouteImg.png", "关于", "关于");

    fileMenu = addMenu(QStringLiteral("文件(&F)"));
    fileMenu->addAction(newAction);
    fileMenu->addAction(openAction);
    fileMenu->addSeparator();
    fileMenu->addAction(saveAction);
    fileMenu->addAction(saveAsAction);
    fileMenu->addSeparator();
    recentSeparator = fileMenu->addSeparator();
    recentSeparator->setVisible(false);
    fileMenu->addAction(exitAction);

    toolsMenu = addMenu(QStringLiteral("工具(&T)"));
    toolsMenu->addAction(calcAction);
    toolsMenu->addAction(stringsAction);
    toolsMenu->addSeparator();
    toolsMenu->addAction(refreshAction);

    editMenu = addMenu(QStringLiteral("编辑(&E)"));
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

    viewMenu = addMenu(QStringLiteral("视图(&V)"));
    viewMenu->addAction(menuBarAction);
    viewMenu->addAction(statusBarAction);
    viewMenu->addSeparator();
    viewMenu->addAction(prefixAction);
    viewMenu->addAction(fullBytesAction);
    viewMenu->addAction(notesAction);
    viewMenu->addAction(decimalAction);

    helpMenu = addMenu(QStringLiteral("帮助(H)"));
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
    qDeleteAll(recentActions);
    recentActions.clear();
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)), this);
        action->setStatusTip(path);
        connect(action, &QAction::triggered, this, [this, path] { emit recentFileChosen(path); });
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
    auto* action = new QAction(QFile::exists(QDir::cleanPath(icon)) ? QIcon(icon) : QIcon(), text, this);
    action->setToolTip(toolTip);
    action->setStatusTip(statusTip);
    return action;
}
