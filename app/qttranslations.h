#pragma once

#include <QString>

class QCoreApplication;

// Qt's own texts (the buttons of message boxes, the file dialogs) in the
// interface language, from the translations Debian installs beside Qt
// (qttranslations5-l10n); false when there are none for `locale`, and Qt
// then speaks English.
bool installQtTranslations(QCoreApplication& application, const QString& locale);
