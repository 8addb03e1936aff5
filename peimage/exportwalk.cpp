#include "exportwalk.h"

#include "listreader.h"
#include "peimage.h"
#include "walklimits.h"

ExportWalk walkExports(const PeImage& image)
{
    ExportWalk walk;
    const IMAGE_EXPORT_DIRECTORY* directory = image.exportDirectory;
    if (!directory)
        return walk;
    const quint32 functionCount = directory->NumberOfFunctions;
    const quint32 functionsOffset = image.rvaToFoa(directory->AddressOfFunctions);
    walk.functionsOffset = functionsOffset;

    QVector<quint32> addresses;
    for (quint32 i = 0; i < functionCount; ++i) {
        const auto entry = image.valueAt<quint32>(quint64(functionsOffset) + 4 * quint64(i));
        if (!entry || *entry == 0)
            break;
        if (addresses.size() == kMaxExportedFunctions) {
            walk.truncated = true;
            break;
        }
        addresses.append(*entry);
    }
    if (addresses.isEmpty())
        return walk;

    // For every function the highest name-table position that refers to it;
    // later positions overwrite earlier ones, which is that rule in one pass.
    // NumberOfNames is bounded by the file alone, which an edit can make
    // hundreds of megabytes long.
    QVector<qint64> namePosition(addresses.size(), -1);
    const quint32 claimedNames = directory->NumberOfNames;
    const quint32 nameCount = qMin(claimedNames, quint32(kMaxExportedNames));
    const quint32 namesOffset = image.rvaToFoa(directory->AddressOfNames);
    const quint32 ordinalsOffset = image.rvaToFoa(directory->AddressOfNameOrdinals);
    for (quint32 p = 0; p < nameCount; ++p) {
        const auto ordinal = image.valueAt<quint16>(quint64(ordinalsOffset) + 2 * quint64(p));
        if (!ordinal)
            break;
        if (*ordinal < addresses.size())
            namePosition[*ordinal] = p;
    }

    ListReader reader(image);
    const IMAGE_DATA_DIRECTORY& entry = image.dataDirectories[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const quint64 directoryStart = entry.VirtualAddress;
    const quint64 directoryEnd = directoryStart + entry.Size;
    walk.functions.resize(addresses.size());
    for (int i = 0; i < addresses.size(); ++i) {
        ExportedFunction& function = walk.functions[i];
        function.address = addresses[i];
        function.ordinal = quint32(i) + directory->Base;
        if (function.address >= directoryStart && function.address < directoryEnd) {
            if (const quint32 at = reader.rvaToFoa(function.address))
                function.forwarder = reader.nameAt(at);
        }
        function.name = QStringLiteral("-");
        if (namePosition[i] < 0)
            continue;
        const auto nameRva = image.valueAt<quint32>(quint64(namesOffset) + 4 * quint64(namePosition[i]));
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
    const IMAGE_EXPORT_DIRECTORY* directory = image.exportDirectory;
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
