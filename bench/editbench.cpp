#include "benchinputs.h"

#include "peimage.h"

#include <QFileInfo>

#include <sys/mman.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// A new buffer as fast as this machine gives one: an anonymous mapping of its
// own, advised for huge pages, its pages not yet touched. The baselines'
// target, independent of how the model allocates its own.
class FreshMapping {
public:
    explicit FreshMapping(size_t size) : length(size)
    {
        void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return;
        bytes = static_cast<quint8*>(mapping);
        madvise(bytes, size, MADV_HUGEPAGE);
    }
    ~FreshMapping()
    {
        if (bytes)
            munmap(bytes, length);
    }
    FreshMapping(const FreshMapping&) = delete;
    FreshMapping& operator=(const FreshMapping&) = delete;

    quint8* data() const { return bytes; }

private:
    quint8* bytes = nullptr;
    size_t length;
};

// Every iteration reads the large image from disk into a new PeImage first,
// untimed, as a user opens the file before editing it: no edit and no
// baseline works on a buffer the previous iteration already warmed. The
// baselines are timed on the same fresh load.
void timeOnFreshLoad(benchmark::State& state, const std::function<bool(PeImage&)>& work)
{
    const QString path = benchInput("large.dll");
    qint64 size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PeImage> image(new PeImage(path));
        if (!image->fileBuffer()) {
            state.SkipWithError("large.dll is not a PE image");
            break;
        }
        size = image->fileSize();
        state.ResumeTiming();
        if (!work(*image)) {
            state.SkipWithError("the edit was refused");
            break;
        }
        state.PauseTiming();
        image.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_AddSection(benchmark::State& state)
{
    timeOnFreshLoad(state, [](PeImage& image) { return image.addSection(QByteArrayLiteral(".bench"), 0x1000).ok(); });
}

// What the import addition dialog does with one DLL and a few functions: the
// descriptors move to a new section with the new one appended.
void BM_AddImport(benchmark::State& state)
{
    const QVector<ImportEntry> functions = {ImportEntry::byName("bench_open"), ImportEntry::byName("bench_close"),
                                            ImportEntry::byOrdinal(7)};
    timeOnFreshLoad(state,
                    [&](PeImage& image) { return image.addImport(QByteArrayLiteral("bench.dll"), functions).ok(); });
}

void BM_MergeSections(benchmark::State& state)
{
    timeOnFreshLoad(state, [](PeImage& image) { return image.mergeSections().ok(); });
}

// The floor of an edit that lays the file out anew: a new buffer and one copy
// of every byte into it. Unmapping it is not timed.
void BM_CopyIntoNewBuffer(benchmark::State& state)
{
    timeOnFreshLoad(state, [&](PeImage& image) {
        auto* target = new FreshMapping(size_t(image.fileSize()));
        if (!target->data())
            return false;
        std::memcpy(target->data(), image.fileBuffer(), size_t(image.fileSize()));
        benchmark::DoNotOptimize(target->data());
        state.PauseTiming();
        delete target;
        state.ResumeTiming();
        return true;
    });
}

// A memcpy of the file's size into a buffer whose pages are already in
// memory: the copy without the faults of a new buffer.
void BM_Memcpy(benchmark::State& state)
{
    const qint64 size = QFileInfo(benchInput("large.dll")).size();
    FreshMapping target{size_t(size)};
    if (!target.data()) {
        state.SkipWithError("no memory for the target");
        return;
    }
    // Every page of the target written once before the timing.
    std::memset(target.data(), 1, size_t(size));
    timeOnFreshLoad(state, [&](PeImage& image) {
        std::memcpy(target.data(), image.fileBuffer(), size_t(image.fileSize()));
        benchmark::ClobberMemory();
        return true;
    });
}

} // namespace

// One iteration a repetition: each iteration's untimed load can outlast the
// edit many times over, and a count chosen by time would run hundreds of
// them. bench.sh asks for repetitions, interleaved at random.
BENCHMARK(BM_AddSection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AddImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MergeSections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CopyIntoNewBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
