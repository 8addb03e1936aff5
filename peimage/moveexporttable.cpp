#include "debuglog.h"
#include "listreader.h"
#include "peimage.h"
#include "walklimits.h"

#include <cstring>

namespace {
const char* const tooLarge = QT_TRANSLATE_NOOP("EditResult", "导出表过大");
const char* const arraysOutside = QT_TRANSLATE_NOOP("EditResult", "导出表的数组超出文件末尾");
const char* const hasForwarders = QT_TRANSLATE_NOOP("EditResult", "导出表含转发项，无法移动");
const char* const namesScattered = QT_TRANSLATE_NOOP("EditResult", "导出函数名不是依次存放的，无法移动");
} // namespace

EditResult PeImage::moveExportTableEdit(qint32 index, quint32 offset)
{
    const IMAGE_SECTION_HEADER* target = sectionHeader(index);
    if (!target)
        return EditResult::refused(EditReason::noSuchSection);
    if (!exportDirectory_)
        return EditResult::refused(QT_TRANSLATE_NOOP("EditResult", "没有导出表"));
    if (rvaToFoa(dataDirectories_[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress) == 0)
        return EditResult::refused(EditReason::tableInNoSection);

    IMAGE_EXPORT_DIRECTORY directory = *exportDirectory_;
    const quint64 functionCount = directory.NumberOfFunctions;
    const quint64 nameCount = directory.NumberOfNames;
    // Longer tables than the pages list are not real ones; each name would
    // cost a pass below, and the file bounds the count alone.
    if (functionCount > quint64(kMaxExportedFunctions) || nameCount > quint64(kMaxExportedNames))
        return EditResult::refused(tooLarge);
    const quint64 functionsOffset = rvaToFoa(directory.AddressOfFunctions);
    const quint64 namesOffset = rvaToFoa(directory.AddressOfNames);
    const quint64 ordinalsOffset = rvaToFoa(directory.AddressOfNameOrdinals);
    const quint8* functions = bytesAt(functionsOffset, 4 * functionCount);
    const quint8* names = bytesAt(namesOffset, 4 * nameCount);
    const quint8* ordinals = bytesAt(ordinalsOffset, 2 * nameCount);
    if (!functions || !names || !ordinals)
        return EditResult::refused(arraysOutside);

    // Forwarder strings live inside the export directory's range and are not
    // moved, so a table with forwarders cannot be moved.
    const IMAGE_DATA_DIRECTORY& entry = dataDirectories_[IMAGE_DIRECTORY_ENTRY_EXPORT];
    for (quint64 i = 0; i < functionCount; ++i) {
        const quint32 address = *valueAt<quint32>(functionsOffset + 4 * i);
        if (address >= entry.VirtualAddress && quint64(address) < quint64(entry.VirtualAddress) + entry.Size)
            return EditResult::refused(hasForwarders);
    }

    // The names are moved as one block, so they have to lie back to back in
    // name-table order, each ending in a NUL inside the file.
    quint64 stringsLength = 0;
    quint64 lastNameLength = 0;
    quint32 firstNameRva = 0;
    quint64 stringsOffset = 0;
    const ListReader reader(*this);
    if (nameCount != 0) {
        firstNameRva = *valueAt<quint32>(namesOffset);
        stringsOffset = rvaToFoa(firstNameRva);
        if (stringsOffset == 0)
            return EditResult::refused(namesScattered);
        for (quint64 i = 0; i < nameCount; ++i) {
            const quint32 rva = *valueAt<quint32>(namesOffset + 4 * i);
            if (quint64(rva) != firstNameRva + stringsLength || reader.rvaToFoa(rva) != stringsOffset + stringsLength)
                return EditResult::refused(namesScattered);
            const QByteArray name = stringAt(stringsOffset + stringsLength, 0x7FFFFFFF);
            if (!bytesAt(stringsOffset + stringsLength, quint64(name.size()) + 1))
                return EditResult::refused(arraysOutside);
            lastNameLength = quint64(name.size());
            stringsLength += lastNameLength + 1;
        }
    }

    // Every piece is placed before anything is written, by the rule of
    // writeIntoSection: within SizeOfRawData, and then within the part of
    // it the loader maps.
    const quint64 namesAt = offset + 4 * functionCount;
    const quint64 ordinalsAt = namesAt + 4 * nameCount;
    const quint64 stringsAt = ordinalsAt + 2 * nameCount;
    const quint64 directoryAt = stringsAt + stringsLength + 1;
    const auto piecesFit = [&](quint64 size) {
        const auto fits = [size](quint64 at, quint64 length) { return length < size && at < size - length; };
        return size > offset + 40 + stringsLength + 6 * functionCount + 4 * nameCount &&
               fits(offset, 4 * functionCount) && fits(namesAt, 4 * nameCount) && fits(ordinalsAt, 2 * nameCount) &&
               fits(stringsAt, stringsLength) && fits(directoryAt, sizeof(IMAGE_EXPORT_DIRECTORY));
    };
    const quint64 rawSize = target->SizeOfRawData;
    if (!piecesFit(rawSize) || !bytesAt(target->PointerToRawData, rawSize)) {
        qCDebug(qvDebug) << "大小";
        return EditResult::refused(EditReason::sectionTooSmall);
    }
    if (target->PointerToRawData == 0)
        return EditResult::refused(EditReason::sectionWithoutRawData);
    if (!piecesFit(mappedRawSize(*target)))
        return EditResult::refused(EditReason::beyondMappedRawData);
    qCDebug(qvDebug) << "funNameSize : " << stringsLength;
    qCDebug(qvDebug) << "funNameLenEnd : " << lastNameLength;
    qCDebug(qvDebug) << "StrFunBeginRva : " << firstNameRva;

    // Copies first: the target may overlap any of the pieces.
    const QByteArray functionBytes(reinterpret_cast<const char*>(functions), int(4 * functionCount));
    QByteArray nameBytes(reinterpret_cast<const char*>(names), int(4 * nameCount));
    const QByteArray ordinalBytes(reinterpret_cast<const char*>(ordinals), int(2 * nameCount));
    const QByteArray stringBytes(reinterpret_cast<const char*>(fileBuffer_ + stringsOffset), int(stringsLength));

    const quint64 base = target->PointerToRawData;
    // The copied name pointers lead to the copied strings, in table order.
    quint64 stringOffset = base + stringsAt;
    for (quint64 i = 0; i < nameCount; ++i) {
        qCDebug(qvDebug, "  %x ", quint32(stringOffset));
        const quint32 rva = reader.foaToRva(quint32(stringOffset));
        std::memcpy(nameBytes.data() + 4 * i, &rva, 4);
        stringOffset += quint64(std::strlen(stringBytes.constData() + (stringOffset - base - stringsAt))) + 1;
    }

    directory.AddressOfFunctions = foaToRva(quint32(base + offset));
    directory.AddressOfNames = foaToRva(quint32(base + namesAt));
    directory.AddressOfNameOrdinals = foaToRva(quint32(base + ordinalsAt));
    qCDebug(qvDebug, "funAddrTabFoa      : %x ", quint32(base + offset));
    qCDebug(qvDebug, "funaddressTabRVA   : %x ", directory.AddressOfFunctions);
    // The directory where it was points at the moved arrays too.
    allowWrites(quint64(offsetOf(exportDirectory_)), sizeof(IMAGE_EXPORT_DIRECTORY));
    setField(exportDirectory_, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfFunctions), directory.AddressOfFunctions);
    setField(exportDirectory_, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNames), directory.AddressOfNames);
    setField(exportDirectory_, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNameOrdinals),
             directory.AddressOfNameOrdinals);

    // Every piece was checked to fit above; a refusal here still rolls back.
    const struct {
        const void* bytes;
        int length;
        quint64 at;
    } pieces[] = {
        {functionBytes.constData(), functionBytes.size(), offset},
        {nameBytes.constData(), nameBytes.size(), namesAt},
        {ordinalBytes.constData(), ordinalBytes.size(), ordinalsAt},
        {stringBytes.constData(), stringBytes.size(), stringsAt},
        {&directory, int(sizeof(directory)), directoryAt},
    };
    for (const auto& piece : pieces) {
        const EditResult written = writeIntoSectionEdit(piece.bytes, quint32(piece.length), index, quint32(piece.at));
        if (!written)
            return written;
    }

    setField(&dataDirectories_[IMAGE_DIRECTORY_ENTRY_EXPORT], offsetof(IMAGE_DATA_DIRECTORY, VirtualAddress),
             foaToRva(quint32(base + directoryAt)));
    return reparsed();
}
