#include "pageset.h"

#include "bindimport.h"
#include "dosview.h"
#include "exportfuncview.h"
#include "exportview.h"
#include "fileheadview.h"
#include "iatview.h"
#include "importview.h"
#include "optionheadview.h"
#include "peimage.h"
#include "peinfoview.h"
#include "relocview.h"
#include "resourcedirview.h"
#include "sectionheadview.h"

PageSet::PageSet(const Widgets& w)
{
    // page, companion list, status label, cleared by an open, notes switch
    // clang-format off
    pages = {
        {w.info, nullptr, false, true, false},
        {w.dos, nullptr, true, true, true},
        {w.fileHead, nullptr, true, true, true},
        {w.optionHead, nullptr, true, true, true},
        {w.sections, nullptr, true, true, true},
        {w.exports, nullptr, true, true, true},
        {w.functions, nullptr, true, true, false},
        {w.relocs, w.relocEntries, true, true, false},
        {w.imports, w.thunks, true, true, false},
        {w.bound, nullptr, true, false, false},
        {w.iat, w.iatEntries, true, true, false},
        {w.resources, nullptr, true, false, false},
    };
    // clang-format on
}

QList<TreeView*> PageSet::views() const
{
    QList<TreeView*> result;
    for (const Page& page : pages)
        result << page.view;
    return result;
}

QList<TreeView*> PageSet::notedViews() const
{
    QList<TreeView*> result;
    for (const Page& page : pages) {
        if (page.notesSwitch)
            result << page.view;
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
