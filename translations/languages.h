#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QProcessEnvironment;

// The interface languages: Chinese, in which every text is written, and
// English, from quorvane_en.ts. A language is named by its locale ("zh_CN",
// "en").
QStringList interfaceLanguages();
bool isInterfaceLanguage(const QString& locale);
// The language's name in itself, as a choice of languages shows it.
QString languageName(const QString& locale);

// The interface language the locale asks for, used when none was chosen:
// the first non-empty of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and
// LANG, as gettext picks a message language. English ("en", "en_US.UTF-8")
// gives "en"; anything else, "C", "POSIX" or nothing gives Chinese, the
// language every text is written in.
QString localeLanguage(const QProcessEnvironment& environment);
// The same for this process's environment.
QString localeLanguage();

// Installs Qt's own translations for `locale` (its dialogs and buttons, from
// Debian's qttranslations5-l10n) and, for a language other than Chinese,
// ours; false when either is missing. Texts stay Chinese without them.
bool installTranslations(QCoreApplication& application, const QString& locale);

// Qt's own alone; false when there are none for `locale`, and Qt's texts
// stay English.
bool installQtTranslations(QCoreApplication& application, const QString& locale);
