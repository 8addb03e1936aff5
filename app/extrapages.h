#pragma once

class QGroupBox;
class QStackedWidget;

// Adds the pages the form does not hold, made from the page catalogue: each
// on a new page of its tab's stack, behind a new button "btn_<window>"
// placed under the form's buttons of that tab with their size and spacing.
void addExtraPages(QGroupBox* structureButtons, QStackedWidget* structureStack, QGroupBox* directoryButtons,
                   QStackedWidget* directoryStack);
