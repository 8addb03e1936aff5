#include "usermanual.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList UserManual::candidates()
{
    QStringList paths = {QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/../share/quorvane/manual/index.html"))};
#ifdef QV_SOURCE_MANUAL
    paths << QDir::cleanPath(QString::fromUtf8(QV_SOURCE_MANUAL));
#endif
    return paths;
}

QString UserManual::indexPath()
{
    for (const QString& path : candidates()) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}
