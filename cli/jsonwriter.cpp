/*
 * Turns a page report into one line of JSON by appending text straight to a QByteArray, with no
 * document tree. JsonWriter writes strings, numbers, rows and tables recursively into that buffer.
 * key picks a comma from the buffer's last byte, so each key must follow an object opened with '{'
 * or an earlier value. reportJson keeps the whole text in memory. writeReportJson and
 * writePageJson give the writer a drain that writes to a FILE once 64 KiB have built up, and a
 * last drain writes the rest. JsonSink lets a page builder stream rows and then tables through the
 * same writer.
 */
#include "jsonwriter.h"

#include "textlist.h"

#include <cstdio>
#include <functional>

namespace {

class JsonWriter {
public:
    QByteArray out;
    // Called with the bytes so far at the end of each table row once they
    // are many; none: everything stays in `out`.
    std::function<void(QByteArray&)> drain;
    // A list's cell, read into the buffer kept for it.
    QString scratch;

    // Fast path: if every character is printable ASCII other than a quote or backslash, each is
    // copied as one byte into space added at the end. Otherwise the UTF-8 bytes are scanned, and
    // bytes of 0x80 and above, those of multi-byte characters, pass through unescaped.
    void string(const QString& text)
    {
        out += '"';
        // Plain ASCII, nearly every cell, goes in without a UTF-8 copy.
        const QChar* chars = text.constData();
        const int size = text.size();
        int ascii = 0;
        while (ascii < size && chars[ascii].unicode() >= 0x20 && chars[ascii].unicode() < 0x80 &&
               chars[ascii] != QLatin1Char('"') && chars[ascii] != QLatin1Char('\\'))
            ++ascii;
        if (ascii == size) {
            const int at = out.size();
            out.resize(at + size);
            char* to = out.data() + at;
            for (int i = 0; i < size; ++i)
                to[i] = char(chars[i].unicode());
            out += '"';
            return;
        }
        const QByteArray bytes = text.toUtf8();
        // Runs of plain bytes go in whole; only quotes, backslashes and
        // control characters are escaped.
        int plain = 0;
        for (int i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            // The plain run before byte i is written whole, then byte i is escaped in its place.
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
        // A comma is needed unless the object was just opened: after {"name":"x" the next key gets
        // one.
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
        // Digits written in place: a list prints two numbers a row.
        char digits[24];
        char* end = digits + sizeof digits;
        char* at = end;
        // The magnitude is taken in unsigned arithmetic, so the smallest qint64 does not overflow.
        // Digits fill the buffer backwards, so -42 becomes '2', then '4', then '-'. The do-while
        // writes a single 0 for zero.
        quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
        do {
            *--at = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (number < 0)
            *--at = '-';
        out.append(at, int(end - at));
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
        // A table backed by a TextList is written from its cells directly and closed here.
        if (const TextList* list = table.rows.list()) {
            listRows(*list);
            out += "]}";
            return;
        }
        for (int i = 0; i < table.rows.size(); ++i) {
            const ReportTable::Row row = table.rows[i];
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

    // A list's rows straight from its cells.
    void listRows(const TextList& list)
    {
        const int rows = list.rowCount();
        const int columns = list.columnCount();
        for (int i = 0; i < rows; ++i) {
            if (i)
                out += ',';
            out += "{\"cells\":[";
            for (int column = 0; column < columns; ++column) {
                if (column)
                    out += ',';
                // No cell is written as an empty one.
                scratch.resize(0);
                list.appendText(i, column, scratch);
                string(scratch);
            }
            out += ']';
            FileRange bytes;
            // A row gets offset and size only when it has a range whose offset is non-negative as
            // a qint64.
            if (list.range(i, &bytes) && qint64(bytes.offset) >= 0) {
                field("offset", qint64(bytes.offset));
                field("size", qint64(bytes.length));
            }
            out += '}';
            // Checked after each whole row, so a flush never splits a row. With no drain, as in
            // reportJson, the buffer just grows.
            if (drain && out.size() >= (1 << 16))
                drain(out);
        }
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
        // A notice row carries only its name and notice: true. Its value, note and nested parts
        // are skipped.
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

namespace {

void writeReport(JsonWriter& writer, const Report& report, const QString& file)
{
    writer.out += '{';
    writer.field("file", file);
    writer.field("page", report.page);
    writer.key("rows");
    writer.rows(report.rows);
    writer.key("tables");
    writer.tables(report.tables);
    writer.out += "}\n";
}

} // namespace

QByteArray reportJson(const Report& report, const QString& file)
{
    JsonWriter writer;
    writer.out.reserve(4096);
    writeReport(writer, report, file);
    return writer.out;
}

void writeReportJson(const Report& report, const QString& file, FILE* to)
{
    JsonWriter writer;
    // Leaves room for the 64 KiB threshold plus the row that crosses it, so the buffer seldom
    // needs to grow.
    writer.out.reserve((1 << 16) + 4096);
    writer.drain = [to](QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
        bytes.resize(0);
    };
    writeReport(writer, report, file);
    // Writes whatever is left below the threshold, including the closing brace and newline.
    writer.drain(writer.out);
}

namespace {

// Each row written as it comes into the page's "rows", then its lists into
// "tables"; the bytes go out whenever they are many.
class JsonSink : public RowSink {
public:
    explicit JsonSink(JsonWriter& writer) : writer(writer) {}

    void addRow(ReportRow&& row) override
    {
        writer.out += rows++ ? ',' : '[';
        writer.row(row);
        drainIfMany();
    }
    void addTable(ReportTable&& table) override
    {
        // The first table closes the rows array and writes the tables key. A builder must
        // therefore add all its rows before its first table, or a later row lands among the
        // tables.
        closeRows();
        writer.out += tables++ ? ',' : '[';
        writer.table(table);
        drainIfMany();
    }
    void finish()
    {
        // Closes both arrays even when nothing was added: a page with no rows and no tables ends
        // "rows":[],"tables":[].
        closeRows();
        if (!tables)
            writer.out += '[';
        writer.out += ']';
    }

private:
    void closeRows()
    {
        if (rowsClosed)
            return;
        // No rows written yet means the rows array was never opened.
        if (!rows)
            writer.out += '[';
        writer.out += ']';
        writer.key("tables");
        rowsClosed = true;
    }
    void drainIfMany()
    {
        if (writer.out.size() >= (1 << 16))
            writer.drain(writer.out);
    }

    JsonWriter& writer;
    int rows = 0;
    int tables = 0;
    // Set once the rows array is closed, so later tables and finish do not close it again.
    bool rowsClosed = false;
};

} // namespace

void writePageJson(const std::function<void(RowSink&)>& build, const QString& page, const QString& file, FILE* to)
{
    JsonWriter writer;
    writer.out.reserve((1 << 16) + 4096);
    writer.drain = [to](QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
        bytes.resize(0);
    };
    writer.out += '{';
    writer.field("file", file);
    writer.field("page", page);
    writer.key("rows");
    // The rows key is already written, and the sink opens its array with the first row.
    JsonSink sink(writer);
    build(sink);
    sink.finish();
    writer.out += "}\n";
    writer.drain(writer.out);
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
