#pragma once

// What a user reads off a form, one line per named widget in name order:
// texts, lists, pages and tabs, masks and style sheets, which parts are
// enabled or hidden, and what an undo would bring back. Two forms of one class
// with equal lines look and behave alike, whichever of them was made first
// and whether or not it was ever shown.

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

inline QStringList formState(const QWidget* form)
{
    QStringList lines;
    for (const QWidget* widget : form->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Qt's own parts (viewports, the spin box's line) follow their owner.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        QStringList facts = {name, widget->isEnabled() ? "enabled" : "disabled"};
        if (!widget->isVisibleTo(form))
            facts << "hidden";
        if (!widget->styleSheet().isEmpty())
            facts << "style " + widget->styleSheet();
        if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
            facts << "text " + line->text() << "shown " + line->displayText() << "mask " + line->inputMask()
                  << QString("cursor %1").arg(line->cursorPosition());
            if (line->isModified())
                facts << "modified";
            if (line->isUndoAvailable())
                facts << "undo";
        } else if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                facts << "item " + box->itemText(i);
            facts << QString("chosen %1").arg(box->currentIndex());
        } else if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
            facts << "text " + text->toPlainText();
            if (text->document()->isUndoAvailable())
                facts << "undo";
        } else if (const auto* time = qobject_cast<const QDateTimeEdit*>(widget)) {
            facts << "time " + time->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            facts << "text " + label->text();
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            facts << "title " + group->title();
        } else if (const auto* stack = qobject_cast<const QStackedWidget*>(widget)) {
            facts << QString("page %1").arg(stack->currentIndex());
        } else if (const auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
            facts << QString("tab %1").arg(tabs->currentIndex());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            facts << "text " + button->text();
        }
        lines << facts.join(QLatin1String(" | "));
    }
    // Showing a page raises it, which reorders the children.
    lines.sort();
    return lines;
}
