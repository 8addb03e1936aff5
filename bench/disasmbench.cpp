#include "disassembly.h"
#include "peimage.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

// A large real DLL of x64 code that Debian packages (libwine): its .text
// starts with ordinary compiled functions calling exports and imports.
const char kMshtml[] = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/mshtml.dll";

// 10,000 instructions from the start of .text, as the view asks for a
// screenful and more: decoding, operand text and the naming of targets,
// whose export and import tables are read once per call.
void BM_Disassemble10k(benchmark::State& state)
{
    if (!QFileInfo::exists(QString::fromLatin1(kMshtml))) {
        state.SkipWithError("wine's mshtml.dll is not installed (libwine)");
        return;
    }
    const std::unique_ptr<PeImage> image(new PeImage(QString::fromLatin1(kMshtml)));
    const IMAGE_SECTION_HEADER* text = nullptr;
    for (int i = 0; i < image->sectionCount() && !text; ++i) {
        if (std::strncmp(reinterpret_cast<const char*>(image->sectionHeader(i)->Name), ".text", 8) == 0)
            text = image->sectionHeader(i);
    }
    if (!image->fileBuffer() || !text) {
        state.SkipWithError("no .text section");
        return;
    }
    int instructions = 0;
    qint64 bytes = 0;
    int named = 0;
    for (auto _ : state) {
        const Disassembly result = disassemble(*image, text->VirtualAddress, 10000);
        instructions = result.instructions.size();
        benchmark::DoNotOptimize(result.instructions.data());
        if (!result.instructions.isEmpty()) {
            const Instruction& last = result.instructions.last();
            bytes = qint64(last.offset) + last.bytes.size() - result.instructions.first().offset;
        }
        named = 0;
        for (const Instruction& instruction : result.instructions)
            named += instruction.targetName.isEmpty() ? 0 : 1;
    }
    state.counters["instructions"] = instructions;
    state.counters["bytes"] = double(bytes);
    state.counters["named_targets"] = named;
    state.counters["text_va"] = double(image->imageBase() + text->VirtualAddress);
}

} // namespace

BENCHMARK(BM_Disassemble10k)->Unit(benchmark::kMillisecond)->UseRealTime();
