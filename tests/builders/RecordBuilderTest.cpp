// The New Record Builder document's Insert and response actions, from its form and the current catalog,
// and the Insert run end to end on SQLite and PostgreSQL with a request whose arguments the test gives.

#include "BuilderTestSupport.h"
#include "BuiltPageEngine.h"
#include "builders/RecordBuilderDocument.h"
#include "datasources/GeneratorTestSupport.h"
#include "datasources/OdbcTestDatabases.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "foundation/TextArray.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"

namespace {

// Checks how a form's columns become an Insert action and a response action. The first fixture
// fills a document and a catalog by hand and reads the generated specifications back: values,
// quoting, SQL action names, and whether the response is plain results or a search by key. The
// second runs the generated Insert on real databases, with a GeneratorContext whose tags map plays
// the part of the request. In both, MakeSqlActionNames comes first, because the Insert and the
// response must refer to the SQL actions by the same names.
std::string Text(const CText& text) {
    return text.GetText() != nullptr ? std::string(text.GetText(), text.GetCharacterCount()) : "";
}

// With the default fixedKind of -1 the column stays one the visitor fills in; a kind of 0 or more
// makes it a fixed column with the given value. The returned reference stays good while the column
// is in the form, because the form holds pointers and its growth does not move the column itself.
// The table is set to customers, so a test on another table has to rename it afterwards.
CNRFormColumnInfo& AddColumn(CFormInfo& form, const char* name, const char* type, int16_t fixedKind = -1,
                             const char* fixedValue = "") {
    auto column = std::make_unique<CNRFormColumnInfo>();
    column->SetColumnName(name);
    column->SetTypeCode(static_cast<int32_t>(Code(type)));
    column->SetQualifiedName("customers");
    if (fixedKind >= 0) {
        column->userEnters = 0;
        column->fixedValueKind = fixedKind;
        column->fixedValue = fixedValue;
    }
    form.columns.push_back(std::move(column));
    return *form.columns.back();
}

class RecordBuilderTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        // The catalog's table has five columns and the form below only four: total is left out, so
        // that a response can ask for a column the form lacks. The form names the table without
        // its dbo qualifier, and the lookup still has to find it.
        catalog.AddTable("dbo", "customers",
                         {{"customer_id", "long", 0, true},
                          {"name", "vcha", 60},
                          {"since", "date"},
                          {"ip", "vcha", 20},
                          {"total", "mone"}});
        // The key comes from an SQL action that runs before the Insert, so later actions read it
        // as the result of customer_id_SQL and not as a form argument.
        AddColumn(document.form, "customer_id", "long", kSqlStatement,
                  "SELECT MAX(customer_id)+1 FROM customers");
        AddColumn(document.form, "name", "vcha");
        AddColumn(document.form, "since", "date", kCurrentDate);
        AddColumn(document.form, "ip", "vcha", kClientIpAddress);
    }
    // The prefix shows which kind of action was chosen, so one string comparison covers both the
    // choice and the rewritten HTML. A response that is not a search specification counts as
    // results.
    std::string Response(const char* html) {
        document.form.responseHtml = html;
        auto response = document.MakeResponseSpec("InsertResponse", document.MakeSqlActionNames());
        CText text;
        response->GetResultsHtml(text);
        return (dynamic_cast<TSearchSpecification*>(response.get()) != nullptr ? "search:" : "results:") +
               Text(text);
    }

    TestCatalog catalog;
    TestSnippets snippets;
    // The document is given the address of snippets, so it is declared after it and destroyed
    // before it.
    CRecordBuilderDocument document{&snippets};
};

TEST_F(RecordBuilderTest, TableOfTheFirstColumn) {
    EXPECT_EQ(document.GetTableName(), "customers");
    ASSERT_NE(document.GetTableColumns(), nullptr);
    // Adding the qualifier changes the name the document reports, but the same catalog table is
    // found with and without it.
    document.form.columns.front()->SetQualifier("dbo");
    EXPECT_EQ(document.GetTableName(), "dbo.customers");
    EXPECT_EQ(document.GetTableColumns(), catalog.tables.front().get());
    document.form.columns.front()->SetQualifiedName("missing");
    EXPECT_EQ(document.GetTableColumns(), nullptr);
    // An empty form has no first column to take the table from: the name is empty and the lookup
    // gives null, as for a table the catalog lacks.
    document.form.columns.clear();
    EXPECT_EQ(document.GetTableName(), "");
    EXPECT_EQ(document.GetTableColumns(), nullptr);
}

TEST_F(RecordBuilderTest, ResponseIsResultsWhenTheRequestCarriesItsColumns) {
    // Cuts the closing bracket off the tag and puts the encoding in before a new one, so a tag
    // <@T> becomes <@T ENCODING=HTML>.
    const QString ip = FixedValueMetaTag(kClientIpAddress).chopped(1) + " ENCODING=HTML>";
    // Column tags are rewritten only if the request can supply them all. COL counts from 1: 2 is
    // name, a form argument, and 1 is customer_id, an SQL action's result, whose own URL encoding
    // is kept. A tag without an encoding gets HTML. The date column since, the numbers 0 and 9,
    // the non-number x, COLS, and total, which is not on the form, each turn the response into a
    // search with its HTML unchanged.
    const struct {
        const char* html;
        std::string expected;
    } cases[] = {
        {"<B><@COLUMN \"name\"></B>", "results:<B><@ARG name ENCODING=HTML></B>"},
        {"<@COLUMN customers.NAME>,<@COLUMN \"customers.ip\">",
         "results:<@ARG name ENCODING=HTML>," + Bytes(ip)},
        {"<@COL 2> <@COL 1 ENCODING=URL>",
         "results:<@ARG name ENCODING=HTML> <@ACTIONRESULT customer_id_SQL 1 ENCODING=URL>"},
        {"<@COLUMN since>", "search:<@COLUMN since>"},
        {"<@COL 0>", "search:<@COL 0>"},
        {"<@COL 9>", "search:<@COL 9>"},
        {"<@COL x>", "search:<@COL x>"},
        {"<@COLS>", "search:<@COLS>"},
        {"<@COLUMN total>", "search:<@COLUMN total>"},
        {"no tags", "results:no tags"},
    };
    for (const auto& each : cases) EXPECT_EQ(Response(each.html), each.expected) << each.html;

    // Without a catalog entry for the table no search can be made, so the same HTML that gave a
    // search above now stays results, with its tag untouched.
    document.form.columns.front()->SetQualifiedName("missing");
    EXPECT_EQ(Response("<@COLUMN since>"), "results:<@COLUMN since>") << "a table the catalog lacks";
}

// The response page as the engine shows it after a visitor posted the form: each value appears as its
// column tag would show it, HTML-encoded unless the tag asks for another encoding, and never as markup.
TEST_F(RecordBuilderTest, ResponseShowsThePostedValuesEncodedAsTheirColumns) {
    // Holds both HTML markup and a tag of the engine's own language, so the test sees whether a
    // posted value is taken for either.
    const std::string posted = "<script>alert(1)</script><@CGIPARAM METHOD>";
    // Only the angle brackets change. The tag inside the value appears as text and is not replaced
    // by the request method.
    const std::string shown = "&lt;script&gt;alert(1)&lt;/script&gt;&lt;@CGIPARAM METHOD&gt;";
    // The HTML and METAHTML encodings give the same text for this value. With URL encoding the
    // brackets, slash, space and the at sign become percent codes, for example %3C for the opening
    // bracket.
    const struct {
        const char* html;
        std::string expected;
    } cases[] = {
        {"<B><@COLUMN \"name\"></B>", "<B>" + shown + "</B>"},
        {"<@COL 2 ENCODING=\"HTML\">|<@COLUMN customers.ip>", shown + "|&quot;&gt;&lt;i&gt;"},
        {"<@COLUMN name ENCODING=METAHTML>", shown},
        {"<@COLUMN name ENCODING=URL>", "%3Cscript%3Ealert%281%29%3C%2Fscript%3E%3C%40CGIPARAM%20METHOD%3E"},
    };
    BuiltPageEngine engine;
    for (const auto& each : cases) {
        auto request = engine.Request("POST", {}, {{"name", posted}});
        // A value starting with a quote and a bracket would end an attribute and its tag if it
        // were shown as it is; the second case expects all of it as entities.
        request->SetRequestValue(17, "\"><i>");  // the client's address, as the host reports it
        document.form.responseHtml = each.html;
        CText page;
        document.MakeResponseSpec("InsertResponse", document.MakeSqlActionNames())->GetResultsHtml(page);
        EXPECT_EQ(BuiltPageEngine::Expand(*request, page), each.expected) << each.html;
    }
}

TEST_F(RecordBuilderTest, KeysKnownUnlessMissingOrAnSqlExpression) {
    // An SQL expression is evaluated inside the Insert itself, so the request does not learn the
    // key it produced. An SQL statement runs as its own action and leaves a result to read. With
    // userEnters at 1 the kind no longer counts, which is why the same expression kind then gives
    // a known key.
    const struct {
        int16_t kind;
        int32_t userEnters;
        bool known;
    } cases[] = {{kSqlStatement, 0, true},
                 {kValueEntered, 0, true},
                 {kSqlExpression, 0, false},
                 {kSqlExpression, 1, true},
                 {kCurrentDate, 0, true}};
    // Refers to the form's first column, which the erase after the loop destroys; it must not be
    // used past that point.
    CNRFormColumnInfo& key = *document.form.columns.front();
    for (const auto& each : cases) {
        key.fixedValueKind = each.kind;
        key.userEnters = each.userEnters;
        EXPECT_EQ(document.PrimaryKeysKnown(), each.known) << each.kind << each.userEnters;
    }
    document.form.columns.erase(document.form.columns.begin());
    EXPECT_FALSE(document.PrimaryKeysKnown()) << "the key is not on the form";
    // The key flag goes and customer_id comes back to the form, so the only reason left for the
    // false answer is that the table has no key.
    catalog.tables.front()->Columns().front()->SetPrimaryKey(false);
    AddColumn(document.form, "customer_id", "long");
    EXPECT_FALSE(document.PrimaryKeysKnown()) << "a table without a key";
}

TEST_F(RecordBuilderTest, ResponseSearchReadsTheRecordByItsKey) {
    document.form.responseHtml = "<@COLUMN since>";
    // The list runs parallel to the form's columns. The key is the first column and the only
    // criterion, so a single name is enough here.
    auto response = document.MakeResponseSpec("InsertResponse", {"Next_SQL"});
    auto* search = dynamic_cast<TSearchSpecification*>(response.get());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(Text(search->Name()), "InsertResponse");
    CTextArray tables;
    search->GetTables(tables);
    ASSERT_EQ(tables.GetCount(), 1u);
    // The qualified name comes from the catalog entry; the form's own column says only customers.
    EXPECT_EQ(Text(*tables.GetAt(0)), "dbo.customers");
    tables.DeleteAll();
    CCriteriaArray criteria;
    search->GetCriteria(criteria);
    ASSERT_EQ(criteria.GetCount(), 1u);
    const CriterionRecord& key = *criteria.ElementAt(0);
    EXPECT_STREQ(key.conjunction, "and ");
    EXPECT_STREQ(key.operatorCode, "iseq");
    EXPECT_STREQ(key.column, "customer_id");
    EXPECT_STREQ(key.table, "dbo.customers");
    EXPECT_STREQ(key.value, "<@ACTIONRESULT Next_SQL 1>") << "the SQL action's name as given";
    EXPECT_STREQ(key.includeIfEmpty, "true") << "an empty key finds nothing, not any record";
    EXPECT_STREQ(key.quoteValue, "false");
    CSearchColumnArray selected;
    search->GetSelectColumns(selected);
    // The search selects the table's five columns, not just the four on the form, so that total
    // can be shown too.
    EXPECT_EQ(selected.GetCount(), 5u);
    EXPECT_EQ(search->ColumnInfo().GetCount(), 5u);
    CText maximum;
    search->GetMaxMatches(maximum);
    EXPECT_EQ(Text(maximum), "1");
}

TEST_F(RecordBuilderTest, InsertValuesFieldNamesAndQuotes) {
    // Leaving out the space turns this column's field name into name, which is already taken, so
    // it becomes name_1. In the Insert the column name itself keeps the space and is put in
    // quotes.
    CNRFormColumnInfo& again = AddColumn(document.form, "na me", "vcha");
    again.fixedValueKind = kSqlExpression;  // left from an earlier setting: the visitor's text stays quoted
    AddColumn(document.form, "total", "mone", kSqlExpression, "1+1");
    // The name column a second time, now with a fixed value. It adds a value of its own, so there
    // are seven values, but no new column record: the distinct columns are customer_id, name,
    // since, ip, na me and total, six in all.
    AddColumn(document.form, "name", "vcha", kValueEntered, "fixed");
    auto insert = document.MakeInsertSpec("Insert", document.MakeSqlActionNames());
    CValueArray values;
    insert->GetValues(values);
    // The SQL action's number and the SQL expression go in unquoted; what the visitor typed, the
    // fixed text, the date and the address are quoted. The order is that of the form's columns.
    const struct {
        const char* column;
        std::string value;
        const char* quote;
    } expected[] = {{"customer_id", "<@ACTIONRESULT customer_id_SQL 1>", "false"},
                    {"name", "<@ARG name>", "true"},
                    {"since", Bytes(FixedValueMetaTag(kCurrentDate)), "true"},
                    {"ip", Bytes(FixedValueMetaTag(kClientIpAddress)), "true"},
                    {"\"na me\"", "<@ARG name_1>", "true"},
                    {"total", "1+1", "false"},
                    {"name", "fixed", "true"}};
    ASSERT_EQ(values.GetCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ValueRecord& record = *values.ElementAt(uint32_t(i));
        EXPECT_STREQ(record.column, expected[i].column) << i;
        EXPECT_EQ(std::string(record.value), expected[i].value) << i;
        EXPECT_STREQ(record.nullIfEmpty, "false") << i;
        EXPECT_STREQ(record.quoteValue, expected[i].quote) << i;
    }
    EXPECT_EQ(insert->GetCommit(), 1);
    EXPECT_EQ(insert->ColumnInfo().GetCount(), 6u) << "one record per column of the table";
    // FieldNames has an entry for fixed columns too, so index 4 is the fifth column of the form.
    EXPECT_EQ(document.form.FieldNames()[4], "name_1") << "the form's field of that column";
}

TEST_F(RecordBuilderTest, SqlActionNamesFromLongAndRepeatedColumnNames) {
    document.form.columns.clear();
    const QString forty = QString("a").repeated(40);
    AddColumn(document.form, "name", "vcha");
    AddColumn(document.form, forty.toUtf8().constData(), "vcha", kSqlStatement);
    AddColumn(document.form, (forty + "b").toUtf8().constData(), "vcha", kSqlStatement);
    AddColumn(document.form, "x y", "vcha", kSqlStatement);
    AddColumn(document.form, "x-y", "vcha", kSqlStatement);
    const QString base = QString("a").repeated(27);
    // The names are cut to 31 characters with their suffix: 27 letters and _SQL, or 26 letters and
    // _SQL1 when a number is needed to tell two apart. The columns x y and x-y both reduce to xy,
    // so the second also gets a 1. The first entry is empty because the visitor fills that column
    // in, and it keeps the list in step with the columns.
    EXPECT_EQ(document.MakeSqlActionNames(),
              QStringList({"", base + "_SQL", base.left(26) + "_SQL1", "xy_SQL", "xy_SQL1"}));
}

// ---- end to end ----

class RecordBuilderDatabaseTest : public IsolatedUserTest,
                                  public ::testing::WithParamInterface<OdbcDatabase> {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        // Checked before opening the source, so that a missing server is reported by its cause.
        // The failure leaves SetUp here, the test body is skipped and TearDown still runs.
        if (GetParam().dsn == std::string("VessaPostgres") && EnvironmentValue("VESSA_PG_HOST").empty())
            GTEST_FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        source = OpenDataSource(GetParam());
        ASSERT_TRUE(source->IsConnected());
        postgres = GetParam().dsn == std::string("VessaPostgres");
        // PostgreSQL gets a schema of its own and SQLite none, so statements put this prefix
        // before the table name.
        prefix = postgres ? "record_builder." : "";
        if (postgres) Run("CREATE SCHEMA IF NOT EXISTS record_builder");
        Run("DROP TABLE IF EXISTS " + prefix + "customers");
        Run("CREATE TABLE " + prefix +
            "customers (customer_id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, city VARCHAR(40), "
            "email VARCHAR(80), since DATE)");
        // Describes by hand the table just created. The generated Insert takes its column types
        // from here, so the two have to change together.
        catalog.AddTable(postgres ? "record_builder" : "", "customers",
                         {{"customer_id", "long", 0, true},
                          {"name", "vcha", 60},
                          {"city", "vcha", 40},
                          {"email", "vcha", 80},
                          {"since", "date"}});
    }
    void TearDown() override {
        // The pointer is still null if SetUp failed before the source was opened.
        if (source) source->DisconnectCounted(1);
        IsolatedUserTest::TearDown();
    }
    // A failed assertion leaves only this function; the caller goes on with its next statement.
    void Run(const std::string& statement) { ASSERT_EQ(source->Execute(statement.c_str()), 0) << statement; }

    bool postgres = false;
    std::string prefix;
    TestCatalog catalog;
    std::unique_ptr<TODBCDataSource> source;
};

TEST_P(RecordBuilderDatabaseTest, GeneratedInsertAddsExactlyTheFormsRecord) {
    TestSnippets snippets;
    CRecordBuilderDocument document(&snippets);
    AddColumn(document.form, "customer_id", "long");
    AddColumn(document.form, "name", "vcha");
    AddColumn(document.form, "city", "vcha", kValueEntered, "Oslo");
    AddColumn(document.form, "email", "vcha", kSqlStatement, "SELECT 'x'");
    AddColumn(document.form, "since", "date", kSqlExpression, "CURRENT_DATE");
    const QStringList sqlNames = document.MakeSqlActionNames();
    auto insert = document.MakeInsertSpec("Insert", sqlNames);

    GeneratorContext context;
    // The keys must match the tags in the generated Insert character for character, such as the
    // email_SQL name with its row number 1.
    context.tags["<@ARG customer_id>"] = "7";
    context.tags["<@ARG name>"] = "O'Brien Tools";  // a quote in a visitor's text stays inside the value
    context.tags["<@ACTIONRESULT email_SQL 1>"] = "sales@obrien.example";
    TSQLInsertGenerator inserting(&context, insert.get(), source.get());
    inserting.Prepare();
    EXPECT_EQ(inserting.Execute(), 0);
    // Query gives the column names and then the rows as text, with commas between cells and a bar
    // before each row.
    EXPECT_EQ(Query(*source, ("SELECT customer_id, name, city, email FROM " + prefix + "customers").c_str()),
              "customer_id,name,city,email|7,O'Brien Tools,Oslo,sales@obrien.example");
    // The date depends on the day of the run, so only its presence is counted.
    EXPECT_EQ(
        Query(*source, ("SELECT COUNT(*) AS n FROM " + prefix + "customers WHERE since IS NOT NULL").c_str()),
        "n|1")
        << "the SQL expression went in bare";
}

TEST_P(RecordBuilderDatabaseTest, ResponseToAnInsertWithAnEmptyKeyShowsNoOtherRecord) {
    // Without this row the table could have no other record to show by mistake, and the last check
    // would prove nothing.
    Run("INSERT INTO " + prefix + "customers (customer_id, name, city) VALUES (100, 'Amsel Bakery', 'Lyon')");
    TestSnippets snippets;
    CRecordBuilderDocument document(&snippets);
    AddColumn(document.form, "customer_id", "long");  // entered, not required
    AddColumn(document.form, "name", "vcha");
    document.form.responseHtml = "<@COLUMN city>";  // a column the request does not carry
    const QStringList sqlNames = document.MakeSqlActionNames();
    GeneratorContext context;
    context.tags["<@ARG customer_id>"] = "";
    context.tags["<@ARG name>"] = "Eve";
    auto insert = document.MakeInsertSpec("Insert", sqlNames);
    TSQLInsertGenerator inserting(&context, insert.get(), source.get());
    inserting.Prepare();
    // SQLite gives the row a key of its own; PostgreSQL refuses the null key. Either way the response
    // shows no other record.
    EXPECT_EQ(inserting.Execute() == 0, !postgres);
    // SQLite now holds both rows, PostgreSQL only the one inserted by hand.
    EXPECT_EQ(Query(*source, ("SELECT name FROM " + prefix + "customers ORDER BY name").c_str()),
              postgres ? "name|Amsel Bakery" : "name|Amsel Bakery|Eve");

    auto response = document.MakeResponseSpec("InsertResponse", sqlNames);
    auto* search = dynamic_cast<TSearchSpecification*>(response.get());
    ASSERT_NE(search, nullptr);
    // The search runs on the same context, where the key argument is empty. Its key condition must
    // stay in the statement: if an empty value dropped it, the search would be free to return the
    // Amsel row.
    TODBCSelectGenerator finding(&context, search, source.get());
    finding.Prepare();
    ASSERT_EQ(finding.Execute(), 0);
    FetchTarget target(*source);
    const Array* rows = finding.FetchResultsInto(target.Get());
    // No result array and an array without rows both mean that nothing was found.
    EXPECT_TRUE(rows == nullptr || rows->GetRows() == 0) << target.Cells();
}

TEST_P(RecordBuilderDatabaseTest, SqlStatementColumnsReachTheInsertByTheirActionNames) {
    // Two 40-character column names whose first 27 characters agree: their SQL actions' names differ
    // from the field names and from each other.
    const std::string first(40, 'a'), second = std::string(39, 'a') + "b";
    Run("DROP TABLE IF EXISTS " + prefix + "long_names");
    Run("CREATE TABLE " + prefix + "long_names (id INTEGER PRIMARY KEY, " + first + " VARCHAR(20), " +
        second + " VARCHAR(20))");
    catalog.AddTable(postgres ? "record_builder" : "", "long_names",
                     {{"id", "long", 0, true}, {first.c_str(), "vcha", 20}, {second.c_str(), "vcha", 20}});
    TestSnippets snippets;
    CRecordBuilderDocument document(&snippets);
    AddColumn(document.form, "id", "long");
    AddColumn(document.form, first.c_str(), "vcha", kSqlStatement, "SELECT 'one' AS v");
    AddColumn(document.form, second.c_str(), "vcha", kSqlStatement, "SELECT 'two' AS v");
    // AddColumn put these columns in customers; the document looks up its table by this name, so
    // they are moved to the table created above.
    for (const auto& column : document.form.columns) column->SetQualifiedName("long_names");
    const QStringList sqlNames = document.MakeSqlActionNames();
    ASSERT_NE(sqlNames[1], sqlNames[2]);

    // The request carries what each SQL action returned, under that action's name.
    GeneratorContext context;
    context.tags["<@ARG id>"] = "1";
    // Starts at 1 because id is typed in by the visitor and has no SQL action.
    for (size_t i = 1; i < document.form.columns.size(); ++i) {
        // The answer looks like v|one, so the text after the last bar is the value.
        const std::string answer = Query(*source, document.form.columns[i]->fixedValue.toUtf8().constData());
        context.tags["<@ACTIONRESULT " + sqlNames[qsizetype(i)].toStdString() + " 1>"] =
            answer.substr(answer.rfind('|') + 1);
    }
    auto insert = document.MakeInsertSpec("Insert", sqlNames);
    TSQLInsertGenerator inserting(&context, insert.get(), source.get());
    inserting.Prepare();
    EXPECT_EQ(inserting.Execute(), 0);
    // Short aliases keep the 40-character names out of the expected heading. The values one and
    // two in this order show that neither column received the other's result.
    EXPECT_EQ(
        Query(*source,
              ("SELECT id, " + first + " AS f, " + second + " AS s FROM " + prefix + "long_names").c_str()),
        "id,f,s|1,one,two");
}

// The suite runs once for each of the two databases, and the label becomes part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Databases, RecordBuilderDatabaseTest,
                         ::testing::Values(SQLiteDatabase(), PostgresDatabase()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
