#include "textwriter.h"

namespace {

bool isWide(uint code)
{
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF && code != 0x303F) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
}

QString padded(const QString& text, int width)
{
    return text + QString(qMax(0, width - displayWidth(text)), QLatin1Char(' '));
}

// Joins cells padded to `widths`, without trailing blanks.
QString line(const QString& indent, const QStringList& cells, const QVector<int>& widths)
{
    QString text = indent;
    for (int i = 0; i < cells.size(); ++i)
        text += i + 1 < cells.size() ? padded(cells[i], widths.value(i)) + QStringLiteral("  ") : cells[i];
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text + QLatin1Char('\n');
}

void writeTable(QString& out, const ReportTable& table, const QString& indent)
{
    if (!table.title.isEmpty())
        out += indent + table.title + QLatin1Char('\n');
    QVector<int> widths(table.columns.size());
    for (int i = 0; i < table.columns.size(); ++i)
        widths[i] = displayWidth(table.columns[i]);
    for (const ReportTable::Row& row : table.rows) {
        for (int i = 0; i < row.cells.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], displayWidth(row.cells[i]));
    }
    out += line(indent, table.columns, widths);
    for (const ReportTable::Row& row : table.rows)
        out += line(indent, row.cells, widths);
}

void writeRows(QString& out, const QVector<ReportRow>& rows, const QString& indent)
{
    // One alignment for the rows of one level: a block of fields reads as a table.
    QVector<int> widths(2, 0);
    for (const ReportRow& row : rows) {
        if (row.notice)
            continue;
        widths[0] = qMax(widths[0], displayWidth(row.name));
        widths[1] = qMax(widths[1], displayWidth(row.value));
    }
    for (const ReportRow& row : rows) {
        if (row.notice)
            out += indent + row.name + QLatin1Char('\n');
        else
            out += line(indent, {row.name, row.value, row.note}, widths);
        const QString deeper = indent + QStringLiteral("    ");
        // A node's own fields first, marked off from the nodes under it.
        if (!row.fields.isEmpty())
            writeRows(out, row.fields, indent + QStringLiteral("  | "));
        writeRows(out, row.rows, deeper);
        for (const ReportTable& table : row.tables)
            writeTable(out, table, deeper);
    }
}

} // namespace

int displayWidth(const QString& text)
{
    int width = 0;
    for (const uint code : text.toUcs4())
        width += isWide(code) ? 2 : 1;
    return width;
}

QString reportText(const Report& report)
{
    QString out;
    writeRows(out, report.rows, QString());
    for (const ReportTable& table : report.tables) {
        out += QLatin1Char('\n');
        writeTable(out, table, QString());
    }
    return out;
}
