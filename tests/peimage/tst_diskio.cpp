// File names as the bytes they are: the lossless codec reads valid UTF-8 as
// UTF-8, keeps every other byte through a round trip, and does so in blocks
// as a stream reads them; and the reasons of failed file operations.

#include "diskio.h"

#include <QRandomGenerator>
#include <QTextCodec>
#include <QTextDecoder>
#include <QTextEncoder>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Bytes (never NUL, which no file name holds and QString::fromLocal8Bit
// stops at) that hit every branch of a UTF-8 decoder: ASCII, continuations, the
// leads of two-, three- and four-byte forms with their edge second bytes,
// and bytes no form starts with.
QByteArray awkwardBytes(QRandomGenerator& random, int length)
{
    static const uchar alphabet[] = {0x01, 0x2F, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                     0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFE, 0xFF};
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(char(alphabet[random.bounded(int(sizeof alphabet))]));
    return bytes;
}

QString randomText(QRandomGenerator& random, int length)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        uint code = random.bounded(4) == 0 ? 0x10000 + random.bounded(0x100000) : random.bounded(0x10000);
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            code = 0x6D4B;
        text.append(QString::fromUcs4(&code, 1));
    }
    return text;
}

} // namespace

class TestDiskIo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyByteStringRoundTrips();
    void validUtf8ReadsAsUtf8();
    void blocksReadAsTheWhole();
    void reasonsInWords();
};

void TestDiskIo::initTestCase()
{
    useLosslessFileNames();
}

void TestDiskIo::everyByteStringRoundTrips()
{
    // Every string of one and two bytes but NUL, then random longer ones.
    for (int first = 1; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            if (second == 0)
                continue;
            QByteArray bytes(1, char(first));
            if (second >= 0)
                bytes.append(char(second));
            QCOMPARE(QString::fromLocal8Bit(bytes).toLocal8Bit(), bytes);
        }
    }
    QRandomGenerator random(24);
    for (int i = 0; i < 20000; ++i) {
        const QByteArray bytes = awkwardBytes(random, random.bounded(1, 12));
        QCOMPARE(QString::fromLocal8Bit(bytes).toLocal8Bit(), bytes);
    }
}

void TestDiskIo::validUtf8ReadsAsUtf8()
{
    QRandomGenerator random(8);
    for (int i = 0; i < 2000; ++i) {
        const QString text = randomText(random, random.bounded(1, 10));
        QCOMPARE(QString::fromLocal8Bit(text.toUtf8()), text);
        QCOMPARE(text.toLocal8Bit(), text.toUtf8());
    }
    // A byte that is not UTF-8 is one lone surrogate, and the rest reads on.
    const QString mixed = QString::fromLocal8Bit("a\xFF\xE6\xB5\x8B\xE6\xB5z");
    QCOMPARE(mixed.size(), 6);
    QCOMPARE(mixed.at(1).unicode(), ushort(0xDCFF));
    QCOMPARE(mixed.at(2), QChar(0x6D4B));
    QCOMPARE(mixed.at(3).unicode(), ushort(0xDCE6));
    QCOMPARE(mixed.at(4).unicode(), ushort(0xDCB5));
    QCOMPARE(mixed.at(5), QChar('z'));
}

// A stream (qvpe's list of files on standard input) hands the codec blocks
// that may end inside a character.
void TestDiskIo::blocksReadAsTheWhole()
{
    QTextCodec* codec = QTextCodec::codecForLocale();
    QRandomGenerator random(42);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes = randomText(random, random.bounded(1, 8)).toUtf8();
        bytes.insert(random.bounded(bytes.size() + 1), awkwardBytes(random, random.bounded(0, 3)));
        const QString whole = codec->toUnicode(bytes);
        const std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
        QString pieces;
        for (int at = 0; at < bytes.size();) {
            const int length = random.bounded(1, 4);
            pieces += decoder->toUnicode(bytes.constData() + at, qMin(length, bytes.size() - at));
            at += length;
        }
        // Bytes still held at the end are a character cut short.
        if (!bytes.isEmpty() && pieces != whole)
            QVERIFY2(whole.startsWith(pieces), bytes.toHex().constData());
        const QString text = whole;
        const std::unique_ptr<QTextEncoder> encoder(codec->makeEncoder());
        QByteArray encoded;
        for (int at = 0; at < text.size();) {
            const int length = random.bounded(1, 4);
            encoded += encoder->fromUnicode(text.constData() + at, qMin(length, text.size() - at));
            at += length;
        }
        QCOMPARE(encoded, bytes);
    }
}

void TestDiskIo::reasonsInWords()
{
    QCOMPARE(systemReason(EACCES), QStringLiteral("权限不足"));
    QCOMPARE(systemReason(EPERM), QStringLiteral("权限不足"));
    QCOMPARE(systemReason(ENOENT), QStringLiteral("文件不存在"));
    QCOMPARE(systemReason(ENOSPC), QStringLiteral("磁盘空间不足"));
    QCOMPARE(systemReason(EROFS), QStringLiteral("文件系统只读"));
    QCOMPARE(systemReason(EIO), QString::fromLocal8Bit(std::strerror(EIO)));
}

QTEST_GUILESS_MAIN(TestDiskIo)
#include "tst_diskio.moc"
