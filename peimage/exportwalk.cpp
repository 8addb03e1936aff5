#include "exportwalk.h"

#include "listreader.h"
#include "peimage.h"
#include "walklimits.h"

#include <algorithm>

namespace {

// Whether a non-zero entry lies among `count` address table entries from
// `offset`, as far as they lie in the file: one pass over bytes that are
// never kept.
bool anyFunctionIn(const PeImage& image, quint64 offset, quint64 count)
{
    if (offset >= quint64(image.fileSize()))
        return false;
    const quint64 length = qMin(count, (quint64(image.fileSize()) - offset) / 4) * 4;
    const quint8* bytes = image.bytesAt(offset, length);
    return bytes && std::any_of(bytes, bytes + length, [](quint8 byte) { return byte != 0; });
}

} // namespace

ExportWalk walkExports(const PeImage& image)
{
    ExportWalk walk;
    const IMAGE_EXPORT_DIRECTORY* directory = image.exportDirectory();
    if (!directory)
        return walk;
    const quint32 claimedFunctions = directory->NumberOfFunctions;
    const quint32 base = directory->Base;
    const quint32 entryCount = qMin(claimedFunctions, quint32(kMaxExportedFunctions));
    const quint32 functionsOffset = image.rvaToFoa(directory->AddressOfFunctions);
    walk.functionsOffset = functionsOffset;

    // Every entry up to the count: zero ones are unused ordinals between
    // functions, not the end of the table.
    quint32 entriesRead = 0;
    for (; entriesRead < entryCount; ++entriesRead) {
        const auto entry = image.valueAt<quint32>(quint64(functionsOffset) + 4 * quint64(entriesRead));
        if (!entry)
            break;
        if (*entry == 0)
            continue;
        ExportedFunction function;
        function.address = *entry;
        function.index = entriesRead;
        function.ordinal = entriesRead + base;
        walk.functions.append(function);
    }
    // Only a function past the limit makes the list cut; zero entries there
    // hide nothing.
    if (entriesRead == entryCount && claimedFunctions > entryCount)
        walk.truncated = anyFunctionIn(image, quint64(functionsOffset) + 4 * quint64(entryCount),
                                       quint64(claimedFunctions - entryCount));
    if (walk.functions.isEmpty())
        return walk;

    // For every entry the highest name-table position that refers to it;
    // later positions overwrite earlier ones, which is that rule in one pass.
    // NumberOfNames is bounded by the file alone, which an edit can make
    // hundreds of megabytes long.
    QVector<qint64> namePosition(int(entriesRead), -1);
    const quint32 claimedNames = directory->NumberOfNames;
    const quint32 nameCount = qMin(claimedNames, quint32(kMaxExportedNames));
    const quint32 namesOffset = image.rvaToFoa(directory->AddressOfNames);
    const quint32 ordinalsOffset = image.rvaToFoa(directory->AddressOfNameOrdinals);
    for (quint32 p = 0; p < nameCount; ++p) {
        const auto ordinal = image.valueAt<quint16>(quint64(ordinalsOffset) + 2 * quint64(p));
        if (!ordinal)
            break;
        if (*ordinal < namePosition.size())
            namePosition[*ordinal] = p;
    }

    ListReader reader(image);
    const IMAGE_DATA_DIRECTORY& entry = image.dataDirectories()[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const quint64 directoryStart = entry.VirtualAddress;
    const quint64 directoryEnd = directoryStart + entry.Size;
    for (ExportedFunction& function : walk.functions) {
        if (function.address >= directoryStart && function.address < directoryEnd) {
            if (const quint32 at = reader.rvaToFoa(function.address))
                function.forwarder = reader.nameAt(at);
        }
        function.name = QStringLiteral("-");
        const qint64 position = namePosition[int(function.index)];
        if (position < 0)
            continue;
        const auto nameRva = image.valueAt<quint32>(quint64(namesOffset) + 4 * quint64(position));
        if (!nameRva)
            continue;
        function.name = QString::fromUtf8(reader.nameAt(reader.rvaToFoa(*nameRva)));
        function.hasName = true;
    }
    return walk;
}

ExportedSet exportedSet(const PeImage& image)
{
    ExportedSet exported;
    const IMAGE_EXPORT_DIRECTORY* directory = image.exportDirectory();
    if (!directory)
        return exported;
    // Copied out: qMin takes references, and the directory may be unaligned.
    const quint32 claimedFunctions = directory->NumberOfFunctions;
    const quint32 claimedNames = directory->NumberOfNames;
    const quint32 functionCount = qMin(claimedFunctions, quint32(kMaxExportedFunctions));
    const quint32 functionsOffset = image.rvaToFoa(directory->AddressOfFunctions);
    QVector<bool> present(int(functionCount), false);
    for (quint32 i = 0; i < functionCount; ++i) {
        const auto entry = image.valueAt<quint32>(quint64(functionsOffset) + 4 * quint64(i));
        if (!entry)
            break;
        if (*entry != 0) {
            present[int(i)] = true;
            exported.ordinals.insert(directory->Base + i);
        }
    }
    const quint32 nameCount = qMin(claimedNames, quint32(kMaxExportedNames));
    const quint32 namesOffset = image.rvaToFoa(directory->AddressOfNames);
    const quint32 ordinalsOffset = image.rvaToFoa(directory->AddressOfNameOrdinals);
    ListReader reader(image);
    for (quint32 p = 0; p < nameCount; ++p) {
        const auto index = image.valueAt<quint16>(quint64(ordinalsOffset) + 2 * quint64(p));
        const auto nameRva = image.valueAt<quint32>(quint64(namesOffset) + 4 * quint64(p));
        if (!index || !nameRva)
            break;
        if (*index < present.size() && present[*index])
            exported.names.insert(reader.nameAt(reader.rvaToFoa(*nameRva)));
    }
    return exported;
}
