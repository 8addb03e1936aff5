#pragma once

#include "fieldrow.h"

class PeImage;
struct ResourceWalk;

// The resource directory page: one row per node of the walk, in its order
// (the root, then depth first in entry order), at the node's depth: the root
// "资源目录", the types ("图标 RT_ICON"), the names or IDs and the
// languages, each with the file offset of its structure ("-" for none) and a
// note (entry count, data size, and whatever kept the walk from going on: a
// loop, the depth limit, a structure outside the file). Row i is node i; the
// notices (no resource table, a cut walk) come after the nodes.
FieldRowList* resourceRows(const PeImage& image);
FieldRowList* resourceRows(const PeImage& image, const ResourceWalk& walk);

// The fields of node `node` of `walk`, as the tree above the page shows them
// when the node is pressed: the entry that leads to it (Name, OffsetToData),
// then the directory's six fields or the data entry's four. Empty for no
// node.
FieldRowList* resourceNodeFieldRows(const PeImage& image, const ResourceWalk& walk, int node);
