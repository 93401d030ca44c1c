// Loading the catalog of a SQLite database of 100, 400 and 1,600 tables of 20 columns each through the
// catalog access, beside the same listing made directly in two ways: SQLTables, then one SQLColumns for the
// whole catalog, or one SQLColumns per table. Each iteration runs all three, one after the other; the
// benchmark's time is the catalog access's, and its counters give the direct times, the catalog access's
// ratio to each and the heap the loaded catalog holds (per column, to show that it grows linearly).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchCatalogs.h"
#include "browser/DataSourceInfo.h"
#include "model/FourCC.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How a direct listing asks for the columns: one SQLColumns for the whole catalog, or one per table with its
// plain name.
enum class ColumnCalls { kOneCall, kPerTable };

// Reads the fields of the open column listing that the pane shows; the number of rows.
int ReadColumnRows(SQLHSTMT statement) {
    char text[256];
    SQLLEN length = 0;
    int rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        for (SQLUSMALLINT field : {3, 4, 5, 7, 8, 11})
            SQLGetData(statement, field, SQL_C_CHAR, text, sizeof text, &length);
        ++rows;
    }
    SQLCloseCursor(statement);
    return rows;
}

// Connects, lists the user tables with SQLTables, then their columns as calls says, and disconnects; the
// number of columns read. One function per way of calling, so that a profile tells them apart.
template <ColumnCalls calls>
[[gnu::noinline]] int DirectListing(const std::string& dsn) {
    SQLHENV environment;
    SQLHDBC connection;
    SQLHSTMT statement;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    SQLConnect(connection, (SQLCHAR*)dsn.c_str(), SQL_NTS, nullptr, 0, nullptr, 0);
    SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
    std::vector<std::string> tables;
    SQLTables(statement, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"'TABLE','SYNONYM','VIEW'", SQL_NTS);
    char text[256];
    SQLLEN length = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        SQLGetData(statement, 2, SQL_C_CHAR, text, sizeof text, &length);
        SQLGetData(statement, 3, SQL_C_CHAR, text, sizeof text, &length);
        tables.emplace_back(text);
        SQLGetData(statement, 4, SQL_C_CHAR, text, sizeof text, &length);
    }
    SQLCloseCursor(statement);
    int columns = 0;
    if constexpr (calls == ColumnCalls::kOneCall) {
        SQLColumns(statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
        columns = ReadColumnRows(statement);
    } else {
        for (const std::string& table : tables) {
            SQLColumns(statement, nullptr, 0, nullptr, 0, (SQLCHAR*)table.c_str(), SQL_NTS, nullptr, 0);
            columns += ReadColumnRows(statement);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    SQLDisconnect(connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return columns;
}

template <ColumnCalls calls>
double TimedDirectListing(const std::string& dsn) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(DirectListing<calls>(dsn));
    return SecondsSince(start);
}

void BM_CatalogLoadAgainstDirectListing(benchmark::State& state) {
    PrepareCatalogs();
    const int tableCount = static_cast<int>(state.range(0));
    const std::string dsn = DsnOf(tableCount);
    CDSPref descriptor;
    descriptor.HostType = FourCC("odbc");
    descriptor.Name = descriptor.HostName = QString::fromStdString(dsn);
    double oneCallSeconds = 0, perTableSeconds = 0, catalogSeconds = 0, heldBytes = 0;
    size_t columns = 0;
    for (auto _ : state) {
        oneCallSeconds += TimedDirectListing<ColumnCalls::kOneCall>(dsn);
        perTableSeconds += TimedDirectListing<ColumnCalls::kPerTable>(dsn);

        const size_t heapBefore = mallinfo2().uordblks;
        const auto start = std::chrono::steady_clock::now();
        CDataSourceInfo info(descriptor);
        info.Open();
        std::unique_ptr<TableList> tables;
        info.LoadTables(descriptor.Name, tables);
        info.Close();
        const double seconds = SecondsSince(start);
        catalogSeconds += seconds;
        state.SetIterationTime(seconds);
        heldBytes = static_cast<double>(mallinfo2().uordblks - heapBefore);
        columns = 0;
        for (const auto& table : *tables) columns += table->Columns().size();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["columns"] = static_cast<double>(columns);
    state.counters["one_call_ms"] = 1000 * oneCallSeconds / iterations;
    state.counters["per_table_ms"] = 1000 * perTableSeconds / iterations;
    state.counters["ratio_one_call"] = catalogSeconds / oneCallSeconds;
    state.counters["ratio_per_table"] = catalogSeconds / perTableSeconds;
    state.counters["heap_bytes_per_column"] = heldBytes / static_cast<double>(columns);
}
BENCHMARK(BM_CatalogLoadAgainstDirectListing)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

}  // namespace
