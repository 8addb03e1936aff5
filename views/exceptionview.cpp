#include "exceptionview.h"
#include "debuglog.h"

#include "exceptionlistmodel.h"
#include "peimage.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include <memory>

ExceptionView::ExceptionView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* ExceptionView::buildRows()
{
    walk = ExceptionWalk();
    trailingRows.clear();
    if (!image || !image->fileBuffer()) {
        qCDebug(qvDebug) << "未初始化";
        return new FieldRowList;
    }
    ExceptionPage page = exceptionPage(*image);
    walk = std::move(page.walk);
    trailingRows = std::move(page.trailingRows);
    return page.fields;
}

QAbstractItemModel* ExceptionView::buildModel(FieldRowList* rowList)
{
    if (!image)
        return fieldModel(rowList);
    ExceptionWalk shown = std::move(walk);
    walk = ExceptionWalk();
    functions = new ExceptionListModel(image, rowList, std::move(shown), trailingRows);
    return functions;
}

void ExceptionView::clearData()
{
    TreeView::clearData();
    functions = nullptr;
}

FieldRow* ExceptionView::rowAt(const QModelIndex& index) const
{
    if (!functions || !index.isValid() || index.parent().isValid() || index.row() < functions->firstFunctionRow())
        return TreeView::rowAt(index);
    return functions->functionRow(index.row() - functions->firstFunctionRow());
}

void ExceptionView::afterRebuild()
{
    // A function's note is the widest text: the name and value columns keep
    // room for "函数 262143" and an 8-byte value with its prefix, and leave
    // the note the rest. An empty tree has no sections, and QHeaderView does
    // not check.
    if (header()->count() < 3)
        return;
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setSectionResizeMode(1, QHeaderView::Interactive);
    header()->setSectionResizeMode(2, QHeaderView::Stretch);
    header()->resizeSection(0, 170);
    header()->resizeSection(1, 170);
}
