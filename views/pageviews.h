#pragma once

struct PageEntry;
class QAbstractItemView;
class QWidget;
class TreeView;

// The widgets of each catalogue page by its window name: the view class of
// its tree and of the lists beside it. A page without a view class of its
// own shows its rows (RowsView). Named as the catalogue says, so PageSet
// finds them.
TreeView* makePageView(const PageEntry& page);
// The list a pressed row fills; null for a page without one.
QAbstractItemView* makeCompanionView(const PageEntry& page);
// The page's second tree (its long list) and the preview of a pressed row;
// null for a page without.
TreeView* makeListView(const PageEntry& page);
QWidget* makePreview(const PageEntry& page);
// A stack page "page_<window>" holding the page's tree and, under it, the
// list it fills, then its list view and preview where it has them.
QWidget* makePageWidget(const PageEntry& page);
