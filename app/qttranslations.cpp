/*
 * Loads Qt's combined catalog for the locale and installs it on the application.
 */
#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtTranslations(QCoreApplication& application, const QString& locale)
{
    // "qt_<locale>" gathers the catalogs of every Qt module.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qt_") + locale, QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        // A translator that loaded nothing is deleted at once, so it is not left parented to the
        // application unused.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
