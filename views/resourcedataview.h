#pragma once

#include "treeview.h"

#include <memory>

struct ResourceWalk;

// The small tree above the resource directory: the fields of the pressed
// resource node as editable rows. The entry that leads to it (Name,
// OffsetToData), then the directory's six fields or the data entry's four.
class ResourceDataView : public TreeView {
    Q_OBJECT
public:
    explicit ResourceDataView(QWidget* parent = nullptr);

    // Shows node `node` of `walk` (-1 or no walk: nothing) and rebuilds.
    void showNode(std::shared_ptr<const ResourceWalk> walk, int node);
    int shownNode() const { return node; }

    FieldRowList* buildRows() override;

private:
    std::shared_ptr<const ResourceWalk> walk;
    int node = -1;
};
