#pragma once

// What a user reaches without typing, driven over one image: every page of
// the catalogue built and wired as the main window builds them after an
// open, the first rows of every page pressed (which fills the lists beside
// the pages that have one), the address calculator's conversions and every
// structural edit with fixed arguments, its result walked as the pages would.
// Shared by the fuzz target, the truncation sweep and the regression test so
// all three walk the same roads. Header-only: the tests that include it link
// qv_app and nothing else.

#include "boundimportwalk.h"
#include "dialogcount.h"
#include "exportwalk.h"
#include "importview.h"
#include "importwalk.h"
#include "listreader.h"
#include "modeldriver.h"
#include "pagecatalogue.h"
#include "pageset.h"
#include "pageviews.h"
#include "peimage.h"
#include "resourcedirview.h"
#include "resourcewalk.h"
#include "sectionheadview.h"
#include "treeview.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <memory>

class PageDriver {
public:
    QList<TreeView*> views() { return pages.views(); }

    // Feeds `image` to every page and rebuilds it, as an open does.
    void show(PeImage* image) { pages.show(image, &status); }

    // Presses the first `count` top-level rows of every page.
    void pressFirstRows(int count = 2)
    {
        for (TreeView* view : views()) {
            // TreeView's own `model` member hides the view's model().
            const QAbstractItemModel* model = static_cast<QAbstractItemView*>(view)->model();
            for (int row = 0; model && row < qMin(model->rowCount(), count); ++row)
                emit view->pressed(model->index(row, 0));
        }
    }

    // Lets go of the image before it is freed, as an open of the next file
    // does, and deletes what Qt left for the event loop to delete (the
    // selection models of the models just freed): there is no event loop here.
    void release()
    {
        pages.detach();
        for (TreeView* view : views())
            view->clearData();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QLabel status;

    // Presses the first `count` nodes of the resource tree, which decodes
    // each one's content for the preview.
    void pressResources(int count = 64)
    {
        auto* resources = root.findChild<ResourceDirView*>();
        const std::shared_ptr<const ResourceWalk> walk = resources ? resources->shownWalk() : nullptr;
        for (int node = 0; walk && node < qMin(int(walk->nodes.size()), count); ++node) {
            const QModelIndex index = resources->indexOfNode(node);
            if (index.isValid())
                emit resources->pressed(index);
        }
    }

private:
    // Every page's widgets under one parent, named as the window names them.
    static QWidget* withEveryPage(QWidget* root)
    {
        for (const PageEntry& page : pageCatalogue()) {
            if (page.hasWindowPage())
                makePageWidget(page)->setParent(root);
        }
        return root;
    }

    template <typename View> View& child(const QString& name) { return *root.findChild<View*>(name); }

    QWidget root;
    PageSet pages{withEveryPage(&root)};

public:
    // The pages the tests press themselves.
    ImportView& imports = child<ImportView>(pageByWindow(QStringLiteral("import"))->viewName());
    QTableView& thunks = child<QTableView>(pageByWindow(QStringLiteral("import"))->companionName());
    SectionHeadView& sections = child<SectionHeadView>(pageByWindow(QStringLiteral("sectionHeader"))->viewName());
};

// Converts a few addresses of each kind in the calculator: directory and
// header addresses, the end of the file and values past every limit. The kind
// is chosen once per group, as typing into one field does: each choice
// restyles three fields, the dearest step of the calculator.
inline void runCalculator(PeImage* image)
{
    DialogCount dialog(nullptr, image);
    auto* count = dialog.findChild<QPushButton*>(QStringLiteral("btn_count"));
    const quint64 base = image->imageBase();
    const quint32 importRva = image->dataDirectories()[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    const quint64 size = quint64(image->fileSize());
    struct Input {
        const char* line;
        const char* slot;
        QList<quint64> values;
    };
    const Input inputs[] = {
        {"line_va", "on_line_va_textEdited", {base + importRva, ~quint64(0)}},
        {"line_rva", "on_line_rva_textEdited", {importRva, image->sizeOfImage() - 1}},
        {"line_raw", "on_line_raw_textEdited", {image->ntHeadersOffset(), size - 4, 0x100000000u}},
    };
    for (const Input& input : inputs) {
        auto* line = dialog.findChild<QLineEdit*>(QString::fromLatin1(input.line));
        QMetaObject::invokeMethod(&dialog, input.slot, Qt::DirectConnection, Q_ARG(QString, line->text()));
        for (const quint64 value : input.values) {
            line->setText(QString::number(value, 16));
            count->click();
        }
    }
    dialog.findChild<QPushButton*>(QStringLiteral("btn_push"))->click();
}

// Everything above, on one input, and the export listing the import addition
// dialog reads from a DLL. Returns the first broken promise of an edit.
inline QString driveAll(const QByteArray& bytes, PageDriver& pages)
{
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes, QStringLiteral("input.exe")));
    if (!image->fileBuffer())
        return QString();
    pages.show(image.get());
    pages.pressFirstRows();
    pages.pressResources();
    runCalculator(image.get());
    pages.release();
    image->exportListing();
    return runStructuralEdits(bytes);
}
