// A page of @SCRIPT tags beside the same scripts evaluated by the script module on the benchmark's own
// thread: what the page, the request's context and the hand-over to a script thread and back add to the
// engine's own work. Both count the CPU time of the whole process, the script threads' included.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "datasources/variables/VariableHeapStore.h"
#include "engine/MetaTagHandlerTable.h"
#include "engine/ScriptModule.h"
#include "foundation/ConfigFile.h"
#include "model/TagDictionary.h"
#include "tests/engine/StandaloneEngineHost.h"

namespace {

// Small scripts of the kind pages run: arithmetic, strings, a short loop, arrays, dates, numbers, JSON.
constexpr const char* kScripts[] = {
    "6 * 7",
    "'Hello, ' + 'visitor'.toUpperCase()",
    "var total = 0; for (var i = 1; i <= 100; i++) total += i; total",
    "[3, 1, 2].sort().join('-')",
    "new Date(0).getUTCFullYear()",
    "Math.max(3, 9, 4).toFixed(2)",
    "'a,b,c'.split(',').length",
    "JSON.stringify({n: 1, s: 'x'})",
};
// The page holds each script this many times.
constexpr int kPasses = 25;
constexpr int64_t kScriptsPerPage = kPasses * static_cast<int64_t>(std::size(kScripts));

void CountScripts(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kScriptsPerPage);
}

struct ScriptPage {
    ScriptPage() {
        FillMetaTagHandlerTable();
        BuildTagDictionary();
        std::string page;
        for (int pass = 0; pass < kPasses; ++pass)
            for (const char* script : kScripts)
                page += std::string("<p><@SCRIPT>") + script + "</@SCRIPT></p>\n";
        text = page.c_str();
        request.SetKeys("dom", "loc", "cook");
        // The server's engine starts with its first script, once per server.
        CText first("<@SCRIPT>1</@SCRIPT>");
        request.ExpandPage(first);
    }
    ~ScriptPage() { FreeTagDictionary(); }

    VariableHeapStore userStore{-1};
    VariableHeapStore localStore{-1};
    ConfigFile configuration{"/nonexistent/vessa-bench.cfg", "Directory"};
    StandaloneServerState server{userStore, localStore, configuration, "Server"};
    StandaloneRequest request{server};
    CText text;
};

void ScriptTagsOnPage(benchmark::State& state) {
    static ScriptPage page;
    for (auto _ : state) {
        CText expanded = page.text;
        page.request.ExpandPage(expanded);
        benchmark::DoNotOptimize(expanded.GetText());
    }
    CountScripts(state);
}
BENCHMARK(ScriptTagsOnPage)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// A host that gives a script nothing of a request.
class NoRequest final : public ScriptHost {
  public:
    bool EndBlockingCall() override { return true; }
    void BeginBlockingCall() override {}
    std::unique_ptr<ScriptVariable> GetVariable(std::string_view, std::string_view) override {
        return nullptr;
    }
    void SetVariable(std::string_view, std::string_view, std::string_view) override {}
    std::unique_ptr<ScriptArrayVariable> NewArray(uint32_t, uint32_t) override { return nullptr; }
    void ReportError(int32_t, const char*) override {}
    void ReportScriptError(const char*, const char*) override {}
    bool MustStop() override { return false; }
    uint64_t MemoryLimit() override { return RequestLimits().scriptMemoryBytes; }
};

// The module's context and one global, made on the benchmark's thread (which runs every benchmark) after the
// module has loaded, so that they end before it.
struct DirectEngine {
    DirectEngine() {
        std::string failure;
        module = LoadScriptModule(failure);
        if (module == nullptr || !module->Start()) return;
        runtime = module->NewRuntime();
        if (runtime != nullptr) global = runtime->NewGlobal();
    }
    ~DirectEngine() {
        global.reset();
        runtime.reset();
        if (module != nullptr) module->Stop();
    }

    ScriptModule* module = nullptr;
    std::unique_ptr<ScriptRuntime> runtime;
    std::unique_ptr<ScriptGlobal> global;
};

void ScriptsEvaluatedDirectly(benchmark::State& state) {
    static DirectEngine engine;
    if (engine.global == nullptr) {
        state.SkipWithError("the script module cannot be started");
        return;
    }
    NoRequest host;
    std::string result;
    for (auto _ : state) {
        for (int pass = 0; pass < kPasses; ++pass)
            for (const char* script : kScripts) {
                engine.global->Evaluate(script, host, result);
                benchmark::DoNotOptimize(result.data());
            }
    }
    CountScripts(state);
}
BENCHMARK(ScriptsEvaluatedDirectly)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
