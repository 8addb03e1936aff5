// The window at its default size on a 1366×768 screen with a panel, in
// Chinese and in English: the pages get most of the height, every field page
// shows its names and values whole, the directory buttons need no scrolling,
// every page has the pages' look once its tab is shown and a docked
// disassembly keeps its instruction column. A screenshot of
// every field page is kept in the test's build folder (windowfit-*.png).

#include "disassemblyview.h"
#include "fixtures.h"
#include "hexdock.h"
#include "languages.h"
#include "mainwindow.h"
#include "pagecatalogue.h"
#include "peimage.h"
#include "treeview.h"

#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTranslator>
#include <QtTest>

#include <algorithm>

namespace {

// What a 1366×768 screen leaves a window under a 32-pixel panel and a
// 32-pixel title bar.
constexpr int kScreenWidth = 1366;
constexpr int kClientHeight = 768 - 32 - 32;

void useLanguage(const QString& language)
{
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    if (language != QLatin1String("zh_CN"))
        QVERIFY(installTranslations(*QCoreApplication::instance(), language));
}

// The indexes of `column` a user can see: the top-level rows and the rows
// under expanded ones.
QModelIndexList shownIndexes(const QTreeView& view, int column, const QModelIndex& parent = {})
{
    QModelIndexList result;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, column, parent);
        result << index;
        const QModelIndex first = model->index(row, 0, parent);
        if (view.isExpanded(first))
            result << shownIndexes(view, column, first);
    }
    return result;
}

// The cells of the name and value columns whose text the view cuts: wider
// than the cell less the margins the style draws text inside; with
// `inSight`, also those that reach past the view's right edge.
QStringList cutCells(const TreeView& view, bool inSight)
{
    QStringList cut;
    const int columns = view.QTreeView::model()->columnCount();
    // The note column, when there is one, is the last and may be cut.
    const int whole = columns >= 3 ? columns - 1 : columns;
    const int margin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    for (int column = 0; column < whole; ++column) {
        if (view.isColumnHidden(column))
            continue;
        for (const QModelIndex& index : shownIndexes(view, column)) {
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant fontData = index.data(Qt::FontRole);
            const QFont font = fontData.isValid() ? fontData.value<QFont>() : view.font();
            const QRect cell = view.visualRect(index);
            const int needed = QFontMetrics(font).horizontalAdvance(text) + margin;
            if (needed > cell.width() || (inSight && cell.left() + needed > view.viewport()->width()))
                cut << QStringLiteral("%1 (needs %2, cell %3 at %4, view %5)")
                           .arg(text)
                           .arg(needed)
                           .arg(cell.width())
                           .arg(cell.left())
                           .arg(view.viewport()->width());
        }
    }
    return cut;
}

// The widest of the column's shown cells as the view's delegate draws them,
// the tree's indentation included.
int contentsWidth(const QTreeView& view, int column)
{
    int widest = 0;
    for (const QModelIndex& index : shownIndexes(view, column)) {
        int depth = view.rootIsDecorated() ? 1 : 0;
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            ++depth;
        const int indent = column == 0 ? depth * view.indentation() : 0;
        widest = qMax(widest, view.sizeHintForIndex(index).width() + indent);
    }
    return widest;
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fieldPagesShowNamesAndValuesWhole_data();
    void fieldPagesShowNamesAndValuesWhole();
    void dockedDisassemblyKeepsItsInstructions();

private:
    QTemporaryDir dir;
};

void TestWindowFit::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(dir.isValid());
    // No saved window state: the window's own default sizes.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
    qInfo("screenshots in %s", qPrintable(QDir::currentPath()));
}

void TestWindowFit::fieldPagesShowNamesAndValuesWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("file");
    for (const char* language : {"zh_CN", "en"}) {
        for (const char* file : {"hello64.exe", "hello32.exe", "loadconfig64.exe", "signed64.exe", "dotnet.exe"})
            QTest::addRow("%s %s", language, file) << QString::fromLatin1(language) << QString::fromLatin1(file);
    }
}

void TestWindowFit::fieldPagesShowNamesAndValuesWhole()
{
    QFETCH(QString, language);
    QFETCH(QString, file);
    useLanguage(language);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(window.width() <= kScreenWidth && window.height() <= kClientHeight,
             qPrintable(QStringLiteral("%1×%2").arg(window.width()).arg(window.height())));
    window.openGiven(fixturePath(file));
    QCoreApplication::processEvents();

    // The pages, not the hex view under them, get most of the height.
    auto* stack = window.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    QVERIFY(stack);
    QVERIFY(window.hexDock()->isVisible());
    QVERIFY2(stack->height() >= 2 * window.hexDock()->height(),
             qPrintable(QStringLiteral("pages %1, hex %2").arg(stack->height()).arg(window.hexDock()->height())));

    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    const QString stem = QStringLiteral("windowfit-%1-%2").arg(language, QFileInfo(file).completeBaseName());
    int fieldPages = 0;
    for (const PageEntry& page : pageCatalogue()) {
        if (!page.hasWindowPage())
            continue;
        tabs->setCurrentIndex(page.tab - 1);
        auto* button = window.findChild<QPushButton*>(page.buttonName());
        auto* view = window.findChild<TreeView*>(page.viewName());
        QVERIFY2(button && view, page.window);
        button->click();
        QCoreApplication::processEvents();
        QVERIFY2(view->isVisible(), page.window);
        // The pages' style reaches every tab once it is shown: trees without a frame.
        QVERIFY2(view->frameWidth() == 0, page.window);
        // The header pages, and the directory pages that are their fields
        // alone; the lists size their own columns.
        const bool headerPage = page.tab == PageEntry::StructureTab;
        if (!headerPage && !page.rows)
            continue;
        QVERIFY2(view->isHeaderHidden() && view->QTreeView::model() && view->QTreeView::model()->columnCount() >= 2,
                 page.window);
        fieldPages += headerPage;
        QCOMPARE(view->textElideMode(), Qt::ElideRight);
        // Name and value as wide as what they hold, the last column the rest.
        const int columns = view->QTreeView::model()->columnCount();
        for (int column = 0; column + 1 < columns; ++column) {
            // The hidden header's own hint and minimum count as Qt counts them.
            const int contents = std::max({contentsWidth(*view, column), view->header()->sectionSizeHint(column),
                                           view->header()->minimumSectionSize()});
            QVERIFY2(view->columnWidth(column) <= contents,
                     qPrintable(QStringLiteral("%1 column %2: %3 for contents %4")
                                    .arg(page.window)
                                    .arg(column)
                                    .arg(view->columnWidth(column))
                                    .arg(contents)));
        }
        if (headerPage)
            QCOMPARE(view->columnViewportPosition(columns - 1) + view->columnWidth(columns - 1),
                     view->viewport()->width());
        for (bool expanded : {false, true}) {
            if (expanded) {
                view->expandAll();
                QCoreApplication::processEvents();
            }
            // A header page shows them side by side in sight; a directory
            // page's long values (hashes, names) may need the scroll bar.
            const QStringList cut = cutCells(*view, headerPage);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1%2: %3")
                                                   .arg(page.window, expanded ? " expanded" : "")
                                                   .arg(cut.mid(0, 8).join(QStringLiteral("; ")))));
            if (!expanded)
                QVERIFY(window.grab().save(QStringLiteral("%1-%2.png").arg(stem, page.window)));
        }
    }
    // Information, DOS, file, optional, sections and Rich.
    QCOMPARE(fieldPages, 6);

    // Every directory page's button is in sight without scrolling.
    tabs->setCurrentIndex(PageEntry::DirectoryTab - 1);
    QCoreApplication::processEvents();
    auto* buttons = window.findChild<QScrollArea*>(QStringLiteral("scrollArea_btn2"));
    QVERIFY(buttons);
    QCOMPARE(buttons->verticalScrollBar()->maximum(), 0);
    QVERIFY(window.grab().save(stem + QStringLiteral("-directories.png")));
}

void TestWindowFit::dockedDisassemblyKeepsItsInstructions()
{
    useLanguage(QStringLiteral("zh_CN"));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openGiven(fixturePath(QStringLiteral("hello64.exe")));
    window.disassemblyDock()->show();
    window.disassemblyView()->disassembleAt(window.shownImage()->entryPoint());
    QCoreApplication::processEvents();
    QVERIFY(window.disassemblyDock()->isVisible());
    QVERIFY(!window.disassemblyDock()->isFloating());
    auto* list = window.disassemblyView()->findChild<QTableView*>(QStringLiteral("tableView_disassembly"));
    QVERIFY(list);
    QVERIFY(list->model()->rowCount() > 0);
    // RVA, VA, offset, bytes and the instruction, in sight side by side.
    const int instructionColumn = 4;
    const int instructionEnd = list->columnViewportPosition(instructionColumn) + list->columnWidth(instructionColumn);
    QVERIFY2(instructionEnd <= list->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(instructionEnd).arg(list->viewport()->width())));
    // The pages keep room beside it.
    auto* stack = window.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    QVERIFY(stack->width() > 0);
    QVERIFY(window.grab().save(QStringLiteral("windowfit-disassembly.png")));
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
