#include "debuglog.h"
#include "peimage.h"

#include "diskio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Two ways to save, both of which leave the previous file whole on failure:
//
// - Replacing: the bytes go to a new file beside the target, which takes
//   the target's name only once all of them were written and synced. Where
//   the file system allows, the new file has no name until then, so a save
//   killed midway leaves nothing behind. The file keeps its mode; a new file
//   could not keep more of it.
// - In place: when the target is more than its bytes to someone (other
//   names, another owner or group, setuid/setgid/sticky, extended
//   attributes) or its folder takes no new file, its previous bytes are
//   copied aside first, then written over; on failure the copy is written
//   back.
//
// Every new file beside the target has a short name of its own: one made of
// the target's whole name would pass the file system's limit on a name (255
// bytes on most) once the target's name is 249 bytes long.

namespace {

enum class Outcome { Saved, NotOpened, NotWritten };

QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// A new name beside `name`: its first bytes (cut where a UTF-8 character
// starts), so that a copy left behind tells whose it is, and a random part.
QByteArray scratchName(const QByteArray& name)
{
    constexpr int kept = 40;
    int cut = qMin(name.size(), kept);
    while (cut > 0 && cut < name.size() && (uchar(name.at(cut)) & 0xC0) == 0x80)
        --cut;
    const quint64 random = QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull;
    return '.' + name.left(cut) + ".qv" + QByteArray::number(random, 36);
}

// Where a save to `path` writes: symbolic links are followed to the file they
// lead to, which is written, and stay links. A path that leads to nothing (a
// new file, or the target of a dangling link) is where the file is made.
QByteArray finalPath(QByteArray path)
{
    for (int depth = 0; depth < 40; ++depth) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        if (length < 0 || length == ssize_t(sizeof target))
            return path;
        QByteArray next(target, int(length));
        path = next.startsWith('/') ? next : folderOf(path) + '/' + next;
    }
    return path;
}

// Writes `length` bytes at `offset`; false with errno set when not all of
// them were written, `written` telling how many were.
bool writeAt(int descriptor, const char* data, qint64 length, qint64 offset, qint64* written)
{
    *written = 0;
    while (*written < length) {
        const ssize_t done = ::pwrite(descriptor, data + *written, size_t(qMin<qint64>(length - *written, 1 << 30)),
                                      off_t(offset + *written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done == 0)
            errno = EIO;
        if (done <= 0)
            return false;
        *written += done;
    }
    return true;
}

// Copies the whole file `from` over the start of `to`; the length copied, or
// -1 with errno set.
qint64 copyContents(int from, int to)
{
    char block[1 << 16];
    qint64 offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, block, sizeof block, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            return offset;
        qint64 written = 0;
        if (!writeAt(to, block, got, offset, &written))
            return -1;
        offset += got;
    }
}

// A new empty file in `folder` for a save to `name`, open for reading and
// writing; -1 with errno set when none can be made. `unnamed` asks for one
// without a name (O_TMPFILE) where the file system has them; `scratch` is
// then empty, and otherwise the new file's path.
int createScratch(const QByteArray& folder, const QByteArray& name, mode_t mode, bool unnamed, QByteArray* scratch)
{
    scratch->clear();
#ifdef O_TMPFILE
    if (unnamed) {
        const int descriptor = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return descriptor;
    }
#else
    Q_UNUSED(unnamed);
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = folder + '/' + scratchName(name);
        const int descriptor = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            *scratch = candidate;
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Gives the unnamed file `descriptor` a name in `folder`.
bool nameScratch(int descriptor, const QByteArray& folder, const QByteArray& name, QByteArray* scratch)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = folder + '/' + scratchName(name);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0) {
            *scratch = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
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
Outcome replace(const QByteArray& target, const quint8* bytes, qint64 size, const mode_t* mode, int* error)
{
    const QByteArray folder = folderOf(target);
    const QByteArray name = nameOf(target);
    // Unnamed first; named when the file system has no unnamed files or the
    // unnamed one cannot be given a name (no /proc).
    for (const bool unnamed : {true, false}) {
        QByteArray scratch;
        const int descriptor = createScratch(folder, name, mode ? (*mode & 0777) : 0666, unnamed, &scratch);
        if (descriptor < 0) {
            *error = errno;
            return Outcome::NotOpened;
        }
        qint64 written = 0;
        bool done = writeAt(descriptor, reinterpret_cast<const char*>(bytes), size, 0, &written) &&
                    (!mode || ::fchmod(descriptor, *mode & 07777) == 0) && ::fsync(descriptor) == 0;
        if (!done)
            *error = errno;
        if (done && scratch.isEmpty() && !nameScratch(descriptor, folder, name, &scratch)) {
            *error = errno;
            ::close(descriptor);
            continue;
        }
        ::close(descriptor);
        if (done && ::rename(scratch.constData(), target.constData()) != 0) {
            *error = errno;
            done = false;
        }
        if (!done && !scratch.isEmpty())
            ::unlink(scratch.constData());
        return done ? Outcome::Saved : Outcome::NotWritten;
    }
    return Outcome::NotWritten;
}

// The previous bytes of `descriptor`'s file, copied into a new file beside
// it or, when its folder takes none, in the temporary folder: the copy's
// path, or empty with errno set when no copy could be made.
QByteArray copyAside(int descriptor, const QByteArray& path)
{
    int error = EIO;
    for (const QByteArray& folder : {folderOf(path), QFile::encodeName(QDir::tempPath())}) {
        QByteArray copyPath;
        const int copy = createScratch(folder, nameOf(path), 0600, false, &copyPath);
        if (copy < 0) {
            error = errno;
            continue;
        }
        const bool copied = copyContents(descriptor, copy) >= 0 && ::fsync(copy) == 0;
        if (!copied)
            error = errno;
        ::close(copy);
        if (copied)
            return copyPath;
        ::unlink(copyPath.constData());
    }
    errno = error;
    return QByteArray();
}

// Writes `bytes` over the file and cuts it to their length. On failure
// `touched` tells whether the file may differ from before: nothing written
// and nothing cut leaves it as it was.
bool writeOver(int descriptor, const char* bytes, qint64 size, bool* touched)
{
    qint64 written = 0;
    const bool done = writeAt(descriptor, bytes, size, 0, &written);
    *touched = written > 0;
    if (!done)
        return false;
    *touched = true;
    return ::ftruncate(descriptor, off_t(size)) == 0 && ::fsync(descriptor) == 0;
}

bool restoreFrom(const QByteArray& copyPath, int descriptor)
{
    const int copy = ::open(copyPath.constData(), O_RDONLY | O_CLOEXEC);
    if (copy < 0)
        return false;
    const qint64 length = copyContents(copy, descriptor);
    ::close(copy);
    return length >= 0 && ::ftruncate(descriptor, off_t(length)) == 0 && ::fsync(descriptor) == 0;
}

// `keptCopy` is where the previous bytes stay when they could not be put
// back.
Outcome writeInPlace(const QByteArray& path, const quint8* bytes, qint64 size, int* error, QByteArray* keptCopy)
{
    const int descriptor = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        *error = errno;
        return Outcome::NotOpened;
    }
    const QByteArray copyPath = copyAside(descriptor, path);
    if (copyPath.isEmpty()) {
        // Without a copy nothing is written: the previous file stays.
        *error = errno;
        ::close(descriptor);
        return Outcome::NotWritten;
    }
    bool touched = false;
    const bool saved = writeOver(descriptor, reinterpret_cast<const char*>(bytes), size, &touched);
    if (!saved) {
        *error = errno;
        if (touched && !restoreFrom(copyPath, descriptor)) {
            *keptCopy = copyPath;
            ::close(descriptor);
            return Outcome::NotWritten;
        }
    }
    ::close(descriptor);
    ::unlink(copyPath.constData());
    return saved ? Outcome::Saved : Outcome::NotWritten;
}

QString reasonOf(int error)
{
    // Saving, a missing path is a missing folder: the file itself is made.
    if (error == ENOENT)
        return QCoreApplication::translate("PeImage", "文件夹不存在");
    return systemReason(error != 0 ? error : EIO);
}

} // namespace

bool PeImage::save(const QString& path, QString* problem) const
{
    if (!fileBuffer_) {
        qCDebug(qvDebug) << "open file  error";
        if (problem)
            *problem = QCoreApplication::translate("PeImage", "没有可保存的内容");
        return false;
    }
    const QByteArray target = finalPath(QFile::encodeName(path));
    struct stat status;
    const bool exists = ::stat(target.constData(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        qCDebug(qvDebug) << "open file  error";
        if (problem)
            *problem = QCoreApplication::translate("PeImage", "不是普通文件");
        return false;
    }
    const bool opened = exists && isRecordedFile(status);
    const bool asRecorded = opened && isAsRecorded(status);

    int error = 0;
    QByteArray keptCopy;
    Outcome outcome = Outcome::NotOpened;
    if (!exists) {
        outcome = replace(target, fileBuffer_, fileSize_, nullptr, &error);
    } else {
        if (!isMoreThanItsBytes(target, status))
            outcome = replace(target, fileBuffer_, fileSize_, &status.st_mode, &error);
        // Also where the folder took no new file, or the new file did not fit.
        if (outcome != Outcome::Saved) {
            int inPlaceError = 0;
            const Outcome inPlace = writeInPlace(target, fileBuffer_, fileSize_, &inPlaceError, &keptCopy);
            // A new file that did not fit says more than a refused open.
            if (inPlace != Outcome::NotOpened || outcome != Outcome::NotWritten) {
                outcome = inPlace;
                error = inPlaceError;
            }
        }
    }
    const bool saved = outcome == Outcome::Saved;
    // The opened file now holds these bytes, or, after a failure, the ones it
    // held as recorded, written back: either way this program's own doing.
    if (opened && (saved || asRecorded))
        recordDiskState(path);
    if (saved)
        return true;
    qCDebug(qvDebug) << (outcome == Outcome::NotOpened ? "open file  error" : "write error");
    if (problem) {
        *problem = reasonOf(error);
        if (!keptCopy.isEmpty())
            *problem +=
                QStringLiteral("; ") +
                QCoreApplication::translate("PeImage", "原文件的内容保存在 %1").arg(QFile::decodeName(keptCopy));
    }
    return false;
}
