/*
 * Lists, recognises and builds pages through the page catalogue; a name not in the catalogue
 * yields a report holding only that name.
 */
#include "pages.h"

#include "pagecatalogue.h"

QStringList pageNames()
{
    QStringList names;
    for (const PageEntry& page : pageCatalogue())
        names << page.commandName();
    return names;
}

bool isPageName(const QString& name)
{
    return pageByCommand(name) != nullptr;
}

Report pageReport(const PeImage& image, const QString& name)
{
    Report report;
    report.page = name;
    if (const PageEntry* page = pageByCommand(name))
        page->build(image, report);
    return report;
}
