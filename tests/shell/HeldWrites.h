#pragma once

// Saves write their files off the UI thread. These helpers wait for a document's writes to end, and hold
// every write before it starts until the test lets it go, so that a test can act while a write is under way.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "EventWaits.h"
#include "platform/Document.h"
#include "shell/FileWrites.h"

// Lets the events run until no write of the document runs or waits; whether that came within the limit.
[[nodiscard]] inline bool WritesEnded(const Document& document) {
    return ProcessEventsUntil([&] { return !document.IsWriting(); });
}

// The same for the writes of every document.
[[nodiscard]] inline bool AllWritesEnded() {
    return ProcessEventsUntil([] { return !CFileWrites::AnyBusy(); });
}

// While it lives every write waits before it starts until Release (or the limit, which fails the test).
class HeldWrites {
  public:
    HeldWrites() {
        CFileWrites::HoldWritesWith([this] {
            std::unique_lock lock(mutex_);
            ++held_;
            EXPECT_TRUE(released_.wait_for(lock, kWorkWaitLimit, [this] { return open_; }))
                << "a write was held past the limit";
        });
    }
    ~HeldWrites() {
        Release();
        CFileWrites::HoldWritesWith({});
    }
    // The number of writes that have reached the hold.
    int Held() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // Waits, running the events, until a write waits at the hold.
    [[nodiscard]] bool AwaitWrite(int count = 1) {
        return ProcessEventsUntil([&] { return Held() >= count; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    int held_ = 0;
    bool open_ = false;
};
