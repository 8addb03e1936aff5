#pragma once

// Crafted icon resources shared by the tests of the resource walk and the
// resource page: trees of RT_ICON images with one RT_GROUP_ICON, and the
// images they hold.

#include "edittestsupport.h"
#include "pebuilder.h"
#include "resourcewalk.h"

#include <QByteArray>
#include <QVector>

namespace resourcetest {

inline QByteArray directory(quint16 named, quint16 ids)
{
    return le32(0) + le32(0) + le16(4) + le16(0) + le16(named) + le16(ids);
}

inline QByteArray entry(quint32 name, quint32 offset)
{
    return le32(name) + le32(offset);
}

inline QByteArray dataEntry(quint32 rva, quint32 size)
{
    return le32(rva) + le32(size) + le32(0) + le32(0);
}

inline QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// CRC-32 of a PNG chunk's type and data, which a PNG decoder checks.
inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

// The head of a PNG of `width` × `height` RGBA pixels: a valid IHDR, the
// start of a zlib stream and the end. A decoder that believed it would
// allocate width × height × 4 bytes before finding the data short.
inline QByteArray pngHead(quint32 width, quint32 height)
{
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", QByteArray("\x78\x9c\x63\x60\x00\x00", 6)) + pngChunk("IEND", {});
}

// A 32-bit DIB icon image of `width` × `height` pixels: the header (height
// counting the mask rows), the pixels and the mask.
inline QByteArray dibIcon(quint32 width, quint32 height)
{
    const quint32 maskRow = ((width + 31) / 32) * 4;
    QByteArray image = le32(40) + le32(width) + le32(2 * height) + le16(1) + le16(32) + QByteArray(24, '\0');
    image += QByteArray(int(width * height * 4), '\x40');
    image += QByteArray(int(maskRow * height), '\0');
    return image;
}

// One RT_GROUP_ICON entry naming icon `id`; 0 for the width says 256.
inline QByteArray groupMember(quint16 id, quint8 width, quint32 bytesInRes)
{
    return QByteArray(1, char(width)) + QByteArray(1, char(width)) + QByteArray(2, '\0') + le16(1) + le16(32) +
           le32(bytesInRes) + le16(id);
}

inline QByteArray iconGroup(const QVector<QByteArray>& members)
{
    QByteArray group = le16(0) + le16(1) + le16(quint16(members.size()));
    for (const QByteArray& member : members)
        group += member;
    return group;
}

// A resource tree for RVA 0x2000: RT_ICON images with IDs `ids` (image i
// holds blobs[blobOf[i]]), then RT_GROUP_ICON #1 holding `group`, every data
// entry in language 0x409.
inline QByteArray iconTree(const QVector<quint16>& ids, const QVector<int>& blobOf, const QVector<QByteArray>& blobs,
                           const QByteArray& group)
{
    const quint32 count = quint32(ids.size());
    const quint32 iconTypeDirectory = 16 + 2 * 8;
    const quint32 languageDirectories = iconTypeDirectory + 16 + 8 * count;
    const quint32 groupTypeDirectory = languageDirectories + 24 * count;
    const quint32 groupLanguageDirectory = groupTypeDirectory + 24;
    const quint32 dataEntries = groupLanguageDirectory + 24; // the images', then the group's
    const quint32 contents = dataEntries + 16 * (count + 1);

    QByteArray tree = directory(0, 2) + entry(RT_ICON, 0x80000000u | iconTypeDirectory) +
                      entry(RT_GROUP_ICON, 0x80000000u | groupTypeDirectory);
    tree += directory(0, quint16(count));
    for (quint32 i = 0; i < count; ++i)
        tree += entry(ids[int(i)], 0x80000000u | (languageDirectories + 24 * i));
    for (quint32 i = 0; i < count; ++i)
        tree += directory(0, 1) + entry(0x409, dataEntries + 16 * i);
    tree += directory(0, 1) + entry(1, 0x80000000u | groupLanguageDirectory);
    tree += directory(0, 1) + entry(0x409, dataEntries + 16 * count);

    QVector<quint32> blobRva;
    QByteArray content;
    for (const QByteArray& blob : blobs) {
        blobRva << 0x2000 + contents + quint32(content.size());
        content += blob + QByteArray((4 - blob.size() % 4) % 4, '\0');
    }
    const quint32 groupRva = 0x2000 + contents + quint32(content.size());
    content += group;
    for (quint32 i = 0; i < count; ++i) {
        const QByteArray& blob = blobs[blobOf[int(i)]];
        tree += dataEntry(blobRva[blobOf[int(i)]], quint32(blob.size()));
    }
    tree += dataEntry(groupRva, quint32(group.size()));
    return tree + content;
}

// A PE32 image whose resource directory, at RVA 0x2000, is `tree`.
inline QByteArray imageWithResources(const QByteArray& tree)
{
    const quint32 size = quint32(qMax(tree.size(), 0x200) + 0x1FF) & ~0x1FFu;
    PeBuilder builder;
    builder.addSection(".rsrc", 0x2000, size, size, 0x600, PeBuilder::dataCharacteristics, tree)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_RESOURCE, 0x2000, quint32(tree.size()));
    return builder.build();
}

// The largest icon group: 65,535 members beside 65,000 1×1 icons with IDs 1
// to 65,000, so members 65,001 and on name no icon. The members are listed
// with the highest ID first, or in ascending order.
constexpr int kLargeGroupIcons = 65000;
constexpr int kLargeGroupMembers = 0xFFFF;
inline QByteArray largeIconGroupTree(bool highestFirst)
{
    QVector<quint16> ids;
    for (int i = 0; i < kLargeGroupIcons; ++i)
        ids << quint16(i + 1);
    const QByteArray dib = dibIcon(1, 1);
    QVector<QByteArray> entries;
    for (int m = 0; m < kLargeGroupMembers; ++m)
        entries << groupMember(quint16(highestFirst ? kLargeGroupMembers - m : m + 1), 1, quint32(dib.size()));
    return iconTree(ids, QVector<int>(kLargeGroupIcons, 0), {dib}, iconGroup(entries));
}

} // namespace resourcetest
