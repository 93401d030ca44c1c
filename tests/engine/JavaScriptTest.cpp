// The JavaScript bridge over the real engine: the module it is loaded from, the request's stop, the blocking
// state around a run and its natives, and the handle that names a request's script context.

#include <gmock/gmock.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "EngineTestHost.h"
#include "ThreadWaits.h"
#include "engine/JavaScript.h"
#include "engine/ScriptModule.h"

namespace {

using JavaScriptBridge = EngineTest;

// The engine comes from its module, loaded by the first script (beside the test program here). A module
// that cannot be loaded is the script's error, naming why; the server state tries again with the next
// script, which runs once the module is found.
TEST_F(JavaScriptBridge, AModuleThatCannotBeLoadedIsTheScriptsErrorUntilItIsFound) {
    const std::string notALibrary = (folder / kScriptModuleFile).string();
    std::ofstream(notALibrary) << "not a library";
    const std::string missing = (folder / "missing" / kScriptModuleFile).string();
    for (const std::string& path : {missing, notALibrary}) {
        SCOPED_TRACE(path);
        setenv(kScriptModuleVariable, path.c_str(), 1);
        EXPECT_EQ(Expand("[<@SCRIPT EXPR=\"6*7\">]"), "[]");
        unsetenv(kScriptModuleVariable);
        ASSERT_EQ(ErrorNumbers(), std::vector<int32_t>({-13}));
        EXPECT_THAT(request->GetErrors()[0].detail, testing::StartsWith(path));
        request = NewRequest();
    }
    EXPECT_EQ(Expand("[<@SCRIPT EXPR=\"6*7\">]"), "[42]");
    EXPECT_TRUE(request->GetErrors().empty());
}

TEST_F(JavaScriptBridge, AnEndlessLoopStopsOnceTheHostSaysTheRequestMustStop) {
    request->mustStop = true;
    EXPECT_EQ(Expand("[<@SCRIPT EXPR=\"for (;;) {}\">]after"), "[]after");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-15}));
}

// A request whose host tells, through the stop question a running script asks, that its script runs.
class WatchedRequest : public TestRequest {
  public:
    using TestRequest::TestRequest;
    bool MustStop() override {
        scriptRuns = true;
        scriptRuns.notify_all();
        return false;
    }
    std::atomic<bool> scriptRuns{false};
};

// Each request's script runs on a thread no other request's script is using: while one request's script
// loops, another request's script runs and ends (a shared thread would never let it). The loop ends at its
// own time limit, measured on the server's clock.
TEST_F(JavaScriptBridge, AnotherRequestsScriptRunsWhileOneLoopsAndTheLoopEndsAtItsTimeLimit) {
    for (const char* scope : {"immed", "local"}) {
        SCOPED_TRACE(scope);
        WatchedRequest looping(*state);
        looping.SetKeys("dom2", "loc2", "cook2");
        RequestLimits limits;
        limits.scriptMilliseconds = 1000;
        looping.SetLimits(limits);
        BoundedThread first([&] {
            CText script("for (;;) {}");
            looping.RunScript(script, CText(scope), false);
        });
        ASSERT_TRUE(HoldsWithin([&] { return looping.scriptRuns.load(); }));
        CText second("6*7");
        request->RunScript(second, CText(scope), false);
        EXPECT_EQ(Str(second), "42");
        clock.ticks += 1000 / 16 + 1;
        first.join();
        ASSERT_EQ(looping.GetErrors().size(), 1u);
        EXPECT_EQ(looping.GetErrors()[0].errorNumber, -15);
        EXPECT_TRUE(request->GetErrors().empty());
    }
}

TEST_F(JavaScriptBridge, ARunIsOneBlockingCallThatItsNativesLeaveWhileTheyWork) {
    request->AddSearchArgument("a", "1");
    EXPECT_EQ(Expand("<@SCRIPT EXPR=\"server.getVariable('uid', 'local') + server.setVariable('x', 'y')\">"),
              "");
    EXPECT_EQ(request->blockingStarts, 3);  // the run, and again after each native
    EXPECT_EQ(request->blockingEnds, 3);
    EXPECT_EQ(Expand("<@SCRIPT BLOCK=TRUE EXPR=\"server.setVariable('x', 'z'); 1\">|<@VAR x>"), "1|z");
    EXPECT_EQ(request->blockingStarts, 3);
}

TEST_F(JavaScriptBridge, AForgedOrStaleHandleNamesNoContext) {
    EXPECT_EQ(Expand("<@SCRIPT EXPR=\"var kept = 1; kept\">"), "1");
    std::vector<char> handle;
    ASSERT_EQ(state->GetVariableBuffer(request.get(), CText(kScriptContextVariable), CText("local"), handle),
              0);
    ASSERT_EQ(handle.size(), 4u);
    // Ordinary assignments cannot reach the handle.
    EXPECT_EQ(Expand("<@ASSIGN __javaScriptContext x SCOPE=local><@SCRIPT EXPR=\"typeof kept\">"), "number");
    // A forged number misses the table of live contexts: the request gets a new context.
    std::unique_ptr<Variable> copy;
    localStore.SetScalarValue(&copy, kScriptContextVariable, "loc", "\x7f\x7f\x7f\x7f", 4);
    EXPECT_EQ(Expand("<@SCRIPT EXPR=\"typeof kept\">"), "undefined");
    // When the request's local variables go, so does its context.
    Expand("<@SCRIPT EXPR=\"var again = 2\">");
    localStore.DeleteUserReference("loc");
    EXPECT_EQ(Expand("<@SCRIPT EXPR=\"typeof again\">"), "undefined");
}

TEST_F(JavaScriptBridge, TheScriptActionsRunUsesTheRequestsScopesAndReportsBadOnes) {
    CText script("[1, 2].join('-')");
    request->RunScript(script, CText("IMMED"), false);
    EXPECT_EQ(Str(script), "1-2");
    script = "1";
    request->RunScript(script, CText("user"), false);
    EXPECT_EQ(Str(script), "");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-14}));
}

TEST_F(JavaScriptBridge, ASyntaxErrorCarriesItsSourceLineAndEndlessRecursionIsAnError) {
    EXPECT_EQ(Expand("<@SCRIPT>var a = 1;\nvar = ;\n</@SCRIPT>"), "");
    ASSERT_EQ(request->GetErrors().size(), 1u);
    EXPECT_EQ(request->GetErrors()[0].errorClass, 4);
    EXPECT_EQ(Str(CText(request->GetErrors()[0].detail)), "var = ;");
    EXPECT_EQ(Expand("<@SCRIPT EXPR=\"function f() { return f() + 1; } f()\">"), "");
    ASSERT_EQ(request->GetErrors().size(), 2u);
    EXPECT_EQ(request->GetErrors()[1].errorClass, 4);
}

TEST_F(JavaScriptBridge, ArrayRowsAndCellsAreReachableByNameAndByIndex) {
    std::unique_ptr<Variable> array;
    localStore.GetOrCreateArray(&array, "named", "loc", 2, 2);
    const char* cells[3][3] = {{"", "x", "y"}, {"first", "1", "2"}, {"", "3", "4\xe9"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            localStore.SetArrayCell(array.get(), row, column, cells[row][column],
                                    static_cast<uint32_t>(std::strlen(cells[row][column])));
    EXPECT_EQ(
        Expand("<@SCRIPT EXPR=\"var a = server.getVariable('named'); "
               "[a.length, a.first.y, a[0][1], a[1].x, a[1][1], a[1].y === a[1][1], typeof a.x].join()\">"),
        "2,2,2,3,4\xe9,true,undefined");
}

}  // namespace
