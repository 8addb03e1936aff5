/*
 * Locates the test fixtures and the corpus folder from build-time paths, and reads and writes
 * whole files for the tests. An empty file and an unreadable one both give an empty array from
 * readFile. writeRawName goes below Qt to POSIX calls so that a file name need not decode as text.
 */
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

QString fixturePath(const QString& name)
{
    return QDir(QStringLiteral(QV_FIXTURE_DIR)).filePath(name);
}

QStringList fixtureNames()
{
    QStringList names;
    // Eight names: four programs for each of the 32- and 64-bit builds, the 32-bit ones first.
    for (const char* bits : {"32", "64"}) {
        names << QStringLiteral("hello%1.exe").arg(QLatin1String(bits))
              << QStringLiteral("exports%1.dll").arg(QLatin1String(bits))
              << QStringLiteral("useexports%1.exe").arg(QLatin1String(bits))
              << QStringLiteral("sayhi%1.dll").arg(QLatin1String(bits));
    }
    return names;
}

QString corpusDir()
{
    return QDir::cleanPath(QStringLiteral(QV_CORPUS_DIR));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    // QSaveFile so that a failed write never leaves a half-written fixture copy behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write returns without commit, so QSaveFile discards its temporary file when it goes
    // out of scope and the target keeps its old contents.
    if (file.write(data) != data.size())
        return false;
    return file.commit();
}

bool writeRawName(const QByteArray& path, const QByteArray& bytes)
{
    // The path bytes go to open unconverted. O_TRUNC empties an existing file, and mode 0644 (less
    // the umask) applies only when the file is created.
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    const bool written = ::write(descriptor, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    // Close runs even after a short write so the descriptor is released, and a failing close also
    // counts as failure.
    return ::close(descriptor) == 0 && written;
}
