#pragma once
// The server the engine's benchmark pages are expanded by, its variables and arrays, and the expansion of a
// page through a fresh request per iteration: shared by the families of every benchmark file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "bench/PrivateFolder.h"
#include "datasources/calc/CalcServices.h"
#include "datasources/variables/VariableHeapStore.h"
#include "engine/MetaTagHandlerTable.h"
#include "foundation/ConfigFile.h"
#include "model/TagIterator.h"
#include "tests/engine/StandaloneEngineHost.h"

namespace engine_bench {

inline constexpr uint32_t kRows = 100'000;
// The rows of the row block in the pages.
inline constexpr char kPageRows[] = "pageRows";
// The sizes of the report page, each over an array of its own rows: id, person, amount, state.
inline constexpr uint32_t kReportSizes[] = {2'000, 8'000, 32'000};

inline std::string ReportArray(uint32_t rows) {
    return "report" + std::to_string(rows);
}
// The five variables the paragraphs of the non-repeating page read, and their values.
// Four rows of two cells (1, "person 1") to (4, "person 4"): the array a paragraph filters.
inline constexpr char kSmallRows[] = "smallRows";
// Rows 3 to 6 in the same form: the array the small one is joined with and intersected with.
inline constexpr char kLaterRows[] = "laterRows";
// Rows 2, 1, 2, 3 in the same form: rows written twice, as an array made of others may hold them.
inline constexpr char kRepeatedRows[] = "repeatedRows";
inline constexpr const char* kLevels[] = {"1000", "5000", "20000", "60000", "100000"};

struct Server {
    Server() {
        SetCalcServices(&calc);
        FillMetaTagHandlerTable();
        BuildTagDictionary();
        std::unique_ptr<Variable> copy;
        localStore.SetScalarValue(&copy, "name", "loc", "Ann", 3);
        localStore.SetScalarValue(&copy, "count", "loc", "5", 1);
        // The system's date format, which the date tags read and write dates in.
        localStore.SetScalarValue(&copy, "dateFormat", "system", "%Y-%m-%d", 8);
        AddRows("resultSet", kRows);
        AddRows(kPageRows, 1000);
        for (size_t i = 0; i < std::size(kLevels); ++i) {
            const std::string name = "level" + std::to_string(i);
            localStore.SetScalarValue(&copy, name.c_str(), "loc", kLevels[i],
                                      static_cast<uint32_t>(std::strlen(kLevels[i])));
        }
        for (const uint32_t rows : kReportSizes) AddReportRows(rows);
        AddRows(kSmallRows, 4);
        AddRows(kLaterRows, {3, 4, 5, 6});
        AddRows(kRepeatedRows, {2, 1, 2, 3});
    }
    void AddReportRows(uint32_t rows) {
        std::unique_ptr<Variable> array;
        localStore.GetOrCreateArray(&array, ReportArray(rows).c_str(), "loc", rows, 4);
        for (uint32_t row = 1; row <= rows; ++row) {
            const std::string cells[] = {std::to_string(row), "person " + std::to_string(row),
                                         std::to_string(row * 7 % 1000), row % 3 == 0 ? "open" : "done"};
            for (int32_t column = 1; column <= 4; ++column)
                localStore.SetArrayCell(array.get(), static_cast<int32_t>(row), column,
                                        cells[column - 1].c_str(),
                                        static_cast<uint32_t>(cells[column - 1].size()));
        }
    }
    // Rows 1 to rows of an id and "person id".
    void AddRows(const char* name, uint32_t rows) {
        std::vector<uint32_t> ids(rows);
        std::iota(ids.begin(), ids.end(), 1);
        AddRows(name, ids);
    }
    void AddRows(const char* name, const std::vector<uint32_t>& ids) {
        std::unique_ptr<Variable> array;
        localStore.GetOrCreateArray(&array, name, "loc", static_cast<uint32_t>(ids.size()), 2);
        for (size_t row = 1; row <= ids.size(); ++row) {
            const std::string id = std::to_string(ids[row - 1]), person = "person " + id;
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

inline Server& TheServer() {
    static Server server;
    return server;
}

inline void SetThroughput(benchmark::State& state, size_t bytes) {
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// With VESSA_BENCH_OUTPUT naming a folder, the output of a page's last expansion is written there as
// family_N (N the benchmark's argument), so that another renderer's output can be compared with it byte for
// byte.
inline void WriteOutputFile(const benchmark::State& state, const char* family, const CText& output) {
    const char* folder = std::getenv("VESSA_BENCH_OUTPUT");
    if (family == nullptr || folder == nullptr || *folder == '\0') return;
    const std::string name = std::string(family) + "_" + std::to_string(state.range(0));
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        .write(output.GetText(), static_cast<std::streamsize>(output.GetCharacterCount()));
}

// Expands page through a fresh request per iteration; the complexity fit over the sizes of the family
// shows the growth (its RMS stays small when the time grows linearly with N). A page compared with another
// renderer's gives its family's name.
inline void Expand(benchmark::State& state, const CText& page, int64_t complexityN,
                   const char* family = nullptr) {
    Server& server = TheServer();
    size_t outputBytes = 0;
    CText output;
    for (auto _ : state) {
        StandaloneRequest request(server.state);
        request.SetKeys("dom", "loc", "cook");
        // The user's key, worked out from an argument as a server does: every variable read searches the
        // user's scope too.
        request.AddSearchArgument("who", "visitor");
        request.SetUserKeyTemplates(CText("<@ARG who>"), CText());
        CText expanded(page);
        request.ExpandPage(expanded);
        outputBytes = expanded.GetCharacterCount();
        benchmark::DoNotOptimize(expanded.GetText());
        if (!output.TradeBlocks(expanded)) output = expanded;
    }
    state.counters["output KB"] = static_cast<double>(outputBytes) / 1024;
    WriteOutputFile(state, family, output);
    state.SetComplexityN(complexityN);
    SetThroughput(state, page.GetCharacterCount());
}

// Files f0.inc, f1.inc, ... up to files of the site folder, each a line of text without tags ("Included
// file i.").
inline void WriteIncludeFiles(int64_t files) {
    const std::string folder = PrivateBenchFolder() + "/includes";
    std::filesystem::create_directories(folder);
    for (int64_t i = 0; i < files; ++i)
        std::ofstream(folder + "/f" + std::to_string(i) + ".inc") << "Included file " << i << ".\n";
    TheServer().state.SetSiteFolder(CText(folder.c_str()));
}

// The page of a family's argument, built at its first run and kept: the repetitions of a family (a run of
// three less a run of one is what compare-jinja.py counts) measure the expansion, not the building of the
// page's text, as the peer's count holds its render and not the making of its template.
inline const CText& KeptPage(const std::string& family, int64_t argument,
                             const std::function<CText()>& build) {
    static std::map<std::pair<std::string, int64_t>, CText> pages;
    const auto [kept, added] = pages.try_emplace({family, argument});
    if (added) kept->second = build();
    return kept->second;
}

}  // namespace engine_bench
