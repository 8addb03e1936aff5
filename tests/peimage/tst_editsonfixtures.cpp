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
            entries << (function.startsWith(QLatin1Char('#'))
                            ? ImportEntry::byOrdinal(function.mid(1).toUInt(nullptr, 16))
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

// hello64.exe with one flaw in its layout, everything else as the linker
// made it. Offsets come from the parsed original.
QByteArray craftedLayout(const QString& flaw)
{
    const QByteArray original = readFile(fixturePath("hello64.exe"));
    ImagePtr image(PeImage::fromBytes(original));
    QByteArray bytes = original;
    const int fileHeader = int(image->offsetOf(image->fileHeader));
    const int table = int(image->sectionTableOffset());
    const int tableLength = image->sectionCount() * int(sizeof(IMAGE_SECTION_HEADER));
    const int directories = int(image->offsetOf(image->dataDirectories));
    const auto put16 = [&](int at, quint16 value) {
        bytes.replace(at, 2, QByteArray(reinterpret_cast<const char*>(&value), 2));
    };
    const auto put32 = [&](int at, quint32 value) { bytes.replace(at, 4, le32(value)); };
    if (flaw == QLatin1String("table after a longer optional header")) {
        // The loader follows SizeOfOptionalHeader to the table 16 bytes on.
        put16(fileHeader + 16, quint16(image->fileHeader->SizeOfOptionalHeader + 16));
        bytes.replace(table + 16, tableLength, original.mid(table, tableLength));
        bytes.replace(table, 16, QByteArray(16, '\0'));
    } else if (flaw == QLatin1String("Machine and Magic disagree")) {
        put16(fileHeader, IMAGE_FILE_MACHINE_I386);
    } else if (flaw == QLatin1String("sections out of order")) {
        bytes.replace(table + 40, 40, original.mid(table + 80, 40));
        bytes.replace(table + 80, 40, original.mid(table + 40, 40));
    } else if (flaw == QLatin1String("raw data over the headers")) {
        // One more section, mapping the first 0x200 bytes of the file.
        const IMAGE_SECTION_HEADER& last = *image->sectionHeader(image->sectionCount() - 1);
        const quint32 address = (last.VirtualAddress + last.Misc.VirtualSize + 0xFFF) & ~0xFFFu;
        QByteArray header = QByteArray("hdr\0\0\0\0\0", 8) + le32(0x200) + le32(address) + le32(0x200) + le32(0) +
                            QByteArray(12, '\0') + le32(0x40000040);
        bytes.replace(table + tableLength, 40, header);
        put16(fileHeader + 2, quint16(image->sectionCount() + 1));
        put32(int(image->offsetOf(&image->ntHeaders64->OptionalHeader)) + 56, address + 0x1000);
    } else if (flaw == QLatin1String("import table in the headers")) {
        // The descriptors copied into the DOS stub, which the loader maps.
        const int count = 3;
        bytes.replace(0x40, count * 20, original.mid(int(image->offsetOf(image->importDescriptors)), count * 20));
        put32(directories + 8, 0x40);
    } else if (flaw == QLatin1String("relocation block of odd size")) {
        // The loader stops at the directory's Size and never reads the byte.
        put32(int(image->offsetOf(image->baseRelocation)) + 4, image->baseRelocation->SizeOfBlock + 1);
    }
    return bytes;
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
    void craftedLayoutsAreRefusedOrStillRun_data();
    void craftedLayoutsAreRefusedOrStillRun();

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
void TestEditsOnFixtures::craftedLayoutsAreRefusedOrStillRun_data()
{
    QTest::addColumn<QString>("flaw");
    QTest::addColumn<Edit>("edit");
    const Edit edits[] = {Edit::AddSection,  Edit::MoveRelocations, Edit::Merge,
                          Edit::MoveImports, Edit::Rebase,          Edit::AddImport};
    const char* names[] = {"add a section", "move the relocations", "merge", "move the imports",
                           "rebase",        "add an import"};
    for (const char* flaw :
         {"table after a longer optional header", "Machine and Magic disagree", "sections out of order",
          "raw data over the headers", "import table in the headers", "relocation block of odd size"}) {
        for (int i = 0; i < 6; ++i)
            QTest::addRow("%s, %s", flaw, names[i]) << QString::fromLatin1(flaw) << edits[i];
    }
}

// Every edit on a layout flaw either refuses (and every byte stays) or
// leaves a program that still runs as the crafted one did.
void TestEditsOnFixtures::craftedLayoutsAreRefusedOrStillRun()
{
    QFETCH(QString, flaw);
    QFETCH(Edit, edit);
    const QByteArray crafted = craftedLayout(flaw);
    ImagePtr image(PeImage::fromBytes(crafted));
    QVERIFY(image->fileBuffer);
    // The moves go to a section added first, as the user would do it; a
    // refusal of either step leaves the bytes the step started from.
    QByteArray before = crafted;
    bool done = false;
    if (edit == Edit::MoveRelocations || edit == Edit::MoveImports) {
        done = image->addSection(".qvnew", 0x2000).ok();
        if (done) {
            before = bytesOf(*image);
            done = (edit == Edit::MoveImports ? image->moveImportTable(image->sectionCount() - 1, 0x10)
                                              : image->moveRelocationTable(image->sectionCount() - 1, 0x10))
                       .ok();
        }
    } else {
        done = applyEdit(*image, edit, QStringLiteral("sayhi64.dll"), {QStringLiteral("SayHi")});
    }
    if (!done) {
        QCOMPARE(bytesOf(*image), before);
        return;
    }
    if (!wineAvailable())
        QSKIP("wine is not installed");
    QTemporaryDir folder;
    const QDir dir(folder.path());
    QVERIFY(QFile::copy(fixturePath("sayhi64.dll"), dir.filePath("sayhi64.dll")));
    const QString original = dir.filePath("crafted.exe");
    QVERIFY(writeFile(original, crafted));
    const WineResult expected = runUnderWine(original);
    QVERIFY2(expected.started && expected.exitCode == 0,
             qPrintable("the crafted program itself fails: " + expected.output));
    const QString path = dir.filePath("edited.exe");
    QVERIFY(writeFile(path, bytesOf(*image)));
    const WineResult after = runUnderWine(path);
    QCOMPARE(after.output,
             edit == Edit::AddImport ? QStringLiteral("sayhi loaded\n") + expected.output : expected.output);
    QCOMPARE(after.exitCode, 0);
}

#include "tst_editsonfixtures.moc"
