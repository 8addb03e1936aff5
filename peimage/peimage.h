#pragma once

#include "bufferwatch.h"
#include "pestructs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstring>
#include <memory>
#include <optional>

// The in-memory image of one PE file: the whole file in one zero-filled heap
// buffer, pointers to its headers and to five resolved data directories.
//
// The file is untrusted. parseHeaders() accepts a buffer only when the DOS
// header, the NT headers and the section table lie wholly inside it; every
// other read goes through bytesAt()/at()/stringAt(), which answer "nothing"
// for any range that leaves the buffer.
class PeImage {
public:
    explicit PeImage(const QString& path);
    ~PeImage();

    PeImage(const PeImage&) = delete;
    PeImage& operator=(const PeImage&) = delete;

    // An image made from bytes already in memory (a test, a fuzzer, a second
    // file read by a dialog). filePath is set to `path`; the result has a null
    // fileBuffer when the bytes are not a PE image.
    static PeImage* fromBytes(const QByteArray& bytes, const QString& path = QString());

    bool loadFile();
    bool parseHeaders();
    void reset();
    // Writes the buffer over `path` through a temporary file that replaces the
    // target only once everything was written, so a failed save leaves the
    // previous file whole. True when the whole buffer reached the file.
    bool save(const QString& path) const;

    // Address rules: a section spans [VirtualAddress, VirtualAddress +
    // SizeOfRawData) in memory and [PointerToRawData, PointerToRawData +
    // SizeOfRawData) in the file; the first matching section wins and 0 means
    // "in no section".
    quint32 rvaToFoa(quint32 rva) const;
    quint32 foaToRva(quint32 foa) const;
    quint32 sectionNumberOfFoa(quint32 foa) const;
    static QString formatTimeStamp(quint32 timeStamp);

    // Bounded reads: a pointer to `length` bytes at file offset `offset`, or
    // null when any of them lies outside the buffer.
    const quint8* bytesAt(quint64 offset, quint64 length) const;
    quint8* bytesAt(quint64 offset, quint64 length);
    template <typename T>
    const T* at(quint64 offset) const { return reinterpret_cast<const T*>(bytesAt(offset, sizeof(T))); }
    template <typename T>
    T* at(quint64 offset) { return reinterpret_cast<T*>(bytesAt(offset, sizeof(T))); }
    // A scalar at any (possibly unaligned) offset, copied out; nothing when it
    // does not lie wholly inside the buffer. Use at<T>() only for the packed
    // PE structures.
    template <typename T>
    std::optional<T> valueAt(quint64 offset) const
    {
        const quint8* bytes = bytesAt(offset, sizeof(T));
        if (!bytes)
            return std::nullopt;
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    // The NUL-terminated string at `offset`, without its terminator; it ends at
    // the terminator, after `maxLength` bytes or at the end of the buffer,
    // whichever comes first. Empty when `offset` lies outside the buffer.
    QByteArray stringAt(quint64 offset, int maxLength = 0x10000) const;
    // File offset of a pointer into the buffer, or -1 when it is not inside.
    qint64 offsetOf(const void* pointer) const;
    bool contains(const void* pointer, quint64 length) const;

    // Section headers that lie inside the buffer: NumberOfSections as it
    // stands, cut where the table would leave the buffer (a header field edited
    // in place is not re-validated until the next parse).
    int sectionCount() const;
    IMAGE_SECTION_HEADER* sectionHeader(int index) const;

    // Optional header fields read through the layout chosen by is32Bit.
    quint64 imageBase() const;
    quint32 sectionAlignment() const;
    quint32 fileAlignment() const;
    quint32 sizeOfImage() const;
    quint32 sizeOfHeaders() const;
    // File offset of the NT headers (e_lfanew as it was parsed).
    quint32 ntHeadersOffset() const;
    // File offset of the first section header.
    quint32 sectionTableOffset() const;

    // Structural edits. Each keeps the image loadable or returns false (0 for
    // writeIntoSection) with every byte unchanged; a success that changed the
    // structure leaves no watch on the previous state alive and the headers
    // parsed again.
    bool addSection(const QByteArray& name8, quint32 size);
    bool mergeSections();
    // Copies `length` bytes to `offset` in the raw data of section `index`;
    // offset + length + 1 on success. The last raw byte is never written.
    quint32 writeIntoSection(const void* source, quint32 length, qint32 index, quint32 offset);
    bool moveRelocationTable(qint32 index, quint32 offset);
    bool moveExportTable(qint32 index, quint32 offset);
    bool moveImportTable(qint32 index, quint32 offset);
    bool rebase(quint64 newBase);
    // Appends a descriptor for `dllName` importing `functions` (names, or
    // hexadecimal ordinals unless `dllExportedNames` holds the text), in a new
    // section "impdir" that also takes the moved descriptors.
    bool addImport(const QByteArray& dllName, const QStringList& functions, const QStringList& dllExportedNames);
    // This image's exports as a DLL offers them for import: each function's
    // name, or its ordinal in lower-case hexadecimal when it has none.
    QStringList exportListing() const;
    // The exported names alone, in address-table order.
    QStringList exportedNames() const;

    // Installs a new buffer of `newSize` bytes (allocated with calloc/malloc;
    // ownership passes to the image), frees the old one, ends the life of every
    // watch on the old buffer and parses the headers again.
    bool replaceBuffer(quint8* newBuffer, qint64 newSize);
    // Ends the life of watches on the current buffer without replacing it: for
    // edits that keep the buffer but move what views point at.
    void invalidateWatches();
    BufferWatch watch() const { return BufferWatch(bufferLife); }

    QString filePath;
    quint8* fileBuffer = nullptr;
    qint64 fileSize = 0;
    bool is32Bit = true;
    IMAGE_DOS_HEADER* dosHeader = nullptr;
    IMAGE_FILE_HEADER* fileHeader = nullptr;
    IMAGE_NT_HEADERS32* ntHeaders32 = nullptr;
    IMAGE_NT_HEADERS64* ntHeaders64 = nullptr;
    IMAGE_SECTION_HEADER* sectionHeaders = nullptr;
    IMAGE_DATA_DIRECTORY* dataDirectories = nullptr;
    IMAGE_EXPORT_DIRECTORY* exportDirectory = nullptr;
    IMAGE_IMPORT_DESCRIPTOR* importDescriptors = nullptr;
    IMAGE_BASE_RELOCATION* baseRelocation = nullptr;
    IMAGE_BOUND_IMPORT_DESCRIPTOR* boundImport = nullptr;
    IMAGE_RESOURCE_DIRECTORY* resourceDirectory = nullptr;

private:
    PeImage() = default;
    void releaseBuffer();
    template <typename T>
    T* resolveDirectory(int index);

    // Alive exactly as long as fileBuffer holds the current bytes.
    std::shared_ptr<const void> bufferLife;
};

// Rounds `value` up to a multiple of `alignment` (truncating remainder, so
// alignUp(-5, 4) is 0). Computed in 64 bits: no input overflows or divides by
// zero; an alignment of 0 leaves the value unchanged, and callers refuse
// alignments that no loadable image has before they round.
qint32 alignUp(qint32 value, qint32 alignment);

// The process-wide image of the main window.
extern PeImage* currentImage;
PeImage* openImage(const QString& path);
void closeImage();
