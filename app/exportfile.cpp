/*
 * Writes exported bytes to a file the user picks, never over the PE file that is open. choose()
 * shows a save dialog beside the opened file; write() refuses that file through isSameFile() and
 * writes through QSaveFile, so the target changes only on a successful commit; writeOrSay() shows
 * write()'s reason in a warning box.
 */
#include "exportfile.h"

#include "diskio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

namespace ExportFile {

QString choose(QWidget* parent, const QString& title, const QString& filter, const QString& openedPath)
{
    // With no opened file the dialog gets an empty folder and picks its own.
    const QString folder = openedPath.isEmpty() ? QString() : QFileInfo(openedPath).absolutePath();
    return QFileDialog::getSaveFileName(parent, title, folder, filter);
}

bool isSameFile(const QString& path, const QString& openedPath)
{
    // An empty name on either side never counts as the same file.
    if (path.isEmpty() || openedPath.isEmpty())
        return false;
    // The same inode: a hard link or a symbolic one is the opened file too.
    struct stat chosen;
    struct stat opened;
    if (::stat(QFile::encodeName(path).constData(), &chosen) == 0 &&
        ::stat(QFile::encodeName(openedPath).constData(), &opened) == 0)
        return chosen.st_dev == opened.st_dev && chosen.st_ino == opened.st_ino;
    // One of them is gone: the names alone can tell.
    return QFileInfo(path).absoluteFilePath() == QFileInfo(openedPath).absoluteFilePath();
}

bool write(const QString& path, const char* data, qint64 size, const QString& openedPath, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (isSameFile(path, openedPath))
        return fail(QCoreApplication::translate("ExportFile", "这是正在打开的PE文件，写入会覆盖它；请另选一个文件"));
    QSaveFile file(path);
    // QSaveFile keeps the system's reason only as English text; errno is
    // still the failed call's when it returns.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return fail(errno ? systemReason(errno) : file.errorString());
    qint64 written = 0;
    // write() may take fewer bytes than asked, so the loop resumes where it stopped; a return of
    // zero or less ends it.
    while (written < size) {
        const qint64 step = file.write(data + written, size - written);
        if (step <= 0) {
            // Read before cancelWriting(), whose own calls could change errno.
            const int error = errno;
            // Discards the temporary file, so a file already at `path` keeps its old bytes.
            file.cancelWriting();
            return fail(error ? systemReason(error) : file.errorString());
        }
        written += step;
    }
    errno = 0;
    if (!file.commit())
        return fail(errno ? systemReason(errno) : file.errorString());
    return true;
}

bool writeOrSay(QWidget* parent, const QString& path, const char* data, qint64 size, const QString& openedPath)
{
    QString reason;
    if (write(path, data, size, openedPath, &reason))
        return true;
    QMessageBox::warning(
        parent, QCoreApplication::translate("ExportFile", "保存失败"),
        QCoreApplication::translate("ExportFile", "无法保存到 %1：%2").arg(QDir::toNativeSeparators(path), reason));
    return false;
}

} // namespace ExportFile
