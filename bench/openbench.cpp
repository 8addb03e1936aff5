#include "benchinputs.h"

#include "hexdock.h"
#include "mainwindow.h"
#include "peimage.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Reading and parsing alone: what the open costs before any page exists, the
// part directly comparable with reading the file with cat.
void BM_LoadImage(benchmark::State& state, const char* name)
{
    const QString path = benchInput(name);
    for (auto _ : state) {
        const std::unique_ptr<PeImage> image(new PeImage(path));
        if (!image->fileBuffer()) {
            state.SkipWithError("not a PE image");
            break;
        }
        benchmark::DoNotOptimize(image->fileBuffer());
    }
}

// What a user waits for after choosing a file: the real main window opens it,
// builds every page and paints the summary page it switches to. The hex view
// is shown, as it is by default; with it hidden, the difference is its share.
void BM_OpenAllPages(benchmark::State& state, const char* name, bool hexShown = true)
{
    const QString path = benchInput(name);
    MainWindow window;
    window.show();
    window.hexDock()->setVisible(hexShown);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.openPath(path);
        QCoreApplication::processEvents();
        if (!window.shownImage()) {
            state.SkipWithError("not a PE image");
            break;
        }
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_LoadImage, large, "large.dll")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadImage, exports, "exports.dll")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadImage, imports, "imports.dll")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenAllPages, large, "large.dll")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenAllPages, largeHexHidden, "large.dll", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenAllPages, exports, "exports.dll")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenAllPages, imports, "imports.dll")->Unit(benchmark::kMillisecond)->UseRealTime();
