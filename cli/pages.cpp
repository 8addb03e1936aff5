#include "pages.h"

#include "pagereports.h"

#include "boundimportrows.h"
#include "certificaterows.h"
#include "clrrows.h"
#include "debugrows.h"
#include "delayimportrows.h"
#include "exceptionlistmodel.h"
#include "exportlistmodel.h"
#include "exportwalk.h"
#include "filerangerole.h"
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
        {"exports", exportsPage},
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
