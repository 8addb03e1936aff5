#include "jsonwriter.h"

#include <QJsonArray>

namespace {

QJsonObject tableJson(const ReportTable& table)
{
    QJsonObject object;
    if (!table.title.isEmpty())
        object.insert(QStringLiteral("title"), table.title);
    object.insert(QStringLiteral("columns"), QJsonArray::fromStringList(table.columns));
    QJsonArray rows;
    for (const ReportTable::Row& row : table.rows) {
        QJsonObject line;
        line.insert(QStringLiteral("cells"), QJsonArray::fromStringList(row.cells));
        if (row.offset >= 0) {
            line.insert(QStringLiteral("offset"), row.offset);
            line.insert(QStringLiteral("size"), row.size);
        }
        rows.append(line);
    }
    object.insert(QStringLiteral("rows"), rows);
    return object;
}

QJsonArray rowsJson(const QVector<ReportRow>& rows)
{
    QJsonArray array;
    for (const ReportRow& row : rows) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), row.name);
        if (row.notice) {
            object.insert(QStringLiteral("notice"), true);
            array.append(object);
            continue;
        }
        if (!row.id.isEmpty())
            object.insert(QStringLiteral("id"), row.id);
        object.insert(QStringLiteral("value"), row.value);
        if (const std::optional<qint64> number = row.number())
            object.insert(QStringLiteral("number"), *number);
        object.insert(QStringLiteral("note"), row.note);
        if (row.offset >= 0) {
            object.insert(QStringLiteral("offset"), row.offset);
            object.insert(QStringLiteral("size"), row.size);
        }
        if (!row.fields.isEmpty())
            object.insert(QStringLiteral("fields"), rowsJson(row.fields));
        if (!row.rows.isEmpty())
            object.insert(QStringLiteral("rows"), rowsJson(row.rows));
        if (!row.tables.isEmpty()) {
            QJsonArray tables;
            for (const ReportTable& table : row.tables)
                tables.append(tableJson(table));
            object.insert(QStringLiteral("tables"), tables);
        }
        array.append(object);
    }
    return array;
}

} // namespace

QJsonObject reportJson(const Report& report, const QString& file)
{
    QJsonObject object;
    object.insert(QStringLiteral("file"), file);
    object.insert(QStringLiteral("page"), report.page);
    object.insert(QStringLiteral("rows"), rowsJson(report.rows));
    QJsonArray tables;
    for (const ReportTable& table : report.tables)
        tables.append(tableJson(table));
    object.insert(QStringLiteral("tables"), tables);
    return object;
}

QJsonObject errorJson(const QString& file, const QString& page, const QString& error, int exitCode)
{
    QJsonObject object;
    object.insert(QStringLiteral("file"), file);
    object.insert(QStringLiteral("page"), page);
    object.insert(QStringLiteral("error"), error);
    object.insert(QStringLiteral("exit"), exitCode);
    return object;
}
