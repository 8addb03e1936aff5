// Inputs that once made the program crash, hang, exhaust memory or trip a
// sanitizer, and the rules that now keep such inputs small and quick.
//
// Every file under files/ is opened as the fuzz target opens its inputs:
// parsed, every page built and its first rows pressed, the calculator run and
// every structural edit tried on a fresh copy. The crafted files of
// scripts/bounds.sh are too large to keep; what bounds them is tested here on
// small images instead: translations that no longer cost a pass over the
// section table per row, names cut once a list has taken its share of text,
// lists that stop at their limits and say so; and what bounds the edits the
// fuzzer caught asking for gigabytes: sections added only when the file backs
// their sizes, export names read up to a limit.

#include "../../fuzz/pagedriver.h"
#include "boundimportwalk.h"
#include "exportwalk.h"
#include "fixtures.h"
#include "headerrows.h"
#include "importwalk.h"
#include "listreader.h"
#include "pebuilder.h"
#include "relocwalk.h"
#include "truncatedrow.h"
#include "walklimits.h"

#include <QDir>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>
#include <random>

namespace {

struct ListSize {
    int size;
    bool truncated;
};

void put32(QByteArray& data, int offset, quint32 value)
{
    qToLittleEndian(value, data.data() + offset);
}

void put16(QByteArray& data, int offset, quint16 value)
{
    qToLittleEndian(value, data.data() + offset);
}

// An image whose one section ".data" at RVA 0x1000 holds `data` from file
// offset 0x400, with data directory `directory` (if any) `at` bytes into it.
std::unique_ptr<PeImage> imageWithData(const QByteArray& data, int directory, quint32 at = 0)
{
    PeBuilder builder;
    builder.clearSections();
    builder.addSection(".data", 0x1000, quint32(data.size()), quint32(data.size()), 0x400,
                       PeBuilder::dataCharacteristics, data);
    if (directory >= 0)
        builder.setDataDirectory(directory, 0x1000 + at, 40);
    return std::unique_ptr<PeImage>(PeImage::fromBytes(builder.build()));
}

// TreeView's own `model` member hides the view's model().
QAbstractItemModel* modelOf(QAbstractItemView& view)
{
    return view.model();
}

QByteArray bytesOf(const PeImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.fileBuffer()), int(image.fileSize()));
}

QString cutName(int length)
{
    return QString(length, QLatin1Char('A')) + QStringLiteral("…");
}

} // namespace

class TestRegression : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void replays_data();
    void replays();
    void translationsFollowTheAddressRules_data();
    void translationsFollowTheAddressRules();
    void longNamesAreCut();
    void listsStopAtTheirLimits_data();
    void listsStopAtTheirLimits();
    void sectionPageEndsInACutRow_data();
    void sectionPageEndsInACutRow();
    void addedSectionsStayNearTheFileSize_data();
    void addedSectionsStayNearTheFileSize();
    void exportNamesStopAtTheLimit();

private:
    PageDriver pages;
};

void TestRegression::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=false"));
}

void TestRegression::replays_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(QStringLiteral(QV_REGRESSION_DIR));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
}

void TestRegression::replays()
{
    QFETCH(QString, path);
    const QByteArray bytes = readFile(path);
    QVERIFY(!bytes.isEmpty());
    const QString broken = driveAll(bytes, pages);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

void TestRegression::translationsFollowTheAddressRules_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("sections");
    QTest::newRow("a few") << 1u << 6;
    QTest::newRow("tens") << 2u << 40;
    QTest::newRow("hundreds") << 3u << 300;
}

// Overlapping, empty, duplicated and wrapping sections: the map answers as
// the pass over the table does, at every start and end and next to them.
void TestRegression::translationsFollowTheAddressRules()
{
    QFETCH(quint32, seed);
    QFETCH(int, sections);
    std::mt19937 random(seed);
    const quint32 sizes[] = {0, 1, 0x100, 0x1000, 0x8000, 0xFFFFFFFFu, 0x80000000u};
    PeBuilder builder;
    builder.clearSections();
    QVector<quint32> probes{0, 1, 0xFFFFFFFFu, 0xFFFFFFFEu};
    for (int i = 0; i < sections; ++i) {
        // A small space makes overlaps common; the top of the range makes ends wrap.
        const quint32 virtualAddress = random() % 4 == 0 ? 0xFFFFF000u + random() % 0x1000 : random() % 0x20000;
        const quint32 pointer = random() % 4 == 0 ? 0xFFFFF800u : random() % 0x20000;
        const quint32 size = sizes[random() % (sizeof sizes / sizeof *sizes)];
        builder.addSection(".s", virtualAddress, size, size, pointer);
        for (const quint32 edge : {virtualAddress, virtualAddress + size, pointer, pointer + size})
            probes << edge - 1 << edge << edge + 1;
    }
    builder.setFileSize(builder.sectionHeaderOffset(sections) + 0x200);
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(builder.build()));
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->sectionCount(), sections);

    const ListReader reader(*image);
    for (const quint32 address : probes) {
        QCOMPARE(reader.rvaToFoa(address), image->rvaToFoa(address));
        QCOMPARE(reader.foaToRva(address), image->foaToRva(address));
        QCOMPARE(reader.sectionNumberOfFoa(address), image->sectionNumberOfFoa(address));
    }
}

// One DLL whose name and thousands of imported names each run on for
// kilobytes: the DLL name is cut to a path's length, every imported name to
// kMaxNameLength, and once the list has taken its share of text the rest are
// cut short.
void TestRegression::longNamesAreCut()
{
    const int thunks = 5000;
    const int nameRun = 0x6000 - 0x1000;
    const int runLength = 12000;
    QByteArray data(nameRun + runLength + 0x100, '\0');
    const quint32 thunkRva = 0x1100;
    put32(data, 0, thunkRva);
    put32(data, 12, 0x1000 + nameRun);
    put32(data, 16, thunkRva);
    for (int i = 0; i < thunks; ++i)
        put32(data, 0x100 + 4 * i, quint32(0x1000 + nameRun + i));
    data.replace(nameRun, runLength, QByteArray(runLength, 'A'));
    const std::unique_ptr<PeImage> image = imageWithData(data, IMAGE_DIRECTORY_ENTRY_IMPORT);
    QVERIFY(image->fileBuffer());

    pages.show(image.get());
    const QAbstractItemModel* descriptors = modelOf(pages.imports);
    QCOMPARE(descriptors->rowCount(), 1);
    QCOMPARE(descriptors->index(0, 0).data().toString(), cutName(ListReader::kMaxModuleNameLength));

    emit pages.imports.pressed(descriptors->index(0, 0));
    const QAbstractItemModel* table = pages.thunks.model();
    QCOMPARE(table->rowCount(), thunks);
    const auto nameAt = [table](int row) { return table->index(row, 5).data().toString().trimmed(); };
    // The list writes a row's name when it is shown; shown first, the last
    // name is cut as it is when the names are read in order.
    QCOMPARE(nameAt(thunks - 1), cutName(ListReader::kCutNameLength));
    QCOMPARE(nameAt(0), cutName(ListReader::kMaxNameLength));
    QCOMPARE(nameAt(thunks - 1), cutName(ListReader::kCutNameLength));
    qint64 text = 0;
    for (int row = 0; row < thunks; ++row)
        text += nameAt(row).toUtf8().size();
    QVERIFY(text <= ListReader::kListNameBytes + ListReader::kMaxNameLength + 3 +
                        qint64(thunks) * (ListReader::kCutNameLength + 3));
    pages.release();
}

void TestRegression::listsStopAtTheirLimits_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("entries");
    const QList<QPair<QString, int>> lists = {
        {QStringLiteral("exports"), kMaxExportedFunctions},
        {QStringLiteral("thunks"), kMaxThunksPerDll},
        {QStringLiteral("imports"), kMaxImportDescriptors},
        {QStringLiteral("relocations"), kMaxRelocBlocks},
        {QStringLiteral("bound imports"), kMaxBoundImportDescriptors},
    };
    for (const auto& list : lists) {
        QTest::addRow("%s at the limit", qPrintable(list.first)) << list.first << list.second << list.second;
        QTest::addRow("%s past it", qPrintable(list.first)) << list.first << list.second << list.second + 1;
    }
}

// `entries` records, then the one that ends the list. A list of exactly the
// limit is whole; one more and it stops at the limit and says so.
void TestRegression::listsStopAtTheirLimits()
{
    QFETCH(QString, list);
    QFETCH(int, limit);
    QFETCH(int, entries);

    struct Shape {
        int directory;
        int recordSize;
        std::function<void(QByteArray&, int)> write;
        std::function<ListSize(const PeImage&)> walk;
    };
    const QHash<QString, Shape> shapes = {
        {QStringLiteral("exports"),
         {IMAGE_DIRECTORY_ENTRY_EXPORT, 4, [](QByteArray& data, int offset) { put32(data, offset, 0x1000); },
          [](const PeImage& image) {
              const ExportWalk walk = walkExports(image);
              return ListSize{walk.functions.size(), walk.truncated};
          }}},
        {QStringLiteral("thunks"),
         {-1, 4, [](QByteArray& data, int offset) { put32(data, offset, 0x80000001u); },
          [](const PeImage& image) {
              const ThunkWalk walk = walkThunks(image, 0x1000 + 0x40);
              return ListSize{walk.entries.size(), walk.truncated};
          }}},
        {QStringLiteral("imports"),
         {IMAGE_DIRECTORY_ENTRY_IMPORT, 20,
          [](QByteArray& data, int offset) {
              put32(data, offset, 0x1000);
              put32(data, offset + 12, 0x1000);
              put32(data, offset + 16, 0x1000);
          },
          [](const PeImage& image) {
              const ImportDescriptorWalk walk =
                  walkImportDescriptors(image, ImportRunEnd::AtNoNameOrOriginalFirstThunk);
              return ListSize{walk.offsets.size(), walk.truncated};
          }}},
        {QStringLiteral("relocations"),
         {IMAGE_DIRECTORY_ENTRY_BASERELOC, 8,
          [](QByteArray& data, int offset) {
              put32(data, offset, 0x1000);
              put32(data, offset + 4, 8);
          },
          [](const PeImage& image) {
              const RelocWalk walk = walkRelocBlocks(image);
              return ListSize{walk.blocks.size(), walk.truncated};
          }}},
        {QStringLiteral("bound imports"),
         {IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT, 8,
          [](QByteArray& data, int offset) {
              put32(data, offset, 1);
              put16(data, offset + 4, 8);
          },
          [](const PeImage& image) {
              const BoundImportWalk walk = walkBoundImports(image);
              return ListSize{walk.offsets.size(), walk.truncated};
          }}},
    };
    const Shape& shape = shapes[list];

    // Records start 0x40 into the section; an export directory takes the
    // section's first bytes and points at them.
    const int first = 0x40;
    QByteArray data(first + shape.recordSize * (entries + 1), '\0');
    for (int i = 0; i < entries; ++i)
        shape.write(data, first + shape.recordSize * i);
    if (shape.directory == IMAGE_DIRECTORY_ENTRY_EXPORT) {
        put32(data, 20, quint32(entries) + 1);
        put32(data, 28, 0x1000 + first);
    }
    const std::unique_ptr<PeImage> image =
        imageWithData(data, shape.directory, shape.directory == IMAGE_DIRECTORY_ENTRY_EXPORT ? 0 : first);
    QVERIFY(image->fileBuffer());

    const ListSize walked = shape.walk(*image);
    QCOMPARE(walked.size, qMin(entries, limit));
    QCOMPARE(walked.truncated, entries > limit);
}

void TestRegression::sectionPageEndsInACutRow_data()
{
    QTest::addColumn<int>("sections");
    QTest::newRow("at the limit") << kMaxSectionsShown;
    QTest::newRow("past it") << kMaxSectionsShown + 1;
}

// The section page shows at most kMaxSectionsShown headers; a longer table
// ends in the row of a cut list, which stands for no field: an edit typed
// into it writes nothing.
void TestRegression::sectionPageEndsInACutRow()
{
    QFETCH(int, sections);
    PeBuilder builder;
    builder.clearSections();
    for (int i = 0; i < sections; ++i)
        builder.addSection(".s", quint32(0x1000 * (i + 1)), 0x1000, 0, 0);
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(builder.build()));
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->sectionCount(), sections);

    pages.show(image.get());
    QAbstractItemModel* model = modelOf(pages.sections);
    const int shown = qMin(sections, kMaxSectionsShown) * sectionRowsPerEntry;
    const bool cut = sections > kMaxSectionsShown;
    QCOMPARE(model->rowCount(), shown + (cut ? 1 : 0));
    const int last = model->rowCount() - 1;
    QCOMPARE(model->index(last, 0).data().toString() == truncatedRowText(), cut);
    const QByteArray before = bytesOf(*image);
    emit pages.sections.pressed(model->index(last, 0));
    model->setData(model->index(last, 1), QStringLiteral("41"));
    QCOMPARE(bytesOf(*image), before);
    pages.release();
}

void TestRegression::addedSectionsStayNearTheFileSize_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<bool>("added");
    // The default image: one section of 0x200 bytes at 0x400, 0x600 bytes in all.
    QTest::newRow("sound") << PeBuilder().build() << 0x1000u << true;
    QTest::newRow("FileAlignment 0x7b7b7b7b") << PeBuilder().setFileAlignment(0x7B7B7B7B).build() << 0x1000u << false;
    QTest::newRow("FileAlignment 128 KiB") << PeBuilder().setFileAlignment(0x20000).build() << 0x1000u << false;
    QTest::newRow("FileAlignment 0x300") << PeBuilder().setFileAlignment(0x300).build() << 0x1000u << false;
    PeBuilder far;
    far.section(0).pointerToRawData = 0x7FF00000;
    QTest::newRow("last raw data 2 GiB out") << far.setFileSize(0x600).build() << 0x1000u << false;
    PeBuilder huge;
    huge.section(0).sizeOfRawData = 0x7FF00000;
    QTest::newRow("size 0 after a first section of 2 GiB") << huge.setFileSize(0x600).build() << 0u << false;
    QTest::newRow("size 0 after a sound first section") << PeBuilder().build() << 0u << true;
}

// A section is added only when everything it is sized from lies in the file:
// a few hundred bytes once asked for two gigabytes.
void TestRegression::addedSectionsStayNearTheFileSize()
{
    QFETCH(QByteArray, file);
    QFETCH(quint32, size);
    QFETCH(bool, added);
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(file));
    QVERIFY(image->fileBuffer());
    QCOMPARE(image->addSection(QByteArrayLiteral(".new"), size).ok(), added);
    if (added)
        QVERIFY(image->fileSize() <= file.size() + 0x1000 + 0x200);
    else
        QCOMPARE(bytesOf(*image), file);
}

// NumberOfNames is bounded by the file alone, and a merge can make the file a
// gigabyte long: the walk reads the first kMaxExportedNames positions only,
// and a table longer than that is not moved.
void TestRegression::exportNamesStopAtTheLimit()
{
    const int names = kMaxExportedNames + 1;
    const int functionsAt = 0x40;
    const int namesAt = 0x100;
    const int ordinalsAt = namesAt + 4 * names;
    const int stringsAt = ordinalsAt + 2 * names;
    QByteArray data(stringsAt + 0x10, '\0');
    put32(data, 20, 1);
    put32(data, 24, quint32(names));
    put32(data, 28, 0x1000 + functionsAt);
    put32(data, 32, 0x1000 + namesAt);
    put32(data, 36, 0x1000 + ordinalsAt);
    put32(data, functionsAt, 0x1000);
    data.replace(stringsAt, 10, QByteArray("early\0late", 10));
    // Every position names function 0; the last, past the limit, by another name.
    for (int p = 0; p < names; ++p)
        put32(data, namesAt + 4 * p, quint32(0x1000 + stringsAt + (p == names - 1 ? 6 : 0)));
    const std::unique_ptr<PeImage> image = imageWithData(data, IMAGE_DIRECTORY_ENTRY_EXPORT);
    QVERIFY(image->fileBuffer());

    const ExportWalk walk = walkExports(*image);
    QCOMPARE(walk.functions.size(), 1);
    QCOMPARE(walk.functions.first().name, QStringLiteral("early"));
    const QByteArray before = bytesOf(*image);
    QVERIFY(!image->moveExportTable(0, 0x10));
    QCOMPARE(bytesOf(*image), before);
}

QTEST_MAIN(TestRegression)
#include "tst_regression.moc"
