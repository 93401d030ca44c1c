// The worker type of every long step (statements, catalog loads, reading files): a stop before a step starts
// keeps it from running, a stop while it runs interrupts it from another thread without holding the caller
// up, the end reaches the UI thread as an event, abandoned work finishes on its own and its end is dropped,
// and leaving the program stops every job and waits for it, bounded.

#include "platform/BackgroundWork.h"

#include "BrowserTestSupport.h"
#include "EventWaits.h"
#include "ThreadWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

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

// A stop while the step runs calls the step's interrupt, which may wait on the network: Stop returns before
// it has run, and it runs on another thread.
TEST(BackgroundWorkTest, AStopWhileTheStepRunsReturnsAtOnceAndCallsItsInterruptElsewhere) {
    Gate started, interrupted, released;
    std::atomic<std::thread::id> interruptedOn;
    bool ended = false;
    CBackgroundWork work;
    work.Start(
        [&](CStopFlag& stop) {
            stop.Run(
                [&] {
                    started.Open();
                    interrupted.Pass();
                },
                [&] {
                    interruptedOn = std::this_thread::get_id();
                    released.Pass();
                    interrupted.Open();
                });
        },
        [&] { ended = true; });
    started.Pass();
    work.Stop();
    EXPECT_TRUE(work.IsStopping());
    released.Open();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ended; }));
    EXPECT_NE(interruptedOn.load(), std::this_thread::get_id());
}

// Leaving the program: every job is asked to stop, and the wait ends once each has let go of what it holds.
TEST(BackgroundWorkTest, LeavingStopsEveryJobAndWaitsBoundedUntilItsHoldingsAreGone) {
    Gate held, statement;
    auto resource = std::make_shared<int>(0);
    const std::weak_ptr<int> used = resource;
    CBackgroundWork stoppable;
    stoppable.Start([resource, &statement](
                        CStopFlag& stop) { stop.Run([&] { statement.Pass(); }, [&] { statement.Open(); }); },
                    [] {});
    CBackgroundJobs::Launch([resource, &held] { held.Pass(); });
    resource.reset();
    EXPECT_FALSE(CBackgroundJobs::StopAndWait(0ms)) << "a job that does not listen holds the wait";
    held.Open();
    EXPECT_TRUE(CBackgroundJobs::StopAndWait(20s));
    EXPECT_TRUE(used.expired());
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
    auto work = std::make_unique<CBackgroundWork>();
    auto held = std::make_shared<OpensWhenGone>(threadReturned);
    work->Start(
        [&, held](CStopFlag& stop) {
            gate.Pass();
            EXPECT_TRUE(stop.IsSet());
            workThread = std::this_thread::get_id();
            workEndedAt = ++order;
        },
        [] {});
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
}

// Work abandoned with no last step still posts its end when it finishes: nobody receives it.
TEST(BackgroundWorkTest, AnAbandonedWorksEndReachesNobody) {
    Gate gate, threadReturned;
    bool ended = false;
    auto work = std::make_unique<CBackgroundWork>();
    auto held = std::make_shared<OpensWhenGone>(threadReturned);
    work->Start([&, held](CStopFlag&) { gate.Pass(); }, [&] { ended = true; });
    held.reset();
    work->Abandon();
    gate.Open();
    threadReturned.Pass();
    // Posted after the end: once it has arrived, so has the end.
    bool marked = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { marked = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(ProcessEventsUntil([&] { return marked; }));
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
