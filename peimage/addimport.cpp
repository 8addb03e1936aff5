#include "debuglog.h"
#include "importwalk.h"
#include "peimage.h"

#include <cstring>

namespace {

// Room for the DLL name before the thunk array when the name is short.
constexpr quint64 kDllNameRoom = 20;

} // namespace

EditResult PeImage::addImportEdit(const QByteArray& dllName, const QVector<ImportEntry>& functions)
{
    if (functions.isEmpty())
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "没有要导入的函数"));
    if (dllName.isEmpty() || dllName.contains('\0'))
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "DLL名称无效"));
    if (!importDescriptors_)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "没有导入表"));
    if (rvaToFoa(dataDirectories_[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress) == 0)
        return EditResult::refused(EditReason::tableInNoSection);
    const ImportDescriptorWalk run = walkImportDescriptors(*this, ImportRunEnd::AtNoNameOrFirstThunk);
    if (run.truncated || !run.endInside)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "导入表没有正常结束"));
    for (const ImportEntry& function : functions) {
        // Ordinals are 16-bit numbers from 1; the loader reads no more of a
        // thunk in either format.
        if (function.isOrdinal && (function.ordinal == 0 || function.ordinal > 0xFFFF))
            return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "序号无效"));
        if (!function.isOrdinal && (function.name.isEmpty() || function.name.contains('\0')))
            return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "函数名无效"));
    }

    // Layout in the new section, sized from what it holds: the moved
    // descriptors, the new one and the closing one, the DLL name (a long name
    // pushes the thunks back), the thunks with their zero entry, then the
    // hint/name entries back to back.
    const quint64 thunkSize = is32Bit_ ? 4 : 8;
    const quint64 descriptorAt = quint64(run.offsets.size()) * sizeof(IMAGE_IMPORT_DESCRIPTOR);
    const quint64 nameAt = descriptorAt + 2 * sizeof(IMAGE_IMPORT_DESCRIPTOR);
    const quint64 thunksAt = nameAt + qMax<quint64>(kDllNameRoom, quint64(dllName.size()) + 1);
    const quint64 hintNamesAt = thunksAt + (quint64(functions.size()) + 1) * thunkSize;
    quint64 contentSize = hintNamesAt;
    for (const ImportEntry& function : functions) {
        if (!function.isOrdinal)
            contentSize += quint64(function.name.size()) + 3;
    }
    if (contentSize > 0x7FFFFFFF)
        return EditResult::refused(EditReason::fileTooLarge);
    qCDebug(qvDebug, "secSize: %x", quint32(contentSize));

    // A full section table makes room by merging first. A refusal after
    // either step rolls both back.
    const QByteArray sectionName("impdir");
    if (!addSectionEdit(sectionName, quint32(contentSize))) {
        const EditResult merged = mergeSectionsEdit();
        if (!merged)
            return merged;
        const EditResult added = addSectionEdit(sectionName, quint32(contentSize));
        if (!added)
            return added;
    }
    const int sectionIndex = sectionCount() - 1;
    const EditResult moved = moveImportTableEdit(sectionIndex, 0);
    if (!moved)
        return moved;

    const quint64 base = sectionHeader(sectionIndex)->PointerToRawData;
    allowWrites(base, contentSize);
    quint8* content = writableBytes(base, contentSize);
    if (!content)
        return EditResult::refused(EditReason::sectionDataOutsideFile);
    const auto rvaOf = [&](quint64 at) { return foaToRva(quint32(base + at)); };

    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(content + descriptorAt);
    // TimeDateStamp and ForwarderChain stay those of the moved closing descriptor.
    descriptor->OriginalFirstThunk = rvaOf(thunksAt);
    descriptor->FirstThunk = rvaOf(thunksAt);
    descriptor->Name = rvaOf(nameAt);
    std::memset(content + descriptorAt + sizeof(IMAGE_IMPORT_DESCRIPTOR), 0, sizeof(IMAGE_IMPORT_DESCRIPTOR));
    std::memcpy(content + nameAt, dllName.constData(), size_t(dllName.size()) + 1);

    quint64 hintNameAt = hintNamesAt;
    for (int i = 0; i < functions.size(); ++i) {
        const ImportEntry& function = functions.at(i);
        quint64 thunk = 0;
        if (function.isOrdinal) {
            thunk =
                is32Bit_ ? quint64(function.ordinal | 0x80000000u) : (quint64(0x80000000u) << 32) | function.ordinal;
            qCDebug(qvDebug, "序号 %x", function.ordinal);
            qCDebug(qvDebug, "%llx", static_cast<unsigned long long>(thunk));
        } else {
            // Hint 0, the name, its NUL.
            std::memset(content + hintNameAt, 0, 2);
            std::memcpy(content + hintNameAt + 2, function.name.constData(), size_t(function.name.size()) + 1);
            thunk = rvaOf(hintNameAt);
            hintNameAt += quint64(function.name.size()) + 3;
        }
        std::memcpy(content + thunksAt + quint64(i) * thunkSize, &thunk, size_t(thunkSize));
    }
    std::memset(content + thunksAt + quint64(functions.size()) * thunkSize, 0, size_t(thunkSize));
    return EditResult::done();
}
