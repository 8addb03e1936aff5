#include "fileheadview.h"

#include "headerfields.h"
#include "peimage.h"

#include <QDebug>

FileHeadView::FileHeadView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* FileHeadView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->ntHeaders32) {
        qDebug() << "未初始化";
        return list;
    }
    // One layout for PE32 and PE32+.
    for (const HeaderField& field : fileHeaderFields(*image))
        list->append(createFieldRow(*image, field));
    return list;
}
