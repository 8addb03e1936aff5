#pragma once

#include <QString>
#include <QVector>

class CertificateView;
class ClrView;
class DebugView;
class DelayImportView;
class ExceptionView;
class LoadConfigView;
class QAbstractItemView;
class QGroupBox;
class QPushButton;
class QStackedWidget;
class RichHeaderView;

// The pages the form does not hold: each view on a new page of a tab's
// stack, behind a new button placed under the form's buttons of that tab
// with their size and spacing.
class ExtraPages {
public:
    ExtraPages(QGroupBox* structureButtons, QStackedWidget* structureStack, QGroupBox* directoryButtons,
               QStackedWidget* directoryStack);

    DelayImportView* delayImports = nullptr;
    QAbstractItemView* delayFunctions = nullptr; // the pressed DLL's functions
    DebugView* debug = nullptr;
    LoadConfigView* loadConfig = nullptr;
    ExceptionView* exceptions = nullptr;
    CertificateView* certificates = nullptr;
    ClrView* clr = nullptr;
    RichHeaderView* rich = nullptr;

    // What each new button shows: the stack (1 or 2, as the window counts
    // them), the page's index in it and the page's title.
    struct Entry {
        QPushButton* button;
        int stack;
        int index;
        QString title;
    };
    QVector<Entry> entries;

private:
    // A page "page_<name>" holding `view` ("treeView_<name>") and, under it,
    // the list it fills ("tableView_<name>"), behind a button "btn_<name>"
    // reading `text`.
    void add(int stack, const QString& name, const QString& text, const QString& title, QAbstractItemView* view,
             QAbstractItemView* companion = nullptr);

    QGroupBox* buttons[2];
    QStackedWidget* stacks[2];
};
