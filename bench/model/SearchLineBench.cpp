// Expression searches by line length: Replace All and Find Next over one long line, beside the same text cut
// into lines of 64 bytes (the peer). Both should grow linearly with the text: no walk reads the rest of the
// line again for each match.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "foundation/Text.h"
#include "model/SearchEngine.h"

namespace {

constexpr int64_t kPeerLineBytes = 64;

// A minified JSON text of the given size: one line, or lines of the peer's length.
CText JsonText(int64_t bytes, bool oneLine) {
    const std::string record = "{\"id\":12,\"name\":\"ab\",\"tags\":[\"x\",\"y\"]},";
    std::string text;
    text.reserve(size_t(bytes));
    while (int64_t(text.size()) < bytes) {
        text += record;
        if (!oneLine && int64_t(text.size()) % kPeerLineBytes < int64_t(record.size())) text += '\n';
    }
    text.resize(size_t(bytes));
    CText out;
    out.Assign(text.data(), uint32_t(text.size()));
    return out;
}

void ReplaceAll(benchmark::State& state, const char* pattern, bool oneLine) {
    const CText text = JsonText(state.range(0), oneLine);
    int32_t replaced = 0;
    for (auto _ : state) {
        CSearchEngine engine(CText(pattern), false, true);
        engine.SetReplacement(CText("-"));
        CTextMatch match;
        if (engine.FindFirst(match, text, 0) != CSearchEngine::kFound) state.SkipWithError("no match");
        engine.ReplaceAll(match);
        replaced = engine.GetReplaceAllCount();
    }
    state.counters["matches"] = replaced;
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// Find Next through every match of ".+zz", which none of the text holds: one search over the whole text.
void FindEvery(benchmark::State& state, const char* pattern, bool oneLine) {
    const CText text = JsonText(state.range(0), oneLine);
    for (auto _ : state) {
        CSearchEngine engine(CText(pattern), false, true);
        CTextMatch match;
        int32_t found = 0;
        for (int32_t status = engine.FindFirst(match, text, 0); status == CSearchEngine::kFound;
             status = engine.FindNext(match, 0))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

#define LINE_LENGTHS \
    ->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)

BENCHMARK_CAPTURE(ReplaceAll, star_one_line, "x*", true) LINE_LENGTHS;
BENCHMARK_CAPTURE(ReplaceAll, star_in_lines, "x*", false) LINE_LENGTHS;
BENCHMARK_CAPTURE(ReplaceAll, comma_one_line, ",", true) LINE_LENGTHS;
BENCHMARK_CAPTURE(ReplaceAll, comma_in_lines, ",", false) LINE_LENGTHS;
BENCHMARK_CAPTURE(FindEvery, dot_plus_zz_one_line, ".+zz", true) LINE_LENGTHS;
BENCHMARK_CAPTURE(FindEvery, dot_plus_zz_in_lines, ".+zz", false) LINE_LENGTHS;

}  // namespace
