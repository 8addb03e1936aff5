#include "fileheadview.h"

#include "headerfields.h"
#include "headerrows.h"
#include "peimage.h"

#include <QDebug>

FileHeadView::FileHeadView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* FileHeadView::buildRows()
{
    if (!image || !image->ntHeaders32) {
        qDebug() << "未初始化";
        return new FieldRowList;
    }
    // One layout for PE32 and PE32+.
    return headerFieldRows(*image, fileHeaderFields(*image));
}
