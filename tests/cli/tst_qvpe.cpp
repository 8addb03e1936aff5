// qvpe from a script's side: exit codes, outputs that never touch the input,
// a failed in-place write that keeps the old bytes, JSON and JSON Lines.

#include "debuglog.h"
#include "fixtures.h"
#include "qvperun.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

using Run = QvpeRun;

// The input defaults to empty and the environment to the test process's own, so most calls send
// nothing on standard input and inherit the machine's locale and logging settings. Tests that must
// pin either one pass their own.
Run qvpe(const QStringList& arguments, const QByteArray& input = QByteArray(),
         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    return runQvpe(arguments, input, environment);
}

// Hashes the whole file with SHA-256, so a run can be checked byte for byte against the bytes it
// started from. Equal digests before and after a run are what every "input is unchanged" check
// below relies on.
QByteArray digest(const QString& path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// The rows of a page document, the rows under rows included, by id.
QJsonObject rowWithId(const QJsonArray& rows, const QString& id)
{
    // The search is depth first and checks a row before its children, so the first row in document
    // order with that id wins. When no row matches, the result is an empty object, and a later
    // check then sees an empty string or a default number rather than crashing.
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        if (row.value(QStringLiteral("id")).toString() == id)
            return row;
        const QJsonObject inner = rowWithId(row.value(QStringLiteral("rows")).toArray(), id);
        // An empty result only means the id is not in this row's subtree. The loop then goes on to
        // the next sibling, and a row with no "rows" key recurses into an empty array.
        if (!inner.isEmpty())
            return inner;
    }
    return {};
}

// The extra arguments go after the file. The exit code is not checked here, so output that fails
// to parse gives an empty document and an empty row, and the caller's comparison is what fails.
QJsonObject pageField(const QString& page, const QString& file, const QString& id, const QStringList& extra = {})
{
    const Run run = qvpe(QStringList{page, QStringLiteral("--json"), file} + extra);
    const QJsonObject document = QJsonDocument::fromJson(run.out).object();
    return rowWithId(document.value(QStringLiteral("rows")).toArray(), id);
}

} // namespace

// Qt Test calls init() before every test function and before every data row. The one temporary
// directory lives as long as the object, so files written by earlier tests stay in it, and tests
// remove their output paths before checking them.
class TestQvpe : public QObject {
    Q_OBJECT
private slots:
    void init();
    void exitCodes_data();
    void exitCodes();
    void editsWriteTheOutputOnly_data();
    void editsWriteTheOutputOnly();
    void failedInPlaceWriteKeepsTheOldBytes();
    void inPlaceWritesTheInput();
    void fieldsCarryIdPlaceAndExactNumber();
    void setReachesFieldsOfEveryKind_data();
    void setReachesFieldsOfEveryKind();
    void dataDirectoryAsPefileReadsIt_data();
    void dataDirectoryAsPefileReadsIt();
    void addSectionSaysTheNameWritten_data();
    void addSectionSaysTheNameWritten();
    void sizeZeroTakesTheFirstSectionsSize();
    void writeFailureSaysWhy_data();
    void writeFailureSaysWhy();
    void manyFilesGiveJsonLines();
    void textIsAligned();
    void everyPageIsValidJson();
    void englishOnRequest();
    void languageFollowsTheLocale_data();
    void languageFollowsTheLocale();
    void debugLinesOnlyOnRequest();

private:
    // Holds every file the tests write, and is deleted with the test object.
    QTemporaryDir dir;
    // A writable copy of hello64.exe, made again before each test and row, so an in-place edit
    // never carries over into the next one.
    QString program;
    QString notPe;
};

// QFile::copy refuses to overwrite an existing file, so the old copy is removed first. The copy is
// then made owner-readable and writable whatever mode the fixture has, so in-place edits can write
// it.
void TestQvpe::init()
{
    QVERIFY(dir.isValid());
    program = dir.filePath(QStringLiteral("prog.exe"));
    QFile::remove(program);
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("hello64.exe")), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner);
    notPe = dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(notPe, QByteArray("not a PE file\n")));
}

// Arguments and expected text hold placeholders, because the real paths exist only once init() has
// made the directory. The rows are grouped by the status they expect: 0 for success, 2 for usage
// errors, 1 for a value or section the command refuses, 3 for an input that cannot be read as PE,
// and 4 for a failed write.
void TestQvpe::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said"); // in stdout for 0, in stderr otherwise

    const QString in = QStringLiteral("$IN");
    const QString out = QStringLiteral("$OUT");
    QTest::newRow("version") << QStringList{"--version"} << 0 << "qvpe 0.1.0";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "用法: qvpe";
    QTest::newRow("page") << QStringList{"dos", in} << 0 << "e_lfanew";
    // The expected text is the output path itself, filled in the same way as the arguments.
    QTest::newRow("edit") << QStringList{"merge-sections", in, "-o", out} << 0 << out;
    QTest::newRow("checksum only reads") << QStringList{"checksum", in} << 0 << "校验和";

    QTest::newRow("no command") << QStringList{} << 2 << "缺少命令";
    QTest::newRow("unknown command") << QStringList{"frob", in} << 2 << "未知命令: frob";
    QTest::newRow("no file") << QStringList{"dos"} << 2 << "缺少文件";
    QTest::newRow("unknown option") << QStringList{"dos", "--frob", in} << 2 << "frob";
    QTest::newRow("hex and dec") << QStringList{"dos", "--hex", "--dec", in} << 2 << "--dec";
    QTest::newRow("unknown language") << QStringList{"dos", "--lang", "fr", in} << 2 << "fr";
    // Refusing an edit with no output, an output equal to the input, or a hard link to it shows
    // the check compares the files themselves. A different path string naming the same file must
    // also be caught.
    QTest::newRow("edit without output") << QStringList{"merge-sections", in} << 2 << "--in-place";
    QTest::newRow("output is the input") << QStringList{"merge-sections", in, "-o", in} << 2 << "--in-place";
    QTest::newRow("output is a hard link to the input")
        << QStringList{"merge-sections", in, "-o", "$LINK"} << 2 << "--in-place";
    QTest::newRow("output and in place") << QStringList{"merge-sections", in, "-o", out, "--in-place"} << 2 << "-o";
    // Only one file may be edited per run, even when an output is given.
    QTest::newRow("two files to edit") << QStringList{"merge-sections", in, in, "-o", out} << 2 << "一个文件";
    QTest::newRow("size not hex") << QStringList{"add-section", in, "--name", ".n", "--size", "zz", "-o", out} << 2
                                  << "--size";
    QTest::newRow("section not a number")
        << QStringList{"move-relocs", in, "--section", "x", "-o", out} << 2 << "--section";
    QTest::newRow("import without function")
        << QStringList{"add-import", in, "--dll", "a.dll", "-o", out} << 2 << "--function";

    // Bare values are read as hexadecimal, so "10000" is 0x10000 = 65536, one past 0xFFFF, the
    // most the 16-bit e_cblp field holds.
    QTest::newRow("value too wide") << QStringList{"set", in, "--field", "DOS.e_cblp", "--value", "10000", "-o", out}
                                    << 1 << "超出范围";
    QTest::newRow("value not hex") << QStringList{"set", in, "--field", "DOS.e_cblp", "--value", "xyz", "-o", out} << 1
                                   << "不是16进制";
    // An unknown field name, or a section index past the file's sections, is a usage error (2). A
    // bad value for a real field is 1.
    QTest::newRow("no such field") << QStringList{"set", in, "--field", "DOS.e_nothing", "--value", "1", "-o", out} << 2
                                   << "DOS.e_nothing";
    QTest::newRow("a field the file does not have")
        << QStringList{"set", in, "--field", "Section[99].Name", "--value", "1", "-o", out} << 2 << "Section[99].Name";
    QTest::newRow("no such section") << QStringList{"move-relocs", in, "--section", "99", "-o", out} << 1
                                     << "节序号无效";

    // Each of these inputs fails before any PE parsing can succeed, and each gives status 3 with
    // its own message.
    QTest::newRow("missing file") << QStringList{"dos", "$MISSING"} << 3 << "文件不存在";
    QTest::newRow("not a PE file") << QStringList{"dos", "$NOTPE"} << 3 << "不是PE文件";
    QTest::newRow("edit of a non-PE file") << QStringList{"merge-sections", "$NOTPE", "-o", out} << 3 << "不是PE文件";
    QTest::newRow("folder") << QStringList{"dos", "$DIR"} << 3 << "不是普通文件";

    QTest::newRow("output folder missing")
        << QStringList{"merge-sections", in, "-o", "$DIR/no/such/folder/out.exe"} << 4 << "保存文件失败";
}

void TestQvpe::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, said);
    // Removed first, so the final existence check only sees what this run wrote.
    const QString out = dir.filePath(QStringLiteral("out.exe"));
    QFile::remove(out);
    // The lambda takes the text by value because QString::replace changes its string in place. It
    // fills both the arguments and the expected text, so the edit row's expected $OUT becomes the
    // same real path.
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String("$IN"), program)
            .replace(QLatin1String("$OUT"), out)
            .replace(QLatin1String("$MISSING"), dir.filePath(QStringLiteral("missing.exe")))
            .replace(QLatin1String("$NOTPE"), notPe)
            .replace(QLatin1String("$DIR"), dir.path())
            .replace(QLatin1String("$LINK"), dir.filePath(QStringLiteral("link.exe")));
    };
    // ::link fails if the name already exists, and init() has just made a new copy of program. An
    // old link would still point at the previous copy, so the link is removed and made again for
    // every row.
    QFile::remove(dir.filePath(QStringLiteral("link.exe")));
    QVERIFY(::link(QFile::encodeName(program).constData(), QFile::encodeName(dir.filePath("link.exe")).constData()) ==
            0);
    for (QString& argument : arguments)
        argument = fill(argument);
    const QByteArray before = digest(program);
    const Run run = qvpe(arguments);
    QCOMPARE(run.code, code);
    // Successful runs report on standard output and failures on standard error, so the expected
    // text is looked for in whichever stream matches the status.
    const QString text = QString::fromUtf8(code == 0 ? run.out : run.err);
    QVERIFY2(text.contains(fill(said)), qPrintable(text));
    // Whatever happened, the input is as it was.
    QCOMPARE(digest(program), before);
    // A refused or failed edit writes nothing at all.
    if (code != 0)
        QVERIFY(!QFile::exists(out));
}

void TestQvpe::editsWriteTheOutputOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row leaves out the input path, which is inserted after the command name below.
    QTest::newRow("add-section") << QStringList{"add-section", "--name", ".new", "--size", "0x1000"};
    QTest::newRow("merge-sections") << QStringList{"merge-sections"};
    QTest::newRow("move-relocs") << QStringList{"move-relocs", "--section", "0", "--offset", "0x1600"};
    QTest::newRow("rebase") << QStringList{"rebase", "--base", "0x180000000"};
    QTest::newRow("add-import") << QStringList{"add-import",  "--dll",     "user32.dll", "--function",
                                               "MessageBoxA", "--ordinal", "0x1f"};
    QTest::newRow("set") << QStringList{"set", "--field", "File.TimeDateStamp", "--value", "0x12345678"};
    QTest::newRow("checksum --fix") << QStringList{"checksum", "--fix"};
}

// Every edit leaves the input byte for byte and writes a different file that
// opens as a PE file.
void TestQvpe::editsWriteTheOutputOnly()
{
    QFETCH(QStringList, arguments);
    // A stale checksum, so that --fix has something to write.
    QVERIFY(qvpe({"set", program, "--field", "Optional.CheckSum", "--value", "0", "--in-place"}).code == 0);
    // The digest is taken after the in-place checksum edit, so "unchanged" means unchanged from
    // the zeroed-checksum file. Each row therefore also needs that in-place set to succeed first.
    const QByteArray before = digest(program);
    const QString out = dir.filePath(QStringLiteral("edited.exe"));
    QFile::remove(out);
    // Index 1 puts the input right after the command, the order every other call in this file
    // uses.
    arguments.insert(1, program);
    const Run run = qvpe(arguments + QStringList{"-o", out});
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(digest(program), before);
    QVERIFY(QFile::exists(out));
    // For the checksum row this only holds because the stored checksum was zeroed above.
    QVERIFY(digest(out) != before);
    // Opening the output with info and getting status 0 is the check that it still parses as PE.
    QCOMPARE(qvpe({"info", out}).code, 0);
}

// A write that cannot finish (the file system fills up) fails with 4 and
// leaves the old file whole.
void TestQvpe::failedInPlaceWriteKeepsTheOldBytes()
{
    // Mounting needs root, so other users skip. The 64 KiB tmpfs cannot hold a section of 0x100000
    // bytes (1 MiB), so the in-place write must run out of space.
    if (geteuid() != 0)
        QSKIP("needs root to mount a small tmpfs");
    QTemporaryDir mountPoint;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint.path()});
    if (!mount.waitForFinished() || mount.exitCode() != 0)
        QSKIP("cannot mount a tmpfs here");
    const QString path = mountPoint.filePath(QStringLiteral("prog.exe"));
    QVERIFY(QFile::copy(program, path));
    const QByteArray before = digest(path);
    const Run run = qvpe({"add-section", path, "--name", ".big", "--size", "0x100000", "--in-place"});
    // The file is hashed, and the tmpfs unmounted, before any check runs. A failing QCOMPARE
    // returns from the function, and the mount would otherwise stay in place under a directory
    // QTemporaryDir then tries to delete.
    const QByteArray after = digest(path);
    QProcess::execute(QStringLiteral("umount"), {mountPoint.path()});
    QCOMPARE(run.code, 4);
    QVERIFY(run.err.contains("保存文件失败"));
    QCOMPARE(after, before);
}

void TestQvpe::inPlaceWritesTheInput()
{
    // Written in place, then read back through the dos page. The page shows the value in hex with
    // no prefix, so 0x42 reads as "42".
    const Run run = qvpe({"set", program, "--field", "DOS.e_cblp", "--value", "0x42", "--in-place"});
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(pageField("dos", program, "DOS.e_cblp").value("value").toString(), QStringLiteral("42"));
}

// Each field has its identifier, place and size, its value text as the page
// writes it, and a number only where a JSON reader holds it exactly.
void TestQvpe::fieldsCarryIdPlaceAndExactNumber()
{
    // e_lfanew sits at offset 0x3C in the DOS header and is 4 bytes wide. The checks compare the
    // row against those fixed PE facts.
    const QJsonObject lfanew = pageField("dos", program, "DOS.e_lfanew");
    QCOMPARE(lfanew.value("name").toString(), QStringLiteral("e_lfanew"));
    QCOMPARE(lfanew.value("offset").toInt(), 0x3C);
    QCOMPARE(lfanew.value("size").toInt(), 4);
    // JSON numbers arrive as doubles, so the number goes through QVariant to a 64-bit integer.
    // toInt would truncate anything past 32 bits.
    const qint64 number = lfanew.value("number").toVariant().toLongLong();
    QCOMPARE(lfanew.value("value").toString(), QString::number(number, 16));

    // --dec changes only the value text, to decimal. The number stays the same integer.
    const QJsonObject decimal = pageField("dos", program, "DOS.e_lfanew", {"--dec"});
    QCOMPARE(decimal.value("value").toString(), QString::number(number));
    QCOMPARE(decimal.value("number").toVariant().toLongLong(), number);

    // An image base above 2^53 keeps its text and loses its number.
    const QString high = dir.filePath(QStringLiteral("high.exe"));
    QCOMPARE(qvpe({"set", program, "--field", "Optional.ImageBase", "--value", "0x7ff0000000010000", "-o", high}).code,
             0);
    const QJsonObject base = pageField("optional", high, "Optional.ImageBase");
    QCOMPARE(base.value("value").toString(), QStringLiteral("7ff0000000010000"));
    QVERIFY(!base.contains("number"));
    // The unedited fixture's base, 0x140000000 (5368709120), is far below 2^53, so it keeps its
    // number.
    const QJsonObject exact = pageField("optional", program, "Optional.ImageBase");
    QCOMPARE(exact.value("number").toVariant().toLongLong(), 0x140000000LL);
}

void TestQvpe::setReachesFieldsOfEveryKind_data()
{
    // "shown" is the value text as the page prints it. Numbers are given in hex with or without 0x
    // and come back in hex without a prefix, so "1234" stays "1234". A section name comes back in
    // square brackets.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("file header") << "file"
                                 << "File.NumberOfSymbols"
                                 << "0x77"
                                 << "77";
    QTest::newRow("data directory") << "datadir"
                                    << "Optional.DataDirectory[6].VirtualAddress"
                                    << "1234"
                                    << "1234";
    QTest::newRow("data directory size") << "datadir"
                                         << "Optional.DataDirectory[6].Size"
                                         << "0x1c"
                                         << "1c";
    QTest::newRow("section name, as text") << "sections"
                                           << "Section[1].Name"
                                           << ".dat2"
                                           << "[.dat2]";
    QTest::newRow("section field") << "sections"
                                   << "Section[1].NumberOfLinenumbers"
                                   << "3"
                                   << "3";
    QTest::newRow("import descriptor") << "imports"
                                       << "Import[0].TimeDateStamp"
                                       << "5"
                                       << "5";
    QTest::newRow("TLS directory") << "tls"
                                   << "TLS.SizeOfZeroFill"
                                   << "10"
                                   << "10";
}

void TestQvpe::setReachesFieldsOfEveryKind()
{
    QFETCH(QString, page);
    QFETCH(QString, id);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    const QString out = dir.filePath(QStringLiteral("set.exe"));
    // Only the output is read back, so each row checks that the set landed in the written file.
    const Run run = qvpe({"set", program, "--field", id, "--value", value, "-o", out});
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(pageField(page, out, id).value("value").toString(), shown);
}

void TestQvpe::dataDirectoryAsPefileReadsIt_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32") << "hello32.exe";
    QTest::newRow("PE32+") << "hello64.exe";
    QTest::newRow("PE32+ DLL") << "exports64.dll";
}

// qvpe datadir --json: each entry's address, its Size row under it (id,
// number, place) and, in the entry's note, its size and the section pefile
// finds it in.
void TestQvpe::dataDirectoryAsPefileReadsIt()
{
    QFETCH(QString, fixture);
    // The script reads the first 15 data directory entries with pefile. Entry 4 holds a file
    // offset rather than an RVA, so no section is looked up for it. get_file_offset() + 4 is the
    // offset of each entry's Size field, which follows its 4-byte VirtualAddress. Each line is
    // printed as fields joined by "|".
    static const char script[] = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1], fast_load=True)
for i, entry in enumerate(pe.OPTIONAL_HEADER.DATA_DIRECTORY[:15]):
    section = pe.get_section_by_rva(entry.VirtualAddress) if entry.VirtualAddress and i != 4 else None
    name = section.Name.split(b"\0")[0].decode("latin-1") if section else "-"
    print("%d|%d|%d|%s|%d" % (entry.VirtualAddress, entry.Size, entry.get_file_offset() + 4, name,
                              pe.OPTIONAL_HEADER.NumberOfRvaAndSizes))
)";
    const QString path = fixturePath(fixture);
    QProcess python;
    // Needs /usr/bin/python3 with the pefile module installed. The file path is passed as the
    // script's argv[1].
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
             "pefile (/usr/bin/python3) did not read the file");
    // trimmed() drops the final newline, so splitting gives exactly one line per entry.
    const QStringList entries = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(entries.size(), 15);

    // --dec is asked for so the test can show that it changes the Size rows but leaves the
    // addresses in hex.
    const Run run = qvpe({QStringLiteral("datadir"), QStringLiteral("--json"), QStringLiteral("--dec"), path});
    QCOMPARE(run.code, 0);
    const QJsonArray rows = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 15);
    // Counts entries with a nonzero address. At least 3 per fixture are required, so the note
    // check below cannot pass by every entry being empty.
    int described = 0;
    for (int i = 0; i < 15; ++i) {
        const QStringList expected = entries[i].split(QLatin1Char('|'));
        const quint32 address = expected[0].toUInt();
        const quint32 size = expected[1].toUInt();
        const QJsonObject entry = rows[i].toObject();
        QCOMPARE(entry.value(QStringLiteral("id")).toString(),
                 QStringLiteral("Optional.DataDirectory[%1].VirtualAddress").arg(i));
        // The address keeps its hexadecimal form whatever the style, as the window shows it.
        QCOMPARE(entry.value(QStringLiteral("value")).toString(), QString::number(address, 16));
        // Its number is the address, read in the base it is written in.
        QCOMPARE(entry.value(QStringLiteral("number")).toVariant().toULongLong(), quint64(address));
        const QJsonArray under = entry.value(QStringLiteral("rows")).toArray();
        QCOMPARE(under.size(), 1);
        const QJsonObject sizeRow = under[0].toObject();
        QCOMPARE(sizeRow.value(QStringLiteral("id")).toString(),
                 QStringLiteral("Optional.DataDirectory[%1].Size").arg(i));
        QCOMPARE(sizeRow.value(QStringLiteral("name")).toString(), QStringLiteral("Size"));
        // --dec writes the Size field in decimal; the note keeps both bases.
        QCOMPARE(sizeRow.value(QStringLiteral("value")).toString(), QString::number(size));
        QCOMPARE(sizeRow.value(QStringLiteral("number")).toVariant().toULongLong(), quint64(size));
        QCOMPARE(sizeRow.value(QStringLiteral("offset")).toVariant().toLongLong(), expected[2].toLongLong());
        QCOMPARE(sizeRow.value(QStringLiteral("size")).toInt(), 4);
        const QString note = entry.value(QStringLiteral("note")).toString();
        // An entry with address 0 has an empty note, and its note check is skipped.
        if (address == 0) {
            QCOMPARE(note, QString());
            continue;
        }
        // The note gives the size in hex with 0x, then in decimal, then the section name pefile
        // found, or "-" for entry 4 or an address in no section. For a size of 28 the note begins
        // "0x1c (28". arg(size, 0, 16) writes lowercase hex with no padding.
        QCOMPARE(note, QStringLiteral("大小: 0x%1 (%2字节)   节: %3").arg(size, 0, 16).arg(size).arg(expected[3]));
        ++described;
    }
    QVERIFY(described >= 3);
}

// The name is cut to the 8 bytes of the header, never inside a character,
// and the message names what the header holds.
void TestQvpe::addSectionSaysTheNameWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("short") << ".new"
                           << ".new";
    QTest::newRow("eight bytes") << ".eight88"
                                 << ".eight88";
    // ".toolongname" is 12 bytes, so it is cut to its first 8, ".toolong". In the next row each
    // character is 3 bytes in UTF-8: two take 6 bytes, and a third would end at byte 9.
    QTest::newRow("too long") << ".toolongname"
                              << ".toolong";
    // Three bytes a character: the third would end past the eighth byte.
    QTest::newRow("too long, in characters of three bytes") << QStringLiteral("新增节名") << QStringLiteral("新增");
}

void TestQvpe::addSectionSaysTheNameWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    const QString out = dir.filePath(QStringLiteral("named.exe"));
    QFile::remove(out);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Pins the locale so the run does not depend on the test machine's settings. The expected
    // message is still the Chinese one.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    const Run run = qvpe({"add-section", program, "--name", name, "--size", "0x1000", "-o", out}, {}, environment);
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("已添加节 %1: %2\n").arg(written, out));
    // A new section is appended last, so its index is NumberOfSections − 1. last > 0 confirms the
    // file had at least one section before it.
    const int last = pageField("file", out, "File.NumberOfSections").value("number").toInt() - 1;
    QVERIFY(last > 0);
    QCOMPARE(pageField("sections", out, QStringLiteral("Section[%1].Name").arg(last)).value("value").toString(),
             QLatin1Char('[') + written + QLatin1Char(']'));
}

// --size 0 is the tools panel's: the new section takes the size of the first
// one, and the help and the manual page say so.
void TestQvpe::sizeZeroTakesTheFirstSectionsSize()
{
    const QString out = dir.filePath(QStringLiteral("sized.exe"));
    const Run run = qvpe({"add-section", program, "--name", ".zero", "--size", "0", "-o", out});
    QVERIFY2(run.code == 0, run.err.constData());
    const int last = pageField("file", out, "File.NumberOfSections").value("number").toInt() - 1;
    // toInt(-1) turns an absent field into -1. The "> 0" check on section 0 stops the two equality
    // checks from passing on two absent fields.
    const auto field = [&](int section, const char* name) {
        return pageField("sections", out, QStringLiteral("Section[%1].%2").arg(section).arg(QLatin1String(name)))
            .value("number")
            .toInt(-1);
    };
    QVERIFY(field(0, "SizeOfRawData") > 0);
    QCOMPARE(field(last, "SizeOfRawData"), field(0, "SizeOfRawData"));
    // Misc is the section header's VirtualSize union, so the new section must match the first in
    // memory size as well as raw size.
    QCOMPARE(field(last, "Misc"), field(0, "Misc"));
    QVERIFY(qvpe({"--help"}).out.contains(QStringLiteral("--size 为0时新节取第一个节的大小").toUtf8()));
}

// A write that fails says why in the system's words after "保存文件失败!",
// with status 4 and no file left behind.
void TestQvpe::writeFailureSaysWhy_data()
{
    // Each output cannot be created: a path under a folder that does not exist, a regular file
    // used as a folder, and the temporary folder itself given as the output file.
    QTest::addColumn<QString>("output");
    QTest::newRow("missing folder") << "$DIR/no/such/folder/out.exe";
    QTest::newRow("a file for a folder") << "$NOTPE/out.exe";
    QTest::newRow("a folder for a file") << "$DIR";
}

void TestQvpe::writeFailureSaysWhy()
{
    QFETCH(QString, output);
    output.replace(QLatin1String("$DIR"), dir.path()).replace(QLatin1String("$NOTPE"), notPe);
    const QByteArray before = digest(program);
    const Run run = qvpe({"merge-sections", program, "-o", output});
    QCOMPARE(run.code, 4);
    const QString text = QString::fromUtf8(run.err).trimmed();
    const QString failed = QStringLiteral("qvpe: 保存文件失败!");
    QVERIFY2(text.startsWith(failed), qPrintable(text));
    // Whatever follows the fixed prefix must be non-empty text, which is the reason the system
    // gave.
    QVERIFY2(!text.mid(failed.size()).trimmed().isEmpty(), qPrintable(text));
    QCOMPARE(digest(program), before);
    // In the folder row the output path exists as the folder itself. In every other row nothing
    // may exist there.
    QVERIFY(QFileInfo(output).isDir() || !QFile::exists(output));
}

// Several files give one JSON object a line, a failing file an error object,
// and the others go on; "-" reads the list from standard input.
void TestQvpe::manyFilesGiveJsonLines()
{
    const QString dll = fixturePath(QStringLiteral("exports32.dll"));
    const QString missing = dir.filePath(QStringLiteral("gone.exe"));
    // Files 0 and 3 open as PE. File 1 is not PE and file 2 does not exist, so the run ends with
    // status 3 while still writing one line for each file, in the order given.
    const QStringList files{program, notPe, missing, dll};
    for (const bool fromInput : {false, true}) {
        // With "-" the same paths arrive on standard input, one per line, ending in a newline.
        const Run run = fromInput ? qvpe({"info", "--json", "-"}, files.join(QLatin1Char('\n')).toUtf8() + '\n')
                                  : qvpe(QStringList{"info", "--json"} + files);
        QCOMPARE(run.code, 3);
        // trimmed() drops the final newline, so the line count matches the file count exactly.
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), files.size());
        for (int i = 0; i < lines.size(); ++i) {
            QJsonParseError error;
            const QJsonObject object = QJsonDocument::fromJson(lines[i], &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(object.value("file").toString(), files[i]);
            const bool good = i == 0 || i == 3;
            QCOMPARE(object.contains("rows"), good);
            QCOMPARE(object.contains("error"), !good);
            if (!good)
                QCOMPARE(object.value("exit").toInt(), 3);
        }
    }
}

// Whatever a hostile file names its exports, sections or resources, every
// page reads back as JSON.
void TestQvpe::everyPageIsValidJson()
{
    // Each page is run over all files in one call and must end with status 0.
    QStringList files;
    for (const char* name : {"dllweirdexp.dll", "dllfwloop.dll", "resourceloop.exe", "namedresource.exe",
                             "delaycorrupt.exe", "corkamix.exe", "signature.exe", "dotnet20.exe"})
        files << QDir(corpusDir()).filePath(QString::fromLatin1(name));
    const QStringList pages{"info",    "dos",        "file",       "optional",     "datadir", "sections",  "exports",
                            "imports", "relocs",     "bound",      "iat",          "tls",     "resources", "delay",
                            "debug",   "loadconfig", "exceptions", "certificates", "clr",     "rich"};
    for (const QString& page : pages) {
        const Run run = qvpe(QStringList{page, "--json"} + files);
        QVERIFY2(run.code == 0, qPrintable(page + QLatin1Char(' ') + QString::fromUtf8(run.err)));
        // One line per file also requires that no name in these files puts a raw newline into the
        // output. A raw newline would split a line and change the count.
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), files.size());
        for (const QByteArray& line : lines) {
            QJsonParseError error;
            QJsonDocument::fromJson(line, &error);
            QVERIFY2(error.error == QJsonParseError::NoError,
                     qPrintable(page + QLatin1String(": ") + error.errorString()));
        }
    }
}

// Names, values and notes stand in columns, Chinese characters counted two
// columns wide.
void TestQvpe::textIsAligned()
{
    const Run run = qvpe({"info", program});
    QCOMPARE(run.code, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 5);
    // Scans up to the first space followed by another space, with text still ahead, then adds the
    // run of spaces. The result is the display column where the value starts. Code points from
    // U+2E80 up count as two columns, so a two-character Chinese name followed by two spaces gives
    // column 6. The trimmed() test keeps trailing spaces from counting as a gap and keeps line[i +
    // 1] inside the line.
    const auto valueColumn = [](const QString& line) {
        int width = 0;
        int i = 0;
        for (; i < line.size() &&
               !(line[i] == QLatin1Char(' ') && line.mid(i).trimmed() != QString() && line[i + 1] == QLatin1Char(' '));
             ++i)
            width += line[i].unicode() >= 0x2E80 ? 2 : 1;
        while (i < line.size() && line[i] == QLatin1Char(' ')) {
            ++width;
            ++i;
        }
        return width;
    };
    // Every line must start its value at the first line's column.
    const int column = valueColumn(lines.first());
    for (const QString& line : lines)
        QVERIFY2(valueColumn(line) == column, qPrintable(line));
}

// --lang en: every page, the help and the errors in English, with no Chinese
// left (the fixtures hold none of their own).
void TestQvpe::englishOnRequest()
{
    QStringList files{program};
    for (const char* name :
         {"delayuse64.exe", "debuginfo64.exe", "loadconfig64.exe", "dotnet.exe", "exports32.dll", "arm64.exe"})
        files << fixturePath(QString::fromLatin1(name));
    files << QDir(corpusDir()).filePath(QStringLiteral("signature.exe"));
    // The classes cover CJK punctuation, the main CJK ideograph block, and full-width forms.
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    const QStringList pages{"info",    "dos",        "file",       "optional",     "datadir", "sections",  "exports",
                            "imports", "relocs",     "bound",      "iat",          "tls",     "resources", "delay",
                            "debug",   "loadconfig", "exceptions", "certificates", "clr",     "rich"};
    for (const QString& page : pages) {
        // Each page is checked in both text and JSON output.
        for (const bool json : {false, true}) {
            QStringList arguments{page, "--lang", "en"};
            if (json)
                arguments << "--json";
            const Run run = qvpe(arguments + files);
            QVERIFY2(run.code == 0, qPrintable(page + QLatin1Char(' ') + QString::fromUtf8(run.err)));
            const QString text = QString::fromUtf8(run.out);
            const QRegularExpressionMatch match = chinese.match(text);
            QVERIFY2(!match.hasMatch(),
                     qPrintable(page + QLatin1String(": ") + text.mid(qMax(0, match.capturedStart() - 60), 120)));
        }
    }
    // The help, an unknown command (status 2) and a refused edit (status 1) are the error paths
    // checked for English.
    const Run help = qvpe({"--help", "--lang", "en"});
    QVERIFY(help.out.startsWith("Usage: qvpe COMMAND"));
    const Run unknown = qvpe({"frob", "--lang", "en", program});
    QCOMPARE(unknown.code, 2);
    QVERIFY2(unknown.err.contains("frob") && !chinese.match(QString::fromUtf8(unknown.err)).hasMatch(),
             unknown.err.constData());
    // --lang comes last here, so the language option is accepted after the file and output
    // options.
    const Run refused = qvpe({"move-relocs", program, "--section", "99", "-o", dir.filePath("x.exe"), "--lang", "en"});
    QCOMPARE(refused.code, 1);
    QVERIFY2(!chinese.match(QString::fromUtf8(refused.err)).hasMatch(), refused.err.constData());
}

// Without --lang the texts follow the locale as gettext reads it: English
// for an English locale, else Chinese.
void TestQvpe::languageFollowsTheLocale_data()
{
    // Each locale row lists NAME=value settings applied to an environment with no locale
    // variables. The rows fix the precedence: LANGUAGE over LANG, LC_ALL over LANG, and --lang
    // over all of them.
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("english");
    const QStringList help{"--help"};
    QTest::newRow("no locale") << QStringList{} << help << false;
    QTest::newRow("LANG=en_US.UTF-8") << QStringList{"LANG=en_US.UTF-8"} << help << true;
    QTest::newRow("LANG=C") << QStringList{"LANG=C"} << help << false;
    QTest::newRow("LANG=zh_CN.UTF-8") << QStringList{"LANG=zh_CN.UTF-8"} << help << false;
    QTest::newRow("LANGUAGE over LANG") << QStringList{"LANGUAGE=en_GB:zh_CN", "LANG=zh_CN.UTF-8"} << help << true;
    QTest::newRow("LC_ALL over LANG") << QStringList{"LC_ALL=C", "LANG=en_US.UTF-8"} << help << false;
    QTest::newRow("--lang zh_CN over the locale")
        << QStringList{"LANG=en_US.UTF-8"} << QStringList{"--help", "--lang", "zh_CN"} << false;
    QTest::newRow("--lang en over the locale")
        << QStringList{"LANG=C"} << QStringList{"--help", "--lang", "en"} << true;
    QTest::newRow("an unknown --lang refused in the locale's")
        << QStringList{"LANG=en_US.UTF-8"} << QStringList{"dos", "--lang", "xx", "prog.exe"} << true;
}

void TestQvpe::languageFollowsTheLocale()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, arguments);
    QFETCH(bool, english);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All four locale variables are cleared first so the machine's own locale cannot leak into a
    // row. section('=', 1) keeps everything after the first "=" as the value.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(name));
    for (const QString& variable : locale)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    const Run run = qvpe(arguments, QByteArray(), environment);
    const bool help = arguments.contains(QStringLiteral("--help"));
    // --help exits with 0. The only other row, an unsupported language, exits with 2.
    QCOMPARE(run.code, help ? 0 : 2);
    // An error is followed by the usage, on standard error.
    const QString text = QString::fromUtf8(help ? run.out : run.err);
    const QString usage = english ? QStringLiteral("Usage: qvpe COMMAND") : QStringLiteral("用法: qvpe 命令");
    QVERIFY2(text.contains(usage), qPrintable(text));
    if (!help) {
        const QString refusal =
            english ? QStringLiteral("Unsupported language: xx") : QStringLiteral("不支持的语言: xx");
        QVERIFY2(text.contains(refusal), qPrintable(text));
    }
}

// The model's debug lines are off unless QT_LOGGING_RULES turns their
// category on; what qvpe tells the user is the same either way.
void TestQvpe::debugLinesOnlyOnRequest()
{
    // The category itself is off unless a rule turns it on, whatever the
    // program's own rules (qvpe silences every debug line as well).
    QVERIFY2(qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"), "run without QT_LOGGING_RULES");
    QVERIFY(!qvDebug().isDebugEnabled());
    QVERIFY(qvDebug().isWarningEnabled());

    // Removing QT_MESSAGE_PATTERN leaves Qt's default format, which puts "category: " before a
    // categorized message. The expected debug line is built from that format.
    QProcessEnvironment quiet = QProcessEnvironment::systemEnvironment();
    quiet.remove(QStringLiteral("QT_LOGGING_RULES"));
    quiet.remove(QStringLiteral("QT_LOGGING_CONF"));
    quiet.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    QProcessEnvironment traced = quiet;
    // Only the quorvane.debug rule differs between the two runs.
    traced.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvane.debug=true"));
    const QByteArray line = QByteArray("quorvane: ") + "不是PE文件" + '\n';

    const Run plain = qvpe({"info", notPe}, {}, quiet);
    const Run debug = qvpe({"info", notPe}, {}, traced);
    QCOMPARE(plain.code, 3);
    QCOMPARE(debug.code, plain.code);
    QVERIFY2(!plain.err.contains("quorvane: "), plain.err.constData());
    QVERIFY2(debug.err.contains(line), debug.err.constData());
    // Removing the debug line must leave exactly the plain run's standard error, so turning
    // debugging on adds that line and changes nothing else.
    QCOMPARE(QByteArray(debug.err).replace(line, QByteArray()), plain.err);
    QCOMPARE(debug.out, plain.out);

    // A file that opens prints no debug line by default either.
    const Run page = qvpe({"sections", program}, {}, quiet);
    QCOMPARE(page.code, 0);
    QCOMPARE(page.err, QByteArray());
}

// Runs the tests under a QCoreApplication with no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestQvpe)
#include "tst_qvpe.moc"
