// The ODBC data source against real SQLite and PostgreSQL databases.

#include "datasources/odbc/ODBCDataSource.h"

#include <gtest/gtest.h>

#include <string>

#include "OdbcTestDatabases.h"
#include "model/FourCC.h"

namespace {

// A second login of each database, with a password that a connect string must quote.
constexpr const char* OtherUser = "semi";
// The semicolon, braces and equals sign all mean something in an ODBC connect string, so this
// value reaches the server intact only when it is quoted. It holds no single quote, which lets
// SetUp place it in an SQL literal as it stands.
constexpr const char* OtherPassword = "se;mi}{pw=x";

// Each test of this fixture runs once per database of the suite below, on tables that SetUp builds
// afresh, so a test may change rows without restoring them.
class ODBCDataSourceTest : public ::testing::TestWithParam<OdbcDatabase> {
  protected:
    void SetUp() override {
        // FAIL returns from SetUp before a data source is opened; the test body is then skipped,
        // but TearDown still runs.
        if (GetParam().dsn == std::string("VessaPostgres") && EnvironmentValue("VESSA_PG_HOST").empty())
            FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        source = OpenDataSource(GetParam());
        ASSERT_TRUE(source->IsConnected());
        // The databases keep their tables between tests, so leftovers are dropped first; blobs is
        // created by the binary test alone. The four rows of people include a row of NULLs and
        // dates on both sides of what a signed 32-bit time can hold. The names a_b and axb differ
        // only where the underscore stands, which a catalog search pattern reads as any one
        // character.
        for (const char* statement :
             {"DROP TABLE IF EXISTS people", "DROP TABLE IF EXISTS a_b", "DROP TABLE IF EXISTS axb",
              "DROP TABLE IF EXISTS blobs", "CREATE TABLE people (id INTEGER, name VARCHAR(20), born DATE)",
              "INSERT INTO people VALUES (1, 'Ann', '1950-03-01')",
              "INSERT INTO people VALUES (2, NULL, NULL)",
              "INSERT INTO people VALUES (3, 'Cy', '2040-12-31')",
              "INSERT INTO people VALUES (4, 'Di', '1999-01-02')", "CREATE TABLE a_b (only_mine INTEGER)",
              "CREATE TABLE axb (not_mine INTEGER, nor_this INTEGER)"})
            ASSERT_EQ(source->Execute(statement), 0) << statement;
        if (IsPostgres()) {
            // The result is ignored because a role outlives the tables and the test run: from the
            // second test on, the role exists and the statement fails. The GRANT is checked, and
            // it has to be repeated, since people was dropped and created anew.
            source->Execute(
                (std::string("CREATE ROLE ") + OtherUser + " LOGIN PASSWORD '" + OtherPassword + "'")
                    .c_str());
            ASSERT_EQ(source->Execute("GRANT ALL ON people TO semi"), 0);
        }
    }
    void TearDown() override {
        // The pointer is still null when SetUp failed before opening the data source.
        if (source) source->DisconnectCounted(1);
    }
    bool IsPostgres() const { return GetParam().dsn == std::string("VessaPostgres"); }
    // The same database under a different login, so that a data source opened with it does not
    // share the pooled connection of the fixture's own source.
    OdbcDatabase Other() const { return {GetParam().label, GetParam().dsn, OtherUser, OtherPassword}; }

    std::unique_ptr<TODBCDataSource> source;
};

// Query joins cells with commas and rows with bars, column names first. Row 2 therefore reads
// "2,,": its two NULLs are empty cells. Dates written with dashes come back with slashes when no
// request supplies a format.
TEST_P(ODBCDataSourceTest, FetchesRowsWithColumnNamesAndNullAsEmpty) {
    EXPECT_EQ(Query(*source, "SELECT id, name, born FROM people ORDER BY id"),
              "id,name,born|1,Ann,1950/03/01|2,,|3,Cy,2040/12/31|4,Di,1999/01/02");
    CText dbms;
    source->GetDbmsName(dbms);
    EXPECT_NE(dbms.GetCharacterCount(), 1u) << "DBMS name and version after a connect";
}

TEST_P(ODBCDataSourceTest, ReadsCellsOfTheFetchedRows) {
    ASSERT_EQ(source->Execute("SELECT name, id FROM people ORDER BY id"), 0);
    // The target supplies the array that FetchAll fills, so it has to exist before the fetch and
    // live as long as the cells are read.
    FetchTarget target(*source);
    ASSERT_EQ(source->FetchAll(), 0);
    // Rows and columns count from 1, and a fetch leaves the first row current, so column 1 reads
    // "Ann" without any positioning.
    EXPECT_EQ(source->GetCurrentRow(), 1u);
    CText value;
    EXPECT_EQ(source->GetColumnValue(1, value), 0);
    EXPECT_STREQ(value.GetText(), "Ann");
    EXPECT_EQ(source->SetCurrentRow(4), 0);
    EXPECT_EQ(source->GetColumnValue(2, value), 0);
    EXPECT_STREQ(value.GetText(), "4");
    // The result has two columns and four rows. Column 3 and row 5 are each one past the end and
    // answer with their own error codes.
    EXPECT_EQ(source->GetColumnValue(3, value), -105);
    EXPECT_EQ(source->SetCurrentRow(5), -104);
    EXPECT_EQ(source->FindColumnIndex(nullptr, nullptr, "id"), 2);
}

TEST_P(ODBCDataSourceTest, ValuesComeBackAsStoredBytesCutToTheItemBuffer) {
    // The bytes e9 and e8 are single-byte accented letters and not valid UTF-8 here, so any
    // conversion on the way in or out would change them. Each hex escape is followed by a
    // character that is no hex digit, which ends the escape in time.
    ASSERT_EQ(source->Execute("INSERT INTO people VALUES (5, 'caf\xe9 cr\xe8me', NULL)"), 0);
    EXPECT_EQ(Query(*source, "SELECT name FROM people WHERE id = 5"), "name|caf\xe9 cr\xe8me");
    // Text gives up one byte of the buffer to the terminating NUL: a size of 6 leaves 5 bytes,
    // "caf", the accented letter and the blank. The id in the next column still arrives whole.
    ASSERT_EQ(source->SetItemBufferSize(6), 0);
    EXPECT_EQ(Query(*source, "SELECT name, id FROM people WHERE id = 5"), "name,id|caf\xe9 ,5");
}

// A binary value needs no terminating NUL: one that fills the item buffer exactly keeps every byte.
TEST_P(ODBCDataSourceTest, BinaryValueFillingTheItemBufferKeepsItsLastByte) {
    ASSERT_EQ(
        source->Execute(IsPostgres() ? "CREATE TABLE blobs (data BYTEA)" : "CREATE TABLE blobs (data BLOB)"),
        0);
    // Both literals spell the same eight bytes, 41 42 00 43 44 45 46 ff. The zero in third place
    // would cut the value short if it were handled as a C string.
    ASSERT_EQ(source->Execute(IsPostgres() ? "INSERT INTO blobs VALUES ('\\x41420043444546ff'::bytea)"
                                           : "INSERT INTO blobs VALUES (X'41420043444546ff')"),
              0);
    struct Case {
        uint32_t itemBufferSize;
        std::string data;
    };
    // The lengths are given explicitly because the strings contain a NUL. Sizes 8 and 9 both hold
    // the eight bytes in full. Size 7 cannot, and the value is then cut to six bytes, one less
    // than the buffer, as a text would be.
    for (const Case& c : {Case{8, std::string("AB\0CDEF\xff", 8)}, Case{9, std::string("AB\0CDEF\xff", 8)},
                          Case{7, std::string("AB\0CDE", 6)}}) {
        ASSERT_EQ(source->SetItemBufferSize(c.itemBufferSize), 0);
        ASSERT_EQ(source->Execute("SELECT data FROM blobs"), 0);
        FetchTarget target(*source);
        ASSERT_EQ(source->FetchAll(), 0);
        EXPECT_EQ(target.Cell(1, 1), c.data) << c.itemBufferSize;
    }
}

TEST_P(ODBCDataSourceTest, CountsMatchingRows) {
    // Ids 2, 3 and 4 match, hence a count of 3.
    EXPECT_EQ(source->ExecuteCount("SELECT COUNT(*) FROM people WHERE id > 1"), 0);
    EXPECT_EQ(source->GetCount(), 3);
    EXPECT_EQ(source->ExecuteCount("SELECT name FROM people WHERE id = 2"), -101) << "a NULL is no count";
    // A failed count replaces the earlier 3 with -1, so a caller cannot mistake the old number for
    // the new result.
    EXPECT_EQ(source->GetCount(), -1);
}

TEST_P(ODBCDataSourceTest, BoundParametersReplaceTheirValues) {
    // The switch is global to the process, so the test has to leave it off again for the tests
    // that follow.
    ParameterBindingSwitch = true;
    CText name("Cy"), empty;
    // Binding keeps the value in the data source and turns the caller's text into a placeholder.
    // The statement built from that text then finds id 3, which shows that "Cy" was sent along
    // with it. An empty text is not bound and answers false.
    EXPECT_TRUE(source->BindParameter(name, FourCC("vcha")));
    EXPECT_FALSE(source->BindParameter(empty, FourCC("vcha")));
    EXPECT_STREQ(name.GetText(), "?");
    std::string statement = std::string("SELECT id FROM people WHERE name = ") + name.GetText();
    EXPECT_EQ(Query(*source, statement.c_str()), "id|3");
    // With the switch off the call answers false and leaves the text alone, so the caller can go
    // on to write it as a literal.
    ParameterBindingSwitch = false;
    CText kept("Di");
    EXPECT_FALSE(source->BindParameter(kept, FourCC("vcha")));
    EXPECT_STREQ(kept.GetText(), "Di");
}

TEST_P(ODBCDataSourceTest, EmptyResultLeavesTheArrayEmpty) {
    ASSERT_EQ(source->Execute("SELECT id FROM people WHERE id > 10"), 0);
    FetchTarget target(*source);
    // Finding no rows is a success. The array gets neither rows nor columns, not even the name of
    // the selected column, and the current row is 1 although there is none to read.
    EXPECT_EQ(source->FetchAll(), 0);
    EXPECT_EQ(target.Get()->GetRows(), 0u);
    EXPECT_EQ(target.Get()->GetColumns(), 0u);
    EXPECT_EQ(source->GetCurrentRow(), 1u);
}

TEST_P(ODBCDataSourceTest, FetchWindowSkipsAndLimitsRows) {
    struct Case {
        const char* first;
        const char* maximum;
        const char* rows;
    };
    // The first number is the row to start from and the second the most rows to fetch, where 0
    // means no limit: "2","2" gives ids 2 and 3, and "3","0" gives 3 and 4. A start of 0 begins at
    // the first row. Starting at 9 of four rows yields an empty array, without column names.
    for (const Case& c : {Case{"2", "2", "id|2|3"}, Case{"3", "0", "id|3|4"}, Case{"0", "1", "id|1"},
                          Case{"0", "0", "id|1|2|3|4"}, Case{"9", "1", ""}}) {
        source->SetFetchWindow(CText(c.first), CText(c.maximum));
        EXPECT_EQ(Query(*source, "SELECT id FROM people ORDER BY id"), c.rows) << c.first << "," << c.maximum;
    }
}

TEST_P(ODBCDataSourceTest, ListsTablesAndOnlyTheNamedTablesColumns) {
    FetchTarget scratch(*source);
    CTableCatalogArray tables;
    // Only a lower bound is checked, since the database may hold tables besides the three created
    // in SetUp.
    EXPECT_GE(source->ListTables(tables, "USERTABLES"), 3);
    std::string names;
    for (uint32_t i = 0; i < tables.GetCount(); ++i) names += std::string(tables.ElementAt(i)->name) + " ";
    EXPECT_NE(names.find("a_b "), std::string::npos) << names;
    EXPECT_NE(names.find("people "), std::string::npos) << names;

    struct Case {
        const char* table;
        const char* columns;
    };
    // Taken as a pattern, a_b would also match axb and bring in not_mine and nor_this. The
    // expected list holds only_mine alone, so the name has to be matched literally. An unknown
    // table lists nothing and counts 0.
    for (const Case& c : {Case{"a_b", "only_mine:long "}, Case{"people", "id:long name:vcha born:date "},
                          Case{"missing", ""}}) {
        FetchTarget rows(*source, "columns");
        TTableCatalogRecord table;
        // The record is cleared before it is named, so the search rests on the table name alone.
        table.Clear();
        table.SetName(c.table);
        CColumnCatalogArray columns;
        int32_t count = source->ListColumns(table, columns);
        std::string listed;
        for (uint32_t i = 0; i < columns.GetCount(); ++i) {
            const TColumnCatalogRecord& column = *columns.ElementAt(i);
            EXPECT_STREQ(column.tableName, c.table);
            // Four bytes for the code and one for the NUL that the initializer leaves behind.
            // Written big-endian, the type code reads as its four letters.
            char code[5] = {};
            WriteBigEndian32(code, column.typeCode);
            listed += std::string(column.columnName) + ":" + code + " ";
        }
        EXPECT_EQ(listed, c.columns) << c.table;
        EXPECT_EQ(count, static_cast<int32_t>(columns.GetCount()));
    }
}

// The columns of several tables in one listing land with their own table only, in catalog order; a sink
// that answers false ends the listing.
TEST_P(ODBCDataSourceTest, ListsTheColumnsOfSeveralTablesAtOnce) {
    CTableCatalogArray listed;
    source->ListTables(listed, "USERTABLES");
    CTableCatalogArray tables;
    for (const char* name : {"people", "a_b", "missing"}) {
        // A table found in the listing is passed on with its full catalog record. The missing one
        // goes in with just a name, so the call has to cope with a table that the database does
        // not know.
        const TTableCatalogRecord* found = nullptr;
        for (uint32_t i = 0; i < listed.GetCount(); ++i)
            if (std::strcmp(listed.ElementAt(i)->name, name) == 0) found = listed.ElementAt(i);
        TTableCatalogRecord record;
        record.Clear();
        record.SetName(name);
        if (found != nullptr) record = *found;
        tables.Add(record);
    }
    std::vector<std::string> columns(tables.GetCount());
    // The sink receives the position of the table within the list passed in, not a name.
    // Collecting by that position shows a column handed over under the wrong table.
    const int32_t count =
        source->ListColumnsOfTables(tables, [&](uint32_t table, const TColumnCatalogRecord& column) {
            EXPECT_STREQ(column.tableName, tables.ElementAt(table)->name);
            char code[5] = {};
            WriteBigEndian32(code, column.typeCode);
            columns[table] += std::string(column.columnName) + ":" + code + " ";
            return true;
        });
    EXPECT_EQ(columns, (std::vector<std::string>{"id:long name:vcha born:date ", "only_mine:long ", ""}));
    // Three columns of people, one of a_b and none of the missing table.
    EXPECT_EQ(count, 4);

    int handedOver = 0;
    // The sink answers true for the first column and false for the second. The listing then stops
    // with -1 after two of the four columns, and the query below checks that the unfinished
    // listing does not block the next statement.
    EXPECT_EQ(source->ListColumnsOfTables(
                  tables, [&](uint32_t, const TColumnCatalogRecord&) { return ++handedOver < 2; }),
              -1);
    EXPECT_EQ(handedOver, 2);
    EXPECT_EQ(Query(*source, "SELECT id FROM people ORDER BY id"), "id|1|2|3|4")
        << "the statement serves again";
}

TEST_P(ODBCDataSourceTest, LiteralsAreAcceptedByTheDatabase) {
    CText date("05.03.2024"), time("7:08:09"), stamp("2024-03-05 07:08:09"), number("12.5");
    // The format tells how the input is written, not how the literal should look: "05.03.2024"
    // read as day, month, year becomes 2024-03-05. The one-digit hour of "7:08:09" is accepted and
    // padded. The results are ODBC escape sequences, which the driver translates for its DBMS.
    source->MakeDateLiteral(date, CText("%d.%m.%Y"));
    source->MakeTimeLiteral(time, CText("%H:%M:%S"));
    source->MakeTimestampLiteral(stamp, CText("%Y-%m-%d %H:%M:%S"));
    source->MakeNumberLiteral(number, CText(","));
    EXPECT_STREQ(date.GetText(), "{ d '2024-03-05' }");
    EXPECT_STREQ(time.GetText(), "{ t '07:08:09' }");
    EXPECT_STREQ(stamp.GetText(), "{ ts '2024-03-05 07:08:09' }");
    EXPECT_STREQ(number.GetText(), "12,5");

    std::string insert = std::string("INSERT INTO people VALUES (5, 'Ed', ") + date.GetText() + ")";
    ASSERT_EQ(source->Execute(insert.c_str()), 0);
    EXPECT_EQ(Query(*source, "SELECT born FROM people WHERE id = 5"), "born|2024/03/05");
    CText null;
    source->AppendNullLiteral(null);
    EXPECT_STREQ(null.GetText(), "NULL");
}

TEST_P(ODBCDataSourceTest, TransactionsRollBackAndCommit) {
    auto writer = OpenDataSource(Other(), false);
    // The transaction state is set before the connect, so the first update already runs inside a
    // transaction without a call of BeginTransaction. The second round reuses the open connection
    // and has to begin its transaction itself.
    writer->OpenTransactionState(1, 1);
    ASSERT_EQ(writer->ConnectWithRetries(0, 0), 0);
    ASSERT_EQ(writer->Execute("UPDATE people SET name = 'Rolled' WHERE id = 1"), 0);
    EXPECT_TRUE(writer->EndTransaction(false));
    EXPECT_EQ(Query(*source, "SELECT name FROM people WHERE id = 1"), "name|Ann");

    writer->OpenTransactionState(1, 1);
    writer->BeginTransaction();
    ASSERT_EQ(writer->Execute("UPDATE people SET name = 'Kept' WHERE id = 1"), 0);
    writer->CommitAndWait(false);  // suppressed while the transaction is open
    EXPECT_TRUE(writer->EndTransaction(true));
    // The transaction has already ended, so there is nothing left to commit and the call answers
    // false.
    EXPECT_FALSE(writer->EndTransaction(true));
    EXPECT_EQ(Query(*source, "SELECT name FROM people WHERE id = 1"), "name|Kept");
    writer->DisconnectCounted(1);
}

TEST_P(ODBCDataSourceTest, SameLoginSharesOneConnection) {
    ASSERT_NE(ODBCConnectionPool, nullptr);
    // The count already includes the fixture's own connection. Two further data sources of one
    // other login must add a single entry, which lands at index "before".
    uint32_t before = ODBCConnectionPool->GetCount();
    auto first = OpenDataSource(Other());
    auto second = OpenDataSource(Other());
    ASSERT_EQ(ODBCConnectionPool->GetCount(), before + 1);
    EXPECT_EQ(ODBCConnectionPool->ElementAt(before)->references, 2);
    EXPECT_EQ(Query(*second, "SELECT id FROM people WHERE id = 4"), "id|4");

    // The first disconnect gives up one of the two references, so the second data source goes on
    // working. Only the last disconnect takes the connection out of the pool.
    first->DisconnectCounted(1);
    EXPECT_FALSE(first->IsConnected());
    EXPECT_EQ(Query(*second, "SELECT id FROM people WHERE id = 3"), "id|3");
    second->DisconnectCounted(1);
    EXPECT_EQ(ODBCConnectionPool->GetCount(), before);
}

// A connection opened for a transaction keeps to itself, also between its transactions: a data source of
// the same login would see its work not yet committed.
TEST_P(ODBCDataSourceTest, AConnectionOpenedForATransactionIsNeverShared) {
    const uint32_t before = ODBCConnectionPool->GetCount();
    auto writer = OpenDataSource(Other(), false);
    writer->OpenTransactionState(0, 1);
    ASSERT_EQ(writer->ConnectWithRetries(0, 0), 0);
    // The transaction is over and the writer's connection idle, yet the reader must still get one
    // of its own: two entries are added, not one.
    EXPECT_TRUE(writer->EndTransaction(true));
    auto reader = OpenDataSource(Other());
    EXPECT_EQ(ODBCConnectionPool->GetCount(), before + 2);
    writer->OpenTransactionState(0, 1);
    writer->BeginTransaction();
    ASSERT_EQ(writer->Execute("UPDATE people SET name = 'Uncommitted' WHERE id = 1"), 0);
    // The reader still sees the old name because the update is uncommitted on another connection.
    // On a shared connection it would read "Uncommitted".
    EXPECT_EQ(Query(*reader, "SELECT name FROM people WHERE id = 1"), "name|Ann");
    EXPECT_TRUE(writer->EndTransaction(false));
    reader->DisconnectCounted(1);
    writer->DisconnectCounted(1);
    EXPECT_EQ(ODBCConnectionPool->GetCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Databases, ODBCDataSourceTest,
                         ::testing::Values(SQLiteDatabase(), PostgresDatabase()),
                         [](const auto& info) { return std::string(info.param.label); });

// A refused login is told apart from other failed connects by the server's own message.
TEST(ODBCDataSource, RefusedConnectKeepsItsErrorRecord) {
    struct Case {
        OdbcDatabase database;
        const char* state;
        const char* because;
        bool passwordRefused;
    };
    OdbcDatabase wrongPassword = PostgresDatabase();
    wrongPassword.password = "wrong";
    OdbcDatabase noDatabase = PostgresDatabase();
    noDatabase.dsn = "VessaPostgresNoDatabase";
    // A wrong password and a missing database give the same SQLSTATE, 08001, and the same result,
    // -4. Only the message text separates them, which is why each case states whether the password
    // refusal must appear in it.
    for (const Case& c : {Case{{"SQLite", "VessaBrokenSQLite", "", ""}, "S1000", "", false},
                          Case{wrongPassword, "08001", "password authentication failed for user", true},
                          Case{noDatabase, "08001", "database \"no_such_database\" does not exist", false}}) {
        auto source = OpenDataSource(c.database, false);
        EXPECT_EQ(source->ConnectWithRetries(0, 0), -4) << c.database.dsn;
        EXPECT_FALSE(source->IsConnected());
        TErrorRecord record;
        // The record remains readable although the data source never got connected.
        ASSERT_EQ(source->NextErrorRecord(record), 0) << c.database.dsn;
        const std::string message = record.message;
        EXPECT_EQ(record.errorClass, 3);
        EXPECT_STREQ(record.detail, c.state) << message;
        EXPECT_FALSE(message.empty());
        EXPECT_NE(message.find(c.because), std::string::npos) << message;
        EXPECT_EQ(message.find("password authentication failed") != std::string::npos, c.passwordRefused)
            << message;
    }
}

TEST(ODBCDataSource, PasswordsCompareExactly) {
    OdbcDatabase login = PostgresDatabase();
    auto first = OpenDataSource(login);
    // The count is taken with the first connection in the pool. The refused connect must leave it
    // unchanged, adding no entry of its own.
    uint32_t before = ODBCConnectionPool->GetCount();
    for (char& c : login.password)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto other = OpenDataSource(login, false);
    EXPECT_EQ(other->ConnectWithRetries(0, 0), -4)
        << "the upper-case password must not reach the pooled connection";
    EXPECT_EQ(ODBCConnectionPool->GetCount(), before);
    first->DisconnectCounted(1);
}

TEST(ODBCDataSource, LostConnectionDisconnectsWhenItsErrorIsRead) {
    auto source = OpenDataSource(PostgresDatabase());
    uint32_t before = ODBCConnectionPool->GetCount();
    // The session ends its own server process. The result is not checked here; the next statement
    // is the one that must fail.
    source->Execute("SELECT pg_terminate_backend(pg_backend_pid())");
    EXPECT_EQ(source->Execute("SELECT 1"), -101);
    std::string states;
    TErrorRecord record;
    // Reading the records is what makes the data source notice the loss: it disconnects once it
    // meets the record with state 08S01, a broken communication link. The loop ends there or when
    // the records run out, and the pool entry is gone without a call of DisconnectCounted.
    while (source->IsConnected() && source->NextErrorRecord(record) == 0)
        states += std::string(record.detail) + " ";
    EXPECT_NE(states.find("08S01"), std::string::npos) << states;
    EXPECT_FALSE(source->IsConnected());
    EXPECT_EQ(ODBCConnectionPool->GetCount(), before - 1);
}

TEST(ODBCDataSource, StatementsStopAtTheQueryTimeOut) {
    // The time-out is a global setting that this data source takes over when it is opened. Setting
    // it back to 600 right after the open leaves the one second in force here, so the five-second
    // sleep is cut off.
    SetQueryTimeout(1);
    auto source = OpenDataSource(PostgresDatabase());
    SetQueryTimeout(600);
    EXPECT_EQ(source->Execute("SELECT pg_sleep(5)"), -101);
    TErrorRecord record;
    ASSERT_EQ(source->NextErrorRecord(record), 0);
    EXPECT_STREQ(record.detail, "57014") << record.message;  // cancelled by the time-out
    source->DisconnectCounted(1);
}

TEST(ODBCDataSource, UnknownDataSourceIsNotConnected) {
    auto source = OpenDataSource({"none", "NoSuchSource", "", ""}, false);
    // An unknown data source name has its own result, -110, apart from the -4 of a refused
    // connect.
    EXPECT_EQ(source->ConnectWithRetries(2, 0), -110);
    EXPECT_EQ(source->Execute("SELECT 1"), -102);
    // The null statement is noticed before the missing connection, or the answer would be -102 as
    // above.
    EXPECT_EQ(source->Execute(nullptr), -3);
}

TEST(ODBCDataSource, OverlongLoginIsRefused) {
    // SQLite has no users to check, so the 32-character name is refused for its length.
    auto source = OpenDataSource({"SQLite", "VessaSQLite", std::string(32, 'u'), ""}, false);
    EXPECT_EQ(source->ConnectWithRetries(0, 0), -4);
}

TEST(ODBCDataSource, DbmsTestsAnswerFalseBeforeAConnect) {
    auto source = OpenDataSource(SQLiteDatabase(), false);
    EXPECT_FALSE(source->IsSQLServer());
    EXPECT_FALSE(source->IsHarnelSQL());
    EXPECT_FALSE(source->IsAccess());
    EXPECT_FALSE(source->IsOracle());
    CText number("1.5");
    // A number literal needs no connection, and neither does the kind code below.
    source->MakeNumberLiteral(number, CText(","));
    EXPECT_STREQ(number.GetText(), "1,5");
    EXPECT_EQ(source->GetKindCode(), FourCC("odbc"));
}

TEST(ODBCDataSource, TypeCodesOfSqlTypes) {
    struct Case {
        const char* sqlType;
        uint32_t code;
    };
    // The type numbers arrive as text. Of the two timestamp numbers, 11 from ODBC 2 has a code,
    // while 93 from ODBC 3 comes back as unknown.
    for (const Case& c : {Case{"1", FourCC("text")}, Case{"3", FourCC("deci")}, Case{"-5", FourCC("long")},
                          Case{"-6", FourCC("shor")}, Case{"8", FourCC("dobl")}, Case{"7", FourCC("floa")},
                          Case{"11", FourCC("tims")}, Case{"-1", FourCC("lcha")}, Case{"-7", FourCC("bool")},
                          Case{"-2", FourCC("biny")}, Case{"93", UnknownTypeCode}, Case{"", UnknownTypeCode}})
        EXPECT_EQ(TODBCDataSource::TypeCodeFromSqlType(CText(c.sqlType)), c.code) << c.sqlType;
}

}  // namespace
