// Fetching 10,000 rows of 5 columns from a user's library through the DLL data source's worker child,
// beside the same entry-point calls made directly in this process, the two taking turns to go first.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <functional>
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
// beneath it. An unset root is the site folder, so the library's folder is made the site's, whatever the
// working directory (a server refuses a "dllRoot" assigned outside a request).
struct LibraryServer {
    LibraryServer() {
        state.SetConfigurationWriteLock(true);
        const std::string folder = std::filesystem::path(VESSA_EXTERNAL_LIBRARY).parent_path().string();
        state.SetSiteFolder(CText(folder.c_str()));
    }
    VariableHeapStore userStore{-1};
    VariableHeapStore localStore{-1};
    ConfigFile configuration{"/nonexistent/vessa-bench.cfg", "Directory"};
    StandaloneServerState state{userStore, localStore, configuration, "Server"};
    StandaloneRequest request{state};
};

// The library's entry points loaded in this process.
struct DirectLibrary {
    DirectLibrary() : library(dlopen(VESSA_EXTERNAL_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
        if (library == nullptr) return;
        execute = reinterpret_cast<int (*)(int*, ...)>(dlsym(library, "ExtSrcExecuteQuery"));
        nextRow = reinterpret_cast<int (*)(int*)>(dlsym(library, "ExtSrcFetchNextRow"));
        nextColumn = reinterpret_cast<int (*)(int*, char*, int, int*)>(dlsym(library, "ExtSrcGetNextColumn"));
    }
    ~DirectLibrary() {
        if (library != nullptr) dlclose(library);
    }
    bool Loaded() const { return execute != nullptr && nextRow != nullptr && nextColumn != nullptr; }

    void* library;
    int (*execute)(int*, ...) = nullptr;
    int (*nextRow)(int*) = nullptr;
    int (*nextColumn)(int*, char*, int, int*) = nullptr;
};

// The calls the data source makes, into a buffer of the data source's default item size; the rows.
int FetchByDirectCalls(const DirectLibrary& library) {
    static std::string buffer(32767, '\0');
    int block[5] = {};
    int fetched = 0;
    library.execute(block, Rows, Columns, "bench");
    for (block[1] = 0; library.nextRow(block) == 0; ++fetched) {
        ++block[1];
        for (block[2] = 0; block[2] < ColumnCount; ++block[2]) {
            int length = 0;
            library.nextColumn(block, buffer.data(), static_cast<int>(buffer.size()), &length);
            benchmark::DoNotOptimize(length);
        }
    }
    return fetched;
}

// A data source making the same calls in this process: the fetch loop and the array variable without the
// worker child.
class InProcessLibrarySource : public TDataSource {
  public:
    InProcessLibrarySource(TRequestContext* context, const DirectLibrary& library)
        : TDataSource(context, "in-process", nullptr), library_(library) {}
    int16_t ExecuteStatement(const char*) override {
        block_[1] = 0;
        columns_ = library_.execute(block_, Rows, Columns, "bench");
        return 0;
    }
    int16_t PollExecution() override { return 0; }
    int16_t FetchRow() override {
        block_[2] = 0;
        if (library_.nextRow(block_) != 0) return DataSourceStatus::NoData;
        ++block_[1];
        return TDataSource::FetchRow();
    }
    bool IsRowComplete() override { return block_[2] >= columns_; }
    int16_t GetColumnData(char* buffer, uint32_t size, int32_t& length) override {
        library_.nextColumn(block_, buffer, static_cast<int>(size), &length);
        ++block_[2];
        return 0;
    }

  private:
    const DirectLibrary& library_;
    int block_[5] = {};
    int columns_ = 0;
};

// Every row into an array variable, as an action's result; false when any is missing.
bool FetchIntoArray(TDataSource& source, const std::function<int16_t()>& run) {
    VariableHeapStore store(-1);
    std::unique_ptr<Variable> rows;
    store.GetOrCreateArray(&rows, "rows", "bench", 0, 0);
    source.AttachArray(static_cast<Array*>(rows.get()));
    const bool fetched = run() == 0 && source.FetchAll() == 0 && source.GetRowCount() == RowCount;
    source.AttachArray(nullptr);
    return fetched;
}

double Seconds(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our figure is the fetch through the worker child. Its peers are the same calls made in this process
// (direct) and a data source making them in this process, with the same fetch loop and array (in_process).
// The three take turns to go first, so none always runs on caches another has warmed.
void BM_FetchThroughWorkerChild(benchmark::State& state) {
    LibraryServer server;
    TNTDataSource source(&server.request, VESSA_EXTERNAL_LIBRARY);
    const DirectLibrary direct;
    InProcessLibrarySource inProcess(&server.request, direct);
    // The item buffer a connection gives every data source: without it the values would be read nowhere.
    if (!direct.Loaded() || source.ConnectWithRetries(0, 0) != 0 ||
        inProcess.SetItemBufferSize(source.GetItemBufferSize()) != 0)
        return state.SkipWithError("cannot load the library");
    bool complete = true;
    const std::function<void()> runs[] = {
        [&] { complete &= FetchIntoArray(source, [&] {
                  return source.Run({Rows, Columns, "bench"});
              }); },
        [&] { complete &= FetchByDirectCalls(direct) == RowCount; },
        [&] { complete &= FetchIntoArray(inProcess, [&] { return inProcess.Execute(""); }); }};
    double totals[3] = {};
    int turn = 0;
    for (auto _ : state) {
        double seconds[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int run = (turn + k) % 3;
            seconds[run] = Seconds(runs[run]);
            totals[run] += seconds[run];
        }
        ++turn;
        state.SetIterationTime(seconds[0]);
    }
    source.Disconnect(0);
    if (!complete) return state.SkipWithError("rows missing");
    state.counters["rows"] = RowCount;
    state.counters["direct_ms"] = 1000 * totals[1] / turn;
    state.counters["ratio"] = totals[0] / totals[1];
    state.counters["in_process_ms"] = 1000 * totals[2] / turn;
    state.counters["ratio_in_process"] = totals[0] / totals[2];
}
BENCHMARK(BM_FetchThroughWorkerChild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
