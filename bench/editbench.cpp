#include "benchinputs.h"

#include "peimage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Each iteration edits a fresh copy of the large image; making the copy is
// not timed. Merging lays the whole file out in a new buffer, so its floor is
// the copy into a new buffer below; adding a section grows the buffer.
std::unique_ptr<PeImage> freshImage(benchmark::State& state, const QByteArray& bytes)
{
    state.PauseTiming();
    std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes));
    state.ResumeTiming();
    return image;
}

void dropImage(benchmark::State& state, std::unique_ptr<PeImage>& image)
{
    state.PauseTiming();
    image.reset();
    state.ResumeTiming();
}

void BM_AddSection(benchmark::State& state)
{
    const QByteArray bytes = readBenchInput("large.dll");
    for (auto _ : state) {
        std::unique_ptr<PeImage> image = freshImage(state, bytes);
        if (!image->addSection(QByteArrayLiteral(".bench"), 0x1000)) {
            state.SkipWithError("addSection refused the image");
            break;
        }
        dropImage(state, image);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_MergeSections(benchmark::State& state)
{
    const QByteArray bytes = readBenchInput("large.dll");
    for (auto _ : state) {
        std::unique_ptr<PeImage> image = freshImage(state, bytes);
        if (!image->mergeSections()) {
            state.SkipWithError("mergeSections refused the image");
            break;
        }
        dropImage(state, image);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The floor of an edit that lays the file out anew: a new zeroed buffer, one
// copy of every byte into it, and the old buffer freed, as the edits do.
void BM_CopyIntoNewBuffer(benchmark::State& state)
{
    const QByteArray bytes = readBenchInput("large.dll");
    const size_t size = size_t(bytes.size());
    for (auto _ : state) {
        state.PauseTiming();
        auto* source = static_cast<char*>(std::malloc(size));
        std::memcpy(source, bytes.constData(), size);
        state.ResumeTiming();
        auto* target = static_cast<char*>(std::calloc(size, 1));
        std::memcpy(target, source, size);
        std::free(source);
        benchmark::DoNotOptimize(target);
        state.PauseTiming();
        std::free(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// A plain memcpy of the same size between two buffers already in memory: the
// copy without the page faults of a new buffer.
void BM_Memcpy(benchmark::State& state)
{
    const QByteArray bytes = readBenchInput("large.dll");
    QByteArray target(bytes.size(), '\0');
    // One copy first: the first write to a page can cost more than the copy.
    std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

// A fixed count: each iteration's untimed copy of the image can outlast the
// edit many times over, and a count chosen by time would run hundreds.
BENCHMARK(BM_AddSection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MergeSections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CopyIntoNewBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
