/*
 * Builds page widgets for drivers that have no designed window. A table maps each catalogue window
 * name to factories for the page's tree, its companion list, an extra list view and a preview.
 * makePageWidget stacks those in a grid, naming each widget with the catalogue's names so PageSet
 * can find them later with findChild. Pages the table does not name fall back to a RowsView over
 * the catalogue's rows, with a plain QTableView as companion wherever the catalogue asks for one.
 */
#include "pageviews.h"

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
#include "pagecatalogue.h"
#include "peinfoview.h"
#include "relocview.h"
#include "resourcedataview.h"
#include "resourcedirview.h"
#include "resourcepreview.h"
#include "rowsview.h"
#include "sectionheadview.h"
#include "tlsview.h"

#include <QGridLayout>
#include <QTableView>

namespace {

// Each factory is a template instance, so the table can store a plain function pointer per class.
template <typename View> TreeView* tree()
{
    return new View;
}

template <typename View> QAbstractItemView* list()
{
    return new View;
}

template <typename Widget> QWidget* widget()
{
    return new Widget;
}

// A page's companion is a table unless said otherwise.
struct ViewClasses {
    const char* window;
    TreeView* (*view)();
    QAbstractItemView* (*companion)() = list<QTableView>;
    TreeView* (*listView)() = nullptr;
    QWidget* (*preview)() = nullptr;
};

const ViewClasses classes[] = {
    {"info", tree<PeInfoView>},
    {"dosHeader", tree<DosView>},
    {"fileHeader", tree<FileHeadView>},
    {"optionHeader", tree<OptionHeadView>},
    {"sectionHeader", tree<SectionHeadView>},
    {"export", tree<ExportView>, nullptr, tree<ExportFuncView>},
    {"import", tree<ImportView>},
    {"reloc", tree<RelocView>, list<RelocView>},
    {"bindImport", tree<BindImport>},
    {"iat", tree<IATView>},
    {"tls", tree<TlsView>},
    {"resource", tree<ResourceDirView>, list<ResourceDataView>, nullptr, widget<ResourcePreview>},
    {"delayImport", tree<DelayImportView>},
    {"debug", tree<DebugView>},
    {"loadConfig", tree<LoadConfigView>},
    {"exception", tree<ExceptionView>},
    {"certificate", tree<CertificateView>},
    {"clr", tree<ClrView>},
};

const ViewClasses* classesOf(const PageEntry& page)
{
    // Linear search by window name; a page without a window name, or one the table lacks, gives
    // null.
    for (const ViewClasses& entry : classes) {
        if (page.window && qstrcmp(entry.window, page.window) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

TreeView* makePageView(const PageEntry& page)
{
    const ViewClasses* own = classesOf(page);
    // The object name is what PageSet's constructor looks the view up by.
    TreeView* view = own ? own->view() : new RowsView(page.rows, page.readOnly);
    view->setObjectName(page.viewName());
    return view;
}

QAbstractItemView* makeCompanionView(const PageEntry& page)
{
    // The catalogue decides whether a companion exists at all; the table only chooses its class.
    if (page.companionShows == PageEntry::NoCompanion)
        return nullptr;
    const ViewClasses* own = classesOf(page);
    QAbstractItemView* companion = own && own->companion ? own->companion() : new QTableView;
    companion->setObjectName(page.companionName());
    return companion;
}

TreeView* makeListView(const PageEntry& page)
{
    const ViewClasses* own = classesOf(page);
    // Both the catalogue and the table must name a list view; otherwise none is made.
    if (!page.listView || !own || !own->listView)
        return nullptr;
    TreeView* view = own->listView();
    view->setObjectName(QString::fromLatin1(page.listView));
    return view;
}

QWidget* makePreview(const PageEntry& page)
{
    const ViewClasses* own = classesOf(page);
    // As with list views, both the catalogue and the table must name a preview.
    if (!page.preview || !own || !own->preview)
        return nullptr;
    QWidget* preview = own->preview();
    preview->setObjectName(QString::fromLatin1(page.preview));
    return preview;
}

QWidget* makePageWidget(const PageEntry& page)
{
    // Rows 0 to 3 of the grid hold the tree, companion, list view and preview; the rows a page
    // lacks stay empty.
    auto* widget = new QWidget;
    widget->setObjectName(page.pageName());
    auto* layout = new QGridLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TreeView* view = makePageView(page);
    // One row is selected at a time, the whole row.
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Name, value and note need no header, as on the form's pages.
    view->setHeaderHidden(true);
    layout->addWidget(view, 0, 0);
    if (QAbstractItemView* companion = makeCompanionView(page)) {
        // The tree takes at most the import page's 200 pixels; the list the rest.
        view->setMaximumHeight(200);
        layout->addWidget(companion, 1, 0);
    }
    if (TreeView* listView = makeListView(page))
        layout->addWidget(listView, 2, 0);
    if (QWidget* preview = makePreview(page))
        layout->addWidget(preview, 3, 0);
    return widget;
}
