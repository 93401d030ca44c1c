// The SQL Query document: its log, its error lines, and statements run on real SQLite and PostgreSQL
// databases inside the tool's transaction.

#include "SQLQueryTestSupport.h"

#include "model/runtime/ErrorRecord.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Checks the query document from its plain parts up to whole transactions. The log and the error
// lines are tested without a window; the other tests use two fixtures that open a window over a
// prepared database, run text through Execute and compare rows, log lines, panes and commands. A
// second connection, outside the tool's transaction, tells what was really committed. The SQLite
// tests also cover two windows fetching at once and a close during a running statement, while the
// PostgreSQL ones cover statements that both change and return rows, and a commit that fails.
TEST(SQLQueryLogsTest, KeepsTheFiftyNewestLinesOldestFirst) {
    // The counts lie below, at and just above the limit of 50, and well past it.
    for (int added : {3, 50, 51, 120}) {
        CSQLQueryLogs log;
        for (int line = 1; line <= added; ++line) log.Add(QString::number(line));
        const int kept = std::min(added, 50);
        ASSERT_EQ(log.GetCount(), kept);
        for (int index = 0; index < kept; ++index) {
            QString text;
            EXPECT_TRUE(log.GetLine(index, text));
            // Index 0 is the oldest line kept: after 51 lines it holds 51 - 50 + 1 = 2, after 120
            // lines it holds 71, and index 49 holds the newest.
            EXPECT_EQ(text, QString::number(added - kept + 1 + index)) << added << " lines, line " << index;
        }
    }
    // The text starts filled, so the check below proves that a failed GetLine empties it instead
    // of leaving the old value.
    QString text = "x";
    EXPECT_FALSE(CSQLQueryLogs().GetLine(0, text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(SQLQueryDocumentTest, ErrorLinesFollowTheirCodeTable) {
    CSQLQueryDocument document;
    // The four calls cover a known code without detail, code 0 with detail, a known code with
    // detail and an unknown code with none. Code 0 prints as [Error] in place of a number, and the
    // text about missing error text comes only when neither the code nor the caller supplies any.
    document.AddError(-4);
    document.AddError(0, "Column 3");
    document.AddError(-112, "late");
    document.AddError(-7);
    EXPECT_EQ(document.PendingErrors(),
              (QStringList{"-4 Unable to connect to the specified data source.   ",
                           "[Error] Unknown error. Column 3 ", "-112 Data source timed out. late ",
                           "-7 Unknown error. Error text missing. "}));

    TErrorRecord record;
    // An empty record still yields the [Error] mark, since its number is 0.
    EXPECT_EQ(CSQLQueryDocument::FormatErrorLine(record), "[Error] ");
    record.errorNumber = 208;
    std::strcpy(record.message, "Invalid object name.");
    std::strcpy(record.detail, "42S02");
    EXPECT_EQ(CSQLQueryDocument::FormatErrorLine(record), "208 Invalid object name. 42S02 ");
    // A position, once set, takes the place of the error number at the start of the line: 12 is
    // shown and 208 is dropped.
    record.position = 12;
    EXPECT_EQ(CSQLQueryDocument::FormatErrorLine(record), "12 Invalid object name. 42S02 ");

    // A driver's own layer names and line breaks do not reach the line.
    const struct {
        const char* message;
        const char* line;
    } drivers[] = {
        {"[unixODBC][SQLite]no such table: t (1)", "12 no such table: t (1) 42S02 "},
        {"ERROR: syntax error;\nError while executing the query", "12 ERROR: syntax error; Error while executing the query 42S02 "},
        {"[unixODBC][Driver Manager]\r\n  Data source name not found", "12 Data source name not found 42S02 "},
        {"[only a layer]", "12 [only a layer] 42S02 "},
    };
    for (const auto& [message, line] : drivers) {
        // Only the message changes from case to case; the position 12 and the detail 42S02 set
        // above stay in the record and so appear in each expected line. The last case shows that a
        // message made of nothing but a bracketed layer is kept whole.
        std::strcpy(record.message, message);
        EXPECT_EQ(CSQLQueryDocument::FormatErrorLine(record), line);
    }
}

class SQLQuerySqliteTest : public SQLQueryTest {
  protected:
    void SetUp() override {
        SQLQueryTest::SetUp();
        // The catalog must exist before the window is given its descriptor. The three statements
        // leave two rows, the base that the counts in the tests below start from.
        catalog = std::make_unique<SqliteCatalog>(Folder());
        catalog->Run("CREATE TABLE people (id INTEGER, name VARCHAR(20))");
        catalog->Run("INSERT INTO people VALUES (1, 'Ann')");
        catalog->Run("INSERT INTO people VALUES (2, 'Bo')");
        ASSERT_NE(OpenWindow(), nullptr);
        Document()->SetDataSource(catalog->Descriptor());
    }
    void TearDown() override {
        // The tool lets go of the database before the catalog that provides it is destroyed, the
        // reverse of the order in SetUp.
        DisconnectTool();
        catalog.reset();
        SQLQueryTest::TearDown();
    }
    // Counts on the catalog's own connection, not the tool's, so a change made by the tool shows
    // here only once it is committed. The fetch target is in place before the statement runs, and
    // its cells count from 1, unlike the rows of the document and the grid.
    int PeopleCount() {
        FetchTarget target(*catalog->source);
        catalog->source->Execute("SELECT COUNT(*) FROM people");
        catalog->source->FetchAll();
        return std::stoi(target.Cell(1, 1));
    }

    std::unique_ptr<SqliteCatalog> catalog;
};

TEST_F(SQLQuerySqliteTest, ExecuteConnectsFirstAndShowsTheRowsOfASelect) {
    EXPECT_FALSE(Document()->IsConnected());
    EXPECT_EQ(Window()->ToolBar()->DataSourceLabel(), catalog->dsn);
    EXPECT_FALSE(Window()->ToolBar()->IsLabelItalic());
    // The leading line break checks that white space before the SELECT does not keep its rows from
    // being shown.
    Execute("\nSELECT id, name FROM people ORDER BY id");
    EXPECT_TRUE(Document()->IsConnected());
    EXPECT_EQ(Document()->ColumnNames(), (QStringList{"id", "name"}));
    ASSERT_EQ(Document()->Results().GetCount(), 2);
    EXPECT_EQ(Row(1), (QStringList{"2", "Bo"}));
    EXPECT_EQ(Sheet()->currentWidget(), Sheet()->ResultsPage());
    EXPECT_EQ(Grid()->RowCount(), 2);
    EXPECT_EQ(Window()->PaneText(1), "Total Rows: 2");
    EXPECT_EQ(Window()->PaneText(0), " ");
}

TEST_F(SQLQuerySqliteTest, ExecuteIsOfferedOnceThereIsTextToRun) {
    EXPECT_FALSE(UpdateCommand(frame_, ID_SQL_EXECUTE).Enabled()) << "no text yet";
    Text()->setPlainText("SELECT id FROM people");
    EXPECT_TRUE(UpdateCommand(frame_, ID_SQL_EXECUTE).Enabled());
    EXPECT_TRUE(UpdateCommand(frame_, ID_SQL_CONNECT).Enabled());
    EXPECT_FALSE(UpdateCommand(frame_, ID_SQL_DISCONNECT).Enabled());
    // Running the statement connects the tool, so Connect and Disconnect swap their states.
    RunAndWait();
    EXPECT_TRUE(UpdateCommand(frame_, ID_SQL_DISCONNECT).Enabled());
    EXPECT_FALSE(UpdateCommand(frame_, ID_SQL_CONNECT).Enabled());
}

TEST_F(SQLQuerySqliteTest, TheLogCountsTheRowsASelectReturnedAndAChangeAffected) {
    // The statements build on one another: the INSERT makes three people, the UPDATE with id < 3
    // changes two of them, and the DELETE then removes all three.
    ExpectOutcomeLines({
        {"SELECT id, name FROM people", "Success. Rows returned: 2."},
        {"SELECT id FROM people WHERE id > 5", "Success. Rows returned: 0."},
        {"INSERT INTO people VALUES (3, 'Cy')", "Success. Rows affected: 1."},
        {"UPDATE people SET name = 'Al' WHERE id < 3", "Success. Rows affected: 2."},
        {"UPDATE people SET name = 'Al' WHERE id = 99", "Success. Rows affected: 0."},
        {"DELETE FROM people", "Success. Rows affected: 3."},
        {"CREATE TABLE other (x INTEGER)", "Success. Rows affected: 0."},
    });
}

// The driver tells whether a statement returned rows, whatever word it begins with; only a statement
// without rows counts as work to commit.
TEST_F(SQLQuerySqliteTest, StatementsWithRowsShowThemWhateverTheirFirstWord) {
    // The row counts follow from SQLite's rules: table_info gives one row for each column of
    // people, so 2, while VALUES (1, 2) is a single row of two columns and (1), (2) are two rows.
    const struct {
        const char* statement;
        int rows;
    } cases[] = {
        {"WITH t(x) AS (VALUES (1), (2)) SELECT x FROM t", 2},
        {"PRAGMA table_info(people)", 2},
        {"  select id from people", 2},
        {"VALUES (1, 2) -- one row", 1},
        {"\n values(1), (2);", 2},
    };
    for (const auto& test : cases) {
        Execute(test.statement);
        EXPECT_EQ(Document()->Results().GetCount(), test.rows) << test.statement;
        EXPECT_EQ(NewestLogLines(1).join(""), QString("Success. Rows returned: %1.").arg(test.rows))
            << test.statement;
        EXPECT_FALSE(Document()->HasUncommittedWork()) << test.statement;
    }
    Execute("EXPLAIN SELECT id FROM people");
    // How many steps an EXPLAIN lists is up to SQLite, so the test asks only for more than none.
    EXPECT_GT(Document()->Results().GetCount(), 0);
    EXPECT_FALSE(Document()->HasUncommittedWork());
    // A change without rows comes last, because its uncommitted work would make the checks above
    // fail.
    Execute("DELETE FROM people WHERE id = 2");
    EXPECT_TRUE(Document()->HasUncommittedWork());
}

// Holds each fetch that arrives until `count` fetches are under way at once, or a deadline has passed.
class FetchMeeting {
  public:
    explicit FetchMeeting(int count) : count_(count) {}
    // False when the others did not come before the deadline.
    bool Arrive() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        arrivals_.notify_all();
        // The wait releases the mutex, so the others can enter and raise the count. With a count
        // of 2, the first caller waits at 1, the second raises it to 2 and wakes the first, and
        // both return true. The condition is tested again at each wake-up, so a spurious one does
        // not end the wait.
        return arrivals_.wait_for(lock, std::chrono::seconds(5), [this] { return arrived_ >= count_; });
    }

  private:
    const int count_;
    // Guarded by mutex_ and never lowered, so once the count is reached a later arrival passes
    // without waiting.
    int arrived_ = 0;
    std::mutex mutex_;
    std::condition_variable arrivals_;
};

// A SQLite data source whose fetches meet the others before they fetch, counting those that met them.
class MeetingFetchSource : public TODBCDataSource {
  public:
    // The meeting and the counter are held by reference, because the sources of both windows must
    // share the same two objects.
    MeetingFetchSource(const QString& dsn, FetchMeeting& meeting, std::atomic<int>& met)
        : TODBCDataSource(nullptr, dsn.toUtf8().constData(), nullptr), meeting_(meeting), met_(met) {}
    int16_t FetchAll() override {
        // The fetch goes on even when the meeting fails, so fetches that run one after the other
        // end in a count below 2 and not in a hang. The counter is atomic because both fetches may
        // raise it at the same time.
        if (meeting_.Arrive()) ++met_;
        return TODBCDataSource::FetchAll();
    }

  private:
    FetchMeeting& meeting_;
    std::atomic<int>& met_;
};

// Each window's statement fetches into a store of its own: two windows fetching at once both get all their
// rows. Each fetch waits until the other window's has begun, so two fetches run one after the other would
// not meet.
TEST_F(SQLQuerySqliteTest, TwoWindowsFetchingAtOnceEachGetTheirOwnRows) {
    auto* other =
        dynamic_cast<CSQLQueryDocument*>(application_->SqlQueryTemplate()->OpenDocumentFile(QString()));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->GetFrame(), nullptr);
    ASSERT_TRUE(QDir().mkpath(Folder() + "/other"));
    SqliteCatalog otherCatalog(Folder() + "/other");
    other->SetDataSource(otherCatalog.Descriptor());
    // With two windows open, Document() may give either one. If it gives the new one, the
    // template's last document is taken instead, and the assertion below makes sure that the two
    // differ.
    CSQLQueryDocument* first =
        Document() == other
            ? dynamic_cast<CSQLQueryDocument*>(application_->SqlQueryTemplate()->Documents().last())
            : Document();
    ASSERT_NE(first, other);
    // The recursion counts from 1 to 100 and the join to people matches exactly one row, so each
    // window gets 100 rows. The factor 1 or 2 makes the values differ, and rows landing in the
    // wrong store would show.
    const char* counting =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
        "SELECT i * %1 FROM n, people WHERE people.id = 1";
    otherCatalog.Run("CREATE TABLE people (id INTEGER)");
    otherCatalog.Run("INSERT INTO people VALUES (1)");
    FetchMeeting meeting(2);
    std::atomic<int> met = 0;
    first->UseDataSourceObject(std::make_unique<MeetingFetchSource>(catalog->dsn, meeting, met));
    other->UseDataSourceObject(std::make_unique<MeetingFetchSource>(otherCatalog.dsn, meeting, met));
    for (auto [document, factor] : {std::pair{first, 1}, std::pair{other, 2}}) {
        // The limit must admit all 100 rows, or the last one could not be checked.
        document->GetFrame()->ToolBar()->MaxMatchesBox()->setCurrentText("100");
        document->GetFrame()->TextView()->Edit()->setPlainText(QString(counting).arg(factor));
    }
    // Both are started before anything waits. Waiting for the first to end would leave its fetch
    // alone at the meeting until the deadline.
    first->OnExecute();
    other->OnExecute();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !first->IsRunning() && !other->IsRunning(); }));
    EXPECT_EQ(met, 2) << "each fetch ran while the other's did";
    for (auto [document, factor] : {std::pair{first, 1}, std::pair{other, 2}}) {
        ASSERT_EQ(document->Results().GetCount(), 100) << factor;
        // The last row holds 100 in the first window and 200 in the other.
        EXPECT_EQ(document->Results().GetAt(99)->values, QStringList(QString::number(100 * factor)));
    }
    other->GetFrame()->close();
}

// Closing right after Execute and Stop never waits for the worker: the window goes at once, the statement
// is stopped (it would never end by itself) and the worker closes the connection on its own, touching
// nothing of the window: the sanitizers would see a touch of its memory.
TEST_F(SQLQuerySqliteTest, StopAndCloseRightAfterExecuteCloseAtOnce) {
    MessageRecorder messages(IDYES);
    // The recursion has no bound, and COUNT(*) gives no row before its input ends, so only a stop
    // can end this statement.
    Text()->setPlainText(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT COUNT(*) FROM n, people");
    Document()->OnExecute();
    ASSERT_TRUE(RunCommand(Window(), ID_SQL_STOP));
    Window()->close();
    FlushDeletes();
    EXPECT_EQ(Window(), nullptr);
    // A write waits until no connection reads the database: the stopped statement's one has gone.
    catalog->Run("UPDATE people SET id = id WHERE id < 0");
    // Anything still queued is delivered before the check that no message box appeared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.texts.isEmpty());

    ASSERT_NE(OpenWindow(), nullptr);
    Document()->SetDataSource(catalog->Descriptor());
    // A new window on the same database still finds both people.
    Execute("SELECT COUNT(*) FROM people");
    EXPECT_EQ(Row(0), QStringList{"2"});
}

TEST_F(SQLQuerySqliteTest, ExecuteRunsOnlyTheSelection) {
    Text()->setPlainText("DELETE FROM people\nSELECT name FROM people WHERE id = 2");
    QTextCursor cursor = Text()->textCursor();
    // The first line has 18 characters and a line break, so position 19 is the start of the
    // SELECT.
    cursor.setPosition(19);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    Text()->setTextCursor(cursor);
    RunAndWait();
    EXPECT_EQ(Document()->StatementText(), "SELECT name FROM people WHERE id = 2");
    EXPECT_EQ(Row(0), QStringList{"Bo"});
    // The commit makes the count below meaningful: had the DELETE run too, its work would now be
    // visible to the other connection.
    RunWork(&CSQLQueryDocument::OnCommit);
    EXPECT_EQ(PeopleCount(), 2);
}

TEST_F(SQLQuerySqliteTest, PendingErrorsAreShownByTheNextExecuteWhichRunsNothing) {
    // The error is queued before any statement runs; the next Execute prints it under the query's
    // text, beeps and leaves the table alone.
    Document()->AddError(-4);
    const int beeps = MessageBeepCount();
    Execute("DELETE FROM people");
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_TRUE(
        LogText().endsWith("\n[Query]\n DELETE FROM people\n-4 Unable to connect to the specified data "
                           "source.   \n"))
        << LogText().toStdString();
    EXPECT_EQ(Sheet()->currentWidget(), Sheet()->LogsPage());
    RunWork(&CSQLQueryDocument::OnCommit);
    EXPECT_EQ(PeopleCount(), 2) << "nothing ran";

    // The first run used up the pending error, so the same text is now really executed.
    RunAndWait();
    EXPECT_TRUE(LogText().endsWith("DELETE FROM people\nSuccess. Rows affected: 2.\n"));
    RunWork(&CSQLQueryDocument::OnCommit);
    EXPECT_TRUE(LogText().endsWith("Success. Rows affected: 2.\nCommit changes.\n"));
    EXPECT_EQ(PeopleCount(), 0);
}

TEST_F(SQLQuerySqliteTest, AFailedStatementLogsTheDriversErrorsAndShowsNoRows) {
    // A good SELECT first fills the grid, so that the failing one has rows to clear.
    Execute("SELECT id FROM people");
    Execute("SELECT id FROM nowhere");
    EXPECT_EQ(Document()->Results().GetCount(), 0);
    EXPECT_EQ(Grid()->RowCount(), 0);
    EXPECT_TRUE(LogText().contains("no such table: nowhere")) << LogText().toStdString();
    EXPECT_EQ(Window()->PaneText(1), "");
}

// ---- PostgreSQL ----

class SQLQueryPostgresTest : public SQLQueryTest {
  protected:
    void SetUp() override {
        SQLQueryTest::SetUp();
        // The failure leaves SetUp at once, before setup is assigned, which is why TearDown tests
        // that pointer.
        if (EnvironmentValue("VESSA_PG_HOST").empty())
            GTEST_FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        setup = OpenDataSource(PostgresDatabase());
        // tool_lines refers to tool_orders and so has to be dropped first. Its foreign key is
        // deferred, which means PostgreSQL checks it at commit and not at the INSERT; the test of
        // a failing commit depends on this.
        for (const char* statement :
             {"DROP TABLE IF EXISTS tool_lines", "DROP TABLE IF EXISTS tool_orders",
              "CREATE TABLE tool_orders (id INTEGER PRIMARY KEY)",
              "CREATE TABLE tool_lines (id INTEGER, amount INTEGER, order_id INTEGER REFERENCES "
              "tool_orders(id) "
              "DEFERRABLE INITIALLY DEFERRED)",
              "INSERT INTO tool_orders VALUES (1)", "INSERT INTO tool_lines VALUES (1, 10, 1)",
              "INSERT INTO tool_lines VALUES (2, 20, 1)", "INSERT INTO tool_lines VALUES (3, 30, 1)"})
            ASSERT_EQ(setup->Execute(statement), 0) << statement;
        ASSERT_NE(OpenWindow(), nullptr);
        Document()->SetDataSource(OdbcDescriptorOf(PostgresDatabase()));
    }
    void TearDown() override {
        DisconnectTool();
        if (setup) setup->DisconnectCounted(1);
        SQLQueryTest::TearDown();
    }
    static std::string Amount() {
        return CommittedValue(PostgresDatabase(), "SELECT amount FROM tool_lines WHERE id = 1");
    }

    std::unique_ptr<TODBCDataSource> setup;
};

TEST_F(SQLQueryPostgresTest, ASelectShowsItsColumnsAndRowCountUpToMaxMatches) {
    Execute("SELECT id, amount FROM tool_lines ORDER BY id");
    EXPECT_EQ(Document()->ColumnNames(), (QStringList{"id", "amount"}));
    EXPECT_EQ(Document()->Results().GetCount(), 3);
    EXPECT_EQ(Row(2), (QStringList{"3", "30"}));
    EXPECT_EQ(Window()->PaneText(1), "Total Rows: 3");

    Window()->ToolBar()->MaxMatchesBox()->setCurrentText("1");
    RunAndWait();
    EXPECT_EQ(Document()->Results().GetCount(), 1);
    EXPECT_EQ(Window()->PaneText(1), "Total Rows: 1");
}

TEST_F(SQLQueryPostgresTest, TheLogCountsTheRowsASelectReturnedAndAChangeAffected) {
    ExpectOutcomeLines({
        {"SELECT id FROM tool_lines", "Success. Rows returned: 3."},
        {"UPDATE tool_lines SET amount = amount + 1", "Success. Rows affected: 3."},
        {"DELETE FROM tool_lines WHERE id = 3", "Success. Rows affected: 1."},
        {"DELETE FROM tool_lines WHERE id = 99", "Success. Rows affected: 0."},
        {"INSERT INTO tool_lines VALUES (4, 40, 1)", "Success. Rows affected: 1."},
        {"CREATE TABLE tool_other (x INTEGER)", "Success. Rows affected: 0."},
    });
    // Three rows are left after one was deleted and one inserted, yet the limit lets only one be
    // returned and counted.
    Window()->ToolBar()->MaxMatchesBox()->setCurrentText("1");
    ExpectOutcomeLines({{"SELECT id FROM tool_lines", "Success. Rows returned: 1."}});
}

TEST_F(SQLQueryPostgresTest, StatementsWithRowsShowThemWhateverTheirFirstWord) {
    ExpectOutcomeLines({
        {"WITH t AS (SELECT amount FROM tool_lines) SELECT amount FROM t", "Success. Rows returned: 3."},
        {"VALUES (1), (2)", "Success. Rows returned: 2."},
    });
    EXPECT_FALSE(Document()->HasUncommittedWork());
}

// A statement that returned rows may still have changed some: only one that begins by reading leaves no work
// to commit or roll back.
TEST_F(SQLQueryPostgresTest, AStatementReturningRowsIsWorkUnlessItOnlyReads) {
    // The first word does not settle the matter: comments and a parenthesis before SELECT still
    // mean reading, a WITH may hold a DELETE, and EXPLAIN ANALYZE really carries out the statement
    // it explains.
    const struct {
        const char* statement;
        bool work;
    } statements[] = {
        {" -- amounts\n/* all */ (SELECT amount FROM tool_lines)", false},
        {"WITH t AS (SELECT amount FROM tool_lines) SELECT amount FROM t", false},
        {"DELETE FROM tool_lines WHERE id = 1 RETURNING amount", true},
        {"UPDATE tool_lines SET amount = 0 RETURNING id", true},
        {"WITH gone AS (DELETE FROM tool_lines RETURNING id) SELECT id FROM gone", true},
        {"INSERT INTO tool_lines VALUES (4, 40, 1) RETURNING id", true},
        {"EXPLAIN ANALYZE DELETE FROM tool_lines", true},
    };
    for (const auto& [statement, work] : statements) {
        SCOPED_TRACE(statement);
        Execute(statement);
        EXPECT_GT(Document()->Results().GetCount(), 0) << LogText().toStdString();
        EXPECT_EQ(Document()->HasUncommittedWork(), work);
        EXPECT_EQ(UpdateCommand(Window(), ID_SQL_ROLLBACK).Enabled(), work);
        // Undoing the work gives the next statement the same three rows and a document without
        // uncommitted work.
        if (work) RunWork(&CSQLQueryDocument::OnRollback);
        EXPECT_EQ(Amount(), "10");
    }
}

TEST_F(SQLQueryPostgresTest, RollbackUndoesAndCommitKeepsTheWork) {
    Execute("UPDATE tool_lines SET amount = 11 WHERE id = 1");
    EXPECT_EQ(Amount(), "10") << "not yet committed";
    RunWork(&CSQLQueryDocument::OnRollback);
    EXPECT_TRUE(LogText().endsWith("Rollback changes.\n"));
    EXPECT_EQ(Amount(), "10");
    Execute("SELECT amount FROM tool_lines WHERE id = 1");
    EXPECT_EQ(Row(0), QStringList{"10"});

    Execute("UPDATE tool_lines SET amount = 12 WHERE id = 1");
    RunWork(&CSQLQueryDocument::OnCommit);
    EXPECT_TRUE(LogText().endsWith("Commit changes.\n"));
    EXPECT_EQ(Amount(), "12");
    EXPECT_TRUE(Document()->IsConnected()) << "and a new transaction is open";
    // The value 13 stays unseen by the other connection, which shows that the commit was followed
    // by a new transaction and not by changes that take effect at once.
    Execute("UPDATE tool_lines SET amount = 13 WHERE id = 1");
    EXPECT_EQ(Amount(), "12");
    RunWork(&CSQLQueryDocument::OnRollback);
}

TEST_F(SQLQueryPostgresTest, ACommitThatFailsShowsItsErrorsAndIsNotLoggedAsDone) {
    // Order 99 does not exist, but the deferred key lets the INSERT succeed with one row affected;
    // the error comes only with the commit.
    Execute("INSERT INTO tool_lines VALUES (4, 40, 99)");
    EXPECT_TRUE(LogText().endsWith("Success. Rows affected: 1.\n"));
    const int beeps = MessageBeepCount();
    RunWork(&CSQLQueryDocument::OnCommit);
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_FALSE(LogText().contains("Commit changes.")) << LogText().toStdString();
    // The log must name the broken constraint, here by the name PostgreSQL gives a foreign key on
    // order_id of tool_lines by default.
    EXPECT_TRUE(LogText().contains("tool_lines_order_id_fkey")) << LogText().toStdString();
    // The failed commit undid the INSERT, so the three rows of SetUp remain.
    EXPECT_EQ(CommittedValue(PostgresDatabase(), "SELECT COUNT(*) FROM tool_lines"), "3");
    Execute("SELECT COUNT(*) FROM tool_lines");
    EXPECT_EQ(Row(0), QStringList{"3"}) << "the tool goes on in a new transaction";
}

}  // namespace
