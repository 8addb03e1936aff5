#include "peimage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// Reading the opened file from disk, and telling whether it changed there
// since.

bool PeImage::loadFile()
{
    // Opened without blocking (a FIFO would wait for a writer) and read only
    // when it is a regular file: a device or a FIFO is never read.
    readError.clear();
    const int descriptor = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        readError = errno == EACCES || errno == EPERM ? QCoreApplication::translate("PeImage", "权限不足")
                    : errno == ENOENT                 ? QCoreApplication::translate("PeImage", "文件不存在")
                                                      : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        readError = QCoreApplication::translate("PeImage", "不是普通文件");
        return false;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    const bool loaded = readWholeFile(descriptor);
    ::close(descriptor);
    return loaded;
}

namespace {

// Reads up to `length` bytes from the start of the file into `target`; the
// count read (short only at the end of the file), or -1 with errno set.
qint64 readFrom(int descriptor, quint8* target, quint64 length)
{
    quint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(descriptor, target + done, size_t(length - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += quint64(got);
    }
    return qint64(done);
}

qint64 modificationTime(const struct stat& status)
{
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

} // namespace

// Straight into memory nobody has written yet: every byte is touched once.
// A file another program writes meanwhile is read again, a few times at
// most; what stays is what was read, and the size and time from before the
// read, so that changedOnDisk() tells of any change since.
bool PeImage::readWholeFile(int descriptor)
{
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        struct stat before;
        if (::fstat(descriptor, &before) != 0) {
            readError = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // Lengths are held in 32 signed bits: a file of 2 GiB or more has no
        // such length and is refused like a failed allocation.
        if (before.st_size == 0) {
            qDebug() << "获取文件长度失败";
            return false;
        }
        ImageBuffer buffer;
        if (before.st_size <= std::numeric_limits<qint32>::max())
            buffer = ImageBuffer(quint64(before.st_size), ImageBuffer::Uninitialised);
        if (!buffer) {
            qDebug() << "内存分配失败";
            return false;
        }
        const qint64 read = readFrom(descriptor, buffer.data(), buffer.size());
        if (read < 0) {
            readError = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        struct stat after;
        const bool settled = read == before.st_size && ::fstat(descriptor, &after) == 0 &&
                             after.st_size == before.st_size && modificationTime(after) == modificationTime(before);
        if (!settled && attempt < attempts)
            continue;
        if (read == 0) {
            qDebug() << "获取文件长度失败";
            return false;
        }
        buffer.resize(quint64(read));
        holdBuffer(std::move(buffer));
        bufferLife = std::make_shared<char>();
        diskSize = qint64(before.st_size);
        diskModified = modificationTime(before);
        return true;
    }
}

bool PeImage::changedOnDisk(const QString& path) const
{
    if (path != filePath || diskModified < 0)
        return false;
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return qint64(status.st_size) != diskSize || modified != diskModified;
}

void PeImage::noteSavedOnDisk(const QString& path)
{
    struct stat status;
    if (path != filePath || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return;
    diskSize = qint64(status.st_size);
    diskModified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}
