// Scanning a large HTML text for meta tags, beside a plain memchr scan for "<" over the same text;
// scanning every tag of 8,000, 32,000 and 128,000 nested tags; and finding the block of every one of 2,000,
// 8,000 and 32,000 nested conditional blocks, the growth fitted.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "model/TagIterator.h"

namespace {

constexpr size_t kTextBytes = 10 * 1024 * 1024;

// Rows of a results page as a Search action writes them: columns, conditions with nested tags,
// short-form variables and plain markup between them.
const CText& GeneratedHtml() {
    static const CText text = [] {
        const std::string row =
            "<tr class=\"row\"><td><@COLUMN NAME='people.name' ENCODING=HTML></td>\n"
            "<td><@IF EXPR='<@VAR NAME=age> >= 18'>adult<@ELSE>minor</@IF></td>\n"
            "<td>@@count of <@TOTALROWS></td><td><a href=\"detail?id=<@COLUMN "
            "NAME=id>\">more</a></td></tr>\n";
        std::string html;
        html.reserve(kTextBytes + row.size());
        while (html.size() < kTextBytes) html += row;
        return CText(html.c_str());
    }();
    return text;
}

void SetThroughput(benchmark::State& state, size_t bytes) {
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void TagScan(benchmark::State& state) {
    CText text(GeneratedHtml());
    for (auto _ : state) {
        CTagIterator scanner(text);
        int64_t tags = 0;
        while (scanner.Next()) ++tags;
        benchmark::DoNotOptimize(tags);
    }
    SetThroughput(state, text.GetCharacterCount());
}
BENCHMARK(TagScan)->Unit(benchmark::kMillisecond);

void MemchrScan(benchmark::State& state) {
    const CText& text = GeneratedHtml();
    const char* end = text.GetText() + text.GetCharacterCount();
    for (auto _ : state) {
        int64_t found = 0;
        for (const char* p = text.GetText(); (p = static_cast<const char*>(std::memchr(p, '<', end - p)));
             ++p)
            ++found;
        benchmark::DoNotOptimize(found);
    }
    SetThroughput(state, text.GetCharacterCount());
}
BENCHMARK(MemchrScan)->Unit(benchmark::kMillisecond);

// "<@VAR " nested depth times around "x": every tag holds all those inside it.
void NestedTagScan(benchmark::State& state) {
    const auto depth = static_cast<size_t>(state.range(0));
    std::string nested;
    for (size_t i = 0; i < depth; ++i) nested += "<@VAR ";
    nested += "x";
    nested.append(depth, '>');
    CText text(nested.c_str());
    for (auto _ : state) {
        CTagIterator scanner(text);
        int64_t tags = 0;
        while (scanner.Next()) ++tags;
        benchmark::DoNotOptimize(tags);
    }
    state.SetComplexityN(state.range(0));
    SetThroughput(state, text.GetCharacterCount());
}
BENCHMARK(NestedTagScan)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(128000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// "<@IF 1>x" nested depth times, each block closed after its inner one: a scanner of the text (no parsed
// form) asks every opener for its block.
void NestedBlockScan(benchmark::State& state) {
    const auto depth = static_cast<size_t>(state.range(0));
    std::string nested;
    for (size_t i = 0; i < depth; ++i) nested += "<@IF 1>x";
    for (size_t i = 0; i < depth; ++i) nested += "<@ELSE></@IF>";
    CText text(nested.c_str());
    for (auto _ : state) {
        CTagIterator scanner(text);
        ConditionalBlockBounds bounds;
        int64_t closed = 0;
        while (scanner.Next())
            if (scanner.NameIs("@IF") && scanner.FindBlockOfCurrentTag(bounds)) ++closed;
        benchmark::DoNotOptimize(closed);
    }
    state.SetComplexityN(state.range(0));
    SetThroughput(state, text.GetCharacterCount());
}
BENCHMARK(NestedBlockScan)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
