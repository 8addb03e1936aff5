#pragma once

#include "fieldrow.h"
#include "pagereport.h"

#include <QString>
#include <QVector>

class PeImage;

// Every structure page, declared once: the window makes its buttons, pages
// and wiring from this list, qvpe its commands and their output, and the
// drivers and tests that build every page iterate it. A new page is a rows
// file and one entry in pagecatalogue.cpp.
struct PageEntry {
    using RowBuilder = FieldRowList* (*)(const PeImage&);
    using ReportBuilder = void (*)(const PeImage&, RowSink&);

    // The tab whose stack holds the page: "PE结构" (headers) or "数据目录项".
    enum Tab { NoTab = 0, StructureTab = 1, DirectoryTab = 2 };
    // What a row's press shows in the companion beside the page.
    enum Companion { NoCompanion, RowList, RowFields };

    // The window's name of the page: its button is "btn_<window>" and a page
    // the window adds is "page_<window>". Null for a command whose rows
    // another page shows (see shownOn).
    const char* window = nullptr;
    // qvpe's command ("dos").
    const char* command = nullptr;
    // The translation context of the title and the button text: the form's
    // texts are the main window's, those of the pages added to it their own.
    const char* context = nullptr;
    const char* title = nullptr;  // the group box title over the page
    const char* button = nullptr; // the button's text
    Tab tab = NoTab;
    // The form (mainwindow.ui) holds the page, its button and its views; the
    // window adds every other page under the form's, in catalogue order.
    bool inForm = false;
    // The object names of the page's tree and of the list beside it; null
    // for a page the window adds: "treeView_<window>", "tableView_<window>".
    const char* view = nullptr;
    const char* companion = nullptr;
    Companion companionShows = NoCompanion;
    // A second tree of the page listing what the page's rows lead to (the
    // exported functions): fed, cleared and refreshed with the page, outside
    // the notes switch.
    const char* listView = nullptr;
    const char* preview = nullptr; // object name of the preview of a pressed row's data
    const char* shownOn = nullptr; // the window page that shows a command without one of its own

    // A page that is its rows alone: qvpe prints them, and a page without a
    // view class of its own shows them. Pages with more have a report builder,
    // and so has a page of many rows that qvpe writes as they are made (the
    // section table); where both are given, qvpe uses the report builder.
    RowBuilder rows = nullptr;
    ReportBuilder report = nullptr;
    // A page shown without a view class of its own offers no editor.
    bool readOnly = false;

    bool takesStatusLabel = true;
    bool clearedOnOpen = true;
    bool notes = false; // the notes switch hides the note column
    // Which writes rebuild the page: to the DOS, file, optional or section
    // headers, or anywhere the data directories lead.
    bool showsHeaders = false;
    bool showsDirectories = false;

    bool hasWindowPage() const { return window != nullptr; }
    QString windowName() const { return QString::fromLatin1(window); }
    QString commandName() const { return QString::fromLatin1(command); }
    QString titleText() const;
    QString buttonText() const;
    QString buttonName() const { return QStringLiteral("btn_") + windowName(); }
    // The stack page of a page the window adds.
    QString pageName() const { return QStringLiteral("page_") + windowName(); }
    QString viewName() const;
    QString companionName() const; // empty for none
    // What qvpe prints for the page, whole or given to `sink` a top-level
    // row at a time.
    void build(const PeImage& image, Report& report) const;
    void build(const PeImage& image, RowSink& sink) const;
};

// In qvpe's order, which --help lists.
const QVector<PageEntry>& pageCatalogue();
// The entry of qvpe command `command` or of window page `window`; null for none.
const PageEntry* pageByCommand(const QString& command);
const PageEntry* pageByWindow(const QString& window);
