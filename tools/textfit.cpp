/*
 * Widens buttons and labels on hand-placed forms until their text fits, moves the widgets on their
 * right, and grows the container to match. fitTextsInPlace recurses into each non-window child
 * first, so inner containers have their final size before their parent measures them. A container
 * with a layout is left alone after that recursion, since its layout sizes the children.
 * neededWidth gives the width a text asks for, or 0 for widgets it does not measure, and those
 * never grow.
 */
#include "textfit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace {

// Room a text needs in its widget beyond the glyphs: a button's frame and
// margins, a label's none.
int neededWidth(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->fontMetrics().horizontalAdvance(button->text()) + 12;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // Wrapped or rich text has no single-line width to measure, so it never asks for more
        // room.
        if (label->wordWrap() || label->textFormat() == Qt::RichText)
            return 0;
        return label->fontMetrics().horizontalAdvance(label->text()) + 2;
    }
    return 0;
}

bool sideBySide(const QRect& a, const QRect& b)
{
    // This tests vertical overlap: rows 10 to 30 and rows 20 to 40 overlap, while a widget
    // starting on the other's last row does not count.
    return a.top() < b.bottom() && b.top() < a.bottom();
}

} // namespace

void fitTextsInPlace(QWidget* container)
{
    QList<QWidget*> children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (!child->isWindow())
            fitTextsInPlace(child);
    }
    if (container->layout())
        return;
    const auto rightEdge = [&children] {
        int right = 0;
        for (const QWidget* child : children)
            right = std::max(right, child->geometry().right() + 1);
        return right;
    };
    const int rightBefore = rightEdge();
    // Left to right, so a widget pushed over is measured where it ends up.
    std::sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    int grown = 0;
    for (QWidget* child : children) {
        const int extra = neededWidth(child) - child->width();
        if (extra <= 0)
            continue;
        const QRect before = child->geometry();
        child->resize(child->width() + extra, child->height());
        for (QWidget* other : children) {
            // Only widgets starting at or right of the old right edge and sharing its rows move,
            // each by the full growth.
            if (other != child && other->x() >= before.right() && sideBySide(before, other->geometry()))
                other->move(other->x() + extra, other->y());
        }
        // grown is only tested against zero below; its size is not used for the width.
        grown = std::max(grown, extra);
    }
    if (grown == 0)
        return;
    // The container keeps the room it had right of its widgets.
    const int before = container->minimumWidth() > 0 ? container->minimumWidth() : container->width();
    const int room = std::max(0, before - rightBefore);
    const int width = rightEdge() + room;
    // Both bounds are only raised, never lowered. With a container 300 wide whose widgets ended at
    // 280 and now end at 310, room is 20 and the width becomes 330.
    if (container->minimumWidth() < width)
        container->setMinimumWidth(width);
    if (container->maximumWidth() < width)
        container->setMaximumWidth(width);
}
