// The SQL generators for a request of the real engine on its default configuration, against real SQLite
// and PostgreSQL databases: what a visitor's arguments can and cannot make the statements do.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EngineTestHost.h"
#include "datasources/GeneratorTestSupport.h"
#include "datasources/OdbcTestDatabases.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "model/specs/DirectDbmsSpecification.h"

namespace {

constexpr uint32_t kLeftOuter = FourCC(" *= ");

class GeneratorEngineRequestTest : public EngineTest, public testing::WithParamInterface<OdbcDatabase> {
  protected:
    void SetUp() override {
        if (GetParam().dsn == std::string("VessaPostgres") && EnvironmentValue("VESSA_PG_HOST").empty())
            FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        EngineTest::SetUp();
        source = OpenDataSource(GetParam(), true, request.get());
        ASSERT_TRUE(source->IsConnected());
        // Tables of names of their own: other suites make an "items" table in the same databases meanwhile.
        for (const char* statement :
             {"DROP TABLE IF EXISTS items_g", "DROP TABLE IF EXISTS makers_g",
              "DROP TABLE IF EXISTS stores_g",
              "CREATE TABLE items_g (id INTEGER, name VARCHAR(20), price DECIMAL(8,2))",
              "INSERT INTO items_g VALUES (1, 'bolt', 1.5)", "INSERT INTO items_g VALUES (2, 'nut', 15)",
              "CREATE TABLE makers_g (id INTEGER, item_id INTEGER)", "INSERT INTO makers_g VALUES (7, 1)",
              "CREATE TABLE stores_g (id INTEGER, item_id INTEGER)", "INSERT INTO stores_g VALUES (8, 2)"})
            ASSERT_EQ(source->Execute(statement), 0) << statement;
        request->ClearErrors();
    }
    void TearDown() override {
        if (source) source->DisconnectCounted(1);
        source.reset();
        EngineTest::TearDown();
    }
    // A new request, as of the next visitor, with its own connection.
    void NextRequest() {
        source->DisconnectCounted(1);
        source.reset();
        request = NewRequest();
        source = OpenDataSource(GetParam(), true, request.get());
    }

    // The visitor's arguments of the request.
    void Arguments(std::initializer_list<std::pair<const char*, const char*>> arguments) {
        for (const auto& [name, value] : arguments) request->AddSearchArgument(name, value);
    }
    static void ListItemColumns(TSearchSpecification& spec) {
        AddTable(spec, "items_g");
        AddColumnInfo(spec, "items_g", "id", FourCC("long"));
        AddColumnInfo(spec, "items_g", "name", FourCC("vcha"));
        AddColumnInfo(spec, "items_g", "price", FourCC("deci"));
    }
    // Runs the executor as the engine does: its status, and the rows a search returns.
    std::string Run(IQueryGenerator& generator, int16_t& status) {
        generator.Prepare();
        status = generator.Execute();
        if (status != 0 || !generator.ReturnsRows()) return "";
        FetchTarget target(*source);
        const Array* rows = generator.FetchResultsInto(target.Get());
        std::string text;
        for (uint32_t row = 1; row <= rows->GetRows(); ++row)
            for (uint32_t column = 1; column <= rows->GetColumns(); ++column) {
                text += row > 1 && column == 1 ? "|" : column > 1 ? "," : "";
                text += target.Cell(static_cast<int32_t>(row), static_cast<int32_t>(column));
            }
        return text;
    }
    std::string Rows(const char* statement) {
        request->ClearErrors();
        return Query(*source, statement);
    }
    // The detail texts of the request's errors, joined by "|".
    std::string ErrorDetails() const {
        std::string details;
        for (const TErrorRecord& record : request->GetErrors())
            details += (details.empty() ? "" : "|") + std::string(record.detail);
        return details;
    }

    std::unique_ptr<TODBCDataSource> source;
};

// An unconfigured database decimal character is the point: no number loses it on the way to the database.
TEST_P(GeneratorEngineRequestTest, DecimalNumbersKeepTheirPoint) {
    Arguments({{"price", "9.99"}, {"wanted", "1.5"}});
    TInsertSpecification insert;
    ListItemColumns(insert);
    AddValue(insert, {"id", "3", "false", "false"});
    AddValue(insert, {"name", "washer"});
    AddValue(insert, {"price", "<@ARG price>", "false", "false"});
    TSQLInsertGenerator inserter(request.get(), &insert, source.get());
    int16_t status = 0;
    Run(inserter, status);
    EXPECT_EQ(status, 0) << ErrorDetails();
    EXPECT_EQ(Rows("SELECT id, price FROM items_g WHERE id = 3"), "id,price|3,9.99");

    TSearchSpecification search;
    ListItemColumns(search);
    AddSelect(search, "name", "items_g");
    AddCriterion(search, {"", "iseq", "price", "items_g", "<@ARG wanted>", "false", "false", "false"});
    TODBCSelectGenerator searcher(request.get(), &search, source.get());
    EXPECT_EQ(Run(searcher, status), "bolt");
    EXPECT_EQ(status, 0) << ErrorDetails();
}

// A Direct DBMS statement's request values stay inside their literal whether the server reads a backslash
// as a character or as an escape (PostgreSQL with standard_conforming_strings off): only the named row changes.
TEST_P(GeneratorEngineRequestTest, DirectDbmsValuesStayInsideTheirLiteral) {
    const bool postgres = GetParam().dsn == std::string("VessaPostgres");
    for (const bool standardStrings : {true, false}) {
        if (!standardStrings && !postgres) continue;
        for (const std::string value : {"\\'||current_user||'", "\\", "O'Hara\\"}) {
            SCOPED_TRACE(value + (standardStrings ? "" : " (escapes)"));
            NextRequest();
            if (!standardStrings) {
                ASSERT_EQ(source->Execute("SET standard_conforming_strings = off"), 0);
            }
            Arguments({{"v", value.c_str()}});
            TCustomSpecification custom;
            CText sql("UPDATE items_g SET name = '<@ARG v>' WHERE id = 2");
            custom.SetSql(&sql);
            TSQLCustomGenerator direct(request.get(), &custom, source.get());
            int16_t status = 0;
            Run(direct, status);
            EXPECT_EQ(status, 0) << ErrorDetails();
            EXPECT_EQ(Rows("SELECT id, name FROM items_g ORDER BY id"), "id,name|1,bolt|2," + value);
        }
    }
}

// A number tag's value holding a NUL byte is no number: read up to the NUL, the statement would lose the rest
// of its condition and delete another row.
TEST_P(GeneratorEngineRequestTest, NumberHoldingANulByteChangesNoRow) {
    CText value;
    value.Assign("1\0", 2);
    request->AddSearchArgument(CText("p"), value);
    TCustomSpecification custom;
    CText sql("DELETE FROM items_g WHERE id = <@DSNUM \"<@ARG p>\"> AND name = 'nut'");
    custom.SetSql(&sql);
    TSQLCustomGenerator direct(request.get(), &custom, source.get());
    int16_t status = 0;
    Run(direct, status);
    EXPECT_EQ(status, -101);
    EXPECT_EQ(Rows("SELECT id, name FROM items_g ORDER BY id"), "id,name|1,bolt|2,nut");
}

// A column name that expansion produced reaches the statement only when it is a plain name of one of the
// action's columns (a quoted name is refused: SQLite reads one it does not know as a text); anything else
// fails the action with an error naming it, and no row is read or changed.
TEST_P(GeneratorEngineRequestTest, ExpandedColumnNamesAreNamesOrTheActionFails) {
    struct Case {
        const char* column;
        const char* rows;  // the search's rows, or "refused"
    };
    const Case cases[] = {
        {"name", "bolt"},
        {"items_g.name", "bolt"},
        {"\"name\"", "refused"},
        {"name OR 1=1 OR name", "refused"},
        {"name='x' OR name", "refused"},
        {"\"name\" OR \"x\"", "refused"},
        {"name--", "refused"},
        {"(name)", "refused"},
        {"name;DROP TABLE items_g", "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        NextRequest();
        Arguments({{"column", c.column}});
        TSearchSpecification search;
        ListItemColumns(search);
        AddSelect(search, "name", "items_g");
        AddCriterion(search, {"", "iseq", "<@ARG column>", "", "bolt"});
        TODBCSelectGenerator searcher(request.get(), &search, source.get());
        int16_t status = 0;
        const std::string rows = Run(searcher, status);
        if (std::string(c.rows) == "refused") {
            EXPECT_EQ(status, -101);
            EXPECT_EQ(rows, "");
            EXPECT_NE(ErrorDetails().find(c.column), std::string::npos) << ErrorDetails();
            CText statement;
            searcher.GetStatementText(statement);
            EXPECT_TRUE(statement.IsEmpty());
        } else {
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(status, 0) << ErrorDetails();
        }
    }
}

// The same holds where a column name stands in the select list, the order, a Delete's key, an Insert's and
// an Update's columns.
TEST_P(GeneratorEngineRequestTest, HostileColumnNamesChangeNoRow) {
    Arguments({{"column", "id=id OR id"}});
    TSearchSpecification select;
    ListItemColumns(select);
    AddSelect(select, "<@ARG column>", "");
    TSearchSpecification ordered;
    ListItemColumns(ordered);
    AddSelect(ordered, "name", "items_g");
    AddOrder(ordered, "<@ARG column>", "", "true");
    TDeleteSpecification remove;
    ListItemColumns(remove);
    AddCriterion(remove, {"", "iseq", "<@ARG column>", "", "1", "false", "false", "false"});
    TInsertSpecification insert;
    ListItemColumns(insert);
    AddValue(insert, {"<@ARG column>", "5", "false", "false"});
    TUpdateSpecification update;
    ListItemColumns(update);
    AddValue(update, {"<@ARG column>", "5", "false", "false"});
    AddCriterion(update, {"", "iseq", "id", "", "1", "false", "false", "false"});

    TODBCSelectGenerator selecting(request.get(), &select, source.get());
    TODBCSelectGenerator ordering(request.get(), &ordered, source.get());
    TSQLDeleteGenerator deleting(request.get(), &remove, source.get());
    TSQLInsertGenerator inserting(request.get(), &insert, source.get());
    TSQLUpdateGenerator updating(request.get(), &update, source.get());
    for (IQueryGenerator* generator :
         std::initializer_list<IQueryGenerator*>{&selecting, &ordering, &deleting, &inserting, &updating}) {
        request->ClearErrors();
        int16_t status = 0;
        EXPECT_EQ(Run(*generator, status), "");
        EXPECT_EQ(status, -101);
        EXPECT_NE(ErrorDetails().find("id=id OR id"), std::string::npos) << ErrorDetails();
    }
    EXPECT_EQ(Rows("SELECT id, name FROM items_g ORDER BY id"), "id,name|1,bolt|2,nut");
}

// The cells of an array named in an IN criterion are data: a cell holding a tag is compared as the text it
// is.
TEST_P(GeneratorEngineRequestTest, InCriterionCellsAreNeverExpanded) {
    Arguments({{"secret", "bolt"}});
    std::unique_ptr<Variable> names;
    localStore.GetOrCreateArray(&names, "names", "loc", 2, 1);
    localStore.SetArrayCell(names.get(), 1, 1, "<@ARG secret>", 13);
    localStore.SetArrayCell(names.get(), 2, 1, "nut", 3);
    TSearchSpecification search;
    ListItemColumns(search);
    AddSelect(search, "id", "items_g");
    AddCriterion(search, {"", "isin", "name", "items_g", "<@VAR names>", "false", "false", "true"});
    TODBCSelectGenerator searcher(request.get(), &search, source.get());
    int16_t status = 0;
    EXPECT_EQ(Run(searcher, status), "2");
    EXPECT_EQ(status, 0) << ErrorDetails();
}

// Start row and Max Matches are whole numbers from 1, or the action is refused without running. The
// engine shares one action between requests: no request's values stay in it for the next.
TEST_P(GeneratorEngineRequestTest, FetchWindowTakesWholeNumbersOnly) {
    struct Case {
        const char* maxMatches;
        const char* startRow;
        const char* rows;  // "refused" when the action must not run
    };
    const Case cases[] = {
        {"1", "", "bolt"},
        {" 1 ", "2", "nut"},
        {"", "", "bolt|nut"},
        {"-5", "", "refused"},
        {"1", "", "bolt"},
        {"3000000000", "", "refused"},
        {"1", "", "bolt"},
        {"1", "0", "refused"},
        {"10;DELETE FROM items_g", "", "refused"},
        {"1", "2;DELETE FROM items_g", "refused"},
        {"1 OR 1", "", "refused"},
    };
    TSearchSpecification search;
    ListItemColumns(search);
    AddSelect(search, "name", "items_g");
    AddOrder(search, "id", "items_g", "true");
    const CText maxMatches("<@ARG max>"), startRow("<@ARG start>");
    search.SetMaxMatches(&maxMatches);
    search.SetStartRow(startRow);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maxMatches) + " / " + c.startRow);
        NextRequest();
        Arguments({{"max", c.maxMatches}, {"start", c.startRow}});
        TODBCSelectGenerator searcher(request.get(), &search, source.get());
        int16_t status = 0;
        std::string rows = Run(searcher, status);
        if (std::string(c.rows) == "refused") {
            EXPECT_EQ(status, -101);
            EXPECT_NE(ErrorDetails().find("is not a whole number"), std::string::npos) << ErrorDetails();
        } else {
            EXPECT_EQ(status, 0) << ErrorDetails();
            // The driver counts the skipped rows into its limit; the data source drops them.
            EXPECT_EQ(rows, c.rows);
        }
    }
    EXPECT_EQ(Rows("SELECT COUNT(*) AS n FROM items_g"), "n|2");
}

// An Update or a Delete whose criteria all came out empty would change every row: refused instead.
TEST_P(GeneratorEngineRequestTest, ChangeWhoseCriteriaCameOutEmptyIsRefused) {
    TUpdateSpecification update;
    ListItemColumns(update);
    AddValue(update, {"name", "gone"});
    AddCriterion(update, {"", "iseq", "id", "", "<@ARG id>", "false", "false", "false"});
    TDeleteSpecification remove;
    ListItemColumns(remove);
    AddCriterion(remove, {"", "iseq", "id", "", "<@ARG id>", "false", "false", "false"});
    TSQLUpdateGenerator updating(request.get(), &update, source.get());
    TSQLDeleteGenerator deleting(request.get(), &remove, source.get());
    for (IQueryGenerator* generator : std::initializer_list<IQueryGenerator*>{&updating, &deleting}) {
        request->ClearErrors();
        int16_t status = 0;
        Run(*generator, status);
        EXPECT_EQ(status, -101);
        EXPECT_NE(ErrorDetails().find("every row"), std::string::npos) << ErrorDetails();
    }
    EXPECT_EQ(Rows("SELECT id, name FROM items_g ORDER BY id"), "id,name|1,bolt|2,nut");
}

// A refused outer join reports its error; every table is still listed once and the join is written nowhere.
TEST_P(GeneratorEngineRequestTest, RefusedOuterJoinKeepsEveryTableOnce) {
    // After items_g *= makers_g, a second join of stores_g: one that would hang makers_g below a second
    // preserved table, and one whose operator no outer join has.
    struct Case {
        const char* storesColumn;
        uint32_t operatorCode;
        const char* rightTable;
        const char* rightColumn;
        int32_t error;
    };
    const Case cases[] = {
        {"id", kLeftOuter, "makers_g", "item_id", -701},
        {"item_id", FourCC("lthn"), "items_g", "id", -700},
    };
    for (const Case& c : cases) {
        NextRequest();
        TSearchSpecification search;
        ListItemColumns(search);
        AddTable(search, "makers_g");
        AddTable(search, "stores_g");
        AddSelect(search, "name", "items_g");
        AddJoin(search, "items_g", "id", kLeftOuter, "makers_g", "item_id");
        AddJoin(search, "stores_g", c.storesColumn, c.operatorCode, c.rightTable, c.rightColumn);
        TODBCSelectGenerator searcher(request.get(), &search, source.get());
        int16_t status = 0;
        EXPECT_EQ(Run(searcher, status), "bolt|nut");
        CText statement;
        searcher.GetStatementText(statement);
        const std::string text = Str(statement);
        EXPECT_NE(
            text.find(" FROM {oj items_g i1 LEFT OUTER JOIN makers_g m2 ON (i1.id=m2.item_id)},stores_g s3"),
            std::string::npos)
            << text;
        EXPECT_EQ(text.find("s3."), std::string::npos) << text;
        ASSERT_FALSE(request->GetErrors().empty());
        EXPECT_EQ(request->GetErrors()[0].errorNumber, c.error);
    }
}

// Once a request is stopped, by the host or by a bound of its work, no later action runs: its values
// would be cut. The host's stop also ends a search's fetch at the next row.
TEST_P(GeneratorEngineRequestTest, AStoppedRequestRunsNoFurtherAction) {
    const auto insertThird = [this] {
        TInsertSpecification insert;
        ListItemColumns(insert);
        AddValue(insert, {"id", "3", "false", "false"});
        AddValue(insert, {"name", "<@ARG name>"});
        TSQLInsertGenerator inserter(request.get(), &insert, source.get());
        int16_t status = 0;
        Run(inserter, status);
        return status;
    };
    struct Case {
        const char* how;
        bool hostStops;
        uint64_t workSteps;  // the request's bound of work
    };
    const Case cases[] = {{"the host stops the request", true, RequestLimits().workSteps},
                          {"a page passes the bound of work", false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        NextRequest();
        Arguments({{"name", "washer"}});
        RequestLimits limits;
        limits.workSteps = c.workSteps;
        request->SetLimits(limits);
        request->mustStop = c.hostStops;
        Expand("<@FOR STOP=10>x</@FOR>");
        EXPECT_EQ(insertThird(), kRequestStoppedStatus);
    }
    NextRequest();
    EXPECT_EQ(Rows("SELECT id FROM items_g ORDER BY id"), "id|1|2");

    NextRequest();
    TSearchSpecification search;
    ListItemColumns(search);
    AddSelect(search, "name", "items_g");
    TODBCSelectGenerator searcher(request.get(), &search, source.get());
    searcher.Prepare();
    ASSERT_EQ(searcher.Execute(), 0) << ErrorDetails();
    request->mustStop = true;
    FetchTarget target(*source);
    EXPECT_EQ(searcher.FetchResultsInto(target.Get())->GetRows(), 1u);
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-21}));
}

INSTANTIATE_TEST_SUITE_P(Databases, GeneratorEngineRequestTest,
                         ::testing::Values(SQLiteDatabase(), PostgresDatabase()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
