// The script engine's threads and memory after N requests whose scripts run in local contexts of distinct
// keys, as when every session has a key of its own, beside N requests of one key. Each run has a server of
// its own, which starts the engine with its first script; the counters are the process's threads and
// resident memory gained from before the server was made to after the last request. Memory a run frees may
// stay with the process, so run one benchmark per process (see README.md). A thread takes a key only while
// its keys' memory limits fit in its engine's heap: each request's limit is small enough that every key of
// the largest run fits, and "refused" counts the requests whose script was refused all the same.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "datasources/variables/VariableHeapStore.h"
#include "engine/EngineRequestContext.h"
#include "foundation/ConfigFile.h"
#include "tests/engine/StandaloneEngineHost.h"

namespace {

double CountThreads() {
    return static_cast<double>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    double totalPages = 0, residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// Each request counts its key's visits in a global of the key's context.
void RunScripts(benchmark::State& state, bool distinctKeys) {
    const int64_t requests = state.range(0);
    RequestLimits limits;
    limits.scriptMemoryBytes = 512 << 10;  // a visit counter's global holds about 82 KB
    for (auto _ : state) {
        double refused = 0;
        const double threadsBefore = CountThreads(), megabytesBefore = ResidentMegabytes();
        VariableHeapStore userStore{-1};
        VariableHeapStore localStore{-1};
        ConfigFile configuration{"/nonexistent/vessa-bench.cfg", "Directory"};
        StandaloneServerState server{userStore, localStore, configuration, "Server"};
        for (int64_t i = 0; i < requests; ++i) {
            StandaloneRequest request(server);
            const std::string key = distinctKeys ? "session" + std::to_string(i) : "session";
            request.SetKeys("dom", key.c_str(), "cook");
            request.SetLimits(limits);
            CText script("var visits = (typeof visits == 'number' ? visits : 0) + 1; visits");
            request.RunScript(script, CText("local"), false);
            benchmark::DoNotOptimize(script.GetText());
            refused += request.GetErrors().empty() ? 0 : 1;
        }
        state.counters["threads"] = CountThreads() - threadsBefore;
        state.counters["RSS MB"] = ResidentMegabytes() - megabytesBefore;
        state.counters["refused"] = refused;
    }
}

void ScriptsOfDistinctKeys(benchmark::State& state) {
    RunScripts(state, true);
}
BENCHMARK(ScriptsOfDistinctKeys)->Arg(40)->Arg(400)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

void ScriptsOfOneKey(benchmark::State& state) {
    RunScripts(state, false);
}
BENCHMARK(ScriptsOfOneKey)->Arg(40)->Arg(400)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
