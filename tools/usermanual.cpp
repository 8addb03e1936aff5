#include "usermanual.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList UserManual::folders()
{
    QStringList paths = {
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quorvane/manual"))};
#ifdef QV_SOURCE_MANUAL
    paths << QFileInfo(QString::fromUtf8(QV_SOURCE_MANUAL)).absolutePath();
#endif
    return paths;
}

QStringList UserManual::candidates(const QStringList& folders, bool english)
{
    // Folder by folder, so that the manual installed with the program is the
    // one read, in whichever language it has.
    QStringList paths;
    for (const QString& folder : folders) {
        if (english)
            paths << QDir::cleanPath(folder + QStringLiteral("/en/index.html"));
        paths << QDir::cleanPath(folder + QStringLiteral("/index.html"));
    }
    return paths;
}

QStringList UserManual::candidates()
{
    return candidates(folders(), interfaceIsEnglish());
}

bool UserManual::interfaceIsEnglish()
{
    // The language is whatever translator is installed (--lang, the
    // settings or the locale chose it); Chinese is the source text, so any
    // translation of this entry means English, the only other language.
    const char* entry = "官方网站(&O)";
    return QCoreApplication::translate("MyMenuBar", entry) != QString::fromUtf8(entry);
}

QString UserManual::firstFile(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString UserManual::indexPath()
{
    return firstFile(candidates());
}
