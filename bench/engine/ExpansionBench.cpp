// Expanding a generated 1 MB page of variables, conditions and a row block over 1,000 rows, beside the
// model's scan of the same text for its tags.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "datasources/calc/CalcServices.h"
#include "datasources/variables/VariableHeapStore.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/MetaTagHandlerTable.h"
#include "foundation/ConfigFile.h"
#include "model/TagIterator.h"

namespace {

constexpr size_t kPageBytes = 1024 * 1024;
constexpr uint32_t kRows = 1000;

class BenchServerState : public TEngineServerState {
  public:
    using TEngineServerState::TEngineServerState;
    bool IsMemoryLow() override { return false; }
    void GetDomainName(CText& name) override { name = "bench.test"; }
    int32_t GetYieldThreshold() override { return 30; }
    void GetVersionText(CText& out) override { out = "3.0"; }
    void GetPlatformText(CText& out) override { out = "Linux"; }
    void DateFormatChanged(const CText&) override {}
    void TimeFormatChanged(const CText&) override {}
    void TimestampFormatChanged(const CText&) override {}
    bool AcceptOtherSetting(const CText&, const CText&) override { return false; }
    void WriteLogLine(const CText&) override {}
    void LoggingStopped() override {}
    void* GetServiceObject() override { return nullptr; }
};

class BenchRequest : public TEngineRequestContext {
  public:
    using TEngineRequestContext::TEngineRequestContext;
    void BlockingCallStarted() override {}
    void BlockingCallEnded() override {}
    void WriteToClient(const char*, uint32_t) override {}
    bool MustStop() override { return false; }
    void GetCgiPath(CText& out) override { out = "/cgi-bin/"; }
    void GetCgiName(CText& out) override { out = "/cgi-bin/vessa.cgi"; }
    void GetCgiUrl(CText& out) override { out = "http://bench.test/cgi-bin/vessa.cgi"; }
    void MapDocumentPath(CText&) override {}
    int32_t GetFileTime() override { return 0; }
    void BeforeIncludeRead() override {}
    bool HasFileReader() override { return false; }
    bool ReadFileData(const CText&, uint8_t*&, int32_t&) override { return false; }
    void OnActionRead(int32_t) override {}
    void RunScript(CText&, const CText&, bool) override {}
    void BeforeExecution() override {}
    void AfterExecution() override {}
    void Yield(int32_t) override {}
    void Pause(int32_t) override {}
    void BeforeWait() override {}
    void AfterWait() override {}
    void BeginLongTransfer() override {}
    void EndLongTransfer() override {}
};

// Paragraphs of variables and conditions, with one row block over every row of "resultSet" in the middle.
const CText& GeneratedPage() {
    static const CText page = [] {
        const std::string paragraph =
            "<p>Hello <@VAR name>, you have <@VAR count> items.\n"
            "<@IF \"<@VAR count> > 3\">That is many.<@ELSE>That is few.</@IF>\n"
            "<@IFEQUAL \"<@VAR name>\" Ann>Welcome back.</@IFEQUAL> @@name</p>\n";
        const std::string rows =
            "<table><@ROWS><tr><td><@COL 1></td><td><@COL 2></td>"
            "<td><@IF \"<@COL 1> > 500\">late<@ELSE>early</@IF></td></tr>\n</@ROWS></table>\n";
        std::string text;
        while (text.size() < kPageBytes / 2) text += paragraph;
        text += rows;
        while (text.size() < kPageBytes) text += paragraph;
        return CText(text.c_str());
    }();
    return page;
}

struct Server {
    Server() {
        SetCalcServices(&calc);
        FillMetaTagHandlerTable();
        BuildTagDictionary();
        std::unique_ptr<Variable> copy;
        localStore.SetScalarValue(&copy, "name", "loc", "Ann", 3);
        localStore.SetScalarValue(&copy, "count", "loc", "5", 1);
        localStore.GetOrCreateArray(&copy, "resultSet", "loc", kRows, 2);
        for (uint32_t row = 1; row <= kRows; ++row) {
            const std::string id = std::to_string(row), name = "person " + id;
            localStore.SetArrayCell(copy.get(), static_cast<int32_t>(row), 1, id.c_str(), static_cast<uint32_t>(id.size()));
            localStore.SetArrayCell(copy.get(), static_cast<int32_t>(row), 2, name.c_str(), static_cast<uint32_t>(name.size()));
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
    BenchServerState state{userStore, localStore, configuration, "Server"};
};

void SetThroughput(benchmark::State& state, size_t bytes) {
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void ExpandPage(benchmark::State& state) {
    static Server server;
    size_t outputBytes = 0;
    for (auto _ : state) {
        BenchRequest request(server.state);
        request.SetKeys("dom", "loc", "cook");
        CText page(GeneratedPage());
        request.ExpandMetaTags(page, -1, 0, 0, 1, 0);
        outputBytes = page.GetCharacterCount();
        benchmark::DoNotOptimize(page.GetText());
    }
    state.counters["output KB"] = static_cast<double>(outputBytes) / 1024;
    SetThroughput(state, GeneratedPage().GetCharacterCount());
}
BENCHMARK(ExpandPage)->Unit(benchmark::kMillisecond);

void ScanPageTags(benchmark::State& state) {
    CText page(GeneratedPage());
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
