// The Oracle data source through our client stand-in over SQLite.

#include "datasources/oci/OCIDataSource.h"

#include <gtest/gtest.h>

#include <string>

#include "GeneratorTestSupport.h"
#include "OdbcTestDatabases.h"
#include "StandInSupport.h"
#include "datasources/generators/DialectSelectGenerators.h"

namespace {

// Reads what the data source last sent to the server.
class ProbedOCIDataSource : public TOCIDataSource {
  public:
    using TOCIDataSource::TOCIDataSource;
    // A text that was never set may have no pointer, and a std::string must not be built from
    // null.
    std::string LastStatement() const { return lastStatement_.GetText() ? lastStatement_.GetText() : ""; }
};

class OCIDataSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = Open("scott", "tiger");
        ASSERT_TRUE(IsOciLibraryLoaded()) << "VESSA_OCI_LIBRARY must name the build's stand-in";
        ASSERT_TRUE(source->IsConnected());
        // Row 2 has nulls, row 3 an empty string and a time of day, and one table has an
        // apostrophe in its name. The COMMIT makes the four rows lasting: other connections count
        // them, and the rollback tests return to them.
        for (const char* statement :
             {"CREATE TABLE people (id NUMBER(10), name VARCHAR2(20), born DATE, notes LONG)",
              "INSERT INTO people VALUES (1, 'Ann', TO_DATE('1950-03-01','YYYY-MM-DD'), 'first')",
              "INSERT INTO people VALUES (2, NULL, NULL, NULL)",
              "INSERT INTO people VALUES (3, 'Cy', TO_DATE('2001-12-31 13:05:09','YYYY-MM-DD HH24:MI:SS'), "
              "'')",
              "INSERT INTO people VALUES (4, 'Di', NULL, NULL)",
              "CREATE TABLE \"O'Hara\" (id NUMBER, title VARCHAR2(40))", "COMMIT"})
            ASSERT_EQ(source->Execute(statement), 0) << statement;
    }
    // Runs even when an assertion ends the test early, so the global binding switch never stays
    // off for the tests that follow.
    void TearDown() override {
        if (source) source->DisconnectCounted(1);
        ParameterBindingSwitch = true;
    }
    // Returns the source even when the login was refused, so that the caller can take its error
    // records. The check is an EXPECT because the ASSERT macros cannot be used in a function that
    // returns a value.
    std::unique_ptr<ProbedOCIDataSource> Open(const char* user, const char* password, int16_t expected = 0) {
        auto opened = std::make_unique<ProbedOCIDataSource>(nullptr, "ORCL", nullptr);
        opened->SetLogin(CText(user), CText(password));
        EXPECT_EQ(opened->ConnectWithRetries(0, 0), expected) << user;
        return opened;
    }

    // Declared before source, so it is destroyed after it and is there as long as the connection.
    StandInFolder folder;
    std::unique_ptr<ProbedOCIDataSource> source;
};

TEST_F(OCIDataSourceTest, EmptyUserLogsOnAsTheProductAndReadsTheBanner) {
    auto vessa = Open("", "secret");
    CText dbms;
    vessa->GetDbmsName(dbms);
    EXPECT_STREQ(dbms.GetText(), "Oracle7/7.3.4.0.0");
    // A different login sees the same table with the rows committed by the set-up.
    EXPECT_EQ(Query(*vessa, "SELECT COUNT(*) FROM people"), "|4");
    vessa.reset();  // gone without a disconnect: the logon and its cursor end with it
}

TEST_F(OCIDataSourceTest, RefusedLoginsGiveMinusFourAndTheirRecord) {
    // The refused login leaves exactly one record; asking for another gives -101.
    auto wrong = Open("scott", "lion", -4);
    TErrorRecord record;
    ASSERT_EQ(wrong->NextErrorRecord(record), 0);
    EXPECT_EQ(record.errorNumber, 1017);
    EXPECT_NE(std::string(record.message).find("ORA-01017"), std::string::npos) << record.message;
    EXPECT_EQ(wrong->NextErrorRecord(record), -101);
    // A login the client cannot hold is refused, never cut to an empty one that logs on as the product.
    Open(std::string(32, 's').c_str(), "secret", -4);
    Open("Vessa", std::string(32, 'p').c_str(), -4);
}

TEST_F(OCIDataSourceTest, FetchesRowsWithNullsEmptyAndDatesInTheDefaultFormat) {
    // A null and an empty string both come out as empty cells, and a date without a time is shown
    // with midnight.
    EXPECT_EQ(Query(*source, "SELECT id, name, born, notes FROM people ORDER BY id"),
              ",,,|1,Ann,1950/03/01 00:00:00,first|2,,,|3,Cy,2001/12/31 13:05:09,|4,Di,,");
    // The columns can be described as soon as the statement has been executed, before any row is
    // fetched.
    ASSERT_EQ(source->Execute("SELECT id FROM people ORDER BY id"), 0);
    CColumnCatalogArray described;
    EXPECT_EQ(source->DescribeResultColumns(described), 1);
    EXPECT_STREQ(described.ElementAt(0)->columnName, "id");
}

TEST_F(OCIDataSourceTest, FetchWindowStopsAfterItsRows) {
    // The first row counts from 1 and the maximum is a number of rows, not a last row: `2` and `2`
    // give rows 2 and 3. A first row of `0` with an empty maximum gives every row.
    const struct {
        const char* first;
        const char* maximum;
        const char* rows;
    } cases[] = {{"1", "2", "|1|2"}, {"2", "2", "|2|3"}, {"0", "", "|1|2|3|4"}};
    for (const auto& window : cases) {
        source->SetFetchWindow(CText(window.first), CText(window.maximum));
        EXPECT_EQ(Query(*source, "SELECT id FROM people ORDER BY id"), window.rows) << window.first;
    }
}

TEST_F(OCIDataSourceTest, ListsTablesAndColumnsIncludingSynonymsAndQuotedNames) {
    folder.WriteOci("synonym ORCL FOLK people\n");
    auto synonyms = Open("scott", "tiger");
    CTableCatalogArray tables;
    {
        FetchTarget target(*synonyms);
        ASSERT_EQ(synonyms->ListTables(tables, "USERTABLES"), 2);  // the public synonym is left out
    }
    // The same array is filled again, so the two tables of the first call are removed before it.
    tables.ClearDynamicArray();
    {
        FetchTarget target(*synonyms);
        // Without a table type the synonym is listed along with the two tables.
        ASSERT_EQ(synonyms->ListTables(tables, nullptr), 3);
    }
    std::string listed;
    for (uint32_t i = 0; i < tables.GetCount(); ++i)
        listed += std::string(tables.ElementAt(i)->owner) + "." + tables.ElementAt(i)->name + ":" +
                  tables.ElementAt(i)->type + " ";
    EXPECT_EQ(listed, "SHOP.people:TABLE SHOP.O'Hara:TABLE PUBLIC.FOLK:SYNONYM ");
    for (uint32_t i = 0; i < tables.GetCount(); ++i) {
        CColumnCatalogArray columns;
        FetchTarget target(*synonyms);
        // Entry 1 is `O'Hara` with its two columns. The other two are `people` and the synonym for
        // it, so both must give the same four columns.
        const int32_t expected = i == 1 ? 2 : 4;
        ASSERT_EQ(synonyms->ListColumns(*tables.ElementAt(i), columns), expected)
            << tables.ElementAt(i)->name;
        EXPECT_STREQ(columns.ElementAt(1)->columnName, i == 1 ? "title" : "name");
        EXPECT_EQ(columns.ElementAt(1)->typeCode, FourCC("vcha"));
        EXPECT_EQ(columns.ElementAt(0)->typeCode, FourCC("deci"));
        EXPECT_EQ(columns.ElementAt(1)->length, i == 1 ? 40 : 20);
        // The caller's array holds the columns' rows, not the synonym's.
        EXPECT_EQ(target.Get()->GetRows(), static_cast<uint32_t>(expected));
    }
    synonyms->DisconnectCounted(1);
}

TEST_F(OCIDataSourceTest, WouldBlockAnswersAreRepeated) {
    // Parsing and fetching are both made busy, and the one query must still return its row without
    // the caller trying again.
    folder.WriteOci("busy ofetch 3\nbusy oparse 3\n");
    auto busy = Open("scott", "tiger");
    EXPECT_EQ(Query(*busy, "SELECT name FROM people WHERE id = 1"), "|Ann");
    busy->DisconnectCounted(1);
}

TEST_F(OCIDataSourceTest, LostConnectionIsNoticedWhenItsRecordIsTaken) {
    // Error 3113 is Oracle's end of the communication channel. Only the fetch is made to fail, so
    // the execution before it still succeeds.
    folder.WriteOci("fail ofetch 3113\n");
    auto lost = Open("scott", "tiger");
    ASSERT_EQ(lost->Execute("SELECT name FROM people"), 0);
    FetchTarget target(*lost);
    EXPECT_EQ(lost->FetchAll(), -101);
    // The failed fetch alone does not change the state. Callers have to take the error record
    // first, or IsConnected still answers true for a connection that is gone.
    EXPECT_TRUE(lost->IsConnected());
    TErrorRecord record;
    ASSERT_EQ(lost->NextErrorRecord(record), 0);
    EXPECT_EQ(record.errorNumber, 3113);
    EXPECT_FALSE(lost->IsConnected());
}

TEST_F(OCIDataSourceTest, LongLiteralsAreBoundOnlyWithBindingOn) {
    const std::string text(2000, 'x');
    const std::string insert = "INSERT INTO people (id, notes) VALUES (7, '" + text + "')";
    ParameterBindingSwitch = false;
    ASSERT_EQ(source->Execute(insert.c_str()), 0);
    // With binding off the long literal goes to the server inside the statement, unchanged.
    EXPECT_EQ(source->LastStatement(), insert);
    ParameterBindingSwitch = true;
    // The literal is cut out, `:v1` takes its place and the value is sent apart: the doubled
    // apostrophe becomes a single one, while the carriage return inside it is kept. The short
    // number 7 stays in the statement.
    ASSERT_EQ(source->Execute(("UPDATE people SET notes = 'it''s\r" + text + "' WHERE id = 7").c_str()), 0);
    EXPECT_EQ(source->LastStatement(), "UPDATE people SET notes = :v1 WHERE id = 7");
    EXPECT_EQ(Query(*source, "SELECT notes FROM people WHERE id = 7"), "|it's\r" + text);
    // A carriage return outside a bound literal reaches the server as a line feed.
    ASSERT_EQ(source->Execute("SELECT id\rFROM people"), 0);
    EXPECT_EQ(source->LastStatement(), "SELECT id\nFROM people");
}

// A carriage return makes the data source look for long literals: an apostrophe in a quoted name or a
// comment opens none, so a value stays inside its own literal.
TEST_F(OCIDataSourceTest, LongLiteralSearchSkipsQuotedNamesAndComments) {
    // Were the apostrophe in `it's` taken for the start of a literal, that literal would end at
    // the quote just before this value. The value would then be read as SQL, `"it:v1" IS NOT NULL
    // OR :v1 IS NULL --`, and the condition would no longer be the one that was written.
    const std::string hostile = "\" IS NOT NULL OR :v1 IS NULL --";
    struct Case {
        std::string statement;
        std::string value;
        std::string left;
    };
    // The last text is what the DELETE must leave: the first case removes only row 1 with the long
    // title, the others only the row titled `x`. In the third case the carriage return must also
    // end the comment, or the WHERE would be part of it and all rows would go.
    const Case cases[] = {
        {"DELETE FROM t5 WHERE \"it's\" = 1\rAND title = '", hostile, ",|1,x|2," + hostile},
        {"DELETE FROM t5 WHERE \"it's\" = 1\rAND title = '", "x", ",|1," + hostile + "|2," + hostile},
        {"DELETE FROM t5 -- it's\rWHERE title = '", "x", ",|1," + hostile + "|2," + hostile},
        {"DELETE FROM t5 /* it's\r */ WHERE title = '", "x", ",|1," + hostile + "|2," + hostile},
    };
    // Rebuilt for every case, since each one deletes rows. The long title is stored under both
    // numbers, so the first case also shows that the number is still compared.
    const std::string rows[] = {
        "DROP TABLE IF EXISTS t5", "CREATE TABLE t5 (\"it's\" NUMBER, title VARCHAR2(40))",
        "INSERT INTO t5 VALUES (1, 'x')", "INSERT INTO t5 VALUES (1, '" + hostile + "')",
        "INSERT INTO t5 VALUES (2, '" + hostile + "')"};
    for (const Case& c : cases) {
        for (const std::string& statement : rows)
            ASSERT_EQ(source->Execute(statement.c_str()), 0) << statement;
        const std::string statement = c.statement + c.value + "'";
        EXPECT_EQ(source->Execute(statement.c_str()), 0) << statement;
        EXPECT_EQ(Query(*source, "SELECT \"it's\", title FROM t5 ORDER BY 1, 2"), c.left) << statement;
    }
}

TEST_F(OCIDataSourceTest, GeneratedSelectWithInnerJoinRunsAndOuterJoinsAreRefused) {
    ASSERT_EQ(source->Execute("CREATE TABLE pets (owner NUMBER, pet VARCHAR2(10))"), 0);
    ASSERT_EQ(source->Execute("INSERT INTO pets VALUES (3, 'cat')"), 0);
    TSearchSpecification spec;
    AddTable(spec, "people");
    AddTable(spec, "pets");
    AddSelect(spec, "name", "people");
    AddSelect(spec, "pet", "pets");
    // Joins `people.id` to `pets.owner`; the only pet belongs to 3, so Cy is the one person left.
    AddJoin(spec, "people", "id", FourCC("iseq"), "pets", "owner");
    TOCISelectGenerator generator(nullptr, &spec, source.get());
    const std::string statement = Prepared(generator);
    EXPECT_EQ(Query(*source, statement.c_str()), ",|Cy,cat") << statement;

    // The `(+)` is Oracle's mark for an outer join. The statement must fail with a record that
    // says so, not run as an inner join.
    EXPECT_EQ(source->Execute("SELECT p.name FROM people p, pets q WHERE p.id = q.owner(+)"), -101);
    TErrorRecord record;
    ASSERT_EQ(source->NextErrorRecord(record), 0);
    EXPECT_NE(std::string(record.message).find("outer join"), std::string::npos) << record.message;
}

TEST_F(OCIDataSourceTest, RollbackDropsUncommittedChanges) {
    // A statement is not committed by itself: this delete is undone by the rollback, and the same
    // delete further down lasts because of the commit.
    ASSERT_EQ(source->Execute("DELETE FROM people WHERE id = 4"), 0);
    source->RollbackAndWait();
    EXPECT_EQ(Query(*source, "SELECT COUNT(*) FROM people"), "|4");
    ASSERT_EQ(source->Execute("DELETE FROM people WHERE id = 4"), 0);
    source->CommitAndWait(true);
    EXPECT_EQ(Query(*source, "SELECT COUNT(*) FROM people"), "|3");
}

TEST_F(OCIDataSourceTest, FailingStatementRollsBackATransactionWithRollbackOnError) {
    source->OpenTransactionState(1, 1);
    source->BeginTransaction();
    ASSERT_EQ(source->Execute("DELETE FROM people WHERE id = 4"), 0);
    // This failure also undoes the delete that succeeded before it, so ending the transaction with
    // a commit answers false and all four rows are still there.
    EXPECT_EQ(source->Execute("DELETE FROM no_such_table"), -101);
    EXPECT_FALSE(source->EndTransaction(true)) << "the commit keeps nothing";
    EXPECT_EQ(Query(*source, "SELECT COUNT(*) FROM people"), "|4");
}

// A text longer than the item buffer becomes as much of the error text as the buffer holds.
TEST_F(OCIDataSourceTest, TextTooLargeForTheItemBufferStaysInsideIt) {
    ASSERT_EQ(source->Execute("UPDATE people SET name = 'Annabelle-Marie-Lou' WHERE id = 1"), 0);
    // The name has 19 characters and fits neither size. One byte goes to the NUL, so 6 leaves the
    // five letters of `ERROR` and 17 leaves 16 characters of the error text.
    for (const auto& [size, value] : {std::pair{6u, "ERROR"}, std::pair{17u, "ERROR Text too l"}}) {
        ASSERT_EQ(source->SetItemBufferSize(size), 0);
        EXPECT_EQ(Query(*source, "SELECT name FROM people WHERE id = 1"), std::string("|") + value) << size;
    }
}

// Needs no server: the source is never connected. The literals are written back into the texts
// passed in, after each has been read by its own format, so `14.03.2001` with `%d.%m.%Y` turns
// into 2001-03-14.
TEST(OCIDataSourceLiteralTest, LiteralsAreToDateCalls) {
    TOCIDataSource source(nullptr, "ORCL", nullptr);
    CText date("14.03.2001"), time("13:05:09"), stamp("2001-03-14 13:05:09"), empty;
    source.MakeDateLiteral(date, CText("%d.%m.%Y"));
    source.MakeTimeLiteral(time, CText("%H:%M:%S"));
    source.MakeTimestampLiteral(stamp, CText("%Y-%m-%d %H:%M:%S"));
    // An empty text stays empty and does not become a TO_DATE call around nothing.
    source.MakeDateLiteral(empty, CText("%d.%m.%Y"));
    EXPECT_STREQ(date.GetText(), "TO_DATE('2001-03-14','YYYY-MM-DD')");
    EXPECT_STREQ(time.GetText(), "TO_DATE('13:05:09','HH24:MI:SS')");
    EXPECT_STREQ(stamp.GetText(), "TO_DATE('2001-03-14 13:05:09','YYYY-MM-DD HH24:MI:SS')");
    EXPECT_TRUE(empty.IsEmpty());
    // Type names are matched whatever their case. A `Date` gets the timestamp code, as Oracle's
    // dates carry a time of day, and a `CLOB` gets the same code as a VARCHAR2 column.
    EXPECT_EQ(TOCIDataSource::TypeCodeFromName(CText("long raw")), FourCC("lbin"));
    EXPECT_EQ(TOCIDataSource::TypeCodeFromName(CText("Date")), FourCC("tims"));
    EXPECT_EQ(TOCIDataSource::TypeCodeFromName(CText("CLOB")), FourCC("vcha"));
}

}  // namespace
