#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

// The main window's menu bar: every action with its text, icon, shortcut and
// tips, in five menus. It serves none of them itself; the window connects the
// ones it handles and enables them while an image is open.
class MyMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit MyMenuBar(QWidget* parent = nullptr);

    QMenu* fileMenu = nullptr;
    QAction* newAction = nullptr;
    QAction* openAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* exitAction = nullptr;
    // The recently opened files, newest first, listed above 退出.
    void setRecentFiles(const QStringList& paths);

    QMenu* toolsMenu = nullptr;
    QAction* calcAction = nullptr;
    QAction* stringsAction = nullptr;
    QAction* refreshAction = nullptr;

    QMenu* editMenu = nullptr;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    QAction* cutAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;
    QAction* gotoAction = nullptr;
    QAction* findAction = nullptr;

    QMenu* viewMenu = nullptr;
    QAction* statusBarAction = nullptr;
    QAction* prefixAction = nullptr;
    QAction* fullBytesAction = nullptr;
    QAction* menuBarAction = nullptr;
    QAction* notesAction = nullptr;
    QAction* decimalAction = nullptr;

    QMenu* helpMenu = nullptr;
    QAction* websiteAction = nullptr;
    QAction* feedbackAction = nullptr;
    QAction* settingsAction = nullptr;
    QAction* updateAction = nullptr;
    QAction* aboutAction = nullptr;

signals:
    void recentFileChosen(const QString& path);

private:
    QList<QAction*> recentActions;
    QAction* recentSeparator = nullptr;
    QAction* makeAction(const QString& text, const QString& icon, const QString& toolTip, const QString& statusTip);
};
