// The logic every data source shares, over a scripted data source: connect retries, waiting for a statement
// that is still executing (which no real driver here shows), the fetch loop, row positioning, transactions.

#include "datasources/DataSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OdbcTestDatabases.h"

namespace {

// Runs the shared logic of TDataSource over a derived source whose driver calls answer from fields
// the test sets. A test fills those fields, drives the base through ConnectWithRetries, Execute,
// FetchAll or EndTransaction, and then checks the status together with the counters or the calls
// list. ExecuteStatement rewinds the scripted rows, PollExecution holds the statement back and
// then ends it, and FetchRow selects the row whose cells IsRowComplete and GetColumnData hand out.
// Commits and roll-backs are recorded by name, so their order can be compared.
class TScriptedSource : public TDataSource {
  public:
    TScriptedSource() : TDataSource(nullptr, "scripted", nullptr) {}

    bool exists = true;
    // One status per attempt, the last repeating once the attempts outrun the list: {-4} fails on
    // each attempt, {-4, 0} fails once and then connects. The list must hold at least one status.
    std::vector<int16_t> connectResults{0};
    int connects = 0;
    int pollsStillExecuting = 0;
    int polls = 0;
    // What a poll answers once the statement has stopped running. The wait after a commit reads it
    // too, so a failure here can stand for a failed wait.
    int16_t statementResult = 0;
    int16_t endResult = 0;  // of a commit or roll-back
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> calls;

    bool Exists(const CText&) override { return exists; }
    int16_t Connect(bool) override {
        int16_t result = connectResults[std::min<size_t>(connects, connectResults.size() - 1)];
        ++connects;
        return result;
    }
    int16_t ExecuteStatement(const char* statement) override {
        lastStatement_ = statement;
        next_ = 0;
        return 0;
    }
    int16_t PollExecution() override {
        ++polls;
        // The comma expression counts down and answers 1, still executing. Starting from 3, polls
        // one to three give 1 and the fourth gives statementResult.
        if (pollsStillExecuting > 0) return pollsStillExecuting--, 1;
        return statementResult;
    }
    int16_t FetchRow() override {
        if (next_ >= rows.size()) return -104;
        // Points into rows rather than copying, so a test must not change rows while a fetch is
        // under way.
        row_ = &rows[next_++];
        column_ = 0;
        return TDataSource::FetchRow();
    }
    // Before the first fetch there is no row, which counts as complete so that no cell is read
    // through the null pointer.
    bool IsRowComplete() override { return row_ == nullptr || column_ >= row_->size(); }
    int16_t GetColumnData(char* buffer, uint32_t, int32_t& length) override {
        const std::string& cell = (*row_)[column_++];
        std::memcpy(buffer, cell.c_str(), cell.size() + 1);
        // The length includes the terminating zero copied above: "d " gives 3 and an empty cell
        // gives 1.
        length = static_cast<int32_t>(cell.size()) + 1;
        return 0;
    }
    // The call is recorded before the result is returned, so a refused commit shows up in calls as
    // well.
    int16_t Commit() override { return calls.push_back("commit"), endResult; }
    int16_t Rollback() override { return calls.push_back("rollback"), endResult; }
    bool RestoreTransactionMode() override { return calls.push_back("restore"), true; }
    // Opens the base's transaction state directly and records nothing, which leaves calls to the
    // commit, roll-back and restore that follow.
    void OpenTransactionState(uint8_t mode, int32_t isolation) override {
        transaction_.Begin(mode, isolation);
    }
    void SetColumnNames(std::initializer_list<const char*> names) {
        if (resultColumnNames_ == nullptr) resultColumnNames_ = new CDynamicArray(ColumnNameSize);
        for (const char* name : names) {
            // Zeroed in full because the array takes records of a fixed size, however short the
            // name is.
            char record[ColumnNameSize] = {};
            std::strcpy(record, name);
            resultColumnNames_->Add(record);
        }
    }

  private:
    size_t next_ = 0;
    const std::vector<std::string>* row_ = nullptr;
    size_t column_ = 0;
};

TEST(DataSource, ConnectRetries) {
    struct Case {
        bool exists;
        std::vector<int16_t> results;
        int32_t retries;
        int16_t status;
        int connects;
    };
    // Retries come on top of the first attempt: 2 retries that keep failing make 3 connects, and 0
    // retries still make 1. A source that does not exist gives -110 without a single connect.
    for (const Case& c : {Case{false, {0}, 2, -110, 0}, Case{true, {-4}, 2, -4, 3},
                          Case{true, {-4}, 0, -4, 1}, Case{true, {-4, 0}, 2, 0, 2}}) {
        TScriptedSource source;
        source.exists = c.exists;
        source.connectResults = c.results;
        EXPECT_EQ(source.ConnectWithRetries(c.retries, 0), c.status);
        EXPECT_EQ(source.connects, c.connects);
        // The item buffer size is set once the source is known to exist, even if connecting then
        // fails with -4.
        EXPECT_EQ(source.GetItemBufferSize(), c.exists ? 32767u : 0u);
    }
}

TEST(DataSource, ExecuteWaitsWhileTheStatementRuns) {
    struct Case {
        int16_t result;
        int16_t status;
    };
    // -104, the status for no more rows, counts as success for a statement; the other failures
    // come through unchanged.
    for (const Case& c : {Case{0, 0}, Case{-104, 0}, Case{-101, -101}, Case{-112, -112}}) {
        TScriptedSource source;
        source.pollsStillExecuting = 3;
        source.statementResult = c.result;
        EXPECT_EQ(source.Execute("SELECT 1"), c.status);
        // Three polls that find the statement running, then the one that ends it.
        EXPECT_EQ(source.polls, 4);
    }
}

TEST(DataSource, FetchAllFillsTheAttachedArray) {
    TScriptedSource source;
    source.ConnectWithRetries(0, 0);
    source.rows = {{"a", "b"}, {"", "d "}};
    ASSERT_EQ(source.Execute("SELECT x"), 0);
    // The refused call must not use up any rows, since the next FetchAll still delivers both.
    EXPECT_EQ(source.FetchAll(), -1) << "no array attached";
    FetchTarget target(source);
    ASSERT_EQ(source.FetchAll(), 0);
    // Row zero comes first with two empty cells, then the fetched rows. The row count below is 2,
    // so it leaves row zero out. The trailing blank of "d " is kept.
    EXPECT_EQ(target.Cells(), ",|a,b|,d ");
    EXPECT_EQ(source.GetCurrentRow(), 1u);
    EXPECT_EQ(source.GetRowCount(), 2);
    EXPECT_EQ(source.GetColumnCount(), 2);
    EXPECT_EQ(source.FetchAll(), -1) << "the array already has rows";

    struct Read {
        uint32_t row;
        int32_t column;
        int16_t status;
        const char* value;
    };
    // Columns count from 1, so 0 and 3 are both out of range for two columns. The order of the
    // cases matters: row 3 is refused with -104 and the position stays on row 2 from the case
    // before, which is why column 2 still reads "d ".
    for (const Read& r : {Read{0, 1, 0, ""}, Read{1, 0, -105, ""}, Read{1, 3, -105, ""}, Read{2, 2, 0, "d "},
                          Read{3, 1, -104, "d "}}) {
        // A value set beforehand shows that a refused column read empties the text instead of
        // leaving the old one.
        CText value("stale");
        int16_t status = source.SetCurrentRow(r.row);
        if (status == 0)
            status = source.GetColumnValue(r.column, value);
        else
            source.GetColumnValue(2, value);
        EXPECT_EQ(status, r.status) << r.row << "," << r.column;
        EXPECT_STREQ(value.GetText() ? value.GetText() : "", r.value) << r.row << "," << r.column;
    }
}

TEST(DataSource, EmptyResultLeavesNoRowsAndRowOne) {
    TScriptedSource source;
    source.ConnectWithRetries(0, 0);
    ASSERT_EQ(source.Execute("SELECT x"), 0);
    FetchTarget target(source);
    EXPECT_EQ(source.FetchAll(), 0);
    EXPECT_EQ(target.Get()->GetRows(), 0u);
    EXPECT_EQ(source.GetCurrentRow(), 1u);
}

TEST(DataSource, TransactionsCommitOnlyAtTheirEnd) {
    TScriptedSource source;
    // With no transaction open there is nothing to end. The call list checked below holds just the
    // later commit, so this call reached neither Commit nor Rollback.
    EXPECT_FALSE(source.EndTransaction(true));
    source.CommitAndWait(false);
    EXPECT_EQ(source.calls, std::vector<std::string>{"commit"});

    source.calls.clear();
    source.OpenTransactionState(1, 2);
    EXPECT_TRUE(source.InTransaction());
    // Inside a transaction the same call that committed above must do nothing, leaving the commit
    // to EndTransaction.
    source.CommitAndWait(false);
    EXPECT_TRUE(source.calls.empty());
    EXPECT_TRUE(source.EndTransaction(false));
    // The transaction mode is restored after the roll-back, not before it.
    EXPECT_EQ(source.calls, (std::vector<std::string>{"rollback", "restore"}));
    EXPECT_FALSE(source.InTransaction());
}

// A commit or roll-back the data source refuses, or one whose wait ends in a failure, ends the transaction
// as failed, whether or not the data source left an error record.
TEST(DataSource, AFailedCommitOrRollBackEndsTheTransactionAsFailed) {
    const struct {
        const char* way;
        bool commit;
        int16_t refused;  // by the commit or roll-back itself
        int16_t waited;   // by the wait for its end
    } cases[] = {
        {"commit refused", true, -101, 0},
        {"commit lost its connection", true, -113, 0},
        {"commit's wait failed", true, 0, -113},
        {"roll-back refused", false, -101, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.way);
        TScriptedSource source;
        source.endResult = each.refused;
        // PollExecution returns this during the wait, so a commit that was accepted at first can
        // still fail.
        source.statementResult = each.waited;
        source.OpenTransactionState(1, 2);
        EXPECT_FALSE(source.EndTransaction(each.commit));
        EXPECT_FALSE(source.InTransaction());
    }
}

TEST(DataSource, FindsColumnsByNameOrSelectList) {
    struct Case {
        std::initializer_list<const char*> names;
        const char* statement;
        const char* owner;
        const char* table;
        const char* column;
        int32_t index;
    };
    // The result counts from 1, and 0 means not found. Without a statement the result column names
    // decide: they are case-sensitive, and a name that occurs twice matches neither. With a SELECT
    // the list is searched instead, ignoring case, so P.Name is found at 2 for p and name. An
    // expression such as p.id + 1 is no match, nor is the longer name p.idx, and an UPDATE has no
    // select list.
    for (const Case& c : {
             Case{{"id", "name"}, "", nullptr, nullptr, "name", 2},
             Case{{"id", "id"}, "", nullptr, nullptr, "id", 0},
             Case{{"name"}, "", nullptr, nullptr, "NAME", 0},
             Case{{"c1", "c2"}, "SELECT p.id, P.Name FROM p", nullptr, "p", "name", 2},
             Case{{"c1", "c2"}, "select o.p.id , x FROM p", "o", "p", "id", 1},
             Case{{"c1", "c2"}, "SELECT p.id + 1, p.idx FROM p", nullptr, "p", "id", 0},
             Case{{"c1"}, "UPDATE p SET id = 1", nullptr, "p", "id", 0},
         }) {
        TScriptedSource source;
        source.SetColumnNames(c.names);
        if (*c.statement != '\0') source.ExecuteStatement(c.statement);
        EXPECT_EQ(source.FindColumnIndex(c.owner, c.table, c.column), c.index)
            << c.statement << " " << c.column;
    }
}

TEST(CatalogArrays, TextsAreCutTo127Characters) {
    TTableCatalogRecord record;
    record.Clear();
    // 127 characters is the longest text kept whole, so one text sits on the limit and the other
    // well past it.
    std::string exact(127, 'e'), longer(200, 'l');
    record.SetOwner(exact.c_str());
    record.SetName(longer.c_str());
    // The second argument limits how many characters are taken, giving "VI"; a null type empties
    // the field.
    record.SetType("VIEW", 2);
    EXPECT_EQ(std::string(record.owner), exact);
    EXPECT_EQ(std::string(record.name), longer.substr(0, 127));
    EXPECT_STREQ(record.type, "VI");
    record.SetType(nullptr);
    EXPECT_STREQ(record.type, "");

    TColumnCatalogRecord column;
    column.Initialise();
    EXPECT_EQ(column.typeCode, UnknownTypeCode);
    EXPECT_EQ(column.nullsAllowed, 1);
}

}  // namespace
