/*
 * Flattens the resource directory tree into one vector of nodes by depth-first recursion from the
 * root. Each child is appended before its own subtree is walked, so index 0 is the root and a
 * node's children are indices into the same vector. Offsets inside the tree are relative to the
 * directory's RVA and become file offsets through the section table. A loop, excess depth or node
 * count, or a table that leaves the file is recorded on the node or the walk instead of ending it.
 * The free functions turn a node into a position path and back, and give display names.
 */
#include "resourcewalk.h"

#include "listreader.h"
#include "peimage.h"
#include "walklimits.h"

namespace {

constexpr quint32 kHighBit = 0x80000000u;

// Holds the walk being filled and the resource directory's RVA, which every relative offset in the
// tree is added to.
class Walker {
public:
    Walker(const PeImage& image, ResourceWalk& walk, quint32 rootRva)
        : image(image), reader(image), walk(walk), rootRva(rootRva)
    {
    }

    // File offset of the byte `relative` bytes into the resource directory,
    // or 0 when that lies in no section (or past 4 GiB of addresses).
    quint64 fileOffset(quint32 relative) const
    {
        // Summed in 64 bits so a large relative offset cannot wrap to a small RVA: rootRva
        // 0xF0000000 plus 0x20000000 gives 0x110000000, which yields 0.
        const quint64 rva = quint64(rootRva) + relative;
        return rva > 0xFFFFFFFFu ? 0 : reader.rvaToFoa(quint32(rva));
    }

    // ancestors holds the file offsets of the directories from the root down to this one; the
    // root's call gets it empty, and each call pops what it pushed.
    void walkDirectory(int index, QVector<quint64>& ancestors)
    {
        const quint64 offset = walk.nodes[index].offset;
        const auto* directory = image.at<IMAGE_RESOURCE_DIRECTORY>(offset);
        if (offset == 0 || !directory) {
            walk.nodes[index].problem = ResourceNode::OutsideFile;
            return;
        }
        // A directory that is its own ancestor would recurse forever; marking it Loop stops the
        // descent while its entry stays listed.
        if (ancestors.contains(offset)) {
            walk.nodes[index].problem = ResourceNode::Loop;
            return;
        }
        const int depth = walk.nodes[index].depth;
        const int declared = int(directory->NumberOfNamedEntries) + int(directory->NumberOfIdEntries);
        // Recorded before the depth check so a directory that is too deep still shows how many
        // entries it claims.
        walk.nodes[index].declaredEntries = declared;
        if (depth >= kMaxResourceDepth) {
            walk.nodes[index].problem = ResourceNode::TooDeep;
            return;
        }

        ancestors.append(offset);
        const quint64 entries = offset + sizeof(IMAGE_RESOURCE_DIRECTORY);
        // Named and ID entries are read alike up to the declared count, which the two 16-bit
        // counts cap at 131070.
        for (int position = 0; position < declared; ++position) {
            const quint64 entryOffset = entries + quint64(position) * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY);
            const auto* entry = image.at<IMAGE_RESOURCE_DIRECTORY_ENTRY>(entryOffset);
            if (!entry)
                break; // the rest of the table leaves the file
            // Checked per child so one huge directory cannot push the vector past
            // kMaxResourceNodes; the parent is marked as having lost children.
            if (walk.nodes.size() >= kMaxResourceNodes) {
                walk.nodes[index].childrenCut = true;
                walk.truncated = true;
                break;
            }
            ResourceNode child;
            child.parent = index;
            child.depth = depth + 1;
            child.position = position;
            child.entryOffset = entryOffset;
            readName(child, entry->Name);
            const quint32 target = entry->OffsetToData;
            child.kind = (target & kHighBit) ? ResourceNode::Directory : ResourceNode::Data;
            child.offset = fileOffset(target & ~kHighBit);
            if (child.kind == ResourceNode::Data)
                readData(child);

            // Nodes are reached by index, never by a held reference, because the append here and
            // the recursion below can reallocate walk.nodes.
            const int childIndex = walk.nodes.size();
            walk.nodes.append(child);
            walk.nodes[index].children.append(childIndex);
            if (child.kind == ResourceNode::Directory)
                walkDirectory(childIndex, ancestors);
        }
        ancestors.removeLast();
    }

private:
    // A clear high bit makes the low 16 bits the numeric ID; otherwise the offset leads to a
    // 16-bit character count followed by that many UTF-16 units.
    void readName(ResourceNode& node, quint32 name)
    {
        if (!(name & kHighBit)) {
            node.id = quint16(name);
            return;
        }
        node.named = true;
        const quint64 offset = fileOffset(name & ~kHighBit);
        const std::optional<quint16> length = offset ? image.valueAt<quint16>(offset) : std::nullopt;
        if (!length) {
            node.nameCut = true;
            return;
        }
        node.nameOffset = qint64(offset);
        // As many characters as lie in the file, up to the limit.
        const quint64 wanted = qMin<quint64>(*length, kMaxResourceNameLength);
        // Characters that fit between the count and the end of the file, clamped at zero: file
        // size 100 and offset 90 leave 8 bytes, so 4 characters.
        const quint64 available = quint64(qMax<qint64>(image.fileSize() - qint64(offset) - 2, 0)) / 2;
        const quint64 count = qMin(wanted, available);
        if (const quint8* chars = image.bytesAt(offset + 2, count * 2)) {
            // Copied out: the characters need not be aligned.
            QVector<ushort> units(static_cast<int>(count));
            std::memcpy(units.data(), chars, size_t(count) * 2);
            node.name = QString::fromUtf16(units.constData(), int(count));
        }
        // A name shortened by the file's end or by kMaxResourceNameLength is marked cut, which
        // resourceEntryName shows with an ellipsis.
        node.nameCut = count < *length;
    }

    // A data node's offset is that of its IMAGE_RESOURCE_DATA_ENTRY; the entry's own OffsetToData
    // is an RVA and is kept as found.
    void readData(ResourceNode& node) const
    {
        const auto* data = node.offset ? image.at<IMAGE_RESOURCE_DATA_ENTRY>(node.offset) : nullptr;
        if (!data) {
            node.problem = ResourceNode::OutsideFile;
            return;
        }
        node.dataRva = data->OffsetToData;
        node.dataSize = data->Size;
        node.codePage = data->CodePage;
    }

    const PeImage& image;
    ListReader reader;
    ResourceWalk& walk;
    const quint32 rootRva;
};

} // namespace

ResourceWalk walkResources(const PeImage& image)
{
    ResourceWalk walk;
    const IMAGE_DATA_DIRECTORY* entry = image.dataDirectory(IMAGE_DIRECTORY_ENTRY_RESOURCE);
    if (!image.fileBuffer() || !entry)
        return walk;
    const quint32 rva = entry->VirtualAddress;
    if (rva == 0)
        return walk;
    walk.present = true;
    Walker walker(image, walk, rva);
    ResourceNode root;
    // May be 0 when the RVA lies in no section, which walkDirectory then reports as OutsideFile.
    root.offset = walker.fileOffset(0);
    walk.nodes.append(root);
    QVector<quint64> ancestors;
    walker.walkDirectory(0, ancestors);
    return walk;
}

// Climbs parents to depth 1, the type level under the root; the root itself or an index out of
// range gives -1.
int ResourceWalk::typeOf(int index) const
{
    while (index >= 0 && index < nodes.size() && nodes[index].depth > 1)
        index = nodes[index].parent;
    return index >= 0 && index < nodes.size() && nodes[index].depth == 1 ? index : -1;
}

// Positions from the root down, the root giving an empty path; nodeAt maps such a path back, so
// another walk can find the entry at the same positions.
QVector<int> ResourceWalk::pathOf(int index) const
{
    QVector<int> path;
    while (index > 0 && index < nodes.size()) {
        path.prepend(nodes[index].position);
        index = nodes[index].parent;
    }
    return path;
}

int ResourceWalk::nodeAt(const QVector<int>& path) const
{
    if (nodes.isEmpty())
        return -1;
    int index = 0;
    // Each step matches a child by its position in its directory's table, not by vector index; a
    // position with no child gives -1.
    for (const int position : path) {
        int next = -1;
        for (const int child : nodes[index].children) {
            if (nodes[child].position == position) {
                next = child;
                break;
            }
        }
        if (next < 0)
            return -1;
        index = next;
    }
    return index;
}

QString resourceEntryName(const ResourceNode& node)
{
    // ID entries print as #ID and named ones quoted, e.g. #3, or "ABC…" when the name is cut.
    if (!node.named)
        return QStringLiteral("#%1").arg(node.id);
    return QStringLiteral("\"%1%2\"").arg(node.name, node.nameCut ? QStringLiteral("…") : QString());
}

QString resourceTypeName(const ResourceNode& typeNode)
{
    if (typeNode.named)
        return resourceEntryName(typeNode);
    static const struct {
        quint16 id;
        const char* name;
    } types[] = {
        {RT_CURSOR, QT_TRANSLATE_NOOP("ResourceWalk", "光标 RT_CURSOR")},
        {RT_BITMAP, QT_TRANSLATE_NOOP("ResourceWalk", "位图 RT_BITMAP")},
        {RT_ICON, QT_TRANSLATE_NOOP("ResourceWalk", "图标 RT_ICON")},
        {RT_MENU, QT_TRANSLATE_NOOP("ResourceWalk", "菜单 RT_MENU")},
        {RT_DIALOG, QT_TRANSLATE_NOOP("ResourceWalk", "对话框 RT_DIALOG")},
        {RT_STRING, QT_TRANSLATE_NOOP("ResourceWalk", "字符串表 RT_STRING")},
        {RT_FONTDIR, QT_TRANSLATE_NOOP("ResourceWalk", "字体目录 RT_FONTDIR")},
        {RT_FONT, QT_TRANSLATE_NOOP("ResourceWalk", "字体 RT_FONT")},
        {RT_ACCELERATOR, QT_TRANSLATE_NOOP("ResourceWalk", "快捷键 RT_ACCELERATOR")},
        {RT_RCDATA, QT_TRANSLATE_NOOP("ResourceWalk", "原始数据 RT_RCDATA")},
        {RT_MESSAGETABLE, QT_TRANSLATE_NOOP("ResourceWalk", "消息表 RT_MESSAGETABLE")},
        {RT_GROUP_CURSOR, QT_TRANSLATE_NOOP("ResourceWalk", "光标组 RT_GROUP_CURSOR")},
        {RT_GROUP_ICON, QT_TRANSLATE_NOOP("ResourceWalk", "图标组 RT_GROUP_ICON")},
        {RT_VERSION, QT_TRANSLATE_NOOP("ResourceWalk", "版本信息 RT_VERSION")},
        {RT_DLGINCLUDE, QT_TRANSLATE_NOOP("ResourceWalk", "对话框头文件 RT_DLGINCLUDE")},
        {RT_PLUGPLAY, QT_TRANSLATE_NOOP("ResourceWalk", "即插即用 RT_PLUGPLAY")},
        {RT_VXD, "VXD RT_VXD"},
        {RT_ANICURSOR, QT_TRANSLATE_NOOP("ResourceWalk", "动画光标 RT_ANICURSOR")},
        {RT_ANIICON, QT_TRANSLATE_NOOP("ResourceWalk", "动画图标 RT_ANIICON")},
        {RT_HTML, "HTML RT_HTML"},
        {RT_MANIFEST, QT_TRANSLATE_NOOP("ResourceWalk", "清单 RT_MANIFEST")},
    };
    for (const auto& type : types) {
        if (type.id == typeNode.id)
            return QCoreApplication::translate("ResourceWalk", type.name);
    }
    // An ID not in the table prints as #ID like any other entry.
    return QStringLiteral("#%1").arg(typeNode.id);
}

QString resourceLanguageName(quint16 languageId)
{
    static const struct {
        quint16 id;
        const char* name;
    } languages[] = {
        {0x0000, QT_TRANSLATE_NOOP("ResourceWalk", "中性")},
        {0x0400, QT_TRANSLATE_NOOP("ResourceWalk", "进程默认")},
        {0x0800, QT_TRANSLATE_NOOP("ResourceWalk", "系统默认")},
        {0x0804, QT_TRANSLATE_NOOP("ResourceWalk", "中文(简体)")},
        {0x0404, QT_TRANSLATE_NOOP("ResourceWalk", "中文(繁体)")},
        {0x0C04, QT_TRANSLATE_NOOP("ResourceWalk", "中文(香港)")},
        {0x1004, QT_TRANSLATE_NOOP("ResourceWalk", "中文(新加坡)")},
        {0x0409, QT_TRANSLATE_NOOP("ResourceWalk", "英语(美国)")},
        {0x0809, QT_TRANSLATE_NOOP("ResourceWalk", "英语(英国)")},
        {0x0411, QT_TRANSLATE_NOOP("ResourceWalk", "日语")},
        {0x0412, QT_TRANSLATE_NOOP("ResourceWalk", "韩语")},
        {0x0407, QT_TRANSLATE_NOOP("ResourceWalk", "德语")},
        {0x040C, QT_TRANSLATE_NOOP("ResourceWalk", "法语")},
        {0x0410, QT_TRANSLATE_NOOP("ResourceWalk", "意大利语")},
        {0x0C0A, QT_TRANSLATE_NOOP("ResourceWalk", "西班牙语")},
        {0x0419, QT_TRANSLATE_NOOP("ResourceWalk", "俄语")},
        {0x0416, QT_TRANSLATE_NOOP("ResourceWalk", "葡萄牙语(巴西)")},
        {0x0816, QT_TRANSLATE_NOOP("ResourceWalk", "葡萄牙语")},
        {0x0413, QT_TRANSLATE_NOOP("ResourceWalk", "荷兰语")},
        {0x0415, QT_TRANSLATE_NOOP("ResourceWalk", "波兰语")},
        {0x041F, QT_TRANSLATE_NOOP("ResourceWalk", "土耳其语")},
    };
    // The number always shows as four hex digits, e.g. 0x0409, with a translated name appended
    // when the ID is listed.
    const QString number = QStringLiteral("0x%1").arg(languageId, 4, 16, QLatin1Char('0'));
    for (const auto& language : languages) {
        if (language.id == languageId)
            return number + QLatin1Char(' ') + QCoreApplication::translate("ResourceWalk", language.name);
    }
    return number;
}
