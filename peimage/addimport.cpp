#include "importwalk.h"
#include "peimage.h"

#include <QDebug>
#include <QVector>

#include <cstdlib>
#include <cstring>

namespace {

struct ImportedFunction {
    bool byOrdinal = false;
    quint32 ordinal = 0;
    QByteArray name;
};

// Room for the DLL name before the thunk array when the name is short.
constexpr quint64 kDllNameRoom = 20;

} // namespace

bool PeImage::addImport(const QByteArray& dllName, const QStringList& functions, const QStringList& dllExportedNames)
{
    if (!fileBuffer || functions.isEmpty() || !importDescriptors || dllName.isEmpty() || dllName.contains('\0'))
        return false;
    const ImportDescriptorWalk run = walkImportDescriptors(*this, ImportRunEnd::AtNoNameOrFirstThunk);
    if (run.truncated || !run.endInside)
        return false;

    // A hexadecimal text is an ordinal, unless the dropped DLL exports it by
    // that name ("Add", "Beef"). PE32+ ordinals are 16-bit values.
    QVector<ImportedFunction> imported;
    imported.reserve(functions.size());
    for (const QString& text : functions) {
        ImportedFunction function;
        bool isNumber = false;
        const quint32 value = is32Bit ? text.toUInt(&isNumber, 16) : text.toUShort(&isNumber, 16);
        if (isNumber && value != 0 && !dllExportedNames.contains(text)) {
            function.byOrdinal = true;
            function.ordinal = value;
        } else {
            function.name = text.toLocal8Bit();
            if (function.name.isEmpty() || function.name.contains('\0'))
                return false;
        }
        imported.append(function);
    }

    // Layout in the new section, sized from what it holds: the moved
    // descriptors, the new one and the closing one, the DLL name (a long name
    // pushes the thunks back), the thunks with their zero entry, then the
    // hint/name entries back to back.
    const quint64 thunkSize = is32Bit ? 4 : 8;
    const quint64 descriptorAt = quint64(run.offsets.size()) * sizeof(IMAGE_IMPORT_DESCRIPTOR);
    const quint64 nameAt = descriptorAt + 2 * sizeof(IMAGE_IMPORT_DESCRIPTOR);
    const quint64 thunksAt = nameAt + qMax<quint64>(kDllNameRoom, quint64(dllName.size()) + 1);
    const quint64 hintNamesAt = thunksAt + (quint64(imported.size()) + 1) * thunkSize;
    quint64 contentSize = hintNamesAt;
    for (const ImportedFunction& function : imported) {
        if (!function.byOrdinal)
            contentSize += quint64(function.name.size()) + 3;
    }
    if (contentSize > 0x7FFFFFFF)
        return false;
    qDebug("secSize: %x", quint32(contentSize));

    // Everything or nothing: a failure after the image changed puts the
    // saved bytes back.
    auto* saved = static_cast<quint8*>(std::malloc(size_t(fileSize)));
    if (!saved)
        return false;
    std::memcpy(saved, fileBuffer, size_t(fileSize));
    const qint64 savedSize = fileSize;
    bool changed = false;
    const auto giveUp = [&]() {
        if (changed)
            replaceBuffer(saved, savedSize);
        else
            std::free(saved);
        return false;
    };

    const QByteArray sectionName("impdir");
    if (!addSection(sectionName, quint32(contentSize))) {
        if (!mergeSections())
            return giveUp();
        changed = true;
        if (!addSection(sectionName, quint32(contentSize)))
            return giveUp();
    }
    changed = true;
    const int sectionIndex = sectionCount() - 1;
    if (!moveImportTable(sectionIndex, 0))
        return giveUp();

    const quint64 base = sectionHeader(sectionIndex)->PointerToRawData;
    if (!bytesAt(base, contentSize))
        return giveUp();
    const auto rvaOf = [&](quint64 at) { return foaToRva(quint32(base + at)); };

    auto* descriptor = at<IMAGE_IMPORT_DESCRIPTOR>(base + descriptorAt);
    // TimeDateStamp and ForwarderChain stay those of the moved closing descriptor.
    descriptor->OriginalFirstThunk = rvaOf(thunksAt);
    descriptor->FirstThunk = rvaOf(thunksAt);
    descriptor->Name = rvaOf(nameAt);
    std::memset(fileBuffer + base + descriptorAt + sizeof(IMAGE_IMPORT_DESCRIPTOR), 0, sizeof(IMAGE_IMPORT_DESCRIPTOR));
    std::memcpy(fileBuffer + base + nameAt, dllName.constData(), size_t(dllName.size()) + 1);

    quint64 hintNameAt = hintNamesAt;
    for (int i = 0; i < imported.size(); ++i) {
        const ImportedFunction& function = imported.at(i);
        quint64 thunk = 0;
        if (function.byOrdinal) {
            thunk = is32Bit ? quint64(function.ordinal | 0x80000000u) : (quint64(0x80000000u) << 32) | function.ordinal;
            qDebug("序号 %x", function.ordinal);
            qDebug("%llx", static_cast<unsigned long long>(thunk));
        } else {
            // Hint 0, the name, its NUL.
            std::memset(fileBuffer + base + hintNameAt, 0, 2);
            std::memcpy(fileBuffer + base + hintNameAt + 2, function.name.constData(),
                        size_t(function.name.size()) + 1);
            thunk = rvaOf(hintNameAt);
            hintNameAt += quint64(function.name.size()) + 3;
        }
        std::memcpy(fileBuffer + base + thunksAt + quint64(i) * thunkSize, &thunk, size_t(thunkSize));
    }
    std::memset(fileBuffer + base + thunksAt + quint64(imported.size()) * thunkSize, 0, size_t(thunkSize));

    std::free(saved);
    parseHeaders();
    invalidateWatches();
    return true;
}
