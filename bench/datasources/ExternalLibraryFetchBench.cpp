// Fetching 10,000 rows of 5 columns from a user's library through the DLL data source's worker child,
// beside the same entry-point calls made directly in this process, the two taking turns to go first.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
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

// The library's entry points loaded in this process.
class DirectLibrary {
  public:
    DirectLibrary() : library_(dlopen(VESSA_EXTERNAL_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
        if (library_ == nullptr) return;
        execute_ = reinterpret_cast<int (*)(int*, ...)>(dlsym(library_, "ExtSrcExecuteQuery"));
        nextRow_ = reinterpret_cast<int (*)(int*)>(dlsym(library_, "ExtSrcFetchNextRow"));
        nextColumn_ =
            reinterpret_cast<int (*)(int*, char*, int, int*)>(dlsym(library_, "ExtSrcGetNextColumn"));
    }
    ~DirectLibrary() {
        if (library_ != nullptr) dlclose(library_);
    }
    bool Loaded() const { return execute_ != nullptr && nextRow_ != nullptr && nextColumn_ != nullptr; }

    // The calls the data source makes, into a buffer of the data source's default item size; the rows.
    int Fetch() {
        int block[5] = {};
        int fetched = 0;
        execute_(block, Rows, Columns, "bench");
        for (block[1] = 0; nextRow_(block) == 0; ++fetched) {
            ++block[1];
            for (block[2] = 0; block[2] < ColumnCount; ++block[2]) {
                int length = 0;
                nextColumn_(block, buffer_.data(), static_cast<int>(buffer_.size()), &length);
                benchmark::DoNotOptimize(length);
            }
        }
        return fetched;
    }

  private:
    void* library_;
    int (*execute_)(int*, ...) = nullptr;
    int (*nextRow_)(int*) = nullptr;
    int (*nextColumn_)(int*, char*, int, int*) = nullptr;
    std::string buffer_ = std::string(32767, '\0');
};

// Every row into an array variable, as an action's result; false when any is missing.
bool FetchThroughWorker(TNTDataSource& source) {
    VariableHeapStore store(-1);
    std::unique_ptr<Variable> rows;
    store.GetOrCreateArray(&rows, "rows", "bench", 0, 0);
    source.AttachArray(static_cast<Array*>(rows.get()));
    const bool fetched = source.Run({Rows, Columns, "bench"}) == 0 && source.FetchAll() == 0 &&
                         source.GetRowCount() == RowCount;
    source.AttachArray(nullptr);
    return fetched;
}

double Seconds(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our figure is the fetch through the worker child; the peer is the same calls made in this process. Odd
// iterations run the peer first, so neither always runs on caches the other has warmed.
void BM_FetchThroughWorkerChild(benchmark::State& state) {
    LibraryServer server;
    TNTDataSource source(&server.request, VESSA_EXTERNAL_LIBRARY);
    DirectLibrary direct;
    if (!direct.Loaded() || source.ConnectWithRetries(0, 0) != 0)
        return state.SkipWithError("cannot load the library");
    double workerTotal = 0, directTotal = 0;
    bool complete = true;
    int turn = 0;
    for (auto _ : state) {
        const bool peerFirst = turn++ % 2 == 1;
        double direct_s = 0;
        if (peerFirst) direct_s = Seconds([&] { complete &= direct.Fetch() == RowCount; });
        const double worker_s = Seconds([&] { complete &= FetchThroughWorker(source); });
        if (!peerFirst) direct_s = Seconds([&] { complete &= direct.Fetch() == RowCount; });
        workerTotal += worker_s;
        directTotal += direct_s;
        state.SetIterationTime(worker_s);
    }
    source.Disconnect(0);
    if (!complete) return state.SkipWithError("rows missing");
    state.counters["rows"] = RowCount;
    state.counters["direct_ms"] = 1000 * directTotal / turn;
    state.counters["ratio"] = workerTotal / directTotal;
}
BENCHMARK(BM_FetchThroughWorkerChild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
