// The structural edits on real mingw-built files, judged by the loader (wine,
// PE32+) and by an independent reader (pefile).

#include "edittestsupport.h"
#include "fixtures.h"
#include "winerunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

enum class Edit { AddSection, MoveRelocations, Merge, MoveImports, MoveExports, Rebase, AddImport };

// The section the moves copy into: added first, the target at an offset.
bool addThenMove(PeImage& image, EditResult (PeImage::*move)(qint32, quint32))
{
    return image.addSection(".qvnew", 0x2000) && (image.*move)(image.sectionCount() - 1, 0x10);
}

bool applyEdit(PeImage& image, Edit edit, const QString& importDll, const QStringList& importFunctions)
{
    switch (edit) {
    case Edit::AddSection:
        return image.addSection(".qvnew", 0x1000).ok();
    case Edit::MoveRelocations:
        return addThenMove(image, &PeImage::moveRelocationTable);
    case Edit::Merge:
        return image.mergeSections().ok();
    case Edit::MoveImports:
        return addThenMove(image, &PeImage::moveImportTable);
    case Edit::MoveExports:
        return addThenMove(image, &PeImage::moveExportTable);
    case Edit::Rebase:
        return image.rebase(image.is32Bit ? 0x10000000 : Q_UINT64_C(0x240000000)).ok();
    case Edit::AddImport: {
        ImagePtr dll(new PeImage(fixturePath(importDll)));
        if (!dll->fileBuffer)
            return false;
        // "#7" imports ordinal 7, any other text the name.
        QVector<ImportEntry> entries;
        for (const QString& function : importFunctions) {
            entries << (function.startsWith(QLatin1Char('#')) ? ImportEntry::byOrdinal(function.mid(1).toUInt(nullptr, 16))
                                                              : ImportEntry::byName(function.toLatin1()));
        }
        return image.addImport(importDll.toLocal8Bit(), entries).ok();
    }
    }
    return false;
}

// Applies the edit to a fixture and returns the edited bytes, checking the
// layout; empty when the edit failed.
QByteArray editedFixture(const QString& name, Edit edit, const QString& importDll = QString(),
                         const QStringList& importFunctions = QStringList())
{
    ImagePtr image(new PeImage(fixturePath(name)));
    if (!image->fileBuffer || !applyEdit(*image, edit, importDll, importFunctions))
        return QByteArray();
    return bytesOf(*image);
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestEditsOnFixtures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void editedProgramStillRuns_data();
    void editedProgramStillRuns();
    void pefileReadsEditedFile_data();
    void pefileReadsEditedFile();

private:
    QHash<QString, WineResult> originalRuns;
};

void TestEditsOnFixtures::initTestCase()
{
    // Rebasing a real program logs two lines per relocation.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestEditsOnFixtures::editedProgramStillRuns_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Edit>("edit");
    QTest::newRow("add a section") << "hello64.exe" << Edit::AddSection;
    QTest::newRow("move the relocations") << "hello64.exe" << Edit::MoveRelocations;
    QTest::newRow("merge") << "hello64.exe" << Edit::Merge;
    QTest::newRow("move the imports") << "hello64.exe" << Edit::MoveImports;
    QTest::newRow("move the imports by ordinal") << "useexports64.exe" << Edit::MoveImports;
    QTest::newRow("merge, imports by ordinal") << "useexports64.exe" << Edit::Merge;
    QTest::newRow("rebase") << "hello64.exe" << Edit::Rebase;
    QTest::newRow("add an import") << "hello64.exe" << Edit::AddImport;
}

void TestEditsOnFixtures::editedProgramStillRuns()
{
    QFETCH(QString, program);
    QFETCH(Edit, edit);
    if (!wineAvailable())
        QSKIP("wine is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    // The programs' DLLs sit beside them.
    for (const QString& dll : {QStringLiteral("exports64.dll"), QStringLiteral("sayhi64.dll")})
        QVERIFY(QFile::copy(fixturePath(dll), dir.filePath(dll)));

    if (!originalRuns.contains(program)) {
        const QString original = dir.filePath(QStringLiteral("original-") + program);
        QVERIFY(QFile::copy(fixturePath(program), original));
        originalRuns.insert(program, runUnderWine(original));
    }
    const WineResult before = originalRuns.value(program);
    QVERIFY2(before.started && before.exitCode == 0, qPrintable(before.output));
    QVERIFY(!before.output.isEmpty());

    const QByteArray edited = editedFixture(program, edit, QStringLiteral("sayhi64.dll"), {QStringLiteral("SayHi")});
    QVERIFY(!edited.isEmpty());
    QV_VERIFY_LAYOUT(edited);
    const QString path = dir.filePath(program);
    QVERIFY(writeFile(path, edited));

    const WineResult after = runUnderWine(path);
    QVERIFY(after.started);
    const QString expected = edit == Edit::AddImport ? QStringLiteral("sayhi loaded\n") + before.output : before.output;
    QCOMPARE(after.output, expected);
    QCOMPARE(after.exitCode, 0);
}

void TestEditsOnFixtures::pefileReadsEditedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("check");
    QTest::addColumn<QString>("importDll");
    QTest::addColumn<QStringList>("importFunctions");
    const auto row = [](const char* tag, const char* file, Edit edit, const QStringList& check,
                        const QString& dll = QString(), const QStringList& functions = QStringList()) {
        QTest::newRow(tag) << QString::fromLatin1(file) << edit << check << dll << functions;
    };
    row("pe32 add a section", "hello32.exe", Edit::AddSection, {"addsection", ".qvnew"});
    row("pe32 move the relocations", "hello32.exe", Edit::MoveRelocations, {"reloc"});
    row("pe32 merge", "hello32.exe", Edit::Merge, {"merge"});
    row("pe32 move the imports", "hello32.exe", Edit::MoveImports, {"import"});
    row("pe32 move imports by ordinal", "useexports32.exe", Edit::MoveImports, {"import"});
    row("pe32 move the exports", "exports32.dll", Edit::MoveExports, {"export"});
    row("pe32+ move the exports", "exports64.dll", Edit::MoveExports, {"export"});
    row("pe32 rebase", "hello32.exe", Edit::Rebase, {"rebase", "0x10000000"});
    row("pe32 rebase a DLL", "exports32.dll", Edit::Rebase, {"rebase", "0x10000000"});
    row("pe32+ rebase", "hello64.exe", Edit::Rebase, {"rebase", "0x240000000"});
    row("pe32 add an import", "hello32.exe", Edit::AddImport, {"addimport", "sayhi32.dll", "SayHi"}, "sayhi32.dll",
        {"SayHi"});
    row("pe32 add imports by ordinal", "useexports32.exe", Edit::AddImport,
        {"addimport", "exports32.dll", "ExpSub", "#7"}, "exports32.dll", {"ExpSub", "#7"});
}

void TestEditsOnFixtures::pefileReadsEditedFile()
{
    QFETCH(QString, file);
    QFETCH(Edit, edit);
    QFETCH(QStringList, check);
    QFETCH(QString, importDll);
    QFETCH(QStringList, importFunctions);
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python))
        QSKIP("Debian's python3 is not installed");

    const QByteArray edited = editedFixture(file, edit, importDll, importFunctions);
    QVERIFY(!edited.isEmpty());
    QV_VERIFY_LAYOUT(edited);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath(file);
    QVERIFY(writeFile(path, edited));

    const QString script = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("editcheck.py"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(python, QStringList{script, check.first(), fixturePath(file), path} + check.mid(1));
    QVERIFY(process.waitForFinished(120000));
    const QString output = QString::fromUtf8(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
}

QTEST_GUILESS_MAIN(TestEditsOnFixtures)
#include "tst_editsonfixtures.moc"
