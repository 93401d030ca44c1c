// A page of @SCRIPT tags beside the same scripts evaluated by the script module on the benchmark's own
// thread: what the page, the request's context and the hand-over to a script thread and back add to the
// engine's own work. Both count the CPU time of the whole process, the script threads' included.

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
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
// One-line expressions, where what a tag adds to its script weighs most.
constexpr const char* kOneLineScripts[] = {
    "1 + 1", "'a' + 'b'", "6 * 7", "'word'.length", "7 % 3", "10 > 3", "Math.abs(-4)", "'x'.repeat(3)",
};
// The page holds each script this many times: 200 longer scripts, or 800 one-line expressions.
constexpr int kPasses = 25;
constexpr int kOneLinePasses = 100;

// The scripts of the page the benchmark's argument names: 0 the longer ones, 1 the one-line ones.
std::span<const char* const> ScriptsOf(int64_t page) {
    return page == 0 ? std::span<const char* const>(kScripts) : std::span<const char* const>(kOneLineScripts);
}
int PassesOf(int64_t page) {
    return page == 0 ? kPasses : kOneLinePasses;
}

void CountScripts(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * PassesOf(state.range(0)) *
                            static_cast<int64_t>(ScriptsOf(state.range(0)).size()));
}

struct ScriptPage {
    ScriptPage() {
        FillMetaTagHandlerTable();
        BuildTagDictionary();
        for (int64_t kind = 0; kind < 2; ++kind) {
            std::string page;
            for (int pass = 0; pass < PassesOf(kind); ++pass)
                for (const char* script : ScriptsOf(kind))
                    page += std::string("<p><@SCRIPT>") + script + "</@SCRIPT></p>\n";
            texts[kind] = page.c_str();
        }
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
    CText texts[2];
};

void ScriptTagsOnPage(benchmark::State& state) {
    static ScriptPage page;
    for (auto _ : state) {
        CText expanded = page.texts[state.range(0)];
        page.request.ExpandPage(expanded);
        benchmark::DoNotOptimize(expanded.GetText());
    }
    CountScripts(state);
}
BENCHMARK(ScriptTagsOnPage)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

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
        for (int pass = 0; pass < PassesOf(state.range(0)); ++pass)
            for (const char* script : ScriptsOf(state.range(0))) {
                // Compiled at every run, as a program that hands the engine a script text does; the page's
                // context keeps its scripts' compiled forms.
                engine.global->Evaluate(script, host, result, false);
                benchmark::DoNotOptimize(result.data());
            }
    }
    CountScripts(state);
}
BENCHMARK(ScriptsEvaluatedDirectly)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
