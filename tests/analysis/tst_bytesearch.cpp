// The find box's model: patterns as typed, and searches forward, backward
// and counted over the file's bytes, across sections and windows, up to the
// very last byte and no further.

#include "../peimage/edittestsupport.h"
#include "bytesearch.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QtTest>

namespace {

// 1 MiB: two sections, then zeros to the end, so that a backward search
// runs through several of its windows.
constexpr qint64 kFileSize = 0x100000;
// A match that straddles the boundary of the backward search's second and
// third windows from the end (they are 256 KiB wide, counted down from the
// last start of a four-byte pattern).
constexpr qint64 kStraddling = kFileSize - 3 - 2 * 0x40000 - 2;

// Builds the 1 MiB test file. The markers at 0x420 and 0x500 differ only in their second byte, so
// a wildcard there matches both while exact bytes match one; 0x680 holds "Hi!" in UTF-16, 0x700
// six 'A's for overlapping matches, and the last four bytes test the end of the file.
ImagePtr searchImage()
{
    PeBuilder builder;
    builder.clearSections()
        .addSection(".text", 0x1000, 0x200, 0x200, 0x400, PeBuilder::codeCharacteristics)
        .addSection(".data", 0x2000, 0x200, 0x200, 0x600)
        .setFileSize(kFileSize)
        .putBytes(0x420, QByteArray::fromHex("1122334455"))
        .putBytes(0x500, QByteArray::fromHex("1199334466"))
        // The last two bytes of .text and the first two of .data.
        .putBytes(0x5FE, QByteArray::fromHex("DEADBEEF"))
        .putBytes(0x680, QByteArray("H\0i\0!\0", 6))
        .putBytes(0x700, "AAAAAA")
        .putBytes(kStraddling, QByteArray::fromHex("0BADF00D"))
        .putBytes(kFileSize - 4, QByteArray::fromHex("CAFEBABE"));
    return imageOf(builder.build());
}

// "h" hexadecimal, "a" Latin-1 text, "u" UTF-16 text.
std::optional<BytePattern> patternOf(const QString& kind, const QString& text, QString* error = nullptr)
{
    // Any kind other than "a" or "u" is read as hexadecimal.
    if (kind == QLatin1String("a"))
        return asciiPattern(text, error);
    if (kind == QLatin1String("u"))
        return utf16Pattern(text, error);
    return hexPattern(text, error);
}

} // namespace

class TestByteSearch : public QObject {
    Q_OBJECT

private slots:
    void patterns_data();
    void patterns();
    void find_data();
    void find();
    void count_data();
    void count();
};

void TestByteSearch::patterns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // Bytes and mask are compared as lower-case hex; a wildcard byte appears as 00 in the bytes
    // and 00 in the mask, a fixed byte as ff in the mask.
    QTest::addColumn<QByteArray>("bytes"); // hex; empty when refused
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<QString>("error");

    QTest::newRow("pairs") << "h"
                           << "4D5A" << QByteArray("4d5a") << QByteArray("ffff") << QString();
    QTest::newRow("lower case, spaces, wildcard")
        << "h"
        << " 4d 5a ?? 00 " << QByteArray("4d5a0000") << QByteArray("ffff00ff") << QString();
    QTest::newRow("wildcard first and last") << "h"
                                             << "??90??" << QByteArray("009000") << QByteArray("00ff00") << QString();
    // Every refusal below leaves no pattern and sets the exact message the find box shows.
    QTest::newRow("odd digit count") << "h"
                                     << "4D5" << QByteArray() << QByteArray() << "十六进制字节不完整";
    QTest::newRow("space inside a pair") << "h"
                                         << "4 D5A" << QByteArray() << QByteArray() << "十六进制字节不完整";
    QTest::newRow("half a wildcard at the end") << "h"
                                                << "4D ?" << QByteArray() << QByteArray() << "十六进制字节不完整";
    QTest::newRow("not hex") << "h"
                             << "4D 5G" << QByteArray() << QByteArray() << "无效的十六进制字符: G";
    QTest::newRow("wildcard half of a pair") << "h"
                                             << "4?" << QByteArray() << QByteArray() << "无效的十六进制字符: ?";
    QTest::newRow("empty") << "h"
                           << "" << QByteArray() << QByteArray() << "请输入要查找的内容";
    QTest::newRow("spaces only") << "h"
                                 << "   " << QByteArray() << QByteArray() << "请输入要查找的内容";
    // A pattern must fix at least one byte, so wildcards alone are refused.
    QTest::newRow("wildcards only") << "h"
                                    << "?? ??" << QByteArray() << QByteArray() << "至少需要一个确定的字节";

    QTest::newRow("Latin-1 text") << "a"
                                  << "Ab\u00E9" << QByteArray("4162e9") << QByteArray("ffffff") << QString();
    QTest::newRow("text beyond Latin-1") << "a"
                                         << "a\u4E2D" << QByteArray() << QByteArray() << "不是单字节字符: \u4E2D";
    QTest::newRow("empty text") << "a"
                                << "" << QByteArray() << QByteArray() << "请输入要查找的内容";
    // UTF-16 is little-endian: 'A' becomes 41 00 and U+4E2D becomes 2d 4e.
    QTest::newRow("UTF-16 text") << "u"
                                 << "A\u4E2D" << QByteArray("41002d4e") << QByteArray("ffffffff") << QString();
    QTest::newRow("empty UTF-16 text") << "u"
                                       << "" << QByteArray() << QByteArray() << "请输入要查找的内容";
}

void TestByteSearch::patterns()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, mask);
    QFETCH(QString, error);

    // The reason is compared even on success, so a pattern that is accepted must leave it empty.
    QString reason;
    const std::optional<BytePattern> pattern = patternOf(kind, text, &reason);
    QCOMPARE(reason, error);
    QCOMPARE(pattern.has_value(), error.isEmpty());
    if (pattern) {
        QCOMPARE(pattern->bytes.toHex(), bytes);
        QCOMPARE(pattern->mask.toHex(), mask);
    }
}

void TestByteSearch::find_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("forward");
    // Results are file offsets of a match's first byte, -1 for none.
    QTest::addColumn<qint64>("position"); // `from` forward, `before` backward
    QTest::addColumn<qint64>("expected");

    const qint64 end = kFileSize;
    // Forward from the start, the middle and past the ends.
    QTest::newRow("exact") << "h"
                           << "11223344" << true << qint64(0) << qint64(0x420);
    // Forward search includes its start offset itself.
    QTest::newRow("from the match itself") << "h"
                                           << "11223344" << true << qint64(0x420) << qint64(0x420);
    // A negative start acts like 0, finding the "MZ" at the file's first byte.
    QTest::newRow("from a negative offset") << "h"
                                            << "4D5A" << true << qint64(-5) << qint64(0);
    QTest::newRow("from past the end") << "h"
                                       << "CAFEBABE" << true << end + 10 << qint64(-1);
    QTest::newRow("wildcard in the middle") << "h"
                                            << "11 ?? 33 44" << true << qint64(0) << qint64(0x420);
    QTest::newRow("wildcard in the middle, next") << "h"
                                                  << "11 ?? 33 44" << true << qint64(0x421) << qint64(0x500);
    QTest::newRow("wildcards at the start") << "h"
                                            << "?? ?? 33 44 66" << true << qint64(0) << qint64(0x500);
    QTest::newRow("wildcard at the end") << "h"
                                         << "44 55 ??" << true << qint64(0) << qint64(0x423);
    // The only 4D 5A is at offset 0, so the leading wildcard would need a byte before the file: a
    // wildcard still has to lie inside the file.
    QTest::newRow("wildcard before the first byte") << "h"
                                                    << "?? 4D 5A" << true << qint64(0) << qint64(-1);
    QTest::newRow("across a section boundary") << "h"
                                               << "DEADBEEF" << true << qint64(0) << qint64(0x5FE);
    QTest::newRow("no match") << "h"
                              << "12345678" << true << qint64(0) << qint64(-1);
    QTest::newRow("in the last bytes") << "h"
                                       << "CAFEBABE" << true << qint64(0x800) << end - 4;
    // The wildcard after the last four bytes would fall one past the end, so there is no match.
    QTest::newRow("wildcard past the last byte") << "h"
                                                 << "CAFEBABE ??" << true << qint64(0) << qint64(-1);
    QTest::newRow("UTF-16") << "u"
                            << "Hi!" << true << qint64(0) << qint64(0x680);
    // Latin-1 "Hi!" lacks the zero bytes between the characters, so it does not match their UTF-16
    // form.
    QTest::newRow("UTF-16 text is not Latin-1") << "a"
                                                << "Hi!" << true << qint64(0) << qint64(-1);
    // A search from 0x701 finds the match starting there, one byte into the first one.
    QTest::newRow("overlapping") << "a"
                                 << "AAAA" << true << qint64(0x701) << qint64(0x701);

    // Backward: the last match starting before `before`.
    QTest::newRow("back from the end") << "h"
                                       << "11 ?? 33 44" << false << end << qint64(0x500);
    QTest::newRow("back from the middle") << "h"
                                          << "11 ?? 33 44" << false << qint64(0x500) << qint64(0x420);
    // Backward search is strict: a match starting at `before` itself is not returned, while from
    // 0x421 the one at 0x420 is.
    QTest::newRow("back from the first match") << "h"
                                               << "11 ?? 33 44" << false << qint64(0x420) << qint64(-1);
    QTest::newRow("back, one past a match") << "h"
                                            << "11223344" << false << qint64(0x421) << qint64(0x420);
    QTest::newRow("back, in the last bytes") << "h"
                                             << "CAFEBABE" << false << end << end - 4;
    // A `before` past the end acts like the file size.
    QTest::newRow("back from past the end") << "h"
                                            << "CAFEBABE" << false << end + 100 << end - 4;
    // BABE sits in the last two bytes, so the trailing wildcard would need a byte past the end.
    QTest::newRow("back, wildcard past the last byte") << "h"
                                                       << "BABE ??" << false << end << qint64(-1);
    QTest::newRow("back, wildcard at the start") << "h"
                                                 << "?? 5A" << false << qint64(0x400) << qint64(0);
    QTest::newRow("back across a section boundary") << "h"
                                                    << "DEADBEEF" << false << end << qint64(0x5FE);
    // kStraddling is 0x7FFFB: its four bytes run over 0x7FFFD, which lies two 256 KiB windows
    // below kFileSize - 3.
    QTest::newRow("back across search windows") << "h"
                                                << "0BADF00D" << false << end << kStraddling;
    // DE AD BE at 0x5FE matches with the wildcard; searching below kStraddling skips the
    // straddling bytes and reaches it.
    QTest::newRow("back, before a straddling match") << "h"
                                                     << "DE ?? BE" << false << kStraddling << qint64(0x5FE);
    QTest::newRow("back, no match") << "h"
                                    << "12345678" << false << end << qint64(-1);
    QTest::newRow("back from 0") << "h"
                                 << "4D5A" << false << qint64(0) << qint64(-1);
    // Of the starts 0x700, 0x701 and 0x702 in the six 'A's, backward search returns the last.
    QTest::newRow("back, overlapping") << "a"
                                       << "AAAA" << false << end << qint64(0x702);
    QTest::newRow("back, UTF-16") << "u"
                                  << "Hi!" << false << end << qint64(0x680);
}

void TestByteSearch::find()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, forward);
    QFETCH(qint64, position);
    QFETCH(qint64, expected);

    const ImagePtr image = searchImage();
    QVERIFY(image && image->fileBuffer());
    const std::optional<BytePattern> pattern = patternOf(kind, text);
    QVERIFY(pattern);
    // The one `position` column is the start of a forward search and the bound of a backward one.
    const qint64 found = forward ? findForward(*image, *pattern, position) : findBackward(*image, *pattern, position);
    QCOMPARE(found, expected);
}

void TestByteSearch::count_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    // Counting includes overlaps: six 'A's hold three starts of "AAAA" and five of "AA".
    QTest::newRow("overlapping") << "a"
                                 << "AAAA" << qint64(3);
    QTest::newRow("overlapping pairs") << "a"
                                       << "AA" << qint64(5);
    QTest::newRow("overlapping, wildcard") << "h"
                                           << "41 ?? 41" << qint64(4);
    // Both markers match once the second byte is a wildcard.
    QTest::newRow("two with a wildcard") << "h"
                                         << "11 ?? 33 44" << qint64(2);
    QTest::newRow("across a section boundary") << "h"
                                               << "DEADBEEF" << qint64(1);
    QTest::newRow("in the last bytes") << "h"
                                       << "CAFEBABE" << qint64(1);
    QTest::newRow("none") << "h"
                          << "12345678" << qint64(0);
    QTest::newRow("UTF-16") << "u"
                            << "Hi!" << qint64(1);
}

void TestByteSearch::count()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(qint64, expected);

    const ImagePtr image = searchImage();
    QVERIFY(image && image->fileBuffer());
    const std::optional<BytePattern> pattern = patternOf(kind, text);
    QVERIFY(pattern);
    QCOMPARE(countMatches(*image, *pattern), expected);
}

QTEST_GUILESS_MAIN(TestByteSearch)
#include "tst_bytesearch.moc"
