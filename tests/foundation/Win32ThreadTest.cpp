/*
 * Drives TWin32Thread through its life cycle on real threads: start, wait, cooperative stop,
 * leaving behind a body that will not end, and exceptions that escape a body. Work is supplied
 * either as a callback with an int32_t argument or as a shared TThreadBody. Results come back
 * through an atomic counter, latches shared with the body, or captured stderr. The counter keeps
 * its value between tests, so a test that checks it sets it to zero first.
 */
#include "ThreadWaits.h"
#include "foundation/Win32Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int32_t> bodyRuns{0};

int32_t CountRun(int32_t userValue) {
    // Adds the argument instead of 1, so a total of 3 shows both that the argument arrived and
    // that the callback ran once.
    bodyRuns += userValue;
    return 0;
}

int32_t LoopUntilAsked(int32_t) {
    while (!TWin32Thread::StopRequested()) std::this_thread::yield();
    return 0;
}

struct CountingBody : TThreadBody {
    int32_t Run() override {
        ++runs;
        return 7;
    }
    std::atomic<int32_t> runs{0};
};

TEST(TWin32Thread, RunsTheCallbackOrRunAndFinishes) {
    bodyRuns = 0;
    TWin32Thread thread(CountRun, 3);
    EXPECT_FALSE(thread.IsValid());
    thread.Start(0);
    EXPECT_TRUE(thread.IsValid());
    EXPECT_NE(thread.ThreadId(), 0);
    EXPECT_EQ(thread.Wait(TWin32Thread::kInfinite), TWin32Thread::kWaitSignaled);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kStateFinished);
    EXPECT_EQ(bodyRuns, 3);
    // Stopping a thread that has already finished still succeeds, and it drops the handle: the
    // state goes back to none and a later wait fails instead of timing out.
    EXPECT_NE(thread.Stop(0), 0);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kStateNone);
    EXPECT_EQ(thread.Wait(0), TWin32Thread::kWaitFailed);

    auto body = std::make_shared<CountingBody>();
    TWin32Thread counting(body);
    counting.Start(0).Wait(TWin32Thread::kInfinite);
    EXPECT_EQ(body->runs, 1);

    // With neither callback nor body the thread still starts and finishes normally.
    TWin32Thread bodiless;
    bodiless.Start(0).Wait(TWin32Thread::kInfinite);
    EXPECT_EQ(bodiless.GetState(), TWin32Thread::kStateFinished);
}

TEST(TWin32Thread, StoppingASuspendedThreadNeverRunsItsBody) {
    bodyRuns = 0;
    TWin32Thread thread(CountRun, 1);
    thread.Start(TWin32Thread::kCreateSuspended);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kStateSuspended);
    EXPECT_EQ(thread.Wait(10), TWin32Thread::kWaitTimeout);
    EXPECT_NE(thread.Stop(0), 0);
    EXPECT_EQ(thread.Stop(0), 0);  // no longer valid
    EXPECT_EQ(bodyRuns, 0);
}

TEST(TWin32Thread, StopAsksALoopingBodyToEnd) {
    TWin32Thread thread(LoopUntilAsked, 0);
    thread.Start(0);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kStateRunning);
    EXPECT_EQ(thread.Wait(10), TWin32Thread::kWaitTimeout);
    // SetPriority gives nonzero while the thread is valid and 0 once Stop has let go of it.
    EXPECT_NE(thread.SetPriority(-1), 0);
    EXPECT_NE(thread.Stop(0), 0);
    EXPECT_FALSE(thread.IsValid());
    EXPECT_EQ(thread.SetPriority(0), 0);
}

// The steps of a body that ignores the stop request, each one a latch the test or the body opens.
struct Steps {
    std::latch running{1};
    std::latch release{1};
    // Opened by the body's destructor, not by the end of Run, so it shows that the last reference
    // to the body is gone.
    std::latch bodyGone{1};
};

// Works on state of its own (heap memory) after the test lets it go on, long after its worker is gone.
class StubbornBody : public TThreadBody {
  public:
    explicit StubbornBody(std::shared_ptr<Steps> steps) : steps_(std::move(steps)) {}
    ~StubbornBody() override { steps_->bodyGone.count_down(); }
    int32_t Run() override {
        steps_->running.count_down();
        // The body never looks at StopRequested, so only the release latch lets it go on.
        EXPECT_TRUE(HoldsWithin([this] { return steps_->release.try_wait(); }));
        for (int i = 0; i < 1000; ++i) results_.push_back(i);
        return static_cast<int32_t>(results_.size());
    }

  private:
    std::shared_ptr<Steps> steps_;
    std::vector<int> results_;
};

// Stops its thread in its destructor and gives up at once on a body that does not end.
class Worker : public TWin32Thread {
  public:
    explicit Worker(std::shared_ptr<Steps> steps) : TWin32Thread(std::make_shared<StubbornBody>(steps)) {
        SetStopWait(0);
    }
    ~Worker() override { Stop(-1); }
};

TEST(TWin32Thread, ABodyLeftRunningOutlivesItsWorkerSafely) {
    for (bool stopFirst : {false, true}) {
        auto steps = std::make_shared<Steps>();
        {
            Worker worker(steps);
            worker.Start(0);
            // Without this wait the stop could arrive before Run had begun, and no running body
            // would be left behind.
            EXPECT_TRUE(HoldsWithin([&] { return steps->running.try_wait(); }));
            EXPECT_EQ(worker.GetState(), TWin32Thread::kStateRunning);
            // With true, the explicit stop gives up and returns 0, yet the worker becomes invalid,
            // so the destructor stops an already released thread. With false, the destructor makes
            // the only stop.
            if (stopFirst) {
                EXPECT_EQ(worker.Stop(0), 0) << "left running";
                EXPECT_FALSE(worker.IsValid());
            }
        }  // otherwise the destructor's stop leaves it running
        steps->release.count_down();
        // The thread has let go of the body and touches nothing of ours.
        EXPECT_TRUE(HoldsWithin([&] { return steps->bodyGone.try_wait(); }));
    }
}

int32_t ThrowFault(int32_t) {
    // Thrown as a pointer. The arguments appear in the report as code, flags and address, padded
    // to eight hex digits: 0x1234 is printed as 0x00001234.
    throw new TExWin32Exception(0xC0000005, 1, 0x1234);
}
int32_t ThrowNullFault(int32_t) {
    // A null pointer keeps its static type, so it still matches a handler for TExWin32Exception*,
    // which must test it before reading any field.
    throw static_cast<TExWin32Exception*>(nullptr);
}
int32_t ThrowError(int32_t) {
    throw new TExError(5, "data", "failed %d", 5);
}
int32_t ThrowOther(int32_t) {
    throw 1;
}

TEST(TWin32Thread, ExceptionsEscapingTheBodyAreReported) {
    struct Case {
        ThreadCallback body;
        const char* line;
    } cases[] = {
        {ThrowFault,
         "General Protection Fault -- Code: 0xc0000005 -- Flags: 0x00000001 -- Address: 0x00001234\n"},
        {ThrowNullFault, "TExWin32Exception with no information\n"},
        {ThrowError, "Unhandled exception in TWin32Thread\n"},
        {ThrowOther, "Unhandled exception in TWin32Thread\n"},
    };
    for (const Case& c : cases) {
        // Capturing begins before the thread exists and is read only after the wait, so the whole
        // report falls inside it.
        testing::internal::CaptureStderr();
        TWin32Thread thread(c.body, 0);
        thread.Start(0).Wait(TWin32Thread::kInfinite);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(thread.GetState(), TWin32Thread::kStateFinished);
    }
}

TEST(TWin32Thread, ExceptionTypesCarryTheirTexts) {
    TExError error(-3, "data", "code %d", 7);
    EXPECT_STREQ(error.message.Text(), "code 7");
    EXPECT_STREQ(error.data.Text(), "data");
    // Null data and a null format are accepted, and the message is then empty.
    TExError bare(1, nullptr, nullptr);
    EXPECT_EQ(bare.message.Length(), 0u);
}

TEST(TWin32Thread, CurrentThreadHandle) {
    EXPECT_EQ(GetCurrentThreadHandle(nullptr), -1);
    pthread_t handle;
    EXPECT_EQ(GetCurrentThreadHandle(&handle), 0);
    EXPECT_TRUE(pthread_equal(handle, pthread_self()));
}

}  // namespace
