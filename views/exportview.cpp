/*
 * Builds the export directory page's rows, or an empty list when no image is loaded.
 */
#include "exportview.h"
#include "debuglog.h"

#include "headerrows.h"
#include "peimage.h"

ExportView::ExportView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* ExportView::buildRows()
{
    if (!image) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return exportDirectoryRows(*image);
}
