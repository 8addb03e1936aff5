#pragma once

#include "bufferwatch.h"
#include "editrecord.h"
#include "editresult.h"
#include "pestructs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

class ImageChanges;
class SectionIndex;

// One function to import, as the import addition takes it: a name, or an
// ordinal.
struct ImportEntry {
    static ImportEntry byName(const QByteArray& name) { return {false, 0, name}; }
    static ImportEntry byOrdinal(quint32 ordinal) { return {true, ordinal, QByteArray()}; }

    bool isOrdinal = false;
    quint32 ordinal = 0;
    QByteArray name;
};

// The in-memory image of one PE file: the whole file read into one buffer of
// its own (ImageBuffer), pointers to its headers and to five resolved data
// directories. What happens to the file on disk afterwards never reaches it.
//
// The file is untrusted. parseHeaders() accepts a buffer only when the DOS
// header and the NT headers lie wholly inside it and the section table
// starts inside it (the section headers that fit are the sections, whatever
// NumberOfSections claims); every other read goes through
// bytesAt()/at()/stringAt(), which answer "nothing" for any range that
// leaves the buffer.
//
// The image is the only writer of its buffer: everything outside sees it
// through pointers to const. A field edit goes through writeBytes(), a
// structural edit through one of the edit operations; both tell the
// listeners of changes() what changed.
class PeImage {
public:
    explicit PeImage(const QString& path);
    ~PeImage();

    PeImage(const PeImage&) = delete;
    PeImage& operator=(const PeImage&) = delete;

    // An image made from bytes already in memory (a test, a fuzzer, a second
    // file read by a dialog). filePath() is `path`; the result has a null
    // fileBuffer() when the bytes are not a PE image.
    static std::unique_ptr<PeImage> fromBytes(const QByteArray& bytes, const QString& path = QString());

    bool loadFile();
    bool parseHeaders();
    void reset();
    // The largest file the image reads: lengths are held in 32 signed bits.
    // A larger one is refused with "文件过大" before any byte is read.
    static constexpr qint64 kMaxFileSize = 0x7FFFFFFF;
    // Writes the buffer to `path`; true when the whole buffer reached the
    // file. A failed save leaves the previous file byte for byte, and a done
    // one keeps the file what it was (owner, group, mode with setuid/setgid,
    // extended attributes, hard links): see savefile.cpp. On failure
    // `problem` says why, in the system's words or ours, and, when the
    // previous bytes could not be put back, where their copy is.
    // Saving over the opened file keeps what changedOnDisk() compares with
    // current: after a done save, and after a failed one that put back the
    // bytes it found there as they were read or last saved.
    bool save(const QString& path, QString* problem = nullptr) const;

    // Address rules, the loader's: a section's bytes that come from the file
    // span [VirtualAddress, VirtualAddress + mapped) in memory and
    // [PointerToRawData, PointerToRawData + mapped) in the file, with mapped
    // = mappedRawSize(); the first matching section wins and 0 means "in no
    // section". A section whose PointerToRawData is 0 has no raw data (the
    // loader fills it with zeros): like one of SizeOfRawData 0, it holds no
    // address, so none of its addresses is in the file.
    quint32 rvaToFoa(quint32 rva) const;
    quint32 foaToRva(quint32 foa) const;
    quint32 sectionNumberOfFoa(quint32 foa) const;
    // How many bytes of a section's raw data the loader maps: SizeOfRawData,
    // cut at VirtualSize rounded up to the mapping granule when VirtualSize
    // is not 0; none when PointerToRawData is 0. The loader maps whole pages
    // (whole sections where SectionAlignment is finer than a page), so the
    // granule is the smaller of SectionAlignment and 0x1000, and a
    // SectionAlignment of 0 rounds nothing. Raw data past it (a FileAlignment
    // above SectionAlignment makes a lot) never reaches memory: its bytes
    // are no section's, and its addresses belong to the sections after it.
    quint32 mappedRawSize(const IMAGE_SECTION_HEADER& section) const;
    static quint32 mappedRawSize(const IMAGE_SECTION_HEADER& section, quint32 sectionAlignment);
    static QString formatTimeStamp(quint32 timeStamp);

    // Bounded reads: a pointer to `length` bytes at file offset `offset`, or
    // null when any of them lies outside the buffer.
    const quint8* bytesAt(quint64 offset, quint64 length) const;
    template <typename T> const T* at(quint64 offset) const
    {
        return reinterpret_cast<const T*>(bytesAt(offset, sizeof(T)));
    }
    // A scalar at any (possibly unaligned) offset, copied out; nothing when it
    // does not lie wholly inside the buffer. Use at<T>() only for the packed
    // PE structures.
    template <typename T> std::optional<T> valueAt(quint64 offset) const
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
    const IMAGE_SECTION_HEADER* sectionHeader(int index) const;
    // The section index of the headers as they stand (see ListReader): built
    // when first asked for and shared by every list read from them until a
    // write, a parse or another buffer may have changed what it was built
    // from. Holders keep the index they took.
    std::shared_ptr<const SectionIndex> sectionIndex() const;

    // The data directory entry `index` as the loader sees it: null at or
    // beyond NumberOfRvaAndSizes (and past the sixteen entries the layout
    // has), whatever the array holds there. The walks read entries through
    // this; the data directory page shows the whole array.
    const IMAGE_DATA_DIRECTORY* dataDirectory(int index) const;
    quint32 numberOfRvaAndSizes() const;

    // The layout follows the optional header's Magic, as the loader's does:
    // 0x10B is PE32, 0x20B PE32+. Any other Magic, which no loader runs, is
    // read by Machine (I386 as PE32, every other machine as PE32+).
    bool magicIsKnown() const;
    // Magic is known and Machine names a CPU whose images have the other one
    // (an I386 with a PE32+ header, an AMD64 with a PE32 one).
    bool machineContradictsMagic() const;
    // Whether the section table was found where the loader reads it, right
    // after SizeOfOptionalHeader bytes of optional header. When that size is
    // impossible (shorter than the fields before the data directory, or the
    // table would start outside the file) the table is taken after a full
    // sixteen-entry optional header instead, and this is false.
    bool sectionTableAsLoaderReadsIt() const { return tableFollowsOptionalHeader; }

    // Optional header fields read through the layout chosen by is32Bit.
    quint64 imageBase() const;
    quint32 sectionAlignment() const;
    quint32 fileAlignment() const;
    quint32 sizeOfImage() const;
    quint32 sizeOfHeaders() const;
    quint32 entryPoint() const; // AddressOfEntryPoint
    // File offset of the NT headers (e_lfanew as it was parsed).
    quint32 ntHeadersOffset() const;
    // File offset of the first section header.
    quint32 sectionTableOffset() const;

    // The one write of a field edit: `bytes` at file offset `offset`, all or
    // nothing; false (and nothing written) when any byte would leave the
    // buffer. `what` names the field for a history ("e_lfanew"). A write
    // into the headers parses them again, so that what they point at is
    // found where they now say (a failed parse keeps the pointers of the
    // last good one). Listeners hear bytesWritten.
    bool writeBytes(quint64 offset, const QByteArray& bytes, const QString& what = QString());

    // Structural edits. Each starts from the bytes as they are now (refused
    // with "PE头已损坏" when they no longer parse, and when the loader would
    // read the headers otherwise than the pages do), keeps the image loadable
    // or refuses with a reason, and is all or nothing: a refusal, including
    // a write outside the edit's scope (see WriteScope) or a result that
    // would not parse again ("编辑后文件无法解析"), leaves every byte as it
    // was. A done edit ends every watch on the previous state and tells the
    // listeners structureChanged.
    EditResult addSection(const QByteArray& name8, quint32 size);
    EditResult mergeSections();
    // Copies `length` bytes to `offset` in the raw data of section `index`;
    // offset + length + 1 on success, 0 when refused. The last raw byte is
    // never written. Listeners hear bytesWritten.
    quint32 writeIntoSection(const void* source, quint32 length, qint32 index, quint32 offset);
    EditResult moveRelocationTable(qint32 index, quint32 offset);
    EditResult moveExportTable(qint32 index, quint32 offset);
    EditResult moveImportTable(qint32 index, quint32 offset);
    EditResult rebase(quint64 newBase);
    // Appends a descriptor for `dllName` importing `functions`, in a new
    // section "impdir" that also takes the moved descriptors.
    EditResult addImport(const QByteArray& dllName, const QVector<ImportEntry>& functions);
    // This image's exports as a DLL offers them for import: each function's
    // name, or its ordinal in lower-case hexadecimal when it has none.
    QStringList exportListing() const;
    // The exported names alone, in address-table order.
    QStringList exportedNames() const;

    // Installs a new buffer of `newSize` bytes (allocated with malloc;
    // ownership passes to the image), frees the old one, ends the life of every
    // watch on the old buffer and parses the headers again. Listeners hear
    // structureChanged.
    bool replaceBuffer(quint8* newBuffer, qint64 newSize);
    BufferWatch watch() const { return BufferWatch(bufferLife); }
    // Where listeners hear of every change; lives as long as the image.
    ImageChanges* changes() const;

    // A history keeper asks for the record of every done structural edit; it
    // holds what the edit replaced, so nobody else should. Off by default:
    // the previous bytes are then freed as soon as an edit is done.
    void setKeepsEditRecords(bool on);
    // The record of the structural edit just done, once; null otherwise.
    std::unique_ptr<EditRecord> takeLastEdit();
    // Puts the image back as `record`'s edit found it; the record then holds
    // only how to make the edit again. Listeners hear structureChanged.
    void undoEdit(EditRecord& record);
    // Makes the edit of an undone `record` again on the bytes it started
    // from. Listeners hear structureChanged.
    EditResult redoEdit(EditRecord& record);

    // Whether `path` is the opened file (filePath) and another program
    // changed it since this image read or last saved it: its size,
    // modification or status change time, or its file (a new inode, as a
    // copy renamed over it makes). A program that writes and then puts the
    // modification time back (cp -p, rsync -t) still moves the status change
    // time. A file that is gone has nothing to lose and counts as unchanged.
    bool changedOnDisk(const QString& path) const;
    // After a save to `path`: the image now stands for that file (filePath
    // becomes `path`, as after Save As), and changedOnDisk() compares with the
    // file as it is now.
    void noteSavedOnDisk(const QString& path);

    // Why the file could not be read ("权限不足", "不是普通文件", ...); empty
    // when it was read, whether or not it is a PE file. Translated in the
    // "PeImage" context.
    const QString& readError() const { return readError_; }
    // The file the image was read from or last saved to.
    const QString& filePath() const { return filePath_; }
    // The bytes as they stand (null when the file was not read or is no PE
    // image) and how many there are.
    const quint8* fileBuffer() const { return fileBuffer_; }
    qint64 fileSize() const { return fileSize_; }
    // The optional header's layout: PE32 (true) or PE32+.
    bool is32Bit() const { return is32Bit_; }
    // The headers where the last good parse found them, inside the buffer;
    // null before one.
    const IMAGE_DOS_HEADER* dosHeader() const { return dosHeader_; }
    const IMAGE_FILE_HEADER* fileHeader() const { return fileHeader_; }
    const IMAGE_NT_HEADERS32* ntHeaders32() const { return ntHeaders32_; }
    const IMAGE_NT_HEADERS64* ntHeaders64() const { return ntHeaders64_; }
    const IMAGE_SECTION_HEADER* sectionHeaders() const { return sectionHeaders_; }
    // The whole sixteen-entry array, whatever NumberOfRvaAndSizes says (see
    // dataDirectory()).
    const IMAGE_DATA_DIRECTORY* dataDirectories() const { return dataDirectories_; }
    // Five directories resolved to the structure they start with, when that
    // structure lies wholly in the file; null otherwise.
    const IMAGE_EXPORT_DIRECTORY* exportDirectory() const { return exportDirectory_; }
    const IMAGE_IMPORT_DESCRIPTOR* importDescriptors() const { return importDescriptors_; }
    const IMAGE_BASE_RELOCATION* baseRelocation() const { return baseRelocation_; }
    const IMAGE_BOUND_IMPORT_DESCRIPTOR* boundImport() const { return boundImport_; }
    const IMAGE_RESOURCE_DIRECTORY* resourceDirectory() const { return resourceDirectory_; }

private:
    friend void moveOverlayOffsets(PeImage& image, quint64 tailStart, quint64 tailEnd, qint64 delta, bool sectionsToo);

    PeImage() = default;
    void releaseBuffer();
    bool readWholeFile(int descriptor);
    // Makes `buffer` the current bytes; the caller gives them their life.
    void holdBuffer(ImageBuffer buffer);
    // Points fileBuffer and fileSize at the storage after it changed.
    void showStorage();
    void installBuffer(ImageBuffer buffer);
    bool replaceBuffer(ImageBuffer buffer);
    // Opens `gap` zero bytes at `offset` by growing the buffer in place (a
    // large buffer's pages are remapped, not copied, so the cost follows what
    // lies after `offset`); false when there is no memory for it. The caller
    // parses the headers again.
    bool growBuffer(quint64 offset, quint64 gap);
    template <typename T> const T* resolveDirectory(int index);
    // Drops the shared section index: the next list builds it again.
    void forgetSectionIndex();
    quint8* mutableBuffer() { return storage.data(); }

    // The only ways to write: bounded like bytesAt(), noted in the journal
    // of the edit under way and checked against its scope. `setField`
    // writes one field of the structure `s` points at, `fieldOffset` bytes
    // into it (offsetof).
    quint8* writableBytes(quint64 offset, quint64 length);
    template <typename Structure, typename T> void setField(const Structure* s, size_t fieldOffset, T value)
    {
        const qint64 offset = offsetOf(s);
        if (quint8* target = offset < 0 ? nullptr : writableBytes(quint64(offset) + fieldOffset, sizeof(T)))
            std::memcpy(target, &value, sizeof(T));
    }

    // Where an edit may write. In the headers (up to the end of the section
    // table and its free slot) only the fields edits change: the section
    // table, the data directory, NumberOfSections, PointerToSymbolTable,
    // SizeOfImage, ImageBase. Elsewhere only what the edit declares as its
    // target before writing it. A write past its scope is not stopped (the
    // edit's code is trusted not to need it) but refuses the edit, which is
    // then rolled back.
    struct WriteScope {
        struct Range {
            quint64 offset;
            quint64 length;
            bool contains(quint64 start, quint64 size) const
            {
                return start >= offset && size <= length && start - offset <= length - size;
            }
        };
        quint64 headersEnd = 0;
        std::vector<Range> headerFields;
        std::vector<Range> targets;
        const char* violation = nullptr;
    };
    void openScope();
    // Where the sixteen-entry data directory array ends (0 before a parse).
    quint64 directoryArrayEnd() const;
    void allowWrites(quint64 offset, quint64 length);
    // A layout whose headers the loader reads otherwise than the pages do.
    const char* unsafeLayout() const;

    // Runs one structural edit as described at addSection(): checks, journal,
    // re-parse, roll back or commit, notice. `text` names it in a history.
    EditResult runEdit(const QString& text, std::function<EditResult()> edit);
    // Plays a journal backwards and parses the bytes it leaves.
    void rollBack(std::vector<JournalStep>& steps);
    void commit();

    // Parses the headers an edit has just written, so that the next step (of
    // this edit or of one made of several) reads them where they are now.
    EditResult reparsed();

    // The edits themselves, without the frame of runEdit(), so that one edit
    // can be made of others.
    EditResult addSectionEdit(const QByteArray& name8, quint32 size);
    EditResult mergeSectionsEdit();
    EditResult writeIntoSectionEdit(const void* source, quint32 length, qint32 index, quint32 offset);
    EditResult moveRelocationTableEdit(qint32 index, quint32 offset);
    EditResult moveExportTableEdit(qint32 index, quint32 offset);
    EditResult moveImportTableEdit(qint32 index, quint32 offset);
    EditResult rebaseEdit(quint64 newBase);
    EditResult addImportEdit(const QByteArray& dllName, const QVector<ImportEntry>& functions);

    QString readError_;
    QString filePath_;
    const quint8* fileBuffer_ = nullptr;
    qint64 fileSize_ = 0;
    bool is32Bit_ = true;
    const IMAGE_DOS_HEADER* dosHeader_ = nullptr;
    const IMAGE_FILE_HEADER* fileHeader_ = nullptr;
    const IMAGE_NT_HEADERS32* ntHeaders32_ = nullptr;
    const IMAGE_NT_HEADERS64* ntHeaders64_ = nullptr;
    const IMAGE_SECTION_HEADER* sectionHeaders_ = nullptr;
    const IMAGE_DATA_DIRECTORY* dataDirectories_ = nullptr;
    const IMAGE_EXPORT_DIRECTORY* exportDirectory_ = nullptr;
    const IMAGE_IMPORT_DESCRIPTOR* importDescriptors_ = nullptr;
    const IMAGE_BASE_RELOCATION* baseRelocation_ = nullptr;
    const IMAGE_BOUND_IMPORT_DESCRIPTOR* boundImport_ = nullptr;
    const IMAGE_RESOURCE_DIRECTORY* resourceDirectory_ = nullptr;

    // Where parseHeaders() found the section table, and by which rule.
    quint64 tableOffset = 0;
    bool tableFollowsOptionalHeader = false;
    // The memory fileBuffer and fileSize show.
    ImageBuffer storage;
    // Alive exactly as long as fileBuffer holds the current bytes.
    std::shared_ptr<const void> bufferLife;
    // The opened file as it was on disk when read or last saved; a save
    // keeps it current, so it is mutable like the notifier.
    struct DiskState {
        bool known = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = -1; // nanoseconds since the epoch
        qint64 changed = -1;  // status change, nanoseconds since the epoch
    };
    mutable DiskState disk;
    // Records the file `status` describes (or, by path, the file at `path`
    // as it is now: unknown when it cannot be read).
    void recordDiskState(const struct stat& status) const;
    void recordDiskState(const QString& path) const;
    // Whether `status` is the recorded file, and that file as recorded.
    bool isRecordedFile(const struct stat& status) const;
    bool isAsRecorded(const struct stat& status) const;
    // Open while a structural edit runs.
    std::unique_ptr<std::vector<JournalStep>> journal;
    std::unique_ptr<WriteScope> scope;
    // The last done structural edit, kept for a history when one is kept.
    bool keepsRecords = false;
    std::unique_ptr<EditRecord> lastRecord;
    mutable std::unique_ptr<ImageChanges> notifier;
    // sectionIndex(), once built; taken and set atomically, so that readers
    // in other threads may share it as they could build their own.
    mutable std::shared_ptr<const SectionIndex> sharedIndex;
};

// Whether images for `machine` carry a PE32 (true) or a PE32+ (false)
// optional header; nothing for machines that have no such rule (UNKNOWN,
// EFI byte code, unlisted values).
std::optional<bool> machineTakesPe32(quint16 machine);

// Rounds `value` up to a multiple of `alignment` (truncating remainder, so
// alignUp(-5, 4) is 0). Computed in 64 bits: no input overflows or divides by
// zero; an alignment of 0 leaves the value unchanged, and callers refuse
// alignments that no loadable image has before they round.
qint32 alignUp(qint32 value, qint32 alignment);
