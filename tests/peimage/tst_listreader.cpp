// The lists of one image share its section index: built once per state of
// the headers, whatever the number of lists, and built again once an edit
// may have moved a section. Each list keeps a name budget of its own.

#include "edittestsupport.h"
#include "headerfields.h"
#include "listreader.h"
#include "pebuilder.h"
#include "peimage.h"
#include "reloclistmodels.h"
#include "relocwalk.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kDataSections = 200;
constexpr int kBlocks = 160;
constexpr quint32 kFirstRaw = 0x4000;

QString sectionName(int index)
{
    return QStringLiteral(".s%1").arg(index, 3, 10, QLatin1Char('0'));
}

// kDataSections sections of 0x200 bytes, section i at RVA 0x1000 * (i + 1)
// and file offset kFirstRaw + 0x200 * i, then .reloc: one block of one
// DIR64 entry per page of the first kBlocks - 2 sections and two pages
// that no section maps.
PeBuilder relocFixture()
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.clearSections().setFileAlignment(0x200).setSectionAlignment(0x1000);
    for (int i = 0; i < kDataSections; ++i)
        builder.addSection(sectionName(i).toLatin1(), 0x1000 * quint32(i + 1), 0x200, 0x200, kFirstRaw + 0x200 * i);
    QByteArray table;
    for (int k = 0; k < kBlocks; ++k) {
        const quint32 page = k < kBlocks - 2 ? 0x1000 * quint32(k + 1) : 0x1000 * quint32(kDataSections + 20 + k);
        table += le32(page) + le32(12) + le16(quint16(0xA000 | (8 * k) % 0x200)) + le16(0);
    }
    const quint32 relocRva = 0x1000 * (kDataSections + 1);
    builder.addSection(".reloc", relocRva, quint32(table.size()), 0x1000, kFirstRaw + 0x200 * kDataSections,
                       PeBuilder::dataCharacteristics, table);
    builder.setDataDirectory(5, relocRva, quint32(table.size()));
    return builder;
}

// The name of the section PeImage's own (linear) rules put `rva` in.
QString sectionOfRva(const PeImage& image, quint32 rva)
{
    const quint32 number = image.sectionNumberOfFoa(image.rvaToFoa(rva));
    return number == 0 ? QStringLiteral("-") : decodeSectionName(*image.sectionHeader(int(number) - 1));
}

} // namespace

class TestListReader : public QObject {
    Q_OBJECT

private slots:
    void relocationListsShareOneIndex();
    void headerEditRebuildsTheIndex_data();
    void headerEditRebuildsTheIndex();
    void structuralEditAndUndoRebuildTheIndex();
    void newBufferRebuildsTheIndex();
    void nameBudgetIsEachList();
};

// The relocation page makes a list per block: every one of them, and the
// block list, reads through one index, and reads what PeImage's rules say.
void TestListReader::relocationListsShareOneIndex()
{
    auto image = imageOf(relocFixture().build());
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->sectionCount(), kDataSections + 1);
    const RelocWalk walk = walkRelocBlocks(*image);
    QCOMPARE(walk.blocks.size(), kBlocks);

    const quint64 before = SectionIndex::builds();
    BlockListModel blocks(image.get(), walk.blocks, walk.truncated);
    std::vector<std::unique_ptr<EntryListModel>> entryLists;
    for (const RelocBlockInfo& block : walk.blocks)
        entryLists.emplace_back(relocEntryModel(image.get(), block));
    for (int row = 0; row < walk.blocks.size(); ++row) {
        const quint32 page = walk.blocks[row].pageRva;
        QCOMPARE(blocks.index(row, 1).data().toString(), sectionOfRva(*image, page));
        EntryListModel& entries = *entryLists[size_t(row)];
        QCOMPARE(entries.rowCount(), 2); // the entry and the padding
        const quint32 rva = page + quint32((8 * row) % 0x200);
        QCOMPARE(entries.index(0, 3).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("FOA: %1").arg(image->rvaToFoa(rva), 0, 16));
        const std::optional<quint64> stored = image->valueAt<quint64>(image->rvaToFoa(rva));
        QVERIFY(stored && entries.storedAddress(0));
        QCOMPARE(*entries.storedAddress(0), *stored);
    }
    QCOMPARE(blocks.index(0, 1).data().toString(), sectionName(0));
    QCOMPARE(blocks.index(kBlocks - 1, 1).data().toString(), QStringLiteral("-"));
    QCOMPARE(SectionIndex::builds() - before, quint64(1));

    // More readers of the same headers take the same index.
    const ListReader reader(*image);
    QCOMPARE(reader.rvaToFoa(0x1010), kFirstRaw + 0x10);
    QCOMPARE(SectionIndex::builds() - before, quint64(1));
}

// A field edit in the headers that moves what a section maps: lists made
// afterwards read the new table (a stale index would answer `before`), and
// share one new index; a list made before keeps the table it was made on.
void TestListReader::headerEditRebuildsTheIndex_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("rva");
    QTest::addColumn<quint32>("before");
    QTest::addColumn<quint32>("after");
    QTest::addColumn<QString>("sectionAfter");

    const PeBuilder builder = relocFixture();
    const qint64 first = builder.sectionHeaderOffset(0);
    const quint32 farRva = 0x1000 * (kDataSections + 40);
    const quint32 farRaw = kFirstRaw + 0x200 * (kDataSections + 8);
    QTest::newRow("VirtualAddress moves the section away")
        << first + 12 << le32(farRva) << quint32(0x1010) << kFirstRaw + 0x10 << 0u << QStringLiteral("-");
    QTest::newRow("VirtualAddress moves the section to an address")
        << first + 12 << le32(farRva) << farRva + 0x10 << 0u << kFirstRaw + 0x10 << sectionName(0);
    QTest::newRow("PointerToRawData moves its bytes")
        << first + 20 << le32(farRaw) << quint32(0x1010) << kFirstRaw + 0x10 << farRaw + 0x10 << sectionName(0);
    QTest::newRow("SizeOfRawData cuts what it maps")
        << first + 16 << le32(0x100) << quint32(0x1180) << kFirstRaw + 0x180 << 0u << QStringLiteral("-");
    QTest::newRow("NumberOfSections drops the later sections")
        << builder.fileHeaderOffset() + 2 << le16(1) << quint32(0x2010) << kFirstRaw + 0x210 << 0u
        << QStringLiteral("-");
}

void TestListReader::headerEditRebuildsTheIndex()
{
    QFETCH(qint64, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, rva);
    QFETCH(quint32, before);
    QFETCH(quint32, after);
    QFETCH(QString, sectionAfter);

    auto image = imageOf(relocFixture().build());
    QVERIFY(image->fileBuffer());
    const ListReader madeBefore(*image);
    QCOMPARE(madeBefore.rvaToFoa(rva), before);
    QCOMPARE(image->rvaToFoa(rva), before);

    QVERIFY(image->writeBytes(quint64(offset), bytes));
    QCOMPARE(image->rvaToFoa(rva), after);
    const quint64 builds = SectionIndex::builds();
    for (int i = 0; i < 3; ++i) {
        const ListReader reader(*image);
        QCOMPARE(reader.rvaToFoa(rva), after);
        QCOMPARE(reader.sectionNameOfFoa(reader.rvaToFoa(rva)), sectionAfter);
        QCOMPARE(reader.foaToRva(after), after == 0 ? 0u : rva);
    }
    RelocBlockInfo block{0, rva & ~0xFFFu, 12};
    BlockListModel blocks(image.get(), {block}, false);
    QCOMPARE(blocks.index(0, 1).data().toString(), sectionOfRva(*image, block.pageRva));
    QCOMPARE(SectionIndex::builds() - builds, quint64(1));
    QCOMPARE(madeBefore.rvaToFoa(rva), before);
}

// A structural edit, its undo and its redo each leave a new state.
void TestListReader::structuralEditAndUndoRebuildTheIndex()
{
    auto image = imageOf(relocFixture().build());
    QVERIFY(image->fileBuffer());
    image->setKeepsEditRecords(true);
    const int count = image->sectionCount();
    QVERIFY(image->addSection(QByteArrayLiteral(".added"), 0x1000));
    QCOMPARE(image->sectionCount(), count + 1);
    const IMAGE_SECTION_HEADER added = *image->sectionHeader(count);
    QVERIFY(added.PointerToRawData != 0);
    const quint32 rva = added.VirtualAddress + 0x20;
    QCOMPARE(ListReader(*image).rvaToFoa(rva), added.PointerToRawData + 0x20);
    QCOMPARE(ListReader(*image).sectionNameOfFoa(added.PointerToRawData), QStringLiteral(".added"));

    std::unique_ptr<EditRecord> record = image->takeLastEdit();
    QVERIFY(record);
    image->undoEdit(*record);
    QCOMPARE(image->sectionCount(), count);
    QCOMPARE(ListReader(*image).rvaToFoa(rva), 0u);
    QVERIFY(image->redoEdit(*record));
    QCOMPARE(ListReader(*image).rvaToFoa(rva), added.PointerToRawData + 0x20);
}

void TestListReader::newBufferRebuildsTheIndex()
{
    auto image = imageOf(relocFixture().build());
    QVERIFY(image->fileBuffer());
    QCOMPARE(ListReader(*image).rvaToFoa(0x1010), kFirstRaw + 0x10);
    PeBuilder other = relocFixture();
    other.section(0).virtualAddress = 0x1000 * (kDataSections + 50);
    const QByteArray bytes = other.build();
    auto* copy = static_cast<quint8*>(malloc(size_t(bytes.size())));
    QVERIFY(copy);
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    QVERIFY(image->replaceBuffer(copy, bytes.size()));
    const ListReader reader(*image);
    QCOMPARE(reader.rvaToFoa(0x1010), 0u);
    QCOMPARE(reader.rvaToFoa(0x1000 * (kDataSections + 50) + 0x10), kFirstRaw + 0x10);
}

// One list that has taken its share of name bytes cuts its names; another
// list of the same image, sharing its index, still has its own share.
void TestListReader::nameBudgetIsEachList()
{
    // A name of exactly kMaxNameLength bytes after the sections.
    PeBuilder builder = relocFixture();
    const quint64 at = kFirstRaw + 0x200 * kDataSections + 0x1000;
    builder.putBytes(qint64(at), QByteArray(ListReader::kMaxNameLength, 'x') + '\0');
    auto image = imageOf(builder.build());
    QVERIFY(image->fileBuffer());

    ListReader spent(*image);
    const qint64 names = ListReader::kListNameBytes / ListReader::kMaxNameLength;
    for (qint64 i = 0; i < names; ++i)
        QCOMPARE(spent.nameAt(at).size(), ListReader::kMaxNameLength);
    QCOMPARE(spent.nameAt(at), QByteArray(ListReader::kCutNameLength, 'x') + "\xE2\x80\xA6");

    const quint64 builds = SectionIndex::builds();
    ListReader fresh(*image);
    QCOMPARE(fresh.nameAt(at), QByteArray(ListReader::kMaxNameLength, 'x'));
    QCOMPARE(SectionIndex::builds(), builds);
    QCOMPARE(fresh.rvaToFoa(0x1010), spent.rvaToFoa(0x1010));
}

QTEST_GUILESS_MAIN(TestListReader)
#include "tst_listreader.moc"
