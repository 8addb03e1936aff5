#pragma once

#include <QList>
#include <QPair>
#include <QVector>

class BindImport;
class CertificateView;
class ClrView;
class DebugView;
class DelayImportView;
class ExceptionView;
class LoadConfigView;
class DosView;
class ExportFuncView;
class ExportView;
class FileHeadView;
class IATView;
class ImportView;
class OptionHeadView;
class PeImage;
class PeInfoView;
class QAbstractItemView;
class QLabel;
class RelocView;
class ResourceDataView;
class ResourceDirView;
class RichHeaderView;
class ResourcePreview;
class SectionHeadView;
class TlsView;
class TreeView;

// The structure pages and how they are wired: which list each shows
// beside it, which take the status label, which a new open clears, which a
// refresh keeps and which follow the notes switch. The main window and every
// driver that builds the pages without it use this one list; a new page is
// added here and in its own files.
class PageSet {
public:
    struct Widgets {
        PeInfoView* info;
        DosView* dos;
        FileHeadView* fileHead;
        OptionHeadView* optionHead;
        SectionHeadView* sections;
        ExportView* exports;
        ExportFuncView* functions;
        RelocView* relocs;
        QAbstractItemView* relocEntries;
        ImportView* imports;
        QAbstractItemView* thunks;
        BindImport* bound;
        IATView* iat;
        QAbstractItemView* iatEntries;
        TlsView* tls;
        ResourceDirView* resources;
        ResourceDataView* resourceFields;
        ResourcePreview* resourcePreview;
        DelayImportView* delayImports;
        QAbstractItemView* delayFunctions;
        DebugView* debug;
        LoadConfigView* loadConfig;
        ExceptionView* exceptions;
        CertificateView* certificates;
        ClrView* clr;
        RichHeaderView* rich;
    };

    explicit PageSet(const Widgets& widgets);

    // In the order an open feeds them.
    QList<TreeView*> views() const;
    // The lists beside the pages, each with the page that fills it.
    QList<QPair<TreeView*, QAbstractItemView*>> companions() const;
    // The pages, and the field trees beside them, whose note column the
    // notes switch hides.
    QList<TreeView*> notedViews() const;

    // Gives every page `image` (the summary no status label), wires the
    // companion lists and rebuilds every page.
    void show(PeImage* image, QLabel* statusLabel);
    // Lets go of the image on every page, before it is freed.
    void detach();
    // What a new open clears before it reads the file.
    void clearForOpen();
    // Rebuilds every page but those a refresh keeps while their rows are
    // live; with no image shown, those are kept as they are.
    void refresh(const PeImage* image);
    // After a structural edit, its undo or redo: every page, each keeping
    // where the user was.
    void refreshAll();
    struct WrittenRange {
        quint64 offset;
        quint64 length;
    };
    // After bytes were written in place: each page that shows any of them,
    // once, keeping where the user was.
    void refreshAfterWrites(const PeImage& image, const QVector<WrittenRange>& writes);

private:
    struct Page {
        TreeView* view;
        QAbstractItemView* companion; // the list beside the page, or null
        bool takesStatusLabel;
        bool clearedOnOpen;
        bool notesSwitch;
        bool showsHeaders;     // fields of the DOS, file, optional or section headers
        bool showsDirectories; // what the data directories lead to
    };
    QVector<Page> pages;
};
