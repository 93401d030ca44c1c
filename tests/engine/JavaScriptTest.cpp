// The JavaScript bridge over the real engine: the module it is loaded from, the request's stop, the blocking
// state around a run and its natives, the handle that names a request's script context, and the fixed pool
// of script threads that the requests' keys share.

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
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
    // A forged number misses the table of live contexts: the next request gets a new context. (A request
    // looks its handle up once, at its first script.)
    std::unique_ptr<Variable> copy;
    localStore.SetScalarValue(&copy, kScriptContextVariable, "loc", "\x7f\x7f\x7f\x7f", 4);
    request = NewRequest();
    EXPECT_EQ(Expand("<@SCRIPT EXPR=\"typeof kept\">"), "undefined");
    // When the key's local variables go, so does its context.
    Expand("<@SCRIPT EXPR=\"var again = 2\">");
    localStore.DeleteUserReference("loc");
    request = NewRequest();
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

// A host that keeps its server state in a static: the state, and with it the engine's contexts, ends after
// the exit handlers have run, and the engine is shut down only after it.
[[noreturn]] void ExitAfterAScriptOfAStaticServerState() {
    struct Host {
        VariableHeapStore userStore{-1};
        VariableHeapStore localStore{-1};
        ConfigFile configuration{"/nonexistent/vessa-test.cfg", "Directory"};
        TestServerState state{userStore, localStore, configuration};
    };
    static Host host;
    TestRequest request(host.state);
    request.SetKeys("dom", "loc", "cook");
    CText script("var kept = 6 * 7; kept");
    request.RunScript(script, CText("local"), false);
    std::exit(Str(script) == "42" ? 0 : 1);
}

TEST(ScriptEngineLifetime, AServerStateInAStaticEndsCleanlyAtExitAfterAScriptRan) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitAfterAScriptOfAStaticServerState(), testing::ExitedWithCode(0), "");
}

// What a script may hold is bounded, in the engine's heap and outside it (buffers, typed arrays, strings):
// the script ends with -1 and no output, and a key's context that went over is dropped, so that its next
// script starts afresh instead of failing again.
TEST_F(JavaScriptBridge, AScriptThatHoldsMoreThanItsMemoryLimitEndsWithAnError) {
    const char* hoards[] = {
        "var kept = []; for (var i = 0; i < 16; i++) kept.push(new ArrayBuffer(64 << 20)); 'kept'",
        "var kept = new Float64Array(32 << 20); 'kept'",
        "var kept = 'x'; for (var i = 0; i < 26; i++) kept += kept; kept.indexOf('y') + 'kept'",
        "var kept = []; for (;;) kept.push({n: kept.length});",
    };
    RequestLimits limits;
    limits.scriptMemoryBytes = 16 << 20;
    for (const char* scope : {"immed", "local"}) {
        for (const char* hoard : hoards) {
            SCOPED_TRACE(std::string(scope) + ": " + hoard);
            request = NewRequest();
            request->SetLimits(limits);
            CText script(hoard);
            request->RunScript(script, CText(scope), false);
            EXPECT_EQ(Str(script), "");
            EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-1}));
            CText next("typeof kept");
            request->RunScript(next, CText(scope), false);
            EXPECT_EQ(Str(next), "undefined");
        }
    }
}

// The pool of script threads: the number of the process's threads, which no request may raise, and requests
// of keys of their own.
class ScriptPool : public JavaScriptBridge {
  protected:
    static constexpr uint32_t kThreads = 2;

    void SetUp() override {
        JavaScriptBridge::SetUp();
        SetSystem(kScriptThreadsSetting, std::to_string(kThreads).c_str());
        // The engine's own helper threads start with the process's first engine context, not with a server.
        std::string failure;
        ScriptModule* module = LoadScriptModule(failure);
        ASSERT_NE(module, nullptr) << failure;
        ASSERT_TRUE(module->Start());
        ASSERT_NE(module->NewRuntime(), nullptr);
        module->Stop();
        const size_t before = CountThreads();
        // The server's engine starts with its first script: the pool and the watchdog of running scripts.
        EXPECT_EQ(Expand("<@SCRIPT EXPR=\"1\">"), "1");
        startedThreads = CountThreads();
        EXPECT_LE(startedThreads, before + kThreads + 1);
    }

    static size_t CountThreads() {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                 std::filesystem::directory_iterator()));
    }

    static std::string Key(int number) { return "key" + std::to_string(number); }

    // Each key's bound small enough that a thread's heap holds all the keys these tests make.
    std::string RunLocal(const std::string& key, const char* script) {
        TestRequest keyed(*state);
        keyed.SetKeys("dom", key.c_str(), "cook");
        RequestLimits limits;
        limits.scriptMemoryBytes = 16 << 20;
        keyed.SetLimits(limits);
        CText text(script);
        keyed.RunScript(text, CText("local"), false);
        EXPECT_TRUE(keyed.GetErrors().empty()) << key;
        return Str(text);
    }

    size_t startedThreads = 0;
};

// Keys far outnumbering the threads share them: no request starts a thread, each key finds its own globals
// on its next request whichever keys ran between, and a key whose variables are purged starts afresh.
TEST_F(ScriptPool, ManyKeysShareThePoolAndKeepTheirGlobalsUntilPurged) {
    constexpr int kKeys = 8 * kThreads;
    for (int key = 0; key < kKeys; ++key)
        EXPECT_EQ(RunLocal(Key(key), ("var mine = '" + Key(key) + "'; mine").c_str()), Key(key));
    EXPECT_LE(CountThreads(), startedThreads);
    for (int key = 0; key < kKeys; key += 2) localStore.DeleteUserReference(Key(key).c_str());
    for (int key = kKeys - 1; key >= 0; --key) {
        const std::string expected = key % 2 == 0 ? "gone" : Key(key);
        EXPECT_EQ(RunLocal(Key(key), "typeof mine == 'string' ? mine : 'gone'"), expected);
    }
    EXPECT_LE(CountThreads(), startedThreads);
}

// One key whose global fills with what its requests keep is ended at its memory limit and its context
// dropped: its thread still makes contexts, and every new key's script runs.
TEST_F(ScriptPool, AKeyThatFillsItsGlobalLeavesItsThreadToTheOtherKeys) {
    TestRequest hoarding(*state);
    hoarding.SetKeys("dom", "hoarder", "cook");
    CText script("var kept = []; try { for (;;) kept.push({n: kept.length}); } catch (e) {} 'full'");
    hoarding.RunScript(script, CText("local"), false);
    EXPECT_EQ(Str(script), "");
    ASSERT_EQ(hoarding.GetErrors().size(), 1u);
    EXPECT_EQ(hoarding.GetErrors()[0].errorNumber, -1);
    for (int key = 0; key < 4 * static_cast<int>(kThreads); ++key)
        EXPECT_EQ(RunLocal(Key(key), "'ok'"), "ok");
}

// A request whose looping script runs until the test lets it stop.
class LoopingRequest : public TestRequest {
  public:
    LoopingRequest(TEngineServerState& state, const std::string& key, std::atomic<int>& running)
        : TestRequest(state), running_(running) {
        SetKeys("dom", key.c_str(), "cook");
    }
    bool MustStop() override {
        if (!counted_) running_ += 1;
        counted_ = true;
        return stop;
    }
    std::atomic<bool> stop{false};

  private:
    std::atomic<int>& running_;
    bool counted_ = false;
};

// As many requests of new keys as there are threads run their scripts at the same time, on the pool's
// threads: the process has no more threads than the pool and the requests' own.
TEST_F(ScriptPool, RequestsOfDifferentKeysRunAtOnceOnThePool) {
    std::atomic<int> running{0};
    std::vector<std::unique_ptr<LoopingRequest>> requests;
    for (uint32_t key = 0; key < kThreads; ++key)
        requests.push_back(std::make_unique<LoopingRequest>(*state, Key(static_cast<int>(key)), running));
    std::vector<BoundedThread> callers;
    for (const std::unique_ptr<LoopingRequest>& looping : requests)
        callers.emplace_back([&looping] {
            CText script("for (;;) {}");
            looping->RunScript(script, CText("local"), false);
        });
    EXPECT_TRUE(HoldsWithin([&] { return running == static_cast<int>(kThreads); })) << running;
    EXPECT_LE(CountThreads(), startedThreads + callers.size());
    for (const std::unique_ptr<LoopingRequest>& looping : requests) looping->stop = true;
    for (BoundedThread& caller : callers) caller.join();
    for (const std::unique_ptr<LoopingRequest>& looping : requests) {
        ASSERT_EQ(looping->GetErrors().size(), 1u);
        EXPECT_EQ(looping->GetErrors()[0].errorNumber, -15);
    }
}

// A request whose key's thread is busy with another request's endless script waits for it, but only until
// its host says it must stop: then it ends with -15 and no output, and the busy thread is left alone.
TEST_F(ScriptPool, ARequestWaitingForItsKeysThreadEndsWhenItMustStop) {
    RunLocal(Key(0), "var homed = 1");
    std::atomic<int> running{0};
    LoopingRequest looping(*state, Key(0), running);
    std::thread loop([&looping] {
        CText script("for (;;) {}");
        looping.RunScript(script, CText("local"), false);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (running == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(running, 1);

    TestRequest waiting(*state);
    waiting.SetKeys("dom", Key(0).c_str(), "cook");
    waiting.mustStop = true;
    CText script("'ran'");
    std::future<void> ended =
        std::async(std::launch::async, [&] { waiting.RunScript(script, CText("local"), false); });
    const bool endedInTime = ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    looping.stop = true;
    loop.join();
    ended.wait();
    EXPECT_TRUE(endedInTime);
    EXPECT_EQ(Str(script), "");
    ASSERT_EQ(waiting.GetErrors().size(), 1u);
    EXPECT_EQ(waiting.GetErrors()[0].errorNumber, -15);
    EXPECT_EQ(looping.GetErrors().size(), 1u);  // its own stop, after the waiting request had gone
}

// A request whose key's thread is busy with an endless script waits for it only a tenth of its script limit,
// on the server's clock: then it ends with -15 and no output, while the endless script goes on.
TEST_F(ScriptPool, ARequestWaitsForItsKeysBusyThreadATenthOfItsScriptLimit) {
    RunLocal(Key(0), "var homed = 1");
    std::atomic<int> running{0};
    LoopingRequest looping(*state, Key(0), running);
    BoundedThread loop([&looping] {
        CText script("for (;;) {}");
        looping.RunScript(script, CText("local"), false);
    });
    ASSERT_TRUE(HoldsWithin([&] { return running == 1; }));

    WatchedRequest waiting(*state);
    waiting.SetKeys("dom", Key(0).c_str(), "cook");
    RequestLimits limits;
    limits.scriptMilliseconds = 1600;
    waiting.SetLimits(limits);
    CText script("'ran'");
    std::atomic<bool> ended{false};
    BoundedThread wait([&] {
        waiting.RunScript(script, CText("local"), false);
        ended = true;
    });
    ASSERT_TRUE(HoldsWithin([&] { return waiting.scriptRuns.load(); }));  // asked while it waits
    clock.ticks += 1600 / 10 / 16;
    // Not past its share yet: it still waits.
    waiting.scriptRuns = false;
    ASSERT_TRUE(HoldsWithin([&] { return waiting.scriptRuns.load(); }));
    EXPECT_FALSE(ended);
    clock.ticks += 1;
    const bool endedInTime = HoldsWithin([&] { return ended.load(); });
    looping.stop = true;
    loop.join();
    wait.join();
    EXPECT_TRUE(endedInTime);
    EXPECT_EQ(Str(script), "");
    ASSERT_EQ(waiting.GetErrors().size(), 1u);
    EXPECT_EQ(waiting.GetErrors()[0].errorNumber, -15);
    EXPECT_EQ(looping.GetErrors().size(), 1u);
}

// The time a request waited for its key's thread counts against its script limit.
TEST_F(ScriptPool, TheWaitForTheKeysThreadCountsAgainstTheScriptLimit) {
    RunLocal(Key(0), "var homed = 1");
    std::atomic<int> running{0};
    LoopingRequest looping(*state, Key(0), running);
    BoundedThread loop([&looping] {
        CText script("for (;;) {}");
        looping.RunScript(script, CText("local"), false);
    });
    ASSERT_TRUE(HoldsWithin([&] { return running == 1; }));

    std::atomic<int> waitingAsks{0};
    LoopingRequest waiting(*state, Key(0), waitingAsks);
    RequestLimits limits;
    limits.scriptMilliseconds = 1600;
    waiting.SetLimits(limits);
    std::atomic<bool> ended{false};
    BoundedThread wait([&] {
        CText script("server.setVariable('started', 'yes', 'local'); for (;;) {}");
        waiting.RunScript(script, CText("local"), false);
        ended = true;
    });
    ASSERT_TRUE(HoldsWithin([&] { return waitingAsks == 1; }));  // asked while it waits
    clock.ticks += 8;                                            // within its share of 10 ticks
    looping.stop = true;
    loop.join();
    const bool started = HoldsWithin([&] { return Value("started", "local", &waiting) == "yes"; });
    // 101 ticks since it asked, 93 since its script started: over the limit of 100 only with the wait.
    clock.ticks += 93;
    const bool stoppedInTime = started && HoldsWithin([&] { return ended.load(); });
    waiting.stop = true;
    wait.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(stoppedInTime);
    ASSERT_EQ(waiting.GetErrors().size(), 1u);
    EXPECT_EQ(waiting.GetErrors()[0].errorNumber, -15);
}

// Keys come and go as sessions do: the contexts of purged keys are freed as new keys arrive, so the engine
// holds a bounded multiple of the live keys' contexts, not one for every key it has seen, and a live key
// keeps its context all along.
TEST_F(ScriptPool, ContextsOfPurgedKeysAreFreedAsNewKeysArrive) {
    Expand("<@SCRIPT EXPR=\"var kept = 1\">");
    constexpr int kKeys = 600;
    for (int key = 0; key < kKeys; ++key) {
        EXPECT_EQ(RunLocal(Key(key), "typeof kept"), "undefined");
        localStore.DeleteUserReference(Key(key).c_str());
    }
    std::string failure;
    const std::shared_ptr<JavaScript> engine = state->GetJavaScript(failure);
    ASSERT_NE(engine, nullptr);
    EXPECT_LE(engine->CountContexts(), static_cast<size_t>(kKeys / 4));
    EXPECT_EQ(Expand("<@SCRIPT EXPR=\"typeof kept\">"), "number");
}

}  // namespace
