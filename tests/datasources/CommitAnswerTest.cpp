// A commit or rollback the database refuses reaches the action that asked for it: End Transaction and a
// change action's commit fail with -101 instead of showing the work as kept. PostgreSQL and the DAL server
// refuse a commit that breaks a deferred constraint; the Oracle stand-in's client library is told to refuse
// its commit or rollback call.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ExecutorTestSupport.h"
#include "GeneratorTestSupport.h"
#include "OdbcTestDatabases.h"
#include "StandInSupport.h"
#include "datasources/dal/DALDataSource.h"
#include "datasources/executors/TransactionGenerator.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/oci/OCIDataSource.h"
#include "model/specs/TransactionSpecifications.h"

namespace {

int16_t EndTransaction(TRequestContext& context, TDataSource& source, bool commit) {
    TTransCloseSpecification close;
    TSQLTransactionGenerator end(&context, &close, &source);
    end.SetCommit(commit ? 1 : 0);
    end.Prepare();
    return end.Execute();
}

TEST(CommitAnswerTest, EndTransactionFailsWhenPostgreSQLRefusesTheCommit) {
    if (EnvironmentValue("VESSA_PG_HOST").empty())
        FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
    ExecutorContext context;
    auto source = OpenDataSource(PostgresDatabase(), true, &context);
    for (const char* statement :
         {"DROP TABLE IF EXISTS deferred_keys",
          "CREATE TABLE deferred_keys (k INTEGER UNIQUE DEFERRABLE INITIALLY DEFERRED)"})
        ASSERT_EQ(source->Execute(statement), 0) << statement;
    source->OpenTransactionState(0, 1);
    source->BeginTransaction();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(source->Execute("INSERT INTO deferred_keys VALUES (1)"), 0);
    context.errors.clear();
    EXPECT_EQ(EndTransaction(context, *source, true), DataSourceStatus::General);
    EXPECT_FALSE(context.errors.empty()) << "the server's reason reaches the request";
    EXPECT_FALSE(source->InTransaction());
    EXPECT_EQ(Query(*source, "SELECT COUNT(*) FROM deferred_keys"), "count|0");
    source->DisconnectCounted(1);
}

TEST(CommitAnswerTest, EndTransactionFailsWhenTheDalServerRefusesTheCommit) {
    StandInFolder folder;
    ExecutorContext context;
    TDALDataSource source(nullptr, "alpha", "shop");
    source.SetLogin(CText("ann"), CText("pw"));
    source.SetDbms(CText("SQLSRV"), CText("sa"), CText("sapw"));
    ASSERT_EQ(source.ConnectWithRetries(0, 0), 0);
    for (const char* statement :
         {"PRAGMA foreign_keys = ON", "CREATE TABLE owners (id INTEGER PRIMARY KEY)",
          "CREATE TABLE pets (owner INTEGER REFERENCES owners (id) DEFERRABLE INITIALLY DEFERRED)"})
        ASSERT_EQ(source.Execute(statement), 0) << statement;
    source.OpenTransactionState(0, 1);
    source.BeginTransaction();
    ASSERT_EQ(source.Execute("INSERT INTO pets VALUES (7)"), 0);
    EXPECT_EQ(EndTransaction(context, source, true), DataSourceStatus::General);
    EXPECT_FALSE(source.InTransaction());
    const std::string pets = Query(source, "SELECT COUNT(*) FROM pets");
    EXPECT_EQ(pets.substr(pets.rfind('|')), "|0") << pets;
    source.DisconnectCounted(1);
}

// Each place that commits or rolls back, with the Oracle client library refusing that call.
TEST(CommitAnswerTest, RefusedCommitOrRollbackFailsTheActionThatAskedForIt) {
    const struct {
        const char* label;
        const char* refusal;  // the stand-in's configuration line
        uint8_t rollbackOnError;
        bool failFirst;      // a statement of the transaction fails before it ends
        bool changeCommits;  // a Delete action with its commit flag, outside a transaction
        bool commit;         // End Transaction commits (or rolls back)
    } cases[] = {
        {"End Transaction, commit", "fail ocom 2091\n", 0, false, false, true},
        {"End Transaction, rollback", "fail orol 3113\n", 0, false, false, false},
        {"Delete's commit flag", "fail ocom 2091\n", 0, false, true, false},
        {"rollback on error, then commit", "fail orol 3113\n", 1, true, false, true},
        {"rollback on error, then rollback", "fail orol 3113\n", 1, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        StandInFolder folder;
        folder.WriteOci(c.refusal);
        ExecutorContext context;
        TOCIDataSource source(nullptr, "ORCL", nullptr);
        source.SetLogin(CText("scott"), CText("tiger"));
        ASSERT_EQ(source.ConnectWithRetries(0, 0), 0);
        ASSERT_TRUE(IsOciLibraryLoaded()) << "VESSA_OCI_LIBRARY must name the build's stand-in";
        ASSERT_EQ(source.Execute("CREATE TABLE parts (num INTEGER)"), 0);
        if (c.changeCommits) {
            TDeleteSpecification remove;
            AddTable(remove, "parts");
            remove.SetCommit(1);
            TSQLDeleteGenerator generator(&context, &remove, &source);
            generator.Prepare();
            EXPECT_EQ(generator.Execute(), DataSourceStatus::General);
        } else {
            source.OpenTransactionState(c.rollbackOnError, 1);
            source.BeginTransaction();
            ASSERT_EQ(source.Execute("INSERT INTO parts VALUES (1)"), 0);
            if (c.failFirst) {
                EXPECT_EQ(source.Execute("INSERT INTO no_such_table VALUES (1)"), DataSourceStatus::General);
            }
            EXPECT_EQ(EndTransaction(context, source, c.commit), DataSourceStatus::General);
            EXPECT_FALSE(source.InTransaction());
        }
        source.DisconnectCounted(1);
    }
}

}  // namespace
