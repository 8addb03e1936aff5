#include "fileencoding.h"

#include "diskio.h"

#include <QFile>
#include <QUrl>

void useUtf8FileNames()
{
    useLosslessFileNames();
}

QString localFilePath(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    // A file on another host keeps Qt's form of it (//host/path).
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return url.toLocalFile();
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return QFile::decodeName(bytes);
}
