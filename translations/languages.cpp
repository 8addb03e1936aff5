#include "languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTranslator>

QStringList interfaceLanguages()
{
    return {QStringLiteral("zh_CN"), QStringLiteral("en")};
}

bool isInterfaceLanguage(const QString& locale)
{
    return interfaceLanguages().contains(locale);
}

QString languageName(const QString& locale)
{
    return locale == QLatin1String("en") ? QStringLiteral("English") : QStringLiteral("简体中文");
}

QString localeLanguage(const QProcessEnvironment& environment)
{
    // LANGUAGE lists languages by preference; only its first is ours to
    // honour, as there is no third language to fall back to.
    QString name = environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0);
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!name.isEmpty())
            break;
        name = environment.value(QString::fromLatin1(variable));
    }
    // language[_territory][.codeset][@modifier]
    const QString language = name.section(QRegularExpression(QStringLiteral("[_.@]")), 0, 0);
    return language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QStringLiteral("en")
                                                                           : QStringLiteral("zh_CN");
}

QString localeLanguage()
{
    return localeLanguage(QProcessEnvironment::systemEnvironment());
}

bool installQtTranslations(QCoreApplication& application, const QString& locale)
{
    // "qt_<locale>" gathers the catalogs of every Qt module.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qt_") + locale, QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool installTranslations(QCoreApplication& application, const QString& locale)
{
    // Qt speaks English without a catalog of its own.
    const bool english = locale == QLatin1String("en");
    const bool qtOwn = english || installQtTranslations(application, locale);
    if (!english)
        return qtOwn;
    // Compiled into the program, so that it speaks English wherever it runs from.
    Q_INIT_RESOURCE(translations);
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral(":/translations/quorvane_") + locale + QStringLiteral(".qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator) && qtOwn;
}
