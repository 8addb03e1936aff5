#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The interface languages: Chinese, in which every text is written, and
// English, from quorvane_en.ts. A language is named by its locale ("zh_CN",
// "en").
QStringList interfaceLanguages();
bool isInterfaceLanguage(const QString& locale);
// The language's name in itself, as a choice of languages shows it.
QString languageName(const QString& locale);

// Installs Qt's own translations for `locale` (its dialogs and buttons, from
// Debian's qttranslations5-l10n) and, for a language other than Chinese,
// ours; false when either is missing. Texts stay Chinese without them.
bool installTranslations(QCoreApplication& application, const QString& locale);

// Qt's own alone; false when there are none for `locale`, and Qt's texts
// stay English.
bool installQtTranslations(QCoreApplication& application, const QString& locale);
