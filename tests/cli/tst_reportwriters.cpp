// qvpe's writers on lists read straight from their plain-text lists: the text
// is aligned as the plain rule says (each column as wide as its widest cell,
// a wide character two columns, no trailing blanks) whatever width a list
// tells without its text, the JSON holds every cell and row range of the
// list; the small formatters write what Qt writes.

#include "../peimage/edittestsupport.h"
#include "exportlistmodel.h"
#include "exportwalk.h"
#include "fixtures.h"
#include "importmodels.h"
#include "jsonwriter.h"
#include "pagereport.h"
#include "peimage.h"
#include "reloclistmodels.h"
#include "textlist.h"
#include "textwriter.h"
#include "truncatedrow.h"
#include "valuetext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

// Columns a terminal gives `text`, counted by code point.
int plainWidth(const QString& text)
{
    int width = 0;
    for (const uint code : text.toUcs4()) {
        const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF && code != 0x303F) ||
                          (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                          (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                          (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

// The table as the plain rule writes it, from its cells.
QString plainTable(const QStringList& columns, const QVector<QStringList>& rows)
{
    QVector<int> widths(columns.size());
    for (int i = 0; i < columns.size(); ++i)
        widths[i] = plainWidth(columns[i]);
    for (const QStringList& row : rows) {
        for (int i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], plainWidth(row[i]));
    }
    QString out;
    QVector<QStringList> lines{columns};
    lines += rows;
    for (const QStringList& cells : lines) {
        QString text;
        for (int i = 0; i < cells.size(); ++i) {
            text += cells[i];
            if (i + 1 < cells.size())
                text += QString(widths[i] - plainWidth(cells[i]) + 2, QLatin1Char(' '));
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out += text + QLatin1Char('\n');
    }
    return out;
}

// A list of texts given outright.
class GivenList : public TextList {
public:
    GivenList(QStringList headers, QVector<QStringList> rows) : TextList(nullptr, std::move(headers)), rows(rows) {}
    int rowCount() const override { return rows.size(); }
    QString text(int row, int column) const override { return rows[row].value(column); }
    bool range(int row, FileRange* range) const override
    {
        if (row % 2)
            return false;
        *range = {quint64(0x1000 + row), 2};
        return true;
    }

    const QVector<QStringList> rows;
};

std::shared_ptr<const TextList> listOf(const QString& name, const PeImage& image)
{
    if (name == QLatin1String("exports"))
        return std::make_shared<ExportList>(&image, walkExports(image));
    if (name == QLatin1String("thunks")) {
        const ImportDescriptorWalk descriptors = listedImportDescriptors(image);
        // The last DLL: the fixtures import by ordinal from their own DLL last.
        const auto* last = image.at<IMAGE_IMPORT_DESCRIPTOR>(descriptors.offsets.value(descriptors.offsets.size() - 1));
        return std::make_shared<ThunkList>(&image, last->OriginalFirstThunk, last->FirstThunk,
                                           walkThunks(image, last->OriginalFirstThunk));
    }
    if (name == QLatin1String("relocation entries"))
        return relocEntryList(&image, walkRelocBlocks(image).blocks.value(0));
    // Wide labels and cells, a cell with trailing blanks, a last empty
    // cell, a row shorter than the labels and a character beyond 16 bits.
    return std::make_shared<GivenList>(
        QStringList{QStringLiteral("名称"), QStringLiteral("v"), QStringLiteral("备注")},
        QVector<QStringList>{{QStringLiteral("a"), QStringLiteral("1"), QString()},
                             {QStringLiteral("长长的名字"), QStringLiteral("ff  "), QStringLiteral("x")},
                             {QStringLiteral("\U00020000b"), QStringLiteral("\U0001F600")},
                             {truncatedRowText()}});
}

} // namespace

class TestReportWriters : public QObject {
    Q_OBJECT

private slots:
    void listsAsTextAndJson_data();
    void listsAsTextAndJson();
    void widthsAndNumbers_data();
    void widthsAndNumbers();
};

void TestReportWriters::listsAsTextAndJson_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("fullBytes");
    QTest::newRow("exports") << "exports64.dll"
                             << "exports" << false;
    QTest::newRow("thunks, full bytes") << "hello64.exe"
                                        << "thunks" << true;
    QTest::newRow("thunks, PE32") << "hello32.exe"
                                  << "thunks" << false;
    QTest::newRow("thunks by name and ordinal") << "useexports64.exe"
                                                << "thunks" << false;
    QTest::newRow("thunks by ordinal, PE32, full bytes") << "useexports32.exe"
                                                         << "thunks" << true;
    QTest::newRow("relocation entries") << "hello32.exe"
                                        << "relocation entries" << false;
    QTest::newRow("wide and uneven cells") << "hello64.exe"
                                           << "given" << false;
}

void TestReportWriters::listsAsTextAndJson()
{
    QFETCH(QString, fixture);
    QFETCH(QString, list);
    QFETCH(bool, fullBytes);
    valueStyle().fullBytes = fullBytes;
    ImagePtr image = imageOf(readFile(fixturePath(fixture)));
    QVERIFY(image && image->fileBuffer());
    const std::shared_ptr<const TextList> cells = listOf(list, *image);
    QVERIFY(cells && cells->rowCount() > 1);
    QVector<QStringList> rows;
    for (int row = 0; row < cells->rowCount(); ++row) {
        QStringList line;
        for (int column = 0; column < cells->columnCount(); ++column) {
            line << cells->text(row, column);
            // A width the list tells without the text is the text's.
            const int width = cells->textWidth(row, column);
            if (width >= 0)
                QCOMPARE(width, plainWidth(line.last()));
        }
        rows << line;
    }
    Report report;
    report.page = QStringLiteral("page");
    report.tables << reportTable(cells);
    QCOMPARE(report.tables.first().columns, cells->headers());
    QCOMPARE(report.tables.first().rows.size(), rows.size());

    // As text: a blank line, then the table.
    const QString text = reportText(report);
    const QString expected = QLatin1Char('\n') + plainTable(cells->headers(), rows);
    QCOMPARE(text, expected);

    // As JSON: every cell and the range of every row that has one.
    const QJsonDocument json = QJsonDocument::fromJson(reportJson(report, QStringLiteral("f.exe")));
    QVERIFY(json.isObject());
    const QJsonObject table = json.object().value(QStringLiteral("tables")).toArray().at(0).toObject();
    const QJsonArray listed = table.value(QStringLiteral("rows")).toArray();
    QCOMPARE(listed.size(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const QJsonObject line = listed.at(row).toObject();
        QStringList written;
        for (const QJsonValue cell : line.value(QStringLiteral("cells")).toArray())
            written << cell.toString();
        QStringList given = rows[row];
        while (given.size() < cells->columnCount())
            given << QString();
        QCOMPARE(written, given);
        FileRange range;
        if (cells->range(row, &range)) {
            QCOMPARE(line.value(QStringLiteral("offset")).toDouble(), double(range.offset));
            QCOMPARE(line.value(QStringLiteral("size")).toDouble(), double(range.length));
        } else {
            QVERIFY(!line.contains(QStringLiteral("offset")));
        }
    }
    valueStyle().fullBytes = false;
}

void TestReportWriters::widthsAndNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<int>("digits");
    QTest::newRow("zero") << QString() << quint64(0) << 0;
    QTest::newRow("zero, 8 digits") << QStringLiteral("a") << quint64(0) << 8;
    QTest::newRow("wider than asked") << QStringLiteral("中文") << quint64(0x123456789) << 4;
    QTest::newRow("64 bits") << QStringLiteral("\U00020000\U0001F600") << ~quint64(0) << 16;
    QTest::newRow("padded") << QString::fromUtf8("\xef\xbd\xa1") << quint64(0xabc) << 16;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << quint64(10) << 2;
    QTest::newRow("low surrogate first") << QString(QChar(0xDC00)) + QString(QChar(0xD800)) << quint64(1) << 1;
}

// The width of a text by code unit is its width by code point, and the
// formatters write what Qt's do.
void TestReportWriters::widthsAndNumbers()
{
    QFETCH(QString, text);
    QFETCH(quint64, value);
    QFETCH(int, digits);
    QCOMPARE(displayWidth(text), plainWidth(text));
    QCOMPARE(hexString(value), QString::number(value, 16));
    QCOMPARE(hexString(value, digits), QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')));
    QCOMPARE(decimalString(value), QString::number(value));
}

QTEST_MAIN(TestReportWriters)
#include "tst_reportwriters.moc"
