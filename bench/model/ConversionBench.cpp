// Converting previous-version pages of 256 KB, 1 MB and 4 MB (closed old tags, nested tags and query-file
// references), with the growth fitted.

#include <benchmark/benchmark.h>

#include <string>

#include "model/convert/ConversionMessages.h"
#include "model/convert/MetaTagConverter.h"

namespace {

// Builds a page by repeating one fixed piece of old markup, then times its conversion, with a new
// queue, converter and copy of the page in each pass so that none starts from converted text.
CText OldPage(size_t bytes) {
    const std::string piece =
        "<tr><td><@COL 1></td><td><@VAR <@COL 2>></td><td><@IF x=a>y<@ENDIF></td>"
        "<td><a href=\"list.qry?a=<@ARG a>\">next</a></td></tr>\n";
    std::string text;
    // The last append can pass the target by less than one piece.
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return CText(text.c_str());
}

void ConvertOldPage(benchmark::State& state) {
    // The argument counts units of 1,024 bytes: 256 gives 262,144.
    const CText page = OldPage(static_cast<size_t>(state.range(0)) << 10);
    for (auto _ : state) {
        MessageQueue queue;
        CV3TagsConverter converter(&queue);
        CText text(page);
        converter.Convert(text);
        benchmark::DoNotOptimize(text.GetText());
    }
    state.SetComplexityN(state.range(0));
    // The rate counts the page before conversion, in millions.
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(page.GetCharacterCount()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ConvertOldPage)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
