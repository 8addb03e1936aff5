#include "benchinputs.h"

#include "hexdock.h"
#include "hexview.h"
#include "mainwindow.h"
#include "peimage.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// A jump to an offset anywhere in the file (the go-to box, a pressed row)
// and the hex view painted there.
void BM_HexScrollTo(benchmark::State& state, const char* name)
{
    const QString path = benchInput(name);
    MainWindow window;
    window.resize(1023, 744);
    window.show();
    window.openPath(path);
    QCoreApplication::processEvents();
    if (!window.shownImage()) {
        state.SkipWithError("not a PE image");
        return;
    }
    HexView* hex = window.hexDock()->view();
    const quint64 size = quint64(window.shownImage()->fileSize());
    // Offsets spread over the whole file in an order no cache foresees.
    quint64 offset = 0;
    for (auto _ : state) {
        offset = (offset + size / 7 * 3 + 4093) % size;
        hex->select(offset, 4);
        hex->viewport()->repaint();
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_HexScrollTo, large, "large.dll")->Unit(benchmark::kMillisecond)->UseRealTime();
