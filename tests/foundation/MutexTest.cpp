/*
 * Checks a lock whose calls report by result: 0 for done, 1 for refused. The holder may lock
 * again, other threads are kept out, and Close works only while nobody holds the lock. Results
 * from a second thread are read after join, so they need no further synchronisation.
 */
#include "ThreadWaits.h"
#include "foundation/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(MutexTest, KindOtherThanZeroHasNoMutex) {
    Mutex mutex(1);
    EXPECT_EQ(mutex.Lock(), 1);
    EXPECT_EQ(mutex.Unlock(), 1);
    EXPECT_EQ(mutex.Close(), 1);
    EXPECT_EQ(mutex.Discard(), 0);
}

TEST(MutexTest, HolderMayLockAgainAndMustUnlockAsOften) {
    Mutex mutex(0);
    EXPECT_EQ(mutex.Lock(), 0);
    EXPECT_EQ(mutex.Lock(), 0);
    EXPECT_EQ(mutex.Unlock(), 0);
    EXPECT_EQ(mutex.Unlock(), 0);
    // Two locks were matched by two unlocks, so nothing is held any more and a third is refused.
    EXPECT_EQ(mutex.Unlock(), 1);
}

TEST(MutexTest, OnlyTheHolderUnlocks) {
    Mutex mutex(0);
    ASSERT_EQ(mutex.Lock(), 0);
    int otherThreadResult = -1;
    BoundedThread([&] { otherThreadResult = mutex.Unlock(); }).join();
    EXPECT_EQ(otherThreadResult, 1);
    EXPECT_EQ(mutex.Unlock(), 0);
}

TEST(MutexTest, ExcludesOtherThreads) {
    Mutex mutex(0);
    std::atomic<bool> inside{false};
    std::atomic<int> overlaps{0};
    std::vector<BoundedThread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                ASSERT_EQ(mutex.Lock(), 0);
                // exchange returns the previous value, so true means another thread is already
                // between Lock and Unlock. The yield below gives such an overlap more chance to
                // show.
                if (inside.exchange(true)) ++overlaps;
                std::this_thread::yield();
                inside = false;
                ASSERT_EQ(mutex.Unlock(), 0);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(overlaps, 0);
}

TEST(MutexTest, CloseRefusesAHeldMutexAndEndsItsUse) {
    Mutex mutex(0);
    ASSERT_EQ(mutex.Lock(), 0);
    // Even the holder cannot close the mutex while it is locked.
    EXPECT_EQ(mutex.Close(), 1);
    int otherThreadClose = -1;
    BoundedThread([&] { otherThreadClose = mutex.Close(); }).join();
    EXPECT_EQ(otherThreadClose, 1);
    ASSERT_EQ(mutex.Unlock(), 0);

    EXPECT_EQ(mutex.Close(), 0);
    EXPECT_EQ(mutex.Close(), 1);
    EXPECT_EQ(mutex.Lock(), 1);
    EXPECT_EQ(mutex.Unlock(), 1);
    EXPECT_EQ(mutex.Discard(), 0);
    EXPECT_EQ(mutex.Lock(), 1);
}

}  // namespace
