// How the ODBC data source learns whether its connection reads a backslash in a literal as an escape:
// asked of the server each time, since the session's setting may change where the data source cannot see
// it, and never of a DBMS that has no such escapes. The server round trips are counted where they leave for
// the driver manager.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sql.h>

#include <atomic>
#include <ostream>
#include <string>

#include "OdbcTestDatabases.h"

namespace {

std::atomic<int> statementsSent{0};

}  // namespace

// Every statement the data sources execute passes through here on its way to the driver manager.
extern "C" SQLRETURN SQL_API SQLExecDirect(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
    using Call = SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
    static const auto send = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "SQLExecDirect"));
    ++statementsSent;
    return send(statement, text, length);
}

namespace {

using Reading = TDataSource::BackslashReading;

struct Connection {
    const char* label;
    OdbcDatabase database;
    const char* standardStrings;  // the session's setting, or null for a DBMS without it
    Reading reading;
    int questions;  // round trips to learn it once
};

void PrintTo(const Connection& connection, std::ostream* out) {
    *out << connection.label;
}

class ODBCBackslashReadingTest : public ::testing::TestWithParam<Connection> {
  protected:
    void SetUp() override {
        if (GetParam().standardStrings != nullptr && EnvironmentValue("VESSA_PG_HOST").empty())
            FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        source = OpenDataSource(GetParam().database);
        ASSERT_TRUE(source->IsConnected());
        if (GetParam().standardStrings != nullptr) SetStandardStrings(*source, GetParam().standardStrings);
    }
    void TearDown() override {
        if (source) source->DisconnectCounted(1);
    }
    static void SetStandardStrings(TDataSource& on, const char* setting) {
        const std::string statement = std::string("SET standard_conforming_strings = ") + setting;
        ASSERT_EQ(on.Execute(statement.c_str()), 0) << statement;
    }
    // The readings of the data sources, each asked twice, and how many round trips they took.
    static std::string ReadTwice(std::initializer_list<TDataSource*> sources, int& sent) {
        const int before = statementsSent;
        std::string readings;
        for (TDataSource* each : sources)
            for (int i = 0; i < 2; ++i)
                readings += std::to_string(static_cast<int>(each->ReadBackslashReading()));
        sent = statementsSent - before;
        return readings;
    }

    std::unique_ptr<TODBCDataSource> source;
};

TEST_P(ODBCBackslashReadingTest, AskedEachTimeOfADbmsWithEscapesOnly) {
    // A second data source of the same login shares the pooled connection.
    auto sharer = OpenDataSource(GetParam().database);
    int sent = 0;
    const std::string expected(4, static_cast<char>('0' + static_cast<int>(GetParam().reading)));
    EXPECT_EQ(ReadTwice({source.get(), sharer.get()}, sent), expected);
    EXPECT_EQ(sent, 4 * GetParam().questions);
    sharer->DisconnectCounted(1);
}

// The connections whose session setting decides the reading.
class ODBCBackslashSettingTest : public ODBCBackslashReadingTest {};

// A setting changed where the data source cannot see it, as a reload of the server's configuration changes
// it, is the reading from the next question on.
TEST_P(ODBCBackslashSettingTest, FollowsASettingChangedOutOfSight) {
    const bool plain = GetParam().reading == Reading::Plain;
    int sent = 0;
    EXPECT_EQ(ReadTwice({source.get()}, sent), plain ? "00" : "11");
    const std::string change = std::string("SELECT set_config('standard' || '_conforming_strings', '") +
                               (plain ? "off" : "on") + "', false)";
    ASSERT_EQ(source->Execute(change.c_str()), 0);
    EXPECT_EQ(ReadTwice({source.get()}, sent), plain ? "11" : "00");
}

const Connection kStandardStrings{"PostgreSQLStandard", PostgresDatabase(), "on", Reading::Plain, 1};
const Connection kEscapes{"PostgreSQLEscapes", PostgresDatabase(), "off", Reading::Escape, 1};
std::string Label(const ::testing::TestParamInfo<Connection>& info) {
    return info.param.label;
}

INSTANTIATE_TEST_SUITE_P(Connections, ODBCBackslashReadingTest,
                         ::testing::Values(Connection{"SQLite", SQLiteDatabase(), nullptr, Reading::Plain, 0},
                                           kStandardStrings, kEscapes),
                         Label);
INSTANTIATE_TEST_SUITE_P(Connections, ODBCBackslashSettingTest, ::testing::Values(kStandardStrings, kEscapes),
                         Label);

}  // namespace
