/*
 * Collects the structure pages named by the page catalogue into Page records, each holding its
 * catalogue entry, tree view, optional companion list and notes flag, then drives them together.
 * show hands each page the image and rebuilds it, while detach and clearForOpen bracket an open.
 * refresh decides per page from the catalogue's keep rule and liveness; refreshAfterWrites decides
 * from whether written bytes fall in the headers or touch what directory pages read. Pages follow
 * catalogue order, each list view right after its page.
 */
#include "pageset.h"

#include "pagecatalogue.h"
#include "peimage.h"
#include "pestructs.h"
#include "resourcedirview.h"
#include "resourcepreview.h"
#include "treeview.h"

#include <cstddef>

PageSet::PageSet(QWidget* root)
{
    for (const PageEntry& entry : pageCatalogue()) {
        // Entries without a window page get no record; a page whose view cannot be found fails the
        // assertion in debug builds and is skipped otherwise.
        if (!entry.hasWindowPage())
            continue;
        auto* view = root->findChild<TreeView*>(entry.viewName());
        Q_ASSERT_X(view, "PageSet", qPrintable(entry.viewName()));
        if (!view)
            continue;
        QAbstractItemView* companion = nullptr;
        if (entry.companionShows != PageEntry::NoCompanion)
            companion = root->findChild<QAbstractItemView*>(entry.companionName());
        pages.append({&entry, view, companion, entry.notes});
        // A list view gets a record of its own, with no companion and outside the notes switch.
        if (entry.listView) {
            if (auto* list = root->findChild<TreeView*>(QString::fromLatin1(entry.listView)))
                pages.append({&entry, list, nullptr, false});
        }
        if (entry.preview) {
            // A preview is attached only when the page's view is a ResourceDirView and the preview
            // widget exists.
            auto* tree = qobject_cast<ResourceDirView*>(view);
            auto* preview = root->findChild<ResourcePreview*>(QString::fromLatin1(entry.preview));
            if (tree && preview)
                tree->setPreview(preview);
        }
    }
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
        // A companion counts only when it is itself a TreeView; a plain table is left out.
        if (auto* fields = qobject_cast<TreeView*>(page.companion))
            result << fields;
    }
    return result;
}

void PageSet::show(PeImage* image, QLabel* statusLabel)
{
    for (const Page& page : pages) {
        // Only pages whose entry takes the status label receive it; others get null.
        page.view->setImage(image, page.entry->takesStatusLabel ? statusLabel : nullptr);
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
        if (page.entry->clearedOnOpen)
            page.view->clearData();
    }
}

void PageSet::refresh(const PeImage* image)
{
    for (const Page& page : pages) {
        // Pages that are not kept always rebuild. Kept pages rebuild only when an image is given
        // and their rows are no longer live, so with a null image they stay untouched.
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
    // Example: a section table at 0x178 with 4 headers of 40 bytes ends at 0x178 + 160 = 0x218, so
    // a write at 0x200 counts as a header write. Without section headers tableEnd is 0 and no
    // write counts.
    const qint64 tableEnd =
        image.sectionHeaders()
            ? qint64(image.sectionTableOffset()) + qint64(image.sectionCount()) * qint64(sizeof(IMAGE_SECTION_HEADER))
            : 0;
    bool headers = false;
    bool directories = false;
    for (const WrittenRange& write : writes) {
        const quint64 end = write.offset + write.length;
        // Half-open overlap: a write [0x3C, 0x40) overlaps e_lfanew's 4 bytes at 0x3C; a negative
        // start never overlaps.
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
        // A page matching both tests is still refreshed once.
        if ((headers && page.entry->showsHeaders) || (directories && page.entry->showsDirectories))
            page.view->refresh();
    }
}
