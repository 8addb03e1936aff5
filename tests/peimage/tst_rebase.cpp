// Rebasing: which relocation targets change, by how much, and ImageBase;
// which bases the loader can place the image at, proven by wine.

#include "edittestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "winerunner.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Packs each relocation entry as two little-endian bytes, so 0x3010 becomes 0x10 then 0x30. The
// top four bits are the type (3 HIGHLOW, 0xA DIR64, 0 padding) and the low twelve are the offset
// within the block's page.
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
    // PE32 gets a padding entry in this slot instead, so both formats keep five entries and the
    // same SizeOfBlock of 8 + 5 * 2 = 18.
    const quint16 dir64 = format == PeBuilder::Format::Pe32Plus ? 0xA040 : 0x0000;
    const QByteArray first = le32(0x1000) + le32(8 + 5 * 2) + entries({0x3010, 0x3020, dir64, 0x0000, 0x3050});
    // With base 0x01000000 the targets read 0x01001234 and 0x01002000. 0xFFFFFFF0 is far from the
    // base, so the rebase must wrap it modulo 2^32. The eight zero bytes after the table are the
    // closing block, outside the size the data directory declares. In PE32 the value at 0x1040 is
    // written but no entry names it.
    builder.putRva32(0x1010, quint32(base) + 0x1234)
        .putRva32(0x1020, quint32(base) + 0x2000)
        .putRva64(0x1040, base + 0x3000)
        .putRva32(0x1050, 0xFFFFFFF0)
        .putBytesAtRva(0x1300, first + QByteArray(8, '\0'))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1300, quint32(first.size()));
    return builder;
}

// A PE32+ whose only relocation is a DIR64 entry at 0x1040, between two
// padding entries: no 32-bit address ties it to its 4 GiB.
PeBuilder relocated64(quint64 base)
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.setImageBase(base).clearSections().addSection(".text", 0x1000, 0x400, 0x400, 0x400,
                                                          PeBuilder::codeCharacteristics);
    // 0x0123 has type 0, so it is padding despite its nonzero offset. SizeOfBlock is 8 + 3 * 2 =
    // 14.
    const QByteArray block = le32(0x1000) + le32(8 + 3 * 2) + entries({0x0000, 0xA040, 0x0123});
    builder.putRva64(0x1040, base + 0x3000)
        .putBytesAtRva(0x1300, block + QByteArray(8, '\0'))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1300, quint32(block.size()));
    return builder;
}

// The image made 0x20000 bytes long in memory by a section without raw data.
PeBuilder& spanning128KiB(PeBuilder& builder)
{
    // RVA 0x2000 plus 0x1E000 ends at 0x20000, with no raw size or pointer. The flags are
    // uninitialized data, readable and writable. The bases in the rows below rely on this 0x20000
    // span.
    return builder.addSection(".bss", 0x2000, 0x1E000, 0, 0, 0xC0000080);
}

// These reasons are compared verbatim with what rebase returns, so they must match its text
// character for character.
const char* const beyond32 =
    "映像超出用户地址空间: 未设置LARGE_ADDRESS_AWARE的32位映像，基址+SizeOfImage不能超过0x7FFF0000";
const char* const beyond32Large = "映像超出用户地址空间: 32位映像的基址+SizeOfImage不能超过0xFFFF0000";
const char* const beyond64 = "映像超出用户地址空间: 基址+SizeOfImage不能超过0x7FFFFFFF0000";
const char* const overShared = "映像不能覆盖0x7FFE0000-0x7FFEFFFF(每个进程的系统共享数据页)";
const char* const highLowHighHalf =
    "含32位(HIGHLOW)重定位的PE32+映像只能在地址高32位不变的范围内更换基址: 加载器只加上差值的低32位";

// These are the upper bound for PE32+ placement and the start of the shared data page, used to
// compute the highest bases accepted under wine.
constexpr quint64 kUserSpaceEnd64 = Q_UINT64_C(0x7FFFFFFF0000);
constexpr quint64 kSharedDataStart = 0x7FFE0000;

} // namespace

// Each _data slot fills the rows of the slot with the same name without the suffix. QtTest runs
// the slots in declaration order.
class TestRebase : public QObject {
    Q_OBJECT
private slots:
    void rebasePe32();
    void rebasePe32Plus_data();
    void rebasePe32Plus();
    void baseWithinTheUserAddressSpace_data();
    void baseWithinTheUserAddressSpace();
    void highLowInPe32PlusKeepsItsHighHalf_data();
    void highLowInPe32PlusKeepsItsHighHalf();
    void extremeBasesRunUnderWine_data();
    void extremeBasesRunUnderWine();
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
    // The watch is taken before the edit. A rebase that writes bytes makes it not live; one that
    // writes nothing leaves it live.
    const BufferWatch watch = image->watch();

    // Turns the debug category on so rebase logs each target. Every ignoreMessage must then be
    // received or the test fails, so exactly these three pairs of old and new values must be
    // logged, in lower-case hex without leading zeros.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "原来的地址   1001234");
    QTest::ignoreMessage(QtDebugMsg, "修改后的地址 10001234");
    QTest::ignoreMessage(QtDebugMsg, "原来的地址   1002000");
    QTest::ignoreMessage(QtDebugMsg, "修改后的地址 10002000");
    QTest::ignoreMessage(QtDebugMsg, "原来的地址   fffffff0");
    QTest::ignoreMessage(QtDebugMsg, "修改后的地址 efffff0");
    // The delta is 0x10000000 - 0x01000000 = 0x0F000000. So 0x01001234 becomes 0x10001234, and
    // 0xFFFFFFF0 + 0x0F000000 wraps to 0x0EFFFFF0.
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
    // ImageBase of a PE32 optional header is the 4-byte field at offset 28. Comparing the whole
    // file then proves the padding entries, the unused value at 0x1040 and the table were left
    // alone.
    expected.replace(int(PeBuilder().optionalHeaderOffset()) + 28, 4, le32(0x10000000));
    QCOMPARE(after, expected);
}

void TestRebase::rebasePe32Plus_data()
{
    QTest::addColumn<bool>("highLow");
    QTest::addColumn<quint64>("newBase");
    QTest::addColumn<quint64>("dir64Delta");
    QTest::addColumn<quint32>("highLowDelta");
    // A new high half takes an image without 32-bit addresses.
    QTest::newRow("high half only") << false << Q_UINT64_C(0x240000000) << Q_UINT64_C(0x100000000) << 0u;
    // From 0x140000000 to 0x150010000 the high half stays 1, so HIGHLOW entries are allowed and
    // both deltas are 0x10010000.
    QTest::newRow("both halves") << true << Q_UINT64_C(0x150010000) << Q_UINT64_C(0x10010000) << 0x10010000u;
    // 0x10000 - 0x140000000 wraps to 0xFFFFFFFEC0010000. Added to 0x140003000, it wraps back to
    // 0x13000.
    QTest::newRow("downwards") << false << Q_UINT64_C(0x10000) << Q_UINT64_C(0xFFFFFFFEC0010000) << 0u;
}

void TestRebase::rebasePe32Plus()
{
    QFETCH(bool, highLow);
    QFETCH(quint64, newBase);
    QFETCH(quint64, dir64Delta);
    QFETCH(quint32, highLowDelta);
    const quint64 base = Q_UINT64_C(0x140000000);
    // Only the "both halves" row uses the image with HIGHLOW entries. The others use relocated64,
    // whose only target is DIR64.
    const PeBuilder builder = highLow ? relocated(PeBuilder::Format::Pe32Plus, base) : relocated64(base);
    const QByteArray before = builder.build();
    ImagePtr image = imageOf(before);

    QVERIFY(image->rebase(newBase));
    const QByteArray after = bytesOf(*image);
    QV_VERIFY_LAYOUT(after);
    QCOMPARE(image->imageBase(), newBase);
    // RVA 0x1040 lies at file offset 0x440 because .text starts at RVA 0x1000 and raw offset
    // 0x400. The quint64 sum wraps modulo 2^64 just as the rebased value does.
    QCOMPARE(u64At(after, 0x440), base + 0x3000 + dir64Delta);
    if (highLow) {
        QCOMPARE(u32At(after, 0x410), quint32(base) + 0x1234 + highLowDelta);
        QCOMPARE(u32At(after, 0x420), quint32(base) + 0x2000 + highLowDelta);
    }
    // File offset 0x700 is RVA 0x1300, so the relocation table and its closing block must come
    // through unchanged.
    QCOMPARE(after.mid(0x700, 0x30), before.mid(0x700, 0x30));
}

// The loader places an image only inside the user address space and off the
// shared data page at 0x7FFE0000: a PE32 without LARGE_ADDRESS_AWARE below
// 0x7FFF0000, with it below 0xFFFF0000, a PE32+ below 0x7FFFFFFF0000.
void TestRebase::baseWithinTheUserAddressSpace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("newBase");
    QTest::addColumn<QString>("reason"); // empty: accepted
    // Characteristics 0x0102 and 0x0122 differ only in 0x0020, the LARGE_ADDRESS_AWARE flag. Both
    // images span 0x20000 bytes.
    const auto pe32 = [](bool largeAddressAware) {
        PeBuilder builder = relocated(PeBuilder::Format::Pe32, 0x01000000);
        return spanning128KiB(builder).setFileCharacteristics(largeAddressAware ? 0x0122 : 0x0102).build();
    };
    const QByteArray small = pe32(false);
    const QByteArray large = pe32(true);
    PeBuilder builder64 = relocated64(Q_UINT64_C(0x140000000));
    const QByteArray pe64 = spanning128KiB(builder64).build();
    const auto row = [](const char* tag, const QByteArray& bytes, quint64 base, const char* reason) {
        QTest::newRow(tag) << bytes << base << QString::fromUtf8(reason);
    };

    row("PE32 at the lowest base", small, 0x10000, "");
    // 0x7FFC0000 + 0x20000 ends exactly at 0x7FFE0000, so the image touches the shared page
    // without covering it. 0x7FFD0000 covers the page's first 64 KiB.
    row("PE32 up to the shared page", small, 0x7FFC0000, "");
    row("PE32 over the shared page", small, 0x7FFD0000, overShared);
    // This base also covers the shared page, yet the expected reason is the address-space limit,
    // since 0x7FFE0000 + 0x20000 = 0x80000000 > 0x7FFF0000.
    row("PE32 past 0x7FFF0000", small, 0x7FFE0000, beyond32);
    row("PE32 at 2 GiB", small, 0x80000000, beyond32);
    row("PE32 past 2 GiB, large address aware", large, 0x80000000, "");
    // 0xFFFD0000 + 0x20000 = 0xFFFF0000 equals the limit and so is accepted. One step of 64 KiB
    // more is refused.
    row("PE32 up to 0xFFFF0000, large address aware", large, 0xFFFD0000, "");
    row("PE32 past 0xFFFF0000, large address aware", large, 0xFFFE0000, beyond32Large);
    row("PE32 over the shared page, large address aware", large, 0x7FFD0000, overShared);

    row("PE32+ at the lowest base", pe64, 0x10000, "");
    row("PE32+ up to the shared page", pe64, 0x7FFC0000, "");
    row("PE32+ over the shared page", pe64, 0x7FFD0000, overShared);
    row("PE32+ right after the shared page", pe64, 0x7FFF0000, "");
    // This image ends exactly at 0x7FFFFFFF0000.
    row("PE32+ up to 0x7FFFFFFF0000", pe64, Q_UINT64_C(0x7FFFFFFD0000), "");
    row("PE32+ past 0x7FFFFFFF0000", pe64, Q_UINT64_C(0x7FFFFFFE0000), beyond64);
    row("PE32+ at 128 TiB", pe64, Q_UINT64_C(0x800000000000), beyond64);
    row("PE32+ in the kernel's half", pe64, Q_UINT64_C(0xFFFF800000000000), beyond64);
    // Base plus 0x20000 overflows 64 bits, which yields the general base reason rather than
    // beyond64.
    row("PE32+ past 2^64", pe64, Q_UINT64_C(0xFFFFFFFFFFFF0000), "新基址必须非0、是64KB的整数倍且映像不超出地址空间");
}

void TestRebase::baseWithinTheUserAddressSpace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, newBase);
    QFETCH(QString, reason);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    // Silences the per-target debug lines during rebase. The empty rule string afterwards restores
    // default filtering.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=false"));
    const EditResult result = image->rebase(newBase);
    QLoggingCategory::setFilterRules(QString());
    if (!reason.isEmpty()) {
        QVERIFY(!result);
        QCOMPARE(result.reason(), reason);
        // A refused rebase leaves every byte as it was.
        QCOMPARE(bytesOf(*image), bytes);
        return;
    }
    QVERIFY2(result, qPrintable(result.reason()));
    QCOMPARE(image->imageBase(), newBase);
    QV_VERIFY_LAYOUT(bytesOf(*image));
}

// A HIGHLOW entry of a PE32+ holds the low half of an address, and the loader
// adds only the low half of the delta to it: a base that keeps the high half
// of every address of the image is applied, any other is refused.
void TestRebase::highLowInPe32PlusKeepsItsHighHalf_data()
{
    QTest::addColumn<quint64>("oldBase");
    QTest::addColumn<quint64>("newBase");
    QTest::addColumn<bool>("accepted");
    // The image spans 0x20000 bytes, so an accepted base keeps both its first and last byte in the
    // old base's 4 GiB. Here 0x170000000 through 0x17001FFFF all have high half 1.
    QTest::newRow("upwards in the same 4 GiB") << Q_UINT64_C(0x140000000) << Q_UINT64_C(0x170000000) << true;
    QTest::newRow("downwards in the same 4 GiB") << Q_UINT64_C(0x150000000) << Q_UINT64_C(0x100010000) << true;
    QTest::newRow("below 4 GiB") << quint64(0x01000000) << quint64(0x7FFC0000) << true;
    // The high half would change from 1 to 2.
    QTest::newRow("to the next 4 GiB") << Q_UINT64_C(0x140000000) << Q_UINT64_C(0x240000000) << false;
    QTest::newRow("from above 4 GiB to below") << Q_UINT64_C(0x140000000) << quint64(0x10000000) << false;
    QTest::newRow("from below 4 GiB to above") << quint64(0x01000000) << Q_UINT64_C(0x100000000) << false;
    // The last bytes of the image would lie in the next 4 GiB.
    QTest::newRow("across a 4 GiB line") << Q_UINT64_C(0x140000000) << Q_UINT64_C(0x1FFFF0000) << false;
}

void TestRebase::highLowInPe32PlusKeepsItsHighHalf()
{
    QFETCH(quint64, oldBase);
    QFETCH(quint64, newBase);
    QFETCH(bool, accepted);
    PeBuilder builder = relocated(PeBuilder::Format::Pe32Plus, oldBase);
    const QByteArray before = spanning128KiB(builder).build();
    ImagePtr image = imageOf(before);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=false"));
    const EditResult result = image->rebase(newBase);
    QLoggingCategory::setFilterRules(QString());
    if (!accepted) {
        QVERIFY(!result);
        QCOMPARE(result.reason(), QString::fromUtf8(highLowHighHalf));
        QCOMPARE(bytesOf(*image), before);
        return;
    }
    QVERIFY2(result, qPrintable(result.reason()));
    const QByteArray after = bytesOf(*image);
    // This is the low-half delta modulo 2^32. For the downwards row, 0x00010000 - 0x50000000 wraps
    // to 0xB0010000, and 0x50001234 + 0xB0010000 truncates to 0x00011234, the low half of the new
    // base plus 0x1234.
    const quint32 delta32 = quint32(newBase) - quint32(oldBase);
    QCOMPARE(u32At(after, 0x410), quint32(oldBase) + 0x1234 + delta32);
    QCOMPARE(u32At(after, 0x420), quint32(oldBase) + 0x2000 + delta32);
    // The DIR64 target receives the full 64-bit new base.
    QCOMPARE(u64At(after, 0x440), newBase + 0x3000);
    QV_VERIFY_LAYOUT(after);
}

// hello64.exe rebased to the lowest base, the highest below the shared data
// page and the highest of all still runs and prints what it printed; one
// step of 64 KiB higher is refused.
void TestRebase::extremeBasesRunUnderWine_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("lowest") << "lowest";
    QTest::newRow("highest below the shared page") << "shared";
    QTest::newRow("highest") << "highest";
}

void TestRebase::extremeBasesRunUnderWine()
{
    QFETCH(QString, where);
    QVERIFY2(wineAvailable(), "wine is needed to judge the rebased program");
    const QByteArray original = readFile(fixturePath(QStringLiteral("hello64.exe")));
    ImagePtr image = imageOf(original);
    QVERIFY(image->fileBuffer());
    const quint64 size = image->sizeOfImage();
    // Bases must be multiples of 64 KiB.
    const quint64 granule = 0x10000;
    const quint64 limit = where == QLatin1String("shared") ? kSharedDataStart : kUserSpaceEnd64;
    // Picks the highest aligned base whose image still ends at or below the limit. For example,
    // with a size of 0x25000 and the shared-page limit, 0x7FFE0000 - 0x25000 = 0x7FFBB000 rounds
    // down to 0x7FFB0000.
    const quint64 base = where == QLatin1String("lowest") ? granule : (limit - size) & ~(granule - 1);

    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=false"));
    // One granule higher the image would cross the limit, so that rebase must fail and leave a
    // separate copy unchanged. The lowest row skips this check.
    if (where != QLatin1String("lowest")) {
        ImagePtr higher = imageOf(original);
        const EditResult refused = higher->rebase(base + granule);
        QVERIFY(!refused);
        QCOMPARE(bytesOf(*higher), original);
    }
    const EditResult result = image->rebase(base);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY2(result, qPrintable(result.reason()));
    QCOMPARE(image->imageBase(), base);
    const QByteArray rebased = bytesOf(*image);
    QV_VERIFY_LAYOUT(rebased);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString originalPath = QDir(folder.path()).filePath(QStringLiteral("original.exe"));
    const QString rebasedPath = QDir(folder.path()).filePath(QStringLiteral("rebased.exe"));
    QVERIFY(writeFile(originalPath, original));
    QVERIFY(writeFile(rebasedPath, rebased));
    // The original run is the baseline: it must start, exit with 0 and print something. Only then
    // does equal output after the rebase show the rebased program ran.
    const WineResult before = runUnderWine(originalPath);
    QVERIFY2(before.started && before.exitCode == 0 && !before.output.isEmpty(), qPrintable(before.output));
    const WineResult after = runUnderWine(rebasedPath);
    QVERIFY(after.started);
    QCOMPARE(after.output, before.output);
    QCOMPARE(after.exitCode, 0);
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
    // Rebasing to the current base succeeds with a zero delta. Identical bytes and a live watch
    // show nothing was written.
    QVERIFY(image->rebase(base));
    QCOMPARE(bytesOf(*image), before);
    QVERIFY(watch.isLive());
}

// Registers PeBuilder::Format with Qt's meta-type system so it can be a QTest column and be
// fetched.
Q_DECLARE_METATYPE(PeBuilder::Format)

void TestRebase::rebaseTwiceEqualsOnce()
{
    // Both formats start at 0x01000000 and stay below 4 GiB, so PE32+ HIGHLOW entries are allowed.
    // Going up to 0x20000000 and then down to 0x00400000 must give the same bytes as one step,
    // including the wrapped 0xFFFFFFF0 value.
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

    // The default builder sets no base relocation directory.
    QTest::newRow("no relocations") << PeBuilder().build() << quint64(0x10000000) << "没有重定位表";
    // The loader would apply every other entry: all or nothing.
    const QByteArray second = le32(0x5000) + le32(8 + 2 * 2) + entries({0x3000, 0x3008});
    // The second block starts at 0x1312, right after the 18-byte first block, and the declared
    // size 0x12 + 12 covers both. Its page 0x5000 lies in no section, so the valid first block
    // must not be applied either.
    QTest::newRow("a page in no section") << pe32()
                                                 .putBytesAtRva(0x1312, second + QByteArray(8, '\0'))
                                                 .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1300, 0x12 + 12)
                                                 .build()
                                          << quint64(0x10000000) << target;
    // 0x130C is the third entry of the first block (0x1300 + 8 + 2 * 2), which is padding in PE32.
    // Making it DIR64 gives a type PE32 cannot take.
    QTest::newRow("DIR64 in PE32") << pe32().putRva16(0x130C, 0xA040).build() << quint64(0x10000000)
                                   << "含无法修正的重定位类型";
    // 0x1304 is the first block's SizeOfBlock. Both 0 and the odd 19 are refused as malformed.
    QTest::newRow("SizeOfBlock 0") << pe32().putRva32(0x1304, 0).build() << quint64(0x10000000) << malformed;
    QTest::newRow("odd SizeOfBlock") << pe32().putRva32(0x1304, 19).build() << quint64(0x10000000) << malformed;
    QTest::newRow("block past the end of the file")
        << pe32().putRva32(0x1304, 0x10000).setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1300, 0x10000).build()
        << quint64(0x10000000) << malformed;
    // A HIGHLOW entry for the last two bytes of the raw data, and a DIR64 one
    // for the last four: neither value lies wholly inside the file.
    PeBuilder atTheEnd(PeBuilder::Format::Pe32Plus);
    // SizeOfBlock 12 holds the header and two entries. The nonzero bytes at 0x5FC mean a partial
    // write there would show in the final byte comparison.
    atTheEnd.putBytesAtRva(0x1100, le32(0x1000) + le32(12) + entries({0x31FE, 0xA1FC}))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x1100, 12)
        .putBytes(0x5FC, QByteArray("\x11\x22\x33\x44", 4));
    QTest::newRow("targets at the end of the file") << atTheEnd.build() << Q_UINT64_C(0x150000000) << target;
    // 0 is refused outright, and 0x10001000 has 0x1000 in its low 16 bits.
    QTest::newRow("base 0") << pe32().build() << quint64(0) << base;
    QTest::newRow("base not a multiple of 64 KiB") << pe32().build() << quint64(0x10001000) << base;
    // 0xFFFF0000 + 0x20000 = 0x100010000, which passes 4 GiB. This row gets the general base
    // reason rather than beyond32, as does a base that does not fit in 32 bits.
    QTest::newRow("PE32 image past 4 GiB") << pe32().setSizeOfImage(0x20000).build() << quint64(0xFFFF0000) << base;
    QTest::newRow("PE32 base past 32 bits") << pe32().build() << Q_UINT64_C(0x100000000) << base;
}

// Every row must be refused with its exact reason, and the image bytes must stay equal to the
// input.
void TestRebase::refusesWhatCannotBeAppliedWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, newBase);
    QFETCH(QString, reason);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    const EditResult result = image->rebase(newBase);
    QVERIFY(!result);
    QCOMPARE(result.reason(), reason);
    QCOMPARE(bytesOf(*image), bytes);
}

// Runs the slots without constructing an application object.
QTEST_APPLESS_MAIN(TestRebase)
#include "tst_rebase.moc"
