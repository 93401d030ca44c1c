// The Search Builder document's searches and delete, built from its page models, and run end to end on
// SQLite and PostgreSQL with a request whose arguments the test gives.

#include "BuilderTestSupport.h"
#include "browser/DataSourceInfo.h"
#include "builders/SearchBuilder.h"
#include "datasources/GeneratorTestSupport.h"
#include "datasources/OdbcTestDatabases.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "foundation/TextArray.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"

namespace {

// A CText can hold a null pointer, and building a std::string from null is undefined, so null
// reads as the empty string here. The comparisons below therefore can't tell an unset text from an
// empty one.
std::string Text(const CText& text) {
    return text.GetText() != nullptr ? text.GetText() : "";
}

// Fixture for the tests that look only at the specifications, with no database behind them. The
// three page models all work on Orders: the search form asks for Customer, the record list shows
// Customer and the detail page shows OrderID. Each test changes one of these models and builds the
// specification again.
class SearchBuilderTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        // The final true makes OrderID the key of Orders, and Notes has no key. The difference
        // matters to the delete test, which must be refused for Notes and accepted for Orders.
        catalog.AddTable("dbo", "Orders", {{"OrderID", "long", 0, true}, {"Customer", "vcha", 30}});
        catalog.AddTable("", "Notes", {{"Text", "vcha", 30}});
        builder.OnNewDocument();
        builder.searchInfo.SetTables({"Orders"});
        Add(builder.searchInfo, Column("Orders", "Customer", "vcha", 30));
        builder.recordsInfo.SetTables({"Orders"});
        Add(builder.recordsInfo, Column("Orders", "Customer", "vcha", 30));
        builder.detailsInfo.SetTables({"Orders"});
        Add(builder.detailsInfo, Column("Orders", "OrderID", "long"));
    }
    std::string MaxMatches(const TSearchSpecification& spec) {
        CText text;
        spec.GetMaxMatches(text);
        return Text(text);
    }
    std::string StartRow(const TSearchSpecification& spec) {
        CText text;
        spec.GetStartRow(text);
        return Text(text);
    }

    TestCatalog catalog;
    TestSnippets snippets;
    // The builder is given the address of snippets, so snippets must stay declared above it:
    // members are constructed in order of declaration and destroyed in reverse.
    TSearchBuilder builder{&snippets};
};

TEST_F(SearchBuilderTest, NewBuilderHasFindAndResetValues) {
    // This has to be an ASSERT, because the lines below index the vector and must not run if a
    // button is absent.
    ASSERT_EQ(builder.searchInfo.buttons.size(), 2u);
    EXPECT_EQ(builder.searchInfo.buttons[0]->caption, "Find");
    EXPECT_EQ(builder.searchInfo.buttons[0]->label, "&Find:");
    EXPECT_EQ(builder.searchInfo.buttons[0]->type, 2);
    EXPECT_EQ(builder.searchInfo.buttons[1]->caption, "Reset Values");
    EXPECT_EQ(builder.searchInfo.buttons[1]->type, 1);
    EXPECT_EQ(builder.recordsInfo.maximumRows, 100);
}

TEST_F(SearchBuilderTest, MaximumRowsAndStartRowOfTheListSearch) {
    // Zero rows gives an empty maximum, a negative number gives "1", and a positive one is passed
    // on as it is. The start row argument appears only in the last case, where 7 rows meet
    // multiplePages 1; with 0 or -5 rows the paging flag has no effect.
    const struct {
        int32_t rows;
        int32_t multiplePages;
        const char* maximum;
        const char* startRow;
    } cases[] = {{0, 1, "", ""}, {-5, 1, "1", ""}, {7, 0, "7", ""}, {7, 1, "7", "<@ARG _start>"}};
    for (const auto& each : cases) {
        builder.recordsInfo.maximumRows = each.rows;
        builder.recordsInfo.multiplePages = each.multiplePages;
        // The specification is made anew in each round because the row settings are read from the
        // page model when it is built.
        auto list = builder.MakeListSearchSpec("RecordList", nullptr);
        EXPECT_EQ(MaxMatches(*list), each.maximum) << each.rows;
        EXPECT_EQ(StartRow(*list), each.startRow) << each.rows << each.multiplePages;
        // The total is requested exactly when there is a start row. The expected value is derived
        // from the first character of startRow, which is the terminator for an empty string.
        EXPECT_EQ(list->GetTotalRows(), *each.startRow != '\0' ? 1 : 0);
    }
    auto list = builder.MakeListSearchSpec("RecordList", nullptr);
    EXPECT_EQ(Text(list->Name()), "RecordList");
    CTextArray tables;
    list->GetTables(tables);
    ASSERT_EQ(tables.GetCount(), 1u);
    EXPECT_EQ(Text(*tables.GetAt(0)), "dbo.Orders");
    tables.DeleteAll();
    CText html;
    list->GetResultsHtml(html);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test; the
    // rest of the page is left unchecked.
    EXPECT_EQ(Text(html).rfind("[6408]\r", 0), 0u) << "the record list";
    list->GetNoResultsHtml(html);
    EXPECT_EQ(Text(html), "[6403]");
    // Customer is in both the search form and the record list yet counts once. OrderID is not a
    // column of the list; it joins as the key that the links to the detail need.
    EXPECT_EQ(list->ColumnInfo().GetCount(), 2u) << "Customer once, OrderID";
}

TEST_F(SearchBuilderTest, WithoutRecordListTheListSearchShowsTheDetail) {
    // With no list to show, the search goes straight to the detail: it selects the detail's
    // OrderID alone and is limited to one row.
    builder.recordsInfo.columns.Clear();
    auto list = builder.MakeListSearchSpec("RecordList", nullptr);
    EXPECT_EQ(MaxMatches(*list), "1");
    CSearchColumnArray selected;
    list->GetSelectColumns(selected);
    ASSERT_EQ(selected.GetCount(), 1u);
    EXPECT_STREQ(selected.ElementAt(0)->column, "OrderID");
    CText html;
    list->GetResultsHtml(html);
    EXPECT_EQ(Text(html).rfind("[6405]\r<@ROWS>\r", 0), 0u) << "the detail page";

    auto detail = builder.MakeDetailSearchSpec("RecordDetail", nullptr);
    CCriteriaArray criteria;
    detail->GetCriteria(criteria);
    ASSERT_EQ(criteria.GetCount(), 1u);
    // Without a list there are no links to carry a key, so the detail search takes its condition
    // from the search form's own argument. The next test shows the usual case, Orders_uid1.
    EXPECT_STREQ(criteria.ElementAt(0)->value, "<@ARG Customer>") << "the search form's criteria";
}

TEST_F(SearchBuilderTest, DetailSearchReadsTheKeysOfTheListsLinks) {
    auto detail = builder.MakeDetailSearchSpec("RecordDetail", nullptr);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(MaxMatches(*detail), "1");
    CCriteriaArray criteria;
    detail->GetCriteria(criteria);
    ASSERT_EQ(criteria.GetCount(), 1u);
    // Orders has a single key column, so there is one criterion, and its argument is named after
    // the table with _uid1 added.
    EXPECT_STREQ(criteria.ElementAt(0)->value, "<@ARG Orders_uid1>");

    builder.detailsInfo.columns.Clear();
    // A detail page without columns yields a null specification, so callers must check the result
    // before using it.
    EXPECT_EQ(builder.MakeDetailSearchSpec("RecordDetail", nullptr), nullptr);
}

// The steps build on each other: each one meets the condition that stopped the step before, so
// every null result has just one new cause, until the flag, the table and its key are all present.
TEST_F(SearchBuilderTest, DeleteNeedsTheFlagATableAndItsKeys) {
    EXPECT_EQ(builder.MakeDeleteSpec("Delete"), nullptr) << "not allowed";
    builder.detailsInfo.allowDelete = 1;
    EXPECT_EQ(builder.MakeDeleteSpec("Delete"), nullptr) << "no table";
    builder.detailsInfo.deleteTable = QStringLiteral("Notes");
    EXPECT_EQ(builder.MakeDeleteSpec("Delete"), nullptr) << "a table without keys would lose every row";
    builder.detailsInfo.deleteTable = QStringLiteral("Orders");
    auto remove = builder.MakeDeleteSpec("Delete");
    ASSERT_NE(remove, nullptr);
    CTextArray tables;
    remove->GetTables(tables);
    ASSERT_EQ(tables.GetCount(), 1u);
    // The model holds the bare name Orders; the owner dbo comes from the catalog entry.
    EXPECT_EQ(Text(*tables.GetAt(0)), "dbo.Orders");
    tables.DeleteAll();
    EXPECT_EQ(remove->GetCommit(), 1);
    CCriteriaArray criteria;
    remove->GetCriteria(criteria);
    ASSERT_EQ(criteria.GetCount(), 1u);
    EXPECT_STREQ(criteria.ElementAt(0)->value, "<@ARG Orders_uid1>");
}

// ---- end to end ----

const char* const kCustomerRows[] = {
    "INSERT INTO %1customers VALUES (1,'Amsel Bakery','Lyon','orders@amsel.example','2019-03-14')",
    "INSERT INTO %1customers VALUES (2,'Birchwood Books','Leeds','shop@birchwood.example','2020-07-01')",
    "INSERT INTO %1customers VALUES (3,'Cobalt Cycles','Porto','hello@cobalt.example','2018-11-23')",
    "INSERT INTO %1customers VALUES (4,'Dune Coffee','Tunis','buy@dune.example','2021-01-09')",
    "INSERT INTO %1customers VALUES (5,'Blue Fjord','Bergen','team@fjord.example','2022-02-17')",
};

// The sample's customers, in a SQLite database of the test's own or in a PostgreSQL schema of the
// builders' tests (other suites use the same cluster at the same time).
class SearchBuilderDatabaseTest : public IsolatedUserTest,
                                  public ::testing::WithParamInterface<OdbcDatabase> {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        // GTEST_FAIL returns from SetUp before a source is opened, and the test body is then not
        // run. An absent PostgreSQL thus counts as a failure, not as a skipped test.
        if (GetParam().dsn == std::string("VessaPostgres") && EnvironmentValue("VESSA_PG_HOST").empty())
            GTEST_FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        source = OpenDataSource(GetParam());
        ASSERT_TRUE(source->IsConnected());
        const bool postgres = GetParam().dsn == std::string("VessaPostgres");
        owner = postgres ? "builders" : "";
        // The prefix takes the place of %1 in the statements, giving "builders.customers" on
        // PostgreSQL and plain "customers" on SQLite.
        const QString prefix = postgres ? QStringLiteral("builders.") : QString();
        if (postgres) Run("CREATE SCHEMA IF NOT EXISTS builders");
        // TearDown leaves the table in place, so a PostgreSQL schema may still hold the one from
        // an earlier run, and CREATE TABLE would then fail.
        Run(QStringLiteral("DROP TABLE IF EXISTS %1customers").arg(prefix));
        Run(QStringLiteral(
                "CREATE TABLE %1customers (customer_id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, "
                "city VARCHAR(40), email VARCHAR(80), since DATE)")
                .arg(prefix));
        for (const char* row : kCustomerRows) Run(QString::fromLatin1(row).arg(prefix));
        // This must come last, since it reads the columns of the table just created.
        LoadCatalog();
    }
    void TearDown() override {
        // source is still null when SetUp stopped early, and TearDown runs even then.
        if (source) source->DisconnectCounted(1);
        IsolatedUserTest::TearDown();
    }
    void Run(const QString& statement) {
        // A failed ASSERT leaves only Run, so the caller carries on with its next statement; the
        // test is still marked as failed.
        ASSERT_EQ(source->Execute(statement.toUtf8().constData()), 0) << statement.toStdString();
    }
    // The table as the data-source browser reads it from the catalog.
    void LoadCatalog() {
        CDSPref descriptor;
        descriptor.HostType = FourCC("odbc");
        descriptor.HostName = descriptor.Name = GetParam().dsn;
        descriptor.UID = QString::fromStdString(GetParam().user);
        descriptor.PWD = QString::fromStdString(GetParam().password);
        CDataSourceInfo access(descriptor);
        ASSERT_EQ(access.Open(), 0);
        auto table = std::make_unique<CTableInfo>();
        // LoadColumns receives nothing but this object, so the owner and name that identify the
        // table must be set beforehand. SetUp has to assign owner before calling LoadCatalog.
        table->SetOwner(owner);
        table->SetName("customers");
        ASSERT_EQ(access.LoadColumns(table.get()), 0);
        access.Close();
        catalog.tables.push_back(std::move(table));
    }
    // The name must be a column of the table that LoadCatalog put into the catalog. EXPECT is used
    // because ASSERT can't appear in a function that returns a value.
    const CColumnInfo& CatalogColumn(const char* name) {
        const CColumnInfo* column = FindCurrentColumn("customers", name);
        EXPECT_NE(column, nullptr) << name;
        return *column;
    }
    // Runs a generator in its required order, Prepare, Execute, then fetch, and flattens the
    // result: commas between cells, bars between rows, as in "2,Birchwood Books,Leeds|5,Blue
    // Fjord,Bergen". A null cell becomes empty text, and a statement that returns no rows gives
    // "".
    std::string Rows(IQueryGenerator& generator) {
        generator.Prepare();
        EXPECT_EQ(generator.Execute(), 0);
        if (!generator.ReturnsRows()) return "";
        FetchTarget target(*source);
        const Array* rows = generator.FetchResultsInto(target.Get());
        std::string text;
        // Rows and columns are counted from 1, so the loops run up to and including the count.
        for (uint32_t row = 1; rows != nullptr && row <= rows->GetRows(); ++row) {
            if (row > 1) text += "|";
            for (uint32_t column = 1; column <= rows->GetColumns(); ++column) {
                const char* data = rows->GetCellData(int32_t(row), int32_t(column));
                text += (column > 1 ? "," : "") +
                        (data != nullptr ? std::string(data, rows->GetCellLength(row, column)) : "");
            }
        }
        return text;
    }

    QString owner;
    TestCatalog catalog;
    std::unique_ptr<TODBCDataSource> source;
};

TEST_P(SearchBuilderDatabaseTest, GeneratedSearchesFindTheirCustomersAndTheDeleteItsRecord) {
    // The rest depends on the browser having recognised the key: the links' argument
    // customers_uid1 and the delete both come from it.
    ASSERT_TRUE(CatalogColumn("customer_id").IsPrimaryKey());
    TestSnippets snippets;
    TSearchBuilder builder(&snippets);
    builder.OnNewDocument();
    builder.searchInfo.SetTables({"customers"});
    // The number passed to AddColumn is the key under which the column is stored; columnOrder and
    // GetColumn refer to it by that number.
    builder.searchInfo.AddColumn(std::make_unique<TColumnInfo>(CatalogColumn("name")), 1);
    builder.searchInfo.columnOrder.LoadKeys({1});
    builder.recordsInfo.SetTables({"customers"});
    builder.recordsInfo.AddColumn(std::make_unique<TColumnInfo>(CatalogColumn("name")), 1);
    builder.recordsInfo.AddColumn(std::make_unique<TColumnInfo>(CatalogColumn("city")), 2);
    builder.recordsInfo.columnOrder.LoadKeys({1, 2});
    builder.recordsInfo.sortColumns.Set(1,
                                        std::make_unique<TSortColumn>(builder.recordsInfo.GetColumn(1), 1));
    builder.recordsInfo.sortOrder.LoadKeys({1});
    builder.detailsInfo.SetTables({"customers"});
    builder.detailsInfo.AddColumn(std::make_unique<TColumnInfo>(CatalogColumn("name")), 1);
    builder.detailsInfo.AddColumn(std::make_unique<TColumnInfo>(CatalogColumn("email")), 2);
    builder.detailsInfo.columnOrder.LoadKeys({1, 2});
    builder.detailsInfo.allowDelete = 1;
    builder.detailsInfo.deleteTable = QStringLiteral("customers");

    GeneratorContext context;
    // The context supplies the value for a tag in the specification. "B" finds Birchwood Books and
    // Blue Fjord but not Amsel Bakery, so the name is matched from its start, not anywhere within
    // it.
    context.tags["<@ARG name>"] = "B";
    auto list = builder.MakeListSearchSpec("RecordList", nullptr);
    TODBCSelectGenerator listing(&context, list.get(), source.get());
    EXPECT_EQ(Rows(listing), "2,Birchwood Books,Leeds|5,Blue Fjord,Bergen")
        << "the key first, then the list's columns";

    // This plays the part of the link from the list. Cobalt Cycles doesn't begin with B, so
    // finding it shows that the detail goes by the key and ignores the name argument still in the
    // context.
    context.tags["<@ARG customers_uid1>"] = "3";
    auto detail = builder.MakeDetailSearchSpec("RecordDetail", nullptr);
    TODBCSelectGenerator showing(&context, detail.get(), source.get());
    EXPECT_EQ(Rows(showing), "3,Cobalt Cycles,hello@cobalt.example");

    auto remove = builder.MakeDeleteSpec("Delete");
    ASSERT_NE(remove, nullptr);
    TSQLDeleteGenerator deleting(&context, remove.get(), source.get());
    // Rows is called only to prepare and execute the delete and to check that it succeeds; its
    // text is not needed.
    Rows(deleting);
    const std::string left =
        Query(*source, ("SELECT customer_id FROM " + std::string(owner.isEmpty() ? "" : "builders.") +
                        "customers ORDER BY customer_id")
                           .c_str());
    // Query puts the column's name before the values, and customer 3 alone is gone.
    EXPECT_EQ(left, "customer_id|1|2|4|5");

    // A record shown without its key (a NULL key part comes back empty) names no row: the detail shows
    // nothing and the delete is refused instead of removing what the remaining key parts match.
    context.tags["<@ARG customers_uid1>"] = "";
    // The same specifications serve again with new generators: a specification holds the tag, and
    // the context holds its current value.
    TODBCSelectGenerator showingNothing(&context, detail.get(), source.get());
    EXPECT_EQ(Rows(showingNothing), "");
    TSQLDeleteGenerator deletingNothing(&context, remove.get(), source.get());
    // Rows can't be used here, because it expects Execute to return 0.
    deletingNothing.Prepare();
    EXPECT_EQ(deletingNothing.Execute(), DataSourceStatus::General);
    // A count: the detail search left its window of one row on the connection.
    EXPECT_EQ(Query(*source, ("SELECT COUNT(*) AS n FROM " + std::string(owner.isEmpty() ? "" : "builders.") +
                              "customers")
                                 .c_str()),
              "n|4");
}

// Each test runs once per database, and the label becomes the end of its name. The labels must
// therefore differ and contain only characters that GoogleTest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Databases, SearchBuilderDatabaseTest,
                         ::testing::Values(SQLiteDatabase(), PostgresDatabase()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
