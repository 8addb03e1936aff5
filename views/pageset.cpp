#include "pageset.h"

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
#include "iatview.h"
#include "importview.h"
#include "loadconfigview.h"
#include "optionheadview.h"
#include "peimage.h"
#include "peinfoview.h"
#include "pestructs.h"
#include "relocview.h"
#include "resourcedataview.h"
#include "resourcedirview.h"
#include "richheaderview.h"
#include "sectionheadview.h"
#include "tlsview.h"

#include <cstddef>

PageSet::PageSet(const Widgets& w)
{
    // page, companion list, status label, cleared by an open, notes switch,
    // shows headers, shows directories
    // clang-format off
    pages = {
        {w.info, nullptr, false, true, false, true, false},
        {w.dos, nullptr, true, true, true, true, false},
        {w.fileHead, nullptr, true, true, true, true, false},
        {w.optionHead, nullptr, true, true, true, true, false},
        {w.sections, nullptr, true, true, true, true, false},
        {w.exports, nullptr, true, true, true, false, true},
        {w.functions, nullptr, true, true, false, false, true},
        {w.relocs, w.relocEntries, true, true, false, false, true},
        {w.imports, w.thunks, true, true, false, false, true},
        {w.bound, nullptr, true, false, false, false, true},
        {w.iat, w.iatEntries, true, true, false, false, true},
        {w.tls, nullptr, true, true, true, false, true},
        {w.resources, w.resourceFields, true, true, true, false, true},
        {w.delayImports, w.delayFunctions, true, true, false, false, true},
        {w.debug, nullptr, true, true, true, false, true},
        {w.loadConfig, nullptr, true, true, true, false, true},
        {w.exceptions, nullptr, true, true, true, false, true},
        {w.certificates, nullptr, true, true, true, false, true},
        {w.clr, nullptr, true, true, true, false, true},
        {w.rich, nullptr, true, true, true, true, false},
    };
    // clang-format on
    w.resources->setPreview(w.resourcePreview);
}

QList<TreeView*> PageSet::views() const
{
    QList<TreeView*> result;
    for (const Page& page : pages)
        result << page.view;
    return result;
}

QList<QPair<TreeView*, QAbstractItemView*>> PageSet::companions() const
{
    QList<QPair<TreeView*, QAbstractItemView*>> result;
    for (const Page& page : pages) {
        if (page.companion)
            result << qMakePair(page.view, page.companion);
    }
    return result;
}

QList<TreeView*> PageSet::notedViews() const
{
    QList<TreeView*> result;
    for (const Page& page : pages) {
        if (!page.notesSwitch)
            continue;
        result << page.view;
        if (auto* fields = qobject_cast<TreeView*>(page.companion))
            result << fields;
    }
    return result;
}

void PageSet::show(PeImage* image, QLabel* statusLabel)
{
    for (const Page& page : pages) {
        page.view->setImage(image, page.takesStatusLabel ? statusLabel : nullptr);
        if (page.companion)
            page.view->setCompanionView(page.companion);
        page.view->rebuild();
    }
}

void PageSet::detach()
{
    for (const Page& page : pages)
        page.view->setImage(nullptr, nullptr);
}

void PageSet::clearForOpen()
{
    for (const Page& page : pages) {
        if (page.clearedOnOpen)
            page.view->clearData();
    }
}

void PageSet::refresh(const PeImage* image)
{
    for (const Page& page : pages) {
        if (!page.view->keptAcrossRefresh() || (image && !page.view->rowsAreLive()))
            page.view->rebuild();
    }
}

void PageSet::refreshAll()
{
    for (const Page& page : pages)
        page.view->refresh();
}

void PageSet::refreshAfterWrites(const PeImage& image, const QVector<WrittenRange>& writes)
{
    const qint64 tableEnd =
        image.sectionHeaders()
            ? qint64(image.sectionTableOffset()) + qint64(image.sectionCount()) * qint64(sizeof(IMAGE_SECTION_HEADER))
            : 0;
    bool headers = false;
    bool directories = false;
    for (const WrittenRange& write : writes) {
        const quint64 end = write.offset + write.length;
        const auto overlaps = [&](qint64 start, quint64 size) {
            return start >= 0 && write.offset < quint64(start) + size && end > quint64(start);
        };
        headers = headers || write.offset < quint64(qMax<qint64>(tableEnd, 0));
        // Where the headers are, how many sections there are, the directory
        // entries and the section table decide what every directory page
        // reads; everything past the headers may be part of what they show.
        directories =
            directories || overlaps(offsetof(IMAGE_DOS_HEADER, e_lfanew), sizeof(qint32)) ||
            overlaps(image.offsetOf(image.fileHeader()) + qint64(offsetof(IMAGE_FILE_HEADER, NumberOfSections)), 2) ||
            (image.dataDirectories() && end > quint64(image.offsetOf(image.dataDirectories())));
    }
    for (const Page& page : pages) {
        if ((headers && page.showsHeaders) || (directories && page.showsDirectories))
            page.view->refresh();
    }
}
