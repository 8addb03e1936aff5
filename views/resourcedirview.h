#pragma once

#include "treeview.h"

#include <memory>

class ResourceDataView;
class ResourcePreview;
struct ResourceWalk;

// The resource directory as a tree: the root, the types (named "图标
// RT_ICON", ...), the names or IDs and the languages, each with the file
// offset of its structure and a note (entry count, data size, and whatever
// kept the walk from going on: a loop, the depth limit, a structure outside
// the file). Pressing a node shows its fields in the tree above and its
// content in the preview beside.
class ResourceDirView : public TreeView {
    Q_OBJECT
public:
    explicit ResourceDirView(QWidget* parent = nullptr);

    // The field tree above (a ResourceDataView); the preview is set apart.
    void setCompanionView(QAbstractItemView* view) override;
    void setPreview(ResourcePreview* preview);

    void clearData() override;
    FieldRowList* buildRows() override;
    QStandardItemModel* buildModel(FieldRowList* rowList) override;

    // The walk the tree was built from.
    std::shared_ptr<const ResourceWalk> shownWalk() const { return walk; }
    // The model index of node `node`, or an invalid one.
    QModelIndex indexOfNode(int node) const;

public slots:
    void showLabel(QModelIndex index) override;

protected:
    bool writesBack() const override { return false; }
    int companionRow() const override;
    void refillCompanion(int row) override;
    void afterRebuild() override;
    FieldRow* rowAt(const QModelIndex& index) const override;

private:
    void showNode(int node);

    std::shared_ptr<const ResourceWalk> walk;
    ResourceDataView* fields = nullptr;
    ResourcePreview* preview = nullptr;
    // The pressed node's place (ResourceWalk::pathOf), kept across a
    // refresh; empty with nothing pressed.
    QVector<int> shownPath;
    bool nodeShown = false;
};
