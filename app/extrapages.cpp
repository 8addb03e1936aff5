#include "extrapages.h"

#include "certificateview.h"
#include "clrview.h"
#include "debugview.h"
#include "delayimportview.h"
#include "exceptionview.h"
#include "loadconfigview.h"
#include "richheaderview.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>

namespace {

// The form's navigation buttons: 75 × 23 at x 10, one every 35 pixels.
constexpr int kButtonX = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonStep = 35;

} // namespace

ExtraPages::ExtraPages(QGroupBox* structureButtons, QStackedWidget* structureStack, QGroupBox* directoryButtons,
                       QStackedWidget* directoryStack)
    : buttons{structureButtons, directoryButtons}, stacks{structureStack, directoryStack}
{
    // A group of buttons that scrolls keeps the group's width and room for
    // its scroll bar; the pages take the rest.
    for (QGroupBox* group : buttons) {
        QWidget* viewport = group->parentWidget();
        if (auto* area = qobject_cast<QScrollArea*>(viewport ? viewport->parentWidget() : nullptr)) {
            area->setFixedWidth(group->maximumWidth() + area->verticalScrollBar()->sizeHint().width() +
                                2 * area->frameWidth());
        }
    }
    delayImports = new DelayImportView;
    delayFunctions = new QTableView;
    add(2, QStringLiteral("delayImport"), QCoreApplication::translate("ExtraPages", "延迟导入表"),
        QCoreApplication::translate("ExtraPages", "延迟导入表信息"), delayImports, delayFunctions);
    add(2, QStringLiteral("debug"), QCoreApplication::translate("ExtraPages", "调试目录"),
        QCoreApplication::translate("ExtraPages", "调试目录信息"), debug = new DebugView);
    add(2, QStringLiteral("loadConfig"), QCoreApplication::translate("ExtraPages", "加载配置"),
        QCoreApplication::translate("ExtraPages", "加载配置信息"), loadConfig = new LoadConfigView);
    add(2, QStringLiteral("exception"), QCoreApplication::translate("ExtraPages", "异常表"),
        QCoreApplication::translate("ExtraPages", "异常表信息"), exceptions = new ExceptionView);
    add(2, QStringLiteral("certificate"), QCoreApplication::translate("ExtraPages", "证书表"),
        QCoreApplication::translate("ExtraPages", "证书表信息"), certificates = new CertificateView);
    add(2, QStringLiteral("clr"), QCoreApplication::translate("ExtraPages", ".NET头"),
        QCoreApplication::translate("ExtraPages", ".NET头信息"), clr = new ClrView);
    // The Rich header lies in the DOS stub: with the headers, on the first tab.
    add(1, QStringLiteral("rich"), QCoreApplication::translate("ExtraPages", "Rich头"),
        QCoreApplication::translate("ExtraPages", "Rich头"), rich = new RichHeaderView);
}

void ExtraPages::add(int stack, const QString& name, const QString& text, const QString& title, QAbstractItemView* view,
                     QAbstractItemView* companion)
{
    // The page: the view, and under it the list it fills, as the import page.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page_") + name);
    auto* layout = new QGridLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view->setObjectName(QStringLiteral("treeView_") + name);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Name, value and note need no header, as on the form's pages.
    if (auto* tree = qobject_cast<QTreeView*>(view))
        tree->setHeaderHidden(true);
    layout->addWidget(view, 0, 0);
    if (companion) {
        // The tree takes at most the import page's 200 pixels; the list the rest.
        view->setMaximumHeight(200);
        companion->setObjectName(QStringLiteral("tableView_") + name);
        layout->addWidget(companion, 1, 0);
    }

    QGroupBox* group = buttons[stack - 1];
    int bottom = 0;
    for (const QPushButton* existing : group->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        bottom = qMax(bottom, existing->geometry().y());
    auto* button = new QPushButton(text, group);
    button->setObjectName(QStringLiteral("btn_") + name);
    button->setGeometry(kButtonX, bottom + kButtonStep, kButtonWidth, kButtonHeight);
    // The buttons are placed by hand; the group grows to hold them and
    // its scroll area scrolls when the window is shorter.
    group->setMinimumHeight(bottom + kButtonStep + kButtonHeight + 12);
    const int index = stacks[stack - 1]->addWidget(page);
    entries.append({button, stack, index, title});
}
