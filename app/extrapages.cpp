#include "extrapages.h"

#include "certificateview.h"
#include "clrview.h"
#include "debugview.h"
#include "delayimportview.h"
#include "exceptionview.h"
#include "loadconfigview.h"
#include "richheaderview.h"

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
    add(2, QStringLiteral("btn_delayImport"), QStringLiteral("延迟导入表"), QStringLiteral("延迟导入表信息"),
        viewAndListPage(delayImports, delayFunctions, QStringLiteral("page_delayImport")));
    debug = new DebugView;
    add(2, QStringLiteral("btn_debug"), QStringLiteral("调试目录"), QStringLiteral("调试目录信息"),
        singleViewPage(debug, QStringLiteral("page_debug")));
    loadConfig = new LoadConfigView;
    add(2, QStringLiteral("btn_loadConfig"), QStringLiteral("加载配置"), QStringLiteral("加载配置信息"),
        singleViewPage(loadConfig, QStringLiteral("page_loadConfig")));
    exceptions = new ExceptionView;
    add(2, QStringLiteral("btn_exception"), QStringLiteral("异常表"), QStringLiteral("异常表信息"),
        singleViewPage(exceptions, QStringLiteral("page_exception")));
    certificates = new CertificateView;
    add(2, QStringLiteral("btn_certificate"), QStringLiteral("证书表"), QStringLiteral("证书表信息"),
        singleViewPage(certificates, QStringLiteral("page_certificate")));
    clr = new ClrView;
    add(2, QStringLiteral("btn_clr"), QStringLiteral(".NET头"), QStringLiteral(".NET头信息"),
        singleViewPage(clr, QStringLiteral("page_clr")));
    // The Rich header lies in the DOS stub: with the headers, on the first tab.
    rich = new RichHeaderView;
    add(1, QStringLiteral("btn_rich"), QStringLiteral("Rich头"), QStringLiteral("Rich头"),
        singleViewPage(rich, QStringLiteral("page_rich")));
}

QWidget* ExtraPages::singleViewPage(QAbstractItemView* view, const QString& pageName)
{
    auto* page = new QWidget;
    page->setObjectName(pageName);
    auto* layout = new QGridLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view->setObjectName(QStringLiteral("treeView_") + pageName.mid(5));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Name, value and note need no header, as on the form's pages.
    if (auto* tree = qobject_cast<QTreeView*>(view))
        tree->setHeaderHidden(true);
    layout->addWidget(view, 0, 0);
    return page;
}

QWidget* ExtraPages::viewAndListPage(QAbstractItemView* view, QAbstractItemView* companion, const QString& pageName)
{
    QWidget* page = singleViewPage(view, pageName);
    // The tree takes at most the import page's 200 pixels; the list the rest.
    view->setMaximumHeight(200);
    companion->setObjectName(QStringLiteral("tableView_") + pageName.mid(5));
    static_cast<QGridLayout*>(page->layout())->addWidget(companion, 1, 0);
    return page;
}

void ExtraPages::add(int stack, const QString& buttonName, const QString& text, const QString& title, QWidget* page)
{
    QGroupBox* group = buttons[stack - 1];
    int bottom = 0;
    for (const QPushButton* existing : group->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        bottom = qMax(bottom, existing->geometry().y());
    auto* button = new QPushButton(text, group);
    button->setObjectName(buttonName);
    button->setGeometry(kButtonX, bottom + kButtonStep, kButtonWidth, kButtonHeight);
    // The buttons are placed by hand; the group grows to hold them and
    // its scroll area scrolls when the window is shorter.
    group->setMinimumHeight(bottom + kButtonStep + kButtonHeight + 12);
    const int index = stacks[stack - 1]->addWidget(page);
    entries.append({button, stack, index, title});
}
