// The tests' waits end at their deadline with a failure when what they wait for never comes, also when no
// event at all arrives meanwhile, and see at once what another thread does.

#include "EventWaits.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;

TEST(WaitsTest, AWaitForWhatNeverComesEndsAtItsDeadline) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(WaitFor([] { return false; }, 200ms)) << "the event loop, with no event coming";
    EXPECT_FALSE(HoldsWithin([] { return false; }, 200ms)) << "another thread";
    EXPECT_GE(timer.elapsed(), 400);
}

TEST(WaitsTest, WhatAnotherThreadDoesIsSeenWithoutAnEvent) {
    std::atomic<bool> done = false;
    BoundedThread other([&] {
        std::this_thread::sleep_for(50ms);
        done = true;
    });
    EXPECT_TRUE(WaitFor([&] { return done.load(); }, kWorkWaitLimit));
    other.join();
}

}  // namespace
