// qvpe writes a page as its rows are made: the text and JSON written from a
// builder's rows one at a time are byte for byte those of the whole page, the
// measuring pass gives the top-level names and values of the full one, and
// the descriptor and section rows written straight from the file are the
// rows the window's field rows give, in every display style.

#include "../peimage/edittestsupport.h"
#include "fixtures.h"
#include "headerrows.h"
#include "importmodels.h"
#include "jsonwriter.h"
#include "pagecatalogue.h"
#include "pagereport.h"
#include "pebuilder.h"
#include "peimage.h"
#include "sectionlist.h"
#include "textwriter.h"
#include "valuetext.h"
#include "walklimits.h"

#include <QBuffer>
#include <QDir>
#include <QTextStream>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Two DLLs, one importing an ordinal and bound (time stamp -1), the other
// with an empty name table and a UTF-8 name.
QByteArray twoDllImports()
{
    PeBuilder builder(PeBuilder::Format::Pe32Plus);
    builder.setDataDirectory(1, 0x1100, 60);
    for (int d = 0; d < 2; ++d) {
        const quint32 descriptor = 0x1100 + 20 * d;
        builder.putRva32(descriptor, 0x1040 + 0x10 * d);
        builder.putRva32(descriptor + 4, d ? 0xFFFFFFFFu : 0x5F5E1000u);
        builder.putRva32(descriptor + 12, 0x1010 + 0x10 * d);
        builder.putRva32(descriptor + 16, 0x1080 + 0x10 * d);
        builder.putBytesAtRva(0x1010 + 0x10 * d,
                              d ? QByteArray("\xe4\xb8\xad.dll", 8) : QByteArray("kernel32.dll", 13));
    }
    builder.putRva64(0x1040, 0x8000000000000010ull);
    builder.putRva64(0x1080, 0x8000000000000010ull);
    return builder.build();
}

// A table with more sections than the page shows: its last row says so.
QByteArray moreSectionsThanShown()
{
    PeBuilder many;
    many.clearSections();
    for (int i = 0; i <= kMaxSectionsShown; ++i)
        many.addSection(".s", quint32(0x1000 * (i + 1)), 0x1000, 0, 0);
    return many.build();
}

QString streamedText(const PeImage& image, const PageEntry& page)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream out(&buffer);
    out.setCodec("UTF-8");
    writePageText([&](RowSink& sink) { page.build(image, sink); }, out);
    out.flush();
    return QString::fromUtf8(bytes);
}

QByteArray streamedJson(const PeImage& image, const PageEntry& page, const QString& file)
{
    FILE* to = std::tmpfile();
    writePageJson([&](RowSink& sink) { page.build(image, sink); }, page.commandName(), file, to);
    const long size = std::ftell(to);
    std::rewind(to);
    QByteArray bytes(int(size), '\0');
    const size_t read = std::fread(bytes.data(), 1, size_t(size), to);
    std::fclose(to);
    bytes.resize(int(read));
    return bytes;
}

// What the text writers may take for the rows measured.
class MeasuringSink : public RowSink {
public:
    QVector<ReportRow> rows;
    bool tablesAfterRows = true;
    bool detailSeen = false;

    bool wantsDetail() const override { return false; }
    void addRow(ReportRow&& row) override
    {
        detailSeen = detailSeen || !row.rows.isEmpty() || !row.tables.isEmpty() || !row.fields.isEmpty();
        rows.append(row);
    }
    void addTable(ReportTable&&) override {}
};

void compareRows(const QVector<ReportRow>& actual, const QVector<ReportRow>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        const ReportRow& a = actual[i];
        const ReportRow& e = expected[i];
        const QByteArray where = QByteArray::number(i) + ": " + e.id.toUtf8();
        QVERIFY2(a.id == e.id && a.name == e.name && a.value == e.value && a.note == e.note, where);
        QVERIFY2(a.offset == e.offset && a.size == e.size && a.notice == e.notice, where);
    }
}

// The display styles a page is written in.
void addStyles()
{
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<bool>("fullBytes");
    QTest::addColumn<bool>("decimal");
    for (int style = 0; style < 8; ++style) {
        const bool prefix = style & 1, fullBytes = style & 2, decimal = style & 4;
        QTest::addRow("%s%s%s", prefix ? "0x " : "", fullBytes ? "full bytes " : "", decimal ? "decimal" : "hex")
            << prefix << fullBytes << decimal;
    }
}

// Sets the style for a test function and puts it back after.
class StyleScope {
public:
    StyleScope() : saved(valueStyle())
    {
        QFETCH(bool, prefix);
        QFETCH(bool, fullBytes);
        QFETCH(bool, decimal);
        valueStyle() = {prefix, fullBytes, decimal};
    }
    ~StyleScope() { valueStyle() = saved; }

private:
    const ValueStyle saved;
};

} // namespace

class TestPageStream : public QObject {
    Q_OBJECT
private slots:
    void streamedAsWhole_data();
    void streamedAsWhole();
    void descriptorRowsAsFieldRows_data() { addStyles(); }
    void descriptorRowsAsFieldRows();
    void sectionRowsAsFieldRows_data() { addStyles(); }
    void sectionRowsAsFieldRows();
};

void TestPageStream::streamedAsWhole_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("decimal");
    for (const QString& name : fixtureNames()) {
        const QByteArray bytes = readFile(fixturePath(name));
        QTest::addRow("%s", qPrintable(name)) << bytes << false;
        QTest::addRow("%s, decimal", qPrintable(name)) << bytes << true;
    }
    const QDir corpus(corpusDir());
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name))
        QTest::addRow("corpus %s", qPrintable(name)) << readFile(corpus.filePath(name)) << false;
    QTest::newRow("two DLLs") << twoDllImports() << false;
    QTest::newRow("two DLLs, decimal") << twoDllImports() << true;
    QTest::newRow("more sections than shown") << moreSectionsThanShown() << false;
}

// Every page of the catalogue: the streamed text and JSON are those of the
// page built whole, and the measuring pass holds the top-level rows' names
// and values, without what lies under them, before any list.
void TestPageStream::streamedAsWhole()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, decimal);
    const ValueStyle saved = valueStyle();
    valueStyle().decimal = decimal;
    ImagePtr image = imageOf(file);
    if (!image || !image->fileBuffer()) {
        valueStyle() = saved;
        return;
    }
    for (const PageEntry& page : pageCatalogue()) {
        Report whole;
        whole.page = page.commandName();
        page.build(*image, whole);
        QCOMPARE(streamedText(*image, page), reportText(whole));
        QCOMPARE(streamedJson(*image, page, QStringLiteral("x.dll")), reportJson(whole, QStringLiteral("x.dll")));

        MeasuringSink measured;
        page.build(*image, measured);
        // The list pages leave out what lies under their rows; the others may not.
        static const QStringList lists{"imports", "iat", "relocs", "exports", "sections", "exceptions"};
        QVERIFY2(!measured.detailSeen || !lists.contains(page.commandName()), page.command);
        QCOMPARE(measured.rows.size(), whole.rows.size());
        for (int i = 0; i < whole.rows.size(); ++i) {
            QCOMPARE(measured.rows[i].notice, whole.rows[i].notice);
            QCOMPARE(measured.rows[i].name, whole.rows[i].name);
            QCOMPARE(measured.rows[i].value, whole.rows[i].value);
        }
    }
    valueStyle() = saved;
}

void TestPageStream::descriptorRowsAsFieldRows()
{
    const StyleScope style;
    for (const QByteArray& file : {twoDllImports(), readFile(fixturePath(QStringLiteral("hello32.exe")))}) {
        ImagePtr image = imageOf(file);
        QVERIFY(image);
        const ImportDescriptorModel model(image.get(), listedImportDescriptors(*image));
        QVERIFY(model.descriptorCount() > 0);
        for (int d = 0; d < model.descriptorCount(); ++d) {
            const QString name = model.index(d, 0).data().toString();
            compareRows(model.reportRowsOf(d, name), reportRows(*image, model.fieldRowsOf(d)));
            // Without ids, the same rows but for their ids.
            QVector<ReportRow> expected = reportRows(*image, model.fieldRowsOf(d));
            for (ReportRow& row : expected)
                row.id.clear();
            compareRows(model.reportRowsOf(d, name, false), expected);
        }
    }
}

void TestPageStream::sectionRowsAsFieldRows()
{
    const StyleScope style;
    PeBuilder named;
    named.clearSections()
        .addSection(".t", 0x1000, 0x10, 0x200, 0x400, 0xE0000020)
        .addSection("12345678", 0x2000, 0x42, 0x200, 0x600, 0)
        .addSection(QByteArray("\xe4\xb8\xad", 3), 0x3000, 0x42, 0, 0, 0x12345678);
    for (const QByteArray& file : {named.build(), readFile(fixturePath(QStringLiteral("hello64.exe")))}) {
        ImagePtr image = imageOf(file);
        QVERIFY(image);
        const SectionList list(image.get());
        QVERIFY(list.sectionCount() > 0);
        for (int k = 0; k < list.sectionCount(); ++k) {
            FieldRowList* rows = new FieldRowList;
            appendSectionRows(*image, k, rows);
            // The window's rows without the blank ones that space the sections.
            QVector<ReportRow> expected = reportRows(*image, rows);
            QCOMPARE(expected.size(), sectionFieldRows);
            compareRows(list.reportRowsOf(k), expected);
            for (ReportRow& row : expected) {
                row.id.clear();
                row.note.clear();
            }
            compareRows(list.reportRowsOf(k, false, false), expected);
        }
    }
}

QTEST_MAIN(TestPageStream)
#include "tst_pagestream.moc"
