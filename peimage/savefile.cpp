#include "peimage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Two ways to save, both of which leave the previous file whole on failure:
//
// - Replacing: the bytes go to a new file beside the target, which takes
//   the target's name only once all of them were written (QSaveFile). The
//   file keeps its mode; a new file could not keep more of it.
// - In place: when the target is more than its bytes to someone (other
//   names, another owner or group, setuid/setgid/sticky, extended
//   attributes) or its folder takes no new file, its previous bytes are
//   copied aside first, then written over; on failure the copy is written
//   back.

namespace {

enum class Outcome { Saved, NotOpened, NotWritten };

bool writeAll(int descriptor, const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(qMin<qint64>(length, qint64(1) << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

// Whether a file put in the target's place would lose what the target is.
bool isMoreThanItsBytes(const QByteArray& path, const struct stat& status)
{
    if (status.st_nlink > 1 || status.st_uid != ::geteuid() || status.st_gid != ::getegid())
        return true;
    if (status.st_mode & (S_ISUID | S_ISGID | S_ISVTX))
        return true;
    const ssize_t attributes = ::listxattr(path.constData(), nullptr, 0);
    return attributes > 0;
}

// `mode`, when given, is the previous file's, which the new one takes.
Outcome replace(const QString& path, const quint8* bytes, qint64 size, const mode_t* mode)
{
    QSaveFile file(path);
    // Never the direct write: that one keeps no previous bytes.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::NotOpened;
    if (file.write(reinterpret_cast<const char*>(bytes), size) != size) {
        file.cancelWriting();
        file.commit();
        return Outcome::NotWritten;
    }
    if (!file.commit())
        return Outcome::NotWritten;
    if (mode)
        ::chmod(QFile::encodeName(path).constData(), *mode & 07777);
    return Outcome::Saved;
}

// The previous bytes of `descriptor`'s file, copied into a new file beside
// it or, when its folder takes none, in the temporary folder. Empty when no
// copy could be made.
QString copyAside(int descriptor, const QString& path)
{
    for (const QString& folder : {QFileInfo(path).absolutePath(), QDir::tempPath()}) {
        QTemporaryFile copy(folder + QStringLiteral("/.") + QFileInfo(path).fileName() + QStringLiteral(".XXXXXX"));
        copy.setAutoRemove(false);
        if (!copy.open())
            continue;
        bool copied = ::lseek(descriptor, 0, SEEK_SET) == 0;
        char block[1 << 16];
        while (copied) {
            const ssize_t got = ::read(descriptor, block, sizeof block);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                copied = false;
            if (got <= 0)
                break;
            copied = copy.write(block, got) == got;
        }
        copied = copied && copy.flush() && ::fsync(copy.handle()) == 0;
        if (copied)
            return copy.fileName();
        copy.remove();
    }
    return QString();
}

bool writeOver(int descriptor, const char* bytes, qint64 size)
{
    return ::lseek(descriptor, 0, SEEK_SET) == 0 && writeAll(descriptor, bytes, size) &&
           ::ftruncate(descriptor, off_t(size)) == 0 && ::fsync(descriptor) == 0;
}

Outcome writeInPlace(const QString& path, const quint8* bytes, qint64 size, QString* problem)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return Outcome::NotOpened;
    const QString copyPath = copyAside(descriptor, path);
    if (copyPath.isEmpty()) {
        // Without a copy nothing is written: the previous file stays.
        ::close(descriptor);
        return Outcome::NotWritten;
    }
    bool saved = writeOver(descriptor, reinterpret_cast<const char*>(bytes), size);
    if (!saved) {
        QFile copy(copyPath);
        const QByteArray previous = copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
        const bool restored =
            copy.size() == previous.size() && writeOver(descriptor, previous.constData(), previous.size());
        if (!restored) {
            if (problem)
                *problem = QCoreApplication::translate("PeImage", "原文件的内容保存在 %1").arg(copyPath);
            ::close(descriptor);
            return Outcome::NotWritten;
        }
    }
    ::close(descriptor);
    QFile::remove(copyPath);
    return saved ? Outcome::Saved : Outcome::NotWritten;
}

} // namespace

bool PeImage::save(const QString& path, QString* problem) const
{
    if (!fileBuffer) {
        qDebug() << "open file  error";
        return false;
    }
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status;
    const bool exists = ::stat(encoded.constData(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        qDebug() << "open file  error";
        return false;
    }
    Outcome outcome = Outcome::NotOpened;
    if (!exists) {
        outcome = replace(path, fileBuffer, fileSize, nullptr);
    } else {
        const bool inPlaceOnly = isMoreThanItsBytes(encoded, status);
        if (!inPlaceOnly)
            outcome = replace(path, fileBuffer, fileSize, &status.st_mode);
        // Also where the folder took no new file, or the new file did not fit.
        if (outcome != Outcome::Saved) {
            const Outcome inPlace = writeInPlace(path, fileBuffer, fileSize, problem);
            outcome = inPlace == Outcome::NotOpened && outcome == Outcome::NotWritten ? outcome : inPlace;
        }
    }
    if (outcome == Outcome::NotOpened)
        qDebug() << "open file  error";
    else if (outcome == Outcome::NotWritten)
        qDebug() << "write error";
    return outcome == Outcome::Saved;
}
