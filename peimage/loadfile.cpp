#include "debuglog.h"
#include "peimage.h"

#include "diskio.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reading the opened file from disk, and telling whether it changed there
// since.

bool PeImage::loadFile()
{
    // Opened without blocking (a FIFO would wait for a writer) and read only
    // when it is a regular file: a device or a FIFO is never read.
    readError_.clear();
    const int descriptor = ::open(QFile::encodeName(filePath_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        readError_ = systemReason(errno);
        return false;
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        readError_ = QCoreApplication::translate("PeImage", "不是普通文件");
        return false;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    const bool loaded = readWholeFile(descriptor);
    ::close(descriptor);
    return loaded;
}

namespace {

// Reads [from, to) of the file into `target` + from; the offset where the
// bytes ended (short only at the end of the file), or -1 with errno set.
qint64 readRange(int descriptor, quint8* target, quint64 from, quint64 to)
{
    quint64 done = from;
    while (done < to) {
        const ssize_t got = ::pread(descriptor, target + done, size_t(to - done), off_t(done));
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

// Reads up to `length` bytes from the start of the file into `target`; the
// count read (short only at the end of the file), or -1 with errno set.
// Where `target` reads as zero already (fresh memory nobody has written), the
// holes of a sparse file are left to it: reading them would fill the page
// cache and the buffer with zeros, two copies of nothing as large as the file.
qint64 readFrom(int descriptor, quint8* target, quint64 length, bool targetIsZero)
{
    if (!targetIsZero)
        return readRange(descriptor, target, 0, length);
    quint64 done = 0;
    while (done < length) {
        off_t data = ::lseek(descriptor, off_t(done), SEEK_DATA);
        if (data < 0) {
            // ENXIO: only a hole from here to the end. Otherwise the file
            // system cannot tell holes: all of it is data.
            if (errno != ENXIO)
                return readRange(descriptor, target, done, length);
            return qint64(length);
        }
        if (quint64(data) >= length)
            return qint64(length);
        off_t hole = ::lseek(descriptor, data, SEEK_HOLE);
        const quint64 end = hole < 0 ? length : qMin(quint64(hole), length);
        const qint64 reached = readRange(descriptor, target, quint64(data), end);
        if (reached < 0 || quint64(reached) < end)
            return reached;
        done = end;
    }
    return qint64(done);
}

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

// Straight into memory nobody has written yet: every byte of data is
// touched once, and a hole of a sparse file not at all. A file another program writes meanwhile is read again, a few
// times at most; what stays is what was read, and the file's state from before the read, so that changedOnDisk() tells
// of any change since.
bool PeImage::readWholeFile(int descriptor)
{
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        struct stat before;
        if (::fstat(descriptor, &before) != 0) {
            readError_ = systemReason(errno);
            return false;
        }
        if (before.st_size == 0) {
            qCDebug(qvDebug) << "获取文件长度失败";
            return false;
        }
        // Told before a byte is read: reading it would only end in a refusal.
        // The log says what it always said of a length past 32 bits.
        if (before.st_size > kMaxFileSize) {
            qCDebug(qvDebug) << "内存分配失败";
            readError_ = QCoreApplication::translate("PeImage", "文件过大");
            return false;
        }
        ImageBuffer buffer(quint64(before.st_size), ImageBuffer::Uninitialised);
        if (!buffer) {
            qCDebug(qvDebug) << "内存分配失败";
            readError_ = QCoreApplication::translate("PeImage", "内存不足");
            return false;
        }
        // A mapping of its own is fresh from the system: all zero.
        const qint64 read = readFrom(descriptor, buffer.data(), buffer.size(), buffer.isMapped());
        if (read < 0) {
            readError_ = systemReason(errno);
            return false;
        }
        struct stat after;
        const bool settled = read == before.st_size && ::fstat(descriptor, &after) == 0 &&
                             after.st_size == before.st_size &&
                             nanoseconds(after.st_mtim) == nanoseconds(before.st_mtim) &&
                             nanoseconds(after.st_ctim) == nanoseconds(before.st_ctim);
        if (!settled && attempt < attempts)
            continue;
        if (read == 0) {
            qCDebug(qvDebug) << "获取文件长度失败";
            return false;
        }
        buffer.resize(quint64(read));
        holdBuffer(std::move(buffer));
        bufferLife = std::make_shared<char>();
        recordDiskState(before);
        return true;
    }
}

void PeImage::recordDiskState(const struct stat& status) const
{
    disk.known = true;
    disk.device = quint64(status.st_dev);
    disk.inode = quint64(status.st_ino);
    disk.size = qint64(status.st_size);
    disk.modified = nanoseconds(status.st_mtim);
    disk.changed = nanoseconds(status.st_ctim);
}

void PeImage::recordDiskState(const QString& path) const
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        recordDiskState(status);
    else
        disk = DiskState();
}

bool PeImage::isRecordedFile(const struct stat& status) const
{
    return disk.known && quint64(status.st_dev) == disk.device && quint64(status.st_ino) == disk.inode;
}

bool PeImage::isAsRecorded(const struct stat& status) const
{
    return isRecordedFile(status) && qint64(status.st_size) == disk.size &&
           nanoseconds(status.st_mtim) == disk.modified && nanoseconds(status.st_ctim) == disk.changed;
}

bool PeImage::changedOnDisk(const QString& path) const
{
    if (path != filePath_ || !disk.known)
        return false;
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return !isAsRecorded(status);
}

void PeImage::noteSavedOnDisk(const QString& path)
{
    filePath_ = path;
    recordDiskState(path);
}
