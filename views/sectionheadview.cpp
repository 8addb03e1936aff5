#include "sectionheadview.h"
#include "debuglog.h"

#include "cellmodel.h"
#include "headerfields.h"
#include "headerrows.h"
#include "peimage.h"
#include "sectionlist.h"

#include <QLabel>

namespace {

bool isBlankRow(int row)
{
    return row % sectionRowsPerEntry >= sectionFieldRows;
}

} // namespace

SectionHeadView::SectionHeadView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* SectionHeadView::buildRows()
{
    // The model makes the rows when they are asked for.
    if (!image || !image->sectionHeaders())
        qCDebug(qvDebug) << "未初始化";
    return new FieldRowList;
}

QAbstractItemModel* SectionHeadView::buildModel(FieldRowList* rowList)
{
    Q_UNUSED(rowList);
    const PeImage* shown = image && image->sectionHeaders() ? image : nullptr;
    return new ListModel(std::unique_ptr<TextList>(new SectionList(shown)));
}

FieldRow* SectionHeadView::rowAt(const QModelIndex& index) const
{
    const auto* shown = qobject_cast<const ListModel*>(model);
    if (!shown || !index.isValid() || index.parent().isValid() || index.model() != shown)
        return nullptr;
    const auto& sections = static_cast<const SectionList&>(shown->list());
    // Once the buffer is gone the row is not made from it: the callers stop
    // at their stale check with what the row is, not what it holds.
    return shown->isLive() ? sections.fieldRow(index.row()) : sections.shapeOfRow(index.row());
}

QString SectionHeadView::editorText(const QModelIndex& index) const
{
    return index.row() % sectionRowsPerEntry == 0 ? QString() : TreeView::editorText(index);
}

void SectionHeadView::showLabel(QModelIndex index)
{
    qCDebug(qvDebug) << "节表 label";
    if (!statusLabel)
        return;
    if (isBlankRow(index.row())) {
        statusLabel->clear();
        return;
    }
    FieldRow* row = rowAt(index);
    if (!row)
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    statusLabel->setText(tr("%1字节   偏移: %2   %3行")
                             .arg(row->size)
                             .arg(qMax<qint64>(image->offsetOf(row->data), 0), 0, 16)
                             .arg(index.row()));
}

void SectionHeadView::ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles)
{
    Q_UNUSED(bottomRight);
    Q_UNUSED(roles);
    qCDebug(qvDebug) << "节表changedata";
    if (topLeft.column() != 1)
        return;
    FieldRow* row = rowAt(topLeft);
    if (!row)
        return;
    if (topLeft.row() % sectionRowsPerEntry != 0) {
        writeEditedValue(topLeft, row);
        return;
    }

    qCDebug(qvDebug) << "修改name";
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    if (!image->contains(row->data, IMAGE_SIZEOF_SHORT_NAME))
        return;
    // The whole cell text is the new name, cut or zero-padded to 8 bytes.
    writeRow(row, encodeSectionName(topLeft.data(Qt::DisplayRole).toString()));
}
