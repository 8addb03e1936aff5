// qvpe prints what the window shows: for every fixture and some hostile
// files, every page qvpe prints is compared, row for row and at the same
// depth, with the window's page (and the lists beside it) under both number
// styles.

#include "bindimport.h"
#include "certificateview.h"
#include "clrview.h"
#include "debugview.h"
#include "delayimportview.h"
#include "dosview.h"
#include "exceptionview.h"
#include "exportfuncview.h"
#include "exportview.h"
#include "fileheadview.h"
#include "fixtures.h"
#include "iatview.h"
#include "importview.h"
#include "linediff.h"
#include "loadconfigview.h"
#include "optionheadview.h"
#include "pages.h"
#include "peimage.h"
#include "peinfoview.h"
#include "relocview.h"
#include "resourcedirview.h"
#include "richheaderview.h"
#include "sectionheadview.h"
#include "tlsview.h"

#include <QDir>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QString line(int depth, QString name, QString value, QString note)
{
    return QStringLiteral("%1|%2|%3|%4").arg(depth).arg(name.trimmed(), value.trimmed(), note);
}

bool isBlank(const QString& name, const QString& value, const QString& note)
{
    return name.isEmpty() && value.isEmpty() && note.isEmpty();
}

// How a page's cells map to a printed row: name, value, note columns, and
// how the name cell is written.
struct Columns {
    int name = 0;
    int value = 1;
    int note = 2;
    std::function<QString(QString)> nameOf = [](QString name) { return name; };
};

void dumpModel(const QAbstractItemModel* model, const QModelIndex& parent, int depth, const Columns& columns,
               QStringList* out)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex first = model->index(row, 0, parent);
        const QString name = columns.nameOf(model->index(row, columns.name, parent).data().toString());
        const QString value = model->index(row, columns.value, parent).data().toString();
        const QString note = model->index(row, columns.note, parent).data().toString();
        if (!isBlank(name, value, note))
            *out << line(depth, name, value, note);
        // Children of a tree always come as name, value and note.
        Columns children;
        children.nameOf = columns.nameOf;
        dumpModel(model, first, depth + 1, children, out);
    }
}

void dumpReport(const QVector<ReportRow>& rows, int depth, QStringList* out)
{
    for (const ReportRow& row : rows) {
        *out << line(depth, row.name, row.value, row.note);
        dumpReport(row.rows, depth + 1, out);
    }
}

QStringList dumpTable(const QAbstractItemModel* model)
{
    QStringList out;
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    out << headers.join(QLatin1Char('|'));
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList dumpTable(const ReportTable& table)
{
    QStringList out{table.columns.join(QLatin1Char('|'))};
    for (const ReportTable::Row& row : table.rows)
        out << row.cells.join(QLatin1Char('|'));
    return out;
}

struct PageKind {
    const char* page;
    std::function<TreeView*()> makeView;
    Columns columns;
    // The list beside the page, for pages whose rows each have one.
    bool companion = false;
};

template <typename View> std::function<TreeView*()> viewOf()
{
    return [] { return new View; };
}

const QVector<PageKind>& pageKinds()
{
    static const QRegularExpression directoryIndex(QStringLiteral("^\\s*\\[\\d+\\]\\s*"));
    Columns optional;
    optional.nameOf = [](QString name) { return name.remove(directoryIndex); };
    Columns blocks; // index, section, page RVA
    blocks.value = 2;
    blocks.note = 1;
    Columns dlls; // name, FirstThunk
    dlls.note = -1;
    static const QVector<PageKind> kinds{
        {"info", viewOf<PeInfoView>(), Columns()},
        {"dos", viewOf<DosView>(), Columns()},
        {"file", viewOf<FileHeadView>(), Columns()},
        {"optional", viewOf<OptionHeadView>(), optional},
        {"sections", viewOf<SectionHeadView>(), Columns()},
        {"exports", viewOf<ExportView>(), Columns()},
        {"imports", viewOf<ImportView>(), Columns(), true},
        {"relocs", viewOf<RelocView>(), blocks, true},
        {"bound", viewOf<BindImport>(), Columns()},
        {"iat", viewOf<IATView>(), dlls, true},
        {"tls", viewOf<TlsView>(), Columns()},
        {"resources", viewOf<ResourceDirView>(), Columns()},
        {"delay", viewOf<DelayImportView>(), Columns(), true},
        {"debug", viewOf<DebugView>(), Columns()},
        {"loadconfig", viewOf<LoadConfigView>(), Columns()},
        {"exceptions", viewOf<ExceptionView>(), Columns()},
        {"certificates", viewOf<CertificateView>(), Columns()},
        {"clr", viewOf<ClrView>(), Columns()},
        {"rich", viewOf<RichHeaderView>(), Columns()},
    };
    return kinds;
}

} // namespace

class TestQvpeParity : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }
    void everyPageAsTheWindowShowsIt_data();
    void everyPageAsTheWindowShowsIt();
    void exportedFunctionsAsListed();
    void importsAsPefileReadsThem_data();
    void importsAsPefileReadsThem();
};

void TestQvpeParity::everyPageAsTheWindowShowsIt_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& name : fixtureNames())
        QTest::newRow(qPrintable(name)) << fixturePath(name);
    for (const char* name :
         {"debug.exe", "dotnet20.exe", "tls_aoi.exe", "dllbound-ld.exe", "signature.exe", "truncsectbl.exe",
          "tinyW7.exe", "dllweirdexp.dll", "dllfwloop.dll", "dump_imports.exe", "bigsec.exe", "corkamix.exe"}) {
        const QString path = QDir(corpusDir()).filePath(QString::fromLatin1(name));
        if (QFile::exists(path))
            QTest::newRow(name) << path;
    }
}

void TestQvpeParity::everyPageAsTheWindowShowsIt()
{
    QFETCH(QString, path);
    std::unique_ptr<PeImage> image(new PeImage(path));
    QVERIFY2(image->fileBuffer(), qPrintable(path));
    for (const bool decimal : {false, true}) {
        TreeView::setShowDecimal(decimal);
        TreeView::setShowPrefix(decimal);
        TreeView::setShowFullBytes(decimal);
        for (const PageKind& kind : pageKinds()) {
            const QString page = QString::fromLatin1(kind.page);
            QVERIFY2(isPageName(page), kind.page);
            QLabel status;
            QTableView companion;
            std::unique_ptr<TreeView> view(kind.makeView());
            view->setImage(image.get(), &status);
            if (kind.companion)
                view->setCompanionView(&companion);
            view->rebuild();
            const QAbstractItemModel* model = view->QAbstractItemView::model();
            QStringList shown;
            dumpModel(model, QModelIndex(), 0, kind.columns, &shown);

            const Report report = pageReport(*image, page);
            QStringList printed;
            dumpReport(report.rows, 0, &printed);
            QVERIFY2(shown == printed,
                     qPrintable(page + QLatin1String(": ") +
                                firstDifference(shown, printed, QStringLiteral("window"), QStringLiteral("qvpe"))));

            if (!kind.companion)
                continue;
            // Each row's list, as pressing the row shows it.
            for (int row = 0; row < report.rows.size(); ++row) {
                if (report.rows[row].notice)
                    continue;
                view->showLabel(model->index(row, 0));
                QVERIFY(companion.model());
                const QStringList listed = dumpTable(companion.model());
                const QStringList table = dumpTable(report.rows[row].tables.value(0));
                QVERIFY2(listed == table, qPrintable(QStringLiteral("%1 row %2: %3")
                                                         .arg(page)
                                                         .arg(row)
                                                         .arg(firstDifference(listed, table, QStringLiteral("window"),
                                                                              QStringLiteral("qvpe")))));
            }
        }
    }
    TreeView::setShowDecimal(false);
    TreeView::setShowPrefix(false);
    TreeView::setShowFullBytes(false);
}

// The functions page lists what qvpe's export table holds.
void TestQvpeParity::exportedFunctionsAsListed()
{
    for (const QString& name : fixtureNames()) {
        std::unique_ptr<PeImage> image(new PeImage(fixturePath(name)));
        QLabel status;
        ExportFuncView view;
        view.setImage(image.get(), &status);
        view.rebuild();
        const Report report = pageReport(*image, QStringLiteral("exports"));
        if (!image->exportDirectory()) {
            QVERIFY(report.tables.isEmpty());
            continue;
        }
        QCOMPARE(report.tables.size(), 1);
        QCOMPARE(dumpTable(report.tables.first()), dumpTable(view.QAbstractItemView::model()));
    }
}

void TestQvpeParity::importsAsPefileReadsThem_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32+") << "hello64.exe";
    // FileAlignment 0x10000: each section's raw data runs far past what the
    // loader maps of it, over the sections after it.
    QTest::newRow("PE32+, FileAlignment 0x10000") << "hellofilealign64.exe";
    QTest::newRow("PE32, FileAlignment 0x10000") << "hellofilealign32.exe";
}

// qvpe imports lists each DLL with its functions, as pefile reads them.
void TestQvpeParity::importsAsPefileReadsThem()
{
    QFETCH(QString, fixture);
    static const char script[] = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
for entry in pe.DIRECTORY_ENTRY_IMPORT:
    print(entry.dll.decode() + '|' + ','.join(i.name.decode() for i in entry.imports))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), fixturePath(fixture)});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
             "pefile (/usr/bin/python3) did not read the file");
    const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    QVERIFY(expected.size() >= 2);

    std::unique_ptr<PeImage> image(new PeImage(fixturePath(fixture)));
    QVERIFY(image->fileBuffer());
    QStringList listed;
    for (const ReportRow& row : pageReport(*image, QStringLiteral("imports")).rows) {
        if (row.notice || row.tables.isEmpty())
            continue;
        QStringList functions;
        for (const ReportTable::Row& thunk : row.tables.first().rows)
            functions << thunk.cells.value(row.tables.first().columns.size() - 1).trimmed();
        listed << row.name + QLatin1Char('|') + functions.join(QLatin1Char(','));
    }
    QCOMPARE(listed, expected);
}

QTEST_MAIN(TestQvpeParity)
#include "tst_qvpeparity.moc"
