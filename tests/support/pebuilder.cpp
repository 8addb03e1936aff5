/*
 * Builds a synthetic PE image in two stages. The setters, addSection and the put* calls only
 * record fields, sections and queued writes. build() then turns the current state into bytes in
 * one pass. It zero-fills a buffer sized by naturalFileSize() and writes the DOS fields, the PE
 * signature, the file and optional headers, the data directory, the section table and each
 * section's raw data. After that it applies the queued pokes in order, and finally cuts or pads
 * the image if a file size was set. Derived values such as SizeOfOptionalHeader, SizeOfHeaders,
 * SizeOfImage and the section table offset are recomputed from the current state on every call
 * unless an override was set. All writes go through ImageWriter, which drops any bytes outside the
 * buffer.
 */
#include "pebuilder.h"

#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <climits>

namespace {

// Ends beyond this do not grow the image: a section or poke placed that far
// out is meant to lie past the end of the file, not to allocate gigabytes.
constexpr qint64 maxImplicitFileSize = qint64(1) << 30;

// Sizes of the COFF file header, of one section header and of the optional header up to its data
// directory. PE32+ is 16 bytes longer because it widens the four stack and heap fields to 8 bytes,
// while its 8-byte ImageBase takes the place of BaseOfData.
constexpr qint64 fileHeaderSize = 20;
constexpr qint64 sectionHeaderSize = 40;
constexpr quint16 pe32FixedOptionalSize = 96;
constexpr quint16 pe32PlusFixedOptionalSize = 112;

// Rounds up to the next multiple: 0x1A0 with alignment 0x200 gives (0x1A0 + 0x1FF) / 0x200 * 0x200
// = 0x200. An alignment of zero returns the value unchanged. The sum is done in 64 bits, so a
// 32-bit value plus the alignment cannot wrap.
quint64 alignUp(quint64 value, quint32 alignment)
{
    if (alignment == 0)
        return value;
    return (value + alignment - 1) / alignment * alignment;
}

// Serialises an integer into exactly sizeof(T) little-endian bytes; used both for immediate writes
// and for queued pokes.
template <typename T> QByteArray littleEndian(T value)
{
    QByteArray bytes(int(sizeof(T)), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Writes into the image, dropping whatever falls outside it.
class ImageWriter {
public:
    explicit ImageWriter(QByteArray& image) : m_image(image) {}

    // Negative or past-the-end offsets write nothing. A write that starts inside the buffer but
    // runs past its end is cut there, so 4 bytes at 0x5FE of a 0x600-byte image store only 2.
    void bytes(qint64 offset, const QByteArray& data)
    {
        if (offset < 0 || offset >= m_image.size())
            return;
        const qint64 length = std::min<qint64>(data.size(), m_image.size() - offset);
        std::copy_n(data.constData(), length, m_image.data() + offset);
    }
    void u8(qint64 offset, quint8 value) { bytes(offset, littleEndian(value)); }
    void u16(qint64 offset, quint16 value) { bytes(offset, littleEndian(value)); }
    void u32(qint64 offset, quint32 value) { bytes(offset, littleEndian(value)); }
    void u64(qint64 offset, quint64 value) { bytes(offset, littleEndian(value)); }

private:
    // Held by reference, so the writer must not outlive the QByteArray it was given.
    QByteArray& m_image;
};

} // namespace

PeBuilder::PeBuilder(Format format)
    : m_format(format), m_machine(format == Format::Pe32 ? 0x14C : 0x8664),
      m_magic(format == Format::Pe32 ? 0x10B : 0x20B),
      // Executable image; 32-bit machine for PE32, large address aware for PE32+.
      m_fileCharacteristics(format == Format::Pe32 ? 0x0102 : 0x0022),
      m_imageBase(format == Format::Pe32 ? 0x400000 : Q_UINT64_C(0x140000000))
{
    // Added through the public addSection, so clearSections() removes it like any other section
    // and section(0) reaches it for edits.
    addSection(".text", 0x1000, 0x200, 0x200, 0x400, codeCharacteristics);
}

PeBuilder& PeBuilder::setLfanew(quint32 offset)
{
    m_lfanew = offset;
    return *this;
}

PeBuilder& PeBuilder::setMachine(quint16 machine)
{
    m_machine = machine;
    return *this;
}

PeBuilder& PeBuilder::setMagic(quint16 magic)
{
    m_magic = magic;
    return *this;
}

PeBuilder& PeBuilder::setFileCharacteristics(quint16 characteristics)
{
    m_fileCharacteristics = characteristics;
    return *this;
}

PeBuilder& PeBuilder::setImageBase(quint64 imageBase)
{
    m_imageBase = imageBase;
    return *this;
}

PeBuilder& PeBuilder::setEntryPoint(quint32 rva)
{
    m_entryPoint = rva;
    return *this;
}

PeBuilder& PeBuilder::setSectionAlignment(quint32 alignment)
{
    m_sectionAlignment = alignment;
    return *this;
}

PeBuilder& PeBuilder::setFileAlignment(quint32 alignment)
{
    m_fileAlignment = alignment;
    return *this;
}

PeBuilder& PeBuilder::setSubsystem(quint16 subsystem)
{
    m_subsystem = subsystem;
    return *this;
}

PeBuilder& PeBuilder::setDllCharacteristics(quint16 characteristics)
{
    m_dllCharacteristics = characteristics;
    return *this;
}

PeBuilder& PeBuilder::setNumberOfRvaAndSizes(quint32 count)
{
    m_numberOfRvaAndSizes = count;
    return *this;
}

// Entries are kept even when NumberOfRvaAndSizes is lowered; build() writes only the first
// writtenDirectoryCount() of them.
PeBuilder& PeBuilder::setDataDirectory(int index, quint32 virtualAddress, quint32 size)
{
    Q_ASSERT(index >= 0 && index < directoryCount);
    m_directories[size_t(index)] = {virtualAddress, size};
    return *this;
}

PeBuilder& PeBuilder::setNumberOfSections(quint16 count)
{
    m_numberOfSections = count;
    return *this;
}

PeBuilder& PeBuilder::setSizeOfOptionalHeader(quint16 size)
{
    m_sizeOfOptionalHeader = size;
    return *this;
}

PeBuilder& PeBuilder::setSectionTableOffset(qint64 offset)
{
    m_sectionTableOffset = offset;
    return *this;
}

PeBuilder& PeBuilder::setSizeOfHeaders(quint32 size)
{
    m_sizeOfHeaders = size;
    return *this;
}

PeBuilder& PeBuilder::setSizeOfImage(quint32 size)
{
    m_sizeOfImage = size;
    return *this;
}

// A negative size is stored as 0, which makes build() return an empty image; the 1 GiB cap is
// applied in build().
PeBuilder& PeBuilder::setFileSize(qint64 size)
{
    m_fileSize = std::max<qint64>(size, 0);
    return *this;
}

PeBuilder& PeBuilder::clearSections()
{
    m_sections.clear();
    return *this;
}

PeBuilder& PeBuilder::addSection(const Section& section)
{
    m_sections.append(section);
    return *this;
}

PeBuilder& PeBuilder::addSection(const QByteArray& name, quint32 virtualAddress, quint32 virtualSize,
                                 quint32 sizeOfRawData, quint32 pointerToRawData, quint32 characteristics,
                                 const QByteArray& data)
{
    Section section;
    section.name = name;
    section.virtualAddress = virtualAddress;
    section.virtualSize = virtualSize;
    section.sizeOfRawData = sizeOfRawData;
    section.pointerToRawData = pointerToRawData;
    section.characteristics = characteristics;
    section.data = data;
    return addSection(section);
}

// Pokes are only recorded here. RVA pokes are translated in build(), so they see sections that are
// added or edited afterwards.
PeBuilder& PeBuilder::addPoke(bool atRva, qint64 position, const QByteArray& bytes)
{
    m_pokes.append(Poke{atRva, position, bytes});
    return *this;
}

PeBuilder& PeBuilder::put8(qint64 offset, quint8 value)
{
    return addPoke(false, offset, littleEndian(value));
}

PeBuilder& PeBuilder::put16(qint64 offset, quint16 value)
{
    return addPoke(false, offset, littleEndian(value));
}

PeBuilder& PeBuilder::put32(qint64 offset, quint32 value)
{
    return addPoke(false, offset, littleEndian(value));
}

PeBuilder& PeBuilder::put64(qint64 offset, quint64 value)
{
    return addPoke(false, offset, littleEndian(value));
}

PeBuilder& PeBuilder::putBytes(qint64 offset, const QByteArray& bytes)
{
    return addPoke(false, offset, bytes);
}

PeBuilder& PeBuilder::putRva16(quint32 rva, quint16 value)
{
    return addPoke(true, rva, littleEndian(value));
}

PeBuilder& PeBuilder::putRva32(quint32 rva, quint32 value)
{
    return addPoke(true, rva, littleEndian(value));
}

PeBuilder& PeBuilder::putRva64(quint32 rva, quint64 value)
{
    return addPoke(true, rva, littleEndian(value));
}

PeBuilder& PeBuilder::putBytesAtRva(quint32 rva, const QByteArray& bytes)
{
    return addPoke(true, rva, bytes);
}

// The COFF file header follows the 4-byte PE signature at e_lfanew. With the default 0x80 it is at
// 0x84, and the optional header starts 20 bytes later at 0x98.
qint64 PeBuilder::fileHeaderOffset() const
{
    return qint64(m_lfanew) + 4;
}

qint64 PeBuilder::optionalHeaderOffset() const
{
    return fileHeaderOffset() + fileHeaderSize;
}

// Entries are 8 bytes each after the fixed part, whose size depends on the format alone and
// ignores an overridden SizeOfOptionalHeader. For example, PE32 entry 1 sits at 0x98 + 96 + 8 =
// 0x100.
qint64 PeBuilder::dataDirectoryOffset(int index) const
{
    const quint16 fixed = isPe32Plus() ? pe32PlusFixedOptionalSize : pe32FixedOptionalSize;
    return optionalHeaderOffset() + fixed + 8 * qint64(index);
}

// Without an override, the table follows SizeOfOptionalHeader bytes of optional header (0x98 + 224
// = 0x178 for PE32), so a shrunken SizeOfOptionalHeader moves the table back over the directory.
qint64 PeBuilder::sectionTableOffset() const
{
    return m_sectionTableOffset ? *m_sectionTableOffset : optionalHeaderOffset() + sizeOfOptionalHeader();
}

// Also called with index equal to the section count to get the offset where the table ends.
qint64 PeBuilder::sectionHeaderOffset(int index) const
{
    return sectionTableOffset() + sectionHeaderSize * index;
}

// Sections are tried in list order, and the first whose [VirtualAddress, VirtualAddress +
// SizeOfRawData) holds the RVA wins. VirtualSize plays no part, so with the default .text, RVA
// 0x11FF maps to 0x5FF but 0x1200 has no file offset. Below SizeOfHeaders an RVA maps to itself,
// but that is checked only after every section.
qint64 PeBuilder::rvaToOffset(quint32 rva) const
{
    for (const Section& section : m_sections) {
        if (rva >= section.virtualAddress && quint64(rva) < quint64(section.virtualAddress) + section.sizeOfRawData)
            return qint64(section.pointerToRawData) + (rva - section.virtualAddress);
    }
    if (rva < sizeOfHeaders())
        return rva;
    return -1;
}

quint32 PeBuilder::writtenDirectoryCount() const
{
    // NumberOfRvaAndSizes is written into the header exactly as set, but at most 16 entries exist
    // to write.
    return std::min<quint32>(m_numberOfRvaAndSizes, directoryCount);
}

quint16 PeBuilder::sizeOfOptionalHeader() const
{
    if (m_sizeOfOptionalHeader)
        return *m_sizeOfOptionalHeader;
    // The default is the fixed part plus one 8-byte entry per written directory: 96 + 8 * 16 = 224
    // for PE32 and 112 + 128 = 240 for PE32+.
    const quint16 fixed = isPe32Plus() ? pe32PlusFixedOptionalSize : pe32FixedOptionalSize;
    return quint16(fixed + 8 * writtenDirectoryCount());
}

quint32 PeBuilder::sizeOfHeaders() const
{
    if (m_sizeOfHeaders)
        return *m_sizeOfHeaders;
    // The default is the end of the section table rounded up to FileAlignment, counted from the
    // sections actually held rather than an overridden NumberOfSections: 0x178 + 40 = 0x1A0
    // becomes 0x200.
    const qint64 tableEnd = sectionHeaderOffset(m_sections.size());
    return quint32(alignUp(quint64(tableEnd), m_fileAlignment));
}

quint32 PeBuilder::sizeOfImage() const
{
    if (m_sizeOfImage)
        return *m_sizeOfImage;
    // The default is the highest aligned end among the headers and all sections. Each section's
    // extent is its VirtualSize, or SizeOfRawData when VirtualSize is zero. With the default .text
    // this gives max(0x1000, 0x1000 + 0x1000) = 0x2000. Sections need not be in order or
    // contiguous for this.
    quint64 end = alignUp(sizeOfHeaders(), m_sectionAlignment);
    for (const Section& section : m_sections) {
        const quint32 extent = section.virtualSize != 0 ? section.virtualSize : section.sizeOfRawData;
        end = std::max(end, section.virtualAddress + alignUp(extent, m_sectionAlignment));
    }
    return quint32(end);
}

qint64 PeBuilder::naturalFileSize() const
{
    // Only file-offset structures count: the headers, the section table, each section with raw
    // data and each file poke. RVA pokes map into header or raw-data ranges and do not grow the
    // file. An end beyond 1 GiB is skipped entirely rather than clipped, so a far-out section
    // leaves the file as short as everything else allows.
    qint64 size = 0;
    const auto grow = [&size](qint64 end) {
        if (end <= maxImplicitFileSize)
            size = std::max(size, end);
    };
    grow(sizeOfHeaders());
    grow(sectionHeaderOffset(m_sections.size()));
    for (const Section& section : m_sections) {
        if (section.sizeOfRawData != 0)
            grow(qint64(section.pointerToRawData) + section.sizeOfRawData);
    }
    for (const Poke& poke : m_pokes) {
        if (!poke.atRva)
            grow(poke.position + poke.bytes.size());
    }
    return size;
}

QByteArray PeBuilder::build() const
{
    // naturalFileSize() is at most 1 GiB, so the int conversion holds. The buffer starts zeroed,
    // which leaves every field not written below at 0.
    QByteArray image(int(naturalFileSize()), '\0');
    ImageWriter out(image);

    // The DOS signature, then e_lfanew at 0x3C, which points at the PE signature written at that
    // offset.
    out.u16(0, 0x5A4D);
    out.u32(0x3C, m_lfanew);
    out.u32(m_lfanew, 0x00004550);

    const qint64 fh = fileHeaderOffset();
    out.u16(fh + 0, m_machine);
    // An overridden NumberOfSections changes only this field; every held section still gets a
    // header and its raw data below.
    out.u16(fh + 2, m_numberOfSections ? *m_numberOfSections : quint16(m_sections.size()));
    out.u16(fh + 16, sizeOfOptionalHeader());
    out.u16(fh + 18, m_fileCharacteristics);

    const qint64 oh = optionalHeaderOffset();
    const bool plus = isPe32Plus();
    out.u16(oh + 0, m_magic);
    out.u8(oh + 2, 2); // linker version 2.40, as binutils writes it
    out.u8(oh + 3, 40);
    out.u32(oh + 16, m_entryPoint);
    // BaseOfCode is taken from the first held section, whatever its characteristics, and stays 0
    // when there are no sections.
    if (!m_sections.isEmpty())
        out.u32(oh + 20, m_sections.first().virtualAddress); // BaseOfCode
    // PE32+ has an 8-byte ImageBase at offset 24 in place of BaseOfData; PE32 keeps BaseOfData
    // (left at 0) at 24 and a 4-byte ImageBase at 28.
    if (plus)
        out.u64(oh + 24, m_imageBase);
    else
        out.u32(oh + 28, quint32(m_imageBase));
    out.u32(oh + 32, m_sectionAlignment);
    out.u32(oh + 36, m_fileAlignment);
    out.u16(oh + 40, 6); // operating system version
    out.u16(oh + 48, 6); // subsystem version
    out.u32(oh + 56, sizeOfImage());
    out.u32(oh + 60, sizeOfHeaders());
    out.u16(oh + 68, m_subsystem);
    out.u16(oh + 70, m_dllCharacteristics);
    // Stack and heap reserve and commit, then LoaderFlags and NumberOfRvaAndSizes.
    const quint64 reserve = 0x100000;
    const quint64 commit = 0x1000;
    // These four fields are 8 bytes each in PE32+ and 4 bytes in PE32, which is why
    // NumberOfRvaAndSizes lands at 108 or 92, just before the directory at 112 or 96.
    if (plus) {
        out.u64(oh + 72, reserve);
        out.u64(oh + 80, commit);
        out.u64(oh + 88, reserve);
        out.u64(oh + 96, commit);
        out.u32(oh + 108, m_numberOfRvaAndSizes);
    } else {
        out.u32(oh + 72, quint32(reserve));
        out.u32(oh + 76, quint32(commit));
        out.u32(oh + 80, quint32(reserve));
        out.u32(oh + 84, quint32(commit));
        out.u32(oh + 92, m_numberOfRvaAndSizes);
    }
    // Entries are written at their format-fixed offsets even when SizeOfOptionalHeader was shrunk.
    // The section headers are written afterwards and overwrite any entry they cover.
    for (quint32 i = 0; i < writtenDirectoryCount(); ++i) {
        out.u32(dataDirectoryOffset(int(i)), m_directories[i][0]);
        out.u32(dataDirectoryOffset(int(i)) + 4, m_directories[i][1]);
    }

    for (int i = 0; i < m_sections.size(); ++i) {
        const Section& section = m_sections.at(i);
        const qint64 sh = sectionHeaderOffset(i);
        // Names shorter than 8 bytes leave the rest of the field zero from the initial fill;
        // longer names are cut to 8 bytes.
        out.bytes(sh, section.name.left(8));
        out.u32(sh + 8, section.virtualSize);
        out.u32(sh + 12, section.virtualAddress);
        out.u32(sh + 16, section.sizeOfRawData);
        out.u32(sh + 20, section.pointerToRawData);
        out.u32(sh + 36, section.characteristics);
        // The INT_MAX cap keeps the length a valid int for left(). A section with SizeOfRawData 0
        // writes nothing here, even if it holds data.
        if (section.sizeOfRawData != 0)
            out.bytes(section.pointerToRawData,
                      section.data.left(int(std::min<quint32>(section.sizeOfRawData, INT_MAX))));
    }

    // Pokes come last and in insertion order. A later poke overwrites an earlier one, and every
    // poke overwrites whatever build() wrote, headers and section data included.
    for (const Poke& poke : m_pokes) {
        qint64 offset = poke.position;
        if (poke.atRva) {
            // Translated against the section table as it stands now, not as it was when the poke
            // was queued.
            offset = rvaToOffset(quint32(poke.position));
            if (offset < 0) {
                qWarning("PeBuilder: RVA 0x%llx lies in neither the headers nor any section's raw data",
                         static_cast<unsigned long long>(poke.position));
                continue;
            }
        }
        out.bytes(offset, poke.bytes);
    }

    // Applied after the pokes, so a cut also removes poked bytes past the new end. resize leaves a
    // grown tail uninitialised, hence the explicit zero fill.
    if (m_fileSize) {
        const int oldSize = image.size();
        image.resize(int(std::min(*m_fileSize, maxImplicitFileSize)));
        if (image.size() > oldSize)
            std::fill(image.begin() + oldSize, image.end(), '\0');
    }
    return image;
}
