// Fetching 10,000 rows of 5 columns from a user's library through the DLL data source's worker child,
// beside the same entry-point calls made directly in this process.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

#include "datasources/dll/NTDataSource.h"
#include "datasources/variables/VariableHeapStore.h"
#include "foundation/ConfigFile.h"
#include "tests/engine/StandaloneEngineHost.h"

namespace {

constexpr int RowCount = 10000;
constexpr const char* Rows = "10000";
constexpr const char* Columns = "5";
constexpr int ColumnCount = 5;

// A server whose root of the users' libraries is the library's folder: the data source loads only a library
// beneath it.
struct LibraryServer {
    LibraryServer() {
        state.SetConfigurationWriteLock(true);
        const std::string folder = std::filesystem::path(VESSA_EXTERNAL_LIBRARY).parent_path().string();
        state.AssignVariable(nullptr, CText("dllRoot"), CText("system"), CText(folder.c_str()), nullptr);
    }
    VariableHeapStore userStore{-1};
    VariableHeapStore localStore{-1};
    ConfigFile configuration{"/nonexistent/vessa-bench.cfg", "Directory"};
    StandaloneServerState state{userStore, localStore, configuration, "Server"};
    StandaloneRequest request{state};
};

void BM_FetchThroughWorkerChild(benchmark::State& state) {
    LibraryServer server;
    TNTDataSource source(&server.request, VESSA_EXTERNAL_LIBRARY);
    if (source.ConnectWithRetries(0, 0) != 0) return state.SkipWithError("cannot load the library");
    for (auto _ : state) {
        VariableHeapStore store(-1);
        std::unique_ptr<Variable> rows;
        store.GetOrCreateArray(&rows, "rows", "bench", 0, 0);
        source.AttachArray(static_cast<Array*>(rows.get()));
        if (source.Run({Rows, Columns, "bench"}) != 0 || source.FetchAll() != 0)
            return state.SkipWithError("fetch failed");
        if (source.GetRowCount() != RowCount) return state.SkipWithError("rows missing");
        source.AttachArray(nullptr);
    }
    state.counters["rows"] = RowCount;
    source.Disconnect(0);
}
BENCHMARK(BM_FetchThroughWorkerChild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SameCallsInProcess(benchmark::State& state) {
    void* library = dlopen(VESSA_EXTERNAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return state.SkipWithError("cannot load the library");
    auto execute = reinterpret_cast<int (*)(int*, ...)>(dlsym(library, "ExtSrcExecuteQuery"));
    auto nextRow = reinterpret_cast<int (*)(int*)>(dlsym(library, "ExtSrcFetchNextRow"));
    auto nextColumn =
        reinterpret_cast<int (*)(int*, char*, int, int*)>(dlsym(library, "ExtSrcGetNextColumn"));
    int block[5] = {};
    std::string buffer(32767, '\0');
    for (auto _ : state) {
        int fetched = 0;
        execute(block, Rows, Columns, "bench");
        for (block[1] = 0; nextRow(block) == 0; ++fetched) {
            ++block[1];
            for (block[2] = 0; block[2] < ColumnCount; ++block[2]) {
                int length = 0;
                nextColumn(block, buffer.data(), static_cast<int>(buffer.size()), &length);
                benchmark::DoNotOptimize(length);
            }
        }
        if (fetched != RowCount) return state.SkipWithError("rows missing");
    }
    state.counters["rows"] = RowCount;
    dlclose(library);
}
BENCHMARK(BM_SameCallsInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
