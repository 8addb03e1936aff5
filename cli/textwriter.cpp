#include "textwriter.h"

#include "textlist.h"

#include <QIODevice>
#include <QTextCodec>
#include <QTextStream>

namespace {

bool isWide(uint code)
{
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF && code != 0x303F) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
}

// Writes lines into a buffer that it hands to `flush` whenever it has grown
// past a few pages, so that memory does not grow with the page.
class TextWriter {
public:
    explicit TextWriter(std::function<void(const QString&)> flush) : flush(std::move(flush))
    {
        out.reserve(chunk + 1024);
    }
    ~TextWriter() { finish(); }

    void finish()
    {
        if (!out.isEmpty())
            flush(out);
        out.resize(0);
    }

    void writeRows(const QVector<ReportRow>& rows, const QString& indent);
    // One row of a level whose name and value columns are `widths` wide,
    // with what lies under it.
    void writeRow(const ReportRow& row, const QVector<int>& widths, const QString& indent);
    void writeTable(const ReportTable& table, const QString& indent);
    void blankLine() { out += QLatin1Char('\n'); }

private:
    static constexpr int chunk = 1 << 16;

    // A line of cells, each but the last padded to its column's width and
    // followed by two blanks, without trailing blanks. `appendCell(i, out)`
    // appends cell i.
    template <typename AppendCell>
    void line(const QString& indent, int cells, const QVector<int>& widths, AppendCell appendCell)
    {
        const int start = out.size();
        out += indent;
        for (int i = 0; i < cells; ++i) {
            const int cellStart = out.size();
            appendCell(i, out);
            if (i + 1 == cells)
                break;
            const int width = displayWidth(out.constData() + cellStart, out.size() - cellStart);
            appendBlanks(qMax(0, widths.value(i) - width) + 2);
        }
        int end = out.size();
        while (end > start && out.at(end - 1) == QLatin1Char(' '))
            --end;
        out.resize(end);
        out += QLatin1Char('\n');
        if (out.size() >= chunk) {
            flush(out);
            out.resize(0);
        }
    }

    void appendBlanks(int count)
    {
        static const QString blanks(64, QLatin1Char(' '));
        for (; count > 0; count -= blanks.size())
            out.append(blanks.constData(), qMin(count, blanks.size()));
    }

    // The cells of a list's row, read into the buffer kept for them.
    QString scratch;
    // The last list's labels and their widths.
    QStringList labels;
    QVector<int> labelWidths;
    std::function<void(const QString&)> flush;
    QString out;
};

void TextWriter::writeTable(const ReportTable& table, const QString& indent)
{
    if (!table.title.isEmpty()) {
        out += indent;
        out += table.title;
        out += QLatin1Char('\n');
    }
    const QStringList& columns = table.columns;
    // The lists of a page share their labels: measured once.
    if (!(columns == labels)) {
        labels = columns;
        labelWidths.resize(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            labelWidths[i] = displayWidth(columns[i]);
    }
    QVector<int> widths = labelWidths;
    const auto header = [&](int i, QString& to) { to += columns[i]; };
    if (const TextList* list = table.rows.list()) {
        // Straight from the list: each cell made once to measure its column
        // and once to be written, none kept.
        const int rows = list->rowCount();
        const int cells = list->columnCount();
        const int measured = qMin(cells, widths.size());
        for (int row = 0; row < rows; ++row) {
            for (int i = 0; i < measured; ++i) {
                int width = list->textWidth(row, i);
                if (width < 0) {
                    scratch.resize(0);
                    list->appendText(row, i, scratch);
                    width = displayWidth(scratch.constData(), scratch.size());
                }
                widths[i] = qMax(widths[i], width);
            }
        }
        line(indent, columns.size(), widths, header);
        for (int row = 0; row < rows; ++row)
            line(indent, cells, widths, [&](int i, QString& to) { list->appendText(row, i, to); });
        return;
    }
    for (const ReportTable::Row& row : table.rows) {
        for (int i = 0; i < row.cells.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], displayWidth(row.cells[i]));
    }
    line(indent, columns.size(), widths, header);
    for (const ReportTable::Row& row : table.rows)
        line(indent, row.cells.size(), widths, [&](int i, QString& to) { to += row.cells[i]; });
}

// The columns the name and value of a level's rows need: one alignment for
// the rows of one level, so a block of fields reads as a table.
void measureRow(const ReportRow& row, QVector<int>& widths)
{
    if (row.notice)
        return;
    widths[0] = qMax(widths[0], displayWidth(row.name));
    widths[1] = qMax(widths[1], displayWidth(row.value));
}

void TextWriter::writeRows(const QVector<ReportRow>& rows, const QString& indent)
{
    if (rows.isEmpty())
        return;
    QVector<int> widths(2, 0);
    for (const ReportRow& row : rows)
        measureRow(row, widths);
    for (const ReportRow& row : rows)
        writeRow(row, widths, indent);
}

void TextWriter::writeRow(const ReportRow& row, const QVector<int>& widths, const QString& indent)
{
    if (row.notice) {
        out += indent;
        out += row.name;
        out += QLatin1Char('\n');
    } else {
        line(indent, 3, widths, [&](int i, QString& to) { to += i == 0 ? row.name : i == 1 ? row.value : row.note; });
    }
    // A node's own fields first, marked off from the nodes under it.
    if (!row.fields.isEmpty())
        writeRows(row.fields, indent + QStringLiteral("  | "));
    if (row.rows.isEmpty() && row.tables.isEmpty())
        return;
    const QString deeper = indent + QStringLiteral("    ");
    writeRows(row.rows, deeper);
    for (const ReportTable& table : row.tables)
        writeTable(table, deeper);
}

void writeReport(const Report& report, TextWriter& writer)
{
    writer.writeRows(report.rows, QString());
    for (const ReportTable& table : report.tables) {
        writer.blankLine();
        writer.writeTable(table, QString());
    }
    writer.finish();
}

// The top-level rows' columns, from rows made without what lies under them.
class MeasureSink : public RowSink {
public:
    QVector<int> widths{0, 0};

    bool wantsDetail() const override { return false; }
    bool wantsIds() const override { return false; }
    void addRow(ReportRow&& row) override { measureRow(row, widths); }
    void addTable(ReportTable&&) override {}
};

// Each row written as it comes, in columns measured before.
class WriteSink : public RowSink {
public:
    WriteSink(TextWriter& writer, QVector<int> widths) : writer(writer), widths(std::move(widths)) {}

    bool wantsIds() const override { return false; }
    void addRow(ReportRow&& row) override { writer.writeRow(row, widths, QString()); }
    void addTable(ReportTable&& table) override
    {
        writer.blankLine();
        writer.writeTable(table, QString());
    }

private:
    TextWriter& writer;
    const QVector<int> widths;
};

// A writer whose pieces go to `out`: straight to the stream's device, after
// what the stream holds, when the stream writes UTF-8 (qvpe's does); each
// piece ends a line, so no character is split between two.
std::function<void(const QString&)> streamFlush(QTextStream& out)
{
    out.flush();
    QIODevice* device = out.codec() && out.codec()->mibEnum() == 106 ? out.device() : nullptr;
    return [&out, device](const QString& piece) {
        if (device)
            device->write(piece.toUtf8());
        else
            out << piece;
    };
}

} // namespace

int displayWidth(const QString& text)
{
    return displayWidth(text.constData(), text.size());
}

int displayWidth(const QChar* chars, int size)
{
    // Nearly every cell is below U+1100, one column a unit: a scan the
    // compiler can vectorise finds that without looking at each unit twice.
    const auto* units = reinterpret_cast<const char16_t*>(chars);
    char16_t highest = 0;
    for (int i = 0; i < size; ++i)
        highest = units[i] > highest ? units[i] : highest;
    if (highest < 0x1100)
        return size;
    int width = size;
    for (int i = 0; i < size; ++i) {
        const ushort unit = chars[i].unicode();
        if (unit < 0x1100)
            continue;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(chars[i + 1].unicode())) {
            // A pair is one character: one column, two if it is wide.
            width -= isWide(QChar::surrogateToUcs4(unit, chars[i + 1].unicode())) ? 0 : 1;
            ++i;
            continue;
        }
        if (isWide(unit))
            ++width;
    }
    return width;
}

QString reportText(const Report& report)
{
    QString text;
    TextWriter writer([&text](const QString& piece) { text += piece; });
    writeReport(report, writer);
    return text;
}

void writeReportText(const Report& report, QTextStream& out)
{
    TextWriter writer(streamFlush(out));
    writeReport(report, writer);
}

void writePageText(const PageBuild& build, QTextStream& out)
{
    // Twice: first the top-level names and values alone for their columns,
    // then every row, written as it is made and dropped.
    MeasureSink measure;
    build(measure);
    TextWriter writer(streamFlush(out));
    WriteSink sink(writer, measure.widths);
    build(sink);
    writer.finish();
}
