#pragma once

#include "headerfields.h"

#include <QVector>
#include <QtGlobal>

class PeImage;

// UNWIND_INFO flags (bits 3-7 of its first byte, shifted down).
constexpr quint8 UNW_FLAG_EHANDLER = 1;
constexpr quint8 UNW_FLAG_UHANDLER = 2;
constexpr quint8 UNW_FLAG_CHAININFO = 4;

// The exception directory (data directory entry 3) and the functions it
// lists, in the format of the image's machine: x64 RUNTIME_FUNCTIONs with
// the UNWIND_INFO each points at, or ARM64 entries with their packed unwind
// data. Other machines' formats are not decoded.
struct ExceptionWalk {
    enum class Format { X64, Arm64, NotDecoded };

    bool present = false; // entry 3 has an RVA
    quint32 rva = 0;
    quint32 size = 0;
    // File offset of the first entry; -1 when the RVA lies in no section (or
    // its first byte beyond the file).
    qint64 directoryOffset = -1;
    Format format = Format::NotDecoded;
    int entrySize = 0;         // 12 (x64), 8 (ARM64), 0 (not decoded)
    quint32 declaredCount = 0; // Size / entrySize: a remainder is no entry

    struct UnwindInfo {
        bool read = false;  // its four fixed bytes lie inside the file
        quint64 offset = 0; // file offset of UNWIND_INFO
        quint8 version = 0;
        quint8 flags = 0;
        quint8 sizeOfProlog = 0;
        quint8 countOfCodes = 0;
        quint8 frameRegister = 0;
        quint8 frameOffset = 0; // as stored: the frame is this × 16 bytes above RSP
        // After the codes (rounded up to an even count): the handler's RVA
        // with EHANDLER or UHANDLER, the chained function's BeginAddress with
        // CHAININFO; read only inside the file.
        bool trailerRead = false;
        quint32 trailer = 0;
    };

    struct Entry {
        quint64 offset = 0; // file offset of the entry
        quint32 beginAddress = 0;
        quint32 endAddress = 0; // x64 only
        // x64: UnwindInfoAddress (bit 0 set: the RVA of another entry whose
        // unwind data this function shares, not an UNWIND_INFO). ARM64:
        // UnwindData.
        quint32 unwindData = 0;
        UnwindInfo unwind; // x64, when UnwindInfoAddress names one

        bool arm64Packed() const { return (unwindData & 3) != 0; }
        int arm64Flag() const { return int(unwindData & 3); }
        quint32 arm64FunctionLength() const { return ((unwindData >> 2) & 0x7FF) * 4; }
    };
    // The entries in order, each wholly inside the file; the list ends at the
    // first one that is not (the rest of the array is then missing from the
    // file, see missingFromFile()).
    QVector<Entry> entries;
    bool truncated = false; // stopped at kMaxExceptionEntries

    // Declared entries neither read nor cut off by the limit.
    quint32 missingFromFile() const { return truncated ? 0 : declaredCount - quint32(entries.size()); }
};

ExceptionWalk walkExceptions(const PeImage& image);

// VirtualAddress and Size of data directory entry 3, ids
// "Optional.DataDirectory[3].VirtualAddress" and "...Size".
QVector<HeaderField> exceptionDirectoryFields(const PeImage& image);

// The fields of entry `index` (ids "Exception[N].BeginAddress", then
// "...EndAddress" and "...UnwindInfoAddress" for x64, "...UnwindData" for
// ARM64) at file offset `entryOffset`; none for a format not decoded.
QVector<HeaderField> exceptionEntryFields(const PeImage& image, ExceptionWalk::Format format, quint64 entryOffset,
                                          int index);
