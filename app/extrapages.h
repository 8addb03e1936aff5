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
class QWidget;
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
    // A page holding `content` (a view, or a view above its list) behind a
    // button `buttonName` reading `text`.
    void add(int stack, const QString& buttonName, const QString& text, const QString& title, QWidget* page);
    QWidget* singleViewPage(QAbstractItemView* view, const QString& pageName);
    // A page with `view` above the list `companion`, as the import page.
    QWidget* viewAndListPage(QAbstractItemView* view, QAbstractItemView* companion, const QString& pageName);

    QGroupBox* buttons[2];
    QStackedWidget* stacks[2];
};
