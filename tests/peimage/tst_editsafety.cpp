// What every structural edit promises whatever state the bytes are in: it
// starts from the bytes as they are now and refuses, with its reason and
// without writing, when they no longer parse; a result that would not parse
// is put back; the listeners hear of each write and of each done edit.

#include "../../fuzz/modeldriver.h"
#include "edittestsupport.h"
#include "fixtures.h"
#include "imagechanges.h"
#include "pebuilder.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Every structural edit as the fuzz targets run it, aimed at the last
// section as the panel's defaults would be.
const std::vector<ModelEdit>& structuralEdits()
{
    return modelEdits();
}

// One import of ordinal 1 from a.dll, described at RVA 0x1100 of .text, and
// a second section whose raw data starts at file offset `rawPointer`: with
// 0, a section without raw data (the loader fills it with zeros); with 0x100,
// one whose raw data starts inside the headers.
QByteArray importsAndAHeaderSection(quint32 rawPointer = 0)
{
    PeBuilder builder;
    builder.section(0).sizeOfRawData = 0x200;
    builder.addSection("hdr", 0x2000, 0x200, 0x200, rawPointer)
        .setSizeOfImage(0x3000)
        .putBytesAtRva(0x1100, le32(0x1180) + le32(0) + le32(0) + le32(0x11A0) + le32(0x1190))
        .putRva32(0x1180, 0x80000001)
        .putRva32(0x1190, 0x80000001)
        .putBytesAtRva(0x11A0, QByteArray("a.dll", 6))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, 0x1100, 40);
    return builder.build();
}

} // namespace

class TestEditSafety : public QObject {
    Q_OBJECT
private slots:
    void brokenHeadersRefuseEveryEdit_data();
    void brokenHeadersRefuseEveryEdit();
    void targetInTheHeadersIsRefused_data();
    void targetInTheHeadersIsRefused();
    void targetWithoutRawDataIsRefused_data();
    void targetWithoutRawDataIsRefused();
    void layoutsTheLoaderReadsOtherwiseAreRefused_data();
    void layoutsTheLoaderReadsOtherwiseAreRefused();
    void layoutsReadAsTheLoaderReadsThemAreEdited_data();
    void layoutsReadAsTheLoaderReadsThemAreEdited();
    void newSectionFollowsTheHighestSection();
    void writeBytesIsBoundedAndHeard();
    void doneEditsAreHeardOnceAndEndTheWatches();
};

void TestEditSafety::brokenHeadersRefuseEveryEdit_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("reason");
    // As a field edit on the DOS or file header page, or the calculator, leaves them.
    // A table longer than the file parses (its headers that fit are the
    // sections), but there is no table to extend.
    const struct {
        const char* name;
        quint64 offset;
        QByteArray bytes;
        const char* reason;
    } damages[] = {
        {"e_magic zeroed", 0, le16(0), "PE头已损坏"},
        {"e_lfanew outside the file", 0x3C, le32(0x7fffff00), "PE头已损坏"},
        {"section table cut", 0, QByteArray(), "节表不完整"}, // NumberOfSections, placed per file below
    };
    for (const char* fixture : {"exports32.dll", "exports64.dll"}) {
        const ImagePtr image = imageOf(readFile(fixturePath(fixture)));
        const quint64 numberOfSections = quint64(image->offsetOf(image->fileHeader())) + 2;
        for (const auto& damage : damages) {
            const bool cut = damage.bytes.isEmpty();
            for (int edit = 0; edit < int(structuralEdits().size()); ++edit) {
                QTest::addRow("%s, %s, %s", fixture, damage.name, structuralEdits()[edit].name)
                    << QString::fromLatin1(fixture) << (cut ? numberOfSections : damage.offset)
                    << (cut ? le16(0xFFFF) : damage.bytes) << edit << QString::fromUtf8(damage.reason);
            }
        }
    }
}

void TestEditSafety::brokenHeadersRefuseEveryEdit()
{
    QFETCH(QString, fixture);
    QFETCH(quint64, offset);
    QFETCH(QByteArray, damage);
    QFETCH(int, edit);
    QFETCH(QString, reason);
    ImagePtr image = imageOf(readFile(fixturePath(fixture)));
    QVERIFY(image->fileBuffer());
    QVERIFY(image->writeBytes(offset, damage));
    const QByteArray broken = bytesOf(*image);
    QSignalSpy structure(image->changes(), &ImageChanges::structureChanged);

    const EditResult result = structuralEdits()[edit].run(*image);
    QVERIFY(!result);
    QCOMPARE(result.reason(), reason);
    QCOMPARE(bytesOf(*image), broken);
    QCOMPARE(structure.count(), 0);

    // Mended in place, the same edit goes through.
    QVERIFY(image->writeBytes(0, readFile(fixturePath(fixture)).left(int(image->sectionTableOffset()))));
    QVERIFY(image->writeBytes(offset, readFile(fixturePath(fixture)).mid(int(offset), damage.size())));
    const EditResult mended = structuralEdits()[edit].run(*image);
    QVERIFY2(mended.ok() || mended.reason() != reason, qPrintable(mended.reason()));
}

void TestEditSafety::targetInTheHeadersIsRefused_data()
{
    QTest::addColumn<quint32>("rawPointer");
    QTest::addColumn<QString>("reason");
    // Moving the descriptors to raw data that starts inside the headers would
    // write them over the section table; to a section whose PointerToRawData
    // is 0, over the DOS header, though the loader reads none of it.
    QTest::newRow("raw data inside the headers") << 0x100u << QStringLiteral("目标位置在PE头中");
    QTest::newRow("PointerToRawData 0") << 0u << QStringLiteral("目标节没有文件数据");
}

void TestEditSafety::targetInTheHeadersIsRefused()
{
    QFETCH(quint32, rawPointer);
    QFETCH(QString, reason);
    const QByteArray before = importsAndAHeaderSection(rawPointer);
    ImagePtr image = imageOf(before);
    QVERIFY(image->fileBuffer());
    const BufferWatch watch = image->watch();
    const EditResult moved = image->moveImportTable(1, 0);
    QVERIFY(!moved);
    QCOMPARE(moved.reason(), reason);
    QCOMPARE(bytesOf(*image), before);
    QVERIFY(watch.isLive());
    QVERIFY(image->dosHeader() && image->sectionHeaders());

    // The image is whole: the next edits work on it.
    QVERIFY(image->addImport("b.dll", {ImportEntry::byName("G")}));
    QV_VERIFY_LAYOUT(bytesOf(*image));
}

// A section whose PointerToRawData is 0 has no raw data, whatever its
// SizeOfRawData: every table move and a write into it are refused, the
// bytes as they were. Here the .bss of a real DLL given raw size.
void TestEditSafety::targetWithoutRawDataIsRefused_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("move");
    for (const char* fixture : {"exports32.dll", "exports64.dll"}) {
        for (int move = 0; move < 4; ++move) {
            const char* names[] = {"relocations", "exports", "imports", "write into the section"};
            QTest::addRow("%s, %s", fixture, names[move]) << QString::fromLatin1(fixture) << move;
        }
    }
}

void TestEditSafety::targetWithoutRawDataIsRefused()
{
    QFETCH(QString, fixture);
    QFETCH(int, move);
    QByteArray bytes = readFile(fixturePath(fixture));
    const ImagePtr original = imageOf(bytes);
    QVERIFY(original->fileBuffer());
    int bss = -1;
    for (int i = 0; i < original->sectionCount(); ++i) {
        if (QByteArray(reinterpret_cast<const char*>(original->sectionHeader(i)->Name)).startsWith(".bss"))
            bss = i;
    }
    QVERIFY(bss >= 0);
    QCOMPARE(original->sectionHeader(bss)->PointerToRawData, 0u);
    const qint64 header = qint64(original->sectionTableOffset()) + 40 * bss;
    bytes.replace(int(header) + SizeOfRawDataField, 4, le32(0x1000));
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer());

    const QString reason = QStringLiteral("目标节没有文件数据");
    switch (move) {
    case 0:
        QCOMPARE(image->moveRelocationTable(bss, 0x10).reason(), reason);
        break;
    case 1:
        QCOMPARE(image->moveExportTable(bss, 0x10).reason(), reason);
        break;
    case 2:
        QCOMPARE(image->moveImportTable(bss, 0x10).reason(), reason);
        break;
    default:
        QCOMPARE(image->writeIntoSection("abcd", 4, bss, 0x10), 0u);
        break;
    }
    QCOMPARE(bytesOf(*image), bytes);
}

void TestEditSafety::layoutsTheLoaderReadsOtherwiseAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("reason");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } layouts[] = {
        {"Machine i386 with a PE32+ Magic", PeBuilder().setMagic(0x20B).build(), "Machine与可选头的Magic不一致"},
        {"Machine x64 with a PE32 Magic", PeBuilder(PeBuilder::Format::Pe32Plus).setMagic(0x10B).build(),
         "Machine与可选头的Magic不一致"},
        // No loader runs it; the pages read it by Machine.
        {"unknown Magic", PeBuilder().setMagic(0x107).build(), "可选头的Magic不是0x10B或0x20B"},
        // The pages fall back to the table after a full optional header.
        {"SizeOfOptionalHeader shorter than its fields",
         PeBuilder().setSizeOfOptionalHeader(0x40).setSectionTableOffset(0x80 + 24 + 0xE0).build(),
         "节表不在SizeOfOptionalHeader所指的位置"},
        {"SizeOfOptionalHeader past the end of the file",
         PeBuilder().setSizeOfOptionalHeader(0xFFF0).setSectionTableOffset(0x80 + 24 + 0xE0).build(),
         "节表不在SizeOfOptionalHeader所指的位置"},
        // The headers past the file are none to extend.
        {"NumberOfSections past the end of the file", PeBuilder().setNumberOfSections(0x1000).build(), "节表不完整"},
    };
    for (const auto& layout : layouts) {
        for (int edit = 0; edit < int(structuralEdits().size()); ++edit)
            QTest::addRow("%s, %s", layout.name, structuralEdits()[edit].name)
                << layout.bytes << edit << QString::fromUtf8(layout.reason);
    }
}

void TestEditSafety::layoutsTheLoaderReadsOtherwiseAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, edit);
    QFETCH(QString, reason);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    const EditResult result = structuralEdits()[edit].run(*image);
    QVERIFY(!result);
    QCOMPARE(result.reason(), reason);
    QCOMPARE(bytesOf(*image), bytes);
}

// Layouts that used to be read otherwise than the loader reads them: a PE32
// for a 32-bit machine other than i386, a section table after a longer
// optional header. Read as the loader reads them, no edit refuses them for
// their layout, and a done edit leaves the table where the loader finds it.
void TestEditSafety::layoutsReadAsTheLoaderReadsThemAreEdited_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("edit");
    const struct {
        const char* name;
        QByteArray bytes;
    } layouts[] = {
        {"PE32 for ARMNT", PeBuilder().setMachine(0x1C4).build()},
        {"PE32, table after a longer optional header", PeBuilder().setSizeOfOptionalHeader(0xF0).build()},
        {"PE32+, table after a longer optional header",
         PeBuilder(PeBuilder::Format::Pe32Plus).setSizeOfOptionalHeader(0x100).build()},
    };
    for (const auto& layout : layouts) {
        for (int edit = 0; edit < int(structuralEdits().size()); ++edit)
            QTest::addRow("%s, %s", layout.name, structuralEdits()[edit].name) << layout.bytes << edit;
    }
}

void TestEditSafety::layoutsReadAsTheLoaderReadsThemAreEdited()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, edit);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image->fileBuffer());
    const quint32 table = image->sectionTableOffset();
    const EditResult result = structuralEdits()[edit].run(*image);
    const QStringList layoutReasons = {QStringLiteral("Machine与可选头的Magic不一致"),
                                       QStringLiteral("节表不在SizeOfOptionalHeader所指的位置"),
                                       QStringLiteral("可选头的Magic不是0x10B或0x20B"), QStringLiteral("PE头已损坏")};
    QVERIFY2(!layoutReasons.contains(result.reason()), qPrintable(result.reason()));
    // The builder's image has room for a section and raw data to merge.
    const QLatin1String name(structuralEdits()[edit].name);
    if (name == QLatin1String("addSection") || name == QLatin1String("mergeSections"))
        QVERIFY2(result, qPrintable(result.reason()));
    if (!result) {
        QCOMPARE(bytesOf(*image), bytes);
        return;
    }
    QCOMPARE(image->sectionTableOffset(), table);
    QVERIFY(image->sectionTableAsLoaderReadsIt());
    QV_VERIFY_LAYOUT(bytesOf(*image));
}

void TestEditSafety::newSectionFollowsTheHighestSection()
{
    // The table is not in address order: .data, the last entry, is the lowest.
    PeBuilder builder;
    builder.clearSections()
        .addSection(".text", 0x2000, 0x200, 0x200, 0x400, PeBuilder::codeCharacteristics)
        .addSection(".data", 0x1000, 0x200, 0x200, 0x600);
    ImagePtr image = imageOf(builder.build());
    QVERIFY(image->addSection(".new", 0x200));
    QCOMPARE(image->sectionHeader(2)->VirtualAddress, 0x3000u);
    QCOMPARE(image->sizeOfImage(), 0x4000u);
}

void TestEditSafety::writeBytesIsBoundedAndHeard()
{
    ImagePtr image = imageOf(PeBuilder().build());
    const qint64 size = image->fileSize();
    QSignalSpy written(image->changes(), &ImageChanges::bytesWritten);
    const BufferWatch watch = image->watch();

    QVERIFY(image->writeBytes(quint64(size) - 2, "ab"));
    QCOMPARE(written.count(), 1);
    const QList<QVariant> heard = written.takeFirst();
    QCOMPARE(heard.at(0).toULongLong(), quint64(size) - 2);
    QCOMPARE(heard.at(1).toByteArray(), QByteArray(2, '\0')); // what the bytes were
    QCOMPARE(bytesOf(*image).right(2), QByteArray("ab"));

    // All or nothing: a write that would leave the buffer writes no byte.
    const QByteArray before = bytesOf(*image);
    QVERIFY(!image->writeBytes(quint64(size) - 1, "xy"));
    QVERIFY(!image->writeBytes(~quint64(0), "x"));
    QCOMPARE(bytesOf(*image), before);
    QCOMPARE(written.count(), 0);
    // A field edit keeps the buffer: pages built from it stay live.
    QVERIFY(watch.isLive());
}

void TestEditSafety::doneEditsAreHeardOnceAndEndTheWatches()
{
    ImagePtr image = imageOf(importsAndAHeaderSection());
    QSignalSpy structure(image->changes(), &ImageChanges::structureChanged);
    QSignalSpy written(image->changes(), &ImageChanges::bytesWritten);
    const BufferWatch watch = image->watch();
    // Made of a section addition, a table move and writes: one notice.
    QVERIFY(image->addImport("b.dll", {ImportEntry::byName("G")}));
    QCOMPARE(structure.count(), 1);
    QCOMPARE(written.count(), 0);
    QVERIFY(!watch.isLive());

    // A refused edit is not heard.
    QVERIFY(!image->moveExportTable(0, 0));
    QCOMPARE(structure.count(), 1);
}

QTEST_MAIN(TestEditSafety)
#include "tst_editsafety.moc"
