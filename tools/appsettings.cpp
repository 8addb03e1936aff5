/*
 * Keeps the user's choices in a QSettings store and applies their defaults and limits. Each getter
 * reads its key and falls back to a default when the stored value is missing, not a number, out of
 * range or names an uninstalled font. Setters clamp numbers before storing them. The recent-file
 * list is cut to recentFileCount() both when it is written and when it is read, so lowering the
 * count shortens the list the next time it is read.
 */
#include "appsettings.h"

#include "languages.h"

#include <QFileInfo>

#include <QFontDatabase>
#include <QStringList>

namespace {
const QString fontFamilyKey = QStringLiteral("pages/fontFamily");
const QString fontSizeKey = QStringLiteral("pages/fontSize");
const QString recentFileCountKey = QStringLiteral("files/recentCount");
const QString recentFilesKey = QStringLiteral("files/recent");
const QString languageKey = QStringLiteral("interface/language");
const QString checksumOnSaveKey = QStringLiteral("files/updateChecksumOnSave");

bool isInstalled(const QString& family)
{
    // An empty family never counts as installed, so an unset key keeps the default family; the
    // match ignores case.
    return !family.isEmpty() && QFontDatabase().families().contains(family, Qt::CaseInsensitive);
}
} // namespace

AppSettings::AppSettings() : settings(QStringLiteral("Quorvane"), QStringLiteral("Quorvane"))
{
}

QFont AppSettings::defaultPageFont()
{
    // Source Code Pro is what the form asks for; Debian does not package it,
    // and a missing family would fall back to a proportional font, whose
    // hexadecimal digits do not line up.
    for (const QString& family : {QStringLiteral("Source Code Pro"), QStringLiteral("Noto Mono"),
                                  QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono")}) {
        // The first installed family in list order wins.
        if (isInstalled(family))
            return QFont(family, defaultFontSize);
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(defaultFontSize);
    return fixed;
}

QFont AppSettings::pageFont() const
{
    // Starting from the default means a bad family keeps the default family and a bad size keeps
    // defaultFontSize, each on its own.
    QFont font = defaultPageFont();
    const QString family = settings.value(fontFamilyKey).toString();
    if (isInstalled(family))
        font.setFamily(family);
    bool isNumber = false;
    const int size = settings.value(fontSizeKey).toInt(&isNumber);
    // A stored size outside 6..72 is ignored rather than clamped: a stored 100 gives
    // defaultFontSize, not 72.
    if (isNumber && size >= minFontSize && size <= maxFontSize)
        font.setPointSize(size);
    return font;
}

void AppSettings::setPageFont(const QString& family, int pointSize)
{
    settings.setValue(fontFamilyKey, family);
    // Clamped on the way in: 100 is stored as 72, and 2 as 6.
    settings.setValue(fontSizeKey, qBound(minFontSize, pointSize, maxFontSize));
}

int AppSettings::recentFileCount() const
{
    bool isNumber = false;
    const int count = settings.value(recentFileCountKey).toInt(&isNumber);
    // A missing key fails toInt and gives 8; a stored 50 gives 30, and a stored -3 gives 0.
    return isNumber ? qBound(0, count, maxRecentFileCount) : defaultRecentFileCount;
}

void AppSettings::setRecentFileCount(int count)
{
    settings.setValue(recentFileCountKey, qBound(0, count, maxRecentFileCount));
}

QStringList AppSettings::recentFiles() const
{
    return settings.value(recentFilesKey).toStringList().mid(0, recentFileCount());
}

void AppSettings::addRecentFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = settings.value(recentFilesKey).toStringList();
    // Removing before prepending moves an existing entry to the front instead of duplicating it:
    // [a, b, c] plus b gives [b, a, c].
    files.removeAll(absolute);
    files.prepend(absolute);
    settings.setValue(recentFilesKey, QStringList(files.mid(0, recentFileCount())));
}

void AppSettings::removeRecentFile(const QString& path)
{
    QStringList files = settings.value(recentFilesKey).toStringList();
    // The path is matched as given, not made absolute, so it must equal the stored absolute text.
    files.removeAll(path);
    settings.setValue(recentFilesKey, files);
}

bool AppSettings::updateChecksumOnSave() const
{
    return settings.value(checksumOnSaveKey, false).toBool();
}

void AppSettings::setUpdateChecksumOnSave(bool on)
{
    settings.setValue(checksumOnSaveKey, on);
}

QString AppSettings::defaultLanguage()
{
    return QStringLiteral("zh_CN");
}

QString AppSettings::language() const
{
    // Until the user chooses one, the language follows the locale.
    return settings.value(languageKey, localeLanguage()).toString();
}

void AppSettings::setLanguage(const QString& locale)
{
    settings.setValue(languageKey, locale);
}

QByteArray AppSettings::windowState() const
{
    return settings.value(QStringLiteral("window/state")).toByteArray();
}

void AppSettings::setWindowState(const QByteArray& state)
{
    settings.setValue(QStringLiteral("window/state"), state);
}
