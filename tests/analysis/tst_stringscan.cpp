// The strings list's model: ASCII and UTF-16LE runs in a crafted file with
// every kind of edge, and the runs of a real program against GNU strings.

#include "../peimage/edittestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"
#include "stringscan.h"
#include "walklimits.h"

#include <QProcess>
#include <QtTest>

namespace {

constexpr qint64 kFileSize = 0x1000;

// Two sections, .text at 0x400 and .data at 0x600, then zeros to 0x1000.
PeBuilder stringsImage()
{
    PeBuilder builder;
    builder.clearSections()
        .addSection(".text", 0x1000, 0x200, 0x200, 0x400, PeBuilder::codeCharacteristics)
        .addSection(".data", 0x2000, 0x200, 0x200, 0x600)
        .setFileSize(kFileSize)
        .putBytes(0x400, "Hello, world")
        .putBytes(0x410, "ab\tcd\x01")
        .putBytes(0x420, "xyz")
        .putBytes(0x430, QByteArray("W\0i\0d\0e\0!\0", 10))
        // ASCII straight into UTF-16: "abcd", then "EFGH" wide.
        .putBytes(0x440, QByteArray("abcdE\0F\0G\0H\0", 12))
        // One run over the end of .text and the start of .data.
        .putBytes(0x5FC, "SPANNING")
        .putBytes(0x610, "\x7F"
                         "1234")
        .putBytes(0x620, QByteArray("a\0b\0c\0", 6))
        .putBytes(0x630, QByteArray("Q\0\x01", 3))
        .putBytes(0x800, QByteArray(1500, 'x'))
        // "tail", then a UTF-16 run whose last character has no zero byte
        // before the end of the file.
        .putBytes(kFileSize - 11, QByteArray("tailW\0X\0Y\0Z", 11));
    return builder;
}

// "offset length a|u section text", the text cut at 16 characters.
QString describe(const FoundString& found)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(found.offset, 0, 16)
        .arg(found.byteLength)
        .arg(found.utf16 ? QLatin1Char('u') : QLatin1Char('a'))
        .arg(found.section)
        .arg(found.text.left(16));
}

// GNU strings over the whole file: offset and text of each run.
QMap<quint32, QString> gnuStrings(const QString& path, int minLength, bool utf16)
{
    QStringList arguments{QStringLiteral("-a"), QStringLiteral("-n"), QString::number(minLength), QStringLiteral("-t"),
                          QStringLiteral("x")};
    if (utf16)
        arguments << QStringLiteral("-e") << QStringLiteral("l");
    QProcess strings;
    strings.start(QStringLiteral("x86_64-w64-mingw32-strings"), arguments << path);
    QMap<quint32, QString> runs;
    if (!strings.waitForFinished(60000) || strings.exitCode() != 0)
        return runs;
    const QRegularExpression line(QStringLiteral("^ *([0-9a-f]+) (.*)$"));
    for (const QString& text : QString::fromLatin1(strings.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            runs.insert(match.captured(1).toUInt(nullptr, 16), match.captured(2));
    }
    return runs;
}

} // namespace

class TestStringScan : public QObject {
    Q_OBJECT

private slots:
    void crafted_data();
    void crafted();
    void headersAndCut();
    void againstGnuStrings_data();
    void againstGnuStrings();
};

void TestStringScan::crafted_data()
{
    QTest::addColumn<int>("minLength");
    QTest::addColumn<QStringList>("expected"); // the runs from .text on

    const QStringList one{
        "400 12 a 1 Hello, world",
        "410 5 a 1 ab\tcd",
        "420 3 a 1 xyz",
        "430 10 u 1 Wide!",
        "440 4 a 1 abcd",
        "444 8 u 1 EFGH",
        "5fc 8 a 1 SPANNING",
        "611 4 a 2 1234",
        "620 6 u 2 abc",
        "630 1 a 2 Q",
        "800 1500 a 0 xxxxxxxxxxxxxxxx",
        "ff5 4 a 0 tail",
        "ff9 6 u 0 WXY",
        "fff 1 a 0 Z",
    };
    QTest::newRow("1: single characters, no UTF-16 pieces") << 1 << one;
    QTest::newRow("below 1 is 1") << -3 << one;
    QTest::newRow("3") << 3
                       << QStringList{
                              "400 12 a 1 Hello, world", "410 5 a 1 ab\tcd",
                              "420 3 a 1 xyz",           "430 10 u 1 Wide!",
                              "440 4 a 1 abcd",          "444 8 u 1 EFGH",
                              "5fc 8 a 1 SPANNING",      "611 4 a 2 1234",
                              "620 6 u 2 abc",           "800 1500 a 0 xxxxxxxxxxxxxxxx",
                              "ff5 4 a 0 tail",          "ff9 6 u 0 WXY",
                          };
    // A UTF-16 run too short to list leaves its first character to the
    // ASCII run before it.
    QTest::newRow("4") << 4
                       << QStringList{
                              "400 12 a 1 Hello, world", "410 5 a 1 ab\tcd",
                              "430 10 u 1 Wide!",        "440 4 a 1 abcd",
                              "444 8 u 1 EFGH",          "5fc 8 a 1 SPANNING",
                              "611 4 a 2 1234",          "800 1500 a 0 xxxxxxxxxxxxxxxx",
                              "ff5 5 a 0 tailW",
                          };
    QTest::newRow("5") << 5
                       << QStringList{
                              "400 12 a 1 Hello, world", "410 5 a 1 ab\tcd",   "430 10 u 1 Wide!",
                              "440 5 a 1 abcdE",         "5fc 8 a 1 SPANNING", "800 1500 a 0 xxxxxxxxxxxxxxxx",
                              "ff5 5 a 0 tailW",
                          };
    QTest::newRow("13") << 13 << QStringList{"800 1500 a 0 xxxxxxxxxxxxxxxx"};
}

void TestStringScan::crafted()
{
    QFETCH(int, minLength);
    QFETCH(QStringList, expected);

    const ImagePtr image = imageOf(stringsImage().build());
    QVERIFY(image && image->fileBuffer());
    const StringScan scan = scanStrings(*image, minLength);
    QVERIFY(!scan.truncated);
    QStringList found;
    for (const FoundString& string : scan.strings) {
        if (string.offset >= 0x400)
            found << describe(string);
    }
    QCOMPARE(found, expected);
}

void TestStringScan::headersAndCut()
{
    const PeBuilder builder = stringsImage();
    const ImagePtr image = imageOf(builder.build());
    QVERIFY(image && image->fileBuffer());
    const StringScan scan = scanStrings(*image, 4);
    // The section table's names: in the headers, in no section.
    const auto at = [&](quint32 offset) {
        for (const FoundString& string : scan.strings) {
            if (string.offset == offset)
                return string;
        }
        return FoundString{};
    };
    QCOMPARE(at(quint32(builder.sectionHeaderOffset(0))).text, QStringLiteral(".text"));
    QCOMPARE(at(quint32(builder.sectionHeaderOffset(0))).section, 0);
    // A long run keeps its length, its text is cut.
    const FoundString run = at(0x800);
    QCOMPARE(run.byteLength, 1500u);
    QCOMPARE(run.text, QString(kMaxFoundStringText, QLatin1Char('x')));
}

void TestStringScan::againstGnuStrings_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("hello64.exe") << "hello64.exe";
    QTest::newRow("hello32.exe") << "hello32.exe";
}

// GNU strings finds runs by the same rule (printable ASCII and tab, in
// UTF-16LE each followed by a zero byte), each encoding by itself. The rules
// part only where an ASCII run's last character starts a UTF-16 run (GNU
// lists it in both; the crafted test above covers that), which these
// programs do not hold, so the lists agree whole.
void TestStringScan::againstGnuStrings()
{
    QFETCH(QString, fixture);
    const QString path = fixturePath(fixture);
    const ImagePtr image(new PeImage(path));
    QVERIFY(image->fileBuffer());
    const QMap<quint32, QString> ascii = gnuStrings(path, 6, false);
    const QMap<quint32, QString> wide = gnuStrings(path, 6, true);
    QVERIFY(!ascii.isEmpty() && !wide.isEmpty());

    QMap<quint32, QString> foundAscii;
    QMap<quint32, QString> foundWide;
    const StringScan scan = scanStrings(*image, 6);
    QVERIFY(!scan.truncated);
    for (const FoundString& string : scan.strings) {
        QCOMPARE(string.section, int(image->sectionNumberOfFoa(string.offset)));
        (string.utf16 ? foundWide : foundAscii).insert(string.offset, string.text);
    }
    QCOMPARE(foundWide, wide);
    QCOMPARE(foundAscii, ascii);
}

QTEST_GUILESS_MAIN(TestStringScan)
#include "tst_stringscan.moc"
