#include "benchinputs.h"

#include "bytesearch.h"
#include "peimage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

// The large image, read once for both benchmarks: a search runs on a file
// already open, and both read the same warm buffer.
const PeImage* largeImage()
{
    static const std::unique_ptr<PeImage> image(new PeImage(benchInput("large.dll")));
    return image->fileBuffer() ? image.get() : nullptr;
}

// Four bytes the image does not hold, so that the search reads every byte:
// the first of a few candidates memmem does not find.
QByteArray absentPattern(const PeImage& image)
{
    for (quint32 candidate : {0xF00DFACEu, 0x8BADF00Du, 0xDEADC0DEu, 0x0DDBA11Fu, 0xFEEDBEEFu}) {
        const QByteArray bytes(reinterpret_cast<const char*>(&candidate), 4);
        if (!memmem(image.fileBuffer(), size_t(image.fileSize()), bytes.constData(), 4))
            return bytes;
    }
    return QByteArray();
}

// The find box's "查找下一个" from the start of the file, with nothing to find.
void BM_FindPattern4(benchmark::State& state)
{
    const PeImage* image = largeImage();
    const QByteArray bytes = image ? absentPattern(*image) : QByteArray();
    if (bytes.isEmpty()) {
        state.SkipWithError("large.dll is missing, or holds every candidate pattern");
        return;
    }
    const BytePattern pattern{bytes, QByteArray(4, char(0xFF))};
    for (auto _ : state)
        benchmark::DoNotOptimize(findForward(*image, pattern, 0));
    state.SetBytesProcessed(state.iterations() * image->fileSize());
}

// glibc's memmem over the same buffer: the speed the search is held to.
void BM_Memmem(benchmark::State& state)
{
    const PeImage* image = largeImage();
    const QByteArray bytes = image ? absentPattern(*image) : QByteArray();
    if (bytes.isEmpty()) {
        state.SkipWithError("large.dll is missing, or holds every candidate pattern");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(image->fileBuffer(), size_t(image->fileSize()), bytes.constData(), 4));
    state.SetBytesProcessed(state.iterations() * image->fileSize());
}

} // namespace

BENCHMARK(BM_FindPattern4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memmem)->Unit(benchmark::kMillisecond)->UseRealTime();
