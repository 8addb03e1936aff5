#include "peinfoview.h"
#include "debuglog.h"

#include "headerrows.h"
#include "peimage.h"

#include <QStandardItemModel>

PeInfoView::PeInfoView(QWidget* parent) : TreeView(parent)
{
}

// A read-only summary: no label and no write-back, so neither pressed nor
// dataChanged is connected, and the note column is dropped.
QStandardItemModel* PeInfoView::buildModel(FieldRowList* rowList)
{
    QStandardItemModel* result = fieldModel(rowList);
    result->setColumnCount(2);
    return result;
}

FieldRowList* PeInfoView::buildRows()
{
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    return summaryRows(*image);
}
