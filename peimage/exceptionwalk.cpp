/*
 * Reads the exception directory (data directory entry 3) into an ExceptionWalk, and builds header
 * fields for it and its entries. walkExceptions picks the entry layout from the file header's
 * Machine and translates each entry's RVA through a ListReader. For an x64 entry whose unwind
 * address has bit 0 clear, it also reads the UNWIND_INFO header and, when a handler or chain flag
 * is set, the 32-bit value after the codes. The walk stops at the first entry not wholly in the
 * file, or at kMaxExceptionEntries. The field builders format the directory and one entry at a
 * given offset through the spec tables.
 */
#include "exceptionwalk.h"

#include "fieldspec.h"
#include "listreader.h"
#include "peimage.h"
#include "walklimits.h"

namespace {

const FieldSpec directorySpecs[] = {
    {"VirtualAddress", QV_AT(IMAGE_DATA_DIRECTORY, VirtualAddress),
     QT_TRANSLATE_NOOP("HeaderFields", "异常表(.pdata)的RVA")},
    {"Size", QV_AT(IMAGE_DATA_DIRECTORY, Size), QT_TRANSLATE_NOOP("HeaderFields", "异常表的字节数")},
};

const FieldSpec x64EntrySpecs[] = {
    {"BeginAddress", QV_AT(IMAGE_RUNTIME_FUNCTION_ENTRY, BeginAddress),
     QT_TRANSLATE_NOOP("HeaderFields", "函数起始RVA")},
    {"EndAddress", QV_AT(IMAGE_RUNTIME_FUNCTION_ENTRY, EndAddress),
     QT_TRANSLATE_NOOP("HeaderFields", "函数结束RVA(不含)")},
    {"UnwindInfoAddress", QV_AT(IMAGE_RUNTIME_FUNCTION_ENTRY, UnwindInfoAddress),
     QT_TRANSLATE_NOOP("HeaderFields", "展开信息(UNWIND_INFO)的RVA")},
};

const FieldSpec arm64EntrySpecs[] = {
    {"BeginAddress", QV_AT(IMAGE_ARM64_RUNTIME_FUNCTION_ENTRY, BeginAddress),
     QT_TRANSLATE_NOOP("HeaderFields", "函数起始RVA")},
    {"UnwindData", QV_AT(IMAGE_ARM64_RUNTIME_FUNCTION_ENTRY, UnwindData),
     QT_TRANSLATE_NOOP("HeaderFields", "低2位非0: 打包的展开数据; 否则.xdata的RVA")},
};

// Splits the packed bytes: the low 3 bits of the first byte give the version and the upper 5 the
// flags; the low 4 bits of the frame byte give the register and the upper 4 the offset. Read stays
// false when no section holds the RVA or the header runs past the file.
ExceptionWalk::UnwindInfo readUnwindInfo(const PeImage& image, const ListReader& reader, quint32 rva)
{
    ExceptionWalk::UnwindInfo info;
    const quint32 offset = reader.rvaToFoa(rva);
    const auto* header = offset == 0 ? nullptr : image.at<UNWIND_INFO_HEADER>(offset);
    if (!header)
        return info;
    info.read = true;
    info.offset = offset;
    info.version = header->VersionAndFlags & 0x7;
    info.flags = header->VersionAndFlags >> 3;
    info.sizeOfProlog = header->SizeOfProlog;
    info.countOfCodes = header->CountOfCodes;
    info.frameRegister = header->FrameRegisterAndOffset & 0xF;
    info.frameOffset = header->FrameRegisterAndOffset >> 4;
    if (info.flags & (UNW_FLAG_EHANDLER | UNW_FLAG_UHANDLER | UNW_FLAG_CHAININFO)) {
        // The codes are 2 bytes each, their count rounded up to even so that
        // what follows is 4-byte aligned.
        const quint64 trailer =
            quint64(offset) + sizeof(UNWIND_INFO_HEADER) + 2 * ((quint64(info.countOfCodes) + 1) & ~1u);
        // When the four bytes lie past the file, trailerRead stays false and trailer stays 0.
        if (const auto value = image.valueAt<quint32>(trailer)) {
            info.trailerRead = true;
            info.trailer = *value;
        }
    }
    return info;
}

} // namespace

ExceptionWalk walkExceptions(const PeImage& image)
{
    ExceptionWalk walk;
    const IMAGE_DATA_DIRECTORY* entry = image.dataDirectory(IMAGE_DIRECTORY_ENTRY_EXCEPTION);
    // Without the directory entry or a file header, present stays false and nothing is read.
    if (!entry || !image.fileHeader())
        return walk;
    const IMAGE_DATA_DIRECTORY& directory = *entry;
    walk.rva = directory.VirtualAddress;
    walk.size = directory.Size;
    if (walk.rva == 0)
        return walk;
    walk.present = true;
    switch (image.fileHeader()->Machine) {
    case IMAGE_FILE_MACHINE_AMD64:
        walk.format = ExceptionWalk::Format::X64;
        walk.entrySize = sizeof(IMAGE_RUNTIME_FUNCTION_ENTRY);
        break;
    case IMAGE_FILE_MACHINE_ARM64:
        walk.format = ExceptionWalk::Format::Arm64;
        walk.entrySize = sizeof(IMAGE_ARM64_RUNTIME_FUNCTION_ENTRY);
        break;
    default:
        break;
    }
    ListReader reader(image);
    // A directory in no section would be read from the DOS header.
    const quint32 offset = reader.rvaToFoa(walk.rva);
    // If the first byte is outside the file, directoryOffset stays -1.
    if (offset == 0 || !image.bytesAt(offset, 1))
        return walk;
    walk.directoryOffset = offset;
    // Returning here keeps the division below away from entrySize 0.
    if (walk.format == ExceptionWalk::Format::NotDecoded)
        return walk;

    // A Size of 0x31 on x64 gives 0x31 / 12 = 4 entries; the last byte is no entry.
    walk.declaredCount = walk.size / quint32(walk.entrySize);
    for (quint32 i = 0; i < walk.declaredCount; ++i) {
        // The check comes before the read, so entries never exceeds the limit, and truncated makes
        // missingFromFile() report 0.
        if (walk.entries.size() == kMaxExceptionEntries) {
            walk.truncated = true;
            break;
        }
        // Each entry is translated on its own: an array may run from one
        // section's raw data into the next one's.
        const quint64 rva = quint64(walk.rva) + quint64(i) * quint64(walk.entrySize);
        // An RVA past 32 bits counts as untranslatable and ends the walk; for example, 0xFFFFFFF8
        // plus one 12-byte entry.
        const quint32 entryOffset = rva > 0xFFFFFFFFu ? 0 : reader.rvaToFoa(quint32(rva));
        // Entries from here on are counted by missingFromFile().
        if (entryOffset == 0 || !image.bytesAt(entryOffset, quint64(walk.entrySize)))
            break;
        ExceptionWalk::Entry entry;
        entry.offset = entryOffset;
        if (walk.format == ExceptionWalk::Format::X64) {
            const auto* function = image.at<IMAGE_RUNTIME_FUNCTION_ENTRY>(entryOffset);
            entry.beginAddress = function->BeginAddress;
            entry.endAddress = function->EndAddress;
            entry.unwindData = function->UnwindInfoAddress;
            // Bit 0 set marks an RVA of another entry, not an UNWIND_INFO, so nothing is read
            // there.
            if ((entry.unwindData & 1) == 0)
                entry.unwind = readUnwindInfo(image, reader, entry.unwindData);
        } else {
            // ARM64 entries hold no end address, so endAddress stays 0.
            const auto* function = image.at<IMAGE_ARM64_RUNTIME_FUNCTION_ENTRY>(entryOffset);
            entry.beginAddress = function->BeginAddress;
            entry.unwindData = function->UnwindData;
        }
        walk.entries.append(entry);
    }
    return walk;
}

QVector<HeaderField> exceptionDirectoryFields(const PeImage& image)
{
    const IMAGE_DATA_DIRECTORY* entry =
        image.dataDirectories() ? image.dataDirectories() + IMAGE_DIRECTORY_ENTRY_EXCEPTION : nullptr;
    return fieldsOf(image, entry, QStringLiteral("Optional.DataDirectory[3]."), directorySpecs);
}

QVector<HeaderField> exceptionEntryFields(const PeImage& image, ExceptionWalk::Format format, quint64 entryOffset,
                                          int index)
{
    // A negative index gives no fields, so no id reads "Exception[-1]".
    if (index < 0)
        return {};
    const QString prefix = QStringLiteral("Exception[%1].").arg(index);
    switch (format) {
    case ExceptionWalk::Format::X64:
        return fieldsAt(image, entryOffset, prefix, x64EntrySpecs);
    case ExceptionWalk::Format::Arm64:
        return fieldsAt(image, entryOffset, prefix, arm64EntrySpecs);
    // There is no spec table for an undecoded format, so no fields are built.
    case ExceptionWalk::Format::NotDecoded:
        break;
    }
    return {};
}
