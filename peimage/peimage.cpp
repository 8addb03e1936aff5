#include "peimage.h"
#include "debuglog.h"
#include "imagechanges.h"
#include "listreader.h"
#include "sectionlayout.h"

#include <QDateTime>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>

PeImage::PeImage(const QString& path) : filePath_(path)
{
    if (loadFile() && parseHeaders())
        return;
    reset();
}

PeImage::~PeImage()
{
    reset();
}

std::unique_ptr<PeImage> PeImage::fromBytes(const QByteArray& bytes, const QString& path)
{
    std::unique_ptr<PeImage> image(new PeImage);
    image->filePath_ = path;
    ImageBuffer buffer(quint64(bytes.size()), ImageBuffer::Uninitialised);
    if (buffer) {
        std::memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
        image->holdBuffer(std::move(buffer));
        image->bufferLife = std::make_shared<char>();
    }
    if (!image->fileBuffer() || !image->parseHeaders()) {
        image->reset();
        image->filePath_ = path;
    }
    return image;
}

namespace {

// The size of the optional header's fields that come before the data
// directory (and NumberOfRvaAndSizes, which counts it): a SizeOfOptionalHeader
// below this cannot be the size of a real optional header.
constexpr quint32 kFixedOptionalSize32 = offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
constexpr quint32 kFixedOptionalSize64 = offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);

} // namespace

bool PeImage::parseHeaders()
{
    forgetSectionIndex();
    if (!fileBuffer_)
        return false;
    const auto* dos = at<IMAGE_DOS_HEADER>(0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) {
        qCDebug(qvDebug) << "不是PE文件";
        return false;
    }
    // Everything the headers are read through must lie inside the buffer: a
    // file that fails here is treated like one without the PE signature.
    const qint32 lfanew = dos->e_lfanew;
    if (lfanew < 0)
        return false;
    const quint64 nt = quint64(lfanew);
    const auto signature = valueAt<quint32>(nt);
    if (!signature || *signature != IMAGE_NT_SIGNATURE)
        return false;
    const auto* header = at<IMAGE_FILE_HEADER>(nt + 4);
    const quint64 optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    const auto magic = valueAt<quint16>(optional);
    if (!header || !magic)
        return false;
    // The loader chooses the layout by Magic; a Magic it would refuse is read
    // by Machine, the only other hint.
    const bool layout32 = *magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC   ? true
                          : *magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? false
                                                                    : header->Machine == IMAGE_FILE_MACHINE_I386;
    // The pages show the whole optional header of the layout, sixteen
    // directory entries included, so all of it must be inside.
    const quint64 fullHeaders = nt + (layout32 ? NT_SECTION_TABLE_OFFSET_32 : NT_SECTION_TABLE_OFFSET_64);
    if (!bytesAt(0, fullHeaders))
        return false;
    // The loader finds the section table SizeOfOptionalHeader bytes after the
    // optional header's start. A size that cannot hold the fields before the
    // directory, or a table that would not even start inside the file (its
    // first header, when it has any), gives way to the table after a full
    // optional header.
    const quint64 afterOptional = optional + header->SizeOfOptionalHeader;
    const bool loaderTableUsable =
        header->SizeOfOptionalHeader >= (layout32 ? kFixedOptionalSize32 : kFixedOptionalSize64) &&
        bytesAt(afterOptional, header->NumberOfSections != 0 ? sizeof(IMAGE_SECTION_HEADER) : 0);
    // Either way the table starts inside the file; one longer than the file
    // is cut where it leaves it (sectionCount()).
    const quint64 table = loaderTableUsable ? afterOptional : fullHeaders;

    is32Bit_ = layout32;
    tableOffset = table;
    tableFollowsOptionalHeader = table == afterOptional;
    dosHeader_ = reinterpret_cast<const IMAGE_DOS_HEADER*>(fileBuffer_);
    ntHeaders32_ = reinterpret_cast<const IMAGE_NT_HEADERS32*>(fileBuffer_ + nt);
    ntHeaders64_ = reinterpret_cast<const IMAGE_NT_HEADERS64*>(fileBuffer_ + nt);
    fileHeader_ = &ntHeaders32_->FileHeader;
    dataDirectories_ = reinterpret_cast<const IMAGE_DATA_DIRECTORY*>(
        fileBuffer_ + nt + (is32Bit_ ? NT_DATA_DIRECTORY_OFFSET_32 : NT_DATA_DIRECTORY_OFFSET_64));
    sectionHeaders_ = reinterpret_cast<const IMAGE_SECTION_HEADER*>(fileBuffer_ + table);

    exportDirectory_ = resolveDirectory<IMAGE_EXPORT_DIRECTORY>(IMAGE_DIRECTORY_ENTRY_EXPORT);
    baseRelocation_ = resolveDirectory<IMAGE_BASE_RELOCATION>(IMAGE_DIRECTORY_ENTRY_BASERELOC);
    importDescriptors_ = resolveDirectory<IMAGE_IMPORT_DESCRIPTOR>(IMAGE_DIRECTORY_ENTRY_IMPORT);
    boundImport_ = resolveDirectory<IMAGE_BOUND_IMPORT_DESCRIPTOR>(IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT);
    resourceDirectory_ = resolveDirectory<IMAGE_RESOURCE_DIRECTORY>(IMAGE_DIRECTORY_ENTRY_RESOURCE);
    return true;
}

// An entry with VirtualAddress 0, or beyond NumberOfRvaAndSizes, is absent.
// An RVA in no section resolves to the start of the file, as the address
// rules say. A directory whose first record would leave the buffer is
// treated as absent: nothing may read it.
template <typename T> const T* PeImage::resolveDirectory(int index)
{
    const IMAGE_DATA_DIRECTORY* entry = dataDirectory(index);
    if (!entry || entry->VirtualAddress == 0)
        return nullptr;
    return at<T>(rvaToFoa(entry->VirtualAddress));
}

const IMAGE_DATA_DIRECTORY* PeImage::dataDirectory(int index) const
{
    if (!dataDirectories_ || index < 0 || index >= IMAGE_NUMBEROF_DIRECTORY_ENTRIES ||
        quint32(index) >= numberOfRvaAndSizes())
        return nullptr;
    return dataDirectories_ + index;
}

quint32 PeImage::numberOfRvaAndSizes() const
{
    if (!ntHeaders32_)
        return 0;
    return is32Bit_ ? ntHeaders32_->OptionalHeader.NumberOfRvaAndSizes
                    : ntHeaders64_->OptionalHeader.NumberOfRvaAndSizes;
}

bool PeImage::magicIsKnown() const
{
    if (!ntHeaders32_)
        return false;
    const quint16 magic = ntHeaders32_->OptionalHeader.Magic;
    return magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC || magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
}

bool PeImage::machineContradictsMagic() const
{
    if (!magicIsKnown())
        return false;
    const std::optional<bool> pe32 = machineTakesPe32(fileHeader_->Machine);
    return pe32 && *pe32 != is32Bit_;
}

std::optional<bool> machineTakesPe32(quint16 machine)
{
    switch (machine) {
    case 0x014C: // I386
    case 0x0162: // R3000
    case 0x0166: // R4000
    case 0x0168: // R10000
    case 0x0169: // WCEMIPSV2
    case 0x0184: // ALPHA (Windows NT ran it with 32-bit addresses)
    case 0x01A2: // SH3
    case 0x01A3: // SH3DSP
    case 0x01A4: // SH3E
    case 0x01A6: // SH4
    case 0x01A8: // SH5
    case 0x01C0: // ARM
    case 0x01C2: // THUMB
    case 0x01C4: // ARMNT
    case 0x01D3: // AM33
    case 0x01F0: // POWERPC
    case 0x01F1: // POWERPCFP
    case 0x0266: // MIPS16
    case 0x0366: // MIPSFPU
    case 0x0466: // MIPSFPU16
    case 0x0520: // TRICORE
    case 0x5032: // RISCV32
    case 0x6232: // LOONGARCH32
    case 0x9041: // M32R
        return true;
    case 0x0200: // IA64
    case 0x0284: // ALPHA64
    case 0x5064: // RISCV64
    case 0x6264: // LOONGARCH64
    case 0x8664: // AMD64
    case 0xA641: // ARM64EC
    case 0xA64E: // ARM64X
    case 0xAA64: // ARM64
        return false;
    default:
        return std::nullopt;
    }
}

void PeImage::reset()
{
    releaseBuffer();
    filePath_ = QString();
    is32Bit_ = true;
    dosHeader_ = nullptr;
    fileHeader_ = nullptr;
    ntHeaders32_ = nullptr;
    ntHeaders64_ = nullptr;
    sectionHeaders_ = nullptr;
    tableOffset = 0;
    tableFollowsOptionalHeader = false;
    dataDirectories_ = nullptr;
    exportDirectory_ = nullptr;
    importDescriptors_ = nullptr;
    baseRelocation_ = nullptr;
    boundImport_ = nullptr;
    resourceDirectory_ = nullptr;
}

void PeImage::releaseBuffer()
{
    holdBuffer(ImageBuffer());
    bufferLife.reset();
}

void PeImage::holdBuffer(ImageBuffer buffer)
{
    storage = std::move(buffer);
    showStorage();
}

void PeImage::showStorage()
{
    forgetSectionIndex();
    fileBuffer_ = storage.data();
    fileSize_ = qint64(storage.size());
}

std::shared_ptr<const SectionIndex> PeImage::sectionIndex() const
{
    std::shared_ptr<const SectionIndex> index = std::atomic_load(&sharedIndex);
    if (!index) {
        index = std::make_shared<const SectionIndex>(*this);
        std::atomic_store(&sharedIndex, index);
    }
    return index;
}

void PeImage::forgetSectionIndex()
{
    std::atomic_store(&sharedIndex, std::shared_ptr<const SectionIndex>());
}

quint32 PeImage::mappedRawSize(const IMAGE_SECTION_HEADER& section, quint32 sectionAlignment)
{
    // PointerToRawData 0: the loader maps no file bytes for the section.
    if (section.PointerToRawData == 0)
        return 0;
    const quint32 rawSize = section.SizeOfRawData;
    if (section.Misc.VirtualSize == 0)
        return rawSize;
    // The loader maps a page at a time; where sections are aligned more
    // finely it maps the file as it is, section by section. Rounding to a
    // larger SectionAlignment would take in raw bytes wine leaves as zeros.
    constexpr quint32 kPageSize = 0x1000;
    const quint64 granule = qMin(sectionAlignment, kPageSize);
    quint64 memorySize = section.Misc.VirtualSize;
    if (granule != 0 && memorySize % granule != 0)
        memorySize += granule - memorySize % granule;
    return quint32(qMin<quint64>(rawSize, memorySize));
}

quint32 PeImage::mappedRawSize(const IMAGE_SECTION_HEADER& section) const
{
    // A failed re-parse leaves no optional header: no rounding then.
    return mappedRawSize(section, ntHeaders32_ ? sectionAlignment() : 0);
}

// All three follow the loader's mapping: only mappedRawSize() bytes of each
// section's raw data are its own, in memory and in the file; a section with
// PointerToRawData 0 maps none and holds no address of the file.
quint32 PeImage::rvaToFoa(quint32 rva) const
{
    const int count = sectionCount();
    const quint32 alignment = count != 0 && ntHeaders32_ ? sectionAlignment() : 0;
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER& s = sectionHeaders_[i];
        const quint32 mapped = mappedRawSize(s, alignment);
        if (mapped != 0 && s.VirtualAddress <= rva && rva < quint32(s.VirtualAddress + mapped))
            return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return 0;
}

quint32 PeImage::foaToRva(quint32 foa) const
{
    const quint32 number = sectionNumberOfFoa(foa);
    if (number == 0)
        return 0;
    const IMAGE_SECTION_HEADER& s = sectionHeaders_[number - 1];
    return foa - s.PointerToRawData + s.VirtualAddress;
}

quint32 PeImage::sectionNumberOfFoa(quint32 foa) const
{
    const int count = sectionCount();
    const quint32 alignment = count != 0 && ntHeaders32_ ? sectionAlignment() : 0;
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER& s = sectionHeaders_[i];
        const quint32 mapped = mappedRawSize(s, alignment);
        if (mapped != 0 && s.PointerToRawData <= foa && foa < quint32(s.PointerToRawData + mapped))
            return quint32(i + 1);
    }
    return 0;
}

QString PeImage::formatTimeStamp(quint32 timeStamp)
{
    // localtime_r reads the time zone once; QDateTime looks it up again on
    // every call, which was most of the cost of a page listing thousands of
    // stamps (8 µs a stamp against 0.4).
    const time_t seconds = time_t(timeStamp);
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return QDateTime::fromSecsSinceEpoch(qint64(timeStamp), Qt::LocalTime)
            .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                             local.tm_hour, local.tm_min);
}

const quint8* PeImage::bytesAt(quint64 offset, quint64 length) const
{
    if (!fileBuffer_ || offset > quint64(fileSize_) || length > quint64(fileSize_) - offset)
        return nullptr;
    return fileBuffer_ + offset;
}

quint8* PeImage::writableBytes(quint64 offset, quint64 length)
{
    if (!bytesAt(offset, length))
        return nullptr;
    // Any write may be one into the section table or a field its index reads.
    if (length != 0)
        forgetSectionIndex();
    if (scope && length != 0 && !scope->violation) {
        const auto within = [&](const std::vector<WriteScope::Range>& ranges) {
            return std::any_of(ranges.begin(), ranges.end(),
                               [&](const WriteScope::Range& range) { return range.contains(offset, length); });
        };
        if (offset < scope->headersEnd) {
            if (!within(scope->headerFields))
                scope->violation = QT_TRANSLATE_NOOP("EditResult", "编辑会改写PE头中不该改的字节");
        } else if (!within(scope->targets)) {
            scope->violation = QT_TRANSLATE_NOOP("EditResult", "编辑会写到目标之外");
        }
    }
    if (journal && length != 0) {
        JournalStep step;
        step.offset = offset;
        step.before = QByteArray(reinterpret_cast<const char*>(fileBuffer_ + offset), int(length));
        journal->push_back(std::move(step));
    }
    return mutableBuffer() + offset;
}

bool PeImage::writeBytes(quint64 offset, const QByteArray& bytes, const QString& what)
{
    const quint8* target = bytesAt(offset, quint64(bytes.size()));
    if (!target)
        return false;
    if (bytes.isEmpty())
        return true;
    const QByteArray before(reinterpret_cast<const char*>(target), bytes.size());
    std::memcpy(writableBytes(offset, quint64(bytes.size())), bytes.constData(), size_t(bytes.size()));
    // The headers may now put the directories and sections elsewhere. The
    // table can end before the data directory does (a short
    // SizeOfOptionalHeader): whichever ends last ends the headers.
    const quint64 tableEnd = quint64(sectionTableOffset()) + quint64(sectionCount()) * sizeof(IMAGE_SECTION_HEADER);
    const quint64 headersEnd = std::max(tableEnd, directoryArrayEnd());
    if (!journal && offset < headersEnd)
        parseHeaders();
    if (!journal)
        emit changes()->bytesWritten(offset, before, what);
    return true;
}

ImageChanges* PeImage::changes() const
{
    if (!notifier)
        notifier = std::make_unique<ImageChanges>();
    return notifier.get();
}

QByteArray PeImage::stringAt(quint64 offset, int maxLength) const
{
    if (!fileBuffer_ || offset >= quint64(fileSize_) || maxLength <= 0)
        return QByteArray();
    const quint64 available = qMin(quint64(fileSize_) - offset, quint64(maxLength));
    const auto* start = reinterpret_cast<const char*>(fileBuffer_ + offset);
    const void* end = std::memchr(start, 0, size_t(available));
    const qsizetype length = end ? static_cast<const char*>(end) - start : qsizetype(available);
    return QByteArray(start, int(length));
}

qint64 PeImage::offsetOf(const void* pointer) const
{
    if (!fileBuffer_ || !pointer)
        return -1;
    const auto address = reinterpret_cast<quintptr>(pointer);
    const auto base = reinterpret_cast<quintptr>(fileBuffer_);
    if (address < base || address - base >= quintptr(fileSize_))
        return -1;
    return qint64(address - base);
}

bool PeImage::contains(const void* pointer, quint64 length) const
{
    const qint64 offset = offsetOf(pointer);
    return offset >= 0 && bytesAt(quint64(offset), length);
}

int PeImage::sectionCount() const
{
    if (!fileHeader_ || !sectionHeaders_)
        return 0;
    const qint64 tableOffset = offsetOf(sectionHeaders_);
    if (tableOffset < 0)
        return 0;
    const qint64 fitting = (fileSize_ - tableOffset) / qint64(sizeof(IMAGE_SECTION_HEADER));
    return int(qMin<qint64>(fileHeader_->NumberOfSections, fitting));
}

const IMAGE_SECTION_HEADER* PeImage::sectionHeader(int index) const
{
    return index >= 0 && index < sectionCount() ? sectionHeaders_ + index : nullptr;
}

quint64 PeImage::imageBase() const
{
    return is32Bit_ ? ntHeaders32_->OptionalHeader.ImageBase : ntHeaders64_->OptionalHeader.ImageBase;
}

quint32 PeImage::sectionAlignment() const
{
    return is32Bit_ ? ntHeaders32_->OptionalHeader.SectionAlignment : ntHeaders64_->OptionalHeader.SectionAlignment;
}

quint32 PeImage::fileAlignment() const
{
    return is32Bit_ ? ntHeaders32_->OptionalHeader.FileAlignment : ntHeaders64_->OptionalHeader.FileAlignment;
}

quint32 PeImage::sizeOfImage() const
{
    return is32Bit_ ? ntHeaders32_->OptionalHeader.SizeOfImage : ntHeaders64_->OptionalHeader.SizeOfImage;
}

quint32 PeImage::entryPoint() const
{
    return is32Bit_ ? ntHeaders32_->OptionalHeader.AddressOfEntryPoint
                    : ntHeaders64_->OptionalHeader.AddressOfEntryPoint;
}

quint32 PeImage::sizeOfHeaders() const
{
    return is32Bit_ ? ntHeaders32_->OptionalHeader.SizeOfHeaders : ntHeaders64_->OptionalHeader.SizeOfHeaders;
}

quint64 PeImage::directoryArrayEnd() const
{
    const qint64 directories = offsetOf(dataDirectories_);
    return directories < 0 ? 0 : quint64(directories) + IMAGE_NUMBEROF_DIRECTORY_ENTRIES * sizeof(IMAGE_DATA_DIRECTORY);
}

quint32 PeImage::ntHeadersOffset() const
{
    return quint32(offsetOf(ntHeaders32_));
}

quint32 PeImage::sectionTableOffset() const
{
    return quint32(tableOffset);
}

bool PeImage::replaceBuffer(quint8* newBuffer, qint64 newSize)
{
    if (!newBuffer || newSize <= 0)
        return false;
    return replaceBuffer(ImageBuffer::adopt(newBuffer, quint64(newSize)));
}

bool PeImage::replaceBuffer(ImageBuffer buffer)
{
    if (!buffer)
        return false;
    installBuffer(std::move(buffer));
    const bool parsed = parseHeaders();
    if (!journal)
        emit changes()->structureChanged();
    return parsed;
}

// Within an edit the previous buffer and its life go to the journal, so that
// a refusal can put them back as if nothing had happened; otherwise they end.
void PeImage::installBuffer(ImageBuffer buffer)
{
    const QString path = filePath_;
    if (journal && fileBuffer_) {
        JournalStep step;
        step.kind = JournalStep::Replaced;
        step.buffer = std::move(storage);
        step.life = std::move(bufferLife);
        journal->push_back(std::move(step));
    }
    reset();
    filePath_ = path;
    holdBuffer(std::move(buffer));
    bufferLife = std::make_shared<char>();
}

bool PeImage::growBuffer(quint64 offset, quint64 gap)
{
    const quint64 oldSize = quint64(fileSize_);
    if (offset > oldSize || !storage.resize(oldSize + gap))
        return false;
    quint8* grown = storage.data();
    std::memmove(grown + offset + gap, grown + offset, size_t(oldSize - offset));
    // Past the old end the buffer reads as zero already; only what held
    // moved bytes is cleared, so a large new section costs no pass.
    std::memset(grown + offset, 0, size_t(std::min(gap, oldSize - offset)));
    showStorage();
    if (journal) {
        JournalStep step;
        step.kind = JournalStep::Grew;
        step.offset = offset;
        step.size = qint64(oldSize);
        step.gap = gap;
        journal->push_back(std::move(step));
    }
    // The buffer may have moved: whatever pointed into it is gone, the
    // header pointers included until the caller parses again.
    bufferLife = std::make_shared<char>();
    return true;
}

EditResult PeImage::runEdit(const QString& text, std::function<EditResult()> edit)
{
    if (!fileBuffer_)
        return EditResult::refused(EditReason::noImage);
    // Fields edited in place since the last parse may have moved or broken
    // the headers: the edit starts from the bytes as they are now.
    if (!parseHeaders())
        return EditResult::refused(EditReason::headersBroken);
    if (const char* unsafe = unsafeLayout())
        return EditResult::refused(unsafe);
    journal = std::make_unique<std::vector<JournalStep>>();
    openScope();
    EditResult result = edit();
    const std::unique_ptr<WriteScope> closed = std::move(scope);
    if (result && closed->violation)
        result = EditResult::refused(closed->violation);
    if (result && !parseHeaders())
        result = EditResult::refused(EditReason::unparsableResult);
    if (!result) {
        std::unique_ptr<std::vector<JournalStep>> steps = std::move(journal);
        rollBack(*steps);
        return result;
    }
    const bool changed = !journal->empty();
    lastRecord.reset();
    if (changed && keepsRecords) {
        lastRecord = std::make_unique<EditRecord>();
        lastRecord->description = text;
        lastRecord->edit = std::move(edit);
        lastRecord->journal = std::move(*journal);
        // The previous buffers stay for an undo, but what was read from them
        // is stale now: their watches end with the edit.
        for (JournalStep& step : lastRecord->journal)
            step.life.reset();
    }
    commit();
    if (changed)
        emit changes()->structureChanged();
    return result;
}

const char* PeImage::unsafeLayout() const
{
    // A Magic the loader refuses is read by Machine: a guess, not a layout
    // to rewrite.
    if (!magicIsKnown())
        return QT_TRANSLATE_NOOP("EditResult", "可选头的Magic不是0x10B或0x20B");
    // Readers that go by Machine take such a file otherwise than the loader.
    if (machineContradictsMagic())
        return QT_TRANSLATE_NOOP("EditResult", "Machine与可选头的Magic不一致");
    // The fallback for an impossible SizeOfOptionalHeader is not where the
    // loader reads the table (when it reads one at all).
    if (!tableFollowsOptionalHeader)
        return QT_TRANSLATE_NOOP("EditResult", "节表不在SizeOfOptionalHeader所指的位置");
    // Headers past the end of the file are none the edits can extend.
    if (sectionCount() != fileHeader_->NumberOfSections)
        return EditReason::sectionTableIncomplete;
    return nullptr;
}

void PeImage::openScope()
{
    scope = std::make_unique<WriteScope>();
    const quint64 table = sectionTableOffset();
    const quint64 tableAndSlot = (quint64(sectionCount()) + 1) * sizeof(IMAGE_SECTION_HEADER);
    scope->headersEnd = std::max(table + tableAndSlot, directoryArrayEnd());
    const quint64 file = quint64(offsetOf(fileHeader_));
    const quint64 optional = quint64(ntHeadersOffset()) + 4 + sizeof(IMAGE_FILE_HEADER);
    scope->headerFields = {
        {table, tableAndSlot},
        {quint64(offsetOf(dataDirectories_)), IMAGE_NUMBEROF_DIRECTORY_ENTRIES * sizeof(IMAGE_DATA_DIRECTORY)},
        {file + offsetof(IMAGE_FILE_HEADER, NumberOfSections), 2},
        {file + offsetof(IMAGE_FILE_HEADER, PointerToSymbolTable), 4},
        {optional + (is32Bit_ ? offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage)
                              : offsetof(IMAGE_OPTIONAL_HEADER64, SizeOfImage)),
         4},
        {optional +
             (is32Bit_ ? offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase) : offsetof(IMAGE_OPTIONAL_HEADER64, ImageBase)),
         is32Bit_ ? 4u : 8u},
    };
}

void PeImage::allowWrites(quint64 offset, quint64 length)
{
    if (scope)
        scope->targets.push_back({offset, length});
}

void PeImage::rollBack(std::vector<JournalStep>& steps)
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        switch (step->kind) {
        case JournalStep::Overwrote:
            std::memcpy(mutableBuffer() + step->offset, step->before.constData(), size_t(step->before.size()));
            break;
        case JournalStep::Replaced:
            holdBuffer(std::move(step->buffer));
            bufferLife = std::move(step->life);
            break;
        case JournalStep::Grew: {
            quint8* buffer = mutableBuffer();
            std::memmove(buffer + step->offset, buffer + step->offset + step->gap,
                         size_t(quint64(step->size) - step->offset));
            storage.resize(quint64(step->size));
            showStorage();
            bufferLife = std::make_shared<char>();
            break;
        }
        }
    }
    steps.clear();
    // The bytes are those the edit started from, which parsed.
    parseHeaders();
}

void PeImage::commit()
{
    const bool changed = !journal->empty();
    journal.reset();
    // Views point at what the edit may have moved, even in a buffer it kept;
    // an edit that wrote nothing moved nothing.
    if (changed)
        bufferLife = std::make_shared<char>();
}

void PeImage::setKeepsEditRecords(bool on)
{
    keepsRecords = on;
    if (!on)
        lastRecord.reset();
}

std::unique_ptr<EditRecord> PeImage::takeLastEdit()
{
    return std::move(lastRecord);
}

void PeImage::undoEdit(EditRecord& record)
{
    if (!fileBuffer_ || record.journal.empty())
        return;
    rollBack(record.journal);
    // What the pages hold was read from the edited bytes.
    bufferLife = std::make_shared<char>();
    emit changes()->structureChanged();
}

EditResult PeImage::redoEdit(EditRecord& record)
{
    if (!record.edit || !record.journal.empty())
        return EditResult::refused(EditReason::noImage);
    const bool kept = keepsRecords;
    keepsRecords = true;
    const EditResult result = runEdit(record.description, record.edit);
    keepsRecords = kept;
    if (result && lastRecord)
        record.journal = std::move(lastRecord->journal);
    lastRecord.reset();
    return result;
}

EditResult PeImage::reparsed()
{
    return parseHeaders() ? EditResult::done() : EditResult::refused(EditReason::unparsableResult);
}

EditResult PeImage::addSection(const QByteArray& name8, quint32 size)
{
    const QByteArray shown = name8.left(IMAGE_SIZEOF_SHORT_NAME);
    const QString text =
        QCoreApplication::translate("EditRecord", "新增节 %1")
            .arg(QString::fromLocal8Bit(shown.constData(), int(qstrnlen(shown.constData(), uint(shown.size())))));
    return runEdit(text, [this, name8, size] { return addSectionEdit(name8, size); });
}

EditResult PeImage::mergeSections()
{
    return runEdit(QCoreApplication::translate("EditRecord", "合并节"), [this] { return mergeSectionsEdit(); });
}

quint32 PeImage::writeIntoSection(const void* source, quint32 length, qint32 index, quint32 offset)
{
    if (!fileBuffer_)
        return 0;
    if (journal)
        return writeIntoSectionEdit(source, length, index, offset) ? offset + length + 1 : 0;
    // On its own it is a write like a field edit's, and heard as one.
    journal = std::make_unique<std::vector<JournalStep>>();
    const EditResult written = writeIntoSectionEdit(source, length, index, offset);
    const std::unique_ptr<std::vector<JournalStep>> steps = std::move(journal);
    if (!written)
        return 0;
    if (!steps->empty())
        emit changes()->bytesWritten(steps->front().offset, steps->front().before, QString());
    return offset + length + 1;
}

EditResult PeImage::moveRelocationTable(qint32 index, quint32 offset)
{
    return runEdit(QCoreApplication::translate("EditRecord", "移动重定位表"),
                   [this, index, offset] { return moveRelocationTableEdit(index, offset); });
}

EditResult PeImage::moveExportTable(qint32 index, quint32 offset)
{
    return runEdit(QCoreApplication::translate("EditRecord", "移动导出表"),
                   [this, index, offset] { return moveExportTableEdit(index, offset); });
}

EditResult PeImage::moveImportTable(qint32 index, quint32 offset)
{
    return runEdit(QCoreApplication::translate("EditRecord", "移动导入表"),
                   [this, index, offset] { return moveImportTableEdit(index, offset); });
}

EditResult PeImage::rebase(quint64 newBase)
{
    return runEdit(QCoreApplication::translate("EditRecord", "修复重定位表 %1").arg(newBase, 0, 16),
                   [this, newBase] { return rebaseEdit(newBase); });
}

EditResult PeImage::addImport(const QByteArray& dllName, const QVector<ImportEntry>& functions)
{
    return runEdit(QCoreApplication::translate("EditRecord", "新增导入表 %1").arg(QString::fromLocal8Bit(dllName)),
                   [this, dllName, functions] { return addImportEdit(dllName, functions); });
}

qint32 alignUp(qint32 value, qint32 alignment)
{
    if (alignment == 0)
        return value;
    const qint64 v = value;
    const qint64 a = alignment;
    const qint64 remainder = v % a;
    if (remainder == 0)
        return value;
    return qint32(quint32(quint64(v + a - remainder)));
}
