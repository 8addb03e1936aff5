#pragma once

#include <QList>
#include <QPair>
#include <QVector>

struct PageEntry;
class PeImage;
class QAbstractItemView;
class QLabel;
class QWidget;
class TreeView;

// The structure pages and how they are wired, as the page catalogue says:
// which list each shows beside it, which take the status label, which a new
// open clears, which a refresh keeps and which follow the notes switch. The
// main window and every driver that builds the pages without it use this.
class PageSet {
public:
    // The pages of the catalogue found under `root` by their object names:
    // the window's, or those a driver made with makePageWidget.
    explicit PageSet(QWidget* root);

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
        const PageEntry* entry;
        TreeView* view;
        QAbstractItemView* companion; // the list beside the page, or null
        bool notesSwitch;
    };
    QVector<Page> pages;
};
