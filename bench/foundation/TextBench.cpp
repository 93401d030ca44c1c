#include <benchmark/benchmark.h>

#include <string>

#include "foundation/Text.h"

namespace {

constexpr int kMegabyte = 1 << 20;

// Appending one character at a time shows what the growth steps cost against std::string's
// geometric growth.
void AppendCharToText(benchmark::State& state) {
    for (auto _ : state) {
        CText text;
        for (int i = 0; i < kMegabyte; ++i) text.AppendChar('x');
        benchmark::DoNotOptimize(text.GetText());
    }
    state.SetBytesProcessed(state.iterations() * kMegabyte);
}
BENCHMARK(AppendCharToText)->Unit(benchmark::kMillisecond);

// The byte buffer under every text and array grows by the same rule.
void AppendByteToData(benchmark::State& state) {
    for (auto _ : state) {
        CData data;
        for (int i = 0; i < kMegabyte; ++i) data.ReplaceWithChar(data.GetLength(), 0, 'x');
        benchmark::DoNotOptimize(data.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kMegabyte);
}
BENCHMARK(AppendByteToData)->Unit(benchmark::kMillisecond);

void AppendCharToStdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < kMegabyte; ++i) text.push_back('x');
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * kMegabyte);
}
BENCHMARK(AppendCharToStdString)->Unit(benchmark::kMillisecond);

}  // namespace
