#include "dosview.h"

#include "headerfields.h"
#include "headerrows.h"
#include "peimage.h"

#include <QDebug>

DosView::DosView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* DosView::buildRows()
{
    if (!image || !image->dosHeader) {
        qDebug() << "未初始化";
        return new FieldRowList;
    }
    return headerFieldRows(*image, dosHeaderFields(*image));
}
