// The pages and the rows qvpe prints: every page converted to a pagecontent
// builder shows, row for row and at the same depth, what its builder makes,
// on every fixture and on hostile files; a notice of a page or a list takes
// no edit.

#include "../peimage/edittestsupport.h"
#include "bindimport.h"
#include "boundimportrows.h"
#include "certificaterows.h"
#include "certificateview.h"
#include "clrrows.h"
#include "clrview.h"
#include "debugrows.h"
#include "debugview.h"
#include "debugwalk.h"
#include "delayimportrows.h"
#include "delayimportview.h"
#include "exceptionlistmodel.h"
#include "exceptionview.h"
#include "exportlistmodel.h"
#include "fixtures.h"
#include "importmodels.h"
#include "linediff.h"
#include "loadconfigrows.h"
#include "loadconfigview.h"
#include "pebuilder.h"
#include "peimage.h"
#include "reloclistmodels.h"
#include "resourcedataview.h"
#include "resourcedirview.h"
#include "resourcerows.h"
#include "resourcewalk.h"
#include "richheaderrows.h"
#include "richheaderview.h"
#include "tlsrows.h"
#include "tlsview.h"
#include "truncatedrow.h"

#include <QDir>
#include <QLabel>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A page and the builder it is meant to show.
struct PageKind {
    const char* name;
    std::function<TreeView*()> makeView;
    std::function<FieldRowList*(const PeImage&)> buildRows;
};

template <typename View> std::function<TreeView*()> viewOf()
{
    return [] { return new View; };
}

const QVector<PageKind>& pageKinds()
{
    static const QVector<PageKind> kinds{
        {"debug", viewOf<DebugView>(), debugRows}, {"loadconfig", viewOf<LoadConfigView>(), loadConfigRows},
        {"clr", viewOf<ClrView>(), clrRows},       {"richheader", viewOf<RichHeaderView>(), richHeaderRows},
        {"tls", viewOf<TlsView>(), tlsRows},       {"boundimport", viewOf<BindImport>(), boundImportRows},
    };
    return kinds;
}

QString line(int depth, const QString& name, const QString& value, const QString& note)
{
    return QStringLiteral("%1|%2|%3|%4").arg(depth).arg(name, value, note);
}

// The model in pre-order: a row, then the rows under it.
void dumpModel(const QAbstractItemModel* model, const QModelIndex& parent, int depth, QStringList* out)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex first = model->index(row, 0, parent);
        *out << line(depth, first.data().toString(), model->index(row, 1, parent).data().toString(),
                     model->index(row, 2, parent).data().toString());
        dumpModel(model, first, depth + 1, out);
    }
}

QStringList dumpRows(const FieldRowList& rows)
{
    QStringList out;
    for (const FieldRow* row : rows) {
        out << (row->notice ? line(row->depth, row->name, QString(), QString())
                            : line(row->depth, row->name, row->valueText, row->note));
    }
    return out;
}

// A table's header and cells, a row a line: each cell as its text and status
// tip, "-" where there is no cell.
QStringList dumpTable(const QAbstractItemModel* model)
{
    QStringList out;
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    out << headers.join(QLatin1Char('|'));
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QVariant text = index.data();
            cells << (text.isValid() ? text.toString() + QLatin1Char('/') + index.data(Qt::StatusTipRole).toString()
                                     : QStringLiteral("-"));
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList dumpTable(const CellTable& table)
{
    QStringList out{table.headers.join(QLatin1Char('|'))};
    for (const QVector<Cell>& row : table.rows) {
        QStringList cells;
        for (const Cell& cell : row)
            cells << (cell.text.isNull() ? QStringLiteral("-") : cell.text + QLatin1Char('/') + cell.statusTip);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestPageContent : public QObject {
    Q_OBJECT
private slots:
    void pagesShowTheirRows_data();
    void pagesShowTheirRows();
    void delayImportFunctionsAsListed_data() { pagesShowTheirRows_data(); }
    void delayImportFunctionsAsListed();
    void resourceNodeFieldsAsListed_data() { pagesShowTheirRows_data(); }
    void resourceNodeFieldsAsListed();
    void noticesTakeNoEdit_data();
    void noticesTakeNoEdit();
    void cutListsTakeNoEditOnTheirLastRow_data();
    void cutListsTakeNoEditOnTheirLastRow();
};

void TestPageContent::pagesShowTheirRows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Every fixture the build made, whatever its structures.
    const QDir fixtures(fixturePath(QString()));
    const QStringList names = fixtures.entryList({QStringLiteral("*.exe"), QStringLiteral("*.dll")}, QDir::Files);
    QVERIFY(names.size() >= fixtureNames().size());
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << readFile(fixtures.filePath(name));
    // Hostile files with the structures these pages show, cut or bent.
    for (const char* name : {"debug.exe", "cfgbogus.exe", "dotnet20.exe", "compiled.exe", "tls_aoi.exe", "tls64.exe",
                             "dllbound-ld.exe", "dllbound-redirld.exe", "delaycorrupt.exe", "delayimports.exe",
                             "signature.exe", "resourceloop.exe", "namedresource.exe", "truncsectbl.exe", "tinyW7.exe"})
        QTest::newRow(name) << readFile(QDir(corpusDir()).filePath(QString::fromLatin1(name)));

    // Lists under a row that end in notices: a PE32 load configuration whose
    // handler table has two entries outside the file and whose guard table
    // claims four billion, and a debug directory of an odd size.
    QByteArray structure = le32(0x5C) + QByteArray(0x58, '\0');
    structure.replace(0x40, 8, le32(0x400000 + 0x2FFC) + le32(3));
    structure.replace(0x50, 8, le32(0x400000 + 0x2000) + le32(0xFFFFFFFF));
    const QByteArray debugEntry =
        le32(0) + le32(0) + le16(0) + le16(0) + le32(IMAGE_DEBUG_TYPE_CODEVIEW) + le32(0x20) + le32(0) + le32(0x580);
    PeBuilder builder;
    builder.addSection(".rdata", 0x2000, 0x1000, 0x1000, 0x600)
        .putBytesAtRva(0x1000, structure)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG, 0x1000, 0x40)
        .putBytesAtRva(0x1100, debugEntry)
        .putBytesAtRva(0x1180, QByteArray("RSDS") + QByteArray(16, '\x11') + le32(2) + QByteArray("a.pdb"))
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_DEBUG, 0x1100, 30);
    QTest::newRow("crafted lists") << builder.build();
}

void TestPageContent::pagesShowTheirRows()
{
    QFETCH(QByteArray, bytes);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image && image->fileBuffer());
    // Each switch changes how values are written; both sides must follow it.
    for (const bool decimal : {false, true}) {
        TreeView::setShowDecimal(decimal);
        TreeView::setShowPrefix(!decimal);
        for (const PageKind& kind : pageKinds()) {
            QLabel status;
            std::unique_ptr<TreeView> view(kind.makeView());
            view->setImage(image.get(), &status);
            view->rebuild();
            QStringList shown;
            dumpModel(view->QAbstractItemView::model(), QModelIndex(), 0, &shown);
            std::unique_ptr<FieldRowList> rows(kind.buildRows(*image));
            const QStringList built = dumpRows(*rows);
            qDeleteAll(*rows);
            QVERIFY2(shown == built,
                     qPrintable(QStringLiteral("%1 page: %2")
                                    .arg(QLatin1String(kind.name), firstDifference(shown, built, QStringLiteral("page"),
                                                                                   QStringLiteral("builder")))));
        }
    }
    TreeView::setShowDecimal(false);
    TreeView::setShowPrefix(false);
}

// The table beside the delay import page lists each DLL's functions as its
// builder does.
void TestPageContent::delayImportFunctionsAsListed()
{
    QFETCH(QByteArray, bytes);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image && image->fileBuffer());
    QLabel status;
    QTableView table;
    DelayImportView view;
    view.setImage(image.get(), &status);
    view.setCompanionView(&table);
    view.rebuild();
    const DelayImportWalk walk = walkDelayImports(*image);
    for (int d = 0; d < walk.descriptors.size(); ++d) {
        view.showFunctions(d);
        QVERIFY(table.model());
        const QStringList shown = dumpTable(table.model());
        const QStringList built = dumpTable(delayImportFunctionTable(*image, d));
        QVERIFY2(shown == built, qPrintable(QStringLiteral("DLL %1: %2")
                                                .arg(d)
                                                .arg(firstDifference(shown, built, QStringLiteral("page"),
                                                                     QStringLiteral("builder")))));
    }
}

// The tree above the resource page shows a pressed node's fields as its
// builder lists them, for every node of the directory.
void TestPageContent::resourceNodeFieldsAsListed()
{
    QFETCH(QByteArray, bytes);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image && image->fileBuffer());
    QLabel status;
    ResourceDataView view;
    view.setImage(image.get(), &status);
    const auto walk = std::make_shared<const ResourceWalk>(walkResources(*image));
    for (int node = 0; node < walk->nodes.size(); ++node) {
        view.showNode(walk, node);
        QStringList shown;
        dumpModel(view.QAbstractItemView::model(), QModelIndex(), 0, &shown);
        std::unique_ptr<FieldRowList> rows(resourceNodeFieldRows(*image, *walk, node));
        const QStringList built = dumpRows(*rows);
        qDeleteAll(*rows);
        QVERIFY2(shown == built, qPrintable(QStringLiteral("node %1: %2")
                                                .arg(node)
                                                .arg(firstDifference(shown, built, QStringLiteral("page"),
                                                                     QStringLiteral("builder")))));
    }
}

// The rows of `model` under `parent`, in pre-order, whose first cell says
// one of `notices`.
void collectNotices(const QAbstractItemModel* model, const QModelIndex& parent, const QSet<QString>& notices,
                    QModelIndexList* found)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex first = model->index(row, 0, parent);
        if (notices.contains(first.data().toString()))
            *found << first;
        collectNotices(model, first, notices, found);
    }
}

void TestPageContent::noticesTakeNoEdit_data()
{
    pagesShowTheirRows_data();
    // No directory at all: every page says its table is missing.
    QTest::newRow("no directories") << PeBuilder().build();
}

// A notice (no TLS table, no delay imports, no .NET header, a list cut
// short...) is a line of the page's own: none of its cells opens an editor,
// since nothing typed there could be written.
void TestPageContent::noticesTakeNoEdit()
{
    QFETCH(QByteArray, bytes);
    ImagePtr image = imageOf(bytes);
    QVERIFY(image && image->fileBuffer());
    QVector<PageKind> kinds = pageKinds();
    kinds << PageKind{"delayimport", viewOf<DelayImportView>(), nullptr}
          << PageKind{"certificates", viewOf<CertificateView>(), nullptr}
          << PageKind{"resources", viewOf<ResourceDirView>(), nullptr}
          << PageKind{"exceptions", viewOf<ExceptionView>(), nullptr};
    // The exception page lists its notices after the functions.
    const QSet<QString> exceptionNotices{
        QCoreApplication::translate("ExceptionListModel", "无异常表"),
        QCoreApplication::translate("ExceptionListModel", "此机器类型的异常表格式未解析"),
        QCoreApplication::translate("ExceptionListModel", "异常表不在任何节中"), truncatedRowText()};
    QStringList withNotices;
    for (const PageKind& kind : kinds) {
        QLabel status;
        std::unique_ptr<TreeView> view(kind.makeView());
        view->setImage(image.get(), &status);
        view->rebuild();
        QSet<QString> notices =
            QLatin1String(kind.name) == QLatin1String("exceptions") ? exceptionNotices : QSet<QString>();
        int expected = 0;
        std::unique_ptr<FieldRowList> rows(view->buildRows());
        for (const FieldRow* row : *rows) {
            if (row->notice) {
                notices << row->name;
                ++expected;
            }
        }
        qDeleteAll(*rows);
        const QAbstractItemModel* model = view->QAbstractItemView::model();
        QModelIndexList found;
        collectNotices(model, QModelIndex(), notices, &found);
        QVERIFY2(found.size() >= expected, kind.name);
        for (const QModelIndex& notice : found) {
            for (int column = 0; column < model->columnCount(notice.parent()); ++column) {
                const QModelIndex cell = notice.siblingAtColumn(column);
                QVERIFY2(!(model->flags(cell) & Qt::ItemIsEditable),
                         qPrintable(QStringLiteral("%1 page, \"%2\", column %3")
                                        .arg(QLatin1String(kind.name), notice.data().toString())
                                        .arg(column)));
            }
        }
        if (!found.isEmpty())
            withNotices << QLatin1String(kind.name);
    }
    // Every page but the bound imports (which then shows nothing) says so.
    if (QByteArray(QTest::currentDataTag()) == "no directories")
        QCOMPARE(withNotices, (QStringList{"debug", "loadconfig", "clr", "richheader", "tls", "delayimport",
                                           "certificates", "resources", "exceptions"}));
}

void TestPageContent::cutListsTakeNoEditOnTheirLastRow_data()
{
    QTest::addColumn<QString>("list");
    for (const char* list : {"exported functions", "import descriptors", "thunks", "IAT descriptors", "IAT entries",
                             "relocation blocks", "relocation entries", "exception functions"})
        QTest::newRow(list) << list;
}

// Each list that a walk cut at its limit ends in a row saying so: not one of
// its cells is editable, while the listed rows keep their editable cells.
void TestPageContent::cutListsTakeNoEditOnTheirLastRow()
{
    QFETCH(QString, list);
    ImagePtr program = imageOf(readFile(fixturePath(QStringLiteral("hello64.exe"))));
    ImagePtr dll = imageOf(readFile(fixturePath(QStringLiteral("exports64.dll"))));
    QVERIFY(program && program->fileBuffer() && dll && dll->fileBuffer());
    ImportDescriptorWalk descriptors = listedImportDescriptors(*program);
    QVERIFY(!descriptors.offsets.isEmpty());
    descriptors.truncated = true;
    const auto* first = program->at<IMAGE_IMPORT_DESCRIPTOR>(descriptors.offsets.first());
    QVERIFY(first);
    ThunkWalk thunks = walkThunks(*program, first->FirstThunk);
    QVERIFY(!thunks.entries.isEmpty());
    thunks.truncated = true;

    std::unique_ptr<QAbstractItemModel> model;
    FieldRowList noFields;
    if (list == QLatin1String("exported functions")) {
        ExportWalk walk = walkExports(*dll);
        walk.truncated = true;
        model.reset(new ExportListModel(dll.get(), walk));
    } else if (list == QLatin1String("import descriptors")) {
        model.reset(new ImportDescriptorModel(program.get(), descriptors));
    } else if (list == QLatin1String("thunks")) {
        model.reset(new ThunkListModel(program.get(), first->OriginalFirstThunk, first->FirstThunk, thunks));
    } else if (list == QLatin1String("IAT descriptors")) {
        model.reset(new IatDescriptorModel(program.get(), descriptors));
    } else if (list == QLatin1String("IAT entries")) {
        model.reset(new IatEntryModel(program.get(), first->FirstThunk, thunks));
    } else if (list == QLatin1String("relocation blocks")) {
        const RelocWalk walk = walkRelocBlocks(*program);
        QVERIFY(!walk.blocks.isEmpty());
        model.reset(new BlockListModel(program.get(), walk.blocks, true));
    } else if (list == QLatin1String("relocation entries")) {
        const RelocBlockInfo block = walkRelocBlocks(*program).blocks.value(0);
        const QVector<RelocEntry> entries = relocEntries(*program, block);
        QVERIFY(entries.size() > 1);
        model.reset(new EntryListModel(program.get(), block.pageRva, entries, entries.size() - 1));
    } else {
        model.reset(new ExceptionListModel(program.get(), &noFields, walkExceptions(*program), {truncatedRowText()}));
    }
    const int last = model->rowCount() - 1;
    QVERIFY(last > 0);
    QCOMPARE(model->index(last, 0).data().toString(), truncatedRowText());
    for (int column = 0; column < model->columnCount(); ++column)
        QVERIFY2(!(model->flags(model->index(last, column)) & Qt::ItemIsEditable), qPrintable(QString::number(column)));
    // What a listed row allowed before, it still allows: the import tree's
    // fields lie one level down; the exception list's functions take none.
    if (list == QLatin1String("import descriptors")) {
        const QModelIndex dll0 = model->index(0, 0);
        QVERIFY(model->flags(model->index(0, 1, dll0)) & Qt::ItemIsEditable);
    } else if (list != QLatin1String("exception functions")) {
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    }
}

QTEST_MAIN(TestPageContent)
#include "tst_pagecontent.moc"
