// What scripts may take of the server's memory, over the real engine: one script's single large step is
// refused when the engine allocates it, not measured after it was made.

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <vector>

#include "EngineTestHost.h"
#include "FreshProcess.h"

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

}  // namespace
