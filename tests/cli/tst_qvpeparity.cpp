// qvpe prints what the window shows: for every fixture and some hostile
// files, every page qvpe prints is compared, row for row and at the same
// depth, with the window's page (and the lists beside it) under both number
// styles.

#include "exitcodes.h"
#include "exportfuncview.h"
#include "fixtures.h"
#include "jsonwriter.h"
#include "linediff.h"
#include "mainwindow.h"
#include "pagecatalogue.h"
#include "pages.h"
#include "pageviews.h"
#include "peimage.h"
#include "qvperun.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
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

// How a page's rows are written beside qvpe's: the data directory entries
// under DataDirectory lose their index; a relocation block is its index,
// section and page RVA; an IAT row its DLL and FirstThunk.
Columns columnsOf(const PageEntry& page)
{
    static const QRegularExpression directoryIndex(QStringLiteral("^\\s*\\[\\d+\\]\\s*"));
    Columns columns;
    if (page.commandName() == QLatin1String("optional")) {
        columns.nameOf = [](QString name) { return name.remove(directoryIndex); };
    } else if (page.commandName() == QLatin1String("relocs")) {
        columns.value = 2;
        columns.note = 1;
    } else if (page.commandName() == QLatin1String("iat")) {
        columns.note = -1;
    }
    return columns;
}

// Every fixture and every file of the hostile corpus.
QStringList everyInput()
{
    QStringList paths;
    for (const QString& name : fixtureNames())
        paths << fixturePath(name);
    const QDir corpus(corpusDir());
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(QLatin1String(".md")) && !name.endsWith(QLatin1String(".tsv")))
            paths << corpus.filePath(name);
    }
    return paths;
}

} // namespace

class TestQvpeParity : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        // The window reads its settings: none of the user's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    }
    void catalogueIsConsistent();
    void everyPageOfTheWindowFromTheCatalogue();
    void everyPageAsTheWindowShowsIt_data();
    void everyPageAsTheWindowShowsIt();
    void everyPageAsQvpePrintsIt_data();
    void everyPageAsQvpePrintsIt();
    void exportedFunctionsAsListed();
    void importsAsPefileReadsThem_data();
    void importsAsPefileReadsThem();

private:
    QTemporaryDir settings;
};

// Every fixture and every hostile file that opens.
void TestQvpeParity::everyPageAsTheWindowShowsIt_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& path : everyInput()) {
        if (PeImage(path).fileBuffer())
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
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
        for (const PageEntry& entry : pageCatalogue()) {
            if (!entry.hasWindowPage())
                continue;
            const QString page = entry.commandName();
            QVERIFY2(isPageName(page), entry.command);
            const bool listBeside = entry.companionShows == PageEntry::RowList;
            QLabel status;
            QTableView companion;
            std::unique_ptr<TreeView> view(makePageView(entry));
            view->setImage(image.get(), &status);
            if (listBeside)
                view->setCompanionView(&companion);
            view->rebuild();
            const QAbstractItemModel* model = view->QAbstractItemView::model();
            QStringList shown;
            dumpModel(model, QModelIndex(), 0, columnsOf(entry), &shown);

            const Report report = pageReport(*image, page);
            QStringList printed;
            dumpReport(report.rows, 0, &printed);
            QVERIFY2(shown == printed,
                     qPrintable(page + QLatin1String(": ") +
                                firstDifference(shown, printed, QStringLiteral("window"), QStringLiteral("qvpe"))));

            if (!listBeside)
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

// Each page is declared once: unique names, a builder for every command,
// every command in qvpe's help, and a command without a page of its own
// shown on a page that exists.
void TestQvpeParity::catalogueIsConsistent()
{
    QSet<QString> windows;
    QSet<QString> commands;
    QSet<QString> views;
    QStringList order;
    for (const PageEntry& entry : pageCatalogue()) {
        const QString command = entry.commandName();
        QVERIFY2(!command.isEmpty() && !commands.contains(command), entry.command);
        commands << command;
        order << command;
        QVERIFY2(entry.rows || entry.report, entry.command);
        if (!entry.hasWindowPage()) {
            QVERIFY2(entry.shownOn && pageByWindow(QString::fromLatin1(entry.shownOn)), entry.command);
            QCOMPARE(entry.tab, PageEntry::NoTab);
            continue;
        }
        QVERIFY2(!windows.contains(entry.windowName()), entry.window);
        windows << entry.windowName();
        QVERIFY2(entry.tab == PageEntry::StructureTab || entry.tab == PageEntry::DirectoryTab, entry.window);
        QVERIFY2(entry.title && entry.button && entry.context, entry.window);
        for (const QString& name : {entry.viewName(), entry.companionName(), QString::fromLatin1(entry.listView),
                                    QString::fromLatin1(entry.preview)}) {
            if (name.isEmpty())
                continue;
            QVERIFY2(!views.contains(name), qPrintable(name));
            views << name;
        }
        QCOMPARE(pageByWindow(entry.windowName()), &entry);
        QCOMPARE(pageByCommand(command), &entry);
    }
    QCOMPARE(pageNames(), order);

    const QvpeRun help = runQvpe({QStringLiteral("--help"), QStringLiteral("--lang"), QStringLiteral("zh_CN")});
    QCOMPARE(help.code, 0);
    const QString text = QString::fromUtf8(help.out);
    QVERIFY2(text.contains(QLatin1String("  ") + order.join(QLatin1Char(' ')) + QLatin1Char('\n')), qPrintable(text));
}

// The window holds every page of the catalogue as it declares it: the
// button with its name and text in its tab's group, the tree, the list
// beside it, the page's list view and preview; the button shows the page
// under its title. The form's pages are the form's; the others are added.
void TestQvpeParity::everyPageOfTheWindowFromTheCatalogue()
{
    MainWindow window;
    for (const PageEntry& entry : pageCatalogue()) {
        if (!entry.hasWindowPage())
            continue;
        const bool structure = entry.tab == PageEntry::StructureTab;
        auto* buttons = window.findChild<QGroupBox*>(structure ? "groupBoxBtn" : "groupBox_Btn2");
        auto* stack = window.findChild<QStackedWidget*>(structure ? "stackedWidget" : "stackedWidget_2");
        auto* box = window.findChild<QGroupBox*>(structure ? "groupBox_Context" : "groupBox_Context2");
        QVERIFY(buttons && stack && box);
        auto* button = buttons->findChild<QPushButton*>(entry.buttonName());
        QVERIFY2(button, entry.window);
        QCOMPARE(button->text(), entry.buttonText());
        QCOMPARE(button->text(), QString::fromUtf8(entry.button));
        auto* view = stack->findChild<TreeView*>(entry.viewName());
        QVERIFY2(view, entry.window);
        // What drivers and tests make for the page is what the window shows.
        const std::unique_ptr<TreeView> made(makePageView(entry));
        QCOMPARE(view->metaObject()->className(), made->metaObject()->className());
        // A page the window adds is a stack page of its own.
        if (!entry.inForm)
            QVERIFY2(stack->findChild<QWidget*>(entry.pageName(), Qt::FindDirectChildrenOnly), entry.window);
        if (!entry.companionName().isEmpty()) {
            auto* companion = stack->findChild<QAbstractItemView*>(entry.companionName());
            QVERIFY2(companion, entry.window);
            const std::unique_ptr<QAbstractItemView> madeCompanion(makeCompanionView(entry));
            QCOMPARE(companion->metaObject()->className(), madeCompanion->metaObject()->className());
        }
        if (entry.listView)
            QVERIFY2(stack->findChild<TreeView*>(QString::fromLatin1(entry.listView)), entry.listView);
        if (entry.preview)
            QVERIFY2(stack->findChild<QWidget*>(QString::fromLatin1(entry.preview)), entry.preview);
        button->click();
        QVERIFY2(stack->currentWidget()->isAncestorOf(view), entry.window);
        QCOMPARE(box->title(), entry.titleText());
        QCOMPARE(box->title(), QString::fromUtf8(entry.title));
    }
}

void TestQvpeParity::everyPageAsQvpePrintsIt_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("decimal");
    for (const PageEntry& entry : pageCatalogue()) {
        QTest::newRow(qPrintable(entry.commandName() + QLatin1String(" --hex"))) << entry.commandName() << false;
        QTest::newRow(qPrintable(entry.commandName() + QLatin1String(" --dec"))) << entry.commandName() << true;
    }
}

// qvpe --json prints, for every fixture and hostile file, what the page's
// builder makes of it, or the error of a file that is no PE file.
void TestQvpeParity::everyPageAsQvpePrintsIt()
{
    QFETCH(QString, page);
    QFETCH(bool, decimal);
    const QStringList files = everyInput();
    QVERIFY(files.size() > fixtureNames().size());
    QStringList arguments{page, QStringLiteral("--json"), QStringLiteral("--lang"), QStringLiteral("zh_CN"),
                          decimal ? QStringLiteral("--dec") : QStringLiteral("--hex")};
    const QvpeRun run = runQvpe(arguments + files);
    QVERIFY2(run.code == ExitDone || run.code == ExitUnreadable, run.err.constData());
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), files.size() + 1);
    QVERIFY(lines.last().isEmpty());

    valueStyle() = ValueStyle();
    valueStyle().decimal = decimal;
    const PageEntry* entry = pageByCommand(page);
    QVERIFY(entry);
    for (int i = 0; i < files.size(); ++i) {
        const std::unique_ptr<PeImage> image(new PeImage(files[i]));
        QByteArray expected;
        if (!image->fileBuffer()) {
            const QString error = image->readError().isEmpty() ? QStringLiteral("不是PE文件!") : image->readError();
            expected = errorJson(files[i], page, error, ExitUnreadable);
        } else {
            Report report;
            report.page = page;
            entry->build(*image, report);
            expected = reportJson(report, files[i]);
        }
        if (expected.endsWith('\n'))
            expected.chop(1);
        QVERIFY2(lines[i] == expected, qPrintable(files[i] + QLatin1String(": ") +
                                                  firstDifference(QString::fromUtf8(expected).split(QLatin1Char(',')),
                                                                  QString::fromUtf8(lines[i]).split(QLatin1Char(',')),
                                                                  QStringLiteral("builder"), QStringLiteral("qvpe"))));
    }
    valueStyle() = ValueStyle();
}

QTEST_MAIN(TestQvpeParity)
#include "tst_qvpeparity.moc"
