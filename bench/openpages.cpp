// qv_openpages [--press] [--repeat N] [--json] FILE
//
// Opens FILE in the real main window, builds every page, paints the first one
// and exits; 0 when FILE opened as a PE image. Timed as a whole process next
// to objdump, so program start-up counts on both sides.
//
// --json     writes what the process timed inside itself to stdout: the open
//            (open, every page built, the summary painted), the rows the pages
//            hold and the peak resident set size so far.
// --press    after the open, shows each page with a list beside it and presses
//            its row with the longest list (the import and delay import pages'
//            DLL, the IAT page's DLL, the relocation page's block), timing
//            each press with the paint it causes; the export page, whose list
//            has no row to press, is timed being shown.
// --repeat N then opens the same file N more times in this process, each
//            with the presses when --press is given: the warm opens.

#include "benchinputs.h"

#include "delayimportwalk.h"
#include "importwalk.h"
#include "mainwindow.h"
#include "peimage.h"
#include "relocwalk.h"
#include "treeview.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStackedWidget>
#include <QTabWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Makes `widget` visible the way a user reaches it: the tab, then the page
// of the stack that holds it.
void reveal(QWidget* widget)
{
    for (QWidget* child = widget; child && child->parentWidget(); child = child->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget());
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(child);
        else
            stack->setCurrentWidget(child);
    }
    QApplication::processEvents();
}

int indexOfLargest(int count, const std::function<int(int)>& size)
{
    int largest = -1;
    int largestSize = -1;
    for (int i = 0; i < count; ++i) {
        const int s = size(i);
        if (s > largestSize) {
            largest = i;
            largestSize = s;
        }
    }
    return largest;
}

int largestRelocBlock(const PeImage& image)
{
    const RelocWalk walk = walkRelocBlocks(image);
    return indexOfLargest(walk.blocks.size(), [&](int i) { return int(walk.blocks[i].sizeOfBlock); });
}

int largestDelayImport(const PeImage& image)
{
    const DelayImportWalk walk = walkDelayImports(image);
    return indexOfLargest(walk.descriptors.size(), [&](int i) { return walk.descriptors[i].functions.size(); });
}

int importDescriptorCount(const PeImage& image)
{
    return walkImportDescriptors(image, ImportRunEnd::AtNoNameOrOriginalFirstThunk).offsets.size();
}

// A page with a list beside it, by the object names the window gives them
// (MainWindow does not hand out its PageSet).
struct Press {
    const char* key;
    const char* view;
    const char* list;                              // null: the page is only shown
    std::function<int(const PeImage&)> largestRow; // -1: nothing to press
};

const QVector<Press>& presses()
{
    static const QVector<Press> table = {
        {"import", "treeView_import", "tableView_import_2",
         [](const PeImage& image) { return importDescriptorCount(image) ? largestImportDescriptor(image) : -1; }},
        {"iat", "treeView_iatDir", "tableView_iatThunk",
         [](const PeImage& image) { return importDescriptorCount(image) ? largestImportDescriptor(image) : -1; }},
        {"reloc", "treeView_reloc", "treeView_relocData", largestRelocBlock},
        {"delayImport", "treeView_delayImport", "tableView_delayImport", largestDelayImport},
        {"export", "treeView_exportfunc", nullptr, [](const PeImage&) { return 0; }},
    };
    return table;
}

int rowsBelow(const QAbstractItemModel* model, const QModelIndex& parent)
{
    const int count = model->rowCount(parent);
    int rows = count;
    for (int i = 0; i < count; ++i) {
        const QModelIndex child = model->index(i, 0, parent);
        if (model->hasChildren(child))
            rows += rowsBelow(model, child);
    }
    return rows;
}

// Every row every list of the window holds, the trees' child rows included.
qint64 rowsShown(const MainWindow& window)
{
    qint64 rows = 0;
    for (const QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        if (qobject_cast<const QHeaderView*>(view) || !view->model())
            continue;
        rows += rowsBelow(view->model(), QModelIndex());
    }
    return rows;
}

// Pages, not the lists a press fills (one of those is a TreeView too).
int pagesWithoutModel(const MainWindow& window)
{
    int pages = 0;
    for (const TreeView* view : window.findChildren<TreeView*>()) {
        const bool isList = std::any_of(presses().begin(), presses().end(), [&](const Press& press) {
            return press.list && view->objectName() == QLatin1String(press.list);
        });
        pages += view->QTreeView::model() || isList ? 0 : 1;
    }
    return pages;
}

// Opens `path` with the summary page in sight, as after a start; the time to
// the summary painted.
double timedOpen(MainWindow& window, const QString& path, QWidget* summary)
{
    reveal(summary);
    QElapsedTimer timer;
    timer.start();
    window.openPath(path);
    QApplication::processEvents();
    return elapsedMs(timer);
}

QJsonObject timedPresses(MainWindow& window)
{
    QJsonObject result;
    const PeImage* image = window.shownImage();
    for (const Press& press : presses()) {
        auto* view = window.findChild<QAbstractItemView*>(QString::fromLatin1(press.view));
        if (!view || !view->model())
            continue;
        const int row = press.largestRow(*image);
        if (row < 0 || row >= view->model()->rowCount())
            continue;
        QJsonObject entry;
        QElapsedTimer timer;
        if (!press.list) {
            // The page's own list is the one to wait for: the time to show it.
            timer.start();
            reveal(view);
            entry[QStringLiteral("ms")] = elapsedMs(timer);
            entry[QStringLiteral("rows")] = view->model()->rowCount();
        } else {
            reveal(view);
            timer.start();
            emit view->pressed(view->model()->index(row, 0));
            QApplication::processEvents();
            entry[QStringLiteral("ms")] = elapsedMs(timer);
            auto* list = window.findChild<QAbstractItemView*>(QString::fromLatin1(press.list));
            entry[QStringLiteral("rows")] = list && list->model() ? list->model()->rowCount() : -1;
        }
        result[QString::fromLatin1(press.key)] = entry;
    }
    return result;
}

struct Options {
    bool json = false;
    bool press = false;
    int repeat = 0;
    QString path;
};

bool parse(const QStringList& arguments, Options* options)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--json")) {
            options->json = true;
        } else if (argument == QLatin1String("--press")) {
            options->press = true;
        } else if (argument == QLatin1String("--repeat") && i + 1 < arguments.size()) {
            bool ok = false;
            options->repeat = arguments.at(++i).toInt(&ok);
            if (!ok || options->repeat < 0)
                return false;
        } else if (options->path.isEmpty() && !argument.startsWith(QLatin1String("--"))) {
            options->path = argument;
        } else {
            return false;
        }
    }
    return !options->path.isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Options options;
    if (!parse(QApplication::arguments(), &options)) {
        std::fprintf(stderr, "usage: qv_openpages [--press] [--repeat N] [--json] FILE\n");
        return 2;
    }
    silenceDebugOutput();
    MainWindow window;
    window.show();
    QApplication::processEvents();
    QWidget* summary = window.findChild<QWidget*>(QStringLiteral("treeView_peInfo"));

    QJsonObject result;
    result[QStringLiteral("openMs")] = timedOpen(window, options.path, summary);
    if (!window.shownImage())
        return 1;
    result[QStringLiteral("pagesWithoutModel")] = pagesWithoutModel(window);
    if (options.press)
        result[QStringLiteral("press")] = timedPresses(window);
    // Before the repeats: the peak of one open and its presses.
    result[QStringLiteral("peakRssKb")] = double(peakRssKb());
    if (options.json)
        result[QStringLiteral("rows")] = double(rowsShown(window));

    QJsonArray warm;
    QJsonArray warmPresses;
    for (int i = 0; i < options.repeat; ++i) {
        warm.append(timedOpen(window, options.path, summary));
        if (options.press)
            warmPresses.append(timedPresses(window));
    }
    if (options.repeat) {
        result[QStringLiteral("warmMs")] = warm;
        if (options.press)
            result[QStringLiteral("warmPress")] = warmPresses;
    }
    if (options.json)
        std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
