#include "bench/engine/ParsedFormBench.h"

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "bench/engine/BenchServer.h"
#include "engine/ParsedTextCache.h"

namespace engine_bench {

namespace {

// The bytes the heap has given out, in its arenas and in blocks mapped of their own.
size_t HeapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// The process's resident size (VmRSS) or its peak (VmHWM) in bytes; -1 when it cannot be read.
int64_t ResidentBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stoll(line.substr(field.size())) * 1024;
    return -1;
}

// From here on the peak resident size starts at the present resident size, the heap's free pages given
// back first so that the next peak counts every page the work touches.
int64_t ResetPeakResidentSize() {
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    return clear ? ResidentBytes("VmRSS:") : -1;
}

void ParsedFormOfPage(benchmark::State& state, CText (*build)(size_t)) {
    TheServer();
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    const CText page = build(bytes);
    size_t formBytes = 0, heapBytes = 0;
    int64_t peakBytes = -1;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t residentBefore = ResetPeakResidentSize();
        const size_t heapBefore = HeapInUse();
        state.ResumeTiming();
        const ParsedText form(page.GetText(), page.GetCharacterCount());
        state.PauseTiming();
        formBytes = form.MemoryBytes();
        heapBytes = HeapInUse() - heapBefore;
        const int64_t peak = ResidentBytes("VmHWM:");
        peakBytes = residentBefore < 0 || peak < 0 ? -1 : std::max(peakBytes, peak - residentBefore);
        benchmark::DoNotOptimize(formBytes);
        state.ResumeTiming();
    }
    const auto perPage = [&page](double bytes) {
        return bytes / static_cast<double>(page.GetCharacterCount());
    };
    state.counters["form/page"] = perPage(static_cast<double>(formBytes));
    state.counters["heap/page"] = perPage(static_cast<double>(heapBytes));
    state.counters["peak/page"] = perPage(static_cast<double>(peakBytes));
    state.counters["form MB"] = static_cast<double>(formBytes) / (1 << 20);
    state.SetComplexityN(static_cast<int64_t>(bytes));
    SetThroughput(state, page.GetCharacterCount());
}

}  // namespace

void RegisterParsedFormOfPage(const char* kind, CText (*build)(size_t)) {
    benchmark::RegisterBenchmark((std::string("ParsedFormOfPage/") + kind).c_str(),
                                 [build](benchmark::State& state) { ParsedFormOfPage(state, build); })
        ->Arg(1)
        ->Arg(4)
        ->Arg(16)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
}

}  // namespace engine_bench
