// The DAL data source through our client stand-in over SQLite.

#include "datasources/dal/DALDataSource.h"

#include <gtest/gtest.h>

#include <string>

#include "GeneratorTestSupport.h"
#include "OdbcTestDatabases.h"
#include "StandInSupport.h"
#include "datasources/dal/DalLibrary.h"
#include "datasources/generators/DialectSelectGenerators.h"

namespace {

// Gives each test a connected source and its own items table of four rows: row 1 is full, row 2 is
// null except for its id, rows 3 and 4 have only id and name. Several tests count these four rows
// to show that no smuggled DELETE was run.
class DALDataSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = Open("ann", "pw", "SQLSRV", "sapw");
        ASSERT_TRUE(source->IsConnected());
        for (const char* statement :
             {"CREATE TABLE items (id INTEGER, name VARCHAR(20), price DECIMAL(5,2), delta DECIMAL(3,2), "
              "zero DECIMAL(3,0), made DATE, at TIME, stamp TIMESTAMP)",
              "INSERT INTO items VALUES (1, 'bolt', 12.34, -0.05, 0, '2001-03-14', '13:05:09', "
              "'2001-03-14 13:05:09')",
              "INSERT INTO items VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
              "INSERT INTO items (id, name) VALUES (3, 'nut')",
              "INSERT INTO items (id, name) VALUES (4, 'pin')", "CREATE VIEW cheap AS SELECT id FROM items",
              "CREATE INDEX by_name ON items (name)"})
            ASSERT_EQ(source->Execute(statement), 0) << statement;
    }
    // googletest calls this even when an ASSERT in SetUp has failed, so it must cope with a
    // half-finished setup.
    void TearDown() override {
        if (source) source->DisconnectCounted(1);
    }
    // Returns the source whether or not it connected, so a test can look at a refused one. The
    // status is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::unique_ptr<TDALDataSource> Open(const char* user, const char* password, const char* dbms,
                                         const char* dbmsPassword, int16_t expected = 0) {
        auto opened = std::make_unique<TDALDataSource>(nullptr, "alpha", "shop");
        opened->SetLogin(CText(user), CText(password));
        opened->SetDbms(CText(dbms), CText("sa"), CText(dbmsPassword));
        EXPECT_EQ(opened->ConnectWithRetries(0, 0), expected);
        return opened;
    }

    // Declared before source: members are destroyed in reverse order, so the source goes while the
    // folder still exists.
    StandInFolder folder;
    std::unique_ptr<TDALDataSource> source;
};

TEST(DALHostFileTest, HostNamesOfTheFile) {
    // A name counts only when a colon ends it, so beta is dropped. Lines named rem in either case
    // and lines with an empty name are skipped, and ALPHA repeats alpha, whose first spelling
    // stays. Spaces are kept, but the tab and carriage return vanish: "\tta\rb:x" gives tab.
    const struct {
        std::string file;
        std::vector<std::string> hosts;
    } cases[] = {
        {"alpha:x\nrem:comment\nbeta\nALPHA:y\ngamma:z", {"alpha", "gamma"}},
        {"\n\nalpha:x\n\ngamma:z\n", {"alpha", "gamma"}},
        {"  my host :\n", {"  my host "}},
        {"\tta\rb:x\r\n:empty\nREM:x\n", {"tab"}},
    };
    for (const auto& c : cases) {
        CHostListArray hosts;
        hosts.Parse(c.file.data(), c.file.size());
        std::vector<std::string> parsed;
        for (uint32_t i = 0; i < hosts.GetCount(); ++i) parsed.emplace_back(hosts.ElementAt(i)->text);
        EXPECT_EQ(parsed, c.hosts) << c.file;
    }
}

TEST_F(DALDataSourceTest, ItemsAreConvertedByTheirDalTypes) {
    // Query puts the column names before the first bar. They are empty here, so eight columns
    // leave seven commas. Nulls print as nothing, dates get slashes, and -0.05 loses its leading
    // zero.
    EXPECT_EQ(Query(*source, "SELECT id, name, price, delta, zero, made, at, stamp FROM items WHERE id <= 2"),
              ",,,,,,,|1,bolt,12.34,-.05,0,2001/03/14,13:05:09,2001/03/14 13:05:09|2,,,,,,,");
    // A value longer than the item buffer is cut inside it and the next column stays in place.
    ASSERT_EQ(source->SetItemBufferSize(3), 0);
    // A size of 3 leaves room for two characters, so bolt arrives as bo, and the id after it is
    // still 1.
    EXPECT_EQ(Query(*source, "SELECT name, id FROM items WHERE id = 1"), ",|bo,1");
}

TEST_F(DALDataSourceTest, ConnectRunsTheDbmsAndDatabaseSteps) {
    // A wrong session password ends in -4, while a wrong DBMS password gets past the session and
    // ends in -107.
    Open("ann", "wrong", "SQLSRV", "sapw", -4);
    auto refused = Open("ann", "pw", "SQLSRV", "bad", -107);
    EXPECT_FALSE(refused->IsConnected());
    // A host missing from the host file is refused before the library is asked.
    auto hidden = std::make_unique<TDALDataSource>(nullptr, "hidden", nullptr);
    hidden->SetLogin(CText("ann"), CText("pw"));
    EXPECT_EQ(hidden->ConnectWithRetries(0, 0), -110);
    // The fixture's source is already connected, and connecting it again answers -103.
    EXPECT_EQ(source->Connect(false), -103);
    EXPECT_EQ(source->SelectDatabase(CText("stock")), 0);
    EXPECT_EQ(source->Execute("SELECT id FROM items"), -101);  // stock has no items
    EXPECT_EQ(source->SelectDatabase(CText("nowhere")), -107);
}

// The rows returned run from the first to start + maximum - 1: start 2 with maximum 2 gives rows 1
// to 3, so rows before the start are not skipped here. An empty maximum sets no limit. Of text
// such as "2;DELETE FROM items" just the leading number counts, giving 2 + 1 - 1 = 2 rows in the
// last case.
TEST_F(DALDataSourceTest, FetchWindowSubmitsMaximumRows) {
    const struct {
        const char* first;
        const char* maximum;
        const char* rows;
    } cases[] = {{"1", "2", "|1|2"},
                 {"2", "2", "|1|2|3"},
                 {"1", "", "|1|2|3|4"},
                 {"1", "2;DELETE FROM items", "|1|2"},
                 {"2;DELETE FROM items", "1", "|1|2"}};
    for (const auto& window : cases) {
        source->SetFetchWindow(CText(window.first), CText(window.maximum));
        EXPECT_EQ(Query(*source, "SELECT id FROM items ORDER BY id"), window.rows) << window.maximum;
    }
    source->SetFetchWindow(CText("1"), CText());
    EXPECT_EQ(Query(*source, "SELECT COUNT(*) FROM items"), "|4");
}

// A request's Max Matches or start row holding more than a number refuses the action: no script runs.
TEST_F(DALDataSourceTest, GeneratedProgramRefusesAFetchWindowThatIsNoNumber) {
    for (const char* tag : {"<@ARG max>", "<@ARG start>"}) {
        GeneratorContext context;
        context.tags["<@ARG max>"] = "10;DELETE FROM items";
        context.tags["<@ARG start>"] = "1;DELETE FROM items";
        TSearchSpecification spec;
        AddTable(spec, "items");
        AddSelect(spec, "name", "items");
        const CText window(tag);
        if (std::string(tag) == "<@ARG max>")
            spec.SetMaxMatches(&window);
        else
            spec.SetStartRow(window);
        // Unlike SetFetchWindow above, the generator does not cut "10;DELETE FROM items" down to
        // 10. Execute answers -101 and leaves exactly one error in the context, whichever of the
        // two tags is used.
        TDALSelectGenerator generator(&context, &spec, source.get());
        generator.Prepare();
        EXPECT_EQ(generator.Execute(), -101) << tag;
        EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-101}) << tag;
    }
    source->SetFetchWindow(CText("1"), CText());
    EXPECT_EQ(Query(*source, "SELECT COUNT(*) FROM items"), "|4");
}

// A packed decimal item of no bytes is an empty value.
TEST_F(DALDataSourceTest, EmptyPackedDecimalIsAnEmptyValue) {
    ASSERT_EQ(source->Execute("UPDATE items SET price = '' WHERE id = 3"), 0);
    EXPECT_EQ(Query(*source, "SELECT id, price FROM items WHERE id = 3"), ",|3,");
}

TEST_F(DALDataSourceTest, ListsTablesAndViewsAndTheirColumns) {
    CTableCatalogArray tables;
    {
        // The block destroys this target before the next one is made on the same source.
        FetchTarget target(*source);
        ASSERT_EQ(source->ListTables(tables, nullptr), 3);  // the index row is read, not listed
    }
    ASSERT_EQ(tables.GetCount(), 2u);
    EXPECT_STREQ(tables.ElementAt(0)->name, "items");
    EXPECT_STREQ(tables.ElementAt(0)->owner, "dbo");
    EXPECT_STREQ(tables.ElementAt(1)->name, "cheap");
    EXPECT_STREQ(tables.ElementAt(1)->type, "V");
    CColumnCatalogArray columns;
    FetchTarget target(*source);
    // The answer is the number of columns, and the array follows the order of CREATE TABLE from
    // index 0, so 2 is price and 5 is made.
    ASSERT_EQ(source->ListColumns(*tables.ElementAt(0), columns), 8);
    EXPECT_STREQ(columns.ElementAt(2)->columnName, "price");
    EXPECT_EQ(columns.ElementAt(2)->typeCode, FourCC("deci"));
    EXPECT_EQ(columns.ElementAt(1)->typeCode, FourCC("vcha"));
    EXPECT_EQ(columns.ElementAt(1)->length, 20);
    EXPECT_EQ(columns.ElementAt(5)->typeCode, FourCC("date"));
}

TEST_F(DALDataSourceTest, GeneratedProgramsReturnTheirRows) {
    // With start row 3 the generated program itself leaves out the first two rows in id order. The
    // empty place between bolt and nut in the other result is row 2's null name, not a missing
    // row.
    for (const char* start : {"", "3"}) {
        TSearchSpecification spec;
        AddTable(spec, "items");
        AddSelect(spec, "name", "items");
        AddOrder(spec, "id", "items", "true");
        if (*start != '\0') spec.SetStartRow(start);
        TDALSelectGenerator generator(nullptr, &spec, source.get());
        const std::string program = Prepared(generator);
        EXPECT_EQ(Query(*source, program.c_str()), *start ? "|nut|pin" : "|bolt||nut|pin") << program;
    }
}

TEST_F(DALDataSourceTest, OneErrorRecordThenNone) {
    EXPECT_EQ(source->Execute("SELECT * FROM missing"), -101);
    TErrorRecord record;
    ASSERT_EQ(source->NextErrorRecord(record), 0);
    EXPECT_NE(std::string(record.message).find("missing"), std::string::npos) << record.message;
    // A failed statement leaves one record; the second read answers -101 because none is left.
    EXPECT_EQ(source->NextErrorRecord(record), -101);
}

TEST_F(DALDataSourceTest, ValuesThatWouldChangeAScriptAreRefused) {
    // The first value would close its quotes and add a password of its own, the second would end
    // the command at its semicolon. The 250-letter name has neither character; its length is what
    // sets it apart. Only a nonzero status is required of the three calls.
    EXPECT_NE(source->OpenDbms(CText("SQLSRV"), CText("sa\" password \"x"), CText("sapw")), 0);
    EXPECT_NE(source->OpenDbms(CText("SQLSRV; close SQLSRV"), CText("sa"), CText("sapw")), 0);
    EXPECT_NE(source->OpenDatabase(CText(std::string(250, 'd').c_str()), CText(), CText()), 0);
    EXPECT_EQ(Query(*source, "SELECT COUNT(*) FROM items"), "|4");  // the session is as it was
}

TEST_F(DALDataSourceTest, AQuoteOfTheOtherKindInsideALiteralLeavesTheStatementWhole) {
    for (const char* value : {"x\";DELETE FROM items;--", "x'';DELETE FROM items;--\"", "a\"b\";c"}) {
        std::string literal;
        // Doubles each single quote and leaves double quotes alone: x'' becomes x'''' and the
        // semicolon after it is still inside the literal. An empty result then means that the
        // whole statement ran and matched no row.
        for (const char* c = value; *c != '\0'; ++c) literal += *c == '\'' ? std::string("''") : std::string(1, *c);
        const std::string statement = "SELECT name FROM items WHERE name = '" + literal + "'";
        EXPECT_EQ(Query(*source, statement.c_str()), "") << statement;
    }
    // The brace and semicolon in 'a}b;' must not end the block early; if they did, the id
    // condition would be lost.
    EXPECT_EQ(Query(*source, "if ($true) { SELECT name FROM items WHERE name <> 'a}b;' AND id = 3; }"), "|nut");
    EXPECT_EQ(Query(*source, "SELECT COUNT(*) FROM items"), "|4");
}

TEST_F(DALDataSourceTest, ListsDbmsAndDatabasesWithoutAnAttachedArray) {
    auto dialog = std::make_unique<TDALDataSource>(nullptr, "alpha", "dumy");
    dialog->SetLogin(CText("ann"), CText("pw"));
    // Opening just the session is enough to list the DBMS names. Databases are listed after
    // OpenDbms, and no SelectDatabase is needed.
    ASSERT_EQ(dialog->OpenSession(), 0);
    CDBMSListArray brands;
    ASSERT_EQ(dialog->ListDbms(brands), 2);
    EXPECT_STREQ(brands.ElementAt(1)->text, "OTHER");
    ASSERT_EQ(dialog->OpenDbms(CText("SQLSRV"), CText("sa"), CText("sapw")), 0);
    CDBListArray databases;
    ASSERT_EQ(dialog->ListDatabases(databases), 2);
    EXPECT_STREQ(databases.ElementAt(0)->text, "shop");
    EXPECT_EQ(dialog->GetAttachedArray(), nullptr);
}

TEST(DALLibraryTest, LoadsAreCountedAndWithoutTheLibraryEveryCallAnswersMinusSeven) {
    StandInFolder folder;
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    // The null check matters, as building a string from null is undefined.
    const std::string library = std::getenv(kDalLibraryVariable) ? std::getenv(kDalLibraryVariable) : "";
    {
        // Destroying the second source must not unload the library under the first, whose
        // OpenSession still has to succeed. The block also ends the first source before the path
        // changes, so the load below has to use the new path.
        TDALDataSource first(nullptr, "alpha", "shop");
        auto second = std::make_unique<TDALDataSource>(nullptr, "alpha", "shop");
        second.reset();  // the first keeps the library
        first.SetLogin(CText("ann"), CText("pw"));
        EXPECT_EQ(first.OpenSession(), 0);
        first.DisconnectCounted(1);
    }
    setenv(kDalLibraryVariable, "/nonexistent/libvessa_dal.so", 1);
    EXPECT_FALSE(LoadDalLibrary());
    // Nonzero starting values show which outputs a failed call writes: session is reset to 0,
    // while the other four keep theirs, 3 + 9 + 5 + 11 = 28.
    int32_t session = 7;
    int16_t type = 3, length = 9, flags = 5;
    int32_t number = 11;
    EXPECT_EQ(DalOpenSession(session, "alpha", "ann", "pw", nullptr), -7);
    EXPECT_EQ(session, 0);
    EXPECT_EQ(DalGetItem(1, -1, &type, &length, nullptr, &flags, nullptr), -7);
    EXPECT_EQ(DalGetError(1, &number, nullptr, nullptr, nullptr, nullptr), -7);
    EXPECT_EQ(type + length + flags + number, 3 + 9 + 5 + 11);
    EXPECT_EQ(DalSubmit(1, "x;", -1), -7);
    FreeDalLibrary();  // nothing loaded: nothing happens
    // The environment belongs to the whole process, so the path is put back for tests that run
    // later.
    setenv(kDalLibraryVariable, library.c_str(), 1);
}

}  // namespace
