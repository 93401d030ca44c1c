#pragma once
// The databases the generators' statements run on in the tests: SQLite, PostgreSQL reading backslashes
// both as the standard says and as escapes (through ODBC), and the Oracle and DAL stand-ins.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OdbcTestDatabases.h"
#include "StandInSupport.h"
#include "datasources/dal/DALDataSource.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "datasources/oci/OCIDataSource.h"

enum class DatabaseKind { Odbc, Oracle, Dal };

struct SourceDatabase {
    const char* label;
    DatabaseKind kind;
    OdbcDatabase odbc;
    bool standardStrings;
};

inline auto EveryDatabase() {
    return ::testing::Values(
        SourceDatabase{"SQLite", DatabaseKind::Odbc, SQLiteDatabase(), true},
        SourceDatabase{"PostgreSQL", DatabaseKind::Odbc, PostgresDatabase(), true},
        SourceDatabase{"PostgreSQLBackslashEscapes", DatabaseKind::Odbc, PostgresDatabase(), false},
        SourceDatabase{"OracleStandIn", DatabaseKind::Oracle, {}, true},
        SourceDatabase{"DALStandIn", DatabaseKind::Dal, {}, true});
}

inline std::string DatabaseLabel(const ::testing::TestParamInfo<SourceDatabase>& info) {
    return info.param.label;
}

// A connected data source of the database; null, with the test failed, when it cannot be had. A stand-in
// keeps its configuration in standIn while the test runs.
inline std::unique_ptr<TDataSource> OpenDatabase(const SourceDatabase& database,
                                                 std::unique_ptr<StandInFolder>& standIn) {
    if (database.kind == DatabaseKind::Odbc)
        return OpenWithStringsSetting(database.odbc, database.standardStrings);
    if (!standIn) standIn = std::make_unique<StandInFolder>();
    if (database.kind == DatabaseKind::Dal) {
        auto dal = std::make_unique<TDALDataSource>(nullptr, "alpha", "shop");
        dal->SetLogin(CText("ann"), CText("pw"));
        dal->SetDbms(CText("SQLSRV"), CText("sa"), CText("sapw"));
        if (dal->ConnectWithRetries(0, 0) != 0) {
            ADD_FAILURE() << "the DAL stand-in does not connect";
            return nullptr;
        }
        return dal;
    }
    auto oracle = std::make_unique<TOCIDataSource>(nullptr, "ORCL", nullptr);
    oracle->SetLogin(CText("scott"), CText("tiger"));
    if (oracle->ConnectWithRetries(0, 0) != 0 || !IsOciLibraryLoaded()) {
        ADD_FAILURE() << "the Oracle stand-in does not connect: VESSA_OCI_LIBRARY must name the build's";
        return nullptr;
    }
    return oracle;
}

// A test run once for each database: its data source connected before the test, disconnected after.
class EachDatabaseTest : public ::testing::TestWithParam<SourceDatabase> {
  protected:
    void SetUp() override {
        source = OpenDatabase(GetParam(), standIn);
        ASSERT_NE(source, nullptr);
    }
    void TearDown() override {
        if (source) source->DisconnectCounted(1);
    }

    std::unique_ptr<StandInFolder> standIn;
    std::unique_ptr<TDataSource> source;
};

// The Search executor of the database's kind.
inline std::unique_ptr<TSQLSelectGenerator> MakeSearcher(DatabaseKind kind, TRequestContext* context,
                                                         TSearchSpecification& spec, TDataSource* source) {
    if (kind == DatabaseKind::Oracle) return std::make_unique<TOCISelectGenerator>(context, &spec, source);
    if (kind == DatabaseKind::Dal) return std::make_unique<TDALSelectGenerator>(context, &spec, source);
    return std::make_unique<TODBCSelectGenerator>(context, &spec, source);
}
