/*
 * Builds the file header page's rows, or an empty list when no image is loaded or it has no NT
 * headers.
 */
#include "fileheadview.h"
#include "debuglog.h"

#include "headerfields.h"
#include "headerrows.h"
#include "peimage.h"

FileHeadView::FileHeadView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* FileHeadView::buildRows()
{
    if (!image || !image->ntHeaders32()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    // One layout for PE32 and PE32+.
    return headerFieldRows(*image, fileHeaderFields(*image));
}
