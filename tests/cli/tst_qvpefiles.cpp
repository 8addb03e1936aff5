// qvpe and the files a script hands it: names that are not UTF-8 (as
// arguments and on standard input), a file over the size limit, and a write
// that fails, which says why and leaves nothing behind.

#include "diskio.h"
#include "fixtures.h"
#include "peimage.h"
#include "qvperun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Run = QvpeRun;

// Arguments go to the program as the bytes the lossless codec makes of them.
Run qvpe(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    return runQvpe(arguments, input);
}

QByteArray readRawName(const QByteArray& path)
{
    QByteArray bytes;
    const int descriptor = ::open(path.constData(), O_RDONLY);
    if (descriptor < 0)
        return bytes;
    char block[4096];
    for (ssize_t got; (got = ::read(descriptor, block, sizeof block)) > 0;)
        bytes.append(block, int(got));
    ::close(descriptor);
    return bytes;
}

} // namespace

class TestQvpeFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileNamesThatAreNotUtf8_data();
    void fileNamesThatAreNotUtf8();
    void fileOverTheSizeLimitIsTooLarge();
    void failedWriteSaysWhyAndLeavesNothing();

private:
    QTemporaryDir dir;
};

void TestQvpeFiles::initTestCase()
{
    useLosslessFileNames();
    QVERIFY(dir.isValid());
}

void TestQvpeFiles::fileNamesThatAreNotUtf8_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Latin-1") << QByteArray("\xE9t\xE9.exe");
    QTest::newRow("lone continuation byte") << QByteArray("x\x80y.exe");
    QTest::newRow("cut three-byte character") << QByteArray("\xE6\xB5.exe");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xB2\x80.exe");
}

void TestQvpeFiles::fileNamesThatAreNotUtf8()
{
    QFETCH(QByteArray, name);
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray input = folder + '/' + name;
    const QByteArray output = folder + "/out-" + name;
    QVERIFY(writeRawName(input, readFile(fixturePath("hello64.exe"))));
    const QString inputArgument = QFile::decodeName(input);
    QCOMPARE(QFile::encodeName(inputArgument), input);

    const Run info = qvpe({QStringLiteral("info"), inputArgument});
    QVERIFY2(info.code == 0, info.err.constData());
    QVERIFY(info.out.contains("文件大小"));

    // One name a line on standard input.
    const Run listed = qvpe({QStringLiteral("info"), QStringLiteral("-")}, input + '\n');
    QVERIFY2(listed.code == 0, listed.err.constData());
    QCOMPARE(listed.out, info.out);

    // An edit reads it and writes to another such name.
    const Run edit =
        qvpe({QStringLiteral("add-section"), inputArgument, QStringLiteral("--name"), QStringLiteral(".n"),
              QStringLiteral("--size"), QStringLiteral("0x200"), QStringLiteral("-o"), QFile::decodeName(output)});
    QVERIFY2(edit.code == 0, edit.err.constData());
    const QByteArray edited = readRawName(output);
    QVERIFY(edited.size() > readFile(fixturePath("hello64.exe")).size());
    QVERIFY(::unlink(input.constData()) == 0);
    QVERIFY(::unlink(output.constData()) == 0);
}

// Told before a byte is read (the model's test counts the bytes read).
void TestQvpeFiles::fileOverTheSizeLimitIsTooLarge()
{
    const QString path = dir.filePath(QStringLiteral("huge.exe"));
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), path));
    QVERIFY(QFile::resize(path, PeImage::kMaxFileSize + 1));
    const Run run = qvpe({QStringLiteral("info"), path});
    QCOMPARE(run.code, 3);
    QCOMPARE(QString::fromUtf8(run.err).trimmed(), QStringLiteral("qvpe: %1: 文件过大").arg(path));
    QVERIFY(QFile::remove(path));
}

// A file of /proc takes no byte: qvpe says why, and no copy of it stays in
// the temporary folder.
void TestQvpeFiles::failedWriteSaysWhyAndLeavesNothing()
{
    const QString input = dir.filePath(QStringLiteral("in.exe"));
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), input));
    const QStringList before = QDir(QDir::tempPath()).entryList({".version*"}, QDir::Files | QDir::Hidden);
    const Run run = qvpe({QStringLiteral("add-section"), input, QStringLiteral("--name"), QStringLiteral(".n"),
                          QStringLiteral("--size"), QStringLiteral("0x200"), QStringLiteral("-o"),
                          QStringLiteral("/proc/version")});
    QCOMPARE(run.code, 4);
    const QString said = QString::fromUtf8(run.err).trimmed();
    QVERIFY2(said.startsWith(QStringLiteral("qvpe: 保存文件失败! ")) && said.size() > 15, qPrintable(said));
    QCOMPARE(QDir(QDir::tempPath()).entryList({".version*"}, QDir::Files | QDir::Hidden), before);
}

QTEST_GUILESS_MAIN(TestQvpeFiles)
#include "tst_qvpefiles.moc"
