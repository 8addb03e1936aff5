#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class PeImage;

enum class AddressKind { Va, Rva, FileOffset };

// Where an address lies, by the image's address rules (PeImage::rvaToFoa,
// foaToRva, sectionNumberOfFoa), so that it reads as the calculator says.
struct Location {
    bool inFile = false; // `offset` is a byte of the file
    quint64 offset = 0;
    quint32 rva = 0;
    // `rva` and `va` hold the address: it lies in the image (an RVA given, a
    // VA in range) or its byte in the headers or a section's raw data.
    bool hasRva = false;
    quint64 va = 0;
    // 1-based section whose raw data holds `offset`, as the calculator names
    // it; 0 for the headers, for a byte in none and when not in the file.
    int section = 0;
};

// An address as a user types it: hexadecimal, "0x" optional, spaces around
// it ignored; nothing for any other text.
std::optional<quint64> parseAddress(const QString& text);

// A VA, RVA or file offset typed into "转到". A VA outside [ImageBase,
// ImageBase + SizeOfImage), an RVA in neither the headers nor the raw data
// the loader maps for a section (PeImage::mappedRawSize: its zero-filled
// tail past SizeOfRawData is not in the file, nor is all of a section whose
// PointerToRawData is 0), an offset past the file's end: not in the file.
// An RVA below SizeOfHeaders is its own file offset. Raw data past the
// mapped part of a section lies in no section: its offset has no RVA.
Location locate(const PeImage& image, AddressKind kind, quint64 value);
// The byte at file offset `offset`: its RVA and VA when the headers or the
// mapped part of a section's raw data hold it, its section.
Location describeOffset(const PeImage& image, quint64 offset);
