#include "pages.h"

#include "boundimportrows.h"
#include "certificaterows.h"
#include "clrrows.h"
#include "debugrows.h"
#include "delayimportrows.h"
#include "exceptionlistmodel.h"
#include "exportlistmodel.h"
#include "exportwalk.h"
#include "headerfields.h"
#include "headerrows.h"
#include "importmodels.h"
#include "loadconfigrows.h"
#include "peimage.h"
#include "reloclistmodels.h"
#include "relocwalk.h"
#include "resourcerows.h"
#include "resourcewalk.h"
#include "richheaderrows.h"
#include "tlsrows.h"

#include <functional>
#include <memory>

namespace {

using Builder = std::function<void(const PeImage&, Report&)>;

void optionalPage(const PeImage& image, Report& report)
{
    report.rows = reportRows(image, headerFieldRows(image, optionalHeaderFields(image)));
    // The data directory entries hang under DataDirectory, as on the page.
    if (!report.rows.isEmpty() && report.rows.last().name.startsWith(QLatin1String("DataDirectory")))
        report.rows.last().rows = reportRows(image, dataDirectoryRows(image));
}

void importsPage(const PeImage& image, Report& report)
{
    ImportDescriptorModel descriptors(&image, listedImportDescriptors(image));
    for (int dll = 0; dll < descriptors.rowCount(); ++dll) {
        ReportRow row;
        row.name = descriptors.index(dll, 0).data().toString();
        if (dll >= descriptors.descriptorCount()) {
            row.notice = true;
            report.rows.append(row);
            continue;
        }
        const QVariant range = descriptors.index(dll, 0).data(FileRangeRole);
        if (range.canConvert<FileRange>()) {
            row.offset = qint64(range.value<FileRange>().offset);
            row.size = qint32(range.value<FileRange>().length);
        }
        auto* fields = new FieldRowList;
        for (int k = 0; k < ImportDescriptorModel::fieldsPerDescriptor; ++k) {
            if (const FieldRow* field = descriptors.fieldRow(dll, k))
                fields->append(new FieldRow(*field));
        }
        for (FieldRow* field : *fields)
            field->depth = 0;
        row.rows = reportRows(image, fields);
        row.tables.append(reportTable(descriptors.thunkModel(dll)));
        report.rows.append(row);
    }
}

void iatPage(const PeImage& image, Report& report)
{
    auto* descriptors = new IatDescriptorModel(&image, listedImportDescriptors(image));
    const int count = descriptors->descriptorCount();
    QVector<ReportTable::Row> dlls;
    QVector<ReportTable> entries;
    for (int dll = 0; dll < count; ++dll)
        entries.append(reportTable(descriptors->entryModel(dll)));
    ReportTable list = reportTable(descriptors);
    for (int dll = 0; dll < list.rows.size(); ++dll) {
        ReportRow row;
        row.name = list.rows[dll].cells.value(0);
        row.value = list.rows[dll].cells.value(1);
        row.offset = list.rows[dll].offset;
        row.size = qint32(list.rows[dll].size);
        row.notice = dll >= count;
        if (dll < count)
            row.tables.append(entries[dll]);
        report.rows.append(row);
    }
}

void relocsPage(const PeImage& image, Report& report)
{
    if (!image.baseRelocation)
        return;
    RelocWalk walk = walkRelocBlocks(image);
    const ReportTable blocks = reportTable(new BlockListModel(&image, walk.blocks, walk.truncated));
    for (int i = 0; i < blocks.rows.size(); ++i) {
        ReportRow row;
        row.name = blocks.rows[i].cells.value(0);
        row.value = blocks.rows[i].cells.value(2);
        row.note = blocks.rows[i].cells.value(1);
        row.offset = blocks.rows[i].offset;
        row.size = qint32(blocks.rows[i].size);
        row.notice = i >= walk.blocks.size();
        if (!row.notice)
            row.tables.append(reportTable(relocEntryModel(&image, walk.blocks[i])));
        report.rows.append(row);
    }
}

void exceptionsPage(const PeImage& image, Report& report)
{
    ExceptionPage page = exceptionPage(image);
    std::unique_ptr<FieldRowList> fields(page.fields);
    report.rows = reportTreeRows(new ExceptionListModel(&image, fields.get(), std::move(page.walk), page.trailingRows));
    // The field rows keep their identifiers.
    for (int i = 0; i < fields->size() && i < report.rows.size(); ++i)
        report.rows[i].id = fields->at(i)->id;
    qDeleteAll(*fields);
}

// Each DLL with its fields, and the functions the table beside the page
// lists for it.
void delayPage(const PeImage& image, Report& report)
{
    const DelayImportWalk walk = walkDelayImports(image);
    report.rows = reportRows(image, delayImportRows(image, walk));
    int dll = 0;
    for (ReportRow& row : report.rows) {
        if (row.notice || dll >= walk.descriptors.size())
            continue;
        const CellTable functions = delayImportFunctionTable(image, walk.descriptors[dll++]);
        ReportTable table;
        table.columns = functions.headers;
        for (const QVector<Cell>& cells : functions.rows) {
            ReportTable::Row line;
            for (const Cell& cell : cells)
                line.cells << cell.text;
            table.rows.append(line);
        }
        row.tables.append(table);
    }
}

// Gives each node row, in pre-order, the fields of its node.
void addNodeFields(const PeImage& image, const ResourceWalk& walk, QVector<ReportRow>& rows, int& node)
{
    for (ReportRow& row : rows) {
        if (row.notice || node >= walk.nodes.size())
            continue;
        row.fields = reportRows(image, resourceNodeFieldRows(image, walk, node++));
        addNodeFields(image, walk, row.rows, node);
    }
}

// The resource tree, each node with the fields the page shows when it is pressed.
void resourcesPage(const PeImage& image, Report& report)
{
    const ResourceWalk walk = walkResources(image);
    report.rows = reportRows(image, resourceRows(image, walk));
    int node = 0;
    addNodeFields(image, walk, report.rows, node);
}

struct Page {
    const char* name;
    Builder build;
};

// A page that is its rows alone.
Builder rowsOf(FieldRowList* (*rows)(const PeImage&))
{
    return [rows](const PeImage& image, Report& report) { report.rows = reportRows(image, rows(image)); };
}

const QVector<Page>& pages()
{
    static const QVector<Page> list = {
        {"info", rowsOf(summaryRows)},
        {"dos", [](const PeImage& image,
                   Report& r) { r.rows = reportRows(image, headerFieldRows(image, dosHeaderFields(image))); }},
        {"file", [](const PeImage& image,
                    Report& r) { r.rows = reportRows(image, headerFieldRows(image, fileHeaderFields(image))); }},
        {"optional", optionalPage},
        {"datadir", rowsOf(dataDirectoryRows)},
        {"sections", rowsOf(sectionRows)},
        {"exports",
         [](const PeImage& image, Report& r) {
             r.rows = reportRows(image, exportDirectoryRows(image));
             if (image.exportDirectory)
                 r.tables.append(reportTable(new ExportListModel(&image, walkExports(image))));
         }},
        {"imports", importsPage},
        {"relocs", relocsPage},
        {"bound", rowsOf(boundImportRows)},
        {"iat", iatPage},
        {"tls", rowsOf(tlsRows)},
        {"resources", resourcesPage},
        {"delay", delayPage},
        {"debug", rowsOf(debugRows)},
        {"loadconfig", rowsOf(loadConfigRows)},
        {"exceptions", exceptionsPage},
        {"certificates", rowsOf(certificateRows)},
        {"clr", rowsOf(clrRows)},
        {"rich", rowsOf(richHeaderRows)},
    };
    return list;
}

} // namespace

QStringList pageNames()
{
    QStringList names;
    for (const Page& page : pages())
        names << QString::fromLatin1(page.name);
    return names;
}

bool isPageName(const QString& name)
{
    return pageNames().contains(name);
}

Report pageReport(const PeImage& image, const QString& name)
{
    Report report;
    report.page = name;
    for (const Page& page : pages()) {
        if (name == QLatin1String(page.name))
            page.build(image, report);
    }
    return report;
}
