// The structural edits on real mingw-built files, judged by the loader (wine,
// PE32+) and by an independent reader (pefile).

#include "edittestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "relocwalk.h"
#include "winerunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <iterator>

namespace {

enum class Edit { AddSection, MoveRelocations, Merge, MoveImports, MoveExports, Rebase, AddImport, SectionField };

// The section field edit: the last section's Name, written at the header the
// model parsed.
const QByteArray kFieldEditName("qvname\0\0", 8);

bool renameLastSection(PeImage& image)
{
    const int last = image.sectionCount() - 1;
    return last >= 0 &&
           image.writeBytes(quint64(image.offsetOf(image.sectionHeader(last))), kFieldEditName, QStringLiteral("Name"));
}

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
        return image.rebase(image.is32Bit() ? 0x10000000 : Q_UINT64_C(0x240000000)).ok();
    case Edit::SectionField:
        return renameLastSection(image);
    case Edit::AddImport: {
        ImagePtr dll(new PeImage(fixturePath(importDll)));
        if (!dll->fileBuffer())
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
    if (!image->fileBuffer() || !applyEdit(*image, edit, importDll, importFunctions))
        return QByteArray();
    return bytesOf(*image);
}

// A real program with one flaw in its layout, everything else as the linker
// made it: hello64.exe unless the flaw names another base. Offsets come from
// the parsed original.
struct Flaw {
    const char* name;
    const char* base;
    // Whether the loader starts the crafted program (wine, PE32+); false
    // also for PE32, which cannot run here and is checked structurally.
    bool runs;
};

const Flaw kFlaws[] = {
    {"table after a longer optional header", "hello64.exe", true},
    {"Machine and Magic disagree", "hello64.exe", false},
    {"sections out of order", "hello64.exe", true},
    {"raw data over the headers", "hello64.exe", true},
    {"zero-fill section with raw data at offset 0", "hello64.exe", true},
    {"zero-fill section with raw data at offset 0, table full", "hello64.exe", true},
    {"import table in the headers", "hello64.exe", true},
    {"relocation block of odd size", "hello64.exe", true},
    {"HIGHLOW relocations in a PE32+", "hello64.exe", true},
    {"FileAlignment 0x10000", "hello64.exe", true},
    {"FileAlignment 0x10000 by the linker", "hellofilealign64.exe", true},
    {"FileAlignment 0x10000 by the linker, PE32", "hellofilealign32.exe", false},
    {"PE32 for a non-x86 machine", "hello32.exe", false},
    {"NumberOfSections past the table", "hello64.exe", false},
    {"NumberOfSections past the last section", "hello64.exe", true},
};

const Flaw& flawNamed(const QString& name)
{
    for (const Flaw& flaw : kFlaws) {
        if (name == QLatin1String(flaw.name))
            return flaw;
    }
    qFatal("no flaw %s", qPrintable(name));
}

QByteArray craftedLayout(const QString& flaw)
{
    const QByteArray original = readFile(fixturePath(QLatin1String(flawNamed(flaw).base)));
    ImagePtr image(PeImage::fromBytes(original));
    QByteArray bytes = original;
    const int fileHeader = int(image->offsetOf(image->fileHeader()));
    const int table = int(image->sectionTableOffset());
    const int tableLength = image->sectionCount() * int(sizeof(IMAGE_SECTION_HEADER));
    const int directories = int(image->offsetOf(image->dataDirectories()));
    const auto put16 = [&](int at, quint16 value) { bytes.replace(at, 2, le16(value)); };
    const auto put32 = [&](int at, quint32 value) { bytes.replace(at, 4, le32(value)); };
    if (flaw == QLatin1String("table after a longer optional header")) {
        // The loader follows SizeOfOptionalHeader to the table 16 bytes on.
        put16(fileHeader + 16, quint16(image->fileHeader()->SizeOfOptionalHeader + 16));
        bytes.replace(table + 16, tableLength, original.mid(table, tableLength));
        bytes.replace(table, 16, QByteArray(16, '\0'));
    } else if (flaw == QLatin1String("Machine and Magic disagree")) {
        put16(fileHeader, IMAGE_FILE_MACHINE_I386);
    } else if (flaw == QLatin1String("sections out of order")) {
        // .data (0x3000) listed before .text (0x1000): the table no longer
        // starts at the lowest address.
        bytes.replace(table, 40, original.mid(table + 40, 40));
        bytes.replace(table + 40, 40, original.mid(table, 40));
    } else if (flaw == QLatin1String("raw data over the headers")) {
        // One more section, mapping the first 0x200 bytes of the file.
        const IMAGE_SECTION_HEADER& last = *image->sectionHeader(image->sectionCount() - 1);
        const quint32 address = (last.VirtualAddress + last.Misc.VirtualSize + 0xFFF) & ~0xFFFu;
        QByteArray header = QByteArray("hdr\0\0\0\0\0", 8) + le32(0x200) + le32(address) + le32(0x200) + le32(0) +
                            QByteArray(12, '\0') + le32(0x40000040);
        bytes.replace(table + tableLength, 40, header);
        put16(fileHeader + 2, quint16(image->sectionCount() + 1));
        put32(int(image->offsetOf(&image->ntHeaders64()->OptionalHeader)) + 56, address + 0x1000);
    } else if (flaw.startsWith(QLatin1String("zero-fill section with raw data at offset 0"))) {
        // .bss claims 0x200 bytes of raw data at offset 0: the loader still
        // gives it zeros, and the runtime's startup lock there must be 0.
        for (int i = 0; i < image->sectionCount(); ++i) {
            if (QByteArray(reinterpret_cast<const char*>(image->sectionHeader(i)->Name), 4) == ".bss")
                put32(table + 40 * i + 16, 0x200);
        }
        // A byte in the free slot: a new section needs a merge first.
        if (flaw.endsWith(QLatin1String("table full")))
            bytes[table + tableLength + 39] = 1;
    } else if (flaw == QLatin1String("import table in the headers")) {
        // The descriptors copied into the DOS stub, which the loader maps.
        const int count = 3;
        bytes.replace(0x40, count * 20, original.mid(int(image->offsetOf(image->importDescriptors())), count * 20));
        put32(directories + 8, 0x40);
    } else if (flaw == QLatin1String("relocation block of odd size")) {
        // The loader stops at the directory's Size and never reads the byte.
        put32(int(image->offsetOf(image->baseRelocation())) + 4, image->baseRelocation()->SizeOfBlock + 1);
    } else if (flaw == QLatin1String("HIGHLOW relocations in a PE32+")) {
        // The padding entry of each block that has one becomes a HIGHLOW
        // entry for the last dword of the raw data of the page's section,
        // past the section's VirtualSize: mapped, but never read by the
        // program. The loader needs no relocation at the preferred base; the
        // edits that rebase have to deal with them.
        const IMAGE_DATA_DIRECTORY& directory = image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_BASERELOC];
        const quint32 start = image->rvaToFoa(directory.VirtualAddress);
        for (quint32 at = start; at + 8 <= start + directory.Size;) {
            const quint32 page = u32At(bytes, at);
            const quint32 size = u32At(bytes, at + 4);
            if (size < 10)
                break;
            const int padding = int(at + size - 2);
            for (int i = 0; i < image->sectionCount(); ++i) {
                const IMAGE_SECTION_HEADER& section = *image->sectionHeader(i);
                const quint32 target = std::min(section.VirtualAddress + section.SizeOfRawData, page + 0x1000) - 4;
                if (u16At(bytes, padding) == 0 && section.VirtualAddress <= page &&
                    page < section.VirtualAddress + section.SizeOfRawData &&
                    target >= section.VirtualAddress + section.Misc.VirtualSize)
                    put16(padding, quint16((IMAGE_REL_BASED_HIGHLOW << 12) | (target - page)));
            }
            at += size;
        }
    } else if (flaw == QLatin1String("FileAlignment 0x10000")) {
        // Only the field: the raw data stays where it is, 0x200-aligned.
        put32(int(image->offsetOf(&image->ntHeaders64()->OptionalHeader)) +
                  int(offsetof(IMAGE_OPTIONAL_HEADER64, FileAlignment)),
              0x10000);
    } else if (flaw.startsWith(QLatin1String("FileAlignment 0x10000 by the linker"))) {
        // hellofilealign64.exe: raw data at multiples of 0x10000, each
        // section's far longer than its memory.
    } else if (flaw == QLatin1String("PE32 for a non-x86 machine")) {
        // ARMv7 (Thumb-2): a PE32 the layout has to take from Magic.
        put16(fileHeader, 0x1C4);
    } else if (flaw == QLatin1String("NumberOfSections past the table")) {
        // Far more than the file holds; the loader takes at most 96.
        put16(fileHeader + 2, 0x1000);
    } else if (flaw == QLatin1String("NumberOfSections past the last section")) {
        // Two entries of zeros counted after the last section.
        put16(fileHeader + 2, quint16(image->sectionCount() + 2));
    }
    return bytes;
}

// Runs pefile (Debian's, not the first python3 on PATH) on `arguments`:
// empty when it exits 0, else what it printed.
QString pefileProblems(const QStringList& arguments)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python))
        return QStringLiteral("Debian's python3 with pefile is needed");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(python, arguments);
    if (!process.waitForFinished(120000))
        return QStringLiteral("pefile did not finish");
    const QString output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("pefile failed") : output;
    return QString();
}

// pefile reads the section at `index` of the table the loader reads (after
// SizeOfOptionalHeader) and finds it named `name`; a file with fewer
// sections than that for pefile is only read.
QString pefileSectionNameProblem(const QString& path, int index, const QByteArray& name)
{
    const QString script =
        QStringLiteral("import sys, pefile\n"
                       "pe = pefile.PE(sys.argv[1])\n"
                       "i = int(sys.argv[2])\n"
                       "if i < len(pe.sections) and pe.sections[i].Name.rstrip(b'\\0') != sys.argv[3].encode():\n"
                       "    sys.exit('section %d is named %r' % (i, pe.sections[i].Name))\n");
    return pefileProblems({QStringLiteral("-c"), script, path, QString::number(index), QString::fromLatin1(name)});
}

// What editcheck.py checks after a structural edit of the crafted layouts.
QStringList editCheck(Edit edit, bool pe32, const QString& importDll)
{
    switch (edit) {
    case Edit::AddSection:
        return {"addsection", ".qvnew"};
    case Edit::MoveRelocations:
        return {"reloc"};
    case Edit::Merge:
        return {"merge"};
    case Edit::MoveImports:
        return {"import"};
    case Edit::MoveExports:
        return {"export"};
    case Edit::Rebase:
        return {"rebase", pe32 ? "0x10000000" : "0x240000000"};
    case Edit::AddImport:
        return {"addimport", importDll, "SayHi"};
    case Edit::SectionField:
        break;
    }
    return {};
}

// A PE32+ program of one section whose code calls ExitProcess(42) through
// its import address table; the import table (descriptors, thunks, names)
// lies at `importOffset` in the section's 0x2000 bytes of raw data, and
// SizeOfImage covers all of them. The loader runs it only when it maps the
// table from the file: elsewhere it reads zeros, no import, and the call
// goes to address 0.
constexpr int kMappedExitCode = 42;

QByteArray exitThroughImports(quint32 sectionAlignment, quint32 virtualSize, quint32 importOffset)
{
    const quint32 base = sectionAlignment; // the section's VirtualAddress
    const quint32 rawSize = 0x2000;
    QByteArray data(int(rawSize), '\0');
    const auto put = [&data](quint32 at, const QByteArray& bytes) { data.replace(int(at), bytes.size(), bytes); };
    const quint32 thunks = importOffset + 40;
    const quint32 addressTable = thunks + 16;
    const quint32 dllName = addressTable + 16;
    const quint32 hintName = dllName + 16;
    put(importOffset, le32(base + thunks) + le32(0) + le32(0) + le32(base + dllName) + le32(base + addressTable));
    put(thunks, le32(base + hintName) + le32(0));
    put(addressTable, le32(base + hintName) + le32(0));
    put(dllName, QByteArray("kernel32.dll"));
    put(hintName + 2, QByteArray("ExitProcess"));
    // sub rsp, 40; mov ecx, 42; call [rip + slot]; int3
    const QByteArray code = QByteArray("\x48\x83\xEC\x28\xB9", 5) + le32(kMappedExitCode) + QByteArray("\xFF\x15", 2) +
                            le32(addressTable - 15) + QByteArray("\xCC", 1);
    put(0, code);

    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.clearSections()
        .setImageBase(Q_UINT64_C(0x140000000))
        .setSectionAlignment(sectionAlignment)
        .setEntryPoint(base)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, base + importOffset, 40)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_IAT, base + addressTable, 16)
        .addSection(".text", base, virtualSize, rawSize, 0x400, 0xE0000060, data)
        .setSizeOfImage(base +
                        std::max(rawSize, virtualSize + sectionAlignment - 1) / sectionAlignment * sectionAlignment);
    return builder.build();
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
    void theLoaderMapsWhatTheAddressRulesRead_data();
    void theLoaderMapsWhatTheAddressRulesRead();

private:
    QHash<QString, WineResult> originalRuns;
};

void TestEditsOnFixtures::initTestCase()
{
    // Rebasing a real program logs two lines per relocation.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.debug=false"));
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
        QFAIL("wine is not installed");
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
        QFAIL("Debian's python3 is not installed");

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
    const Edit edits[] = {Edit::AddSection,  Edit::MoveRelocations, Edit::Merge,     Edit::MoveImports,
                          Edit::MoveExports, Edit::Rebase,          Edit::AddImport, Edit::SectionField};
    const char* names[] = {"add a section",    "move the relocations", "merge",
                           "move the imports", "move the exports",     "rebase",
                           "add an import",    "a section field edit"};
    for (const Flaw& flaw : kFlaws) {
        for (int i = 0; i < int(std::size(edits)); ++i)
            QTest::addRow("%s, %s", flaw.name, names[i]) << QString::fromLatin1(flaw.name) << edits[i];
    }
}

// Every edit on a layout flaw either refuses (and every byte stays) or
// leaves a program that still runs as the crafted one did. Where the loader
// does not start the crafted program (PE32 cannot run here; some flaws it
// refuses), a done edit must leave a file pefile reads as the edit says.
void TestEditsOnFixtures::craftedLayoutsAreRefusedOrStillRun()
{
    QFETCH(QString, flaw);
    QFETCH(Edit, edit);
    const Flaw& layout = flawNamed(flaw);
    const QByteArray crafted = craftedLayout(flaw);
    ImagePtr image(PeImage::fromBytes(crafted));
    QVERIFY(image->fileBuffer());
    const bool pe32 = image->ntHeaders32()->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    const QString sayHi = pe32 ? QStringLiteral("sayhi32.dll") : QStringLiteral("sayhi64.dll");
    // The moves go to a section added first, as the user would do it; a
    // refusal of either step leaves the bytes the step started from.
    QByteArray before = crafted;
    const int renamed = image->sectionCount() - 1;
    bool done = false;
    if (edit == Edit::MoveRelocations || edit == Edit::MoveImports || edit == Edit::MoveExports) {
        done = image->addSection(".qvnew", 0x2000).ok();
        if (done) {
            before = bytesOf(*image);
            const qint32 last = image->sectionCount() - 1;
            done = (edit == Edit::MoveImports   ? image->moveImportTable(last, 0x10)
                    : edit == Edit::MoveExports ? image->moveExportTable(last, 0x10)
                                                : image->moveRelocationTable(last, 0x10))
                       .ok();
        }
    } else {
        done = applyEdit(*image, edit, sayHi, {QStringLiteral("SayHi")});
    }
    if (!done) {
        QCOMPARE(bytesOf(*image), before);
        return;
    }

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    const QString original = dir.filePath("crafted.exe");
    QVERIFY(writeFile(original, crafted));
    const QString path = dir.filePath("edited.exe");
    QVERIFY(writeFile(path, bytesOf(*image)));
    if (edit == Edit::SectionField) {
        // The name lands in the header the loader reads as that section.
        const QString problem = pefileSectionNameProblem(path, renamed, kFieldEditName.left(6));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    if (!layout.runs && edit != Edit::SectionField) {
        const QString script = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("editcheck.py"));
        const QStringList check = editCheck(edit, pe32, sayHi);
        const QString problem = pefileProblems(QStringList{script, check.first(), original, path} + check.mid(1));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    if (pe32) {
        // A well laid out file stays so.
        if (checkLayout(crafted).isEmpty())
            QV_VERIFY_LAYOUT(bytesOf(*image));
        return;
    }

    if (!wineAvailable())
        QFAIL("wine is needed to judge the edited program");
    QVERIFY(QFile::copy(fixturePath(sayHi), dir.filePath(sayHi)));
    const WineResult expected = runUnderWine(original);
    if (!layout.runs) {
        // The loader refuses the crafted program: nothing to compare a run with.
        QVERIFY2(!expected.started || expected.exitCode != 0,
                 qPrintable("the loader was expected to refuse the crafted program: " + expected.output));
        return;
    }
    QVERIFY2(expected.started && expected.exitCode == 0,
             qPrintable("the crafted program itself fails: " + expected.output));
    const WineResult after = runUnderWine(path);
    QCOMPARE(after.output,
             edit == Edit::AddImport ? QStringLiteral("sayhi loaded\n") + expected.output : expected.output);
    QCOMPARE(after.exitCode, 0);
}

// A section's raw data reaches memory only up to its VirtualSize rounded up
// to a page (all of it when VirtualSize is 0): the import table of a program
// is read from the file exactly where the address rules find it, and a move
// goes only where the loader will read it.
void TestEditsOnFixtures::theLoaderMapsWhatTheAddressRulesRead_data()
{
    QTest::addColumn<quint32>("sectionAlignment");
    QTest::addColumn<quint32>("virtualSize");
    QTest::addColumn<quint32>("importOffset");
    QTest::addColumn<quint32>("moveTo"); // 0: no move
    QTest::addColumn<bool>("mapped");    // the table, after the move if any
    QTest::newRow("past VirtualSize, in its last page") << 0x1000u << 0x100u << 0x800u << 0u << true;
    QTest::newRow("past VirtualSize's last page") << 0x1000u << 0x100u << 0x1800u << 0u << false;
    QTest::newRow("SectionAlignment 0x2000, past the page") << 0x2000u << 0x100u << 0x1800u << 0u << false;
    QTest::newRow("SectionAlignment 0x2000, VirtualSize past a page") << 0x2000u << 0x1100u << 0x1800u << 0u << true;
    QTest::newRow("VirtualSize 0") << 0x1000u << 0u << 0x1800u << 0u << true;
    QTest::newRow("moved within the mapped page") << 0x1000u << 0x100u << 0x800u << 0xC00u << true;
    QTest::newRow("moved past the mapped page") << 0x1000u << 0x100u << 0x800u << 0x1800u << false;
    QTest::newRow("SectionAlignment 0x2000, moved past the page") << 0x2000u << 0x100u << 0x800u << 0x1800u << false;
}

void TestEditsOnFixtures::theLoaderMapsWhatTheAddressRulesRead()
{
    QFETCH(quint32, sectionAlignment);
    QFETCH(quint32, virtualSize);
    QFETCH(quint32, importOffset);
    QFETCH(quint32, moveTo);
    QFETCH(bool, mapped);
    const QByteArray program = exitThroughImports(sectionAlignment, virtualSize, importOffset);
    ImagePtr image = imageOf(program);
    QVERIFY(image->fileBuffer());
    if (moveTo != 0) {
        // The table starts where the loader reads it; a move past the
        // mapped part is refused and leaves every byte.
        QVERIFY(image->importDescriptors());
        const EditResult moved = image->moveImportTable(0, moveTo);
        QCOMPARE(moved.ok(), mapped);
        if (!moved) {
            QCOMPARE(moved.reason(), QCoreApplication::translate("EditResult", EditReason::beyondMappedRawData));
            QCOMPARE(bytesOf(*image), program);
            return;
        }
    }
    const quint32 tableRva = image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    QCOMPARE(image->rvaToFoa(tableRva) != 0, mapped);

    if (!wineAvailable())
        QFAIL("wine is needed to judge the program");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("exit.exe"));
    QVERIFY(writeFile(path, bytesOf(*image)));
    const WineResult run = runUnderWine(path);
    QVERIFY(run.started);
    QVERIFY2((run.exitCode == kMappedExitCode) == mapped, qPrintable(QString::number(run.exitCode) + run.output));
}

#include "tst_editsonfixtures.moc"
