// Rebasing: which relocation targets change, by how much, and ImageBase.

#include "edittestsupport.h"
#include "pebuilder.h"

#include <QtTest>

namespace {

QByteArray entries(std::initializer_list<quint16> values)
{
    QByteArray bytes;
    for (quint16 value : values) {
        bytes += char(value & 0xFF);
        bytes += char(value >> 8);
    }
    return bytes;
}

// .text at 0x1000 (raw 0x400 at 0x400) holds the targets. The table at RVA
// 0x1300: a block for page 0x1000 with HIGHLOW entries at 0x10, 0x20 and 0x50,
// a DIR64 entry at 0x40 and a padding entry; a block for page 0x5000, which
// lies in no section; then a closing block.
PeBuilder relocated(PeBuilder::Format format, quint64 base)
{
    PeBuilder builder(format);
    builder.setImageBase(base).clearSections().addSection(".text", 0x1000, 0x400, 0x400, 0x400,
                                                          PeBuilder::codeCharacteristics);
    const QByteArray first = le32(0x1000) + le32(8 + 5 * 2) + entries({0x3010, 0x3020, 0xA040, 0x0000, 0x3050});
    const QByteArray second = le32(0x5000) + le32(8 + 2 * 2) + entries({0x3000, 0xA008});
    builder.putRva32(0x1010, quint32(base) + 0x1234)
        .putRva32(0x1020, quint32(base) + 0x2000)
        .putRva64(0x1040, base + 0x3000)
        .putRva32(0x1050, 0xFFFFFFF0)
        .putBytesAtRva(0x1300, first + second + QByteArray(8, '\0'))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1300, quint32(first.size() + second.size()));
    return builder;
}

} // namespace

class TestRebase : public QObject {
    Q_OBJECT
private slots:
    void rebasePe32();
    void rebasePe32Plus_data();
    void rebasePe32Plus();
    void sameBaseChangesNothing_data();
    void sameBaseChangesNothing();
    void rebaseTwiceEqualsOnce();
    void emptyFirstBlockStillSetsBase();
    void withoutRelocationsFails();
    void targetAtTheEndOfTheFileIsSkipped();
};

void TestRebase::rebasePe32()
{
    const QByteArray before = relocated(PeBuilder::Format::Pe32, 0x01000000).build();
    ImagePtr image = imageOf(before);
    const BufferWatch watch = image->watch();

    QTest::ignoreMessage(QtDebugMsg, "原来的地址   1001234");
    QTest::ignoreMessage(QtDebugMsg, "修改后的地址 10001234");
    QTest::ignoreMessage(QtDebugMsg, "原来的地址   1002000");
    QTest::ignoreMessage(QtDebugMsg, "修改后的地址 10002000");
    QTest::ignoreMessage(QtDebugMsg, "原来的地址   fffffff0");
    QTest::ignoreMessage(QtDebugMsg, "修改后的地址 efffff0");
    QVERIFY(image->rebase(0x10000000));
    QVERIFY(!watch.isLive());
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    QCOMPARE(image->imageBase(), quint64(0x10000000));
    QCOMPARE(u32At(after, 0x410), 0x10001234u);
    QCOMPARE(u32At(after, 0x420), 0x10002000u);
    QCOMPARE(u32At(after, 0x450), 0x0EFFFFF0u);

    // Nothing else changed: DIR64 entries are not applied in PE32, targets in
    // no section are skipped, and the table stays as it was.
    QByteArray expected = before;
    expected.replace(0x410, 4, le32(0x10001234));
    expected.replace(0x420, 4, le32(0x10002000));
    expected.replace(0x450, 4, le32(0x0EFFFFF0));
    expected.replace(int(PeBuilder().optionalHeaderOffset()) + 28, 4, le32(0x10000000));
    QCOMPARE(after, expected);
}

void TestRebase::rebasePe32Plus_data()
{
    QTest::addColumn<quint64>("newBase");
    QTest::addColumn<quint64>("dir64Delta");
    QTest::addColumn<quint32>("highLowDelta");
    QTest::newRow("high half only") << Q_UINT64_C(0x240000000) << Q_UINT64_C(0x100000000) << 0u;
    QTest::newRow("both halves") << Q_UINT64_C(0x150010000) << Q_UINT64_C(0x10010000) << 0x10010000u;
    QTest::newRow("downwards") << Q_UINT64_C(0x10000) << Q_UINT64_C(0xFFFFFFFEC0010000) << 0xC0010000u;
}

void TestRebase::rebasePe32Plus()
{
    QFETCH(quint64, newBase);
    QFETCH(quint64, dir64Delta);
    QFETCH(quint32, highLowDelta);
    const quint64 base = Q_UINT64_C(0x140000000);
    const PeBuilder builder = relocated(PeBuilder::Format::Pe32Plus, base);
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);

    QVERIFY(image->rebase(newBase));
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    QCOMPARE(image->imageBase(), newBase);
    QCOMPARE(u64At(after, 0x440), base + 0x3000 + dir64Delta);
    QCOMPARE(u32At(after, 0x410), quint32(base) + 0x1234 + highLowDelta);
    QCOMPARE(u32At(after, 0x420), quint32(base) + 0x2000 + highLowDelta);
    QCOMPARE(after.mid(0x700, 0x30), before.mid(0x700, 0x30));
}

void TestRebase::sameBaseChangesNothing_data()
{
    QTest::addColumn<PeBuilder::Format>("format");
    QTest::addColumn<quint64>("base");
    QTest::newRow("pe32") << PeBuilder::Format::Pe32 << quint64(0x01000000);
    QTest::newRow("pe32+") << PeBuilder::Format::Pe32Plus << Q_UINT64_C(0x140000000);
}

void TestRebase::sameBaseChangesNothing()
{
    QFETCH(PeBuilder::Format, format);
    QFETCH(quint64, base);
    const QByteArray before = relocated(format, base).build();
    ImagePtr image = imageOf(before);
    const BufferWatch watch = image->watch();
    QVERIFY(image->rebase(base));
    QCOMPARE(bytesOf(*image), before);
    QVERIFY(watch.isLive());
}

Q_DECLARE_METATYPE(PeBuilder::Format)

void TestRebase::rebaseTwiceEqualsOnce()
{
    for (const auto format : {PeBuilder::Format::Pe32, PeBuilder::Format::Pe32Plus}) {
        const QByteArray before = relocated(format, 0x01000000).build();
        ImagePtr twice = imageOf(before);
        ImagePtr once = imageOf(before);
        QVERIFY(twice->rebase(0x20000000));
        QVERIFY(twice->rebase(0x00400000));
        QVERIFY(once->rebase(0x00400000));
        QCOMPARE(bytesOf(*twice), bytesOf(*once));
    }
}

void TestRebase::emptyFirstBlockStillSetsBase()
{
    PeBuilder builder = relocated(PeBuilder::Format::Pe32, 0x01000000);
    builder.putRva32(0x1304, 0);
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);
    QVERIFY(image->rebase(0x10000000));
    QCOMPARE(image->imageBase(), quint64(0x10000000));
    QByteArray expected = before;
    expected.replace(int(builder.optionalHeaderOffset()) + 28, 4, le32(0x10000000));
    QCOMPARE(bytesOf(*image), expected);
}

void TestRebase::withoutRelocationsFails()
{
    const QByteArray before = PeBuilder().build();
    ImagePtr image = imageOf(before);
    QVERIFY(!image->rebase(0x10000000));
    QCOMPARE(bytesOf(*image), before);
}

void TestRebase::targetAtTheEndOfTheFileIsSkipped()
{
    // A HIGHLOW entry for the last two bytes of the raw data, and a DIR64 one
    // for the last four: neither value lies wholly inside the file.
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.putBytesAtRva(0x1100, le32(0x1000) + le32(12) + entries({0x31FE, 0xA1FC}))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1100, 12)
        .putBytes(0x5FC, QByteArray("\x11\x22\x33\x44", 4));
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);
    QVERIFY(image->rebase(0x150000000));
    QCOMPARE(bytesOf(*image).right(0x100), before.right(0x100));
}

QTEST_APPLESS_MAIN(TestRebase)
#include "tst_rebase.moc"
