#include "disassembly.h"

#include "exportwalk.h"
#include "importwalk.h"
#include "listreader.h"
#include "peimage.h"
#include "walklimits.h"

#include <capstone/capstone.h>

#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr quint16 kMachineI386 = 0x14C;
constexpr quint16 kMachineAmd64 = 0x8664;
constexpr quint16 kMachineArm64 = 0xAA64;

// The file bytes that back `rva`: [start, end) in the file.
struct CodeBytes {
    quint64 start = 0;
    quint64 end = 0;
};

// The offset is the image's own translation; what is added here is where the
// raw data it points into ends: where the loader stops mapping it
// (PeImage::mappedRawSize), since what lies past that in the file is not in
// memory there. An address in no section but below SizeOfHeaders lies in the
// headers, which the loader maps at offset 0 as they are in the file (tiny
// images keep their code there).
std::optional<CodeBytes> codeBytesOf(const PeImage& image, quint32 rva)
{
    const quint64 fileSize = quint64(image.fileSize());
    const int count = image.sectionCount();
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER* s = image.sectionHeader(i);
        // The match rvaToFoa makes: the first section whose mapped raw data
        // holds `rva` (none for PointerToRawData 0).
        const quint32 mapped = image.mappedRawSize(*s);
        if (mapped == 0 || !(s->VirtualAddress <= rva && rva < quint32(s->VirtualAddress + mapped)))
            continue;
        const quint64 start = image.rvaToFoa(rva);
        const quint64 rawStart = s->PointerToRawData;
        const quint64 rawEnd = std::min(rawStart + mapped, fileSize);
        // A translation that wrapped past 4 GiB points at no byte of this
        // section's raw data.
        if (start < rawStart || start >= rawEnd)
            return std::nullopt;
        return CodeBytes{start, rawEnd};
    }
    const quint64 headersEnd = std::min<quint64>(image.sizeOfHeaders(), fileSize);
    if (rva < headersEnd)
        return CodeBytes{rva, headersEnd};
    return std::nullopt;
}

// Names of call and jump targets, each table read once per disassembly and
// only when an instruction first needs it.
class TargetNames {
public:
    explicit TargetNames(const PeImage& image) : image(image), imageBase(image.imageBase()) {}

    // The export whose address is `va`; forwarders are no code and name
    // nothing. Of several exports at one address, the first named one in
    // address-table order wins, else the first.
    QString exportAt(quint64 va)
    {
        if (va < imageBase || va - imageBase > 0xFFFFFFFFu)
            return QString();
        if (!exportsRead)
            readExports();
        const quint32 rva = quint32(va - imageBase);
        const auto found = std::lower_bound(exports.cbegin(), exports.cend(), rva,
                                            [](const ExportName& e, quint32 value) { return e.rva < value; });
        return found != exports.cend() && found->rva == rva ? found->name : QString();
    }

    // The import whose address table slot is at `va`: "DLL!Function" or
    // "DLL!#ordinal"; nothing when `va` is no slot.
    std::optional<QString> importAt(quint64 va)
    {
        if (va < imageBase || va - imageBase > 0xFFFFFFFFu)
            return std::nullopt;
        if (!importsRead)
            readImports();
        const quint32 rva = quint32(va - imageBase);
        // The last descriptor whose table starts at or before `rva`: of
        // tables at one address the loader writes the later one last.
        auto after = std::upper_bound(tables.cbegin(), tables.cend(), rva,
                                      [](quint32 value, const SlotTable& t) { return value < t.firstThunk; });
        if (after == tables.cbegin())
            return std::nullopt;
        const SlotTable& table = *(after - 1);
        const int entrySize = image.is32Bit() ? 4 : 8;
        const quint32 distance = rva - table.firstThunk;
        if (distance % quint32(entrySize) != 0)
            return std::nullopt;
        const ThunkWalk* thunks = thunksOf(table.nameTable);
        const quint32 index = distance / quint32(entrySize);
        if (!thunks || index >= quint32(thunks->entries.size()))
            return std::nullopt;
        const quint64 entry = thunks->entries[int(index)];
        const QString dll =
            QString::fromUtf8(reader().nameAt(reader().rvaToFoa(table.dllName), ListReader::kMaxModuleNameLength));
        if (thunkIsOrdinal(entry, entrySize))
            return dll + QStringLiteral("!#") + QString::number(thunkOrdinal(entry));
        return dll + QLatin1Char('!') + QString::fromUtf8(importByName(image, reader(), entry).name);
    }

private:
    struct ExportName {
        quint32 rva;
        QString name;
    };
    // One descriptor's import address table and the table that names its
    // slots (the lookup table, or the address table itself without one, as
    // the loader reads them).
    struct SlotTable {
        quint32 firstThunk;
        quint32 nameTable;
        quint32 dllName;
    };

    void readExports()
    {
        exportsRead = true;
        const ExportWalk walk = walkExports(image);
        exports.reserve(walk.functions.size());
        for (const ExportedFunction& function : walk.functions) {
            if (!function.forwarder.isEmpty())
                continue;
            exports.append({function.address, function.hasName
                                                  ? function.name
                                                  : QStringLiteral("#") + QString::number(function.ordinal)});
        }
        // Named exports before ordinal-only ones at each address, address-table
        // order kept among equals.
        std::stable_sort(exports.begin(), exports.end(), [](const ExportName& a, const ExportName& b) {
            if (a.rva != b.rva)
                return a.rva < b.rva;
            return !a.name.startsWith(QLatin1Char('#')) && b.name.startsWith(QLatin1Char('#'));
        });
    }

    void readImports()
    {
        importsRead = true;
        // The loader's run: a table that only has FirstThunk still has slots.
        const ImportDescriptorWalk walk = walkImportDescriptors(image, ImportRunEnd::AtNoNameOrFirstThunk);
        tables.reserve(walk.offsets.size());
        for (const quint32 offset : walk.offsets) {
            const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(offset);
            const quint32 lookup = descriptor->OriginalFirstThunk;
            tables.append(
                {descriptor->FirstThunk, lookup ? lookup : quint32(descriptor->FirstThunk), descriptor->Name});
        }
        std::stable_sort(tables.begin(), tables.end(),
                         [](const SlotTable& a, const SlotTable& b) { return a.firstThunk < b.firstThunk; });
    }

    // Each name table is walked once, however many descriptors share it.
    // A hostile import table can start thousands of descriptors at
    // different entries of one long run of thunks, each a walk of its own:
    // once the walks have read kMaxThunksPerDll entries together (more than
    // any real image imports in all) further tables name nothing.
    const ThunkWalk* thunksOf(quint32 nameTable)
    {
        auto found = thunkWalks.constFind(nameTable);
        if (found != thunkWalks.constEnd())
            return &*found;
        if (thunksRead >= kMaxThunksPerDll)
            return nullptr;
        ThunkWalk walk = walkThunks(image, nameTable);
        thunksRead += walk.entries.size();
        return &*thunkWalks.insert(nameTable, std::move(walk));
    }

    ListReader& reader()
    {
        if (!listReader)
            listReader.emplace(image);
        return *listReader;
    }

    const PeImage& image;
    const quint64 imageBase;
    bool exportsRead = false;
    QVector<ExportName> exports;
    bool importsRead = false;
    QVector<SlotTable> tables;
    QHash<quint32, ThunkWalk> thunkWalks;
    int thunksRead = 0;
    std::optional<ListReader> listReader;
};

QString byteList(const quint8* bytes, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += QStringLiteral(", ");
        text += QStringLiteral("0x") + QString::number(bytes[i], 16).rightJustified(2, QLatin1Char('0'));
    }
    return text;
}

bool isBranch(csh handle, const cs_insn* insn)
{
    return cs_insn_group(handle, insn, CS_GRP_JUMP) || cs_insn_group(handle, insn, CS_GRP_CALL);
}

// The target of a direct branch, and the slot of a call or jump through
// memory at a fixed address ([rip + disp] on x64, [disp] on x86).
void resolveTarget(csh handle, const cs_insn* insn, cs_arch arch, bool is64, TargetNames& names,
                   Instruction& instruction)
{
    if (!insn->detail || !isBranch(handle, insn))
        return;
    if (arch == CS_ARCH_ARM64) {
        const cs_arm64& detail = insn->detail->arm64;
        // b, bl, b.cond, cbz/cbnz and tbz/tbnz end with the target.
        if (detail.op_count == 0 || detail.operands[detail.op_count - 1].type != ARM64_OP_IMM)
            return;
        instruction.hasTarget = true;
        instruction.targetVa = quint64(detail.operands[detail.op_count - 1].imm);
        instruction.targetName = names.exportAt(instruction.targetVa);
        return;
    }
    const cs_x86& detail = insn->detail->x86;
    if (detail.op_count != 1)
        return;
    const cs_x86_op& operand = detail.operands[0];
    if (operand.type == X86_OP_IMM) {
        instruction.hasTarget = true;
        instruction.targetVa = is64 ? quint64(operand.imm) : quint64(operand.imm) & 0xFFFFFFFFu;
        instruction.targetName = names.exportAt(instruction.targetVa);
        return;
    }
    if (operand.type != X86_OP_MEM || operand.mem.index != X86_REG_INVALID)
        return;
    if (operand.mem.segment != X86_REG_INVALID && operand.mem.segment != X86_REG_DS)
        return;
    quint64 slot = 0;
    if (is64 && operand.mem.base == X86_REG_RIP)
        slot = insn->address + insn->size + quint64(operand.mem.disp);
    else if (!is64 && operand.mem.base == X86_REG_INVALID)
        slot = quint64(operand.mem.disp) & 0xFFFFFFFFu;
    else
        return;
    if (const std::optional<QString> name = names.importAt(slot)) {
        instruction.hasTarget = true;
        instruction.targetVa = slot;
        instruction.targetName = *name;
    }
}

} // namespace

Disassembly disassemble(const PeImage& image, quint32 rva, int maxInstructions)
{
    Disassembly result;
    if (!image.fileBuffer() || !image.fileHeader()) {
        result.stop = Disassembly::Stop::UnsupportedMachine;
        return result;
    }
    cs_arch arch;
    cs_mode mode;
    bool is64 = false;
    switch (image.fileHeader()->Machine) {
    case kMachineI386:
        arch = CS_ARCH_X86;
        mode = CS_MODE_32;
        break;
    case kMachineAmd64:
        arch = CS_ARCH_X86;
        mode = CS_MODE_64;
        is64 = true;
        break;
    case kMachineArm64:
        arch = CS_ARCH_ARM64;
        mode = CS_MODE_ARM;
        is64 = true;
        break;
    default:
        result.stop = Disassembly::Stop::UnsupportedMachine;
        return result;
    }

    const std::optional<CodeBytes> range = codeBytesOf(image, rva);
    if (!range) {
        result.stop = Disassembly::Stop::NotInFile;
        return result;
    }
    const quint8* const code = image.bytesAt(range->start, range->end - range->start);
    if (!code) {
        result.stop = Disassembly::Stop::NotInFile;
        return result;
    }
    const int wanted = std::clamp(maxInstructions, 0, kMaxDisassembledInstructions);

    csh handle;
    if (cs_open(arch, mode, &handle) != CS_ERR_OK) {
        result.stop = Disassembly::Stop::UnsupportedMachine;
        return result;
    }
    cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);
    cs_insn* insn = cs_malloc(handle);
    if (!insn) {
        cs_close(&handle);
        result.stop = Disassembly::Stop::UnsupportedMachine;
        return result;
    }

    TargetNames names(image);
    const quint64 imageBase = image.imageBase();
    const int undecodedLength = arch == CS_ARCH_ARM64 ? 4 : 1;
    const quint8* cursor = code;
    size_t remaining = size_t(range->end - range->start);
    uint64_t address = imageBase + rva;
    result.instructions.reserve(std::min<quint64>(quint64(wanted), remaining / undecodedLength + 1));
    while (remaining > 0 && result.instructions.size() < wanted) {
        Instruction instruction;
        const quint64 consumed = quint64(cursor - code);
        instruction.rva = quint32(rva + consumed);
        instruction.va = address;
        instruction.offset = quint32(range->start + consumed);
        const quint8* before = cursor;
        if (cs_disasm_iter(handle, &cursor, &remaining, &address, insn)) {
            instruction.bytes = QByteArray(reinterpret_cast<const char*>(before), insn->size);
            instruction.mnemonic = QString::fromLatin1(insn->mnemonic);
            instruction.operands = QString::fromLatin1(insn->op_str);
            instruction.valid = true;
            resolveTarget(handle, insn, arch, is64, names, instruction);
        } else {
            const int length = int(std::min<size_t>(size_t(undecodedLength), remaining));
            instruction.bytes = QByteArray(reinterpret_cast<const char*>(cursor), length);
            instruction.mnemonic = QStringLiteral(".byte");
            instruction.operands = byteList(cursor, length);
            cursor += length;
            remaining -= size_t(length);
            address += quint64(length);
        }
        result.instructions.append(std::move(instruction));
    }
    result.stop = result.instructions.size() == wanted ? Disassembly::Stop::Count : Disassembly::Stop::EndOfFileData;

    cs_free(insn, 1);
    cs_close(&handle);
    return result;
}
