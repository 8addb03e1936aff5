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
// a padding entry and, in PE32+, a DIR64 entry at 0x40; then a closing block.
PeBuilder relocated(PeBuilder::Format format, quint64 base)
{
    PeBuilder builder(format);
    builder.setImageBase(base).clearSections().addSection(".text", 0x1000, 0x400, 0x400, 0x400,
                                                          PeBuilder::codeCharacteristics);
    const quint16 dir64 = format == PeBuilder::Format::Pe32Plus ? 0xA040 : 0x0000;
    const QByteArray first = le32(0x1000) + le32(8 + 5 * 2) + entries({0x3010, 0x3020, dir64, 0x0000, 0x3050});
    builder.putRva32(0x1010, quint32(base) + 0x1234)
        .putRva32(0x1020, quint32(base) + 0x2000)
        .putRva64(0x1040, base + 0x3000)
        .putRva32(0x1050, 0xFFFFFFF0)
        .putBytesAtRva(0x1300, first + QByteArray(8, '\0'))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1300, quint32(first.size()));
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
    void refusesWhatCannotBeAppliedWhole_data();
    void refusesWhatCannotBeAppliedWhole();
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

    // Nothing else changed: the padding entries and the table stay as they were.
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

void TestRebase::refusesWhatCannotBeAppliedWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("newBase");
    QTest::addColumn<QString>("reason");
    const auto pe32 = [] { return relocated(PeBuilder::Format::Pe32, 0x01000000); };
    const QString target = QStringLiteral("重定位目标不在文件数据中");
    const QString malformed = QStringLiteral("重定位块格式错误");
    const QString base = QStringLiteral("新基址必须非0、是64KB的整数倍且映像不超出地址空间");

    QTest::newRow("no relocations") << PeBuilder().build() << quint64(0x10000000) << "没有重定位表";
    // The loader would apply every other entry: all or nothing.
    const QByteArray second = le32(0x5000) + le32(8 + 2 * 2) + entries({0x3000, 0x3008});
    QTest::newRow("a page in no section") << pe32()
                                                 .putBytesAtRva(0x1312, second + QByteArray(8, '\0'))
                                                 .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1300, 0x12 + 12)
                                                 .build()
                                          << quint64(0x10000000) << target;
    QTest::newRow("DIR64 in PE32") << pe32().putRva16(0x130C, 0xA040).build() << quint64(0x10000000)
                                   << "含无法修正的重定位类型";
    QTest::newRow("SizeOfBlock 0") << pe32().putRva32(0x1304, 0).build() << quint64(0x10000000) << malformed;
    QTest::newRow("odd SizeOfBlock") << pe32().putRva32(0x1304, 19).build() << quint64(0x10000000) << malformed;
    QTest::newRow("block past the end of the file")
        << pe32().putRva32(0x1304, 0x10000).setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1300, 0x10000).build()
        << quint64(0x10000000) << malformed;
    // A HIGHLOW entry for the last two bytes of the raw data, and a DIR64 one
    // for the last four: neither value lies wholly inside the file.
    PeBuilder atTheEnd(PeBuilder::Format::Pe32Plus);
    atTheEnd.putBytesAtRva(0x1100, le32(0x1000) + le32(12) + entries({0x31FE, 0xA1FC}))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1100, 12)
        .putBytes(0x5FC, QByteArray("\x11\x22\x33\x44", 4));
    QTest::newRow("targets at the end of the file") << atTheEnd.build() << Q_UINT64_C(0x150000000) << target;
    QTest::newRow("base 0") << pe32().build() << quint64(0) << base;
    QTest::newRow("base not a multiple of 64 KiB") << pe32().build() << quint64(0x10001000) << base;
    QTest::newRow("PE32 image past 4 GiB") << pe32().setSizeOfImage(0x20000).build() << quint64(0xFFFF0000) << base;
    QTest::newRow("PE32 base past 32 bits") << pe32().build() << Q_UINT64_C(0x100000000) << base;
}

void TestRebase::refusesWhatCannotBeAppliedWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, newBase);
    QFETCH(QString, reason);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer);
    const EditResult result = image->rebase(newBase);
    QVERIFY(!result);
    QCOMPARE(result.reason(), reason);
    QCOMPARE(bytesOf(*image), bytes);
}

QTEST_APPLESS_MAIN(TestRebase)
#include "tst_rebase.moc"
