// Every structural edit on every file of the hostile corpus: no sanitizer
// report, a refused edit leaves every byte as it was, and an edited image
// still opens.

#include "edittestsupport.h"
#include "fixtures.h"

#include <QDir>
#include <QLoggingCategory>
#include <QtTest>

#include <functional>

namespace {

using Edit = std::function<bool(PeImage&)>;

// `prepare` (when set) runs first; the edit under test is `run`, whose
// refusal has to leave the bytes as `prepare` left them.
struct Operation {
    // Row label for the operation, passed as the message of each failed check so the report says
    // which edit broke.
    const char* name;
    Edit run;
    Edit prepare;
};

// Picks the target section when the edit runs, not when the list is built, so with last set it
// reaches the section that the prepare step just added.
Edit moveInto(EditResult (PeImage::*move)(qint32, quint32), bool last, quint32 offset)
{
    return [move, last, offset](PeImage& image) {
        return (image.*move)(last ? image.sectionCount() - 1 : 0, offset).ok();
    };
}

const QVector<Operation>& operations()
{
    // Prepare step for the moves into a new section: 0x10000 bytes leaves room past the offsets 0,
    // 0x10 and 0x20 the moves use.
    const Edit addRoom = [](PeImage& image) { return image.addSection(".qv", 0x10000).ok(); };
    const Edit merge = [](PeImage& image) { return image.mergeSections().ok(); };
    // Built once on the first call; the lambdas are copied into the list, so the local addRoom and
    // merge need not outlive this function.
    static const QVector<Operation> list = {
        {"add a section", [](PeImage& image) { return image.addSection(".qv", 0x1000).ok(); }, {}},
        {"add a section of size 0", [](PeImage& image) { return image.addSection(".qv", 0).ok(); }, {}},
        {"merge", merge, {}},
        {"add a section after the merge", [](PeImage& image) { return image.addSection(".qv", 0x100).ok(); }, merge},
        {"move relocations to a new section", moveInto(&PeImage::moveRelocationTable, true, 0), addRoom},
        {"move exports to a new section", moveInto(&PeImage::moveExportTable, true, 0x10), addRoom},
        {"move imports to a new section", moveInto(&PeImage::moveImportTable, true, 0x20), addRoom},
        {"move relocations into section 0", moveInto(&PeImage::moveRelocationTable, false, 0), {}},
        {"move exports into the last section", moveInto(&PeImage::moveExportTable, true, 4), {}},
        {"move imports into section 0", moveInto(&PeImage::moveImportTable, false, 0x10), {}},
        {"rebase to 0x10000000", [](PeImage& image) { return image.rebase(0x10000000).ok(); }, {}},
        {"rebase by 0x10000", [](PeImage& image) { return image.rebase(image.imageBase() + 0x10000).ok(); }, {}},
        {"rebase to 0x240000000", [](PeImage& image) { return image.rebase(Q_UINT64_C(0x240000000)).ok(); }, {}},
        {"add an import",
         [](PeImage& image) {
             return image
                 .addImport("sayhi.dll",
                            {ImportEntry::byName("SayHi"), ImportEntry::byOrdinal(0x1f), ImportEntry::byName("Add")})
                 .ok();
         },
         {}},
        {"copy the headers into section 0",
         [](PeImage& image) { return image.writeIntoSection(image.fileBuffer(), 0x40, 0, 0) != 0; },
         {}},
        {"list the exports",
         [](PeImage& image) {
             // Only reads the image; returning false sends it down the refused branch, which
             // checks that reading wrote no byte.
             image.exportListing();
             image.exportedNames();
             return false;
         },
         {}},
    };
    return list;
}

} // namespace

class TestEditCorpus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyEditOnEveryFile_data();
    void everyEditOnEveryFile();
};

void TestEditCorpus::initTestCase()
{
    // Debug output is turned off because every edit on every corpus file would otherwise flood the
    // log.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=false"));
}

void TestEditCorpus::everyEditOnEveryFile_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(corpusDir());
    // Sorting by name keeps the rows in the same order on every run.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty())
        QFAIL("the hostile corpus is not there");
    for (const QString& name : names) {
        // Files ending in .md or .tsv get no row; every other file in the corpus is tried as an
        // image.
        if (!name.endsWith(QLatin1String(".md")) && !name.endsWith(QLatin1String(".tsv")))
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
}

void TestEditCorpus::everyEditOnEveryFile()
{
    QFETCH(QString, path);
    const QByteArray bytes = readFile(path);
    // A file that does not open has nothing to edit, so its row ends without a failure.
    if (!ImagePtr(PeImage::fromBytes(bytes))->fileBuffer())
        return;
    for (const Operation& operation : operations()) {
        // Each operation starts from a fresh image of the file's bytes, so one edit's result
        // cannot change what the next one sees.
        ImagePtr image = imageOf(bytes);
        QVERIFY(image->fileBuffer());
        // If the prepare step is refused, there is no state to test from, so the operation is
        // skipped.
        if (operation.prepare && !operation.prepare(*image))
            continue;
        // Taken after prepare, so a refused run is compared with the prepared bytes and not with
        // the file.
        const QByteArray before = bytesOf(*image);
        if (operation.run(*image)) {
            QVERIFY2(image->fileBuffer() && image->parseHeaders(), operation.name);
            // 64 << 20 is 67108864 bytes; only results smaller than that are copied out and opened
            // again.
            if (image->fileSize() < (qint64(64) << 20))
                QVERIFY2(imageOf(bytesOf(*image))->fileBuffer(), operation.name);
        } else {
            QVERIFY2(bytesOf(*image) == before, operation.name);
        }
    }
}

QTEST_APPLESS_MAIN(TestEditCorpus)
#include "tst_editcorpus.moc"
