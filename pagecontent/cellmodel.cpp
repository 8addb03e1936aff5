/*
 * Wraps the lists of pages in item models that write each cell only when a view asks for it.
 * CellModel answers data(), setData(), flags() and headerData() by calling the hooks cellText(),
 * cellTips(), rangeOf() and editable() that a subclass supplies. It keeps two states of its own:
 * text a user typed into cells, and a watch on the buffer it was built from, which gates every
 * read of the image. ListModel fills in those hooks from a TextList it owns, as a flat table whose
 * size is fixed when it is made.
 */
#include "cellmodel.h"

#include "peimage.h"

// With no image, or an image without a buffer, builtFrom keeps a default watch; isLive() also
// needs a non-null image.
CellModel::CellModel(const PeImage* image, const QStringList& headers)
    : image(image), headers(headers), builtFrom(image && image->fileBuffer() ? image->watch() : BufferWatch())
{
}

ListReader& CellModel::reader() const
{
    // Made on the first call, so a model whose cells are never asked for builds no reader; mutable
    // lets const cell hooks create it.
    if (!listReader)
        listReader.reset(new ListReader(*image));
    return *listReader;
}

bool CellModel::isLive() const
{
    return image && builtFrom.isLive();
}

CellModel::Key CellModel::keyOf(const QModelIndex& index)
{
    // The row goes in the high 32 bits and the column in the low 32, so row 3, column 1 gives
    // 0x0000000300000001; the quint32 cast stops a row from sign-extending over the column bits.
    return {index.internalId(), (quint64(quint32(index.row())) << 32) | quint32(index.column())};
}

QVariant CellModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // Typed text is answered before the liveness check, so an edited cell still shows what was
        // typed after the buffer is replaced.
        const auto typedText = typed.constFind(keyOf(index));
        if (typedText != typed.constEnd())
            return *typedText;
        break;
    }
    // Tips go on past the switch, so they are only read while the model is live.
    case Qt::StatusTipRole:
    case Qt::ToolTipRole:
        break;
    // Answered here, not after the switch, because a range comes from rangeOf() and not from the
    // cell's text.
    case FileRangeRole: {
        FileRange range;
        return isLive() && rangeOf(index, &range) ? QVariant::fromValue(range) : QVariant();
    }
    default:
        return {};
    }
    // A replaced buffer gives empty cells, not stale reads, until the page makes a new model.
    if (!isLive())
        return {};
    if (role == Qt::StatusTipRole || role == Qt::ToolTipRole) {
        const CellTips tips = cellTips(index);
        const QString& tip = role == Qt::StatusTipRole ? tips.statusTip : tips.toolTip;
        // A null tip or text gives an invalid QVariant, which views take as having no value there.
        return tip.isNull() ? QVariant() : QVariant(tip);
    }
    const QString text = cellText(index);
    return text.isNull() ? QVariant() : QVariant(text);
}

bool CellModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // Kept for the model's whole life; nothing here clears it, so only a new model drops it.
    typed.insert(keyOf(index), value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags CellModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags fresh =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return editable(index) ? fresh : fresh & ~Qt::ItemIsEditable;
}

QVariant CellModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0 &&
        section < headers.size())
        return headers[section];
    // The base class answers everything else, including the vertical header's row numbers (section
    // + 1).
    return QAbstractItemModel::headerData(section, orientation, role);
}

// The base is built from list->image() and list->headers() before textList takes the list over;
// rows and columns read textList, so they must stay declared after it. A negative row count
// becomes 0.
ListModel::ListModel(std::unique_ptr<TextList> list)
    : CellModel(list->image(), list->headers()), textList(std::move(list)), rows(qMax(textList->rowCount(), 0)),
      columns(textList->columnCount())
{
}

ListModel::~ListModel() = default;

QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const
{
    // The list is flat: any valid parent, or a row or column outside the counts fixed at
    // construction, gives an invalid index.
    if (parent.isValid() || row < 0 || row >= rows || column < 0 || column >= columns)
        return {};
    return createIndex(row, column);
}

QModelIndex ListModel::parent(const QModelIndex& child) const
{
    Q_UNUSED(child);
    return {};
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows;
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

bool ListModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rows > 0;
}

QString ListModel::cellText(const QModelIndex& index) const
{
    return textList->text(index.row(), index.column());
}

CellTips ListModel::cellTips(const QModelIndex& index) const
{
    return textList->tips(index.row(), index.column());
}

bool ListModel::rangeOf(const QModelIndex& index, FileRange* range) const
{
    // A range belongs to the whole row, so the column is ignored.
    return textList->range(index.row(), range);
}

bool ListModel::editable(const QModelIndex& index) const
{
    return textList->editable(index.row(), index.column());
}
