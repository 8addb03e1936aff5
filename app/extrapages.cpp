#include "extrapages.h"

#include "pagecatalogue.h"
#include "pageviews.h"

#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace {

// The form's navigation buttons: 75 × 23 at x 10, one every 30 pixels, so
// that every directory page's button is in sight in a window that fits a
// 1366×768 screen.
constexpr int kButtonX = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonStep = 30;

} // namespace

void addExtraPages(QGroupBox* structureButtons, QStackedWidget* structureStack, QGroupBox* directoryButtons,
                   QStackedWidget* directoryStack)
{
    QGroupBox* const buttons[2] = {structureButtons, directoryButtons};
    QStackedWidget* const stacks[2] = {structureStack, directoryStack};
    // A group of buttons that scrolls keeps the group's width and room for
    // its scroll bar; the pages take the rest.
    for (QGroupBox* group : buttons) {
        QWidget* viewport = group->parentWidget();
        if (auto* area = qobject_cast<QScrollArea*>(viewport ? viewport->parentWidget() : nullptr)) {
            area->setFixedWidth(group->maximumWidth() + area->verticalScrollBar()->sizeHint().width() +
                                2 * area->frameWidth());
        }
    }
    for (const PageEntry& page : pageCatalogue()) {
        if (!page.hasWindowPage() || page.inForm)
            continue;
        QGroupBox* group = buttons[page.tab - 1];
        int bottom = 0;
        for (const QPushButton* existing : group->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
            bottom = qMax(bottom, existing->geometry().y());
        auto* button = new QPushButton(page.buttonText(), group);
        button->setObjectName(page.buttonName());
        button->setGeometry(kButtonX, bottom + kButtonStep, kButtonWidth, kButtonHeight);
        // The buttons are placed by hand; the group grows to hold them and
        // its scroll area scrolls when the window is shorter.
        group->setMinimumHeight(bottom + kButtonStep + kButtonHeight + 12);
        stacks[page.tab - 1]->addWidget(makePageWidget(page));
    }
}
