// What scripts may take of the server's memory, over the real engine: one script's single large step is
// refused when the engine allocates it, not measured after it was made, and the keys that share a script
// thread's heap keep their memory as newcomers arrive.

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "EngineTestHost.h"
#include "FreshProcess.h"
#include "engine/JavaScript.h"

namespace {

using ScriptMemory = EngineTest;

// The highest resident size the process has reached, in bytes.
uint64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// Scripts that grow one string or one array in a few large steps, each far past the bound: each ends with
// the memory error and no output, and the process's peak stays near the bound (its high-water mark is read
// in a process of its own for each).
TEST_F(ScriptMemory, OneLargeStepPastTheBoundIsRefusedWhenTheEngineAllocatesIt) {
    const char* steps[] = {
        "'x'.repeat(512 * 1024 * 1024)",
        "'x'.repeat(512 * 1024 * 1024).indexOf('y')",
        "'\\u20ac'.repeat(512 * 1024 * 1024).indexOf('y')",
        "var kept = []; for (var i = 0; i < 200000000; i++) kept[i] = i; kept.length",
    };
    const uint64_t bound = RequestLimits().scriptMemoryBytes;
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        InFreshProcess([&] {
            ASSERT_EQ(Expand("<@SCRIPT EXPR=\"1\">"), "1");  // the engine and its threads started
            const uint64_t before = PeakResidentBytes();
            CText script(step);
            request->RunScript(script, CText("local"), false);
            const uint64_t grown = PeakResidentBytes() - before;
            EXPECT_EQ(Str(script), "");
            EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-1}));
            EXPECT_LE(grown, 2 * bound) << grown / (1 << 20) << " MiB";
        });
    }
}

// Scripts that let go of far more than their bound in large blocks, holding little at any time, end
// normally: what they let go of is collected before it could count against them.
TEST_F(ScriptMemory, LargeBlocksAScriptLetsGoOfDoNotCountAgainstIt) {
    const char* churns[] = {
        "for (var i = 0; i < 40; i++) 'x'.repeat(3 << 20).indexOf('y'); 'ended'",
        "for (var i = 0; i < 40; i++) { let kept = []; for (var j = 0; j < 400000; j++) kept.push(j); } "
        "'ended'",
        "for (var i = 0; i < 40; i++) new ArrayBuffer(4 << 20); 'ended'",
    };
    RequestLimits limits;
    limits.scriptMemoryBytes = 16 << 20;
    for (const char* scope : {"immed", "local"}) {
        for (const char* churn : churns) {
            SCOPED_TRACE(std::string(scope) + ": " + churn);
            request = NewRequest();
            request->SetLimits(limits);
            CText script(churn);
            request->RunScript(script, CText(scope), false);
            EXPECT_EQ(Str(script), "ended");
            EXPECT_TRUE(request->GetErrors().empty());
        }
    }
}

// Keys that each keep what their bound allows share one script thread's heap. Every key already there keeps
// working however many arrive; a newcomer the heap cannot hold beside them is refused with a memory error
// that says why, and is taken once a key's variables are gone.
class ScriptSessions : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SetSystem(kScriptThreadsSetting, "1");
    }

    // The output of key's script; errors holds the key's request's errors.
    std::string RunKey(int key, const char* script, std::vector<TErrorRecord>& errors) {
        TestRequest keyed(*state);
        keyed.SetKeys("dom", ("key" + std::to_string(key)).c_str(), "cook");
        CText text(script);
        keyed.RunScript(text, CText("local"), false);
        errors = keyed.GetErrors();
        return Str(text);
    }
};

TEST_F(ScriptSessions, KeysKeepTheirMemoryAsOthersArriveAndANewcomerWithoutRoomIsRefused) {
    // About forty megabytes of small objects, inside the default bound of 64 MiB.
    const char* keep = "var kept = []; for (var i = 0; i < 900000; i++) kept.push({n: i}); kept.length";
    const char* grow = "kept.push({n: 0}); kept.length";
    constexpr int kMostKeys = 16;  // far more than the heap of 512 MiB holds at 40 MiB each
    std::vector<TErrorRecord> errors;
    int admitted = 0;
    for (; admitted < kMostKeys; ++admitted) {
        const std::string kept = RunKey(admitted, keep, errors);
        if (kept.empty()) break;
        EXPECT_EQ(kept, "900000");
        EXPECT_TRUE(errors.empty()) << admitted;
        for (int earlier = 0; earlier < admitted; ++earlier) {
            SCOPED_TRACE("key " + std::to_string(earlier) + " after " + std::to_string(admitted + 1));
            EXPECT_EQ(RunKey(earlier, grow, errors), std::to_string(900000 + admitted - earlier));
            EXPECT_TRUE(errors.empty());
        }
    }
    ASSERT_GE(admitted, 2);
    ASSERT_LT(admitted, kMostKeys);
    const auto refusedForRoom = [&](int key) {
        SCOPED_TRACE("newcomer " + std::to_string(key));
        EXPECT_EQ(RunKey(key, "'ran'", errors), "");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].errorNumber, -1);
        EXPECT_THAT(errors[0].detail,
                    testing::HasSubstr("memory is promised to the script contexts of other"));
    };
    refusedForRoom(admitted);
    refusedForRoom(admitted + 1);
    EXPECT_EQ(RunKey(0, grow, errors), std::to_string(900000 + admitted));
    EXPECT_TRUE(errors.empty());
    localStore.DeleteUserReference("key0");
    EXPECT_EQ(RunKey(admitted, "'ran'", errors), "ran");
    EXPECT_TRUE(errors.empty());
}

}  // namespace
