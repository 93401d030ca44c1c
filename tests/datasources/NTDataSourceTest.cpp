// The DLL action's data source and executor calling users' libraries built with the tests, through the
// worker child process.

#include "datasources/dll/NTDataSource.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>

#include "ExecutorTestSupport.h"
#include "OdbcTestDatabases.h"
#include "datasources/DataSourceFactory.h"
#include "datasources/dll/NTQueryGenerator.h"
#include "model/specs/DllSpecification.h"

namespace {

using Parameters = TExtEventExecutor::Parameters;

// Signal 0 sends nothing and only asks whether the process exists. A child that has ended but has
// not been waited for still counts as existing, so true also means that it was reaped.
bool ProcessGone(pid_t process) {
    return kill(process, 0) != 0 && errno == ESRCH;
}

// Rows 1 to last of the working library's cells for columns, as FetchTarget::Cells shows them after
// the title row.
std::string ExpectedRows(int32_t last, int32_t columns, const std::string& label) {
    // For last 2, columns 2 and label `x` this gives `|r1c0:x,r1c1:x|r2c0:x,r2c1:x`. Callers put
    // the title row in front themselves: its titles are empty, so it is one comma fewer than there
    // are columns.
    std::string cells;
    for (int32_t row = 1; row <= last; ++row) {
        cells += "|";
        for (int32_t column = 0; column < columns; ++column)
            cells += (column > 0 ? "," : "") +
                     ("r" + std::to_string(row) + "c" + std::to_string(column) + ":") + label;
    }
    return cells;
}

// A request that is stopped once it has yielded a number of times (the fetch yields once a row).
class StoppableContext : public ExecutorContext {
  public:
    // A negative value never stops the request. The limit is compared with the context's running
    // total of yields, so a test that wants to stop later has to add to the present count.
    int stopAfterYields = -1;
    bool IsStopped() override { return stopAfterYields >= 0 && yields >= stopAfterYields; }
};

// Each test has its own context, whose address its sources are given. Failure records gather in
// its errors until a test clears them.
class NTDataSourceTest : public ::testing::Test {
  protected:
    // The test libraries' folder is the configured root of the libraries.
    NTDataSourceTest() {
        context.server.system["dllRoot"] =
            std::filesystem::path(VESSA_EXTERNAL_WORKING).parent_path().string();
    }

    std::unique_ptr<TNTDataSource> Library(const char* path) {
        return std::make_unique<TNTDataSource>(&context, path);
    }
    // Runs the query and fetches every row as FetchTarget::Cells shows it.
    std::string Rows(TNTDataSource& source, const Parameters& parameters, int16_t expected = 0) {
        // The target is set up before the run and lives until its cells have been read.
        FetchTarget rows(source);
        EXPECT_EQ(source.Run(parameters), expected);
        // A query that was expected to fail has nothing to fetch; callers compare the empty text
        // as well.
        if (expected != 0) return "";
        EXPECT_EQ(source.FetchAll(), 0);
        return rows.Cells();
    }
    // Leaves out the error numbers, for tests that care only about the texts and their order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const auto& error : context.errors) messages.push_back(error.second);
        return messages;
    }
    // A failed execution: the library's record, then the request's general error.
    std::vector<std::pair<int32_t, std::string>> ExecutionErrors(const std::string& message) const {
        // Compared with the whole error list, so an additional record or another order fails the
        // test too.
        return {{0, message}, {-101, ""}};
    }

    StoppableContext context;
};

TEST_F(NTDataSourceTest, RowsHaveTheQuerysColumnsAndTheCallBlocksCounts) {
    auto source = Library(VESSA_EXTERNAL_WORKING);
    ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
    // The working library takes the number of rows, the number of columns and a label. Three
    // columns have three empty titles, hence the leading `,,`.
    EXPECT_EQ(Rows(*source, {"2", "3", "lbl"}), ",,|r1c0:lbl,r1c1:lbl,r1c2:lbl|r2c0:lbl,r2c1:lbl,r2c2:lbl");
    // With no rows not even the titles' commas appear.
    EXPECT_EQ(Rows(*source, {"0", "3", "none"}), "");
    // A parameter without a value reaches the library as a null, which is not the same as an empty
    // label.
    EXPECT_EQ(Rows(*source, {"1", "1", std::nullopt}), "|r1c0:(null)");
    EXPECT_TRUE(context.errors.empty());
    EXPECT_EQ(source->Disconnect(0), 0);
}

TEST_F(NTDataSourceTest, ManyRowsArriveOnceEachAndInOrder) {
    auto source = Library(VESSA_EXTERNAL_WORKING);
    ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
    // Some 3 MB of answers: batches end inside rows as well as between them.
    const std::string label = "a label long enough to fill a batch in few rows";
    EXPECT_EQ(Rows(*source, {"30000", "3", label}), ",," + ExpectedRows(30000, 3, label));
    EXPECT_EQ(source->Disconnect(0), 0);
}

TEST_F(NTDataSourceTest, EmptyAndLongColumnValuesKeepTheirPlaces) {
    auto source = Library(VESSA_EXTERNAL_WORKING);
    ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
    // The label makes column 1 come without a value. Its cell must stay as an empty place, or
    // column 2 would move into it.
    EXPECT_EQ(Rows(*source, {"2", "3", "null-column@1"}),
              ",,|r1c0:null-column@1,,r1c2:null-column@1|r2c0:null-column@1,,r2c2:null-column@1");
    // A value longer than the buffer is cut to it, its last byte given to the NUL.
    ASSERT_EQ(source->SetItemBufferSize(8), 0);
    // `r1c0:long` has nine characters; with a buffer of 8 only seven fit beside the NUL, which
    // leaves `r1c0:lo`.
    EXPECT_EQ(Rows(*source, {"2", "2", "long"}), ",|r1c0:lo,r1c1:lo|r2c0:lo,r2c1:lo");
    EXPECT_EQ(source->Disconnect(0), 0);
}

// Rows made ahead of a failing call are all kept, the failing row up to the failing column, and the next
// query starts afresh; also when the call fails in a batch the worker made while earlier rows were stored.
TEST_F(NTDataSourceTest, ACallFailingMidFetchKeepsTheRowsBeforeIt) {
    struct Case {
        const char* label;
        const char* rows;
        int32_t keptRows;
        bool failsInAColumn;
        bool workerLost;
    };
    // The label names where the call goes wrong: `@3` is the third row, so two rows are kept, and
    // `@3.1` is column 1 of the third row, so that row's column 0 is kept too. The `crash` labels
    // cost the worker its life, the `fail` labels do not.
    for (const Case& c : {
             Case{"fail-row@3", "5", 2, false, false},
             Case{"crash-row@3", "5", 2, false, true},
             Case{"fail-column@3.1", "5", 2, true, false},
             Case{"crash-column@3.1", "5", 2, true, true},
             Case{"crash-row@9000", "10000", 8999, false, true},
             Case{"fail-column@9000.1", "10000", 8999, true, false},
         }) {
        SCOPED_TRACE(c.label);
        // Messages lists all that the context has collected, so the records of the case before
        // must go first.
        context.errors.clear();
        auto source = Library(VESSA_EXTERNAL_WORKING);
        ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
        // Noted before anything can crash, so that the later check asks about this very process
        // and not about one that took its place.
        const pid_t worker = source->GetWorkerId();
        {
            // The block ends this target before Rows sets up another one for the same source.
            FetchTarget rows(*source);
            // The run itself succeeds; the failure only shows once the rows are fetched.
            ASSERT_EQ(source->Run({c.rows, "2", c.label}), 0);
            EXPECT_EQ(source->FetchAll(), -101);
            const std::string failingRow =
                c.failsInAColumn ? "|r" + std::to_string(c.keptRows + 1) + "c0:" + c.label + "," : "";
            EXPECT_EQ(rows.Cells(), "," + ExpectedRows(c.keptRows, 2, c.label) + failingRow);
        }
        const std::string step = c.failsInAColumn ? "ExtSrcNextColumn" : "ExtSrcNextRow";
        // A crash is reported like a failure the library returns, with the same step and code 42.
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{"External Action Error in " + step + ". Error Code: 42"});
        EXPECT_EQ(ProcessGone(worker), c.workerLost);
        // No new connect is made here, so even after a crash the source must be able to run the
        // next query by itself.
        EXPECT_EQ(Rows(*source, {"2", "1", "after"}), "|r1c0:after|r2c0:after");
        EXPECT_EQ(source->Disconnect(0), 0);
    }
}

// Rows the worker made ahead of a stopped fetch never reach the next query.
TEST_F(NTDataSourceTest, AStoppedFetchLeavesNoRowsToTheNextQuery) {
    auto source = Library(VESSA_EXTERNAL_WORKING);
    // Only the fetch's own yield, once a row, counts towards the stop.
    source->SetYieldThreshold(60000);
    ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
    struct Case {
        const char* rows;
        const char* label;
    };
    // The second query's rows come in many batches: the worker goes on making them after the first.
    for (const Case& c :
         {Case{"100", "first"}, Case{"30000", "a label long enough to fill a batch in few rows"}}) {
        SCOPED_TRACE(c.rows);
        {
            FetchTarget rows(*source);
            ASSERT_EQ(source->Run({c.rows, "1", c.label}), 0);
            // Counted from the yields made so far, because the total runs on from one case to the
            // next, and set after Run so that yields made there do not use it up. Two rows are
            // stored by the time the fetch gives up.
            context.stopAfterYields = context.yields + 1;
            EXPECT_EQ(source->FetchAll(), -101);
            EXPECT_EQ(rows.Cells(), ExpectedRows(2, 1, c.label));
        }
        // The total has already reached the limit, so without this the next query would count as
        // stopped from its start.
        context.stopAfterYields = -1;
        EXPECT_EQ(Rows(*source, {"2", "1", "second"}), "|r1c0:second|r2c0:second");
    }
    EXPECT_EQ(source->Disconnect(0), 0);
}

// The worker shares none of this process's memory: a forked copy would leave every page write-protected,
// and each page written afterwards would cost a fault and a copy.
TEST_F(NTDataSourceTest, StartingTheWorkerLeavesThisProcesssPagesUnshared) {
    // Filling the vector touches its pages now; otherwise the first write to each would fault
    // whether or not the worker shared them.
    std::vector<char> pages(size_t(16) << 20, 'a');
    // RUSAGE_SELF counts this process alone, so faults in the worker do not matter.
    const auto minorFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    auto source = Library(VESSA_EXTERNAL_WORKING);
    ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
    // Taken after the connect, so the cost of starting the worker is left out.
    const long before = minorFaults();
    // One write per page is enough. With 4 KB pages the 16 MB are 4096 pages, so copying them on
    // write would cost thousands of faults against the 64 allowed here for unrelated ones.
    for (size_t at = 0; at < pages.size(); at += 4096) pages[at] = 'b';
    EXPECT_LT(minorFaults() - before, 64);
    EXPECT_EQ(source->Disconnect(0), 0);
}

TEST_F(NTDataSourceTest, FailedEntriesReportTheStepAndTheLibrarysCode) {
    struct Case {
        const char* library;
        Parameters parameters;
        const char* message;
    };
    // The last two cases send the same parameters and differ only in the library: the failure of
    // one carries code 42, that of the other -1.
    for (const Case& c :
         {Case{VESSA_EXTERNAL_WORKING, {}, "External Action Error in ExtSrcExecute. Error Code: 42"},
          Case{VESSA_EXTERNAL_WORKING,
               {std::nullopt, "1", "x"},
               "External Action Error in ExtSrcExecute. Error Code: 42"},
          Case{VESSA_EXTERNAL_WITHOUT_ERROR_CODE,
               {std::nullopt, "1", "x"},
               "External Action Error in ExtSrcExecute. Error Code: -1"}}) {
        SCOPED_TRACE(c.library);
        context.errors.clear();
        auto source = Library(c.library);
        ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
        // The run must answer -101, so Rows stops before fetching.
        EXPECT_EQ(Rows(*source, c.parameters, -101), "");
        EXPECT_EQ(context.errors, ExecutionErrors(c.message));
    }
}

TEST_F(NTDataSourceTest, AFaultEndsOnlyTheWorkerAndTheNextCallWorks) {
    auto source = Library(VESSA_EXTERNAL_WORKING);
    ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
    const pid_t first = source->GetWorkerId();
    // Here the library crashes while executing, not while fetching, so the run itself reports the
    // failure.
    EXPECT_EQ(Rows(*source, {"1", "1", "crash"}, -101), "");
    EXPECT_EQ(context.errors, ExecutionErrors("External Action Error in ExtSrcExecute. Error Code: 42"));
    EXPECT_TRUE(ProcessGone(first));
    // The source was never disconnected or connected again: it replaces the lost worker on the
    // next run, as the new process id below shows.
    EXPECT_EQ(Rows(*source, {"1", "2", "after"}), ",|r1c0:after,r1c1:after");
    EXPECT_NE(source->GetWorkerId(), first);
}

TEST_F(NTDataSourceTest, UnusableLibrariesFailToConnect) {
    const std::string outside = "/usr/lib/x86_64-linux-gnu/libffi.so.8";
    // Shortened as plain text, this path leads back to the working library, as
    // `/libs/a.so/../a.so` would to `/libs/a.so`. It must be refused all the same.
    const std::string parent = std::string(VESSA_EXTERNAL_WORKING) + "/../" +
                               std::filesystem::path(VESSA_EXTERNAL_WORKING).filename().string();
    struct Case {
        std::string path;
        std::string message;
    };
    // A library that lacks a function has its own message; the other cases share one that repeats
    // the path exactly as it was given, including a bare file name that is not looked up in the
    // root.
    for (const Case& c :
         {Case{VESSA_EXTERNAL_WITHOUT_COLUMNS,
               "One or more of the target DLL functions is not exported properly."},
          Case{"/no/such/library.so", "Unable to load target DLL (/no/such/library.so)"},
          Case{outside, "Unable to load target DLL (" + outside + ")"},
          Case{"libexternal_working.so", "Unable to load target DLL (libexternal_working.so)"},
          Case{parent, "Unable to load target DLL (" + parent + ")"}}) {
        SCOPED_TRACE(c.path);
        context.errors.clear();
        auto source = Library(c.path.c_str());
        EXPECT_EQ(source->ConnectWithRetries(0, 0), -4);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        // A failed connect counts no load, so no disconnect is owed for it.
        EXPECT_EQ(source->GetLoadCount(), 0);
        EXPECT_FALSE(source->IsValid());
    }
    // Without a root no library is inside one.
    context.server.system.erase("dllRoot");
    context.errors.clear();
    auto source = Library(VESSA_EXTERNAL_WORKING);
    EXPECT_EQ(source->ConnectWithRetries(0, 0), -4);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to load target DLL (" +
                                                   std::string(VESSA_EXTERNAL_WORKING) + ")"});
}

TEST_F(NTDataSourceTest, TheLibraryStaysLoadedUntilTheLastDisconnect) {
    auto source = Library(VESSA_EXTERNAL_WORKING);
    // Connects are counted: the second one reuses the worker, and it takes two disconnects to end
    // it.
    ASSERT_EQ(source->Connect(false), 0);
    const pid_t worker = source->GetWorkerId();
    ASSERT_EQ(source->Connect(false), 0);
    EXPECT_EQ(source->GetWorkerId(), worker);
    EXPECT_EQ(source->Disconnect(0), 0);
    EXPECT_EQ(source->GetLoadCount(), 1);
    EXPECT_FALSE(ProcessGone(worker));
    // After the first of the two disconnects the source still works in full, settings as well as
    // queries.
    ASSERT_EQ(source->SetItemBufferSize(64), 0);
    EXPECT_EQ(Rows(*source, {"1", "1", "still"}), "|r1c0:still");
    EXPECT_EQ(source->Disconnect(0), 0);
    EXPECT_EQ(source->GetLoadCount(), 0);
    EXPECT_TRUE(ProcessGone(worker));
    // A disconnect with no connect left to match it is refused.
    EXPECT_EQ(source->Disconnect(0), -101);
}

TEST_F(NTDataSourceTest, AWorkerThatDoesNotEndIsEndedByForce) {
    auto source = Library(VESSA_EXTERNAL_HANG_ON_UNLOAD);
    ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
    const pid_t worker = source->GetWorkerId();
    // Destroying the source without a disconnect must end the worker too, and must wait until it
    // is gone, since the next line asks at once.
    source.reset();
    EXPECT_TRUE(ProcessGone(worker));
}

TEST_F(NTDataSourceTest, ACallOutlastingTheThresholdYieldsToTheRequest) {
    auto source = Library(VESSA_EXTERNAL_WORKING);
    source->SetYieldThreshold(1);
    ASSERT_EQ(source->ConnectWithRetries(0, 0), 0);
    // The label makes the library's call take long, and the result must still be complete although
    // the request was given its turns meanwhile.
    EXPECT_EQ(Rows(*source, {"1", "1", "slow"}), "|r1c0:slow");
    EXPECT_GT(context.yields, 0);
    source->Disconnect(0);
}

TEST_F(NTDataSourceTest, TheActionsParametersReachTheLibraryThroughTheFactory) {
    TDataSourceFactory factory;
    // The specification gets its data source through this global service. The factory is a local
    // object, so it is taken out again before the test ends.
    SetDataSourceServices(&factory);
    TNTQuerySpecification spec;
    // Both the target and the first parameter hold tags, which have to be replaced from the
    // context's tags: `<@ARG n>` becomes `2`, and the folder completes the library's path.
    spec.SetTarget(
        ("<@ARG dir>/" + std::filesystem::path(VESSA_EXTERNAL_WORKING).filename().string()).c_str());
    context.tags["<@ARG dir>"] = std::filesystem::path(VESSA_EXTERNAL_WORKING).parent_path().string();
    context.tags["<@ARG n>"] = "2";
    CExternalParameterArray parameters;
    parameters.Add("rows", "<@ARG n>");
    parameters.Add("columns", "1");
    // The ampersand must reach the library as it is; the statement text and the cells below would
    // show any escaping.
    parameters.Add("label", "a&b");
    spec.SetParameters(parameters);
    std::unique_ptr<IDataSource> source = spec.CreateDataSource(&context);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(spec.MatchesDataSource(source.get(), &context));
    // Only a view of the object that source owns. The generator made at the end still uses it, so
    // source has to live that long.
    auto* library = dynamic_cast<TNTDataSource*>(source.get());
    ASSERT_EQ(library->ConnectWithRetries(0, 0), 0);
    std::unique_ptr<IQueryGenerator> generator = spec.CreateGenerator(&context, source.get());
    ASSERT_NE(generator, nullptr);
    generator->Prepare();
    CText statement;
    generator->GetStatementText(statement);
    // Each parameter is followed by `; `, the last one too.
    EXPECT_EQ(TextOf(statement), "2; 1; a&b; ");
    FetchTarget rows(*library);
    EXPECT_EQ(generator->Execute(), 0);
    EXPECT_EQ(library->FetchAll(), 0);
    EXPECT_EQ(rows.Cells(), "|r1c0:a&b|r2c0:a&b");
    library->Disconnect(0);
    SetDataSourceServices(nullptr);

    // Switched off only now, after the same action has run. The answer -101 would fit other
    // failures as well, so the record -401 is what identifies this refusal.
    context.server.system["externalSwitch"] = "OFF";
    TNTQueryGenerator refused(&context, &spec, library);
    refused.Prepare();
    EXPECT_EQ(refused.Execute(), -101);
    EXPECT_EQ(context.errors.back().first, -401);
}

}  // namespace
