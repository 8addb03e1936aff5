#include "resourcedirview.h"

ResourceDirView::ResourceDirView(QWidget* parent) : TreeView(parent)
{
}

// The resource page shows no content: no rows, no model, no connections.
void ResourceDirView::rebuild()
{
}

FieldRowList* ResourceDirView::buildRows()
{
    return nullptr;
}
