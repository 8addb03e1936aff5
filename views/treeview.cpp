/*
 * Implements the steps every page shares. rebuild() drops the old rows and model, asks the page
 * for new ones, shows the model and wires edit, press and menu signals; refresh() wraps that
 * rebuild and puts back the scroll position, the current cell and the expanded rows. Each set of
 * rows is tied to the buffer watch taken in clearData, and every read of a row's bytes or write
 * through writeRow first checks rowsAreLive(). Committed value cells reach ChangeData through
 * dataChanged, are parsed at the row's width and written through the image's writeBytes.
 */
#include "treeview.h"
#include "debuglog.h"

#include "headerfields.h"
#include "peimage.h"
#include "valuetext.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cstring>

namespace {

// Opens a value cell's editor with the text the view chooses for it.
class FieldEditDelegate : public QStyledItemDelegate {
public:
    explicit FieldEditDelegate(TreeView* view) : QStyledItemDelegate(view), view(view) {}

    // A null text from editorText means the view has no preference, so the default editor data is
    // used; an editor that is not a QLineEdit also falls back.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = view->editorText(index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (text.isNull() || !line) {
            QStyledItemDelegate::setEditorData(editor, index);
            return;
        }
        line->setText(text);
    }

private:
    TreeView* view;
};

} // namespace

TreeView::TreeView(QWidget* parent) : QTreeView(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MouseTracking);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    header()->setDefaultAlignment(Qt::AlignCenter);
    // A long note loses its end, never the middle of what it says.
    setTextElideMode(Qt::ElideRight);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Fetched once and kept for slotCopy.
    clipboard = QGuiApplication::clipboard();
    // The delegate's parent is this view, so it is freed with the view.
    setItemDelegate(new FieldEditDelegate(this));
}

QString TreeView::editorText(const QModelIndex& index) const
{
    // Only the value column with the decimal display on gets its own opening text: a 4-byte field
    // holding 0x1000, shown as 4096, opens as "0x1000".
    if (!valueStyle().decimal || index.column() != 1)
        return QString();
    const FieldRow* row = rowAt(index);
    // A zero-size row or one over 8 bytes holds no single 64-bit number, and a stale buffer must
    // not be read; all of these open with the cell text.
    if (!row || row->size <= 0 || row->size > 8 || !rowsAreLive())
        return QString();
    return QStringLiteral("0x%1").arg(readField(row->data, row->size), 0, 16);
}

TreeView::~TreeView()
{
    // The derived part is gone by now: only the base's own data is released.
    // The image may already be gone too (a rejected open frees it), so it is
    // not looked at again.
    image = nullptr;
    // With image cleared, watchCurrentBuffer inside clearData stores a default watch instead of
    // touching the image.
    TreeView::clearData();
}

// Only stores the pointers; nothing is rebuilt until rebuild() or refresh(), so rows built earlier
// keep the watch of the buffer they came from.
void TreeView::setImage(PeImage* newImage, QLabel* label)
{
    image = newImage;
    statusLabel = label;
}

void TreeView::setUpCompanionTable(QTableView* table)
{
    table->setFocusPolicy(Qt::NoFocus);
    table->setAttribute(Qt::WA_MouseTracking);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setHighlightSections(false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Its cells list what the page read; none of them is written back.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TreeView::setUpReadOnlyList(QTableView* table)
{
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
}

void TreeView::setHeaderLabels(QStandardItemModel* target, const QStringList& labels)
{
    // The column count comes first because QStandardItemModel refuses header data for a section
    // that does not exist yet; it also drops columns beyond the labels.
    target->setColumnCount(labels.size());
    for (int column = 0; column < labels.size(); ++column)
        target->setHeaderData(column, Qt::Horizontal, labels[column], Qt::EditRole);
}

void TreeView::deleteModel(QAbstractItemView* view, QAbstractItemModel* doomed)
{
    // Taken before the delete: once the model is destroyed the view switches to its empty model,
    // and the comparison would no longer match.
    const bool shown = view && doomed && view->model() == doomed;
    delete doomed;
    if (!shown)
        return;
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        tree->header()->reset();
    } else if (auto* table = qobject_cast<QTableView*>(view)) {
        table->horizontalHeader()->reset();
        table->verticalHeader()->reset();
    }
}

void TreeView::clearData()
{
    // The new watch is taken before anything is built, so the rows the next buildRows makes are
    // tied to the buffer current now.
    watchCurrentBuffer();
    if (model) {
        // deleteModel resets the headers at once because this view may still be showing the model.
        deleteModel(this, model);
        model = nullptr;
        qCDebug(qvDebug) << "析构Model ListData";
    }
    if (rows) {
        // The list owns its rows: each is deleted before the list itself.
        qDeleteAll(*rows);
        delete rows;
        rows = nullptr;
    }
}

void TreeView::rebuild()
{
    clearData();
    // Rows come first because buildModel receives them; a page whose model reads on demand may
    // return an empty list here.
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    // A page that writes nothing back offers no editor at all.
    setEditTriggers(writesBack() ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 : QAbstractItemView::NoEditTriggers);
    // Connected on every rebuild because each rebuild makes a new model, and the old model's
    // connection went with its deletion.
    if (writesBack())
        connectDataChanged(model);
    // These two connect this view to itself and so must not stack up across rebuilds; each guards
    // against a second connection.
    if (reportsPresses())
        connectPressed();
    connectContextMenu();
    // For three columns with the header hidden, columns 0 and 1 fit their contents and column 2
    // stretches; with the header shown nothing changes.
    fitFieldColumns();
    afterRebuild();
}

void TreeView::fitFieldColumns()
{
    // A field page (name, value and note, or name and value; no header)
    // shows its names and values whole; the last column takes what is left
    // and a note is cut at its end. Pages with a header are lists and size
    // their own columns.
    const int columns = model ? model->columnCount() : 0;
    if (!isHeaderHidden() || columns < 2)
        return;
    header()->setStretchLastSection(true);
    for (int column = 0; column + 1 < columns; ++column)
        header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(columns - 1, QHeaderView::Stretch);
}

namespace {

// A row's place as the positions from the top level down, which survives a
// rebuild that makes the same rows again.
QVector<int> rowPath(QModelIndex index)
{
    // Walking up through the parents and prepending gives root-first order: the second child of
    // top-level row 3 gives [3, 1].
    QVector<int> path;
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

QModelIndex indexAtPath(const QAbstractItemModel* model, const QVector<int>& path, int column = 0)
{
    QModelIndex index;
    for (int i = 0; i < path.size(); ++i) {
        // Parents are reached through column 0, where children hang, and only the last step takes
        // the requested column. A position missing after the rebuild ends the walk with an invalid
        // index.
        index = model->index(path[i], i + 1 == path.size() ? column : 0, index);
        if (!index.isValid())
            return {};
    }
    return index;
}

} // namespace

void TreeView::refresh()
{
    // Everything is read before rebuild(), which deletes the model and with it every index taken
    // from it; only paths and plain numbers survive.
    const int scroll = verticalScrollBar()->value();
    const QModelIndex current = currentIndex();
    const QVector<int> currentPath = rowPath(current);
    const int currentColumn = current.column();
    // Expanded rows, parents before their children. A row stays expanded
    // under a collapsed parent and shows so when the parent opens again.
    QVector<QVector<int>> expanded;
    QVector<QModelIndex> pending;
    // Breadth first over every row with children, including those under collapsed parents, so an
    // expansion nested under a closed row is remembered; parents are queued before their children.
    for (int row = 0; model && row < model->rowCount(); ++row)
        pending << model->index(row, 0);
    for (int next = 0; next < pending.size(); ++next) {
        const QModelIndex index = pending[next];
        if (!model->hasChildren(index))
            continue;
        if (isExpanded(index))
            expanded << rowPath(index);
        for (int row = 0; row < model->rowCount(index); ++row)
            pending << model->index(row, 0, index);
    }
    const int companion = companionRow();

    rebuild();
    if (!model)
        return;
    for (const QVector<int>& path : expanded) {
        const QModelIndex index = indexAtPath(model, path);
        if (index.isValid())
            expand(index);
    }
    const QModelIndex restored = currentPath.isEmpty() ? QModelIndex() : indexAtPath(model, currentPath, currentColumn);
    if (restored.isValid())
        setCurrentIndex(restored);
    if (companion >= 0)
        refillCompanion(companion);
    // The layout is done now so the scroll bar has its full range before the old value is set;
    // otherwise the value would be clamped to an empty range.
    doItemsLayout();
    verticalScrollBar()->setValue(scroll);
}

void TreeView::setCompanionView(QAbstractItemView* view)
{
    Q_UNUSED(view);
}

bool TreeView::fileRange(const QModelIndex& index, FileRange* range) const
{
    // Both a listed range and a field offset are read from the buffer, so a stale page answers
    // false before either.
    if (!index.isValid() || !rowsAreLive())
        return false;
    // A list's own range, when it gives one, wins over the field's bytes.
    if (listedRange(index, range))
        return true;
    const FieldRow* row = rowAt(index);
    // A null pointer, a size of zero or less, or a negative offset all mean the row stands for no
    // bytes.
    const qint64 offset = row && row->data && row->size > 0 ? image->offsetOf(row->data) : -1;
    if (offset < 0)
        return false;
    *range = {quint64(offset), quint64(row->size)};
    return true;
}

void TreeView::watchCurrentBuffer()
{
    // A watch is taken only when a buffer exists; otherwise a default BufferWatch is stored.
    builtFrom = image && image->fileBuffer() ? image->watch() : BufferWatch();
}

bool TreeView::rowsAreLive() const
{
    // The image is checked too, because the destructor clears it and a view never given an image
    // has none.
    return image && builtFrom.isLive();
}

void TreeView::connectDataChanged(QObject* dataModel)
{
    // Only item models carry dataChanged; any other object is skipped without a connection.
    if (auto* itemModel = qobject_cast<QAbstractItemModel*>(dataModel))
        connect(itemModel, &QAbstractItemModel::dataChanged, this, &TreeView::ChangeData);
}

// Qt::UniqueConnection makes a repeated connect fail instead of adding a second slot call on every
// rebuild; the failure is only logged.
void TreeView::connectPressed()
{
    // Checked by this connection alone: the window listens to the same
    // signal to show the row's bytes.
    if (!connect(this, &QAbstractItemView::pressed, this, &TreeView::showLabel, Qt::UniqueConnection))
        qCDebug(qvDebug) << "已经有链接";
}

void TreeView::connectContextMenu()
{
    // Any receiver counts, so a menu handler attached to this signal elsewhere keeps this view
    // from adding its own.
    if (isSignalConnected(QMetaMethod::fromSignal(&QWidget::customContextMenuRequested))) {
        qCDebug(qvDebug) << "已经有链接";
        return;
    }
    connect(this, &QWidget::customContextMenuRequested, this, &TreeView::onShowMenu);
}

QAbstractItemModel* TreeView::buildModel(FieldRowList* rowList)
{
    return fieldModel(rowList);
}

QStandardItemModel* TreeView::fieldModel(const FieldRowList* rowList)
{
    // A null list gives an empty model with no columns.
    auto* result = new QStandardItemModel;
    if (!rowList)
        return result;
    // Sized once: a model grown a row at a time announces every row.
    result->setColumnCount(3);
    // For a list of 5 rows the model is sized to 5 by 3 before any item is placed, and each
    // setItem then fills an existing cell.
    result->setRowCount(rowList->size());
    for (int i = 0; i < rowList->size(); ++i) {
        const FieldRow* row = rowList->at(i);
        if (row->notice) {
            const QList<QStandardItem*> cells = noticeCells(row->name);
            for (int column = 0; column < cells.size(); ++column)
                result->setItem(i, column, cells[column]);
            continue;
        }
        auto* nameItem = new QStandardItem(row->name);
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        // The note doubles as the name cell's status tip.
        nameItem->setData(row->note, Qt::StatusTipRole);
        result->setItem(i, 0, nameItem);
        // The value cell keeps the default flags, so it is the only editable cell of a field row;
        // its commit reaches ChangeData through dataChanged.
        auto* valueItem = new QStandardItem(row->valueText);
        if (!row->valueToolTip.isEmpty())
            valueItem->setToolTip(row->valueToolTip);
        result->setItem(i, 1, valueItem);
        // Notes are not the file's: nothing typed there could be written.
        auto* noteItem = new QStandardItem(row->note);
        noteItem->setFlags(noteItem->flags() & ~Qt::ItemIsEditable);
        result->setItem(i, 2, noteItem);
    }
    return result;
}

QStandardItem* TreeView::readOnlyItem(const QString& text, const QString& statusTip)
{
    auto* item = new QStandardItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (!statusTip.isEmpty())
        item->setData(statusTip, Qt::StatusTipRole);
    return item;
}

QList<QStandardItem*> TreeView::noticeCells(const QString& text)
{
    QList<QStandardItem*> cells{readOnlyItem(text)};
    for (int column = 1; column < 3; ++column) {
        auto* empty = new QStandardItem;
        empty->setFlags(empty->flags() & ~Qt::ItemIsEditable);
        cells << empty;
    }
    return cells;
}

QList<QStandardItem*> TreeView::fieldCells(const FieldRow& row, bool editable)
{
    // Unlike fieldModel, both name and value carry the note as their status tip, and the value's
    // editability is the caller's choice.
    QStandardItem* value = editable ? new QStandardItem(row.valueText) : readOnlyItem(row.valueText);
    value->setData(row.note, Qt::StatusTipRole);
    if (!row.valueToolTip.isEmpty())
        value->setToolTip(row.valueToolTip);
    return {readOnlyItem(row.name, row.note), value, readOnlyItem(row.note)};
}

void TreeView::setShowPrefix(bool on)
{
    // These change only the shared style; nothing here rebuilds a page, though editorText reads
    // the decimal switch on every call.
    valueStyle().prefix = on;
}
void TreeView::setShowFullBytes(bool on)
{
    valueStyle().fullBytes = on;
}
void TreeView::setShowDecimal(bool on)
{
    valueStyle().decimal = on;
}

FieldRow* TreeView::rowAt(const QModelIndex& index) const
{
    // A child fails the parent check, and a row number past the list's end gives null rather than
    // reading beyond it.
    if (!rows || !index.isValid() || index.parent().isValid() || index.row() >= rows->size())
        return nullptr;
    return rows->at(index.row());
}

void TreeView::setStatus(const QString& text)
{
    if (statusLabel)
        statusLabel->setText(text);
}

void TreeView::reportStale()
{
    setStatus(tr("数据已失效，请刷新后再试"));
}

void TreeView::showLabel(QModelIndex index)
{
    qCDebug(qvDebug) << "父类showlabel";
    if (!statusLabel)
        return;
    FieldRow* row = rowAt(index);
    if (!row)
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    // A row without a data pointer reports offset 0, and a negative offset is clamped to 0. A
    // 4-byte field at 0x3C in row 2 reads "4字节   偏移: 3c   2行".
    const qint64 offset = row->data ? image->offsetOf(row->data) : 0;
    statusLabel->setText(
        tr("%1字节   偏移: %2   %3行").arg(row->size).arg(qMax<qint64>(offset, 0), 0, 16).arg(index.row()));
}

void TreeView::ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles)
{
    Q_UNUSED(bottomRight);
    Q_UNUSED(roles);
    qCDebug(qvDebug) << "父类changdata";
    // Only the top-left cell of a change is handled, and only in the value column.
    if (topLeft.column() != 1)
        return;
    FieldRow* row = rowAt(topLeft);
    if (!row)
        return;
    writeEditedValue(topLeft, row);
}

void TreeView::writeEditedValue(const QModelIndex& index, FieldRow* row)
{
    // Parsing reads only the cell text, so a malformed entry reports its reason before the buffer
    // is checked.
    const TypedValue typed = readTypedValue(index.data(Qt::DisplayRole).toString(), row->size);
    if (!typed.ok) {
        setStatus(typed.reason);
        return;
    }
    const quint64 value = typed.value;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    // The first row->size bytes of the 64-bit value as it lies in memory are written: 0x1234 in a
    // 2-byte field gives 34 12 on a little-endian host. A zero-size row writes nothing and still
    // reports success.
    if (row->size > 0 && !writeRow(row, QByteArray(reinterpret_cast<const char*>(&value), row->size))) {
        setStatus(tr("超出范围 概不保存"));
        return;
    }
    setStatus(tr("保存成功"));
}

bool TreeView::writeRow(const FieldRow* row, const QByteArray& bytes)
{
    // The whole write must lie inside the buffer before offsetOf's result is used as the place to
    // write.
    if (!image->contains(row->data, quint64(bytes.size())))
        return false;
    // Asterisks and surrounding spaces are stripped from the name before it goes to writeBytes as
    // its third argument.
    QString what = row->name;
    what.remove(QLatin1Char('*'));
    return image->writeBytes(quint64(image->offsetOf(row->data)), bytes, what.trimmed());
}

void TreeView::onShowMenu(QPoint pos)
{
    // The menu lives on the stack and exec blocks until it closes; the copy action reads
    // currentIndex, not the index under the pressed position.
    QMenu menu;
    const QModelIndex index = indexAt(pos);
    if (index.isValid()) {
        QAction* copy = menu.addAction(tr("复制"));
        connect(copy, &QAction::triggered, this, &TreeView::slotCopy);
        quint32 rva = 0;
        // codeRvaAt may read the row's bytes, so it is asked only while the rows are live.
        if (rowsAreLive() && codeRvaAt(index, &rva))
            addDisassembleAction(menu, rva);
    }
    menu.exec(QCursor::pos());
}

void TreeView::addDisassembleAction(QMenu& menu, quint32 rva)
{
    QAction* disassemble = menu.addAction(tr("反汇编"));
    // The RVA is captured by value, so the action asks for the address found when the menu opened.
    connect(disassemble, &QAction::triggered, this, [this, rva] { emit disassembleRequested(rva); });
}

bool TreeView::rvaOfVa(quint64 va, quint32* rva) const
{
    if (!image || !image->fileBuffer())
        return false;
    const quint64 base = image->imageBase();
    // Comparing va - base with the size avoids forming base + size, which could wrap. With base
    // 0x400000 and size 0x10000, va 0x401000 gives RVA 0x1000 and va 0x410000 is refused.
    if (va < base || va - base >= image->sizeOfImage())
        return false;
    *rva = quint32(va - base);
    return true;
}

void TreeView::slotCopy()
{
    if (!model)
        return;
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    // Copies the display text of the current cell, whatever column it is in.
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}
