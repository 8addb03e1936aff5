/*
 * Declares every page of the viewer as one table of PageEntry values and finds entries in it by
 * command or by window name. Each entry is written through Declare, a builder that sets only what
 * sets the page apart and leaves PageEntry's defaults for the rest. The table is built on the
 * first call to pageCatalogue and kept from then on, so pointers the lookups return stay valid.
 * PageEntry's accessors derive widget names and translated texts from the stored strings. Its
 * build fills a report from the entry's report builder or, failing that, from its field rows.
 */
#include "pagecatalogue.h"

#include "boundimportrows.h"
#include "certificaterows.h"
#include "clrrows.h"
#include "debugrows.h"
#include "headerfields.h"
#include "headerrows.h"
#include "loadconfigrows.h"
#include "pagereports.h"
#include "richheaderrows.h"
#include "tlsrows.h"

#include <QCoreApplication>

namespace {

// dosRows and fileRows fit the header field lists to the RowBuilder form that rows() takes.
FieldRowList* dosRows(const PeImage& image)
{
    return headerFieldRows(image, dosHeaderFields(image));
}

FieldRowList* fileRows(const PeImage& image)
{
    return headerFieldRows(image, fileHeaderFields(image));
}

// One entry written as what sets it apart, each property named.
class Declare {
public:
    // window may be null for an entry that has no page of its own, as datadir shows.
    Declare(const char* window, const char* command)
    {
        entry.window = window;
        entry.command = command;
    }
    Declare& texts(const char* context, const char* title, const char* button)
    {
        // One context serves both title and button in titleText and buttonText, so both strings
        // must be marked under it.
        entry.context = context;
        entry.title = title;
        entry.button = button;
        return *this;
    }
    // A page of the form: its tree and, where it has them, the lists beside it.
    Declare& form(PageEntry::Tab tab, const char* view)
    {
        entry.tab = tab;
        // Only form sets inForm; added leaves it and view at their defaults.
        entry.inForm = true;
        entry.view = view;
        return *this;
    }
    // A page the window adds, under the form's of its tab.
    Declare& added(PageEntry::Tab tab)
    {
        // With no view set, viewName falls back to "treeView_" followed by windowName().
        entry.tab = tab;
        return *this;
    }
    Declare& companion(const char* name, PageEntry::Companion shows)
    {
        // A null name with shows other than NoCompanion makes companionName build "tableView_"
        // followed by windowName(), as delayImport relies on.
        entry.companion = name;
        entry.companionShows = shows;
        return *this;
    }
    Declare& listView(const char* name)
    {
        entry.listView = name;
        return *this;
    }
    Declare& preview(const char* name)
    {
        entry.preview = name;
        return *this;
    }
    Declare& shownOn(const char* window)
    {
        entry.shownOn = window;
        return *this;
    }
    Declare& rows(PageEntry::RowBuilder builder)
    {
        entry.rows = builder;
        return *this;
    }
    Declare& report(PageEntry::ReportBuilder builder)
    {
        entry.report = builder;
        return *this;
    }
    Declare& readOnly()
    {
        entry.readOnly = true;
        return *this;
    }
    Declare& withoutStatusLabel()
    {
        entry.takesStatusLabel = false;
        return *this;
    }
    Declare& keptOnOpen()
    {
        // Entries are cleared on open unless this is called; bindImport is the one entry here that
        // calls it.
        entry.clearedOnOpen = false;
        return *this;
    }
    Declare& notes()
    {
        entry.notes = true;
        return *this;
    }
    Declare& showsHeaders()
    {
        entry.showsHeaders = true;
        return *this;
    }
    Declare& showsDirectories()
    {
        entry.showsDirectories = true;
        return *this;
    }
    // The conversion copies the finished entry, so each Declare chain can stand directly in the
    // catalogue's initializer list.
    operator PageEntry() const { return entry; }

private:
    PageEntry entry;
};

} // namespace

QString PageEntry::viewName() const
{
    return view ? QString::fromLatin1(view) : QStringLiteral("treeView_") + windowName();
}

QString PageEntry::companionName() const
{
    // NoCompanion means no companion widget, whatever name was given; the empty string stands for
    // none.
    if (companionShows == NoCompanion)
        return QString();
    return companion ? QString::fromLatin1(companion) : QStringLiteral("tableView_") + windowName();
}

QString PageEntry::titleText() const
{
    // The title is kept as the untranslated source marked by QT_TRANSLATE_NOOP and translated at
    // each call; a null title gives an empty string.
    return title ? QCoreApplication::translate(context, title) : QString();
}

QString PageEntry::buttonText() const
{
    return button ? QCoreApplication::translate(context, button) : QString();
}

void PageEntry::build(const PeImage& image, Report& result) const
{
    // Wraps the Report in a RowSink so that both overloads go through the one below.
    ReportSink sink(result);
    build(image, sink);
}

void PageEntry::build(const PeImage& image, RowSink& sink) const
{
    // A report builder wins when both are set, as for sectionHeader, which declares both. An entry
    // with neither adds no rows.
    if (report)
        report(image, sink);
    else if (rows)
        addRows(sink, reportRows(image, rows(image)));
}

const QVector<PageEntry>& pageCatalogue()
{
    using T = PageEntry;
    // clang-format off
    static const QVector<PageEntry> catalogue = {
        Declare("info", "info")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "PE文件信息"), QT_TRANSLATE_NOOP("MainWindow", "PE信息"))
            .form(T::StructureTab, "treeView_peInfo").rows(summaryRows).withoutStatusLabel().showsHeaders(),
        Declare("dosHeader", "dos")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "DOS头部"), QT_TRANSLATE_NOOP("MainWindow", "Dos头"))
            .form(T::StructureTab, "treeView_dosHead").rows(dosRows).notes().showsHeaders(),
        Declare("fileHeader", "file")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "标准头部"), QT_TRANSLATE_NOOP("MainWindow", "标准PE头"))
            .form(T::StructureTab, "treeView_fileHead").rows(fileRows).notes().showsHeaders(),
        Declare("optionHeader", "optional")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "可选PE头"), QT_TRANSLATE_NOOP("MainWindow", "可选PE头"))
            .form(T::StructureTab, "treeView_optionHead").report(optionalPage).notes().showsHeaders(),
        // The directory entries have no page: the optional header's page
        // shows them under DataDirectory.
        Declare(nullptr, "datadir").shownOn("optionHeader").rows(dataDirectoryRows),
        Declare("sectionHeader", "sections")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "节表"), QT_TRANSLATE_NOOP("MainWindow", "节表"))
            .form(T::StructureTab, "treeView_sectionTable").rows(sectionRows).report(sectionsPage).notes().showsHeaders(),
        Declare("export", "exports")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "导出表信息"), QT_TRANSLATE_NOOP("MainWindow", "导出表"))
            .form(T::DirectoryTab, "treeView_exportTable").listView("treeView_exportfunc")
            .report(exportsPage).notes().showsDirectories(),
        Declare("import", "imports")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "导入表信息"), QT_TRANSLATE_NOOP("MainWindow", "导入表"))
            .form(T::DirectoryTab, "treeView_import").companion("tableView_import_2", T::RowList)
            .report(importsPage).showsDirectories(),
        Declare("reloc", "relocs")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "重定位表"), QT_TRANSLATE_NOOP("MainWindow", "重定位表"))
            .form(T::DirectoryTab, "treeView_reloc").companion("treeView_relocData", T::RowList)
            .report(relocsPage).showsDirectories(),
        // Display only, and what it shows does not change under it: an open
        // replaces it, a refresh keeps it.
        Declare("bindImport", "bound")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "绑定导入表信息"), QT_TRANSLATE_NOOP("MainWindow", "绑定导入表"))
            .form(T::DirectoryTab, "treeView_bindImport").rows(boundImportRows).keptOnOpen().showsDirectories(),
        Declare("iat", "iat")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "IAT表信息"), QT_TRANSLATE_NOOP("MainWindow", "IAT表"))
            .form(T::DirectoryTab, "treeView_iatDir").companion("tableView_iatThunk", T::RowList)
            .report(iatPage).showsDirectories(),
        Declare("tls", "tls")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "TLS表信息"), QT_TRANSLATE_NOOP("MainWindow", "TLS表"))
            .form(T::DirectoryTab, "treeView_tls").rows(tlsRows).notes().showsDirectories(),
        Declare("resource", "resources")
            .texts("MainWindow", QT_TRANSLATE_NOOP("MainWindow", "资源表"), QT_TRANSLATE_NOOP("MainWindow", "资源表"))
            .form(T::DirectoryTab, "treeView_relourceDir").companion("treeView_relourceData", T::RowFields)
            .preview("widget_resourcePreview").report(resourcesPage).notes().showsDirectories(),
        Declare("delayImport", "delay")
            .texts("ExtraPages", QT_TRANSLATE_NOOP("ExtraPages", "延迟导入表信息"), QT_TRANSLATE_NOOP("ExtraPages", "延迟导入表"))
            .added(T::DirectoryTab).companion(nullptr, T::RowList).report(delayPage).showsDirectories(),
        Declare("debug", "debug")
            .texts("ExtraPages", QT_TRANSLATE_NOOP("ExtraPages", "调试目录信息"), QT_TRANSLATE_NOOP("ExtraPages", "调试目录"))
            .added(T::DirectoryTab).rows(debugRows).notes().showsDirectories(),
        Declare("loadConfig", "loadconfig")
            .texts("ExtraPages", QT_TRANSLATE_NOOP("ExtraPages", "加载配置信息"), QT_TRANSLATE_NOOP("ExtraPages", "加载配置"))
            .added(T::DirectoryTab).rows(loadConfigRows).notes().showsDirectories(),
        Declare("exception", "exceptions")
            .texts("ExtraPages", QT_TRANSLATE_NOOP("ExtraPages", "异常表信息"), QT_TRANSLATE_NOOP("ExtraPages", "异常表"))
            .added(T::DirectoryTab).report(exceptionsPage).notes().showsDirectories(),
        Declare("certificate", "certificates")
            .texts("ExtraPages", QT_TRANSLATE_NOOP("ExtraPages", "证书表信息"), QT_TRANSLATE_NOOP("ExtraPages", "证书表"))
            .added(T::DirectoryTab).rows(certificateRows).notes().showsDirectories(),
        Declare("clr", "clr")
            .texts("ExtraPages", QT_TRANSLATE_NOOP("ExtraPages", ".NET头信息"), QT_TRANSLATE_NOOP("ExtraPages", ".NET头"))
            .added(T::DirectoryTab).rows(clrRows).notes().showsDirectories(),
        // The Rich header lies in the DOS stub: with the headers, on the first tab.
        Declare("rich", "rich")
            .texts("ExtraPages", QT_TRANSLATE_NOOP("ExtraPages", "Rich头"), QT_TRANSLATE_NOOP("ExtraPages", "Rich头"))
            .added(T::StructureTab).rows(richHeaderRows).readOnly().notes().showsHeaders(),
    };
    // clang-format on
    return catalogue;
}

const PageEntry* pageByCommand(const QString& command)
{
    // A linear scan comparing the command as Latin-1; it returns null when no entry matches.
    for (const PageEntry& entry : pageCatalogue()) {
        if (command == QLatin1String(entry.command))
            return &entry;
    }
    return nullptr;
}

const PageEntry* pageByWindow(const QString& window)
{
    for (const PageEntry& entry : pageCatalogue()) {
        // Entries without a window, such as datadir, are skipped here and can only be found by
        // command.
        if (entry.window && window == QLatin1String(entry.window))
            return &entry;
    }
    return nullptr;
}
