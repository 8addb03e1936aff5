#include "pagereports.h"

#include "delayimportrows.h"
#include "exceptionlistmodel.h"
#include "exportlistmodel.h"
#include "exportwalk.h"
#include "filerangerole.h"
#include "headerfields.h"
#include "headerrows.h"
#include "importmodels.h"
#include "peimage.h"
#include "reloclistmodels.h"
#include "relocwalk.h"
#include "resourcerows.h"
#include "resourcewalk.h"

#include <memory>

namespace {

// A row of a list written as a page row: the cells that hold its name,
// value and note (-1 for none); the rows past `listed` are the list's notices.
ReportRow listedRow(const ReportTable& list, int row, int listed, int name, int value, int note)
{
    const ReportTable::Row& line = list.rows[row];
    ReportRow result;
    result.name = line.cells.value(name);
    result.value = line.cells.value(value);
    result.note = note < 0 ? QString() : line.cells.value(note);
    result.offset = line.offset;
    result.size = qint32(line.size);
    result.notice = row >= listed;
    return result;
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

} // namespace

void optionalPage(const PeImage& image, Report& report)
{
    report.rows = reportRows(image, headerFieldRows(image, optionalHeaderFields(image)));
    // The data directory entries hang under DataDirectory, as on the page.
    if (!report.rows.isEmpty() && report.rows.last().name.startsWith(QLatin1String("DataDirectory")))
        report.rows.last().rows = reportRows(image, dataDirectoryRows(image));
}

// The export directory's fields and, beside them, the exported functions.
void exportsPage(const PeImage& image, Report& r)
{
    r.rows = reportRows(image, exportDirectoryRows(image));
    if (image.exportDirectory())
        r.tables.append(reportTable(std::make_shared<ExportList>(&image, walkExports(image))));
}

void importsPage(const PeImage& image, Report& report)
{
    ImportDescriptorModel descriptors(&image, listedImportDescriptors(image));
    report.rows.reserve(descriptors.rowCount());
    for (int dll = 0; dll < descriptors.rowCount(); ++dll) {
        ReportRow row;
        row.name = descriptors.index(dll, 0).data().toString();
        if (dll >= descriptors.descriptorCount()) {
            row.notice = true;
            report.rows.append(row);
            continue;
        }
        FileRange bytes;
        if (listedRange(descriptors.index(dll, 0), &bytes)) {
            row.offset = qint64(bytes.offset);
            row.size = qint32(bytes.length);
        }
        row.rows = reportRows(image, descriptors.fieldRowsOf(dll));
        row.tables.append(reportTable(descriptors.thunkList(dll)));
        report.rows.append(row);
    }
}

void iatPage(const PeImage& image, Report& report)
{
    const auto descriptors = std::make_shared<IatDescriptorList>(&image, listedImportDescriptors(image));
    const int count = descriptors->descriptorCount();
    QVector<ReportTable> entries;
    for (int dll = 0; dll < count; ++dll)
        entries.append(reportTable(descriptors->entryList(dll)));
    const ReportTable list = reportTable(descriptors);
    for (int dll = 0; dll < list.rows.size(); ++dll) {
        ReportRow row = listedRow(list, dll, count, 0, 1, -1);
        if (!row.notice)
            row.tables.append(entries[dll]);
        report.rows.append(row);
    }
}

void relocsPage(const PeImage& image, Report& report)
{
    if (!image.baseRelocation())
        return;
    RelocWalk walk = walkRelocBlocks(image);
    const ReportTable blocks = reportTable(std::make_shared<BlockList>(&image, walk.blocks, walk.truncated));
    const QStringList entryHeaders = relocEntryHeaders();
    report.rows.reserve(blocks.rows.size());
    for (int i = 0; i < blocks.rows.size(); ++i) {
        // Index, section, page RVA: the page RVA is the block's value.
        ReportRow row = listedRow(blocks, i, walk.blocks.size(), 0, 2, 1);
        if (!row.notice)
            row.tables.append(reportTable(relocEntryList(&image, walk.blocks[i], entryHeaders)));
        report.rows.append(row);
    }
}

void exceptionsPage(const PeImage& image, Report& report)
{
    ExceptionPage page = exceptionPage(image);
    std::unique_ptr<FieldRowList> fields(page.fields);
    report.rows = reportListRows(ExceptionList(&image, fields.get(), std::move(page.walk), page.trailingRows));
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
        row.tables.append(reportTable(std::make_shared<DelayImportFunctionList>(&image, walk.descriptors[dll++])));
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
