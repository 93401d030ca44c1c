// The worker type of the browser: a stop before a step starts keeps it from running, a stop while it runs
// interrupts it, the end reaches the UI thread as an event, and abandoned work finishes on its own.

#include "browser/BackgroundWork.h"

#include "BrowserTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A gate the worker waits at until the test opens it; a gate still shut at the deadline fails the test.
class Gate {
  public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void Pass() {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(opened_.wait_for(lock, kWorkWaitLimit, [this] { return open_; }));
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(BackgroundWorkTest, AStopBeforeTheStepStartsKeepsItFromRunningAndTheEndStillArrives) {
    Gate gate;
    bool stepRan = false;
    bool ended = false;
    CBackgroundWork work;
    work.Start(
        [&](CStopFlag& stop) {
            gate.Pass();
            stop.Run([&] { stepRan = true; });
        },
        [&] { ended = true; });
    EXPECT_TRUE(work.IsRunning());
    work.Stop();
    EXPECT_TRUE(work.IsStopping());
    gate.Open();
    EXPECT_FALSE(ended) << "the end is an event of the UI thread";
    ASSERT_TRUE(ProcessEventsUntil([&] { return ended; }));
    EXPECT_FALSE(stepRan);
    EXPECT_FALSE(work.IsRunning());
}

TEST(BackgroundWorkTest, AStopWhileTheStepRunsCallsItsInterrupt) {
    Gate started, interrupted;
    bool ended = false;
    CBackgroundWork work;
    work.Start(
        [&](CStopFlag& stop) {
            stop.Run(
                [&] {
                    started.Open();
                    interrupted.Pass();
                },
                [&] { interrupted.Open(); });
        },
        [&] { ended = true; });
    started.Pass();
    work.Stop();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ended; }));
}

// Opens the gate when the last copy of it goes: the worker's thread has returned once the work it was
// handed, which holds a copy, is gone.
struct OpensWhenGone {
    Gate& gate;
    ~OpensWhenGone() { gate.Open(); }
};

// Closing never waits for the worker: its end is dropped, and the last step runs after the work, on the
// worker's thread, with what it holds.
TEST(BackgroundWorkTest, AbandonedWorkEndsOnItsOwnAndRunsTheLastStepAfterIt) {
    Gate gate, threadReturned;
    std::atomic<int> order = 0;
    std::atomic<int> workEndedAt = 0, lastStepAt = 0;
    std::thread::id workThread, lastStepThread;
    bool ended = false;
    auto work = std::make_unique<CBackgroundWork>();
    auto held = std::make_shared<OpensWhenGone>(threadReturned);
    work->Start(
        [&, held](CStopFlag& stop) {
            gate.Pass();
            EXPECT_TRUE(stop.IsSet());
            workThread = std::this_thread::get_id();
            workEndedAt = ++order;
        },
        [&] { ended = true; });
    held.reset();
    work->Abandon([&] {
        lastStepThread = std::this_thread::get_id();
        lastStepAt = ++order;
    });
    work.reset();
    gate.Open();
    threadReturned.Pass();
    EXPECT_EQ(workEndedAt, 1);
    EXPECT_EQ(lastStepAt, 2);
    EXPECT_EQ(lastStepThread, workThread);
    // Whatever the thread posted before it returned arrives now: no end among it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended);
}

// With nothing running, the last step gets a thread of its own.
TEST(BackgroundWorkTest, TheLastStepRunsAsideWhenNothingRuns) {
    Gate done;
    std::atomic<bool> ran = false;
    CBackgroundWork work;
    work.Abandon([&] {
        ran = true;
        done.Open();
    });
    done.Pass();
    EXPECT_TRUE(ran);
}

}  // namespace
