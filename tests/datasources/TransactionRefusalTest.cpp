// A statement refused before it reaches the database ends its transaction's work as a failed statement
// does, on SQLite, PostgreSQL reading backslashes both ways and the Oracle and DAL stand-ins: with rollback
// on error the work before it is rolled back and nothing after it runs or is committed; without, the work
// before and after it is committed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DatabaseKinds.h"
#include "GeneratorTestSupport.h"
#include "datasources/executors/TransactionGenerator.h"
#include "datasources/generators/ChangeGenerators.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/TransactionSpecifications.h"

namespace {

constexpr const char* kTable = "refusal_parts";

enum class Path { Search, Insert, Update, Delete, Direct };

// A statement of the request that does not run: refused by its executor or its data source, or (as the
// route a refusal takes) failing in the database.
struct Refusal {
    const char* label;
    Path path;
    std::vector<Criterion> criteria;
    const char* value = "";  // an Insert's num, an Update's name
    const char* maxMatches = "";
    const char* sql = "";  // a Direct DBMS statement
};

// The action of a refusal, kept alive beside its executor.
struct BuiltRefusal {
    std::unique_ptr<TQuerySpecification> spec;
    std::unique_ptr<IQueryGenerator> generator;
};

BuiltRefusal Build(const Refusal& refusal, TRequestContext* context, TDataSource* source, DatabaseKind kind) {
    BuiltRefusal built;
    if (refusal.path == Path::Direct) {
        auto custom = std::make_unique<TCustomSpecification>();
        const CText sql(refusal.sql);
        custom->SetSql(&sql);
        built.generator = std::make_unique<TSQLCustomGenerator>(context, custom.get(), source);
        built.spec = std::move(custom);
        return built;
    }
    std::unique_ptr<TSearchSpecification> spec;
    if (refusal.path == Path::Search) spec = std::make_unique<TSearchSpecification>();
    if (refusal.path == Path::Delete) spec = std::make_unique<TDeleteSpecification>();
    if (refusal.path == Path::Update) {
        auto update = std::make_unique<TUpdateSpecification>();
        AddValue(*update, {"name", refusal.value});
        spec = std::move(update);
    }
    if (refusal.path == Path::Insert) {
        auto insert = std::make_unique<TInsertSpecification>();
        AddValue(*insert, {"name", "more"});
        AddValue(*insert, {"num", refusal.value});
        spec = std::move(insert);
    }
    AddTable(*spec, kTable);
    AddColumnInfo(*spec, kTable, "name", FourCC("vcha"));
    AddColumnInfo(*spec, kTable, "num", FourCC("long"));
    AddColumnInfo(*spec, kTable, "made", FourCC("date"));
    for (const Criterion& c : refusal.criteria) AddCriterion(*spec, c);
    const CText maximum(refusal.maxMatches);
    spec->SetMaxMatches(&maximum);
    switch (refusal.path) {
        case Path::Search:
            AddSelect(*spec, "name", kTable);
            built.generator = MakeSearcher(kind, context, *spec, source);
            break;
        case Path::Update:
            built.generator = std::make_unique<TSQLUpdateGenerator>(
                context, static_cast<TUpdateSpecification*>(spec.get()), source);
            break;
        case Path::Delete:
            built.generator = std::make_unique<TSQLDeleteGenerator>(
                context, static_cast<TDeleteSpecification*>(spec.get()), source);
            break;
        default:
            built.generator = std::make_unique<TSQLInsertGenerator>(
                context, static_cast<TInsertSpecification*>(spec.get()), source);
            break;
    }
    built.spec = std::move(spec);
    return built;
}

const Refusal kRefusals[] = {
    {"Delete, no number", Path::Delete, {{"", "lthn", "num", "", "<@ARG v>"}}},
    {"Delete, key naming two rows", Path::Delete, {{"", "iseq", "name", "", "twin", kKeyCriterionMark}}},
    {"Delete, request column", Path::Delete, {{"", "iseq", "<@ARG c>", "", "1"}}},
    {"Delete, no date", Path::Delete, {{"", "iseq", "made", "", "<@ARG d>"}}},
    {"Update, NUL byte", Path::Update, {{"", "iseq", "num", "", "1"}}, "<@ARG z>"},
    {"Update, every criterion empty", Path::Update, {{"", "iseq", "name", "", "<@ARG e>"}}, "none"},
    {"Update, key naming two rows",
     Path::Update,
     {{"", "iseq", "name", "", "twin", kKeyCriterionMark}},
     "one"},
    {"Insert, no number", Path::Insert, {}, "<@ARG v>"},
    {"Search, no number", Path::Search, {{"", "lthn", "num", "", "<@ARG v>"}}},
    {"Search, Max Matches", Path::Search, {}, "", "<@ARG v>"},
    {"Direct DBMS, NUL byte", Path::Direct, {}, "", "", "DELETE FROM refusal_parts WHERE num = <@ARG z>"},
    // The route every refusal takes: a statement the database fails.
    {"Direct DBMS, no such table", Path::Direct, {}, "", "", "INSERT INTO no_such_table VALUES (1)"},
};

class TransactionRefusalTest : public EachDatabaseTest {
  protected:
    void Execute(const std::string& statement) {
        ASSERT_EQ(source->Execute(statement.c_str()), 0) << statement;
    }
    std::string Insert(const char* row) {
        return std::string("INSERT INTO ") + kTable + " VALUES (" + row + ")";
    }
    // bolt 1, twin 4, twin 5, committed.
    void ResetTable() {
        Execute(std::string("DROP TABLE IF EXISTS ") + kTable);
        Execute(std::string("CREATE TABLE ") + kTable + " (name VARCHAR(20), num INTEGER)");
        for (const char* row : {"'bolt', 1", "'twin', 4", "'twin', 5"}) Execute(Insert(row));
        source->CommitAndWait(true);
    }
    // The rows as "name num" in num order, joined by ",".
    std::string Rows() {
        const std::string statement = std::string("SELECT name, num FROM ") + kTable + " ORDER BY num";
        EXPECT_EQ(source->Execute(statement.c_str()), 0);
        FetchTarget target(*source);
        source->FetchAll();
        std::string rows;
        for (uint32_t row = 1; row <= target.Get()->GetRows(); ++row)
            rows += (row > 1 ? "," : "") + target.Cell(static_cast<int32_t>(row), 1) + " " +
                    target.Cell(static_cast<int32_t>(row), 2);
        return rows;
    }
    // Ends the transaction as the End Transaction action does; its status.
    int16_t EndTransaction(GeneratorContext& context) {
        TTransCloseSpecification close;
        TSQLTransactionGenerator end(&context, &close, source.get());
        end.SetCommit(1);
        end.Prepare();
        return end.Execute();
    }
};

TEST_P(TransactionRefusalTest, RefusedStatementEndsTheTransactionAsAFailedOneDoes) {
    for (const uint8_t rollbackOnError : {1, 0}) {
        for (const Refusal& refusal : kRefusals) {
            SCOPED_TRACE(std::string(refusal.label) + (rollbackOnError != 0 ? ", rollback on error" : ""));
            ResetTable();
            GeneratorContext context;
            context.tags = {{"<@ARG v>", "abc"},
                            {"<@ARG c>", "$$"},
                            {"<@ARG d>", "2020-13-45"},
                            {"<@ARG z>", std::string("a\0b", 3)},
                            {"<@ARG e>", ""}};
            context.dateFormat = "%Y-%m-%d";
            source->OpenTransactionState(rollbackOnError, 1);
            source->BeginTransaction();
            Execute(Insert("'new', 9"));
            {
                BuiltRefusal refused = Build(refusal, &context, source.get(), GetParam().kind);
                refused.generator->Prepare();
                EXPECT_EQ(refused.generator->Execute(), DataSourceStatus::General);
            }
            if (refusal.path != Path::Direct) {
                EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{DataSourceStatus::General});
            }
            const int16_t later = source->Execute(Insert("'late', 10").c_str());
            const int16_t ended = EndTransaction(context);
            EXPECT_FALSE(source->InTransaction());
            if (rollbackOnError != 0) {
                EXPECT_EQ(later, DataSourceStatus::General);
                EXPECT_EQ(ended, DataSourceStatus::General);
                EXPECT_EQ(Rows(), "bolt 1,twin 4,twin 5");
            } else {
                EXPECT_EQ(later, 0);
                EXPECT_EQ(ended, 0);
                EXPECT_EQ(Rows(), "bolt 1,twin 4,twin 5,new 9,late 10");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, TransactionRefusalTest, EveryDatabase(), DatabaseLabel);

}  // namespace
