#include "exportview.h"

#include "headerrows.h"
#include "peimage.h"

#include <QDebug>

ExportView::ExportView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* ExportView::buildRows()
{
    if (!image) {
        qDebug() << "未初始化";
        return new FieldRowList;
    }
    return exportDirectoryRows(*image);
}
