#include "resourcecontent.h"

#include "peimage.h"
#include "resourcewalk.h"

#include <QHash>
#include <QTextCodec>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Little-endian reads inside `data`; 0 past its end.
quint16 word(const QByteArray& data, qint64 at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    quint16 value;
    std::memcpy(&value, data.constData() + at, 2);
    return value;
}

quint32 dword(const QByteArray& data, qint64 at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    quint32 value;
    std::memcpy(&value, data.constData() + at, 4);
    return value;
}

void putWord(QByteArray& out, quint16 value)
{
    out.append(char(value & 0xFF)).append(char(value >> 8));
}

void putDword(QByteArray& out, quint32 value)
{
    putWord(out, quint16(value));
    putWord(out, quint16(value >> 16));
}

// UTF-16 units from `at` up to a NUL or `end`; `next` gets the offset after
// the NUL (or `end`).
QString utf16Until(const QByteArray& data, qint64 at, qint64 end, qint64* next = nullptr)
{
    end = qMin<qint64>(end, data.size());
    QString text;
    qint64 position = at;
    while (position + 2 <= end) {
        const quint16 unit = word(data, position);
        position += 2;
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    if (next)
        *next = position;
    return text;
}

qint64 align4(qint64 at)
{
    return (at + 3) & ~qint64(3);
}

// One block of a version resource: wLength, wValueLength, wType, a
// NUL-terminated key, its value and its children, each 32-bit aligned.
struct VersionBlock {
    QString key;
    qint64 valueStart = 0;
    qint64 valueEnd = 0; // where the children start
    qint64 end = 0;
    bool text = false;
    bool cut = false;
};

// The block at `at`, inside [.., limit); false when not even its header
// lies there or its length cannot hold one.
bool readBlock(const QByteArray& data, qint64 at, qint64 limit, VersionBlock& block)
{
    if (at + 6 > limit)
        return false;
    const quint16 length = word(data, at);
    const quint16 valueLength = word(data, at + 2);
    block.text = word(data, at + 4) == 1;
    if (length < 6)
        return false;
    block.end = at + length;
    block.cut = block.end > limit;
    block.end = qMin(block.end, limit);
    qint64 afterKey = 0;
    block.key = utf16Until(data, at + 6, block.end, &afterKey);
    block.valueStart = qMin(align4(afterKey), block.end);
    // A text value counts UTF-16 units, a binary one bytes.
    const qint64 valueBytes = block.text ? qint64(valueLength) * 2 : qint64(valueLength);
    block.valueEnd = qMin(block.valueStart + valueBytes, block.end);
    return true;
}

// The children of `parent`, in order; each block's length moves on to the
// next, so a zero or short length ends the list.
QVector<VersionBlock> childrenOf(const QByteArray& data, const VersionBlock& parent, bool& cut)
{
    QVector<VersionBlock> children;
    qint64 at = align4(parent.valueEnd);
    while (at < parent.end && children.size() < 4096) {
        VersionBlock child;
        if (!readBlock(data, at, parent.end, child))
            break;
        cut = cut || child.cut;
        children.append(child);
        at = align4(child.end);
    }
    return children;
}

// The data entry of every image of `type`, by ID: the language of the group
// where the image exists in it, else its first language. The first name
// entry with data wins when several carry one ID. One pass over the type's
// names and their languages, so a group finds all its members in time linear
// in members + images; `looked` counts the nodes read.
QHash<quint16, int> imageDataById(const ResourceWalk& walk, quint16 type, int language, int* looked)
{
    QHash<quint16, int> found;
    const ResourceNode* root = walk.root();
    if (!root)
        return found;
    for (const int typeIndex : root->children) {
        ++*looked;
        const ResourceNode& typeNode = walk.nodes[typeIndex];
        if (typeNode.named || typeNode.id != type)
            continue;
        for (const int nameIndex : typeNode.children) {
            ++*looked;
            const ResourceNode& nameNode = walk.nodes[nameIndex];
            if (nameNode.named || found.contains(nameNode.id))
                continue;
            int chosen = -1;
            for (const int languageIndex : nameNode.children) {
                ++*looked;
                const ResourceNode& languageNode = walk.nodes[languageIndex];
                if (languageNode.kind != ResourceNode::Data || languageNode.problem != ResourceNode::None)
                    continue;
                if (chosen < 0)
                    chosen = languageIndex;
                if (!languageNode.named && languageNode.id == language) {
                    chosen = languageIndex;
                    break;
                }
            }
            if (chosen >= 0)
                found.insert(nameNode.id, chosen);
        }
    }
    return found;
}

// Colour depth of an icon image: a PNG's is 32, a DIB's in its header.
int bitCountOf(const QByteArray& image)
{
    if (image.startsWith("\x89PNG\r\n\x1a\n"))
        return 32;
    return word(image, dword(image, 0) == 12 ? 10 : 14);
}

QByteArray icoFile(const QVector<QByteArray>& images)
{
    QByteArray out;
    putWord(out, 0);
    putWord(out, 1); // an icon
    putWord(out, quint16(images.size()));
    quint32 offset = quint32(6 + 16 * images.size());
    for (const QByteArray& image : images) {
        const IconImageSize size = iconImageSize(image);
        out.append(char(size.width >= 256 ? 0 : size.width));
        out.append(char(size.height >= 256 ? 0 : size.height));
        out.append(char(0)).append(char(0));
        putWord(out, 1);
        putWord(out, quint16(bitCountOf(image)));
        putDword(out, quint32(image.size()));
        putDword(out, offset);
        offset += quint32(image.size());
    }
    for (const QByteArray& image : images)
        out.append(image);
    return out;
}

bool isUtf16(const QByteArray& data)
{
    return data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF");
}

// Resource compilers pad text with NULs to an aligned size: whole NUL units
// come off the end.
QByteArray withoutPadding(const QByteArray& bytes)
{
    QByteArray data = bytes;
    const int unit = isUtf16(data) ? 2 : 1;
    while (data.size() >= unit && data.endsWith(QByteArray(unit, '\0')) && data.size() % unit == 0)
        data.chop(unit);
    return data;
}

} // namespace

ResourceBytes resourceBytes(const PeImage& image, const ResourceNode& data)
{
    ResourceBytes result;
    result.declaredSize = data.dataSize;
    if (data.kind != ResourceNode::Data || data.problem != ResourceNode::None)
        return result;
    result.fileOffset = data.dataRva ? image.rvaToFoa(data.dataRva) : 0;
    if (result.fileOffset == 0) {
        result.cut = data.dataSize > 0;
        return result;
    }
    const quint64 inFile = quint64(qMax<qint64>(image.fileSize() - qint64(result.fileOffset), 0));
    const quint64 length = std::min({quint64(data.dataSize), inFile, quint64(kMaxResourcePreviewBytes)});
    if (const quint8* bytes = image.bytesAt(result.fileOffset, length))
        result.bytes = QByteArray(reinterpret_cast<const char*>(bytes), int(length));
    result.cut = quint64(result.bytes.size()) < data.dataSize;
    return result;
}

VersionInfo decodeVersionInfo(const QByteArray& data)
{
    VersionInfo info;
    VersionBlock root;
    if (!readBlock(data, 0, data.size(), root) || root.key != QLatin1String("VS_VERSION_INFO"))
        return info;
    info.valid = true;
    info.cut = root.cut;
    if (root.valueEnd - root.valueStart >= 52 && dword(data, root.valueStart) == 0xFEEF04BDu) {
        info.hasFixed = true;
        for (int i = 0; i < 13; ++i)
            info.fixed[i] = dword(data, root.valueStart + 4 * i);
    }
    for (const VersionBlock& child : childrenOf(data, root, info.cut)) {
        if (child.key == QLatin1String("StringFileInfo")) {
            for (const VersionBlock& table : childrenOf(data, child, info.cut)) {
                VersionInfo::StringTable strings;
                strings.key = table.key;
                for (const VersionBlock& entry : childrenOf(data, table, info.cut)) {
                    // Some linkers count the value in bytes, some leave it 0:
                    // the text runs to its NUL within the block.
                    strings.strings.append({entry.key, utf16Until(data, entry.valueStart, entry.end)});
                }
                info.stringTables.append(strings);
            }
        } else if (child.key == QLatin1String("VarFileInfo")) {
            for (const VersionBlock& var : childrenOf(data, child, info.cut)) {
                if (var.key != QLatin1String("Translation"))
                    continue;
                for (qint64 at = var.valueStart; at + 4 <= var.valueEnd; at += 4)
                    info.translations.append(dword(data, at));
            }
        }
    }
    return info;
}

const char* const* fixedFileInfoNames()
{
    static const char* const names[13] = {
        "dwSignature",        "dwStrucVersion",  "dwFileVersionMS", "dwFileVersionLS", "dwProductVersionMS",
        "dwProductVersionLS", "dwFileFlagsMask", "dwFileFlags",     "dwFileOS",        "dwFileType",
        "dwFileSubtype",      "dwFileDateMS",    "dwFileDateLS",
    };
    return names;
}

QString versionText(quint32 mostSignificant, quint32 leastSignificant)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(mostSignificant >> 16)
        .arg(mostSignificant & 0xFFFF)
        .arg(leastSignificant >> 16)
        .arg(leastSignificant & 0xFFFF);
}

StringTableBlock decodeStringTable(const QByteArray& data, quint16 blockId)
{
    StringTableBlock block;
    const quint32 first = (quint32(blockId) - 1) * 16; // block 0 does not exist; its IDs wrap like the loader's
    qint64 at = 0;
    for (int i = 0; i < 16; ++i) {
        if (at + 2 > data.size()) {
            block.cut = true; // a whole block holds all sixteen length words
            break;
        }
        const quint16 length = word(data, at);
        at += 2;
        if (length == 0)
            continue;
        const qint64 end = at + qint64(length) * 2;
        block.cut = block.cut || end > data.size();
        const qint64 available = (qMin<qint64>(end, data.size()) - at) / 2;
        QString text;
        text.reserve(int(available));
        for (qint64 unit = 0; unit < available; ++unit)
            text.append(QChar(word(data, at + unit * 2)));
        block.strings.append({(first + quint32(i)) & 0xFFFF, text});
        at = end;
    }
    return block;
}

IconGroup decodeIconGroup(const QByteArray& data)
{
    IconGroup group;
    const quint16 type = word(data, 2);
    if (data.size() < 6 || word(data, 0) != 0 || (type != 1 && type != 2))
        return group;
    group.valid = true;
    group.cursor = type == 2;
    const int count = word(data, 4);
    for (int i = 0; i < count; ++i) {
        const qint64 at = 6 + qint64(i) * 14;
        if (at + 14 > data.size())
            break;
        IconGroup::Member member;
        const auto* bytes = reinterpret_cast<const quint8*>(data.constData() + at);
        if (group.cursor) {
            // Cursor entries give width and height as words, the height
            // counting the mask.
            member.width = word(data, at);
            member.height = word(data, at + 2) / 2;
        } else {
            member.width = bytes[0] ? bytes[0] : 256;
            member.height = bytes[1] ? bytes[1] : 256;
        }
        member.bitCount = word(data, at + 6);
        member.bytesInRes = dword(data, at + 8);
        member.id = word(data, at + 12);
        group.members.append(member);
    }
    return group;
}

bool IconImageSize::tooLarge() const
{
    // Both are below 2^32, so the product does not overflow.
    return width * height > kMaxPreviewImagePixels;
}

IconImageSize iconImageSize(const QByteArray& image)
{
    IconImageSize size;
    if (image.startsWith("\x89PNG\r\n\x1a\n")) {
        // The IHDR chunk comes first: its width and height follow the
        // signature, the chunk's length and its type, big-endian.
        if (image.size() >= 24) {
            size.width = qFromBigEndian<quint32>(image.constData() + 16);
            size.height = qFromBigEndian<quint32>(image.constData() + 20);
        }
        return size;
    }
    const quint32 headerSize = dword(image, 0);
    if (headerSize == 12) { // BITMAPCOREHEADER: 16-bit width and height
        size.width = word(image, 4);
        size.height = word(image, 6) / 2;
    } else if (headerSize >= 40 && image.size() >= 12) {
        // Signed: a negative height is a top-down image of that many rows.
        size.width = quint64(qAbs(qint64(qint32(dword(image, 4)))));
        size.height = quint64(qAbs(qint64(qint32(dword(image, 8))))) / 2;
    }
    return size;
}

IconGroupAssembly assembleIconGroup(const PeImage& image, const ResourceWalk& walk, int groupDataNode)
{
    IconGroupAssembly assembly;
    if (groupDataNode < 0 || groupDataNode >= walk.nodes.size())
        return assembly;
    const ResourceNode& groupNode = walk.nodes[groupDataNode];
    const IconGroup group = decodeIconGroup(resourceBytes(image, groupNode).bytes);
    if (!group.valid)
        return assembly;
    const int language = groupNode.named ? -1 : groupNode.id;
    const QHash<quint16, int> dataById =
        imageDataById(walk, group.cursor ? RT_CURSOR : RT_ICON, language, &assembly.nodesLooked);
    QVector<QByteArray> images;
    // A group may name one large image thousands of times: all members
    // together read no more than one resource's preview may copy.
    quint64 read = 0;
    for (const IconGroup::Member& member : group.members) {
        const int node = dataById.value(member.id, -1);
        if (node < 0) {
            ++assembly.missing;
            continue;
        }
        if (read + qMin<quint64>(walk.nodes[node].dataSize, kMaxResourcePreviewBytes) > kMaxResourcePreviewBytes) {
            ++assembly.overBudget;
            continue;
        }
        const ResourceBytes bytes = resourceBytes(image, walk.nodes[node]);
        read += quint64(bytes.bytes.size());
        // A cursor image starts with its hot spot.
        const QByteArray imageBytes = group.cursor ? bytes.bytes.mid(4) : bytes.bytes;
        if (imageBytes.isEmpty() || bytes.cut) {
            ++assembly.missing;
            continue;
        }
        if (iconImageSize(imageBytes).tooLarge()) {
            ++assembly.tooLarge;
            continue;
        }
        images.append(imageBytes);
    }
    if (!images.isEmpty())
        assembly.file = icoFile(images);
    return assembly;
}

QByteArray iconFile(const QByteArray& image, bool cursor)
{
    const QByteArray imageBytes = cursor ? image.mid(4) : image;
    return imageBytes.isEmpty() ? QByteArray() : icoFile({imageBytes});
}

QByteArray bitmapFile(const QByteArray& dib)
{
    const quint32 headerSize = dword(dib, 0);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    // The pixels follow the header, the colour masks and the palette.
    quint32 bitCount = 0, colours = 0, masks = 0;
    if (headerSize == 12) { // BITMAPCOREHEADER: three-byte palette entries
        bitCount = word(dib, 10);
        colours = bitCount <= 8 ? (1u << bitCount) * 3 : 0;
    } else {
        bitCount = word(dib, 14);
        const quint32 compression = dword(dib, 16);
        const quint32 used = dword(dib, 32);
        if (headerSize == 40 && (compression == 3 || compression == 6))
            masks = compression == 3 ? 12 : 16;
        const quint32 entries = used ? qMin<quint32>(used, 256) : (bitCount <= 8 ? 1u << bitCount : 0);
        colours = entries * 4;
    }
    QByteArray out("BM");
    putDword(out, quint32(14 + dib.size()));
    putDword(out, 0);
    putDword(out, 14 + headerSize + masks + colours);
    out.append(dib);
    return out;
}

QString resourceText(const QByteArray& bytes)
{
    const QByteArray data = withoutPadding(bytes);
    if (isUtf16(data))
        return QTextCodec::codecForName("UTF-16")->toUnicode(data);
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    if (state.invalidChars == 0)
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return QString::fromLatin1(data);
}

bool looksLikeText(const QByteArray& bytes)
{
    const QByteArray data = withoutPadding(bytes);
    if (data.isEmpty())
        return false;
    QString text;
    if (isUtf16(data)) {
        text = QTextCodec::codecForName("UTF-16")->toUnicode(data);
    } else {
        QTextCodec::ConverterState state;
        text = QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
        if (state.invalidChars != 0)
            return false;
    }
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            return false;
    }
    return true;
}
