#include "resourcedataview.h"

#include "headerfields.h"
#include "listreader.h"
#include "peimage.h"
#include "resourcewalk.h"

#include <QCoreApplication>

#include <utility>

namespace {

} // namespace

ResourceDataView::ResourceDataView(QWidget* parent) : TreeView(parent)
{
}

void ResourceDataView::showNode(std::shared_ptr<const ResourceWalk> newWalk, int newNode)
{
    walk = std::move(newWalk);
    node = walk && newNode >= 0 && newNode < walk->nodes.size() ? newNode : -1;
    rebuild();
}

FieldRowList* ResourceDataView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->fileBuffer || !walk || node < 0)
        return list;
    const ResourceNode& shown = walk->nodes[node];
    const QVector<int> path = walk->pathOf(node);

    for (const HeaderField& field : resourceEntryFields(*image, shown.entryOffset, path)) {
        FieldRow* row = createFieldRow(*image, field);
        if (field.id.endsWith(QLatin1String(".Name"))) {
            row->note = shown.named ? QStringLiteral("名称: %1").arg(resourceEntryName(shown))
                                    : QStringLiteral("ID: %1").arg(shown.id);
        } else {
            row->note = shown.kind == ResourceNode::Directory ? QStringLiteral("子目录的偏移(相对资源目录)")
                                                              : QStringLiteral("数据项的偏移(相对资源目录)");
        }
        list->append(row);
    }
    if (shown.offset == 0)
        return list;
    if (shown.kind == ResourceNode::Directory) {
        for (const HeaderField& field : resourceDirectoryFields(*image, shown.offset, path)) {
            FieldRow* row = createFieldRow(*image, field);
            if (field.id.endsWith(QLatin1String(".TimeDateStamp")))
                row->note = row->note.arg(PeImage::formatTimeStamp(quint32(readFieldValue(*image, field))));
            list->append(row);
        }
    } else {
        for (const HeaderField& field : resourceDataEntryFields(*image, shown.offset, path)) {
            FieldRow* row = createFieldRow(*image, field);
            if (field.id.endsWith(QLatin1String(".OffsetToData"))) {
                const quint32 offset = image->rvaToFoa(quint32(readFieldValue(*image, field)));
                row->note = row->note.arg(offset ? QStringLiteral("(偏移: %1 节: %2)")
                                                       .arg(offset, 0, 16)
                                                       .arg(ListReader(*image).sectionNameOfFoa(offset))
                                                 : QStringLiteral("(不在任何节中)"));
            }
            list->append(row);
        }
    }
    return list;
}
