/*
 * Checks a PE image's bytes against layout rules and returns one readable message per broken rule,
 * or an empty list when none is broken. checkLayout walks the headers in file order: DOS header,
 * PE signature, file header, optional header, then the section table. It stops early only when the
 * next structure cannot be located or read; every later check keeps collecting problems. Bytes
 * gives bounds-checked little-endian reads over the caller's array, and readSection turns each
 * 40-byte header into a labelled SectionHeader. The section and data directory checks share
 * alignUp and SectionHeader::extent to measure a section in memory.
 */
#include "layoutcheck.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr int dosHeaderSize = 64;
constexpr qint64 fileHeaderSize = 20;
constexpr qint64 sectionHeaderSize = 40;
// Indices into the data directory. The certificate entry is treated as a file range rather than an
// RVA, and a bound import table may sit in the headers, so both are handled apart.
constexpr int certificateDirectory = 4;
constexpr int boundImportDirectory = 11;

// Labels for the 16 data directory entries by position; directoryCount is capped at 16, so every
// index used stays in range.
const char* const directoryNames[16] = {
    "export", "import",       "resource",       "exception", "certificate", "base relocation",
    "debug",  "architecture", "global pointer", "TLS",       "load config", "bound import",
    "IAT",    "delay import", "CLR runtime",    "reserved",
};

// Holds a reference to the array, so a Bytes must not outlive the image it was built from.
class Bytes {
public:
    explicit Bytes(const QByteArray& image) : m_image(image) {}

    qint64 size() const { return m_image.size(); }
    bool holds(qint64 offset, qint64 length) const
    {
        // Written as length <= size - offset rather than offset + length <= size so the sum cannot
        // overflow. On a 64-byte file, holds(60, 4) is true since 4 <= 64 - 60, while holds(62, 4)
        // is false since 4 > 2.
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    // Callers check holds() first; outside the image these read 0.
    quint16 u16(qint64 offset) const { return holds(offset, 2) ? qFromLittleEndian<quint16>(at(offset)) : 0; }
    quint32 u32(qint64 offset) const { return holds(offset, 4) ? qFromLittleEndian<quint32>(at(offset)) : 0; }

private:
    const uchar* at(qint64 offset) const { return reinterpret_cast<const uchar*>(m_image.constData()) + offset; }

    const QByteArray& m_image;
};

// Leaves the value as is when alignment is 0, so a zero SectionAlignment, reported separately,
// causes no division by zero. For example, alignUp(0x401, 0x200) is (0x401 + 0x1FF) / 0x200 *
// 0x200 = 0x600.
quint64 alignUp(quint64 value, quint32 alignment)
{
    if (alignment == 0)
        return value;
    return (value + alignment - 1) / alignment * alignment;
}

bool isPowerOfTwo(quint32 value)
{
    // A power of two has one set bit, which value & (value - 1) clears: 0x200 & 0x1FF is 0, but
    // 0x300 & 0x2FF is 0x200.
    return value != 0 && (value & (value - 1)) == 0;
}

struct SectionHeader {
    QString label;
    quint32 virtualSize;
    quint32 virtualAddress;
    quint32 sizeOfRawData;
    quint32 pointerToRawData;

    // The loader falls back to the raw size when VirtualSize is 0.
    quint32 extent() const { return virtualSize != 0 ? virtualSize : sizeOfRawData; }
};

// The name is up to 8 Latin-1 bytes cut at the first NUL; a name filling all 8 bytes has no NUL.
// The caller has already checked that the whole table lies in the file, so the u32 reads here
// never fall back to 0.
SectionHeader readSection(const QByteArray& image, const Bytes& bytes, qint64 offset, int index)
{
    const QByteArray rawName = image.mid(int(offset), 8);
    const int nul = rawName.indexOf('\0');
    const QString name = QString::fromLatin1(nul < 0 ? rawName : rawName.left(nul));
    return SectionHeader{QStringLiteral("section %1 (%2)").arg(index).arg(name), bytes.u32(offset + 8),
                         bytes.u32(offset + 12), bytes.u32(offset + 16), bytes.u32(offset + 20)};
}

QString hex(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

QStringList checkLayout(const QByteArray& image)
{
    QStringList problems;
    const Bytes bytes(image);
    const qint64 fileSize = bytes.size();

    if (fileSize < dosHeaderSize) {
        problems << QStringLiteral("file is smaller than the DOS header");
        return problems;
    }
    // A wrong DOS signature is reported, but the walk goes on because e_lfanew at 0x3C still lies
    // within the 64 bytes checked above.
    if (bytes.u16(0) != 0x5A4D)
        problems << QStringLiteral("DOS signature is not MZ");
    const qint64 peOffset = bytes.u32(0x3C);
    if (!bytes.holds(peOffset, 4)) {
        problems << QStringLiteral("e_lfanew is beyond the file size");
        return problems;
    }
    if (bytes.u32(peOffset) != 0x00004550) {
        problems << QStringLiteral("PE signature is missing");
        return problems;
    }

    const qint64 fileHeader = peOffset + 4;
    if (!bytes.holds(fileHeader, fileHeaderSize)) {
        problems << QStringLiteral("file header is beyond the file size");
        return problems;
    }
    const quint16 machine = bytes.u16(fileHeader);
    const quint16 numberOfSections = bytes.u16(fileHeader + 2);
    const quint16 sizeOfOptionalHeader = bytes.u16(fileHeader + 16);

    const qint64 optionalHeader = fileHeader + fileHeaderSize;
    if (!bytes.holds(optionalHeader, 2)) {
        problems << QStringLiteral("optional header is beyond the file size");
        return problems;
    }
    const quint16 magic = bytes.u16(optionalHeader);
    if (magic != 0x10B && magic != 0x20B) {
        problems << QStringLiteral("optional header magic is neither 0x10b nor 0x20b");
        return problems;
    }
    const bool pe32Plus = magic == 0x20B;
    // Only these two machines are matched against the magic; any other Machine value passes.
    if ((machine == 0x14C && pe32Plus) || (machine == 0x8664 && !pe32Plus))
        problems << QStringLiteral("Machine %1 does not match the optional header magic").arg(hex(machine));

    // The fixed part before the data directory ends with NumberOfRvaAndSizes at 92 or 108. The
    // holds check takes the larger of this size and SizeOfOptionalHeader, so every header read
    // below lies in the file.
    const qint64 fixedSize = pe32Plus ? 112 : 96;
    if (!bytes.holds(optionalHeader, std::max<qint64>(fixedSize, sizeOfOptionalHeader))) {
        problems << QStringLiteral("optional header is beyond the file size");
        return problems;
    }
    const quint32 sectionAlignment = bytes.u32(optionalHeader + 32);
    const quint32 fileAlignment = bytes.u32(optionalHeader + 36);
    const quint32 sizeOfImage = bytes.u32(optionalHeader + 56);
    const quint32 sizeOfHeaders = bytes.u32(optionalHeader + 60);
    const quint32 numberOfRvaAndSizes = bytes.u32(optionalHeader + (pe32Plus ? 108 : 92));
    // The cap keeps indices within directoryNames. With 16 entries, a PE32 optional header needs
    // 96 + 8 * 16 = 224 bytes.
    const int directoryCount = int(std::min<quint32>(numberOfRvaAndSizes, 16));
    if (fixedSize + 8 * directoryCount > sizeOfOptionalHeader)
        problems << QStringLiteral("SizeOfOptionalHeader is too small for its data directory");

    if (fileAlignment == 0)
        problems << QStringLiteral("FileAlignment is zero");
    else if (!isPowerOfTwo(fileAlignment))
        problems << QStringLiteral("FileAlignment is not a power of two");
    if (sectionAlignment == 0)
        problems << QStringLiteral("SectionAlignment is zero");
    else if (!isPowerOfTwo(sectionAlignment))
        problems << QStringLiteral("SectionAlignment is not a power of two");
    if (fileAlignment != 0 && sectionAlignment != 0 && sectionAlignment < fileAlignment)
        problems << QStringLiteral("SectionAlignment is smaller than FileAlignment");

    if (sizeOfHeaders > fileSize)
        problems << QStringLiteral("SizeOfHeaders is beyond the file size");
    if (fileAlignment != 0 && sizeOfHeaders % fileAlignment != 0)
        problems << QStringLiteral("SizeOfHeaders is not a multiple of FileAlignment");

    const qint64 sectionTable = optionalHeader + sizeOfOptionalHeader;
    const qint64 sectionTableEnd = sectionTable + sectionHeaderSize * numberOfSections;
    // NumberOfSections is at most 65535, so the table spans at most 2,621,400 bytes and no sum
    // here overflows. Returning on failure guarantees readSection reads only inside the file.
    if (!bytes.holds(sectionTable, sectionTableEnd - sectionTable)) {
        problems << QStringLiteral("section table is beyond the file size");
        return problems;
    }
    if (sectionTableEnd > sizeOfHeaders)
        problems << QStringLiteral("section table is beyond SizeOfHeaders");

    QVector<SectionHeader> sections;
    for (int i = 0; i < numberOfSections; ++i)
        sections << readSection(image, bytes, sectionTable + sectionHeaderSize * i, i);

    // Raw-data order is compared only among sections that take file bytes, since skipped sections
    // never become previousRaw. The pointer stays valid because sections is not changed in this
    // loop.
    const SectionHeader* previousRaw = nullptr;
    for (const SectionHeader& section : sections) {
        const QString& label = section.label;
        if (fileAlignment != 0 && section.pointerToRawData % fileAlignment != 0)
            problems << QStringLiteral("%1: PointerToRawData is not a multiple of FileAlignment").arg(label);
        if (fileAlignment != 0 && section.sizeOfRawData % fileAlignment != 0)
            problems << QStringLiteral("%1: SizeOfRawData is not a multiple of FileAlignment").arg(label);
        // PointerToRawData 0: the loader fills the section with zeros and
        // reads no byte of the file for it, whatever SizeOfRawData says.
        if (section.sizeOfRawData == 0 || section.pointerToRawData == 0)
            continue;
        if (!bytes.holds(section.pointerToRawData, section.sizeOfRawData))
            problems << QStringLiteral("%1: raw data is beyond the file size").arg(label);
        if (section.pointerToRawData < sizeOfHeaders)
            problems << QStringLiteral("%1: raw data overlaps the headers").arg(label);
        if (previousRaw) {
            // Computed in 64 bits, so a pointer and size near 4 GiB do not wrap.
            const quint64 previousEnd = quint64(previousRaw->pointerToRawData) + previousRaw->sizeOfRawData;
            if (section.pointerToRawData < previousRaw->pointerToRawData)
                problems << QStringLiteral("%1: raw data is not in ascending order").arg(label);
            else if (section.pointerToRawData < previousEnd)
                problems << QStringLiteral("%1: raw data overlaps %2").arg(label, previousRaw->label);
        }
        previousRaw = &section;
    }

    for (int i = 0; i < sections.size(); ++i) {
        const SectionHeader& section = sections.at(i);
        if (sectionAlignment != 0 && section.virtualAddress % sectionAlignment != 0)
            problems << QStringLiteral("%1: VirtualAddress is not a multiple of SectionAlignment").arg(section.label);
        if (i == 0) {
            // The first section must start at or after SizeOfHeaders rounded up to
            // SectionAlignment; headers of 0x400 with alignment 0x1000 require at least 0x1000.
            if (section.virtualAddress < alignUp(sizeOfHeaders, sectionAlignment))
                problems << QStringLiteral("%1: VirtualAddress overlaps the headers").arg(section.label);
            continue;
        }
        const SectionHeader& previous = sections.at(i - 1);
        // Each later section is expected right after its predecessor's extent, rounded up and
        // summed in 64 bits. A predecessor at 0x1000 with VirtualSize 0x234 and alignment 0x1000
        // puts the next one at 0x2000.
        const quint64 expected = previous.virtualAddress + alignUp(previous.extent(), sectionAlignment);
        if (section.virtualAddress <= previous.virtualAddress)
            problems << QStringLiteral("%1: VirtualAddress is not ascending").arg(section.label);
        else if (section.virtualAddress != expected)
            problems << QStringLiteral("%1: VirtualAddress does not follow %2 contiguously")
                            .arg(section.label, previous.label);
    }

    // SizeOfImage must equal the aligned end of the last section in table order, or the aligned
    // headers when there are no sections.
    const quint64 imageEnd = sections.isEmpty()
                                 ? alignUp(sizeOfHeaders, sectionAlignment)
                                 : sections.last().virtualAddress + alignUp(sections.last().extent(), sectionAlignment);
    if (sizeOfImage != imageEnd)
        problems << QStringLiteral("SizeOfImage is not the aligned end of the last section");

    const qint64 directoryTable = optionalHeader + fixedSize;
    for (int i = 0; i < directoryCount; ++i) {
        const qint64 entry = directoryTable + 8 * i;
        // Stops at the first entry that SizeOfOptionalHeader does not cover, even when
        // NumberOfRvaAndSizes claims more.
        if (entry + 8 > optionalHeader + sizeOfOptionalHeader)
            break;
        const quint32 address = bytes.u32(entry);
        const quint32 size = bytes.u32(entry + 4);
        // An address of 0 marks an unused entry, whatever its size says.
        if (address == 0)
            continue;
        const QString label = QStringLiteral("data directory %1 (%2)").arg(i).arg(QLatin1String(directoryNames[i]));
        const quint64 end = quint64(address) + size;
        if (i == certificateDirectory) {
            // The certificate range is compared with the file size, not looked up among the
            // sections.
            if (end > quint64(fileSize))
                problems << QStringLiteral("certificate table is beyond the file size");
            continue;
        }
        // A bound import table lying wholly inside the headers needs no section.
        if (i == boundImportDirectory && end <= sizeOfHeaders)
            continue;
        // The first section in table order whose aligned extent contains the address holds the
        // directory, and the directory must then end within that same extent.
        const auto holder = std::find_if(sections.cbegin(), sections.cend(), [&](const SectionHeader& section) {
            return address >= section.virtualAddress &&
                   address < section.virtualAddress + alignUp(section.extent(), sectionAlignment);
        });
        if (holder == sections.cend())
            problems << QStringLiteral("%1 lies in no section").arg(label);
        else if (end > holder->virtualAddress + alignUp(holder->extent(), sectionAlignment))
            problems << QStringLiteral("%1 does not fit inside %2").arg(label, holder->label);
    }
    return problems;
}
