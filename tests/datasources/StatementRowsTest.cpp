// The Search, Insert, Update and Delete statements of one request change or read exactly the rows their
// action and request name, on real databases: SQLite, PostgreSQL reading backslashes both ways and the
// Oracle stand-in. Values bound for a statement never reach another one, a refused key change undoes no
// other work, and names and values from the request stay data.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "OdbcTestDatabases.h"
#include "StandInSupport.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "datasources/oci/OCIDataSource.h"

namespace {

constexpr const char* kRowsTable = "stmt_parts";

// The request: each tag the test defines becomes its value byte for byte (a value may hold a NUL byte or
// the tag's own text).
class RowsContext : public GeneratorContext {
  public:
    std::vector<std::pair<std::string, std::string>> arguments;
    void ExpandMetaTags(CText& text, int32_t, uint8_t, uint8_t, int32_t, uint8_t) override {
        std::string bytes(text.GetText() ? text.GetText() : "", text.GetCharacterCount());
        for (const auto& [tag, value] : arguments) {
            std::string expanded;
            for (size_t at = 0;;) {
                const size_t found = bytes.find(tag, at);
                expanded += bytes.substr(at, found - at);
                if (found == std::string::npos) break;
                expanded += value;
                at = found + tag.size();
            }
            bytes = expanded;
        }
        text.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
};

struct RowsDatabase {
    const char* label;
    bool oracle;
    OdbcDatabase odbc;
    bool standardStrings;
};

std::string RowsLabel(const testing::TestParamInfo<RowsDatabase>& info) {
    return info.param.label;
}

void PrintTo(const RowsDatabase& database, std::ostream* out) {
    *out << database.label;
}

class StatementRowsTest : public ::testing::TestWithParam<RowsDatabase> {
  protected:
    void SetUp() override {
        source = Open();
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(source->IsConnected());
        ResetTable();
    }
    void TearDown() override {
        if (source) source->DisconnectCounted(1);
        source.reset();
    }

    std::unique_ptr<TDataSource> Open() {
        if (!GetParam().oracle) return OpenWithStringsSetting(GetParam().odbc, GetParam().standardStrings);
        if (!standIns) standIns.emplace();
        auto oracle = std::make_unique<TOCIDataSource>(nullptr, "ORCL", nullptr);
        oracle->SetLogin(CText("scott"), CText("tiger"));
        EXPECT_EQ(oracle->ConnectWithRetries(0, 0), 0);
        return oracle;
    }
    void Execute(const std::string& statement) {
        ASSERT_EQ(source->Execute(statement.c_str()), 0) << statement;
    }
    // bolt 1, nut 2, pin 3, twin 4, twin 5.
    void ResetTable() {
        if (GetParam().oracle) {
            if (!created)
                Execute(std::string("CREATE TABLE ") + kRowsTable + " (name VARCHAR2(20), num NUMBER(10))");
            Execute(std::string("DELETE FROM ") + kRowsTable);
        } else {
            Execute(std::string("DROP TABLE IF EXISTS ") + kRowsTable);
            Execute(std::string("CREATE TABLE ") + kRowsTable + " (name VARCHAR(20), num INTEGER)");
        }
        created = true;
        for (const char* row : {"'bolt', 1", "'nut', 2", "'pin', 3", "'twin', 4", "'twin', 5"})
            Execute(std::string("INSERT INTO ") + kRowsTable + " VALUES (" + row + ")");
        if (GetParam().oracle) Execute("COMMIT");
    }
    // The table's rows as "name num", in num order, joined by ",".
    std::string Names() {
        const std::string statement = std::string("SELECT name, num FROM ") + kRowsTable + " ORDER BY num";
        EXPECT_EQ(source->Execute(statement.c_str()), 0);
        FetchTarget target(*source);
        source->FetchAll();
        std::string names;
        for (uint32_t row = 1; row <= target.Get()->GetRows(); ++row)
            names += (row > 1 ? "," : "") + target.Cell(static_cast<int32_t>(row), 1) + " " +
                     target.Cell(static_cast<int32_t>(row), 2);
        return names;
    }

    // An action on the table whose column list names both columns (num only when listed).
    template <typename Specification>
    static void OnTable(Specification& spec, bool listNum = true) {
        AddTable(spec, kRowsTable);
        AddColumnInfo(spec, kRowsTable, "name", FourCC("vcha"));
        if (listNum) AddColumnInfo(spec, kRowsTable, "num", FourCC("long"));
    }

    std::unique_ptr<TDataSource> source;
    std::optional<StandInFolder> standIns;
    bool created = false;
};

// One statement of a case: its action with the criteria, run for the request or only prepared.
enum class RowsAction { Search, Update, Delete, Insert };

struct RowsStatement {
    RowsAction action;
    std::vector<Criterion> criteria;
    const char* maxMatches = "";
    bool listNum = true;
    const char* updatedNum = "7";  // an Update's value of num
};

// The executor of a statement, its specification kept alive beside it.
struct BuiltStatement {
    std::unique_ptr<TSearchSpecification> spec;
    std::unique_ptr<IQueryGenerator> generator;
};

BuiltStatement BuildStatement(const RowsStatement& statement, TRequestContext* context, TDataSource* source) {
    BuiltStatement built;
    switch (statement.action) {
        case RowsAction::Search:
            built.spec = std::make_unique<TSearchSpecification>();
            break;
        case RowsAction::Update: {
            auto update = std::make_unique<TUpdateSpecification>();
            AddValue(*update, {"num", statement.updatedNum});
            built.spec = std::move(update);
            break;
        }
        case RowsAction::Delete:
            built.spec = std::make_unique<TDeleteSpecification>();
            break;
        case RowsAction::Insert: {
            auto insert = std::make_unique<TInsertSpecification>();
            AddValue(*insert, {"name", "new"});
            for (const Criterion& value : statement.criteria) AddValue(*insert, {value.column, value.value});
            built.spec = std::move(insert);
            break;
        }
    }
    TSearchSpecification& spec = *built.spec;
    AddTable(spec, kRowsTable);
    AddColumnInfo(spec, kRowsTable, "name", FourCC("vcha"));
    if (statement.listNum) AddColumnInfo(spec, kRowsTable, "num", FourCC("long"));
    if (statement.action != RowsAction::Insert)
        for (const Criterion& c : statement.criteria) AddCriterion(spec, c);
    const CText maximum(statement.maxMatches);
    spec.SetMaxMatches(&maximum);
    switch (statement.action) {
        case RowsAction::Search:
            AddSelect(spec, "name", kRowsTable);
            built.generator = std::make_unique<TODBCSelectGenerator>(context, &spec, source);
            break;
        case RowsAction::Update:
            built.generator = std::make_unique<TSQLUpdateGenerator>(
                context, static_cast<TUpdateSpecification*>(&spec), source);
            break;
        case RowsAction::Delete:
            built.generator = std::make_unique<TSQLDeleteGenerator>(
                context, static_cast<TDeleteSpecification*>(&spec), source);
            break;
        case RowsAction::Insert:
            built.generator = std::make_unique<TSQLInsertGenerator>(
                context, static_cast<TInsertSpecification*>(&spec), source);
            break;
    }
    return built;
}

int16_t RunStatement(const RowsStatement& statement, RowsContext& context, TDataSource& source) {
    BuiltStatement built = BuildStatement(statement, &context, &source);
    built.generator->Prepare();
    return built.generator->Execute();
}

const Criterion kNameIsArgument{"", "iseq", "name", "", "<@ARG n>"};

// A statement refused (or never run) after binding the request's "bolt" leaves nothing bound: the next
// statement on the data source deletes the row its own value names.
TEST_P(StatementRowsTest, RefusedOrUnrunStatementLeavesNoBoundValueToTheNext) {
    const Criterion numberBelowV{"and ", "lthn", "num", "", "<@ARG v>"};
    const Criterion nameIsNul{"and ", "iseq", "name", "", "<@ARG z>"};
    const Criterion keyName{"", "iseq", "name", "", "<@ARG n>", kKeyCriterionMark};
    const Criterion emptyKey{"and ", "iseq", "num", "", "<@ARG e>", kKeyCriterionMark};
    const struct {
        const char* label;
        RowsStatement refused;
        bool runs;
    } cases[] = {
        {"Search, no number", {RowsAction::Search, {kNameIsArgument, numberBelowV}}, true},
        {"Update, no number", {RowsAction::Update, {kNameIsArgument, numberBelowV}}, true},
        {"Delete, no number", {RowsAction::Delete, {kNameIsArgument, numberBelowV}}, true},
        {"Delete, NUL byte", {RowsAction::Delete, {kNameIsArgument, nameIsNul}}, true},
        {"Search, Max Matches", {RowsAction::Search, {kNameIsArgument}, "<@ARG v>"}, true},
        {"Update, empty key", {RowsAction::Update, {keyName, emptyKey}}, true},
        {"Delete, empty key", {RowsAction::Delete, {keyName, emptyKey}}, true},
        {"Delete, prepared only", {RowsAction::Delete, {kNameIsArgument}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ResetTable();
        RowsContext context;
        context.arguments = {{"<@ARG n>", "bolt"},
                             {"<@ARG v>", "abc"},
                             {"<@ARG z>", std::string("a\0b", 3)},
                             {"<@ARG e>", ""},
                             {"<@ARG next>", "nut"}};
        {
            BuiltStatement refused = BuildStatement(c.refused, &context, source.get());
            refused.generator->Prepare();
            if (c.runs) {
                EXPECT_EQ(refused.generator->Execute(), DataSourceStatus::General);
            }
        }
        const RowsStatement next{RowsAction::Delete, {{"", "iseq", "name", "", "<@ARG next>"}}};
        EXPECT_EQ(RunStatement(next, context, *source), 0);
        EXPECT_EQ(Names(), "bolt 1,pin 3,twin 4,twin 5");
    }
}

// A key change that names two rows is not made, and what the open transaction did before stays: in the
// request's own transaction, and on the connection another data source of the same login shares.
TEST_P(StatementRowsTest, KeyChangeOfTwoRowsUndoesNoOtherWork) {
    const Criterion keyTwin{"", "iseq", "name", "", "twin", kKeyCriterionMark};
    const Criterion keyNut{"", "iseq", "name", "", "nut", kKeyCriterionMark};
    const struct {
        const char* label;
        RowsStatement keyed;
        bool shared;  // the insert is another data source's, on the same pooled connection
        int16_t status;
        const char* rows;
    } cases[] = {
        {"Delete of two",
         {RowsAction::Delete, {keyTwin}},
         false,
         -101,
         "bolt 1,nut 2,pin 3,twin 4,twin 5,new 9"},
        {"Update of two",
         {RowsAction::Update, {keyTwin}},
         false,
         -101,
         "bolt 1,nut 2,pin 3,twin 4,twin 5,new 9"},
        {"Delete of one", {RowsAction::Delete, {keyNut}}, false, 0, "bolt 1,pin 3,twin 4,twin 5,new 9"},
        {"Delete of two, shared",
         {RowsAction::Delete, {keyTwin}},
         true,
         -101,
         "bolt 1,nut 2,pin 3,twin 4,twin 5,new 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each data source of the Oracle stand-in has a logon of its own.
        if (c.shared && GetParam().oracle) continue;
        ResetTable();
        std::unique_ptr<TDataSource> other = c.shared ? Open() : nullptr;
        TDataSource& inserting = c.shared ? *other : *source;
        inserting.OpenTransactionState(0, 1);  // rollback on error off
        inserting.BeginTransaction();
        RowsContext context;
        EXPECT_EQ(
            inserting.Execute((std::string("INSERT INTO ") + kRowsTable + " VALUES ('new', 9)").c_str()), 0);
        EXPECT_EQ(RunStatement(c.keyed, context, *source), c.status);
        EXPECT_EQ(context.ErrorNumbers().empty(), c.status == 0);
        inserting.EndTransaction(true);
        if (other) other->DisconnectCounted(1);
        EXPECT_EQ(Names(), c.rows);
    }
}

// A request's value that reads the same as the stored tag text is still the request's: no number where a
// number goes, so the statement is refused and no row changes.
TEST_P(StatementRowsTest, RequestValueSpelledAsItsTagIsTheRequests) {
    const struct {
        const char* label;
        RowsStatement statement;
    } cases[] = {
        {"Delete", {RowsAction::Delete, {{"", "lthn", "num", "", "<@ARG v>"}}}},
        {"Update", {RowsAction::Update, {{"", "iseq", "name", "", "bolt"}}, "", true, "<@ARG v>"}},
        {"Insert", {RowsAction::Insert, {{"", "", "num", "", "<@ARG v>"}}}},
        {"Search, Max Matches", {RowsAction::Search, {}, "<@ARG v>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ResetTable();
        RowsContext context;
        context.arguments = {{"<@ARG v>", "<@ARG v>"}};
        EXPECT_EQ(RunStatement(c.statement, context, *source), DataSourceStatus::General);
        EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-101});
        EXPECT_EQ(Names(), "bolt 1,nut 2,pin 3,twin 4,twin 5");
    }
}

// A column name from the request is a plain name of one of the action's columns, or the statement is
// refused: never a dollar quote, a quoted name SQLite reads as a text, another column or nothing at all.
TEST_P(StatementRowsTest, RequestColumnNamesAreTheActionsColumnsOrRefused) {
    const struct {
        const char* column;
        const char* value;
        int16_t status;
        const char* rows;  // after a Delete
    } cases[] = {
        {"$$", "$$ IS NULL OR 1=1) --", -101, ""},
        {"$a$", "$a$ IS NULL OR 1=1) --", -101, ""},
        {"\"nam\"", "nam", -101, ""},
        {"current_user", "scott", -101, ""},
        {"", "4", -101, ""},
        {"num", "4", 0, "bolt 1,nut 2,pin 3,twin 5"},
        {"stmt_parts.num", "4", 0, "bolt 1,nut 2,pin 3,twin 5"},
    };
    for (const RowsAction action : {RowsAction::Delete, RowsAction::Update, RowsAction::Search}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(action)) + " " + c.column);
            ResetTable();
            RowsContext context;
            context.arguments = {{"<@ARG c>", c.column}, {"<@ARG v>", c.value}};
            const RowsStatement statement{
                action, {{"", "iseq", "name", "", "twin"}, {"and ", "iseq", "<@ARG c>", "", "<@ARG v>"}}};
            EXPECT_EQ(RunStatement(statement, context, *source), c.status);
            const std::string unchanged = "bolt 1,nut 2,pin 3,twin 4,twin 5";
            if (action == RowsAction::Delete && c.status == 0)
                EXPECT_EQ(Names(), c.rows);
            else if (action == RowsAction::Update && c.status == 0)
                EXPECT_EQ(Names(), "bolt 1,nut 2,pin 3,twin 5,twin 7");
            else
                EXPECT_EQ(Names(), unchanged);
        }
    }
}

// A range comparison of a request's value with a column the action gives no type takes a number; a
// developer's number against a count is compared as a number.
TEST_P(StatementRowsTest, RangeComparisonWithAnUntypedColumnTakesANumber) {
    const struct {
        const char* value;
        int16_t status;
        const char* rows;
    } cases[] = {
        {"abc", -101, "bolt 1,nut 2,pin 3,twin 4,twin 5"},
        {"3", 0, "pin 3,twin 4,twin 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ResetTable();
        RowsContext context;
        context.arguments = {{"<@ARG v>", c.value}};
        const RowsStatement statement{RowsAction::Delete, {{"", "lthn", "num", "", "<@ARG v>"}}, "", false};
        EXPECT_EQ(RunStatement(statement, context, *source), c.status);
        EXPECT_EQ(Names(), c.rows);
    }
}

TEST_P(StatementRowsTest, HavingACountBelowANumberKeepsOnlyTheSmallerGroups) {
    const struct {
        const char* value;
        const char* argument;
        int16_t status;
        const char* groups;
    } cases[] = {
        {"2", "", 0, "bolt,nut,pin"},
        {"<@ARG v>", "2", 0, "bolt,nut,pin"},
        {"<@ARG v>", "abc", -101, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.argument);
        RowsContext context;
        context.arguments = {{"<@ARG v>", c.argument}};
        TSearchSpecification spec;
        OnTable(spec);
        AddSelect(spec, "name", kRowsTable);
        CColumnReferenceArray groups;
        GroupByRecord group{};
        Put(group.column, "name");
        groups.Add(group);
        spec.SetGroupBy(&groups);
        CCriteriaArray having;
        having.Add(MakeCriterion({"", "lthn", "COUNT(*)", "", c.value}));
        spec.SetHaving(&having);
        AddOrder(spec, "name", kRowsTable, "true");
        TODBCSelectGenerator generator(&context, &spec, source.get());
        generator.Prepare();
        EXPECT_EQ(generator.Execute(), c.status);
        if (c.status != 0) continue;
        FetchTarget target(*source);
        const Array* rows = generator.FetchResultsInto(target.Get());
        std::string names;
        for (uint32_t row = 1; row <= rows->GetRows(); ++row)
            names += (row > 1 ? "," : "") + target.Cell(static_cast<int32_t>(row), 1);
        EXPECT_EQ(names, c.groups);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, StatementRowsTest,
                         ::testing::Values(RowsDatabase{"SQLite", false, SQLiteDatabase(), true},
                                           RowsDatabase{"PostgreSQL", false, PostgresDatabase(), true},
                                           RowsDatabase{"PostgreSQLEscapes", false, PostgresDatabase(),
                                                        false},
                                           RowsDatabase{"OracleStandIn", true, {}, true}),
                         RowsLabel);

}  // namespace
