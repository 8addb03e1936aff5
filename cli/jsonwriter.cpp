#include "jsonwriter.h"

namespace {

class JsonWriter {
public:
    QByteArray out;

    void string(const QString& text)
    {
        out += '"';
        const QByteArray bytes = text.toUtf8();
        // Runs of plain bytes go in whole; only quotes, backslashes and
        // control characters are escaped.
        int plain = 0;
        for (int i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            out.append(bytes.constData() + plain, i - plain);
            plain = i + 1;
            escape(c);
        }
        out.append(bytes.constData() + plain, bytes.size() - plain);
        out += '"';
    }

    void escape(unsigned char c)
    {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            static const char digits[] = "0123456789abcdef";
            const char code[] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0xF]};
            out.append(code, sizeof code);
        }
        }
    }

    void key(const char* name)
    {
        if (!out.endsWith('{'))
            out += ',';
        out += '"';
        out += name;
        out += "\":";
    }

    void field(const char* name, const QString& text)
    {
        key(name);
        string(text);
    }

    void field(const char* name, qint64 number)
    {
        key(name);
        out += QByteArray::number(number);
    }

    void strings(const QStringList& list)
    {
        out += '[';
        for (int i = 0; i < list.size(); ++i) {
            if (i)
                out += ',';
            string(list[i]);
        }
        out += ']';
    }

    void table(const ReportTable& table)
    {
        out += '{';
        if (!table.title.isEmpty())
            field("title", table.title);
        key("columns");
        strings(table.columns);
        key("rows");
        out += '[';
        for (int i = 0; i < table.rows.size(); ++i) {
            const ReportTable::Row& row = table.rows[i];
            if (i)
                out += ',';
            out += '{';
            key("cells");
            strings(row.cells);
            if (row.offset >= 0) {
                field("offset", row.offset);
                field("size", row.size);
            }
            out += '}';
        }
        out += "]}";
    }

    void tables(const QVector<ReportTable>& list)
    {
        out += '[';
        for (int i = 0; i < list.size(); ++i) {
            if (i)
                out += ',';
            table(list[i]);
        }
        out += ']';
    }

    void rows(const QVector<ReportRow>& list)
    {
        out += '[';
        for (int i = 0; i < list.size(); ++i) {
            if (i)
                out += ',';
            row(list[i]);
        }
        out += ']';
    }

    void row(const ReportRow& row)
    {
        out += '{';
        field("name", row.name);
        if (row.notice) {
            key("notice");
            out += "true}";
            return;
        }
        if (!row.id.isEmpty())
            field("id", row.id);
        field("value", row.value);
        if (const std::optional<qint64> number = row.number())
            field("number", *number);
        field("note", row.note);
        if (row.offset >= 0) {
            field("offset", row.offset);
            field("size", row.size);
        }
        if (!row.fields.isEmpty()) {
            key("fields");
            rows(row.fields);
        }
        if (!row.rows.isEmpty()) {
            key("rows");
            rows(row.rows);
        }
        if (!row.tables.isEmpty()) {
            key("tables");
            tables(row.tables);
        }
        out += '}';
    }
};

} // namespace

QByteArray reportJson(const Report& report, const QString& file)
{
    JsonWriter writer;
    writer.out.reserve(4096);
    writer.out += '{';
    writer.field("file", file);
    writer.field("page", report.page);
    writer.key("rows");
    writer.rows(report.rows);
    writer.key("tables");
    writer.tables(report.tables);
    writer.out += "}\n";
    return writer.out;
}

QByteArray errorJson(const QString& file, const QString& page, const QString& error, int exitCode)
{
    JsonWriter writer;
    writer.out += '{';
    writer.field("file", file);
    writer.field("page", page);
    writer.field("error", error);
    writer.field("exit", exitCode);
    writer.out += "}\n";
    return writer.out;
}
