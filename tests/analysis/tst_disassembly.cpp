// The disassembly: the mingw fixtures against objdump, import address table
// calls named against pefile, crafted images for raw data that ends before
// the section does, ARM64 branches and exports, and the hostile corpus.

#include "../peimage/edittestsupport.h"
#include "disassembly.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"
#include "walklimits.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <iterator>
#include <memory>

// Tests the disassembler from the outside. Each test either loads or builds a PE image, calls
// disassemble() at some RVA with an instruction cap, and checks the stop reason and the
// instruction list it returns. The mingw and ARM64 fixtures are compared with objdump and with
// pefile, each run as a child process whose text output is parsed here. Images crafted with
// PeBuilder pin down how imports and exports are named, the edges of a section's raw data,
// undecodable bytes and unsupported machines. checkInsideFile is the shared check, used by most
// tests, that every instruction's bytes and addresses agree with the image. The Stop enum is
// registered as a metatype so it can serve as a data-driven column.
Q_DECLARE_METATYPE(Disassembly::Stop)

namespace {

// One objdump instruction after continuation lines are merged: its VA, its byte count summed over
// all its lines, and its mnemonic already passed through normalMnemonic.
struct ObjdumpInstruction {
    quint64 va = 0;
    int length = 0;
    QString mnemonic;
};

// One mnemonic as both tools would agree on it: objdump writes prefixes as
// words of their own ("ds", "cs nop", "rex.W jmp", "rep stos"), "(bad)" for
// what Capstone calls ".byte", and "xchg ax,ax" for the two-byte nop.
QString normalMnemonic(QString text)
{
    // Only leading words are stripped, and the loop always keeps at least one word, so a line that
    // is a lone prefix such as "ds" keeps it as its mnemonic. "rex.w" is listed in lowercase
    // because the text is lowered first.
    static const QStringList prefixes{"ds", "cs", "es", "ss", "data16", "addr32", "rex", "rex.w", "notrack", "bnd"};
    text = text.toLower().simplified();
    // Tested on the whole line before splitting, since the split would otherwise give "xchg" while
    // the other side says "nop".
    if (text.startsWith(QLatin1String("xchg ax,ax")))
        return QStringLiteral("nop");
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (words.size() > 1 && prefixes.contains(words.first()))
        words.removeFirst();
    // An empty or all-blank mnemonic column gives an empty string.
    if (words.isEmpty())
        return QString();
    // Both spellings of an undecodable byte collapse to "bad", so the two tools compare equal on
    // them.
    if (words.first() == QLatin1String("(bad)") || words.first() == QLatin1String(".byte"))
        return QStringLiteral("bad");
    // Operands are dropped: "cs nop WORD PTR [rax+rax*1+0x0]" comes out as "nop".
    return words.first();
}

// objdump's instructions in [start, stop): an instruction of more bytes than
// objdump puts on a line continues on lines without a mnemonic.
QVector<ObjdumpInstruction> objdumpInstructions(const QString& tool, const QString& path, quint64 start, quint64 stop)
{
    QProcess objdump;
    // The range is passed as hex VAs. The caller passes the end of its last instruction as the
    // stop address, so both lists cover the same bytes.
    objdump.start(tool, {QStringLiteral("-d"), QStringLiteral("-M"), QStringLiteral("intel"),
                         QStringLiteral("--start-address=0x%1").arg(start, 0, 16),
                         QStringLiteral("--stop-address=0x%1").arg(stop, 0, 16), path});
    // A missing tool, a run longer than 60 seconds or a nonzero exit code gives an empty list,
    // which then fails the caller's size comparison.
    if (!objdump.waitForFinished(60000) || objdump.exitCode() != 0)
        return {};
    // Captures the hex address, the byte column and, when a second tab follows, the instruction
    // text. Headers, symbol labels and blank lines do not match and are skipped.
    static const QRegularExpression line(QStringLiteral("^\\s*([0-9a-f]+):\\t([0-9a-f ]+)(?:\\t(.*))?$"));
    QVector<ObjdumpInstruction> instructions;
    for (const QString& text : QString::fromUtf8(objdump.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        // The length on this line is its count of byte pairs, e.g. "48 8b 05" gives 3.
        const int length = match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
        // A line with bytes but no text continues the previous instruction: seven bytes on one
        // line and three on the next give one instruction of length 10. Such a line with nothing
        // before it is kept as an entry of its own with an empty mnemonic.
        if (match.captured(3).trimmed().isEmpty() && !instructions.isEmpty()) {
            instructions.last().length += length;
            continue;
        }
        instructions.append({match.captured(1).toULongLong(nullptr, 16), length, normalMnemonic(match.captured(3))});
    }
    return instructions;
}

// pefile's import address table: the VA of every slot and "DLL!Function" (or
// "DLL!#ordinal") for it.
QMap<quint64, QString> pefileSlots(const QString& path)
{
    // Runs as python3 -c with the image path as sys.argv[1]. Each output line is "<hex address>
    // DLL!name", with '#' and the ordinal when the import has no name.
    static const char script[] = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
for d in pe.DIRECTORY_ENTRY_IMPORT:
    for i in d.imports:
        name = i.name.decode() if i.name else '#%d' % i.ordinal
        print('%x %s!%s' % (i.address, d.dll.decode(), name))
)";
    QProcess python;
    // Needs /usr/bin/python3 with the pefile module; if either is missing the map is empty, which
    // the caller's QVERIFY rejects.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    QMap<quint64, QString> slotNames;
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return slotNames;
    for (const QString& text : QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Only lines with exactly two space-separated parts are kept, so the trailing empty line
        // and any name containing a space are skipped. A repeated address keeps the last name
        // seen.
        const QStringList parts = text.split(QLatin1Char(' '));
        if (parts.size() == 2)
            slotNames.insert(parts[0].toULongLong(nullptr, 16), parts[1]);
    }
    return slotNames;
}

// Returns the entry point as an RVA, read from the 32- or 64-bit optional header according to the
// image's bitness.
quint32 entryPoint(const PeImage& image)
{
    return image.is32Bit() ? image.ntHeaders32()->OptionalHeader.AddressOfEntryPoint
                           : image.ntHeaders64()->OptionalHeader.AddressOfEntryPoint;
}

// Lays the words out one after another through le32, in the order given; the ARM64 tests expect
// one four-byte instruction per word.
QByteArray armWords(std::initializer_list<quint32> words)
{
    QByteArray bytes;
    for (const quint32 word : words)
        bytes += le32(word);
    return bytes;
}

// Every instruction is the file's own bytes at its offset, at the RVA and VA
// that offset has in the image.
void checkInsideFile(const PeImage& image, const Disassembly& result)
{
    // QVERIFY and QCOMPARE here return from this helper alone, so the caller keeps running after a
    // failure and must ask QTest::currentTestFailed() if it wants to stop.
    for (const Instruction& instruction : result.instructions) {
        QVERIFY(!instruction.bytes.isEmpty());
        // The whole instruction length must be available at its file offset; a null pointer fails
        // here with the offset in hex in the message.
        const quint8* bytes = image.bytesAt(instruction.offset, quint64(instruction.bytes.size()));
        QVERIFY2(bytes, qPrintable(QStringLiteral("offset %1").arg(instruction.offset, 0, 16)));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes), instruction.bytes.size()), instruction.bytes);
        // Only VA against RVA is checked here; whether the offset belongs to that RVA is checked
        // by the tests that know their layout.
        QCOMPARE(instruction.va, image.imageBase() + instruction.rva);
    }
}

} // namespace

// QtTest object whose private slots run in declaration order; each *_data slot fills the rows that
// its namesake fetches with QFETCH.
class TestDisassembly : public QObject {
    Q_OBJECT

private slots:
    void entryPointMatchesObjdump_data();
    void entryPointMatchesObjdump();
    void importCallsNamedAsPefileNamesTheirSlots_data();
    void importCallsNamedAsPefileNamesTheirSlots();
    void importSlotsOfCraftedTables_data();
    void importSlotsOfCraftedTables();
    void onlyRawDataIsRead_data();
    void onlyRawDataIsRead();
    void unmappedRawDataIsNoCode();
    void undecodableBytes_data();
    void undecodableBytes();
    void arm64BranchesNamedAfterExports();
    void arm64FixtureBranchesStayInText();
    void unsupportedMachinesReadNothing_data();
    void unsupportedMachinesReadNothing();
    void hostileCorpusStaysInsideTheFile();
};

void TestDisassembly::entryPointMatchesObjdump_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("objdump");
    // Each fixture is paired with the objdump built for its own target, so 64-bit and 32-bit code
    // are decoded in the matching mode.
    QTest::newRow("x64") << "hello64.exe"
                         << "x86_64-w64-mingw32-objdump";
    QTest::newRow("x86") << "hello32.exe"
                         << "i686-w64-mingw32-objdump";
}

void TestDisassembly::entryPointMatchesObjdump()
{
    QFETCH(QString, fixture);
    QFETCH(QString, objdump);
    const QString path = fixturePath(fixture);
    PeImage image(path);
    QVERIFY(image.fileBuffer());
    // Fifty instructions from the entry point. Stop::Count confirms that the cap ended the walk,
    // not the end of the raw data.
    const Disassembly ours = disassemble(image, entryPoint(image), 50);
    QCOMPARE(ours.stop, Disassembly::Stop::Count);
    QCOMPARE(ours.instructions.size(), 50);
    checkInsideFile(image, ours);
    const Instruction& last = ours.instructions.last();
    const QVector<ObjdumpInstruction> theirs =
        objdumpInstructions(objdump, path, ours.instructions.first().va, last.va + quint64(last.bytes.size()));
    // The counts must match before the per-instruction loop, so a short objdump list fails here
    // instead of indexing past its end.
    QCOMPARE(theirs.size(), ours.instructions.size());
    for (int i = 0; i < theirs.size(); ++i) {
        const Instruction& instruction = ours.instructions[i];
        const QString where = QStringLiteral("at %1").arg(instruction.va, 0, 16);
        QVERIFY2(instruction.va == theirs[i].va, qPrintable(where));
        QVERIFY2(instruction.bytes.size() == theirs[i].length, qPrintable(where));
        // Both mnemonics go through normalMnemonic, so prefix words and the two spellings of bad
        // bytes cause no mismatch. The message shows both unnormalized texts.
        QVERIFY2(normalMnemonic(instruction.mnemonic) == theirs[i].mnemonic,
                 qPrintable(where + QStringLiteral(": ") + instruction.mnemonic + QStringLiteral(" / ") +
                            theirs[i].mnemonic));
    }
}

void TestDisassembly::importCallsNamedAsPefileNamesTheirSlots_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("x64") << "hello64.exe";
    QTest::newRow("x86") << "hello32.exe";
}

// The whole of .text, every call or jump through a slot: the name is the
// slot's import, and main's call of GetModuleHandleA is among them.
void TestDisassembly::importCallsNamedAsPefileNamesTheirSlots()
{
    QFETCH(QString, fixture);
    const QString path = fixturePath(fixture);
    PeImage image(path);
    QVERIFY(image.fileBuffer());
    const QMap<quint64, QString> slotNames = pefileSlots(path);
    QVERIFY(!slotNames.isEmpty());
    const IMAGE_SECTION_HEADER* text = image.sectionHeader(0);
    // The first section is taken as .text, and this checks that it is.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(text->Name)), QByteArray(".text"));
    // With the largest cap allowed, EndOfFileData shows that the walk covered all of the section's
    // raw data rather than stopping on the cap.
    const Disassembly result = disassemble(image, text->VirtualAddress, kMaxDisassembledInstructions);
    QCOMPARE(result.stop, Disassembly::Stop::EndOfFileData);
    QStringList called;
    for (const Instruction& instruction : result.instructions) {
        // Only calls and jumps whose target VA is an import slot are checked; every other branch
        // is ignored.
        if (!instruction.hasTarget || !slotNames.contains(instruction.targetVa))
            continue;
        QCOMPARE(instruction.targetName, slotNames.value(instruction.targetVa));
        called.append(instruction.targetName.toLower());
    }
    // Names are lowered for this membership test only; the comparison above is exact.
    QVERIFY2(called.contains(QStringLiteral("kernel32.dll!getmodulehandlea")), qPrintable(called.join(' ')));
}

// One DLL, "lib.dll", importing First, Second and ordinal 7: the lookup
// table at 0x1140, the address table at 0x1160. A bound address table holds
// addresses with the top bit set, which read as names would be ordinals.
// The code at 0x1000 calls through `slotOffset` bytes into the address table.
void TestDisassembly::importSlotsOfCraftedTables_data()
{
    // pe32Plus selects 8-byte table entries. lookupTable controls whether the descriptor points at
    // a lookup table. bound controls whether the address table holds addresses instead of copies
    // of the lookup entries.
    QTest::addColumn<bool>("pe32Plus");
    QTest::addColumn<bool>("lookupTable");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<quint32>("slotOffset");
    QTest::addColumn<QString>("name"); // empty: no target

    QTest::newRow("x64 by name, bound") << true << true << true << 8u << "lib.dll!Second";
    // Offsets count from the start of the address table: 0, 8 and 16 are the three x64 slots, and
    // 24 is the zero terminator.
    QTest::newRow("x64 by ordinal") << true << true << false << 16u << "lib.dll!#7";
    QTest::newRow("x64 address table alone") << true << false << false << 0u << "lib.dll!First";
    QTest::newRow("x64 terminator") << true << true << false << 24u << "";
    // An offset of 4 lands inside the first 8-byte x64 slot, so it names no import.
    QTest::newRow("x64 between slots") << true << true << false << 4u << "";
    // quint32(-8) wraps when added to 0x1160, giving 0x1158, eight bytes before the table.
    QTest::newRow("x64 before the table") << true << true << false << quint32(-8) << "";
    // x86 slots are 4 bytes apart, at 0, 4 and 8, with the terminator at 12.
    QTest::newRow("x86 by name") << false << true << false << 4u << "lib.dll!Second";
    QTest::newRow("x86 bound") << false << true << true << 0u << "lib.dll!First";
    QTest::newRow("x86 by ordinal") << false << true << false << 8u << "lib.dll!#7";
    QTest::newRow("x86 terminator") << false << true << false << 12u << "";
}

void TestDisassembly::importSlotsOfCraftedTables()
{
    QFETCH(bool, pe32Plus);
    QFETCH(bool, lookupTable);
    QFETCH(bool, bound);
    QFETCH(quint32, slotOffset);
    QFETCH(QString, name);

    PeBuilder builder(pe32Plus ? PeBuilder::Format::Pe32Plus : PeBuilder::Format::Pe32);
    const quint32 entrySize = pe32Plus ? 8 : 4;
    // The top bit of an entry marks an import by ordinal: bit 63 in PE32+, bit 31 in PE32.
    const quint64 ordinalFlag = pe32Plus ? quint64(1) << 63 : 0x80000000u;
    const quint32 lookupRva = 0x1140, addressRva = 0x1160;
    // The lookup entries are the RVAs of two hint/name entries, then ordinal 7. Each name sits two
    // bytes past its entry, after the hint.
    const quint64 entries[] = {0x11A0, 0x11B0, ordinalFlag | 7};
    for (int i = 0; i < 3; ++i) {
        const quint32 at = quint32(i) * entrySize;
        // Bound slots get the ordinal bit plus a made-up address, so a name can come only from the
        // lookup table. Unbound slots copy the lookup entries.
        const quint64 slotValue = bound ? ordinalFlag | (0xAAAA0000u + quint32(i)) : entries[i];
        if (pe32Plus) {
            builder.putRva64(lookupRva + at, entries[i]).putRva64(addressRva + at, slotValue);
        } else {
            builder.putRva32(lookupRva + at, quint32(entries[i])).putRva32(addressRva + at, quint32(slotValue));
        }
    }
    // Import descriptor at 0x1100: lookup table RVA at +0 (zero when absent), DLL name RVA at +12,
    // address table RVA at +16. The directory size of 40 spans two 20-byte descriptors.
    builder.putRva32(0x1100, lookupTable ? lookupRva : 0)
        .putRva32(0x1100 + 12, 0x11C0)
        .putRva32(0x1100 + 16, addressRva)
        .putBytesAtRva(0x11A2, QByteArray("First", 6))
        .putBytesAtRva(0x11B2, QByteArray("Second", 7))
        .putBytesAtRva(0x11C0, QByteArray("lib.dll", 8))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, 0x1100, 40);
    const quint32 slotRva = addressRva + slotOffset;
    // call [rip + disp] on x64, call [absolute] on x86; then a jmp the same way.
    const quint64 base = pe32Plus ? 0x140000000u : 0x400000u;
    builder.setImageBase(base);
    // Worked example for slotOffset 8: slotRva is 0x1168. On x64 the call at 0x1000 ends at
    // 0x1006, so its displacement is 0x1168 - 0x1006 = 0x162, and the jmp's is 0x1168 - 0x100C =
    // 0x15C. On x86 both operands are the absolute 0x400000 + 0x1168.
    for (const quint32 at : {0x1000u, 0x1006u}) {
        const quint32 operand = pe32Plus ? slotRva - (at + 6) : quint32(base + slotRva);
        builder.putBytesAtRva(at, QByteArray(at == 0x1000u ? "\xFF\x15" : "\xFF\x25", 2) + le32(operand));
    }
    const auto image = imageOf(builder.build());
    QVERIFY(image && image->fileBuffer());

    // Both instructions go through the same slot, so each must carry the same name, or both must
    // carry none.
    const Disassembly result = disassemble(*image, 0x1000, 2);
    QCOMPARE(result.instructions.size(), 2);
    for (const Instruction& instruction : result.instructions) {
        QCOMPARE(instruction.hasTarget, !name.isEmpty());
        QCOMPARE(instruction.targetName, name);
        if (instruction.hasTarget)
            QCOMPARE(instruction.targetVa, base + slotRva);
    }
}

// One code section at RVA 0x1000 with 0x1000 bytes in memory and 0x200 in
// the file (at 0x400): nops up to the last raw byte, which begins a call
// that would need four more. Right after it in the file lie more nops, the
// raw data of the next section, which must not be read as the tail's.
void TestDisassembly::onlyRawDataIsRead_data()
{
    QTest::addColumn<quint32>("rva");
    QTest::addColumn<int>("maxInstructions");
    QTest::addColumn<qint64>("fileSize"); // 0: as built
    // A count of -1 skips the size check.
    QTest::addColumn<int>("count");
    QTest::addColumn<Disassembly::Stop>("stop");

    using Stop = Disassembly::Stop;
    // .text's raw data is file offsets 0x400 to 0x5FF: 0x1FF nops and the lone 0xE8 make 0x200
    // instructions.
    QTest::newRow("whole raw data") << 0x1000u << 1000 << qint64(0) << 0x200 << Stop::EndOfFileData;
    QTest::newRow("count reached first") << 0x1000u << 3 << qint64(0) << 3 << Stop::Count;
    // From 0x11F0 come 15 nops and then the 0xE8 byte, so the cap is reached on the last raw byte,
    // and the expected stop is Count.
    QTest::newRow("count reached at the end") << 0x11F0u << 16 << qint64(0) << 16 << Stop::Count;
    QTest::newRow("nothing asked") << 0x1000u << 0 << qint64(0) << 0 << Stop::Count;
    QTest::newRow("last raw byte") << 0x11FFu << 10 << qint64(0) << 1 << Stop::EndOfFileData;
    // RVA 0x1200 and beyond is in memory but has no raw bytes, so nothing is read.
    QTest::newRow("virtual tail") << 0x1200u << 10 << qint64(0) << 0 << Stop::NotInFile;
    QTest::newRow("deep in the tail") << 0x1F00u << 10 << qint64(0) << 0 << Stop::NotInFile;
    QTest::newRow("beyond the image") << 0x80000000u << 10 << qint64(0) << 0 << Stop::NotInFile;
    // With the file 0x500 bytes long, only offsets 0x400 to 0x4FF remain: 0x100 nops.
    QTest::newRow("file cut inside the raw data") << 0x1000u << 1000 << qint64(0x500) << 0x100 << Stop::EndOfFileData;
    // A file of 0x300 bytes ends before the raw data at 0x400.
    QTest::newRow("file cut before the raw data") << 0x1000u << 1000 << qint64(0x300) << 0 << Stop::NotInFile;
    // An RVA below the first section reads the headers at the same offset; the headers' length
    // comes from the builder, so the count is not checked.
    QTest::newRow("headers") << 0x180u << 1000 << qint64(0) << -1 << Stop::EndOfFileData;
}

void TestDisassembly::onlyRawDataIsRead()
{
    QFETCH(quint32, rva);
    QFETCH(int, maxInstructions);
    QFETCH(qint64, fileSize);
    QFETCH(int, count);
    QFETCH(Disassembly::Stop, stop);
    using Stop = Disassembly::Stop;

    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    // .text has RVA 0x1000, VirtualSize 0x1000, and 0x200 raw bytes at file offset 0x400. .data's
    // raw nops start at 0x600, right where .text's raw data ends.
    builder.clearSections()
        .addSection(".text", 0x1000, 0x1000, 0x200, 0x400, PeBuilder::codeCharacteristics,
                    QByteArray(0x1FF, '\x90') + QByteArray(1, '\xE8'))
        .addSection(".data", 0x2000, 0x200, 0x200, 0x600, PeBuilder::dataCharacteristics, QByteArray(0x200, '\x90'));
    // A nonzero fileSize sets the built file's length, which cuts the section data for the two
    // "file cut" rows.
    if (fileSize)
        builder.setFileSize(fileSize);
    const auto image = imageOf(builder.build());
    QVERIFY(image && image->fileBuffer());

    const Disassembly result = disassemble(*image, rva, maxInstructions);
    QCOMPARE(result.stop, stop);
    checkInsideFile(*image, result);
    if (count >= 0)
        QCOMPARE(result.instructions.size(), count);
    if (result.instructions.isEmpty())
        return;
    const Instruction& first = result.instructions.first();
    QCOMPARE(first.rva, rva);
    const Instruction& last = result.instructions.last();
    const quint64 end = quint64(last.offset) + quint64(last.bytes.size());
    // RVAs from 0x1000 on lie in .text and map to offset rva - 0x1000 + 0x400, e.g. 0x11F0 to
    // 0x5F0. The end bound of 0x600 proves that .data's bytes were never taken.
    if (rva >= 0x1000) {
        QCOMPARE(first.offset, rva - 0x1000 + 0x400);
        QVERIFY(end <= 0x600);
        QVERIFY(last.rva < 0x1200);
    } else {
        QCOMPARE(first.offset, rva);
        // In the headers, the walk runs exactly to the headers' size and no further.
        if (stop == Stop::EndOfFileData)
            QCOMPARE(end, quint64(image->sizeOfHeaders()));
    }
    // Of the rows, only "whole raw data" and "last raw byte" stop on EndOfFileData with their end
    // at 0x600.
    if (stop == Stop::EndOfFileData && end == 0x600) {
        // The cut-off call is no instruction: its one byte stands alone.
        QVERIFY(!last.valid);
        QCOMPARE(last.mnemonic, QStringLiteral(".byte"));
        QCOMPARE(last.operands, QStringLiteral("0xe8"));
    }
}

// .text maps 0x1000 of its 0x2000 raw bytes (VirtualSize 0x180, rounded up
// to a page): the code ends there, with a call cut short, though the file
// goes on with more code bytes; .data's address right after holds its own.
void TestDisassembly::unmappedRawDataIsNoCode()
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    // The raw data is 0x2000 bytes at 0x400, but only 0x1000 of them are mapped. The 0xE8 sits at
    // offset 0x13FF, the last mapped byte, and the nops after it must be ignored.
    builder.clearSections()
        .addSection(".text", 0x1000, 0x180, 0x2000, 0x400, PeBuilder::codeCharacteristics,
                    QByteArray(0xFFF, '\x90') + QByteArray(1, '\xE8') + QByteArray(0x1000, '\x90'))
        .addSection(".data", 0x2000, 0x100, 0x200, 0x2400, PeBuilder::dataCharacteristics, QByteArray(0x200, '\xC3'));
    const auto image = imageOf(builder.build());
    QVERIFY(image && image->fileBuffer());

    const Disassembly text = disassemble(*image, 0x1000, 0x2000);
    QCOMPARE(text.stop, Disassembly::Stop::EndOfFileData);
    checkInsideFile(*image, text);
    // 0xFFF nops plus the cut call standing alone as .byte make 0x1000 instructions, none of them
    // from the unmapped raw tail.
    QCOMPARE(text.instructions.size(), 0x1000);
    QCOMPARE(text.instructions.last().offset, 0x13FFu);
    QCOMPARE(text.instructions.last().mnemonic, QStringLiteral(".byte"));

    // RVA 0x2000 must come from .data's own raw data at 0x2400, whose 0xC3 decodes as ret. Going
    // through .text's raw data would give offset 0x1400, which holds a nop.
    const Disassembly data = disassemble(*image, 0x2000, 1);
    QCOMPARE(data.instructions.size(), 1);
    QCOMPARE(data.instructions.first().offset, 0x2400u);
    QCOMPARE(data.instructions.first().mnemonic, QStringLiteral("ret"));
}

void TestDisassembly::undecodableBytes_data()
{
    QTest::addColumn<quint16>("machine");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QStringList>("mnemonics");
    QTest::addColumn<QStringList>("operands");
    QTest::addColumn<QList<int>>("lengths");

    // 0x06 (push es) does not exist in 64-bit mode; 0xFFFFFFFF is no ARM64
    // instruction.
    QTest::newRow("x64") << quint16(0x8664) << QByteArray("\x06\x90\xC3", 3) << QStringList{".byte", "nop", "ret"}
                         << QStringList{"0x06", "", ""} << QList<int>{1, 1, 1};
    QTest::newRow("x86 decodes it") << quint16(0x14C) << QByteArray("\x06\x90\xC3", 3)
                                    << QStringList{"push", "nop", "ret"} << QStringList{"es", "", ""}
                                    << QList<int>{1, 1, 1};
    QTest::newRow("arm64") << quint16(0xAA64) << armWords({0xFFFFFFFF, 0xD503201F}) << QStringList{".byte", "nop"}
                           << QStringList{"0xff, 0xff, 0xff, 0xff", ""} << QList<int>{4, 4};
}

void TestDisassembly::undecodableBytes()
{
    QFETCH(quint16, machine);
    QFETCH(QByteArray, code);
    QFETCH(QStringList, mnemonics);
    QFETCH(QStringList, operands);
    QFETCH(QList<int>, lengths);

    // Machine 0x14C builds a PE32 image; the other machines use PE32+.
    PeBuilder builder(machine == 0x14C ? PeBuilder::Format::Pe32 : PeBuilder::Format::Pe32Plus);
    builder.setMachine(machine).putBytesAtRva(0x1000, code);
    const auto image = imageOf(builder.build());
    QVERIFY(image && image->fileBuffer());
    // The cap equals the expected count, so the walk stops on it.
    const Disassembly result = disassemble(*image, 0x1000, mnemonics.size());
    QCOMPARE(result.instructions.size(), mnemonics.size());
    for (int i = 0; i < mnemonics.size(); ++i) {
        const Instruction& instruction = result.instructions[i];
        QCOMPARE(instruction.mnemonic, mnemonics[i]);
        QCOMPARE(instruction.operands, operands[i]);
        QCOMPARE(instruction.bytes.size(), lengths[i]);
        // valid is false exactly for the .byte entries.
        QCOMPARE(instruction.valid, mnemonics[i] != QLatin1String(".byte"));
    }
}

// bl to a named export, nop, ret, b back to an export known by its ordinal
// alone, a conditional branch to an address no export has.
void TestDisassembly::arm64BranchesNamedAfterExports()
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.setMachine(0xAA64).putBytesAtRva(0x1000,
                                             armWords({0x94000002, 0xD503201F, 0xD65F03C0, 0x17FFFFFD, 0x54000040}));
    // Export directory at 0x1100: functions 0x1008 ("Leaf", ordinal 1) and
    // 0x1000 (ordinal 2, no name).
    builder.putRva32(0x1100 + 12, 0x1180)
        .putRva32(0x1100 + 16, 1)
        .putRva32(0x1100 + 20, 2)
        .putRva32(0x1100 + 24, 1)
        .putRva32(0x1100 + 28, 0x1140)
        .putRva32(0x1100 + 32, 0x1150)
        .putRva32(0x1100 + 36, 0x1160)
        .putRva32(0x1140, 0x1008)
        .putRva32(0x1144, 0x1000)
        .putRva32(0x1150, 0x1170)
        .putRva16(0x1160, 0)
        .putBytesAtRva(0x1170, QByteArray("Leaf", 5))
        .putBytesAtRva(0x1180, QByteArray("arm.dll", 8))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_EXPORT, 0x1100, 40);
    const auto image = imageOf(builder.build());
    QVERIFY(image && image->fileBuffer());
    const quint64 base = image->imageBase();

    const Disassembly result = disassemble(*image, 0x1000, 5);
    QCOMPARE(result.stop, Disassembly::Stop::Count);
    struct Expected {
        const char* mnemonic;
        bool hasTarget;
        quint32 targetRva;
        const char* targetName;
    };
    // bl at 0x1000 lands on 0x1008, named Leaf. b at 0x100C goes back to 0x1000, which is known
    // only by ordinal. b.eq at 0x1010 goes to 0x1018, which no export has, so it has a target but
    // no name.
    const Expected expected[] = {
        {"bl", true, 0x1008, "Leaf"}, {"nop", false, 0, ""},      {"ret", false, 0, ""},
        {"b", true, 0x1000, "#2"},    {"b.eq", true, 0x1018, ""},
    };
    QCOMPARE(result.instructions.size(), int(std::size(expected)));
    for (int i = 0; i < result.instructions.size(); ++i) {
        const Instruction& instruction = result.instructions[i];
        // ARM64 instructions are four bytes each, so the i-th one sits at 0x1000 + 4i.
        QCOMPARE(instruction.rva, 0x1000u + 4 * quint32(i));
        QCOMPARE(instruction.mnemonic, QString::fromLatin1(expected[i].mnemonic));
        QCOMPARE(instruction.hasTarget, expected[i].hasTarget);
        if (expected[i].hasTarget)
            QCOMPARE(instruction.targetVa, base + expected[i].targetRva);
        QCOMPARE(instruction.targetName, QString::fromLatin1(expected[i].targetName));
    }
}

// lld's ARM64 image: from the entry point to the end of the raw data every
// word decodes, and each bl lands on an instruction of .text.
void TestDisassembly::arm64FixtureBranchesStayInText()
{
    PeImage image(fixturePath(QStringLiteral("arm64.exe")));
    QVERIFY(image.fileBuffer());
    QCOMPARE(quint16(image.fileHeader()->Machine), quint16(0xAA64));
    // Up to 64 instructions from the entry point. The stop reason is not checked, only that
    // something was read.
    const Disassembly result = disassemble(image, entryPoint(image), 64);
    QVERIFY(!result.instructions.isEmpty());
    checkInsideFile(image, result);
    const IMAGE_SECTION_HEADER* text = image.sectionHeader(0);
    int calls = 0;
    for (const Instruction& instruction : result.instructions) {
        if (instruction.mnemonic != QLatin1String("bl"))
            continue;
        ++calls;
        QVERIFY(instruction.hasTarget);
        // The target, turned back into an RVA, must fall within .text's VirtualSize and be 4-byte
        // aligned.
        const quint64 target = instruction.targetVa - image.imageBase();
        QVERIFY(target >= text->VirtualAddress && target < quint64(text->VirtualAddress) + text->Misc.VirtualSize);
        QCOMPARE(target % 4, quint64(0));
    }
    // At least one bl must have been seen, or the loop proved nothing.
    QVERIFY(calls > 0);
}

void TestDisassembly::unsupportedMachinesReadNothing_data()
{
    QTest::addColumn<quint16>("machine");
    QTest::newRow("ARM (Thumb-2)") << quint16(0x1C0);
    QTest::newRow("ARMNT") << quint16(0x1C4);
    QTest::newRow("IA-64") << quint16(0x200);
    QTest::newRow("unknown") << quint16(0);
}

void TestDisassembly::unsupportedMachinesReadNothing()
{
    QFETCH(quint16, machine);
    // Default builder format, with only the machine field changed; the bytes, nop and ret in x86,
    // must not be decoded.
    PeBuilder builder;
    builder.setMachine(machine).putBytesAtRva(0x1000, QByteArray("\x90\xC3", 2));
    const auto image = imageOf(builder.build());
    QVERIFY(image && image->fileBuffer());
    const Disassembly result = disassemble(*image, 0x1000, 10);
    // Expects UnsupportedMachine and no instructions, for 0 just as for the named ARM and IA-64
    // values.
    QCOMPARE(result.stop, Disassembly::Stop::UnsupportedMachine);
    QVERIFY(result.instructions.isEmpty());
}

// Nothing to compare: no crash, no sanitizer report, and every instruction
// the file's own bytes.
void TestDisassembly::hostileCorpusStaysInsideTheFile()
{
    const QDir corpus(corpusDir());
    const QStringList files = corpus.entryList({QStringLiteral("*.exe"), QStringLiteral("*.dll")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    int disassembled = 0;
    for (const QString& name : files) {
        // Images that fail to load are skipped; the final check needs at least one instruction
        // from the whole corpus.
        const auto image = imageOf(readFile(corpus.filePath(name)));
        if (!image || !image->fileBuffer())
            continue;
        // The start points include the entry point, the very first bytes, the highest possible RVA
        // and the last byte of the image, so the walk is pushed at its edges.
        QVector<quint32> starts{entryPoint(*image), 0u, 1u, 0xFFFFFFFFu, image->sizeOfImage() - 1};
        for (int i = 0; i < image->sectionCount(); ++i) {
            const IMAGE_SECTION_HEADER* s = image->sectionHeader(i);
            // For each section: its start, its last raw byte and the first byte past its
            // VirtualSize. These sums wrap in 32 bits when the header fields are huge.
            starts << s->VirtualAddress << s->VirtualAddress + s->SizeOfRawData - 1
                   << s->VirtualAddress + s->Misc.VirtualSize;
            // Only the first nine sections are used, however many the header claims.
            if (i == 8)
                break;
        }
        for (const quint32 rva : starts) {
            const Disassembly result = disassemble(*image, rva, 200);
            checkInsideFile(*image, result);
            // checkInsideFile only returns when a check fails, so the failure is caught here and
            // reported with the file's name. QFAIL ends the test at the first bad file.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(name));
            disassembled += result.instructions.size();
        }
    }
    // Guards against a corpus where no image loads, or where every walk reads nothing.
    QVERIFY(disassembled > 0);
}

QTEST_GUILESS_MAIN(TestDisassembly)
#include "tst_disassembly.moc"
