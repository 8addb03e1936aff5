/*
 * Builds the DOS header page's rows, or an empty list when no image or DOS header is loaded.
 */
#include "dosview.h"
#include "debuglog.h"

#include "headerfields.h"
#include "headerrows.h"
#include "peimage.h"

DosView::DosView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* DosView::buildRows()
{
    // A missing DOS header also yields an empty list.
    if (!image || !image->dosHeader()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return headerFieldRows(*image, dosHeaderFields(*image));
}
