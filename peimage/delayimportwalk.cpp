/*
 * Walks the delay import descriptors from the data directory's RVA until it meets an all-zero
 * descriptor, the end of the file, or a cap on descriptors or functions. For each descriptor it
 * reads the DLL name and calls readFunctions. readFunctions walks the import name table and reads
 * the IAT, bound and unload tables at the same index. Every address goes through delayImportRva,
 * which subtracts the image base when a descriptor holds VAs. One ListReader does every
 * translation and name read, and one function budget is shared by all descriptors.
 */
#include "delayimportwalk.h"

#include "fieldspec.h"
#include "listreader.h"
#include "peimage.h"
#include "walklimits.h"

#include <cstring>
#include <optional>

namespace {

const FieldSpec delayImportSpecs[] = {
    {"Attributes", QV_AT(IMAGE_DELAYLOAD_DESCRIPTOR, Attributes),
     QT_TRANSLATE_NOOP("HeaderFields", "1: 各字段为RVA；0: 旧格式，各字段为VA")},
    {"DllNameRVA", QV_AT(IMAGE_DELAYLOAD_DESCRIPTOR, DllNameRVA), QT_TRANSLATE_NOOP("HeaderFields", "DLL名称的RVA")},
    {"ModuleHandleRVA", QV_AT(IMAGE_DELAYLOAD_DESCRIPTOR, ModuleHandleRVA),
     QT_TRANSLATE_NOOP("HeaderFields", "加载后保存DLL模块句柄的位置(RVA)")},
    {"ImportAddressTableRVA", QV_AT(IMAGE_DELAYLOAD_DESCRIPTOR, ImportAddressTableRVA),
     QT_TRANSLATE_NOOP("HeaderFields", "RVA 指向延迟导入的IAT表")},
    {"ImportNameTableRVA", QV_AT(IMAGE_DELAYLOAD_DESCRIPTOR, ImportNameTableRVA),
     QT_TRANSLATE_NOOP("HeaderFields", "RVA 指向延迟导入的名称表(INT)")},
    {"BoundImportAddressTableRVA", QV_AT(IMAGE_DELAYLOAD_DESCRIPTOR, BoundImportAddressTableRVA),
     QT_TRANSLATE_NOOP("HeaderFields", "RVA 指向绑定的IAT表，可为0")},
    {"UnloadInformationTableRVA", QV_AT(IMAGE_DELAYLOAD_DESCRIPTOR, UnloadInformationTableRVA),
     QT_TRANSLATE_NOOP("HeaderFields", "RVA 指向卸载时恢复用的IAT副本，可为0")},
    {"TimeDateStamp", QV_AT(IMAGE_DELAYLOAD_DESCRIPTOR, TimeDateStamp),
     QT_TRANSLATE_NOOP("HeaderFields", "时间戳: (%1)")},
};

// The list ends at a descriptor whose bytes all equal a value-initialized descriptor.
bool allZero(const IMAGE_DELAYLOAD_DESCRIPTOR& descriptor)
{
    static const IMAGE_DELAYLOAD_DESCRIPTOR zero = {};
    return std::memcmp(&descriptor, &zero, sizeof zero) == 0;
}

// Entry `index` of a table of `entrySize`-byte entries at `tableRva`, each
// entry translated on its own: a table may run past the raw data of its
// section. Nothing when the entry lies outside the file.
struct TableEntry {
    quint64 offset;
    // This is the entry widened to 64 bits, whether 4 or 8 bytes were read.
    quint64 value;
};

std::optional<TableEntry> tableEntry(const PeImage& image, ListReader& reader, quint32 tableRva, int index,
                                     int entrySize)
{
    // Example: a table at 0x2000, index 3 and 8-byte entries give RVA 0x2018. A sum past 32 bits
    // has no RVA, so nothing is returned.
    const quint64 rva = quint64(tableRva) + quint64(index) * quint64(entrySize);
    if (rva > 0xFFFFFFFFu)
        return std::nullopt;
    const quint32 offset = reader.rvaToFoa(quint32(rva));
    if (offset == 0)
        return std::nullopt;
    if (entrySize == 4) {
        if (const auto value = image.valueAt<quint32>(offset))
            return TableEntry{offset, *value};
        return std::nullopt;
    }
    if (const auto value = image.valueAt<quint64>(offset))
        return TableEntry{offset, *value};
    return std::nullopt;
}

// Where an optional table of the descriptor starts: nothing when the field
// is 0 or its address cannot be taken.
std::optional<quint32> tableRvaOf(const PeImage& image, bool usesRvas, quint32 field)
{
    quint32 rva = 0;
    if (field == 0 || !delayImportRva(image, usesRvas, field, &rva))
        return std::nullopt;
    return rva;
}

// Reads the descriptor's functions until the INT's zero entry, the end of the
// file or `budget` functions.
void readFunctions(const PeImage& image, ListReader& reader, DelayImportDescriptor& dll,
                   const IMAGE_DELAYLOAD_DESCRIPTOR& descriptor, int budget)
{
    const auto nameTable = tableRvaOf(image, dll.usesRvas, descriptor.ImportNameTableRVA);
    if (!nameTable || reader.rvaToFoa(*nameTable) == 0) {
        // Without a name table no functions are read. nameTableOutside is set only when the field
        // is not 0.
        dll.nameTableOutside = descriptor.ImportNameTableRVA != 0;
        return;
    }
    const auto addressTable = tableRvaOf(image, dll.usesRvas, descriptor.ImportAddressTableRVA);
    // An IAT outside the file is flagged, but the functions are still read from the name table.
    dll.addressTableOutside = !addressTable || reader.rvaToFoa(*addressTable) == 0;
    const auto boundTable = tableRvaOf(image, dll.usesRvas, descriptor.BoundImportAddressTableRVA);
    const auto unloadTable = tableRvaOf(image, dll.usesRvas, descriptor.UnloadInformationTableRVA);
    const int entrySize = image.is32Bit() ? 4 : 8;
    // An entry imports by ordinal when its top bit is set: bit 31 for 4-byte entries and bit 63
    // for 8-byte ones.
    const quint64 ordinalFlag = entrySize == 4 ? 0x80000000u : quint64(1) << 63;

    for (int k = 0;; ++k) {
        const auto entry = tableEntry(image, reader, *nameTable, k, entrySize);
        // Each entry is translated on its own. The first one that cannot be read ends the list as
        // cut.
        if (!entry) {
            dll.nameTableCut = true;
            return;
        }
        if (entry->value == 0)
            return;
        // The budget is checked after the zero entry, so a list of exactly `budget` functions ends
        // without being marked truncated.
        if (k == budget) {
            dll.functionsTruncated = true;
            return;
        }
        DelayImportFunction function;
        function.intOffset = entry->offset;
        function.intValue = entry->value;
        if (entry->value & ordinalFlag) {
            function.byOrdinal = true;
            function.ordinal = quint16(entry->value & 0xFFFF);
        } else {
            quint32 rva = 0;
            // A name entry holds the address of a 2-byte hint followed by the name. In old-format
            // descriptors that address is a VA.
            const quint32 offset = delayImportRva(image, dll.usesRvas, entry->value, &rva) ? reader.rvaToFoa(rva) : 0;
            const auto hint = offset == 0 ? std::nullopt : image.valueAt<quint16>(offset);
            if (hint) {
                function.nameFound = true;
                function.hint = *hint;
                function.name = reader.nameAt(quint64(offset) + 2);
            }
        }
        // The three other tables are read at the same index k as the name table. A slot that
        // cannot be read leaves that field at its default.
        if (addressTable) {
            if (const auto slot = tableEntry(image, reader, *addressTable, k, entrySize)) {
                function.iatOffset = qint64(slot->offset);
                function.iatValue = slot->value;
            }
        }
        if (boundTable) {
            if (const auto slot = tableEntry(image, reader, *boundTable, k, entrySize)) {
                function.hasBoundValue = true;
                function.boundValue = slot->value;
            }
        }
        if (unloadTable) {
            if (const auto slot = tableEntry(image, reader, *unloadTable, k, entrySize)) {
                function.hasUnloadValue = true;
                function.unloadValue = slot->value;
            }
        }
        dll.functions.append(function);
    }
}

} // namespace

bool delayImportRva(const PeImage& image, bool usesRvas, quint64 address, quint32* rva)
{
    // When Attributes bit 0 is clear the fields are VAs, so the image base is subtracted. Example:
    // base 0x140000000 and VA 0x140003000 give RVA 0x3000. An address below the base, or more than
    // 32 bits above it, gives false and leaves *rva unchanged.
    const quint64 base = usesRvas ? 0 : image.imageBase();
    if (address < base || address - base > 0xFFFFFFFFu)
        return false;
    *rva = quint32(address - base);
    return true;
}

DelayImportWalk walkDelayImports(const PeImage& image)
{
    DelayImportWalk walk;
    const IMAGE_DATA_DIRECTORY* entry = image.dataDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
    if (!entry)
        return walk;
    const quint32 rva = entry->VirtualAddress;
    if (rva == 0)
        return walk;
    walk.present = true;
    ListReader reader(image);
    // A table in no section would be read from the DOS header: it is not
    // shown as the delay import table.
    const quint32 first = reader.rvaToFoa(rva);
    if (first == 0)
        return walk;
    walk.firstOffset = first;

    int functions = 0;
    for (quint64 offset = first;; offset += sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)) {
        const auto* descriptor = image.at<IMAGE_DELAYLOAD_DESCRIPTOR>(offset);
        if (!descriptor) {
            walk.cut = true;
            break;
        }
        if (allZero(*descriptor))
            break;
        // Both caps are checked before a descriptor is taken. If the previous descriptor used up
        // the function budget exactly, a further non-zero descriptor marks the walk truncated.
        if (walk.descriptors.size() == kMaxDelayImportDescriptors || functions == kMaxDelayImportFunctions) {
            walk.truncated = true;
            break;
        }
        DelayImportDescriptor dll;
        dll.offset = offset;
        dll.usesRvas = (descriptor->Attributes & 1) != 0;
        dll.hasBoundTable = descriptor->BoundImportAddressTableRVA != 0;
        dll.hasUnloadTable = descriptor->UnloadInformationTableRVA != 0;
        quint32 nameRva = 0;
        const quint32 nameOffset =
            delayImportRva(image, dll.usesRvas, descriptor->DllNameRVA, &nameRva) ? reader.rvaToFoa(nameRva) : 0;
        if (nameOffset != 0) {
            dll.nameFound = true;
            dll.dllName = reader.nameAt(nameOffset, ListReader::kMaxModuleNameLength);
        }
        // Each descriptor gets only what the descriptors before it left of the shared budget.
        readFunctions(image, reader, dll, *descriptor, kMaxDelayImportFunctions - functions);
        functions += dll.functions.size();
        const bool stopped = dll.functionsTruncated;
        walk.descriptors.append(std::move(dll));
        if (stopped) {
            walk.truncated = true;
            break;
        }
    }
    return walk;
}

QVector<HeaderField> delayImportDescriptorFields(const PeImage& image, quint64 offset, int index)
{
    if (index < 0)
        return {};
    return fieldsAt(image, offset, QStringLiteral("DelayImport[%1].").arg(index), delayImportSpecs);
}
