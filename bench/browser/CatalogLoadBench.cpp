// Loading the catalog of a SQLite database of 400 tables of 20 columns each through the catalog access,
// beside the same SQLTables and SQLColumns calls made directly. Each reports its time and how much its run
// raised the process's peak resident memory (the direct calls run first).

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/DataSourceInfo.h"
#include "browser/resources/BrowserIds.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "model/FourCC.h"
#include "platform/Registry.h"
#include "shell/resources/ShellIds.h"

namespace {

constexpr int kTables = 400;
constexpr int kColumns = 20;
constexpr char kDsn[] = "VessaCatalogBench";

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A private odbc.ini and registry with the generated database; made once and removed at exit.
const std::string& BenchFolder() {
    static const std::string& folder = *new std::string([] {
        char pattern[] = "/tmp/vessa-catalog-bench-XXXXXX";
        std::string path = mkdtemp(pattern);
        std::atexit([] { std::filesystem::remove_all(BenchFolder()); });
        std::ofstream(path + "/odbcinst.ini") << "[ODBC]\nTrace=No\n";
        std::ofstream(path + "/odbc.ini")
            << "[" << kDsn << "]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
            << "Database=" << path << "/catalog.db\nStepAPI=1\n";
        setenv("ODBCSYSINI", path.c_str(), 1);
        setenv("ODBCINI", (path + "/odbc.ini").c_str(), 1);
        setenv("VESSA_REGISTRY", (path + "/registry").c_str(), 1);
        RegisterShellResources();
        RegisterBrowserResources();
        HKEY key = nullptr;
        RegistryCreateKey(HKEY_CURRENT_USER, "Software\\Ostramend\\Vessa3\\3.0\\Editor\\GeneralOptions",
                          KEY_ALL_ACCESS, &key);
        RegistrySetDword(key, "NumofTables", kTables + 1);
        RegistryCloseKey(key);

        TODBCDataSource source(nullptr, kDsn, nullptr);
        source.ConnectWithRetries(0, 0);
        source.Execute("BEGIN");
        for (int table = 0; table < kTables; ++table) {
            std::string statement = "CREATE TABLE table_" + std::to_string(table) + " (";
            for (int column = 0; column < kColumns; ++column)
                statement += (column ? ", column_" : "column_") + std::to_string(column) +
                             (column % 2 ? " VARCHAR(40)" : " INTEGER");
            source.Execute((statement + ")").c_str());
        }
        source.Execute("COMMIT");
        source.DisconnectCounted(1);
        return path;
    }());
    return folder;
}

void BM_DirectSQLTablesAndSQLColumns(benchmark::State& state) {
    BenchFolder();
    const double before = PeakMegabytes();
    int columns = 0;
    for (auto _ : state) {
        SQLHENV environment;
        SQLHDBC connection;
        SQLHSTMT statement;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
        SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
        SQLConnect(connection, (SQLCHAR*)kDsn, SQL_NTS, nullptr, 0, nullptr, 0);
        SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
        std::vector<std::string> tables;
        SQLTables(statement, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"'TABLE','SYNONYM','VIEW'",
                  SQL_NTS);
        char text[256];
        SQLLEN length = 0;
        while (SQL_SUCCEEDED(SQLFetch(statement))) {
            SQLGetData(statement, 3, SQL_C_CHAR, text, sizeof text, &length);
            tables.emplace_back(text);
        }
        SQLCloseCursor(statement);
        columns = 0;
        for (const std::string& table : tables) {
            SQLColumns(statement, nullptr, 0, nullptr, 0, (SQLCHAR*)table.c_str(), SQL_NTS, nullptr, 0);
            while (SQL_SUCCEEDED(SQLFetch(statement))) {
                for (SQLUSMALLINT field : {3, 4, 5, 7, 8, 11})
                    SQLGetData(statement, field, SQL_C_CHAR, text, sizeof text, &length);
                ++columns;
            }
            SQLCloseCursor(statement);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        SQLDisconnect(connection);
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        SQLFreeHandle(SQL_HANDLE_ENV, environment);
    }
    state.counters["columns"] = columns;
    state.counters["peak_rise_MB"] = PeakMegabytes() - before;
}
BENCHMARK(BM_DirectSQLTablesAndSQLColumns)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CatalogAccessLoadTables(benchmark::State& state) {
    BenchFolder();
    CDSPref descriptor;
    descriptor.HostType = FourCC("odbc");
    descriptor.Name = descriptor.HostName = kDsn;
    const double before = PeakMegabytes();
    size_t columns = 0;
    for (auto _ : state) {
        CDataSourceInfo info(descriptor);
        info.Open();
        std::unique_ptr<TableList> tables;
        info.LoadTables(kDsn, tables);
        info.Close();
        columns = 0;
        for (const auto& table : *tables) columns += table->Columns().size();
    }
    state.counters["columns"] = static_cast<double>(columns);
    state.counters["peak_rise_MB"] = PeakMegabytes() - before;
}
BENCHMARK(BM_CatalogAccessLoadTables)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
