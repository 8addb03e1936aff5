#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <optional>

class PeImage;
struct IMAGE_SECTION_HEADER;

// One field of a PE structure as the pages show it. The tables live here once
// so that the pages, the command line and any export agree on names, widths
// and notes.
struct HeaderField {
    QString id;            // stable identifier: "DOS.e_lfanew", "File.Machine", "Optional.ImageBase",
                           // "Optional.DataDirectory[1].VirtualAddress", "Section[2].Name", "Export.Base",
                           // "Import[0].FirstThunk", "BoundImport[0].TimeDateStamp"
    const char* name;      // first column of the page, exactly as shown there ('*' marks included)
    quint64 offset;        // file offset of the first byte
    int size;              // width in bytes (the whole 128-byte array for "DataDirectory*")
    const char* note;      // untranslated note (context "HeaderFields"); where the page adds text read
                           // from the file, the note holds "%1" for it
    bool isSigned = false; // e_lfanew
};

// Each list holds only the fields that lie wholly inside the image's buffer,
// in the order the pages show them; it is empty when the image has no such
// structure.
QVector<HeaderField> dosHeaderFields(const PeImage& image);
QVector<HeaderField> fileHeaderFields(const PeImage& image);
// The layout follows image.is32Bit(): BaseOfData exists in PE32 only.
QVector<HeaderField> optionalHeaderFields(const PeImage& image);

// Names of data directory entries 0 to 14; the reserved entry 15 has none.
QStringList dataDirectoryNames();
// The VirtualAddress of each named entry, named after it; the list stops at
// the first entry that leaves the buffer.
QVector<HeaderField> dataDirectoryFields(const PeImage& image);

// Name (8 bytes) and the nine numeric fields of section `index`; empty when
// `index` is not below image.sectionCount().
QVector<HeaderField> sectionHeaderFields(const PeImage& image, int index);

// The export directory's fields; the page fills "%1" of Name's note with the
// DLL name and puts the time after TimeDateStamp's note.
QVector<HeaderField> exportDirectoryFields(const PeImage& image);

// The fields of the TLS directory at file offset `directoryOffset`, in the
// image's layout (its addresses are 8-byte VAs in PE32+). Characteristics'
// note takes the alignment it encodes as "%1".
QVector<HeaderField> tlsDirectoryFields(const PeImage& image, quint64 directoryOffset);

// The fields of the import descriptor at file offset `descriptorOffset`,
// numbered `index` (not negative) in the ids. TimeDateStamp's note takes the
// time as "%1"; Name's note is empty, the page shows the DLL name there.
QVector<HeaderField> importDescriptorFields(const PeImage& image, quint64 descriptorOffset, int index);

// The fields of the bound import descriptor at `descriptorOffset`, numbered
// `index` (not negative) in the ids. TimeDateStamp's note takes the time as
// "%1"; OffsetModuleName's note is empty, the page shows the module name there.
QVector<HeaderField> boundImportDescriptorFields(const PeImage& image, quint64 descriptorOffset, int index);

// The resource tree's structures; `path` is the node's place below the
// root (ResourceWalk::pathOf), part of the ids: "Resource.Characteristics"
// for the root directory, "Resource[2].Entry.Name" for the entry that leads
// to the root's third child, "Resource[2][0].NumberOfIdEntries" for a
// directory, "Resource[2][0][0].Data.Size" for a data entry.
// TimeDateStamp's note takes the time as "%1"; the entry's notes are "%1"
// (the page says what the value means); the data entry's OffsetToData note
// takes its file offset and section as "%1".
QVector<HeaderField> resourceDirectoryFields(const PeImage& image, quint64 offset, const QVector<int>& path);
QVector<HeaderField> resourceEntryFields(const PeImage& image, quint64 entryOffset, const QVector<int>& path);
QVector<HeaderField> resourceDataEntryFields(const PeImage& image, quint64 offset, const QVector<int>& path);

// The field's bytes as a little-endian number, zero-extended (a signed field's
// caller reads the low `size` bytes as two's complement). A field wider than 8
// bytes gives its first 4, as the pages show the data directory array. 0 when
// the field does not lie wholly inside the buffer.
quint64 readFieldValue(const PeImage& image, const HeaderField& field);

// A section name as the 8-byte Name field takes it: `text` in the local 8-bit
// encoding, cut before the first character that would not fit whole (a name
// is never cut in the middle of a character), zero-padded to 8 bytes.
QByteArray encodeSectionName(const QString& text);

// The 8-byte Name field as text: up to its first NUL, read as UTF-8.
QString decodeSectionName(const IMAGE_SECTION_HEADER& section);

// The field with this id, or null.
const HeaderField* findField(const QVector<HeaderField>& fields, const QString& id);

// The field of the DOS, file or optional header, the data directories or the
// section table that holds the byte at `offset`, the narrowest where fields
// nest ("DataDirectory*" holds the entries); nothing elsewhere.
std::optional<HeaderField> headerFieldAt(const PeImage& image, quint64 offset);
