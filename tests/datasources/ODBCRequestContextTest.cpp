// The ODBC data source working for a request, against real SQLite and PostgreSQL databases: what it takes
// from the request context (settings, the running action) and what it hands back (errors, affected rows).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "OdbcTestDatabases.h"
#include "VariableRequestContext.h"
#include "datasources/variables/ArrayHeap.h"
#include "foundation/ErrorCatalogue.h"
#include "model/runtime/ServerState.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/SearchSpecification.h"

namespace {

// A negative marker, so that "never reported" stays distinct from a statement that affected 0
// rows.
constexpr int32_t NotSet = -99;

// A request: its settings and running action are set by the test; its error list keeps every record as
// handed over. "<@X>" in an expanded text stands for a meta tag whose value is "expanded".
class RecordingRequestContext : public VariableRequestContext {
  public:
    std::vector<TErrorRecord> records;
    std::vector<int32_t> pauses;
    // ClearErrors empties the list, so the number of calls has to be counted apart from it.
    int clears = 0;
    int32_t affectedRows = NotSet;
    std::string dateFormat, timeFormat, timestampFormat, decimalChar, dbDecimalChar;
    // Not owned: the tests point it at specifications on their own stack. Null means that no
    // action is running.
    TQuerySpecification* action = nullptr;
    bool searchColumnResolver = false;
    SystemSettingsServer server;

    // A number and a message are wrapped into a record, cut to the size of the message field, and
    // put in the same list as the complete records of AddError. The list thus keeps the order in
    // which both kinds arrived.
    void ReportError(int32_t number, const char* message) override {
        TErrorRecord record;
        record.errorNumber = number;
        if (message != nullptr) std::snprintf(record.message, sizeof record.message, "%s", message);
        records.push_back(record);
    }
    void AddError(const TErrorRecord& record) override { records.push_back(record); }
    void ClearErrors() override {
        records.clear();
        ++clears;
    }
    // The value is noted and no time is spent, so tests of connect retries do not wait.
    void Pause(int32_t value) override { pauses.push_back(value); }

    void ExpandMetaTags(CText& text, int32_t, uint8_t, uint8_t, int32_t, uint8_t) override {
        text.ReplaceAll("<@X>", "expanded", true);
    }
    void GetDateFormat(CText& text) override { text = dateFormat.c_str(); }
    void GetTimeFormat(CText& text) override { text = timeFormat.c_str(); }
    void GetTimestampFormat(CText& text) override { text = timestampFormat.c_str(); }
    void GetDecimalChar(CText& text) override { text = decimalChar.c_str(); }
    void GetDBDecimalChar(CText& text) override { text = dbDecimalChar.c_str(); }
    TServerState* GetServerState() override { return &server; }
    TQuerySpecification* GetCurrentSpecification() override { return action; }
    bool HasSearchColumnResolver() override { return searchColumnResolver; }
    void SetAffectedRows(int32_t rows) override { affectedRows = rows; }

    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const TErrorRecord& record : records) messages.push_back(record.message);
        return messages;
    }
};

// An array that refuses the cells it is told to, each once, as a store refuses a cell it no longer has.
class RefusingArray : public ArrayHeap {
  public:
    // Refusals are pairs of row and column. A pair listed twice refuses that cell two times.
    RefusingArray(std::vector<std::pair<int32_t, int32_t>> refusals)
        : ArrayHeap("rows", "user", nullptr, 0, 0), refusals_(std::move(refusals)) {}
    int32_t SetCell(int32_t row, int32_t column, const char* bytes, uint32_t length) override {
        for (auto it = refusals_.begin(); it != refusals_.end(); ++it) {
            if (*it == std::pair(row, column)) {
                // Dropping the pair lets the next attempt at this cell succeed. Erasing
                // invalidates the iterator, so the method has to return at once; the nonzero
                // result tells the caller that nothing was stored.
                refusals_.erase(it);
                return 3;
            }
        }
        return ArrayHeap::SetCell(row, column, bytes, length);
    }

  private:
    std::vector<std::pair<int32_t, int32_t>> refusals_;
};

// Rows 0 to the last of an array, cells joined by "," and rows by "|".
std::string CellsOf(const Array& array) {
    std::string cells;
    // GetRows does not count the title row 0, so the loop has to include the last number.
    for (uint32_t row = 0; row <= array.GetRows(); ++row) {
        if (row > 0) cells += "|";
        for (uint32_t column = 1; column <= array.GetColumns(); ++column) {
            const char* data = array.GetCellData(static_cast<int32_t>(row), static_cast<int32_t>(column));
            if (column > 1) cells += ",";
            // A cell without data adds nothing between its separators. The length is passed
            // because a cell may contain any bytes.
            if (data != nullptr) cells.append(data, array.GetCellLength(row, column));
        }
    }
    return cells;
}

void AddSelectColumn(TSearchSpecification& search, const char* column, const char* title) {
    SelectColumnRecord record{};
    std::snprintf(record.column, sizeof record.column, "%s", column);
    std::snprintf(record.alias, sizeof record.alias, "%s", title);
    search.SelectColumns().Add(record);
}

class ODBCRequestContextTest : public ::testing::TestWithParam<OdbcDatabase> {
  protected:
    void SetUp() override {
        if (IsPostgres() && EnvironmentValue("VESSA_PG_HOST").empty())
            FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        // The context is handed over at the open, so errors raised while connecting and by the
        // set-up statements go to it as well.
        source = OpenDataSource(GetParam(), true, &context);
        ASSERT_TRUE(source->IsConnected());
        // Row 1 has trailing blanks in both text columns and row 2 a code of blanks only. The
        // types cover text, decimal, date, timestamp and time, and rows 2 and 3 leave the date and
        // time columns NULL.
        for (const char* statement :
             {"DROP TABLE IF EXISTS items",
              "CREATE TABLE items (id INTEGER, code CHAR(6), label VARCHAR(10), amount NUMERIC(8,2), "
              "day DATE, moment TIMESTAMP, clock TIME)",
              "INSERT INTO items VALUES (1, 'ab    ', 'cd  ', 12.25, '1999-01-02', '2024-03-05 07:08:09', "
              "'07:08:09')",
              "INSERT INTO items VALUES (2, '  ', '', 0.5, NULL, NULL, NULL)",
              "INSERT INTO items VALUES (3, 'x', 'y', 3, NULL, NULL, NULL)"})
            ASSERT_EQ(source->Execute(statement), 0) << statement;
        // Whatever the set-up reported is dropped, so a test finds only its own errors.
        context.records.clear();
    }
    void TearDown() override {
        if (source) source->DisconnectCounted(1);
    }
    bool IsPostgres() const { return GetParam().dsn == std::string("VessaPostgres"); }

    // Declared before the data source so that it is destroyed after it; the data source works with
    // this context for as long as it lives.
    RecordingRequestContext context;
    std::unique_ptr<TODBCDataSource> source;
};

TEST_P(ODBCRequestContextTest, TrailingBlanksOfTextColumnsAreStrippedUnlessConfiguredOff) {
    struct Case {
        const char* stripChars;
        const char* rows;
        const char* unpaddedRows;  // where the database keeps a CHAR value as written
    };
    // The last case switches stripping off, with the value in capitals. PostgreSQL then pads the
    // two-blank code of row 2 to the six characters of CHAR(6), while SQLite returns the two
    // blanks as stored. With stripping on, both databases give the same rows.
    for (const Case& c :
         {Case{"", "code,label,id|ab,cd,1|,,2", "code,label,id|ab,cd,1|,,2"},
          Case{"true", "code,label,id|ab,cd,1|,,2", "code,label,id|ab,cd,1|,,2"},
          Case{"FALSE", "code,label,id|ab    ,cd  ,1|      ,,2", "code,label,id|ab    ,cd  ,1|  ,,2"}}) {
        // The setting changes while the data source is open and must take effect with the next
        // query.
        context.server.settings["stripChars"] = c.stripChars;
        EXPECT_EQ(Query(*source, "SELECT code, label, id FROM items WHERE id < 3 ORDER BY id"),
                  IsPostgres() ? c.rows : c.unpaddedRows)
            << c.stripChars;
    }
}

TEST_P(ODBCRequestContextTest, SearchActionsTitleRowZeroWithTheirSelectedColumns) {
    // Three kinds of title: a qualified column without a title of its own, a title with a meta tag
    // to expand, and a qualifier with nothing after its dot.
    TSearchSpecification search;
    AddSelectColumn(search, "items.label", "");
    AddSelectColumn(search, "id", "<@X> id");
    AddSelectColumn(search, "items.", "");
    TCustomSpecification custom;
    struct Case {
        TQuerySpecification* action;
        bool resolver;
        const char* titles;
    };
    // With a resolver, "items.label" is shortened to "label", but "items." stays whole because
    // nothing would remain. An action that is no search gets the result's own column names, even
    // with a resolver. The titles follow the order of the selected columns, whatever the statement
    // calls its own.
    for (const Case& c :
         {Case{&search, false, "items.label,expanded id,items."},
          Case{&search, true, "label,expanded id,items."}, Case{&custom, true, "label,id,code"}}) {
        context.action = c.action;
        context.searchColumnResolver = c.resolver;
        std::string rows = Query(*source, "SELECT label, id, code FROM items WHERE id = 3");
        EXPECT_EQ(rows, std::string(c.titles) + "|y,3,x") << c.titles;
    }
}

TEST_P(ODBCRequestContextTest, RefusedCellsAreReportedAndRefusedTitlesRetried) {
    TSearchSpecification search;
    AddSelectColumn(search, "label", "Label");
    AddSelectColumn(search, "id", "Number");
    context.action = &search;
    // Row 0 twice: the column names on the first fetch, then the titles, which the next row writes again.
    RefusingArray array({{0, 1}, {0, 1}, {2, 1}});
    ASSERT_EQ(source->Execute("SELECT label, id FROM items ORDER BY id"), 0);
    // The array has to be attached before FetchAll fills it and detached before it goes out of
    // scope, or the data source would keep a pointer to a dead object.
    source->AttachArray(&array);
    EXPECT_EQ(source->FetchAll(), 0);
    source->AttachArray(nullptr);
    // Row 0 ends up with its titles since the third attempt is accepted. Row 2 has lost its id as
    // well, although just its first cell was refused: a refusal gives up the rest of that row. The
    // fetch goes on with row 3 and still answers 0.
    EXPECT_EQ(CellsOf(array), "Label,Number|cd,1|,|y,3");
    // One message per refused attempt, in order, so the cell in row 0 shows up twice.
    EXPECT_EQ(context.Messages(),
              (std::vector<std::string>{"row = 0 col = 1", "row = 0 col = 1", "row = 2 col = 1"}));
    for (const TErrorRecord& record : context.records) EXPECT_EQ(record.errorNumber, -603);
}

TEST_P(ODBCRequestContextTest, StatementsOtherThanSearchesSetTheAffectedRows) {
    TSearchSpecification search;
    TCustomSpecification custom;
    struct Case {
        TQuerySpecification* action;
        const char* statement;
        int32_t affected;
    };
    // Rows 2 and 3 match the updates, hence 2. A delete that matches nothing still reports its 0.
    // Under a search, or with no action running, the statement succeeds but no count is handed
    // over.
    for (const Case& c : {Case{&custom, "UPDATE items SET label = 'z' WHERE id > 1", 2},
                          Case{&custom, "DELETE FROM items WHERE id > 10", 0},
                          Case{&search, "UPDATE items SET label = 'w' WHERE id > 1", NotSet},
                          Case{nullptr, "UPDATE items SET label = 'v' WHERE id > 1", NotSet}}) {
        context.action = c.action;
        // The context serves all the cases, so a count left by the one before has to be wiped.
        context.affectedRows = NotSet;
        EXPECT_EQ(source->Execute(c.statement), 0);
        EXPECT_EQ(context.affectedRows, c.affected) << c.statement;
    }
}

TEST_P(ODBCRequestContextTest, DecimalValuesUseTheRequestsDecimalCharacter) {
    struct Case {
        const char* database;
        const char* display;
        uint32_t itemBufferSize;
        const char* amount;
    };
    // The display text may be longer than the one character it replaces: the dot here takes two
    // bytes in UTF-8. Its literal is split because the digits 25 would otherwise be read as part
    // of the hex escape. In the last case "12::25" needs six bytes and a NUL, so a buffer of 6
    // cuts it to "12::2".
    for (const Case& c : {Case{".", ",", 0, "12,25"}, Case{".", "", 0, "12.25"},
                          Case{".", "\xC2\xB7", 0,
                               "12\xC2\xB7"
                               "25"},
                          Case{"", ",", 0, "12.25"}, Case{".", "::", 6, "12::2"}}) {
        context.dbDecimalChar = c.database;
        context.decimalChar = c.display;
        // A size of 0 leaves the buffer as it is. A size once set stays with the data source, so
        // the small buffer has to come last.
        if (c.itemBufferSize != 0) {
            ASSERT_EQ(source->SetItemBufferSize(c.itemBufferSize), 0);
        }
        EXPECT_EQ(Query(*source, "SELECT amount FROM items WHERE id = 1"), std::string("amount|") + c.amount)
            << "'" << c.display << "'";
    }
}

TEST_P(ODBCRequestContextTest, DatesAndTimesUseTheRequestsFormats) {
    struct Case {
        const char* date;
        const char* timestamp;
        const char* time;
        const char* row;
    };
    // Each of the three column types follows its own format. In the first case the timestamp
    // 2024-03-05 07:08:09 becomes "05.03.2024 07.08", its seconds dropped because the format does
    // not ask for them.
    for (const Case& c : {Case{"%d.%m.%Y", "%d.%m.%Y %H.%M", "%H-%M", "02.01.1999,05.03.2024 07.08,07-08"},
                          Case{"", "", "", "1999/01/02,2024/03/05 07:08:09,07:08:09"}}) {
        context.dateFormat = c.date;
        context.timestampFormat = c.timestamp;
        context.timeFormat = c.time;
        EXPECT_EQ(Query(*source, "SELECT day, moment, clock FROM items WHERE id = 1"),
                  std::string("day,moment,clock|") + c.row)
            << c.date;
    }
}

// The request sees each error as the driver reports it: class, native number and SQLSTATE.
TEST_P(ODBCRequestContextTest, ErrorsReachTheRequestWithTheirStateAndNumber) {
    const char* failing = "SELECT nothing FROM no_such_table";
    // This data source has no request, so its errors wait to be read with NextErrorRecord. They
    // give the expected number, state and message as the installed driver words them, with no need
    // to spell them out here.
    auto plain = OpenDataSource(GetParam());
    EXPECT_EQ(plain->Execute(failing), -101);
    TErrorRecord expected;
    ASSERT_EQ(plain->NextErrorRecord(expected), 0);
    plain->DisconnectCounted(1);

    EXPECT_EQ(source->Execute(failing), -101);
    // At least two records: the driver's own comes first, and the general -101 of the failed
    // statement closes the list.
    ASSERT_GE(context.records.size(), 2u);
    const TErrorRecord& record = context.records.front();
    EXPECT_EQ(record.errorClass, 3);
    EXPECT_EQ(record.errorNumber, expected.errorNumber);
    EXPECT_STREQ(record.detail, expected.detail);
    // PostgreSQL has a state for an unknown table, 42P01. The SQLite driver reports its general
    // error state instead.
    EXPECT_STREQ(record.detail, IsPostgres() ? "42P01" : "S1000");
    EXPECT_STREQ(record.message, expected.message);
    EXPECT_EQ(context.records.back().errorNumber, -101) << "the statement's own failure follows";
}

INSTANTIATE_TEST_SUITE_P(Databases, ODBCRequestContextTest,
                         ::testing::Values(SQLiteDatabase(), PostgresDatabase()),
                         [](const auto& info) { return std::string(info.param.label); });

// Between attempts the request forgets the errors of the attempt before, so what it reports is the
// refusal of the last one: a password refusal, told by the server's message.
TEST(ODBCRequestContext, ConnectRetriesLeaveTheLastAttemptsErrors) {
    OdbcDatabase wrongPassword = PostgresDatabase();
    wrongPassword.password = "wrong";
    // A single attempt supplies the errors that the retried connect has to match.
    RecordingRequestContext once;
    auto single = OpenDataSource(wrongPassword, false, &once);
    EXPECT_EQ(single->ConnectWithRetries(0, 0), -4);
    ASSERT_FALSE(once.records.empty());

    RecordingRequestContext context;
    auto source = OpenDataSource(wrongPassword, false, &context);
    // Two retries after the first attempt make three attempts with two gaps. Each gap pauses for
    // the given 7 and clears the errors once; without the clearing, the messages would pile up
    // from all three attempts and differ from those of the single one.
    EXPECT_EQ(source->ConnectWithRetries(2, 7), -4);
    EXPECT_EQ(context.pauses, (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(context.clears, 2);
    EXPECT_EQ(context.Messages(), once.Messages());
    for (const TErrorRecord& record : context.records) {
        EXPECT_EQ(record.errorClass, 3);
        EXPECT_STREQ(record.detail, "08001");
    }
    EXPECT_NE(context.records[0].message, std::string()) << "no message";
    EXPECT_NE(std::string(context.records[0].message).find("password authentication failed"),
              std::string::npos)
        << context.records[0].message;
}

TEST(ODBCRequestContext, LostConnectionReachesTheRequestAsConnectionLost) {
    RecordingRequestContext context;
    auto source = OpenDataSource(PostgresDatabase(), true, &context);
    // The server may end the connection while the statement runs or only before the next one.
    source->Execute("SELECT pg_terminate_backend(pg_backend_pid())");
    // If the first statement already noticed the loss, the data source is disconnected, and
    // another Execute would answer -102 for the missing connection instead of -101.
    if (source->IsConnected()) {
        EXPECT_EQ(source->Execute("SELECT 1"), -101);
    }
    // Nothing here reads the error records by hand. With a request attached, Execute passes them
    // on itself, and the data source disconnects in the course of that.
    EXPECT_FALSE(source->IsConnected());
    // The record is searched for because the driver's own records may stand before it. Only the
    // closing -101 has a fixed place, at the end.
    auto lost = std::find_if(context.records.begin(), context.records.end(),
                             [](const TErrorRecord& record) { return record.errorNumber == -113; });
    ASSERT_NE(lost, context.records.end()) << ::testing::PrintToString(context.Messages());
    EXPECT_STREQ(lost->message, "Unable to communicate with the specified data source.");
    EXPECT_EQ(context.records.back().errorNumber, -101);
}

}  // namespace
