#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>
#include <QtGlobal>

class PeImage;
struct ResourceNode;
struct ResourceWalk;

// What a resource data entry holds, read and decoded inside the file only.
// The decoders take bytes already copied out, so a preview keeps working
// after the buffer it came from has been replaced.

// Previews copy at most this much of one resource; a larger one is shown cut.
constexpr quint32 kMaxResourcePreviewBytes = 16u << 20;

struct ResourceBytes {
    QByteArray bytes;       // the content as far as it lies in the file, up to kMaxResourcePreviewBytes
    quint64 fileOffset = 0; // 0 when its RVA lies in no section: nothing was read
    quint32 declaredSize = 0;
    bool cut = false; // fewer bytes than the data entry declares
};
ResourceBytes resourceBytes(const PeImage& image, const ResourceNode& data);

// VS_VERSIONINFO: the fixed file information and every string table.
struct VersionInfo {
    bool valid = false;    // the root block reads as VS_VERSION_INFO
    bool hasFixed = false; // a VS_FIXEDFILEINFO with its signature
    // The thirteen DWORDs of VS_FIXEDFILEINFO, in order.
    quint32 fixed[13] = {};
    struct StringTable {
        QString key; // language and code page, "040904b0"
        QVector<QPair<QString, QString>> strings;
    };
    QVector<StringTable> stringTables;
    QVector<quint32> translations; // VarFileInfo\Translation: language in the low word, code page in the high
    bool cut = false;              // a block ran past its parent or the data; what was read is kept
};
VersionInfo decodeVersionInfo(const QByteArray& data);
// The names of VS_FIXEDFILEINFO's DWORDs, in order.
const char* const* fixedFileInfoNames();
// "1.2.3.4" from a most and least significant version DWORD.
QString versionText(quint32 mostSignificant, quint32 leastSignificant);

// An RT_STRING block holds strings `16 × (blockId - 1)` to `16 × blockId - 1`,
// each a length word and that many UTF-16 units. The non-empty strings with
// their IDs; `cut` when the block ends inside one.
struct StringTableBlock {
    QVector<QPair<quint32, QString>> strings;
    bool cut = false;
};
StringTableBlock decodeStringTable(const QByteArray& data, quint16 blockId);

// RT_GROUP_ICON and RT_GROUP_CURSOR: the images a group names.
struct IconGroup {
    bool valid = false;
    bool cursor = false;
    struct Member {
        quint16 id = 0; // of the RT_ICON or RT_CURSOR resource
        int width = 0;  // 0 when the entry says 256
        int height = 0;
        int bitCount = 0;
        quint32 bytesInRes = 0;
    };
    QVector<Member> members;
};
IconGroup decodeIconGroup(const QByteArray& data);

// Images with more pixels than this are not decoded: a hostile header can
// ask for gigabytes. Real icons are at most 256 × 256, real bitmaps a few
// million pixels.
constexpr quint64 kMaxPreviewImagePixels = quint64(1) << 24;

// The width and height an icon or cursor image gives in its own header: a
// PNG's IHDR, or a DIB's header with the mask rows taken off its height.
// That, not what a group or an .ico directory says (0 stands for 256
// there), is what a decoder allocates. 0 × 0 when neither reads.
struct IconImageSize {
    quint64 width = 0;
    quint64 height = 0;
    bool tooLarge() const;
};
IconImageSize iconImageSize(const QByteArray& image);

// An .ico file made of a group's images, found by ID among the RT_ICON (or
// RT_CURSOR) resources of `walk`, in the group's own language where there is
// one; cursors lose their hot spot and become icons. Members that cannot be
// shown are left out and counted.
struct IconGroupAssembly {
    QByteArray file;     // empty when no member was taken
    int missing = 0;     // not in the file: no such image, or cut at the end of the file
    int tooLarge = 0;    // more pixels than kMaxPreviewImagePixels in their own header
    int overBudget = 0;  // past kMaxResourcePreviewBytes of images taken before them
    int nodesLooked = 0; // resource nodes read to find the members: each once, whatever the members
};
IconGroupAssembly assembleIconGroup(const PeImage& image, const ResourceWalk& walk, int groupDataNode);
// A one-image .ico file of an RT_ICON (or, with `cursor`, RT_CURSOR) resource.
QByteArray iconFile(const QByteArray& image, bool cursor);
// A .bmp file of an RT_BITMAP resource (a DIB without its file header); empty
// when the header does not read.
QByteArray bitmapFile(const QByteArray& dib);

// Text of a manifest, an HTML page or other text: UTF-16 with its byte order
// mark, UTF-8 (with or without), else the bytes as Latin-1.
QString resourceText(const QByteArray& data);
// Whether `data` reads as text: UTF-8 or UTF-16 with a byte order mark,
// without control characters other than tab, line feed, carriage return.
bool looksLikeText(const QByteArray& data);
