/*
 * Turns a resource walk into page rows. resourceRows makes one row per walked node, with nodeLabel
 * giving its first column and nodeNote its remark. resourceNodeFieldRows expands a single node
 * into the header fields of the entry that leads to it and of the directory or data entry it
 * points at. Both functions read the image's buffer as it is when they are called, and give an
 * empty list when there is no buffer.
 */
#include "resourcerows.h"

#include "headerfields.h"
#include "listreader.h"
#include "peimage.h"
#include "resourcewalk.h"
#include "truncatedrow.h"
#include "valuetext.h"
#include <QCoreApplication>

namespace {

// The label depends on the node's place in the tree: the root has no parent, depth 1 is the type
// level, and an unnamed node at depth 3 is a language ID. Every other node, named or numbered,
// shows its entry name.
QString nodeLabel(const ResourceWalk& walk, const ResourceNode& node)
{
    if (node.parent < 0)
        return QCoreApplication::translate("ResourceRows", "资源目录");
    if (node.depth == 1)
        return resourceTypeName(node);
    // A named node at depth 3 is not a language and falls through to its name.
    if (node.depth == 3 && !node.named)
        return QCoreApplication::translate("ResourceRows", "语言 ") + resourceLanguageName(node.id);
    Q_UNUSED(walk);
    return resourceEntryName(node);
}

// The pieces are joined with three spaces: first a directory's declared entry count or a sound
// data entry's size and RVA, then the problem that stopped the walk, any declared entries it did
// not reach, a cut child list and a cut name.
QString nodeNote(const ResourceNode& node)
{
    QStringList parts;
    if (node.kind == ResourceNode::Directory) {
        // A directory that lies outside the file gets no entry count, only the outside-file remark
        // below.
        if (node.problem != ResourceNode::OutsideFile)
            parts << QCoreApplication::translate("ResourceRows", "%1项").arg(node.declaredEntries);
    } else if (node.problem == ResourceNode::None) {
        // The size in both bases, each marked, beside the hexadecimal RVA.
        parts << QCoreApplication::translate("ResourceRows", "大小: 0x%1 (%2字节)  RVA: 0x%3")
                     .arg(node.dataSize, 0, 16)
                     .arg(node.dataSize)
                     .arg(node.dataRva, 0, 16);
    }
    switch (node.problem) {
    case ResourceNode::Loop:
        parts << QCoreApplication::translate("ResourceRows", "循环: 指向上级目录，不再展开");
        break;
    case ResourceNode::TooDeep:
        parts << QCoreApplication::translate("ResourceRows", "层次过深，不再展开");
        break;
    case ResourceNode::OutsideFile:
        parts << QCoreApplication::translate("ResourceRows", "不在文件中");
        break;
    case ResourceNode::None:
        break;
    }
    // This counts entries the directory declares but the walk did not reach, only when no problem
    // or cut explains the gap. For example, 5 declared and 3 children gives 2. When the children
    // were cut at the limit, the cut notice is added instead.
    if (node.kind == ResourceNode::Directory && node.problem == ResourceNode::None &&
        node.children.size() < node.declaredEntries && !node.childrenCut)
        parts << QCoreApplication::translate("ResourceRows", "%1项不在文件中")
                     .arg(node.declaredEntries - node.children.size());
    if (node.childrenCut)
        parts << truncatedRowText();
    if (node.nameCut)
        parts << QCoreApplication::translate("ResourceRows", "名称不完整");
    return parts.join(QStringLiteral("   "));
}

} // namespace

// This form walks the resources itself, and skips the walk when there is no buffer.
FieldRowList* resourceRows(const PeImage& image)
{
    if (!image.fileBuffer())
        return new FieldRowList;
    return resourceRows(image, walkResources(image));
}

FieldRowList* resourceRows(const PeImage& image, const ResourceWalk& walk)
{
    auto* list = new FieldRowList;
    // The check is repeated because this form can be called with a walk made elsewhere.
    if (!image.fileBuffer())
        return list;
    if (!walk.present) {
        list->append(makeNotice(QCoreApplication::translate("ResourceRows", "无资源表")));
        return list;
    }
    for (const ResourceNode& node : walk.nodes) {
        const bool isRoot = node.parent < 0;
        // The root's row stands for its IMAGE_RESOURCE_DIRECTORY at node.offset. Any other node's
        // row stands for the 8-byte entry in its parent that leads to it, at entryOffset.
        const quint64 structure = isRoot ? node.offset : node.entryOffset;
        const int size = isRoot ? int(sizeof(IMAGE_RESOURCE_DIRECTORY)) : int(sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY));
        // An offset of 0 means the node has no structure in the file, so it shows "-", and a zero
        // structure offset passes no bytes.
        const QString offsetText = node.offset ? fieldValueText(node.offset, 4) : QStringLiteral("-");
        FieldRow* row =
            makeRow(nodeLabel(walk, node), offsetText, size,
                    structure ? image.bytesAt(structure, quint64(size)) : nullptr, nodeNote(node), node.offset);
        row->depth = node.depth;
        list->append(row);
    }
    // The notice comes after every node row, so node indexes and row indexes stay equal.
    if (walk.truncated)
        list->append(makeNotice(truncatedRowText()));
    return list;
}

FieldRowList* resourceNodeFieldRows(const PeImage& image, const ResourceWalk& walk, int node)
{
    auto* list = new FieldRowList;
    // An index outside the walk gives an empty list rather than reading past the node vector.
    if (!image.fileBuffer() || node < 0 || node >= walk.nodes.size())
        return list;
    const ResourceNode& shown = walk.nodes[node];
    const QVector<int> path = walk.pathOf(node);

    for (const HeaderField& field : resourceEntryFields(image, shown.entryOffset, path)) {
        FieldRow* row = makeFieldRow(image, field);
        // For the Name field, the note shows the name or the ID in decimal and hex: ID 16 gives
        // "ID: 16 (0x10)". Every other entry field is noted as an offset to a subdirectory or a
        // data entry.
        if (field.id.endsWith(QLatin1String(".Name"))) {
            row->note = shown.named
                            ? QCoreApplication::translate("ResourceRows", "名称: %1").arg(resourceEntryName(shown))
                            : QStringLiteral("ID: %1 (0x%2)").arg(shown.id).arg(shown.id, 0, 16);
        } else {
            row->note = shown.kind == ResourceNode::Directory
                            ? QCoreApplication::translate("ResourceRows", "子目录的偏移(相对资源目录)")
                            : QCoreApplication::translate("ResourceRows", "数据项的偏移(相对资源目录)");
        }
        list->append(row);
    }
    // With no structure in the file, only the entry's own fields are listed.
    if (shown.offset == 0)
        return list;
    if (shown.kind == ResourceNode::Directory) {
        for (const HeaderField& field : resourceDirectoryFields(image, shown.offset, path)) {
            FieldRow* row = makeFieldRow(image, field);
            if (field.id.endsWith(QLatin1String(".TimeDateStamp")))
                row->note = row->note.arg(PeImage::formatTimeStamp(quint32(readFieldValue(image, field))));
            list->append(row);
        }
    } else {
        for (const HeaderField& field : resourceDataEntryFields(image, shown.offset, path)) {
            FieldRow* row = makeFieldRow(image, field);
            if (field.id.endsWith(QLatin1String(".OffsetToData"))) {
                // The data entry's OffsetToData is an RVA. It is mapped to a file offset, and the
                // note gives that offset and its section, or says no section holds it when the
                // mapping gives 0.
                const quint32 offset = image.rvaToFoa(quint32(readFieldValue(image, field)));
                row->note = row->note.arg(offset ? QCoreApplication::translate("ResourceRows", "(偏移: %1 节: %2)")
                                                       .arg(offset, 0, 16)
                                                       .arg(ListReader(image).sectionNameOfFoa(offset))
                                                 : QCoreApplication::translate("ResourceRows", "(不在任何节中)"));
            }
            list->append(row);
        }
    }
    return list;
}
