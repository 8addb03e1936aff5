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
#include "sectionlist.h"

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

void optionalPage(const PeImage& image, RowSink& sink)
{
    QVector<ReportRow> rows = reportRows(image, headerFieldRows(image, optionalHeaderFields(image)));
    // The data directory entries hang under DataDirectory, as on the page.
    if (!rows.isEmpty() && rows.last().name.startsWith(QLatin1String("DataDirectory")))
        rows.last().rows = reportRows(image, dataDirectoryRows(image));
    addRows(sink, std::move(rows));
}

// The export directory's fields and, beside them, the exported functions.
void exportsPage(const PeImage& image, RowSink& sink)
{
    addRows(sink, reportRows(image, exportDirectoryRows(image)));
    if (image.exportDirectory() && sink.wantsDetail())
        sink.addTable(reportTable(std::make_shared<ExportList>(&image, walkExports(image))));
}

void importsPage(const PeImage& image, RowSink& sink)
{
    ImportDescriptorModel descriptors(&image, listedImportDescriptors(image));
    const bool detail = sink.wantsDetail();
    for (int dll = 0; dll < descriptors.rowCount(); ++dll) {
        ReportRow row;
        if (dll >= descriptors.descriptorCount()) {
            row.name = descriptors.index(dll, 0).data().toString();
            row.notice = true;
            sink.addRow(std::move(row));
            continue;
        }
        // The model's row texts and bytes, read without its cache.
        row.name = descriptors.dllNameAt(dll);
        FileRange bytes;
        if (listedRange(descriptors.index(dll, 0), &bytes)) {
            row.offset = qint64(bytes.offset);
            row.size = qint32(bytes.length);
        }
        if (detail) {
            row.rows = descriptors.reportRowsOf(dll, row.name, sink.wantsIds());
            row.tables.append(reportTable(descriptors.thunkList(dll)));
        }
        sink.addRow(std::move(row));
    }
}

void iatPage(const PeImage& image, RowSink& sink)
{
    const auto descriptors = std::make_shared<IatDescriptorList>(&image, listedImportDescriptors(image));
    const int count = descriptors->descriptorCount();
    const bool detail = sink.wantsDetail();
    const ReportTable list = reportTable(descriptors);
    for (int dll = 0; dll < list.rows.size(); ++dll) {
        ReportRow row = listedRow(list, dll, count, 0, 1, -1);
        if (!row.notice && detail)
            row.tables.append(reportTable(descriptors->entryList(dll)));
        sink.addRow(std::move(row));
    }
}

void relocsPage(const PeImage& image, RowSink& sink)
{
    if (!image.baseRelocation())
        return;
    const RelocWalk walk = walkRelocBlocks(image);
    const ReportTable blocks = reportTable(std::make_shared<BlockList>(&image, walk.blocks, walk.truncated));
    const QStringList entryHeaders = relocEntryHeaders();
    const bool detail = sink.wantsDetail();
    for (int i = 0; i < blocks.rows.size(); ++i) {
        // Index, section, page RVA: the page RVA is the block's value.
        ReportRow row = listedRow(blocks, i, walk.blocks.size(), 0, 2, 1);
        if (!row.notice && detail)
            row.tables.append(reportTable(relocEntryList(&image, walk.blocks[i], entryHeaders)));
        sink.addRow(std::move(row));
    }
}

void exceptionsPage(const PeImage& image, RowSink& sink)
{
    ExceptionPage page = exceptionPage(image);
    std::unique_ptr<FieldRowList> fields(page.fields);
    const ExceptionList list(&image, fields.get(), std::move(page.walk), page.trailingRows);
    for (int i = 0; i < list.rowCount(); ++i) {
        ReportRow row = reportListRow(list, i);
        // The field rows keep their identifiers.
        if (i < fields->size())
            row.id = fields->at(i)->id;
        sink.addRow(std::move(row));
    }
    qDeleteAll(*fields);
}

// Each DLL with its fields, and the functions the table beside the page
// lists for it.
void delayPage(const PeImage& image, RowSink& sink)
{
    const DelayImportWalk walk = walkDelayImports(image);
    QVector<ReportRow> rows = reportRows(image, delayImportRows(image, walk));
    int dll = 0;
    for (ReportRow& row : rows) {
        const bool listed = !row.notice && dll < walk.descriptors.size();
        if (listed && sink.wantsDetail())
            row.tables.append(reportTable(std::make_shared<DelayImportFunctionList>(&image, walk.descriptors[dll])));
        dll += listed ? 1 : 0;
        sink.addRow(std::move(row));
    }
}

// The resource tree, each node with the fields the page shows when it is pressed.
void resourcesPage(const PeImage& image, RowSink& sink)
{
    const ResourceWalk walk = walkResources(image);
    QVector<ReportRow> rows = reportRows(image, resourceRows(image, walk));
    int node = 0;
    if (sink.wantsDetail())
        addNodeFields(image, walk, rows, node);
    addRows(sink, std::move(rows));
}

void sectionsPage(const PeImage& image, RowSink& sink)
{
    const SectionList list(&image);
    for (int section = 0; section < list.sectionCount(); ++section)
        addRows(sink, list.reportRowsOf(section, sink.wantsIds() && sink.wantsDetail(), sink.wantsDetail()));
    // The last row, when the table is longer than the page shows.
    for (int i = list.sectionCount() * sectionRowsPerEntry; i < list.rowCount(); ++i) {
        if (const FieldRow* row = list.fieldRow(i))
            sink.addRow(reportRow(image, *row));
    }
}
