/*
 * Turns what the pages hold into report rows and tables for qvpe: field rows, list models, tree
 * models and plain-text lists each become ReportRow or ReportTable values carrying their texts and
 * the file bytes they stand for. reportRows rebuilds the tree from a flat pre-order FieldRowList
 * by depth through collect, then frees the list, and the functions taking a model pointer own and
 * delete it. A table built from a TextList keeps only the shared list and reads each row's cells
 * when that row is asked for, so the list, and the image it reads, must outlive every read.
 */
#include "pagereport.h"

#include "filerangerole.h"
#include "peimage.h"
#include "textlist.h"
#include "valuetext.h"

#include <QAbstractItemModel>

#include <memory>

std::optional<qint64> ReportRow::number() const
{
    // Notices and rows with no field identifier never give a number.
    if (id.isEmpty() || notice)
        return std::nullopt;
    QString text = value;
    // A minus may lead ("-5") or follow the hex prefix ("0x-1A"); every minus is then removed, so
    // "0x-1A" becomes "0x1A", then "1A", which reads in hexadecimal as 26 and comes back as -26.
    const bool negative = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1String("0x-"));
    text.remove(QLatin1Char('-'));
    if (text.startsWith(QLatin1String("0x")))
        text.remove(0, 2);
    bool ok = false;
    const quint64 magnitude = text.toULongLong(&ok, valueStyle().decimal && !valueAlwaysHex ? 10 : 16);
    // Exactly 2^53 still passes; text that does not parse whole in the chosen base gives none.
    if (!ok || magnitude > (quint64(1) << 53))
        return std::nullopt;
    return negative ? -qint64(magnitude) : qint64(magnitude);
}

RowSink::~RowSink() = default;

void addRows(RowSink& sink, QVector<ReportRow>&& rows)
{
    // Each row is moved out, and the vector is then emptied so the caller holds no moved-from
    // rows.
    for (ReportRow& row : rows)
        sink.addRow(std::move(row));
    rows.clear();
}

bool isSpacingRow(const FieldRow& row)
{
    // A row with data bytes counts as content even when all its texts are empty.
    return row.name.isEmpty() && row.valueText.isEmpty() && row.note.isEmpty() && row.size == 0;
}

ReportRow reportRow(const PeImage& image, const FieldRow& row)
{
    ReportRow result;
    result.id = row.id;
    result.name = row.name;
    result.value = row.valueText;
    result.note = row.note;
    result.notice = row.notice;
    result.valueAlwaysHex = row.valueAlwaysHex;
    // A row with no data pointer or a zero size keeps offset -1 and size 0.
    if (row.data && row.size > 0) {
        result.offset = image.offsetOf(row.data);
        result.size = row.size;
    }
    return result;
}

namespace {

// The rows from `next` on at `depth`, each with the deeper rows after it as
// its children.
QVector<ReportRow> collect(const PeImage& image, const FieldRowList& rows, int& next, int depth)
{
    QVector<ReportRow> result;
    // `next` is shared by every level of the recursion, so each row is taken once; the loop
    // returns to the caller at the first row shallower than `depth`.
    while (next < rows.size() && rows[next]->depth >= depth) {
        if (rows[next]->depth > depth) {
            // A row deeper than its place: kept under the row before it, or
            // at this level when there is none.
            QVector<ReportRow> deeper = collect(image, rows, next, rows[next]->depth);
            if (result.isEmpty())
                result += deeper;
            else
                result.last().rows += deeper;
            continue;
        }
        const FieldRow& row = *rows[next];
        ++next;
        // The blank rows that space a page's groups say nothing.
        if (isSpacingRow(row))
            continue;
        result.append(reportRow(image, row));
        // Depths 0, 1, 1, 0 give a first row with two children and then a sibling; depths 0, 2
        // reach the deeper branch at level 1 with nothing collected there, so the depth-2 row
        // still ends up as the depth-0 row's child.
        if (next < rows.size() && rows[next]->depth > depth)
            result.last().rows = collect(image, rows, next, depth + 1);
    }
    return result;
}

ReportRow modelRow(const QAbstractItemModel& model, const QModelIndex& parent, int row)
{
    ReportRow result;
    const QModelIndex first = model.index(row, 0, parent);
    result.name = first.data().toString();
    result.value = model.index(row, 1, parent).data().toString();
    result.note = model.index(row, 2, parent).data().toString();
    // A row with fewer than two columns, or no value cell, is written as a notice.
    result.notice = model.columnCount(parent) < 2 || (!model.index(row, 1, parent).isValid());
    FileRange bytes;
    if (listedRange(first, &bytes)) {
        result.offset = qint64(bytes.offset);
        result.size = qint32(bytes.length);
    }
    // Children are read from column 0's index, depth first, in model order.
    for (int child = 0; child < model.rowCount(first); ++child)
        result.rows.append(modelRow(model, first, child));
    return result;
}

} // namespace

QVector<ReportRow> reportRows(const PeImage& image, FieldRowList* rows)
{
    // Ownership is taken before the null check, so a null list returns empty; qDeleteAll frees the
    // rows and the unique_ptr frees the list.
    std::unique_ptr<FieldRowList> owned(rows);
    if (!rows)
        return {};
    int next = 0;
    QVector<ReportRow> result = collect(image, *rows, next, 0);
    qDeleteAll(*rows);
    return result;
}

ReportTable reportTable(QAbstractItemModel* model, const QString& title)
{
    // The model is deleted on every return, the null case included.
    std::unique_ptr<QAbstractItemModel> owned(model);
    ReportTable table;
    table.title = title;
    if (!model)
        return table;
    const int columns = model->columnCount();
    for (int column = 0; column < columns; ++column)
        table.columns << model->headerData(column, Qt::Horizontal).toString();
    const int rows = model->rowCount();
    table.rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        ReportTable::Row line;
        for (int column = 0; column < columns; ++column)
            line.cells << model->index(row, column).data().toString();
        FileRange bytes;
        // The row's file bytes come from its first cell alone.
        if (listedRange(model->index(row, 0), &bytes)) {
            line.offset = qint64(bytes.offset);
            line.size = qint64(bytes.length);
        }
        table.rows.append(line);
    }
    return table;
}

ReportTable reportTable(std::shared_ptr<const TextList> list, const QString& title)
{
    ReportTable table;
    table.title = title;
    if (!list)
        return table;
    // The list's own labels, shared, when it labels every column.
    if (list->headers().size() == list->columnCount())
        table.columns = list->headers();
    // When the list labels only some columns, nothing was taken above, so every label comes from
    // header(): for three columns and two labels, all three are read one at a time.
    for (int column = table.columns.size(); column < list->columnCount(); ++column)
        table.columns << list->header(column);
    // The stored rows stay empty; size() and operator[] read the list from here on.
    table.rows.setList(std::move(list));
    return table;
}

int ReportTable::Rows::size() const
{
    return source ? source->rowCount() : stored.size();
}

ReportTable::Row ReportTable::Rows::operator[](int row) const
{
    if (!source)
        return stored[row];
    // A Row is built anew on each call, so each pass over the rows reads the list again.
    Row line;
    const int columns = source->columnCount();
    line.cells.reserve(columns);
    for (int column = 0; column < columns; ++column)
        line.cells << source->text(row, column);
    FileRange bytes;
    if (source->range(row, &bytes)) {
        line.offset = qint64(bytes.offset);
        line.size = qint64(bytes.length);
    }
    return line;
}

ReportRow reportListRow(const TextList& list, int row)
{
    ReportRow line;
    line.name = list.text(row, 0);
    line.value = list.columnCount() > 1 ? list.text(row, 1) : QString();
    line.note = list.columnCount() > 2 ? list.text(row, 2) : QString();
    // A one-column list gives notices with only a name.
    line.notice = list.columnCount() < 2;
    FileRange bytes;
    if (list.range(row, &bytes)) {
        line.offset = qint64(bytes.offset);
        // The range's length is narrowed to the row's 32-bit size.
        line.size = qint32(bytes.length);
    }
    return line;
}

QVector<ReportRow> reportListRows(const TextList& list)
{
    QVector<ReportRow> result;
    result.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row)
        result.append(reportListRow(list, row));
    return result;
}

QVector<ReportRow> reportTreeRows(QAbstractItemModel* model)
{
    std::unique_ptr<QAbstractItemModel> owned(model);
    QVector<ReportRow> result;
    if (!model)
        return result;
    // Only the top-level rows are walked here; modelRow brings in everything under them.
    for (int row = 0; row < model->rowCount(); ++row)
        result.append(modelRow(*model, QModelIndex(), row));
    return result;
}
