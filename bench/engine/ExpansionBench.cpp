// Expanding generated pages of variables, conditions and a row block: pages of 1, 4 and 16 MB, and a row
// block over up to 100,000 rows, each family with its growth fitted; beside them the model's scan of a
// 1 MB page for its tags. bench/engine/compare-jinja.py renders the same 1 MB page with Jinja2.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "datasources/calc/CalcServices.h"
#include "datasources/variables/VariableHeapStore.h"
#include "engine/MetaTagHandlerTable.h"
#include "foundation/ConfigFile.h"
#include "model/TagIterator.h"
#include "tests/engine/StandaloneEngineHost.h"

namespace {

constexpr uint32_t kRows = 100'000;
// The rows of the row block in the pages.
constexpr char kPageRows[] = "pageRows";

// Paragraphs of variables and conditions up to pageBytes, with one row block over rows rows of "resultSet"
// in the middle.
CText GeneratedPage(size_t pageBytes, const std::string& rowBlockAttributes = "") {
    const std::string paragraph =
        "<p>Hello <@VAR name>, you have <@VAR count> items.\n"
        "<@IF \"<@VAR count> > 3\">That is many.<@ELSE>That is few.</@IF>\n"
        "<@IFEQUAL \"<@VAR name>\" Ann>Welcome back.</@IFEQUAL> @@name</p>\n";
    const std::string rows =
        "<table><@ROWS" + rowBlockAttributes +
        "><tr><td><@COL 1></td><td><@COL 2></td>"
        "<td><@IF \"<@COL 1> > 500\">late<@ELSE>early</@IF></td></tr>\n</@ROWS></table>\n";
    std::string text;
    text.reserve(pageBytes + paragraph.size() + rows.size());
    while (text.size() < pageBytes / 2) text += paragraph;
    text += rows;
    while (text.size() < pageBytes) text += paragraph;
    return CText(text.c_str());
}

struct Server {
    Server() {
        SetCalcServices(&calc);
        FillMetaTagHandlerTable();
        BuildTagDictionary();
        std::unique_ptr<Variable> copy;
        localStore.SetScalarValue(&copy, "name", "loc", "Ann", 3);
        localStore.SetScalarValue(&copy, "count", "loc", "5", 1);
        AddRows("resultSet", kRows);
        AddRows(kPageRows, 1000);
    }
    void AddRows(const char* name, uint32_t rows) {
        std::unique_ptr<Variable> array;
        localStore.GetOrCreateArray(&array, name, "loc", rows, 2);
        for (uint32_t row = 1; row <= rows; ++row) {
            const std::string id = std::to_string(row), person = "person " + id;
            localStore.SetArrayCell(array.get(), static_cast<int32_t>(row), 1, id.c_str(),
                                    static_cast<uint32_t>(id.size()));
            localStore.SetArrayCell(array.get(), static_cast<int32_t>(row), 2, person.c_str(),
                                    static_cast<uint32_t>(person.size()));
        }
    }
    ~Server() {
        FreeTagDictionary();
        SetCalcServices(nullptr);
    }

    TCalcServices calc;
    VariableHeapStore userStore{-1};
    VariableHeapStore localStore{-1};
    ConfigFile configuration{"/nonexistent/vessa-bench.cfg", "Directory"};
    StandaloneServerState state{userStore, localStore, configuration, "Server"};
};

Server& TheServer() {
    static Server server;
    return server;
}

void SetThroughput(benchmark::State& state, size_t bytes) {
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Expands page through a fresh request per iteration; the complexity fit over the sizes of the family
// shows the growth (its RMS stays small when the time grows linearly with N).
void Expand(benchmark::State& state, const CText& page, int64_t complexityN) {
    Server& server = TheServer();
    size_t outputBytes = 0;
    for (auto _ : state) {
        StandaloneRequest request(server.state);
        request.SetKeys("dom", "loc", "cook");
        CText expanded(page);
        request.ExpandMetaTags(expanded, -1, 0, 0, 1, 0);
        outputBytes = expanded.GetCharacterCount();
        benchmark::DoNotOptimize(expanded.GetText());
    }
    state.counters["output KB"] = static_cast<double>(outputBytes) / 1024;
    state.SetComplexityN(complexityN);
    SetThroughput(state, page.GetCharacterCount());
}

// Pages of 1, 4 and 16 MB, each with a row block over 1,000 rows.
void ExpandPage(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    const CText page = GeneratedPage(bytes, std::string(" ARRAY=") + kPageRows);
    Expand(state, page, static_cast<int64_t>(bytes));
}
BENCHMARK(ExpandPage)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A row block over 6,250, 25,000 and 100,000 rows in a small page.
void ExpandRows(benchmark::State& state) {
    const CText page = GeneratedPage(4096, " STOP=" + std::to_string(state.range(0)));
    Expand(state, page, state.range(0));
}
BENCHMARK(ExpandRows)
    ->Arg(kRows / 16)
    ->Arg(kRows / 4)
    ->Arg(kRows)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// "<@VAR " nested 2,000, 8,000 and 32,000 times: each level reads its attribute, which holds all the others.
void ExpandNestedTags(benchmark::State& state) {
    const auto depth = static_cast<size_t>(state.range(0));
    std::string nested;
    for (size_t i = 0; i < depth; ++i) nested += "<@VAR ";
    nested += "name";
    nested.append(depth, '>');
    Expand(state, CText(nested.c_str()), state.range(0));
}
BENCHMARK(ExpandNestedTags)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Block openers without their closers, 4,000, 16,000 and 64,000 of them: each is left as written.
void ExpandUnclosedOpeners(benchmark::State& state, const std::string& opener) {
    std::string page;
    for (int64_t i = 0; i < state.range(0); ++i) page += opener;
    Expand(state, CText(page.c_str()), state.range(0));
}
BENCHMARK_CAPTURE(ExpandUnclosedOpeners, IF, std::string("<@IF \"<@VAR count> > 3\">x\n"))
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(ExpandUnclosedOpeners, ROWS, std::string("<@ROWS ARRAY=pageRows>x\n"))
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A value that expands two copies of itself: the request's default work limit ends it.
void ExpandBranchingValue(benchmark::State& state) {
    Server& server = TheServer();
    std::unique_ptr<Variable> copy;
    const std::string twice = "<@VAR twice ENCODING=METAHTML><@VAR twice ENCODING=METAHTML>";
    server.localStore.SetScalarValue(&copy, "twice", "loc", twice.c_str(),
                                     static_cast<uint32_t>(twice.size()));
    Expand(state, CText(twice.c_str()), 1);
}
BENCHMARK(ExpandBranchingValue)->Unit(benchmark::kMillisecond)->Iterations(1);

void ScanPageTags(benchmark::State& state) {
    CText page(GeneratedPage(1 << 20));
    for (auto _ : state) {
        CTagIterator scanner(page);
        int64_t tags = 0;
        while (scanner.Next()) ++tags;
        benchmark::DoNotOptimize(tags);
    }
    SetThroughput(state, page.GetCharacterCount());
}
BENCHMARK(ScanPageTags)->Unit(benchmark::kMillisecond);

}  // namespace
