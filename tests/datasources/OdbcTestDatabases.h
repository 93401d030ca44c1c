#pragma once
// The real databases of the ODBC tests: a private odbc.ini (ODBCSYSINI and ODBCINI point at a temporary
// folder) with a SQLite data source and, when scripts/postgres.sh runs the tests, a PostgreSQL one.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "datasources/odbc/ODBCDataSource.h"
#include "datasources/variables/VariableHeapStore.h"

struct OdbcDatabase {
    const char* label;
    const char* dsn;
    std::string user;
    std::string password;
};

inline std::string FirstExisting(std::initializer_list<const char*> paths) {
    for (const char* path : paths)
        if (access(path, R_OK) == 0) return path;
    return "";
}

inline std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Writes the ODBC configuration once per process; its folder is removed when the process ends.
inline const std::string& OdbcTestFolder() {
    static const std::string& folder = *new std::string([] {
        char pattern[] = "/tmp/vessa-odbc-XXXXXX";
        std::string path = mkdtemp(pattern);
        std::atexit([] { std::filesystem::remove_all(OdbcTestFolder()); });
        std::string sqlite = FirstExisting({"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                            "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so"});
        std::string postgres = FirstExisting(
            {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbca.so"});
        std::ofstream(path + "/odbcinst.ini") << "[ODBC]\nTrace=No\n";
        std::ofstream ini(path + "/odbc.ini");
        ini << "[VessaSQLite]\nDriver=" << sqlite << "\nDatabase=" << path << "/test.db\nTimeout=2000\n\n";
        ini << "[VessaBrokenSQLite]\nDriver=" << sqlite << "\nDatabase=" << path
            << "/missing/folder/test.db\n"
            << "NoCreat=1\n\n";
        ini << "[VessaPostgres]\nDriver=" << postgres << "\nServername=" << EnvironmentValue("VESSA_PG_HOST")
            << "\nPort=" << EnvironmentValue("VESSA_PG_PORT")
            << "\nDatabase=" << EnvironmentValue("VESSA_PG_DATABASE")
            << "\nConnSettings=SET client_encoding TO 'SQL_ASCII'\n\n";
        ini << "[VessaPostgresNoDatabase]\nDriver=" << postgres
            << "\nServername=" << EnvironmentValue("VESSA_PG_HOST")
            << "\nPort=" << EnvironmentValue("VESSA_PG_PORT") << "\nDatabase=no_such_database\n";
        ini.close();
        setenv("ODBCSYSINI", path.c_str(), 1);
        setenv("ODBCINI", (path + "/odbc.ini").c_str(), 1);
        // The SQLite driver loads the ODBC installer library on each connection and unloads it on
        // disconnect, which leaves the library's settings cache unreachable (LeakSanitizer reports it
        // from an unknown module). The PostgreSQL driver links the library and so keeps it loaded; held
        // here as well, the SQLite tests pass when they run alone.
        dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        return path;
    }());
    return folder;
}

inline OdbcDatabase SQLiteDatabase() {
    return {"SQLite", "VessaSQLite", "", ""};
}

inline OdbcDatabase PostgresDatabase() {
    return {"PostgreSQL", "VessaPostgres", EnvironmentValue("VESSA_PG_USER"),
            EnvironmentValue("VESSA_PG_PASSWORD")};
}

// A data source of a database, for a request context or none; connected unless told otherwise.
inline std::unique_ptr<TODBCDataSource> OpenDataSource(const OdbcDatabase& database, bool connect = true,
                                                       TRequestContext* context = nullptr) {
    OdbcTestFolder();
    auto source = std::make_unique<TODBCDataSource>(context, database.dsn, nullptr);
    source->SetLogin(CText(database.user.c_str()), CText(database.password.c_str()));
    if (connect) {
        EXPECT_EQ(source->ConnectWithRetries(0, 0), 0) << database.label;
    }
    return source;
}

// A connected data source of database for a test whose PostgreSQL server reads backslashes as escapes unless
// standardStrings; null, with the test failed, when PostgreSQL is wanted but not running or will not connect.
inline std::unique_ptr<TODBCDataSource> OpenWithStringsSetting(const OdbcDatabase& database,
                                                               bool standardStrings) {
    if (database.dsn == std::string("VessaPostgres") && EnvironmentValue("VESSA_PG_HOST").empty()) {
        ADD_FAILURE() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        return nullptr;
    }
    std::unique_ptr<TODBCDataSource> source = OpenDataSource(database);
    if (!source->IsConnected()) return nullptr;
    if (!standardStrings && source->Execute("SET standard_conforming_strings = off") != 0) {
        ADD_FAILURE() << "standard_conforming_strings cannot be turned off";
        return nullptr;
    }
    return source;
}

// An array variable of a store to fetch into, attached to a data source while it lives.
class FetchTarget {
  public:
    explicit FetchTarget(TDataSource& source, const char* name = "rows") : source_(source) {
        store_.GetOrCreateArray(&variable_, name, "user", 0, 0);
        source_.AttachArray(Get());
    }
    ~FetchTarget() { source_.AttachArray(nullptr); }
    Array* Get() const { return static_cast<Array*>(variable_.get()); }
    std::string Cell(int32_t row, int32_t column) const {
        const char* data = Get()->GetCellData(row, column);
        return data != nullptr ? std::string(data, Get()->GetCellLength(row, column)) : "";
    }
    // Rows 0 to the last, cells joined by "," and rows by "|".
    std::string Cells() const {
        std::string cells;
        for (uint32_t row = 0; row <= Get()->GetRows(); ++row) {
            if (row > 0) cells += "|";
            for (uint32_t column = 1; column <= Get()->GetColumns(); ++column)
                cells +=
                    (column > 1 ? "," : "") + Cell(static_cast<int32_t>(row), static_cast<int32_t>(column));
        }
        return cells;
    }

  private:
    TDataSource& source_;
    VariableHeapStore store_{-1};
    std::unique_ptr<Variable> variable_;
};

// Runs a statement and fetches its rows as FetchTarget::Cells shows them.
inline std::string Query(TDataSource& source, const char* statement) {
    EXPECT_EQ(source.Execute(statement), 0) << statement;
    FetchTarget target(source);
    EXPECT_EQ(source.FetchAll(), 0) << statement;
    return target.Cells();
}
