/*
 * Shows the resource directory as a nested tree built from one resource walk. buildRows runs the
 * walk and keeps it as a shared pointer, so the field tree and preview can hold the same walk.
 * buildModel puts each node's row under its parent's item and stores the node index in column 0.
 * Pressing a row hands that node to the field tree (a ResourceDataView) and to the preview. The
 * pressed node's path is kept, so after a refresh refillCompanion looks the same place up in the
 * new walk.
 */
#include "resourcedirview.h"
#include "debuglog.h"

#include "peimage.h"
#include "resourcedataview.h"
#include "resourcepreview.h"
#include "resourcerows.h"
#include "resourcewalk.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace {

// Stored on the name cell so that rowAt and showLabel can map a nested index back to node and row
// i.
constexpr int kNodeRole = Qt::UserRole + 1;

} // namespace

ResourceDirView::ResourceDirView(QWidget* parent) : TreeView(parent)
{
}

void ResourceDirView::setCompanionView(QAbstractItemView* view)
{
    // qobject_cast gives null for any other view, and every use of fields checks for null.
    fields = qobject_cast<ResourceDataView*>(view);
}

void ResourceDirView::setPreview(ResourcePreview* newPreview)
{
    preview = newPreview;
}

void ResourceDirView::clearData()
{
    TreeView::clearData();
    walk.reset();
    // The field tree follows this page's image: the one it had may be gone.
    if (fields) {
        fields->setImage(image, statusLabel);
        fields->showNode(nullptr, -1);
    }
    if (preview)
        preview->clear();
}

FieldRowList* ResourceDirView::buildRows()
{
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    // Each build makes a new walk; a walk the field tree still holds stays alive through its
    // shared pointer until it is replaced.
    auto fresh = std::make_shared<ResourceWalk>(walkResources(*image));
    walk = fresh;
    return resourceRows(*image, *fresh);
}

QStandardItemModel* ResourceDirView::buildModel(FieldRowList* rowList)
{
    auto* result = new QStandardItemModel;
    setHeaderLabels(result, {tr("资源"), tr("偏移"), tr("说明")});
    if (!rowList || !walk)
        return result;
    // Row i is node i; the notices follow the nodes.
    QVector<QStandardItem*> items(walk->nodes.size(), nullptr);
    for (int i = 0; i < rowList->size(); ++i) {
        const FieldRow* row = rowList->at(i);
        if (row->notice) {
            result->appendRow(noticeCells(row->name));
            continue;
        }
        // A non-notice row past the last node has no node to nest under and is dropped.
        if (i >= walk->nodes.size())
            continue;
        auto* name = new QStandardItem(row->name);
        name->setData(i, kNodeRole);
        name->setData(row->note, Qt::StatusTipRole);
        const QList<QStandardItem*> cells{name, new QStandardItem(row->valueText), new QStandardItem(row->note)};
        const int parent = walk->nodes[i].parent;
        if (parent >= 0 && items[parent])
            items[parent]->appendRow(cells);
        else
            result->appendRow(cells);
        items[i] = name;
    }
    return result;
}

void ResourceDirView::afterRebuild()
{
    // The types at a glance, their names whole.
    if (model && walk && !walk->nodes.isEmpty()) {
        // Row 0 at the top is the root, so expanding it shows the types.
        expand(model->index(0, 0));
        // Wide enough for the labels down to the languages; measured here
        // because a page built while hidden has no layout to measure.
        int width = 0;
        // Rows past the nodes are notices.
        const int measured = qMin(qMin(rows ? rows->size() : 0, int(walk->nodes.size())), 4096);
        for (int i = 0; i < measured; ++i) {
            const int depth = walk->nodes[i].depth;
            width = qMax(width, fontMetrics().horizontalAdvance(rows->at(i)->name) + indentation() * (depth + 1));
        }
        if (header()->count() > 0)
            header()->setSectionResizeMode(0, QHeaderView::Interactive);
        // A 16 pixel margin, at most 480 pixels, e.g. a 300 pixel label gives 316.
        setColumnWidth(0, qMin(width + 16, 480));
    }
    if (fields) {
        fields->setImage(image, statusLabel);
        // The field tree gets the new walk but no node, and nodeShown goes false, so companionRow
        // reports nothing pressed.
        fields->showNode(walk, -1);
    }
    if (preview)
        preview->clear();
    nodeShown = false;
}

FieldRow* ResourceDirView::rowAt(const QModelIndex& index) const
{
    if (!rows || !index.isValid())
        return nullptr;
    // The node role lives only in column 0, so a press in any column is read through its column-0
    // sibling.
    const QVariant node = index.sibling(index.row(), 0).data(kNodeRole);
    if (!node.isValid() || node.toInt() < 0 || node.toInt() >= rows->size())
        return nullptr;
    return rows->at(node.toInt());
}

QModelIndex ResourceDirView::indexOfNode(int node) const
{
    if (!model || !walk || node < 0 || node >= walk->nodes.size())
        return {};
    QVector<int> chain;
    // Builds the chain root first, e.g. node 7 with parent 3 under root 0 gives [0, 3, 7].
    for (int at = node; at >= 0; at = walk->nodes[at].parent)
        chain.prepend(at);
    QModelIndex index;
    for (const int at : chain) {
        // A node's row among its siblings is its place among the children
        // the walk reached.
        const int parent = walk->nodes[at].parent;
        // The root is top-level row 0; any other node is its place in its parent's children, e.g.
        // 7 in children [4, 7, 9] is row 1.
        const int row = parent < 0 ? 0 : int(walk->nodes[parent].children.indexOf(at));
        index = model->index(row, 0, index);
        if (!index.isValid())
            return {};
    }
    return index;
}

void ResourceDirView::showLabel(QModelIndex index)
{
    TreeView::showLabel(index);
    const QVariant node = index.sibling(index.row(), 0).data(kNodeRole);
    // The companions are updated only while rows are live.
    if (node.isValid() && rowsAreLive())
        showNode(node.toInt());
}

void ResourceDirView::showNode(int node)
{
    if (!walk || node < 0 || node >= walk->nodes.size())
        return;
    // The path, not the index, is kept so a refresh can find the same node in a new walk.
    shownPath = walk->pathOf(node);
    nodeShown = true;
    if (fields) {
        fields->setImage(image, statusLabel);
        fields->showNode(walk, node);
    }
    if (preview && image)
        preview->showResource(*image, *walk, node);
}

int ResourceDirView::companionRow() const
{
    // 0 only signals that a node is shown; refillCompanion ignores the row and uses shownPath.
    return nodeShown ? 0 : -1;
}

void ResourceDirView::refillCompanion(int row)
{
    Q_UNUSED(row);
    if (!walk)
        return;
    // An out-of-range result from nodeAt is turned away by showNode's bounds check.
    showNode(walk->nodeAt(shownPath));
}
