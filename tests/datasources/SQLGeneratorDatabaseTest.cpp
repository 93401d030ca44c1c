// The statements of the SQL generators run against real SQLite and PostgreSQL databases, in the editor's
// way (no request context) and for a request (a test context).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "GeneratorTestSupport.h"
#include "OdbcTestDatabases.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"

namespace {

// The tests fill a specification with the Add helpers, give it to a generator together with the
// open data source, and compare the rows that come back or stay behind. SetUp rebuilds customers
// and orders before every test, so the expected ids, names and counts rest on its eight inserts.
// Run takes a generator through Prepare, Execute and the fetch, in that order. Rows sends plain
// SQL through the same source and shows what a generated change left in the tables. A test without
// a GeneratorContext works as the editor does; one with a context also has tags expanded and
// errors recorded.
constexpr uint32_t kEqual = FourCC("iseq");

// Data rows 1 to the last, cells joined by "," and rows by "|".
std::string DataRows(const Array* rows) {
    // A null array and one without data rows both give the empty text. A NULL cell and an empty
    // one look alike here, so a single empty cell can't be told from no rows at all.
    std::string text;
    for (uint32_t row = 1; rows != nullptr && row <= rows->GetRows(); ++row) {
        if (row > 1) text += "|";
        for (uint32_t column = 1; column <= rows->GetColumns(); ++column) {
            const char* data = rows->GetCellData(static_cast<int32_t>(row), static_cast<int32_t>(column));
            if (column > 1) text += ",";
            // The length comes from the array, not from a terminator, so bytes after a zero byte
            // would still be compared.
            text += data != nullptr ? std::string(data, rows->GetCellLength(row, column)) : "";
        }
    }
    return text;
}

// Lists the columns of both tables, even for a specification that names only one of them. The type
// codes are the generator's view of a column and needn't match the table: total is listed as
// "deci" but created as INTEGER.
void ListColumns(TSearchSpecification& spec) {
    AddColumnInfo(spec, "customers", "id", FourCC("long"));
    AddColumnInfo(spec, "customers", "name", FourCC("vcha"));
    AddColumnInfo(spec, "customers", "city", FourCC("vcha"));
    AddColumnInfo(spec, "customers", "born", FourCC("date"));
    AddColumnInfo(spec, "orders", "id", FourCC("long"));
    AddColumnInfo(spec, "orders", "cust_id", FourCC("long"));
    AddColumnInfo(spec, "orders", "total", FourCC("deci"));
}

class SQLGeneratorDatabaseTest : public ::testing::TestWithParam<OdbcDatabase> {
  protected:
    void SetUp() override {
        // Checked before the source is opened, so a missing server gives this message and not a
        // connection error. FAIL leaves SetUp at once with source still null. The std::string
        // operand makes this a comparison of characters, not of pointers.
        if (GetParam().dsn == std::string("VessaPostgres") && EnvironmentValue("VESSA_PG_HOST").empty())
            FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        source = OpenDataSource(GetParam());
        ASSERT_TRUE(source->IsConnected());
        // Tables outlive a test, so they are dropped before they are created. The rows are picked
        // for the tests below: Ann has two orders, Di has neither an order nor a birth date, and
        // Cy is the one customer outside Paris.
        for (const char* statement :
             {"DROP TABLE IF EXISTS orders", "DROP TABLE IF EXISTS customers",
              "CREATE TABLE customers (id INTEGER, name VARCHAR(30), city VARCHAR(30), born DATE)",
              "CREATE TABLE orders (id INTEGER, cust_id INTEGER, total INTEGER)",
              "INSERT INTO customers VALUES (1, 'Ann', 'Paris', '1950-03-01')",
              "INSERT INTO customers VALUES (2, 'Bob', 'Paris', '2001-02-03')",
              "INSERT INTO customers VALUES (3, 'Cy', 'Rome', '1999-01-02')",
              "INSERT INTO customers VALUES (4, 'Di', 'Paris', NULL)",
              "INSERT INTO orders VALUES (10, 1, 50)", "INSERT INTO orders VALUES (11, 1, 70)",
              "INSERT INTO orders VALUES (12, 2, 30)", "INSERT INTO orders VALUES (13, 3, 90)"})
            ASSERT_EQ(source->Execute(statement), 0) << statement;
    }
    void TearDown() override {
        // source is null when SetUp stopped before opening it, and TearDown still runs then.
        if (source) source->DisconnectCounted(1);
    }

    // Runs an executor as the server's engine does and gives the rows it returns.
    std::string Run(IQueryGenerator& generator, int16_t expectedStatus = 0) {
        generator.Prepare();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and can't
        // stand in a function that gives a string.
        EXPECT_EQ(generator.Execute(), expectedStatus);
        // Insert, Update and Delete have no rows to fetch, and neither has a statement that is
        // meant to fail, so callers get the empty text for both.
        if (!generator.ReturnsRows() || expectedStatus != 0) return "";
        FetchTarget target(*source);
        return DataRows(generator.FetchResultsInto(target.Get()));
    }
    // FetchAll takes no array: the target has to be set up on the source first, and is read
    // afterwards.
    std::string Rows(const char* statement) {
        EXPECT_EQ(source->Execute(statement), 0) << statement;
        FetchTarget target(*source);
        EXPECT_EQ(source->FetchAll(), 0);
        return DataRows(target.Get());
    }

    // A Search over customers (and orders) with the columns listed.
    static void SearchCustomers(TSearchSpecification& spec, bool withOrders) {
        // customers comes before orders, and name is the first selected column, so columns that a
        // test adds itself stand after the name in the rows.
        AddTable(spec, "customers");
        if (withOrders) AddTable(spec, "orders");
        ListColumns(spec);
        AddSelect(spec, "name", "customers");
    }

    // Generators get this as a raw pointer. They are locals of the test bodies and so are gone
    // before the fixture lets the source go.
    std::unique_ptr<TODBCDataSource> source;
};

// Ann's orders of 70 and 50 and Bob's of 30 remain: Cy lives in Rome and Di has no order to join.
// The "false" in the order record asks for descending totals. The count of 3 is the number of
// joined rows, not of customers.
TEST_P(SQLGeneratorDatabaseTest, SearchWithJoinCriterionAndOrderReturnsItsRowsAndCount) {
    TSearchSpecification spec;
    SearchCustomers(spec, true);
    AddSelect(spec, "total", "orders", "amount");
    AddJoin(spec, "customers", "id", kEqual, "orders", "cust_id");
    AddCriterion(spec, {"", "iseq", "city", "customers", "Paris"});
    AddOrder(spec, "total", "orders", "false");
    spec.SetTotalRows(1);
    TODBCSelectGenerator generator(nullptr, &spec, source.get());
    EXPECT_EQ(Run(generator), "Ann,70|Ann,50|Bob,30");
    EXPECT_EQ(source->GetCount(), 3);
}

// The join code " *= " keeps the table on its left. Customers 1 to 3 have orders, so only Di's row
// carries a NULL orders.id and passes the IS NULL criterion. An inner join would return nothing
// here.
TEST_P(SQLGeneratorDatabaseTest, EscapedLeftOuterJoinKeepsCustomersWithoutOrders) {
    TSearchSpecification spec;
    SearchCustomers(spec, true);
    AddJoin(spec, "customers", "id", FourCC(" *= "), "orders", "cust_id");
    AddCriterion(spec, {"", "inul", "id", "orders", ""});
    TODBCSelectGenerator generator(nullptr, &spec, source.get());
    EXPECT_EQ(Run(generator), "Di");
}

// The value is given without quotes, as plain text, and the generator has to write it so that both
// databases read a date. Di's NULL birth date equals nothing and stays out.
TEST_P(SQLGeneratorDatabaseTest, DateCriterionAsTheEditorShowsItFindsItsRow) {
    TSearchSpecification spec;
    SearchCustomers(spec, false);
    AddCriterion(spec, {"", "iseq", "born", "customers", "2001-02-03"});
    TODBCSelectGenerator generator(nullptr, &spec, source.get());
    EXPECT_EQ(Run(generator), "Bob");
}

TEST_P(SQLGeneratorDatabaseTest, InsertUpdateAndDeleteChangeExactlyTheirRows) {
    TInsertSpecification insert;
    AddTable(insert, "customers");
    ListColumns(insert);
    // The two flags after a value are "write NULL" and "quote the value", so 5 goes in as a bare
    // number. The names below leave the flags at their defaults and are quoted, which doubles the
    // quote in O'Hara.
    AddValue(insert, {"id", "5", "false", "false"});
    AddValue(insert, {"name", "O'Hara"});
    AddValue(insert, {"customers.city", "Oslo"});
    TSQLInsertGenerator inserter(nullptr, &insert, source.get());
    Run(inserter);
    EXPECT_EQ(Rows("SELECT name, city FROM customers WHERE id = 5"), "O'Hara,Oslo");

    // Customers 1, 2 and 4 live in Paris, and id > 1 drops the first, so 2 and 4 move to Lima. If
    // the second criterion were lost, 1 would show up as well.
    TUpdateSpecification update;
    AddTable(update, "customers");
    ListColumns(update);
    AddValue(update, {"city", "Lima"});
    AddCriterion(update, {"", "iseq", "city", "", "Paris"});
    AddCriterion(update, {"and ", "gthn", "id", "", "1", "false", "false", "false"});
    TSQLUpdateGenerator updater(nullptr, &update, source.get());
    Run(updater);
    EXPECT_EQ(Rows("SELECT id FROM customers WHERE city = 'Lima' ORDER BY id"), "2|4");

    // Orders 10 and 11 belong to customer 1 and go; 12 and 13 stay.
    TDeleteSpecification remove;
    AddTable(remove, "orders");
    ListColumns(remove);
    AddCriterion(remove, {"", "iseq", "cust_id", "", "1", "false", "false", "false"});
    TSQLDeleteGenerator remover(nullptr, &remove, source.get());
    Run(remover);
    EXPECT_EQ(Rows("SELECT id FROM orders ORDER BY id"), "12|13");
}

TEST_P(SQLGeneratorDatabaseTest, InCriterionListsTheCellsOfAnArrayVariable) {
    GeneratorContext context;
    // A column of two cells, 1 and 3. The tag reaches it in two steps: arrayTags leads from <@VAR
    // ids> to the reference text, and references owns the array under that text.
    auto ids = std::make_unique<ArrayHeap>("ids", "u", nullptr, 2, 1);
    ids->SetCell(1, 1, "1", 1);
    ids->SetCell(2, 1, "3", 1);
    context.references["<@__REF name=ids>"] = std::move(ids);
    context.arrayTags["<@VAR ids>"] = {"<@__REF name=ids>", "1"};
    TSearchSpecification spec;
    SearchCustomers(spec, false);
    AddCriterion(spec, {"", "isin", "id", "customers", "<@VAR ids>", "false", "false", "false"});
    AddOrder(spec, "name", "customers", "true");
    TODBCSelectGenerator generator(&context, &spec, source.get());
    EXPECT_EQ(Run(generator), "Ann|Cy");
    CText statement;
    generator.GetStatementText(statement);
    EXPECT_NE(std::strstr(statement.GetText(), "c1.id in (1, 3)"), nullptr) << statement.GetText();
    // The context keeps the statement that was run, and it must be the same text as the generator
    // reports.
    EXPECT_EQ(context.currentSql, statement.GetText());
}

// Values that a request's meta tags produce are written without quotes only as plain numbers: anything
// else becomes a quoted text and cannot change what the statement does.
TEST_P(SQLGeneratorDatabaseTest, ExpandedValuesCannotChangeTheStatement) {
    struct Case {
        Criterion criterion;
        const char* tag;
        const char* rows;
    };
    // "1 OR 1=1" is no plain number, so it is compared as one quoted text and matches no id. The
    // list "'Ann','Cy') OR (1=1" is cut at its comma: the first item is Ann, and the rest becomes
    // a single text that names nobody. The last case shows that a well-formed list still finds
    // both.
    const Case cases[] = {
        {{"", "iseq", "id", "customers", "<@ARG id>", "false", "false", "false"}, "2", "Bob"},
        {{"", "iseq", "id", "customers", "<@ARG id>", "false", "false", "false"}, "1 OR 1=1", ""},
        {{"", "iseq", "name", "customers", "<@ARG id>", "false", "false", "false"}, "x' OR 'a'='a", ""},
        {{"", "isin", "name", "customers", "<@ARG id>", "false", "false", "false"},
         "'Ann','Cy') OR (1=1",
         "Ann"},
        {{"", "isin", "name", "customers", "<@ARG id>", "false", "false", "false"}, "'Ann','Cy'", "Ann|Cy"},
    };
    for (const Case& c : cases) {
        GeneratorContext context;
        context.tags["<@ARG id>"] = c.tag;
        TSearchSpecification spec;
        SearchCustomers(spec, false);
        AddCriterion(spec, c.criterion);
        AddOrder(spec, "name", "customers", "true");
        TODBCSelectGenerator generator(&context, &spec, source.get());
        generator.Prepare();
        // The status isn't checked by itself, because the databases differ: comparing an INTEGER
        // column with a text that is no number gives no rows in SQLite but an error in PostgreSQL.
        // Both leave rows empty, which is what the case expects.
        const int16_t status = generator.Execute();
        std::string rows;
        if (status == 0) {
            FetchTarget target(*source);
            rows = DataRows(generator.FetchResultsInto(target.Get()));
        }
        EXPECT_EQ(rows, c.rows) << c.tag << " (status " << status << ")";
    }
}

// The tag expands to nothing, so the criterion drops out. Without the refusal the statement would
// be a DELETE without WHERE and would empty the table. The error must be recorded in the context
// and the four orders must still be there.
TEST_P(SQLGeneratorDatabaseTest, DeleteWhoseCriteriaCameOutEmptyIsRefused) {
    GeneratorContext context;
    context.tags["<@ARG id>"] = "";
    TDeleteSpecification remove;
    AddTable(remove, "orders");
    ListColumns(remove);
    AddCriterion(remove, {"", "iseq", "cust_id", "", "<@ARG id>", "false", "false", "false"});
    TSQLDeleteGenerator remover(&context, &remove, source.get());
    Run(remover, -101);
    EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-101});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM orders"), "4");

    // A Delete that never had criteria is a different matter: it runs and removes the four rows.
    TDeleteSpecification all;
    AddTable(all, "orders");
    TSQLDeleteGenerator everything(&context, &all, source.get());
    Run(everything);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM orders"), "0") << "an action without criteria runs as made";
}

// A site that writes 1,5 for one and a half: its visitors' numbers reach the database as numbers, and a
// value that is no number in that form changes nothing.
TEST_P(SQLGeneratorDatabaseTest, DecimalCommaNumbersAreInsertedAndFound) {
    // SetUp doesn't know this table, so the test drops a leftover one itself.
    ASSERT_EQ(source->Execute("DROP TABLE IF EXISTS prices"), 0);
    ASSERT_EQ(source->Execute("CREATE TABLE prices (id INTEGER, price DECIMAL(8,2))"), 0);
    auto describe = [](TSearchSpecification& spec) {
        AddTable(spec, "prices");
        AddColumnInfo(spec, "prices", "id", FourCC("long"));
        AddColumnInfo(spec, "prices", "price", FourCC("deci"));
    };
    // With "," as decimal and "." as thousands character, 1,5 means 1.5 and 1.234,25 means
    // 1234.25. The third price isn't a number in that form, so its insert is refused with -101.
    for (const auto& [id, price, status] : {std::tuple{"1", "1,5", 0}, std::tuple{"2", "1.234,25", 0},
                                            std::tuple{"3", "1,5); DELETE FROM prices; --", -101}}) {
        GeneratorContext context;
        context.decimalChar = ",";
        context.thousandsChar = ".";
        context.tags["<@ARG id>"] = id;
        context.tags["<@ARG price>"] = price;
        TInsertSpecification insert;
        describe(insert);
        AddValue(insert, {"id", "<@ARG id>", "false", "false"});
        AddValue(insert, {"price", "<@ARG price>", "false", "false"});
        TSQLInsertGenerator inserter(&context, &insert, source.get());
        Run(inserter, static_cast<int16_t>(status));
    }
    // A comma lost on the way (15) or a cut fraction (1) would fall outside the range. That the
    // first two rows are still found also shows that the third price deleted nothing.
    EXPECT_EQ(Rows("SELECT id FROM prices WHERE price > 1.4 AND price < 1.6"), "1");
    EXPECT_EQ(Rows("SELECT id FROM prices WHERE price > 1234.2 AND price < 1234.3"), "2");

    GeneratorContext context;
    context.decimalChar = ",";
    context.tags["<@ARG price>"] = "1,5";
    TSearchSpecification search;
    describe(search);
    AddSelect(search, "id", "prices");
    AddCriterion(search, {"", "iseq", "price", "prices", "<@ARG price>", "false", "false", "false"});
    TODBCSelectGenerator searcher(&context, &search, source.get());
    EXPECT_EQ(Run(searcher), "1");
}

// The label becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Databases, SQLGeneratorDatabaseTest,
                         ::testing::Values(SQLiteDatabase(), PostgresDatabase()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
