#include "benchinputs.h"

#include "exportfuncview.h"
#include "exportview.h"
#include "peimage.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The export page of a DLL with 65,535 named exports: the file is opened and
// both export views are built, as an open does for them. The previous image
// is freed only once the views have the new one, as in the main window.
void BM_ExportPages(benchmark::State& state)
{
    const QString path = benchInput("exports.dll");
    ExportView directoryView;
    ExportFuncView functionView;
    std::unique_ptr<PeImage> shown;
    int functions = 0;
    for (auto _ : state) {
        std::unique_ptr<PeImage> image(new PeImage(path));
        if (!image->fileBuffer()) {
            state.SkipWithError("not a PE image");
            break;
        }
        directoryView.setImage(image.get(), nullptr);
        functionView.setImage(image.get(), nullptr);
        directoryView.rebuild();
        functionView.rebuild();
        functions = functionView.QTreeView::model()->rowCount();
        shown = std::move(image);
    }
    state.counters["functions"] = functions;
}

// The same without the file read: the views rebuilt from an image in memory,
// as a refresh does.
void BM_ExportPagesRebuild(benchmark::State& state)
{
    const std::unique_ptr<PeImage> image(new PeImage(benchInput("exports.dll")));
    ExportView directoryView;
    ExportFuncView functionView;
    directoryView.setImage(image.get(), nullptr);
    functionView.setImage(image.get(), nullptr);
    for (auto _ : state) {
        directoryView.rebuild();
        functionView.rebuild();
    }
}

} // namespace

BENCHMARK(BM_ExportPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPagesRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
