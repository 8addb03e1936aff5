#include "addresslookup.h"

#include "peimage.h"

#include <limits>

namespace {

constexpr quint64 kMax32 = std::numeric_limits<quint32>::max();

// The calculator's test: a failed re-parse leaves a buffer without header
// pointers, and then nothing but file offsets has a meaning.
bool parsed(const PeImage& image)
{
    return image.fileBuffer() && image.fileHeader() && image.ntHeaders32() && (image.is32Bit() || image.ntHeaders64());
}

bool insideFile(const PeImage& image, quint64 offset)
{
    return image.fileSize() > 0 && offset < quint64(image.fileSize());
}

Location fromRva(const PeImage& image, quint64 value, quint64 va)
{
    Location location;
    if (!parsed(image) || value > kMax32)
        return location;
    const quint32 rva = quint32(value);
    location.rva = rva;
    location.hasRva = true;
    location.va = va;
    // rvaToFoa answers 0 for "in no section": no section maps an address
    // to offset 0, since one whose PointerToRawData is 0 has no raw data
    // (the loader fills it with zeros) and holds no address of the file.
    const quint32 foa = image.rvaToFoa(rva);
    if (foa != 0)
        location.offset = foa;
    else if (rva < image.sizeOfHeaders())
        location.offset = rva;
    else
        return location;
    location.inFile = insideFile(image, location.offset);
    if (location.inFile)
        location.section = int(image.sectionNumberOfFoa(quint32(location.offset)));
    return location;
}

} // namespace

Location describeOffset(const PeImage& image, quint64 offset)
{
    Location location;
    location.offset = offset;
    location.inFile = insideFile(image, offset);
    if (!location.inFile || !parsed(image) || offset > kMax32)
        return location;
    const quint32 foa = quint32(offset);
    location.section = int(image.sectionNumberOfFoa(foa));
    if (location.section) {
        location.rva = image.foaToRva(foa);
        location.hasRva = true;
    } else if (foa < image.sizeOfHeaders()) {
        location.rva = foa;
        location.hasRva = true;
    }
    if (location.hasRva)
        location.va = image.imageBase() + location.rva;
    return location;
}

Location locate(const PeImage& image, AddressKind kind, quint64 value)
{
    switch (kind) {
    case AddressKind::FileOffset:
        return describeOffset(image, value);
    case AddressKind::Rva:
        return fromRva(image, value, parsed(image) ? image.imageBase() + value : 0);
    case AddressKind::Va:
        break;
    }
    if (!parsed(image))
        return Location{};
    // Compared as a distance from the base: base + SizeOfImage can pass 2^64.
    const quint64 base = image.imageBase();
    if (value < base || value - base >= image.sizeOfImage()) {
        Location outside;
        outside.va = value;
        return outside;
    }
    return fromRva(image, value - base, value);
}

std::optional<quint64> parseAddress(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}
