// End Transaction ends a real transaction on SQLite and PostgreSQL, seen from a second connection.

#include "datasources/executors/TransactionGenerator.h"

#include <gtest/gtest.h>

#include "ExecutorTestSupport.h"
#include "OdbcTestDatabases.h"
#include "model/specs/TransactionSpecifications.h"

namespace {

class TransactionGeneratorTest : public ::testing::TestWithParam<OdbcDatabase> {
  protected:
    void SetUp() override {
        if (GetParam().dsn == std::string("VessaPostgres") && EnvironmentValue("VESSA_PG_HOST").empty())
            FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        reader = OpenDataSource(GetParam());
        for (const char* statement : {"DROP TABLE IF EXISTS ledger", "CREATE TABLE ledger (entry INTEGER)"})
            ASSERT_EQ(reader->Execute(statement), 0) << statement;
        if (GetParam().dsn == std::string("VessaPostgres")) {
            reader->Execute("CREATE ROLE ledger_writer LOGIN PASSWORD 'pw'");
            ASSERT_EQ(reader->Execute("GRANT ALL ON ledger TO ledger_writer"), 0);
        }
    }
    void TearDown() override {
        if (reader) reader->DisconnectCounted(1);
    }
    // A data source of its own login, so that the pool gives it a connection of its own, inside a
    // transaction that has inserted entry.
    std::unique_ptr<TODBCDataSource> WriteInTransaction(const char* entry) {
        auto writer = OpenDataSource({GetParam().label, GetParam().dsn, "ledger_writer", "pw"}, false);
        writer->OpenTransactionState(1, 1);
        EXPECT_EQ(writer->ConnectWithRetries(0, 0), 0);
        writer->BeginTransaction();
        EXPECT_EQ(writer->Execute((std::string("INSERT INTO ledger VALUES (") + entry + ")").c_str()), 0);
        return writer;
    }
    void EndTransaction(TODBCDataSource& writer, bool commit) {
        TTransCloseSpecification spec;
        TSQLTransactionGenerator generator(&context, &spec, &writer);
        generator.SetCommit(commit ? 1 : 0);
        generator.Prepare();
        EXPECT_EQ(generator.Execute(), 0);
        EXPECT_FALSE(generator.ReturnsRows());
    }

    ExecutorContext context;
    std::unique_ptr<TODBCDataSource> reader;
};

TEST_P(TransactionGeneratorTest, EndTransactionRollsBackOrCommitsAndLeavesTheTransactionState) {
    auto writer = WriteInTransaction("1");
    EndTransaction(*writer, false);
    EXPECT_EQ(Query(*reader, "SELECT entry FROM ledger"), "");
    EXPECT_FALSE(writer->InTransaction());

    writer->OpenTransactionState(1, 1);
    writer->BeginTransaction();
    ASSERT_EQ(writer->Execute("INSERT INTO ledger VALUES (2)"), 0);
    EndTransaction(*writer, true);
    EXPECT_EQ(Query(*reader, "SELECT entry FROM ledger"), "entry|2");
    EXPECT_EQ(context.transactionStates, (std::vector<bool>{false, false}));
    writer->DisconnectCounted(1);
}

TEST_P(TransactionGeneratorTest, BeginTransactionLeavesTheWorkOpen) {
    auto writer = WriteInTransaction("3");
    TTransOpenSpecification spec;
    TSQLTransactionGenerator generator(&context, &spec, writer.get());
    generator.SetCommit(1);
    EXPECT_EQ(generator.Execute(), 0);
    EXPECT_TRUE(writer->InTransaction());
    EXPECT_TRUE(context.transactionStates.empty());
    EXPECT_TRUE(writer->EndTransaction(false));
    writer->DisconnectCounted(1);
}

// A failing statement inside a transaction opened with rollback on error rolls back the work before it and
// refuses the work after it, so the commit keeps nothing and says so. Without the flag the work stays.
TEST_P(TransactionGeneratorTest, FailingStatementRollsBackOnlyWithRollbackOnError) {
    const struct {
        uint8_t rollbackOnError;
        const char* committed;
    } cases[] = {{1, ""}, {0, "entry|4|5"}};
    for (const auto& c : cases) {
        ASSERT_EQ(reader->Execute("DELETE FROM ledger"), 0);
        auto writer = OpenDataSource({GetParam().label, GetParam().dsn, "ledger_writer", "pw"}, false);
        writer->OpenTransactionState(c.rollbackOnError, 1);
        ASSERT_EQ(writer->ConnectWithRetries(0, 0), 0);
        writer->BeginTransaction();
        ASSERT_EQ(writer->Execute("INSERT INTO ledger VALUES (4)"), 0);
        EXPECT_EQ(writer->Execute("INSERT INTO no_such_table VALUES (1)"), -101);
        EXPECT_TRUE(writer->InTransaction());
        const bool refusesTheRest = c.rollbackOnError != 0;
        EXPECT_EQ(writer->Execute("INSERT INTO ledger VALUES (5)"), refusesTheRest ? -101 : 0);
        EXPECT_EQ(writer->EndTransaction(true), !refusesTheRest);
        EXPECT_EQ(Query(*reader, "SELECT entry FROM ledger ORDER BY entry"), c.committed)
            << int{c.rollbackOnError};
        writer->DisconnectCounted(1);
    }
}

// A transaction begins only on a connection that is the data source's alone: a pooled connection another
// data source holds would run that one's statements inside the transaction.
TEST_P(TransactionGeneratorTest, TransactionBeginsOnlyOnAConnectionNoOtherDataSourceHolds) {
    const OdbcDatabase writerLogin{GetParam().label, GetParam().dsn, "ledger_writer", "pw"};
    auto first = OpenDataSource(writerLogin);
    auto second = OpenDataSource(writerLogin);
    EXPECT_FALSE(first->CanBeginTransaction()) << "the pool shares the connection";
    EXPECT_FALSE(second->CanBeginTransaction());
    second->DisconnectCounted(1);
    EXPECT_TRUE(first->CanBeginTransaction());
    first->AttachThread(true, nullptr);
    EXPECT_TRUE(first->CanBeginTransaction()) << "attached to its own request";
    first->AttachThread(false, nullptr);
    first->DisconnectCounted(1);
}

INSTANTIATE_TEST_SUITE_P(Databases, TransactionGeneratorTest,
                         ::testing::Values(SQLiteDatabase(), PostgresDatabase()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
