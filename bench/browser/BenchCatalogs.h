#pragma once

// The catalogs the browser benchmarks load: SQLite databases of 100, 400 and 1,600 tables of 20 columns each,
// registered as private ODBC data sources, with a private registry that lets the pane show 1,600 tables
// without asking.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/PrivateFolder.h"
#include "browser/resources/BrowserIds.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "platform/Registry.h"
#include "shell/resources/ShellIds.h"

constexpr int kColumns = 20;
constexpr int kLargestCatalog = 1600;

inline std::string DsnOf(int tables) {
    return "VessaCatalogBench" + std::to_string(tables);
}

inline void MakeCatalog(int tables) {
    TODBCDataSource source(nullptr, DsnOf(tables).c_str(), nullptr);
    source.ConnectWithRetries(0, 0);
    source.Execute("BEGIN");
    for (int table = 0; table < tables; ++table) {
        std::string statement = "CREATE TABLE table_" + std::to_string(table) + " (";
        for (int column = 0; column < kColumns; ++column)
            statement += (column ? ", column_" : "column_") + std::to_string(column) +
                         (column % 2 ? " VARCHAR(40)" : " INTEGER");
        source.Execute((statement + ")").c_str());
    }
    source.Execute("COMMIT");
    source.DisconnectCounted(1);
}

// A private odbc.ini and registry with one database per catalog size; made once and removed at exit.
inline void PrepareCatalogs() {
    static const bool prepared = [] {
        const std::string& path = PrivateBenchFolder();
        std::ofstream(path + "/odbcinst.ini") << "[ODBC]\nTrace=No\n";
        std::ofstream ini(path + "/odbc.ini");
        for (int tables : {100, 400, 1600})
            ini << "[" << DsnOf(tables) << "]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
                << "Database=" << path << "/catalog" << tables << ".db\nStepAPI=1\n";
        ini.close();
        setenv("ODBCSYSINI", path.c_str(), 1);
        setenv("ODBCINI", (path + "/odbc.ini").c_str(), 1);
        setenv("VESSA_REGISTRY", (path + "/registry").c_str(), 1);
        RegisterShellResources();
        RegisterBrowserResources();
        HKEY key = nullptr;
        RegistryCreateKey(HKEY_CURRENT_USER, "Software\\Ostramend\\Vessa3\\3.0\\Editor\\GeneralOptions",
                          KEY_ALL_ACCESS, &key);
        RegistrySetDword(key, "NumofTables", kLargestCatalog);
        RegistryCloseKey(key);
        for (int tables : {100, 400, 1600}) MakeCatalog(tables);
        return true;
    }();
    (void)prepared;
}
