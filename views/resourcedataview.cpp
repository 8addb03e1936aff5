/*
 * Shows the field rows of one resource node; showNode keeps the shared walk and a bounds-checked
 * node index, then rebuild asks buildRows for that node's rows.
 */
#include "resourcedataview.h"

#include "peimage.h"
#include "resourcerows.h"
#include "resourcewalk.h"

#include <utility>

ResourceDataView::ResourceDataView(QWidget* parent) : TreeView(parent)
{
}

void ResourceDataView::showNode(std::shared_ptr<const ResourceWalk> newWalk, int newNode)
{
    walk = std::move(newWalk);
    // An index outside the walk, or no walk, becomes -1, which buildRows answers with no rows.
    node = walk && newNode >= 0 && newNode < walk->nodes.size() ? newNode : -1;
    rebuild();
}

FieldRowList* ResourceDataView::buildRows()
{
    if (!image || !walk || node < 0)
        return new FieldRowList;
    return resourceNodeFieldRows(*image, *walk, node);
}
