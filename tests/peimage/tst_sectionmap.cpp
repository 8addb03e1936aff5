#include "pebuilder.h"
#include "peimage.h"
#include "sectionmap.h"

#include <QtTest>

#include <memory>

// The hex view names each byte's section from these runs; they must say what
// the image's own address rule says of every byte, however the section table
// lies.
class TestSectionMap : public QObject {
    Q_OBJECT
private slots:
    void agreesWithTheImageOnEveryByte_data();
    void agreesWithTheImageOnEveryByte();
    void rawDataPastTheMappedPartIsNoSections();
};

void TestSectionMap::agreesWithTheImageOnEveryByte_data()
{
    QTest::addColumn<QByteArray>("file");
    using Section = PeBuilder::Section;
    const auto withSections = [](const QVector<Section>& sections, qint64 fileSize = 0) {
        PeBuilder builder;
        builder.clearSections();
        for (const Section& section : sections)
            builder.addSection(section);
        if (fileSize)
            builder.setFileSize(fileSize);
        return builder.build();
    };
    QTest::newRow("default") << PeBuilder().build();
    QTest::newRow("two with a gap and an overlay") << withSections(
        {{".text", 0x1000, 0x100, 0x200, 0x400, 0, {}}, {".data", 0x2000, 0x100, 0x200, 0x800, 0, {}}}, 0xc00);
    // The first section of the table wins where raw data overlaps, whatever
    // the order of their offsets.
    QTest::newRow("overlapping, later one first in the file")
        << withSections({{".b", 0x1000, 0x400, 0x400, 0x600, 0, {}},
                         {".a", 0x2000, 0x400, 0x600, 0x400, 0, {}},
                         {".c", 0x3000, 0x100, 0x100, 0x700, 0, {}}});
    // PointerToRawData 0: no raw data, the headers stay the headers.
    QTest::newRow("section without raw data") << withSections({{".all", 0x1000, 0x600, 0x600, 0, 0, {}}});
    QTest::newRow("section without raw data, then one over the headers")
        << withSections({{".bss", 0x1000, 0x600, 0x600, 0, 0, {}}, {".hdr", 0x2000, 0x200, 0x400, 0x100, 0, {}}});
    QTest::newRow("raw data past the end of the file")
        << withSections({{".text", 0x1000, 0x200, 0x200, 0x400, 0, {}}, {".far", 0x2000, 0x200, 0x1000, 0x500, 0, {}}});
    // Raw data the loader does not map (past VirtualSize rounded up to a
    // page) is no section's, even where no other section claims it.
    QTest::newRow("raw data past the mapped part") << withSections(
        {{".text", 0x1000, 0x180, 0x2000, 0x400, 0, {}}, {".data", 0x2000, 0x100, 0x200, 0x2400, 0, {}}});
    QTest::newRow("raw data past the mapped part, over a later section's") << withSections(
        {{".text", 0x1000, 0x180, 0x2000, 0x400, 0, {}}, {".data", 0x2000, 0x100, 0x200, 0x1800, 0, {}}});
    QTest::newRow("VirtualSize 0 maps all the raw data")
        << withSections({{".text", 0x1000, 0, 0x2000, 0x400, 0, {}}, {".data", 0x3000, 0x100, 0x200, 0x1800, 0, {}}});
    QTest::newRow("empty and wrapping sections") << withSections({{".empty", 0x1000, 0x100, 0, 0x400, 0, {}},
                                                                  {".wrap", 0x2000, 0x100, 0xfffffe00, 0x500, 0, {}},
                                                                  {".text", 0x3000, 0x200, 0x200, 0x400, 0, {}}});
}

void TestSectionMap::agreesWithTheImageOnEveryByte()
{
    QFETCH(QByteArray, file);
    std::unique_ptr<PeImage> image(PeImage::fromBytes(file));
    QVERIFY(image && image->fileBuffer());
    const SectionMap map(*image);
    quint64 covered = 0;
    for (const SectionRun& run : map.runs()) {
        QCOMPARE(run.start, covered);
        QVERIFY(run.end > run.start);
        covered = run.end;
    }
    QCOMPARE(covered, quint64(image->fileSize()));
    for (quint64 offset = 0; offset < quint64(image->fileSize()); ++offset) {
        if (map.sectionAt(offset) != int(image->sectionNumberOfFoa(quint32(offset))))
            QFAIL(qPrintable(QStringLiteral("offset %1: %2 against %3")
                                 .arg(offset, 0, 16)
                                 .arg(map.sectionAt(offset))
                                 .arg(image->sectionNumberOfFoa(quint32(offset)))));
    }
    QCOMPARE(map.sectionAt(quint64(image->fileSize())), 0);
    QVERIFY(!map.runAt(quint64(image->fileSize())));
    // The first byte is a section's only where the raw data of one starts
    // there, and none does: offset 0 is always the headers'.
    QCOMPARE(map.sectionAt(0), 0);
}

// What the hex view names: .text's raw data ends where the loader stops
// mapping it, 0x1000 bytes in; the bytes after it are no section's until
// .data's start.
void TestSectionMap::rawDataPastTheMappedPartIsNoSections()
{
    PeBuilder builder;
    builder.clearSections()
        .addSection(".text", 0x1000, 0x180, 0x2000, 0x400, PeBuilder::codeCharacteristics)
        .addSection(".data", 0x2000, 0x100, 0x200, 0x2400);
    std::unique_ptr<PeImage> image(PeImage::fromBytes(builder.build()));
    QVERIFY(image && image->fileBuffer());
    const SectionMap map(*image);
    QVector<QVector<quint64>> runs;
    for (const SectionRun& run : map.runs())
        runs.append({run.start, run.end, quint64(run.section)});
    const QVector<QVector<quint64>> expected{
        {0, 0x400, 0}, {0x400, 0x1400, 1}, {0x1400, 0x2400, 0}, {0x2400, 0x2600, 2}};
    QCOMPARE(runs, expected);
}

QTEST_GUILESS_MAIN(TestSectionMap)
#include "tst_sectionmap.moc"
