// Fetching 1,000,000 rows of 3 columns from SQLite into an array variable, beside unixODBC's isql reading
// the same rows through the same data source. Each reports its time and its peak resident memory.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/PrivateFolder.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "datasources/variables/VariableHeapStore.h"

extern char** environ;

namespace {

constexpr int RowCount = 1000000;
constexpr const char* Select = "SELECT id, name, amount FROM bench";

// A private odbc.ini with a SQLite data source holding the rows; made once and removed at exit.
const std::string& BenchFolder() {
    static const std::string& folder = *new std::string([] {
        const std::string& path = PrivateBenchFolder();
        std::ofstream(path + "/odbcinst.ini") << "[ODBC]\nTrace=No\n";
        std::ofstream(path + "/odbc.ini")
            << "[VessaBench]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
            << "Database=" << path << "/bench.db\nStepAPI=1\n";
        setenv("ODBCSYSINI", path.c_str(), 1);
        setenv("ODBCINI", (path + "/odbc.ini").c_str(), 1);
        TODBCDataSource source(nullptr, "VessaBench", nullptr);
        if (source.ConnectWithRetries(0, 0) != 0 ||
            source.Execute("CREATE TABLE bench (id INTEGER, name VARCHAR(20), amount DOUBLE)") != 0 ||
            source.Execute("INSERT INTO bench WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 1000000) SELECT i, 'name ' || i, i * 1.25 FROM n") != 0)
            std::abort();
        source.DisconnectCounted(1);
        return path;
    }());
    return folder;
}

double PeakMegabytes(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// isql in batch mode reading the same rows, its output discarded; time and peak memory of the child. A child
// starts with its parent's peak, so this runs before the fetch grows the process (spawner_MB shows that
// floor).
void BM_IsqlReadsTheSameRows(benchmark::State& state) {
    std::string query = BenchFolder() + "/query.sql";
    std::ofstream(query) << Select << "\n";
    double peak = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, query.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        char* arguments[] = {const_cast<char*>("isql"), const_cast<char*>("VessaBench"),
                             const_cast<char*>("-b"), nullptr};
        auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        int status = 0;
        rusage usage{};
        if (posix_spawnp(&child, "isql", &files, nullptr, arguments, environ) != 0 ||
            wait4(child, &status, 0, &usage) < 0 || status != 0)
            return state.SkipWithError("isql failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        posix_spawn_file_actions_destroy(&files);
        peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["rows"] = RowCount;
    state.counters["peak_MB"] = peak;
    state.counters["spawner_MB"] = PeakMegabytes(RUSAGE_SELF);
}
BENCHMARK(BM_IsqlReadsTheSameRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_FetchIntoArrayVariable(benchmark::State& state) {
    BenchFolder();
    TODBCDataSource source(nullptr, "VessaBench", nullptr);
    if (source.ConnectWithRetries(0, 0) != 0) return state.SkipWithError("cannot connect");
    double before = PeakMegabytes(RUSAGE_SELF);
    for (auto _ : state) {
        VariableHeapStore store(-1);
        std::unique_ptr<Variable> rows;
        store.GetOrCreateArray(&rows, "rows", "bench", 0, 0);
        source.AttachArray(static_cast<Array*>(rows.get()));
        if (source.Execute(Select) != 0 || source.FetchAll() != 0) return state.SkipWithError("fetch failed");
        if (source.GetRowCount() != RowCount) return state.SkipWithError("rows missing");
        source.AttachArray(nullptr);
    }
    state.counters["rows"] = RowCount;
    state.counters["peak_MB"] = PeakMegabytes(RUSAGE_SELF);
    state.counters["peak_growth_MB"] = PeakMegabytes(RUSAGE_SELF) - before;
    source.DisconnectCounted(1);
}
BENCHMARK(BM_FetchIntoArrayVariable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
