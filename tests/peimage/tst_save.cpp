// Saving writes the whole buffer or reports failure with its reason, and a
// failed save never harms the previous file. Faults are made real: a
// directory removed after opening, small tmpfs file systems that are full or
// read-only, a file of /proc, and a save run as an unprivileged user (the
// tests run as root, which ignores permissions). Beside them: what the image
// notices of another program's changes, long and non-UTF-8 file names, and
// files too large to read or mostly holes.

#include "diskio.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <QThread>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::unique_ptr<PeImage> imageOfSize(qint64 size)
{
    PeBuilder builder;
    builder.setFileSize(size);
    return std::unique_ptr<PeImage>(PeImage::fromBytes(builder.build(), QStringLiteral("test.exe")));
}

bool run(const QString& program, const QStringList& args)
{
    return QProcess::execute(program, args) == 0;
}

// A tmpfs of `kib` KiB mounted on a fresh folder; unmounted when it goes.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kib)
    {
        // Mounting needs root and a valid folder; in any other case `mounted` stays false, and
        // each test that uses this class checks it and skips.
        if (getuid() != 0 || !dir.isValid())
            return;
        // The size option caps the file system at `kib` KiB, so writing more than that fails for
        // lack of space, which is the fault these tests need.
        mounted =
            run("mount", {"-t", "tmpfs", "-o", QStringLiteral("size=%1k,mode=0755").arg(kib), "tmpfs", dir.path()});
    }
    // Unmounts only what this object mounted. The QTemporaryDir member is destroyed after this
    // body runs, so the folder is removed only once it is no longer a mount point.
    ~SmallFileSystem()
    {
        if (mounted)
            run("umount", {dir.path()});
    }
    // Remounting read-only keeps the files already written. A test can therefore put a previous
    // file in place first and then make every later write fail.
    bool remountReadOnly() { return run("mount", {"-o", "remount,ro", dir.path()}); }
    QString filePath(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    // True only when mount exited with 0.
    bool mounted = false;
};

// The bytes this process has read from files so far (/proc/self/io).
qint64 bytesReadSoFar()
{
    // The rchar line of /proc/self/io counts the bytes this process passed through read calls. A
    // test takes it before and after opening an image to bound how much the image read. The
    // function returns -1 when the file or the line is missing.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The line reads "rchar: N": mid(6) drops the six-character label and trimmed() drops the
    // space before the number.
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

struct stat statusOf(const QString& path)
{
    // Zero-initialised, so a failed stat (for example after the file was removed) yields zero
    // fields rather than indeterminate ones.
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

bool setTimes(const QString& path, const struct timespec& modified)
{
    // utimensat takes the access time first and the modification time second; both get `modified`,
    // and flags 0 follows a symbolic link.
    const struct timespec times[2] = {modified, modified};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Waits until a change made now gets a status change time later than
// `path`'s: two changes within one tick of a coarse clock share a time.
void waitPastStatusChange(const QString& path)
{
    const struct stat target = statusOf(path);
    // Each write of the probe file gets a fresh status change time, which is compared with the one
    // `path` had on entry.
    const QString probe = path + QStringLiteral(".probe");
    // Up to 2000 tries about 1 ms apart, so roughly two seconds before the clock is declared
    // stuck.
    for (int i = 0; i < 2000; ++i) {
        QVERIFY(writeFile(probe, "probe"));
        const struct stat now = statusOf(probe);
        // Compares seconds first and nanoseconds only on equal seconds. Example: a target at 5 s
        // 900 ns and a probe at 6 s 0 ns counts as later, as does a probe at 5 s 901 ns.
        if (now.st_ctim.tv_sec > target.st_ctim.tv_sec ||
            (now.st_ctim.tv_sec == target.st_ctim.tv_sec && now.st_ctim.tv_nsec > target.st_ctim.tv_nsec)) {
            QFile::remove(probe);
            return;
        }
        QThread::msleep(1);
    }
    QFAIL("the clock of file times did not move");
}

// The names in `folder`, hidden ones too, as the bytes they are.
QList<QByteArray> entriesOf(const QString& folder)
{
    // Hidden and System are included so that dot-named files and other entries a save might leave
    // behind are listed too.
    QList<QByteArray> names;
    // encodeName turns each name back into its bytes on disk, so a name that is not UTF-8 compares
    // as its raw bytes.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        names << QFile::encodeName(name);
    // Sorted so the result does not depend on directory order; callers sort their expected lists
    // the same way.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// QtTest runs these private slots in declaration order. Each slot creates its own folders or file
// systems, so no slot depends on files another one left.
class TestSave : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs once before the first test, so the setting it makes applies to every slot
    // below.
    void initTestCase() { useLosslessFileNames(); }
    void saveWritesAByteIdenticalCopy();
    void vanishedDirectoryFails();
    void fullFileSystemKeepsThePreviousFile();
    void readOnlyFileSystemKeepsThePreviousFile();
    void unwritableTargetFailsForAnUnprivilegedUser();
    void writableFileInAClosedDirectoryIsWrittenInPlace();
    void killedSaveLeavesThePreviousFileWhole();
    void savedFileKeepsWhatItIs();
    void failedSaveInPlaceKeepsThePreviousBytes();
    void failedSaveOfAFileInProcLeavesNoCopy();
    void changedOnDiskSeesAnotherProgram_data();
    void changedOnDiskSeesAnotherProgram();
    void failedSaveOverTheOpenedFileIsNoChangeOnDisk_data();
    void failedSaveOverTheOpenedFileIsNoChangeOnDisk();
    void savingTheOpenedFileUnderAnotherNameKeepsItsRecord();
    void longFileNamesSave_data();
    void longFileNamesSave();
    void fileNameThatIsNotUtf8OpensAndSaves();
    void fileOverTheSizeLimitIsRefusedUnread();
    void sparseFileReadsAsItsBytes_data();
    void sparseFileReadsAsItsBytes();
};

void TestSave::saveWritesAByteIdenticalCopy()
{
    const QString source = fixturePath("hello64.exe");
    PeImage image(source);
    QVERIFY(image.fileBuffer());
    QTemporaryDir dir;
    const QString target = dir.filePath("copy.exe");
    // The target differs from the opened file, so filePath() must still name the source
    // afterwards.
    QVERIFY(image.save(target));
    QCOMPARE(readFile(target), readFile(source));
    QCOMPARE(image.filePath(), source);
    // Saving over an existing file replaces it whole.
    QVERIFY(writeFile(target, QByteArray(100000, 'x')));
    QVERIFY(image.save(target));
    QCOMPARE(readFile(target), readFile(source));
}

void TestSave::vanishedDirectoryFails()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("gone");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/prog.exe";
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    PeImage image(path);
    QVERIFY(image.fileBuffer());
    // The folder goes after the image has read the file: the buffer is intact, but the save has
    // nowhere to write.
    QVERIFY(QDir(folder).removeRecursively());
    // Enables debug output of the category the save logs to. ignoreMessage then expects that exact
    // message, and QtTest fails the test if the message never comes.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "open file  error");
    QString problem;
    QVERIFY(!image.save(path, &problem));
    // The reason text is compared exactly, so changing the wording the save reports breaks this
    // test.
    QCOMPARE(problem, QStringLiteral("文件夹不存在"));
    // The failed save must not create the folder again.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestSave::fullFileSystemKeepsThePreviousFile()
{
    // 64 KiB holds the small previous file but not the 256 KiB image written below.
    SmallFileSystem fs(64);
    if (!fs.mounted)
        QSKIP(getuid() != 0 ? "needs root to mount a small tmpfs" : "cannot mount a tmpfs here");
    const QString path = fs.filePath("prog.exe");
    const QByteArray previous = PeBuilder().build();
    QVERIFY(writeFile(path, previous));
    auto image = imageOfSize(256 * 1024);
    QVERIFY(image->fileBuffer());
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "write error");
    QString problem;
    QVERIFY(!image->save(path, &problem));
    QCOMPARE(problem, QStringLiteral("磁盘空间不足"));
    // The previous bytes survive the failed write.
    QCOMPARE(readFile(path), previous);
    // Only prog.exe is listed: the failed save left no other non-hidden file in the folder.
    QCOMPARE(QDir(fs.dir.path()).entryList(QDir::Files), QStringList{"prog.exe"});
}

void TestSave::readOnlyFileSystemKeepsThePreviousFile()
{
    SmallFileSystem fs(256);
    if (!fs.mounted)
        QSKIP(getuid() != 0 ? "needs root to mount a small tmpfs" : "cannot mount a tmpfs here");
    const QString path = fs.filePath("prog.exe");
    const QByteArray previous = PeBuilder().build();
    QVERIFY(writeFile(path, previous));
    // After the remount the previous file can still be read, but nothing can be created or opened
    // for writing.
    QVERIFY(fs.remountReadOnly());
    // 8 KiB would fit in 256 KiB, so the failure comes from the read-only mount and not from lack
    // of space.
    auto image = imageOfSize(8192);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "open file  error");
    QString problem;
    QVERIFY(!image->save(path, &problem));
    QCOMPARE(problem, QStringLiteral("文件系统只读"));
    QCOMPARE(readFile(path), previous);
}

void TestSave::unwritableTargetFailsForAnUnprivilegedUser()
{
    // Only root can make setpriv switch users. Root itself bypasses permission checks, so the save
    // must run as another user.
    if (getuid() != 0)
        QSKIP("needs root to run the save as another user");
    QTemporaryDir dir;
    // The folder is 0755: others can enter and list it but cannot create files in it, so no
    // replacement can be written beside the target.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                  QFile::ExeGroup));
    const QString source = dir.filePath("source.exe");
    const QString target = dir.filePath("target.exe");
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), source));
    const QByteArray previous = PeBuilder().build();
    QVERIFY(writeFile(target, previous));
    // The target is 0604: others may read it but not write it, so writing it in place is refused
    // as well.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // The source is made readable by others so the tool, running as uid 65534, can open it.
    QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

    QProcess save;
    // setpriv runs the save tool as uid and gid 65534 with no supplementary groups. The checks
    // below expect it to print "failed" and exit with 1.
    save.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", QV_SAVETOOL, source, target});
    QVERIFY(save.waitForFinished(60000));
    QCOMPARE(save.exitCode(), 1);
    QCOMPARE(save.readAllStandardOutput().trimmed(), QByteArray("failed"));
    QCOMPARE(readFile(target), previous);
}

void TestSave::writableFileInAClosedDirectoryIsWrittenInPlace()
{
    if (getuid() != 0)
        QSKIP("needs root to run the save as another user");
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                  QFile::ExeGroup));
    const QString source = dir.filePath("source.exe");
    const QString target = dir.filePath("target.exe");
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), source));
    QVERIFY(writeFile(target, PeBuilder().build()));
    QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // The target is now 0606, writable by others, while the folder still is not. The save can
    // succeed only by writing the existing file in place.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));

    QProcess save;
    save.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", QV_SAVETOOL, source, target});
    QVERIFY(save.waitForFinished(60000));
    QCOMPARE(save.readAllStandardOutput().trimmed(), QByteArray("saved"));
    QCOMPARE(readFile(target), readFile(source));
}

void TestSave::killedSaveLeavesThePreviousFileWhole()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("big.exe");
    const QString target = dir.filePath("target.exe");
    PeBuilder builder;
    // 192 MiB makes the write last long enough for the polling loop below to catch it midway.
    builder.setFileSize(192 * 1024 * 1024);
    QVERIFY(writeFile(source, builder.build()));
    const QByteArray previous = PeBuilder().build();
    QVERIFY(writeFile(target, previous));

    // Kill the saving process as soon as it has a file open in the target's
    // folder besides its source, that is while it writes the replacement
    // (which may be an unnamed temporary file).
    QProcess save;
    save.start(QV_SAVETOOL, {source, target});
    QVERIFY(save.waitForStarted());
    // Each entry of /proc/<pid>/fd is a symbolic link to what that descriptor has open.
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(save.processId());
    bool killedWhileWriting = false;
    // waitForFinished(0) only checks for exit without waiting, so the loop keeps polling until the
    // tool ends or is killed.
    while (!killedWhileWriting && !save.waitForFinished(0) && save.state() != QProcess::NotRunning) {
        // System keeps links whose target does not resolve, such as an unnamed temporary file, in
        // the listing.
        for (const QFileInfo& fd : QDir(fdDir).entryInfoList(QDir::System | QDir::Files)) {
            const QString opened = fd.symLinkTarget();
            // Any open file under the test folder other than the source is the replacement being
            // written. SIGKILL stops the tool with no chance to clean up.
            if (opened.startsWith(dir.path()) && opened != source) {
                ::kill(pid_t(save.processId()), SIGKILL);
                killedWhileWriting = true;
                break;
            }
        }
        QThread::usleep(100);
    }
    save.waitForFinished(60000);
    QCOMPARE(save.state(), QProcess::NotRunning);
    // A fast disk can finish the save between two polls. Nothing was interrupted then, so the test
    // skips instead of failing.
    if (!killedWhileWriting)
        QSKIP("the save finished before it could be interrupted");
    QCOMPARE(readFile(target), previous);
}

void TestSave::savedFileKeepsWhatItIs()
{
    if (getuid() != 0)
        QSKIP("needs root to give the file to another user");
    // Another name, another owner, setuid, an extended attribute: a file put
    // in its place would lose each of them.
    QTemporaryDir dir;
    const QString path = dir.filePath("prog.exe");
    const QString otherName = dir.filePath("other.exe");
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    // A hard link gives the file a second name. A file renamed into place would give prog.exe a
    // new inode and leave other.exe on the old bytes.
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()) == 0);
    const QByteArray encoded = QFile::encodeName(path);
    QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
    // chmod follows chown because Linux clears the setuid bit when the owner changes.
    QVERIFY(::chmod(encoded.constData(), 04755) == 0);
    // The file system may not support user extended attributes, so the attribute is checked later
    // only if setting it worked.
    const bool attribute = ::setxattr(encoded.constData(), "user.quorvane", "kept", 4, 0) == 0;
    struct stat before;
    QVERIFY(::stat(encoded.constData(), &before) == 0);

    PeImage image(path);
    QVERIFY(image.fileBuffer());
    // Flips byte 0x40 so that the saved bytes differ from those read.
    QVERIFY(image.writeBytes(0x40, QByteArray(1, char(image.fileBuffer()[0x40] ^ 0xFF))));
    QVERIFY(image.save(path));
    // The buffer after the edit is what both names must now hold on disk.
    const QByteArray saved(reinterpret_cast<const char*>(image.fileBuffer()), int(image.fileSize()));

    struct stat after;
    QVERIFY(::stat(encoded.constData(), &after) == 0);
    // The same inode with still two links means the bytes went into the existing file, not into a
    // new one.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, nlink_t(2));
    QCOMPARE(after.st_uid, uid_t(65534));
    QCOMPARE(after.st_gid, gid_t(65534));
    QCOMPARE(after.st_mode & 07777, mode_t(04755));
    QCOMPARE(readFile(path), saved);
    QCOMPARE(readFile(otherName), saved);
    if (attribute) {
        char value[8] = {};
        QCOMPARE(::getxattr(encoded.constData(), "user.quorvane", value, sizeof value), ssize_t(4));
        QCOMPARE(QByteArray(value, 4), QByteArray("kept"));
    }
    // Nothing was left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"other.exe", "prog.exe"}));
}

void TestSave::failedSaveInPlaceKeepsThePreviousBytes()
{
    SmallFileSystem fs(64);
    if (!fs.mounted)
        QSKIP(getuid() != 0 ? "needs root to mount a small tmpfs" : "cannot mount a tmpfs here");
    // A second name makes the save write in place; the new bytes do not fit.
    const QString path = fs.filePath("prog.exe");
    const QString otherName = fs.filePath("other.exe");
    const QByteArray previous = PeBuilder().build();
    QVERIFY(writeFile(path, previous));
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()) == 0);
    // 256 KiB cannot fit in the 64 KiB file system, so the in-place write fails after it has begun
    // changing the file.
    auto image = imageOfSize(256 * 1024);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "write error");
    QString problem;
    QVERIFY(!image->save(path, &problem));
    // The reason; the previous bytes were put back, so no copy is named.
    QCOMPARE(problem, QStringLiteral("磁盘空间不足"));
    QCOMPARE(readFile(path), previous);
    // Both names are one file, so both show the restored previous bytes.
    QCOMPARE(readFile(otherName), previous);
    QCOMPARE(QDir(fs.dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"other.exe", "prog.exe"}));
}

// A file of /proc takes no byte: nothing was changed, so no copy of it is
// kept anywhere (not beside it, where none can be made, nor in /tmp).
void TestSave::failedSaveOfAFileInProcLeavesNoCopy()
{
    const QString target = QStringLiteral("/proc/version");
    QVERIFY(QFileInfo(target).isFile());
    const QByteArray before = readFile(target);
    // A snapshot of .version* names in the temporary folder; any copy the failed save left there
    // would change this list.
    const QStringList copiesBefore = QDir(QDir::tempPath()).entryList({".version*"}, QDir::Files | QDir::Hidden);
    auto image = imageOfSize(4096);
    QString problem;
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    // Either message is accepted, because the failure may come when opening the file or when
    // writing it.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("open file  error|write error"));
    QVERIFY(!image->save(target, &problem));
    QVERIFY(!problem.isEmpty());
    // The reason must not announce a kept copy of the original contents: nothing was changed, so
    // none is kept.
    QVERIFY2(!problem.contains(QStringLiteral("原文件的内容保存在")), qPrintable(problem));
    QCOMPARE(QDir(QDir::tempPath()).entryList({".version*"}, QDir::Files | QDir::Hidden), copiesBefore);
    QCOMPARE(readFile(target), before);
}

namespace {

// Each value is one way the opened file may change on disk, or not. The data table pairs each with
// what changedOnDisk() must report.
enum class DiskChange {
    None,
    CopiedOverKeepingTimes,  // cp -p: the same file, written, its times put back
    RenamedOverKeepingTimes, // rsync -t: a new file with the same times takes the name
    ModeChanged,             // chmod: no byte changed, but the file did
    Removed,
    // A different file in the same folder changes; it must not be taken for the opened one.
    AnotherFileChanged,
};

} // namespace

// Registers the enum as a metatype so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(DiskChange)

void TestSave::changedOnDiskSeesAnotherProgram_data()
{
    QTest::addColumn<DiskChange>("change");
    QTest::addColumn<bool>("changed");
    QTest::newRow("untouched") << DiskChange::None << false;
    QTest::newRow("cp -p over it") << DiskChange::CopiedOverKeepingTimes << true;
    QTest::newRow("renamed over it, times kept") << DiskChange::RenamedOverKeepingTimes << true;
    QTest::newRow("mode changed") << DiskChange::ModeChanged << true;
    QTest::newRow("removed: nothing to lose") << DiskChange::Removed << false;
    QTest::newRow("another file changed") << DiskChange::AnotherFileChanged << false;
}

void TestSave::changedOnDiskSeesAnotherProgram()
{
    QFETCH(DiskChange, change);
    QFETCH(bool, changed);
    QTemporaryDir dir;
    const QString path = dir.filePath("prog.exe");
    const QString theirs = dir.filePath("theirs.exe");
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    PeImage image(path);
    QVERIFY(image.fileBuffer());
    // Their version: as long as the file, with the file's times.
    QByteArray other = readFile(path);
    // Flipping one byte keeps the size equal, so size alone cannot reveal the change.
    other[0x40] = char(other[0x40] ^ 0xFF);
    QVERIFY(writeFile(theirs, other));
    const struct stat opened = statusOf(path);
    // Their copy also gets the opened file's modification time, so size and mtime both match.
    QVERIFY(setTimes(theirs, opened.st_mtim));
    // Without this wait, a change made within the same clock tick could keep the status change
    // time the file had when it was opened.
    waitPastStatusChange(path);

    switch (change) {
    case DiskChange::None:
        break;
    case DiskChange::CopiedOverKeepingTimes:
        QCOMPARE(QProcess::execute("cp", {"-p", theirs, path}), 0);
        // cp -p writes into the existing inode and puts its times back, so the inode and mtime
        // stay the same.
        QCOMPARE(statusOf(path).st_ino, opened.st_ino);
        break;
    case DiskChange::RenamedOverKeepingTimes:
        QVERIFY(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()) == 0);
        // The rename puts a different inode under the name.
        QVERIFY(statusOf(path).st_ino != opened.st_ino);
        break;
    case DiskChange::ModeChanged:
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        break;
    case DiskChange::Removed:
        QVERIFY(QFile::remove(path));
        break;
    case DiskChange::AnotherFileChanged:
        QVERIFY(writeFile(theirs, "changed"));
        // A path other than the opened file must not be reported as changed.
        QVERIFY(!image.changedOnDisk(theirs));
        break;
    }
    if (change == DiskChange::CopiedOverKeepingTimes || change == DiskChange::RenamedOverKeepingTimes) {
        // What the size and modification time alone would not tell.
        QCOMPARE(statusOf(path).st_size, opened.st_size);
        QCOMPARE(statusOf(path).st_mtim.tv_sec, opened.st_mtim.tv_sec);
        QCOMPARE(statusOf(path).st_mtim.tv_nsec, opened.st_mtim.tv_nsec);
    }
    // In the ModeChanged row no byte, size or mtime changes, yet a change must be reported; the
    // check therefore looks beyond size and modification time.
    QCOMPARE(image.changedOnDisk(path), changed);
}

// A save in place that does not fit writes the previous bytes back, which
// moves the file's times: that is this image's own doing and no change by
// another program, but a change another program made before stays told.
void TestSave::failedSaveOverTheOpenedFileIsNoChangeOnDisk_data()
{
    QTest::addColumn<bool>("changedBefore");
    QTest::newRow("as read") << false;
    QTest::newRow("changed by another program first") << true;
}

void TestSave::failedSaveOverTheOpenedFileIsNoChangeOnDisk()
{
    QFETCH(bool, changedBefore);
    SmallFileSystem fs(64);
    if (!fs.mounted)
        QSKIP(getuid() != 0 ? "needs root to mount a small tmpfs" : "cannot mount a tmpfs here");
    const QString path = fs.filePath("prog.exe");
    QVERIFY(QFile::copy(fixturePath("hello32.exe"), path));
    // A second name makes the save write in place; an old time shows that
    // the failed save moved it.
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(fs.filePath("other.exe")).constData()) == 0);
    // A fixed old mtime, so a different one after the save proves the failed save touched the
    // file.
    QVERIFY(setTimes(path, {1000000000, 0}));
    PeImage image(path);
    QVERIFY(image.fileBuffer());
    // A 0x20000-byte (128 KiB) section makes the image larger than the whole 64 KiB file system,
    // so writing it in place fails.
    QVERIFY(image.addSection(".big", 0x20000));
    QByteArray previous = readFile(path);
    if (changedBefore) {
        // Another program rewrites the file and restores the old mtime. The status change time
        // still moves, and the image must notice.
        previous[0x40] = char(previous[0x40] ^ 0xFF);
        QVERIFY(writeFile(path, previous));
        QVERIFY(setTimes(path, {1000000000, 0}));
        QVERIFY(image.changedOnDisk(path));
    }

    QString problem;
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "write error");
    QVERIFY(!image.save(path, &problem));
    QCOMPARE(problem, QStringLiteral("磁盘空间不足"));
    // The failed save restored exactly the bytes that were on disk before it, including another
    // program's edit.
    QCOMPARE(readFile(path), previous);
    // Restoring the bytes moved the mtime away from the old value.
    QVERIFY(statusOf(path).st_mtim.tv_sec != 1000000000);
    // The image's own restore is not reported; only an earlier change by another program is.
    QCOMPARE(image.changedOnDisk(path), changedBefore);
}

// As a Save As onto the opened file does: another name of it.
void TestSave::savingTheOpenedFileUnderAnotherNameKeepsItsRecord()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prog.exe");
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    QVERIFY(setTimes(path, {1000000000, 0}));
    PeImage image(path);
    QVERIFY(image.fileBuffer());
    QVERIFY(image.writeBytes(0x40, QByteArray(1, '\x5A')));
    // "/./" spells the opened file by another path; the save must treat it as that same file.
    QVERIFY(image.save(dir.path() + QStringLiteral("/./prog.exe")));
    QVERIFY(statusOf(path).st_mtim.tv_sec != 1000000000);
    // The save's own write moved the mtime, yet changedOnDisk() stays false.
    QVERIFY(!image.changedOnDisk(path));
    // filePath() keeps the spelling the image was opened with.
    QCOMPARE(image.filePath(), path);
    // Told where it stands now, the image is that file.
    image.noteSavedOnDisk(dir.filePath("copy.exe"));
    QCOMPARE(image.filePath(), dir.filePath("copy.exe"));
}

namespace {

// New is a path with no file; Replaced is an existing file with one name; InPlace is an existing
// file with a second hard link, the case the tests above show is written in place.
enum class Target { New, Replaced, InPlace };

} // namespace

// Registers Target for use in QTest data columns.
Q_DECLARE_METATYPE(Target)

void TestSave::longFileNamesSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Target>("target");
    const QString chinese = QString(85, QChar(0x6D4B)); // 测, three bytes each: 255 bytes
    // Names of 249 to 255 bytes: 245 'a' + ".exe" is 249, and 251 'c' + ".exe" is 255. Adding even
    // a few bytes to any of them exceeds 255 bytes, so the save must work beside names at that
    // length.
    const QList<QPair<const char*, QString>> names = {
        {"249 bytes", QString(245, 'a') + ".exe"},
        {"250 bytes", QString(246, 'b') + ".exe"},
        {"255 bytes", QString(251, 'c') + ".exe"},
        {"255 bytes of three-byte characters", chinese},
    };
    const QList<QPair<const char*, Target>> targets = {
        {"new", Target::New}, {"replaced", Target::Replaced}, {"in place", Target::InPlace}};
    // Four names times three targets gives twelve rows.
    for (const auto& name : names) {
        for (const auto& target : targets)
            QTest::addRow("%s, %s", name.first, target.first) << name.second << target.second;
    }
}

void TestSave::longFileNamesSave()
{
    QFETCH(QString, name);
    QFETCH(Target, target);
    // The check counts bytes, not characters: 85 three-byte characters make 255.
    QVERIFY(QFile::encodeName(name).size() >= 249 && QFile::encodeName(name).size() <= 255);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QList<QByteArray> expected = {QFile::encodeName(name)};
    // Replaced and InPlace start from an existing file at the path.
    if (target != Target::New)
        QVERIFY(writeFile(path, PeBuilder().build()));
    if (target == Target::InPlace) {
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("x.exe")).constData()) == 0);
        expected << "x.exe";
    }
    PeImage image(fixturePath("hello32.exe"));
    QVERIFY(image.fileBuffer());
    QString problem;
    QVERIFY2(image.save(path, &problem), qPrintable(problem));
    QCOMPARE(readFile(path), readFile(fixturePath("hello32.exe")));
    // Nothing left beside it.
    std::sort(expected.begin(), expected.end());
    // Only the expected names remain, so no temporary file was left.
    QCOMPARE(entriesOf(dir.path()), expected);
}

void TestSave::fileNameThatIsNotUtf8OpensAndSaves()
{
    QTemporaryDir dir;
    // Latin-1 "été.exe" and a lone continuation byte: no UTF-8 decoder takes them.
    const QByteArray name("\xE9t\xE9-\x80.exe");
    // The path is assembled as bytes so the name on disk is exactly these bytes.
    const QByteArray raw = QFile::encodeName(dir.path()) + '/' + name;
    const QByteArray original = readFile(fixturePath("hello64.exe"));
    {
        // O_EXCL with O_CREAT creates the file under the raw bytes, without any Qt name
        // conversion.
        const int descriptor = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(descriptor >= 0);
        QCOMPARE(::write(descriptor, original.constData(), size_t(original.size())), ssize_t(original.size()));
        ::close(descriptor);
    }
    const QString path = QFile::decodeName(raw);
    // decodeName must round-trip to the same bytes, or PeImage would open a different name.
    QCOMPARE(QFile::encodeName(path), raw);
    PeImage image(path);
    QVERIFY2(image.fileBuffer(), qPrintable(image.readError()));
    QCOMPARE(image.fileSize(), qint64(original.size()));
    QVERIFY(image.writeBytes(0x40, QByteArray(1, '\x5A')));
    QString problem;
    QVERIFY2(image.save(path, &problem), qPrintable(problem));
    QByteArray expected = original;
    expected[0x40] = '\x5A';
    QCOMPARE(readFile(path), expected);
    // The single entry is still the raw byte name: the save created no re-encoded twin and no
    // leftover.
    QCOMPARE(entriesOf(dir.path()), QList<QByteArray>{name});
}

void TestSave::fileOverTheSizeLimitIsRefusedUnread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.exe");
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    // Sparse: no block of it is written.
    QVERIFY(QFile::resize(path, PeImage::kMaxFileSize + 1));
    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    // The image logs this message when it refuses the file.
    QTest::ignoreMessage(QtDebugMsg, "内存分配失败");
    PeImage image(path);
    QVERIFY(!image.fileBuffer());
    QCOMPARE(image.readError(), QStringLiteral("文件过大"));
    // Less than 1 MiB was read, so the size was refused before the file's bytes were read.
    QVERIFY2(bytesReadSoFar() - before < (1 << 20), qPrintable(QString::number(bytesReadSoFar() - before)));
}

// Holes read as zero without being read; the bytes around them as they are.
// On the heap (small files) the buffer is read whole; a mapping of its own
// skips the holes.
void TestSave::sparseFileReadsAsItsBytes_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("compareWhole");
    QTest::newRow("512 KiB, on the heap") << qint64(512 << 10) << true;
    QTest::newRow("8 MiB, mapped") << qint64(8 << 20) << true;
    // For the largest file the whole buffer is not compared, since that would read every byte; the
    // bytes read are bounded instead.
    QTest::newRow("the largest file, mapped") << PeImage::kMaxFileSize << false;
}

void TestSave::sparseFileReadsAsItsBytes()
{
    QFETCH(qint64, size);
    QFETCH(bool, compareWhole);
    QTemporaryDir dir;
    const QString path = dir.filePath("sparse.exe");
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    QVERIFY(QFile::resize(path, size));
    // For 512 KiB the marks fall at 174762, 266239 and 524284. 262144 + 4095 is the last byte of a
    // 4096-byte page, so the middle mark straddles two pages; the last mark ends the file.
    const QList<qint64> marks = {size / 3, size / 2 + 4095, size - 4};
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        for (const qint64 offset : marks) {
            QVERIFY(file.seek(offset));
            QCOMPARE(file.write("QV!!", 4), qint64(4));
        }
    }
    const qint64 before = bytesReadSoFar();
    PeImage image(path);
    QVERIFY2(image.fileBuffer(), qPrintable(image.readError()));
    // The bytes the constructor read, measured through rchar.
    const qint64 read = bytesReadSoFar() - before;
    QCOMPARE(image.fileSize(), size);
    for (const qint64 offset : marks)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(image.bytesAt(quint64(offset), 4)), 4), QByteArray("QV!!"));
    // A dword at a quarter of the size, away from every mark, must read as zero.
    QCOMPARE(*image.valueAt<quint32>(quint64(size / 4)), 0u);
    if (compareWhole)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(image.fileBuffer()), int(size)), readFile(path));
    else
        QVERIFY2(read < (64 << 20), qPrintable(QString::number(read)));
}

// QTEST_GUILESS_MAIN builds main() around a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSave)
#include "tst_save.moc"
