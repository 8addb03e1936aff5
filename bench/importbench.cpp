#include "benchinputs.h"

#include "iatview.h"
#include "importview.h"
#include "peimage.h"

#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The import page of a DLL importing 10,000 functions: the file is opened,
// the descriptor tree built, and the row of the DLL with the most functions
// pressed, which fills the thunk table.
void BM_ImportPageLargestThunks(benchmark::State& state)
{
    const QString path = benchInput("imports.dll");
    ImportView view;
    QTableView thunkTable;
    view.setCompanionView(&thunkTable);
    const int largest = largestImportDescriptor(PeImage(path));
    std::unique_ptr<PeImage> shown;
    int thunks = 0;
    for (auto _ : state) {
        std::unique_ptr<PeImage> image(new PeImage(path));
        if (!image->fileBuffer()) {
            state.SkipWithError("not a PE image");
            break;
        }
        view.setImage(image.get(), nullptr);
        view.rebuild();
        emit view.pressed(view.QTreeView::model()->index(largest, 0));
        thunks = thunkTable.model() ? thunkTable.model()->rowCount() : 0;
        shown = std::move(image);
    }
    state.counters["thunks"] = thunks;
}

// The IAT page of the same DLL: the descriptor list built and the largest
// DLL's IAT entries shown.
void BM_IatPageLargest(benchmark::State& state)
{
    const QString path = benchInput("imports.dll");
    IATView view;
    QTableView entryTable;
    view.setCompanionView(&entryTable);
    const int largest = largestImportDescriptor(PeImage(path));
    std::unique_ptr<PeImage> shown;
    int entries = 0;
    for (auto _ : state) {
        std::unique_ptr<PeImage> image(new PeImage(path));
        if (!image->fileBuffer()) {
            state.SkipWithError("not a PE image");
            break;
        }
        view.setImage(image.get(), nullptr);
        view.rebuild();
        emit view.pressed(view.QTreeView::model()->index(largest, 0));
        entries = entryTable.model() ? entryTable.model()->rowCount() : 0;
        shown = std::move(image);
    }
    state.counters["entries"] = entries;
}

} // namespace

BENCHMARK(BM_ImportPageLargestThunks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IatPageLargest)->Unit(benchmark::kMillisecond)->UseRealTime();
