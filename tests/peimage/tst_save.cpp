// Saving writes the whole buffer or reports failure, and a failed save never
// harms the previous file. Faults are made real: a directory removed after
// opening, small tmpfs file systems that are full or read-only, and a save run
// as an unprivileged user (the tests run as root, which ignores permissions).

#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <QThread>

#include <csignal>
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
        if (getuid() != 0 || !dir.isValid())
            return;
        mounted =
            run("mount", {"-t", "tmpfs", "-o", QStringLiteral("size=%1k,mode=0755").arg(kib), "tmpfs", dir.path()});
    }
    ~SmallFileSystem()
    {
        if (mounted)
            run("umount", {dir.path()});
    }
    bool remountReadOnly() { return run("mount", {"-o", "remount,ro", dir.path()}); }
    QString filePath(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    bool mounted = false;
};

} // namespace

class TestSave : public QObject {
    Q_OBJECT
private slots:
    void saveWritesAByteIdenticalCopy();
    void vanishedDirectoryFails();
    void fullFileSystemKeepsThePreviousFile();
    void readOnlyFileSystemKeepsThePreviousFile();
    void unwritableTargetFailsForAnUnprivilegedUser();
    void writableFileInAClosedDirectoryIsWrittenInPlace();
    void killedSaveLeavesThePreviousFileWhole();
    void savedFileKeepsWhatItIs();
    void failedSaveInPlaceKeepsThePreviousBytes();
};

void TestSave::saveWritesAByteIdenticalCopy()
{
    const QString source = fixturePath("hello64.exe");
    PeImage image(source);
    QVERIFY(image.fileBuffer);
    QTemporaryDir dir;
    const QString target = dir.filePath("copy.exe");
    QVERIFY(image.save(target));
    QCOMPARE(readFile(target), readFile(source));
    QCOMPARE(image.filePath, source);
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
    QVERIFY(image.fileBuffer);
    QVERIFY(QDir(folder).removeRecursively());
    QTest::ignoreMessage(QtDebugMsg, "open file  error");
    QVERIFY(!image.save(path));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestSave::fullFileSystemKeepsThePreviousFile()
{
    SmallFileSystem fs(64);
    if (!fs.mounted)
        QSKIP("needs root to mount a small tmpfs");
    const QString path = fs.filePath("prog.exe");
    const QByteArray previous = PeBuilder().build();
    QVERIFY(writeFile(path, previous));
    auto image = imageOfSize(256 * 1024);
    QVERIFY(image->fileBuffer);
    QTest::ignoreMessage(QtDebugMsg, "write error");
    QVERIFY(!image->save(path));
    QCOMPARE(readFile(path), previous);
    QCOMPARE(QDir(fs.dir.path()).entryList(QDir::Files), QStringList{"prog.exe"});
}

void TestSave::readOnlyFileSystemKeepsThePreviousFile()
{
    SmallFileSystem fs(256);
    if (!fs.mounted)
        QSKIP("needs root to mount a small tmpfs");
    const QString path = fs.filePath("prog.exe");
    const QByteArray previous = PeBuilder().build();
    QVERIFY(writeFile(path, previous));
    QVERIFY(fs.remountReadOnly());
    auto image = imageOfSize(8192);
    QTest::ignoreMessage(QtDebugMsg, "open file  error");
    QVERIFY(!image->save(path));
    QCOMPARE(readFile(path), previous);
}

void TestSave::unwritableTargetFailsForAnUnprivilegedUser()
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
    const QByteArray previous = PeBuilder().build();
    QVERIFY(writeFile(target, previous));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

    QProcess save;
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
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(save.processId());
    bool killedWhileWriting = false;
    while (!killedWhileWriting && !save.waitForFinished(0) && save.state() != QProcess::NotRunning) {
        for (const QFileInfo& fd : QDir(fdDir).entryInfoList(QDir::System | QDir::Files)) {
            const QString opened = fd.symLinkTarget();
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
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()) == 0);
    const QByteArray encoded = QFile::encodeName(path);
    QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(encoded.constData(), 04755) == 0);
    const bool attribute = ::setxattr(encoded.constData(), "user.quorvane", "kept", 4, 0) == 0;
    struct stat before;
    QVERIFY(::stat(encoded.constData(), &before) == 0);

    PeImage image(path);
    QVERIFY(image.fileBuffer);
    QVERIFY(image.writeBytes(0x40, QByteArray(1, char(image.fileBuffer[0x40] ^ 0xFF))));
    QVERIFY(image.save(path));
    const QByteArray saved(reinterpret_cast<const char*>(image.fileBuffer), int(image.fileSize));

    struct stat after;
    QVERIFY(::stat(encoded.constData(), &after) == 0);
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
        QSKIP("needs root to mount a small tmpfs");
    // A second name makes the save write in place; the new bytes do not fit.
    const QString path = fs.filePath("prog.exe");
    const QString otherName = fs.filePath("other.exe");
    const QByteArray previous = PeBuilder().build();
    QVERIFY(writeFile(path, previous));
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()) == 0);
    auto image = imageOfSize(256 * 1024);
    QTest::ignoreMessage(QtDebugMsg, "write error");
    QString problem;
    QVERIFY(!image->save(path, &problem));
    QVERIFY(problem.isEmpty());
    QCOMPARE(readFile(path), previous);
    QCOMPARE(readFile(otherName), previous);
    QCOMPARE(QDir(fs.dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"other.exe", "prog.exe"}));
}

QTEST_GUILESS_MAIN(TestSave)
#include "tst_save.moc"
