// The memory an image lives in: growing and shrinking it on the heap, in a
// mapping and across the two; a file loaded into it and edited, undone and
// made again to the byte; and a file that another program truncates or
// rewrites while it is open, which must never reach the open image.

#include "../../fuzz/modeldriver.h"
#include "edittestsupport.h"
#include "fixtures.h"
#include "imagebuffer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

Q_DECLARE_METATYPE(QVector<quint64>)

namespace {

constexpr quint64 kMapped = ImageBuffer::kMappedFrom;

// Bytes no edit writes by chance, so that a byte left from a move shows.
QByteArray pattern(qint64 size, int seed)
{
    QByteArray bytes(int(size), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + seed) % 251 + 1);
    return bytes;
}

// hello64.exe followed by an overlay of `overlay` bytes.
QByteArray helloWithOverlay(qint64 overlay)
{
    return readFile(fixturePath("hello64.exe")) + pattern(overlay, 3);
}

// Writes in place, as another program does: the open file keeps its inode.
bool overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool truncateTo(const QString& path, qint64 size)
{
    return QFile(path).resize(size);
}

} // namespace

class TestImageBuffer : public QObject {
    Q_OBJECT
private slots:
    void resizeKeepsBytesAndZeroesTheRest_data();
    void resizeKeepsBytesAndZeroesTheRest();
    void loadedImageEditsAreUndoneAndMadeAgain_data();
    void loadedImageEditsAreUndoneAndMadeAgain();
    void fileChangedOnDiskNeverReachesTheImage_data();
    void fileChangedOnDiskNeverReachesTheImage();
};

void TestImageBuffer::resizeKeepsBytesAndZeroesTheRest_data()
{
    QTest::addColumn<bool>("adopted");
    QTest::addColumn<QVector<quint64>>("sizes");
    // Each size after the first is a resize; every byte is dirtied in
    // between, so whatever a shrink leaves behind must not come back.
    QTest::newRow("heap") << false << QVector<quint64>{4096, 8000, 100, 5000, 1};
    QTest::newRow("heap into a mapping") << false << QVector<quint64>{4096, kMapped + 10, 3, kMapped};
    QTest::newRow("mapping within its room")
        << false << QVector<quint64>{kMapped + 5000, kMapped + 100, kMapped + 4000, kMapped + 4096};
    QTest::newRow("mapping beyond its room")
        << false << QVector<quint64>{kMapped, 3 * kMapped + 1, kMapped / 2, 2 * kMapped};
    QTest::newRow("adopted heap block into a mapping") << true << QVector<quint64>{1000, 999, 2 * kMapped + 7};
}

void TestImageBuffer::resizeKeepsBytesAndZeroesTheRest()
{
    QFETCH(bool, adopted);
    QFETCH(QVector<quint64>, sizes);
    ImageBuffer buffer;
    if (adopted)
        buffer = ImageBuffer::adopt(static_cast<quint8*>(std::calloc(sizes[0], 1)), sizes[0]);
    else
        buffer = ImageBuffer(sizes[0], ImageBuffer::Zeroed);
    QVERIFY(buffer);
    QByteArray expected(int(sizes[0]), '\0');
    for (int step = 0;; ++step) {
        const QByteArray held(reinterpret_cast<const char*>(buffer.data()), int(buffer.size()));
        QVERIFY2(held == expected, qPrintable(QStringLiteral("after step %1").arg(step)));
        // Large buffers grow without copying only as a mapping.
        if (buffer.size() >= kMapped)
            QVERIFY(buffer.isMapped());
        if (step + 1 == sizes.size())
            break;
        expected = pattern(qint64(buffer.size()), step);
        std::memcpy(buffer.data(), expected.constData(), size_t(expected.size()));
        const quint64 next = sizes[step + 1];
        QVERIFY(buffer.resize(next));
        expected = next < quint64(expected.size()) ? expected.left(int(next))
                                                   : expected + QByteArray(int(next) - expected.size(), '\0');
    }
    QVERIFY(!buffer.resize(0));
}

void TestImageBuffer::loadedImageEditsAreUndoneAndMadeAgain_data()
{
    QTest::addColumn<qint64>("overlay");
    const qint64 hello = readFile(fixturePath("hello64.exe")).size();
    QVERIFY(hello > 0 && quint64(hello) < kMapped / 2);
    QTest::newRow("on the heap, grown into a mapping") << qint64(0);
    QTest::newRow("one byte below a mapping") << qint64(kMapped) - hello - 1;
    QTest::newRow("in a mapping") << qint64(kMapped) + 123;
}

void TestImageBuffer::loadedImageEditsAreUndoneAndMadeAgain()
{
    QFETCH(qint64, overlay);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edit.exe"));
    const QByteArray original = helloWithOverlay(overlay);
    QVERIFY(overwrite(path, original));
    PeImage image(path);
    QCOMPARE(bytesOf(image), original);
    image.setKeepsEditRecords(true);

    const std::vector<std::function<EditResult(PeImage&)>> edits = {
        [](PeImage& i) { return i.addSection(".a", 0x1000); },
        [](PeImage& i) { return i.addImport("sayhi64.dll", {ImportEntry::byName("SayHi")}); },
        [](PeImage& i) { return i.addSection(".big", quint32(kMapped)); },
        [](PeImage& i) { return i.mergeSections(); },
        [](PeImage& i) { return i.addSection(".last", 0x200); },
    };
    QVector<QByteArray> states{original};
    std::vector<std::unique_ptr<EditRecord>> records;
    for (size_t i = 0; i < edits.size(); ++i) {
        const EditResult result = edits[i](image);
        QVERIFY2(result, qPrintable(QStringLiteral("edit %1: %2").arg(i).arg(result.reason())));
        records.push_back(image.takeLastEdit());
        QVERIFY(records.back());
        states << bytesOf(image);
        QV_VERIFY_LAYOUT(states.last());
    }
    for (int i = int(records.size()) - 1; i >= 0; --i) {
        image.undoEdit(*records[size_t(i)]);
        QVERIFY2(bytesOf(image) == states[i], qPrintable(QStringLiteral("after undoing edit %1").arg(i)));
    }
    for (size_t i = 0; i < records.size(); ++i) {
        QVERIFY(image.redoEdit(*records[i]));
        QVERIFY2(bytesOf(image) == states[int(i) + 1], qPrintable(QStringLiteral("after redoing edit %1").arg(i)));
    }
    image.undoEdit(*records.back());
    QCOMPARE(bytesOf(image), states[states.size() - 2]);
}

void TestImageBuffer::fileChangedOnDiskNeverReachesTheImage_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<qint64>("newSize"); // -1: rewritten with other bytes of the same length
    for (const qint64 overlay : {qint64(0), qint64(kMapped)}) {
        const QByteArray original = helloWithOverlay(overlay);
        const char* kind = overlay == 0 ? "heap" : "mapping";
        QTest::addRow("%s, truncated to 0", kind) << original << qint64(0);
        QTest::addRow("%s, truncated to half", kind) << original << qint64(original.size() / 2);
        QTest::addRow("%s, rewritten", kind) << original << qint64(-1);
    }
}

// Were the file mapped, even privately, a truncation would take the pages
// away (those already copied on write too) and the next read would raise
// SIGBUS; a rewrite would show through the pages not yet copied.
void TestImageBuffer::fileChangedOnDiskNeverReachesTheImage()
{
    QFETCH(QByteArray, original);
    QFETCH(qint64, newSize);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("open.exe"));
    QVERIFY(overwrite(path, original));
    PeImage image(path);
    QVERIFY(image.fileBuffer());
    image.setKeepsEditRecords(true);

    if (newSize < 0) {
        QByteArray other = original;
        for (char& byte : other)
            byte = char(~byte);
        QVERIFY(overwrite(path, other));
    } else {
        QVERIFY(truncateTo(path, newSize));
    }

    walkAll(image);
    QCOMPARE(bytesOf(image), original);
    QByteArray expected = original;
    expected.replace(2, 2, QByteArray("\x34\x12", 2));
    QVERIFY(image.writeBytes(2, QByteArray("\x34\x12", 2), QStringLiteral("e_cblp")));
    QVERIFY(image.addSection(".disk", 0x200));
    walkAll(image);
    const std::unique_ptr<EditRecord> added = image.takeLastEdit();
    QVERIFY(added);
    image.undoEdit(*added);
    QCOMPARE(bytesOf(image), expected);

    const QString saved = dir.filePath(QStringLiteral("saved.exe"));
    QVERIFY(image.save(saved));
    QCOMPARE(readFile(saved), expected);
}

QTEST_GUILESS_MAIN(TestImageBuffer)
#include "tst_imagebuffer.moc"
