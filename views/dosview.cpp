#include "dosview.h"

#include "headerfields.h"
#include "peimage.h"

#include <QDebug>

DosView::DosView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* DosView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->dosHeader) {
        qDebug() << "未初始化";
        return list;
    }
    for (const HeaderField& field : dosHeaderFields(*image))
        list->append(createFieldRow(*image, field));
    return list;
}
