#pragma once

// Saves write their files off the UI thread. These helpers wait for a document's writes to end, and hold
// every write before it starts until the test lets it go, so that a test can act while a write is under way.

#include <condition_variable>
#include <memory>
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

// While it lives every write waits before it starts until Release (or the limit, which fails the test). What
// the held writes wait on is shared with them, so a write still waking up may outlive this object.
class HeldWrites {
  public:
    HeldWrites() {
        CFileWrites::HoldWritesWith([gate = gate_] {
            std::unique_lock lock(gate->mutex);
            ++gate->held;
            EXPECT_TRUE(gate->released.wait_for(lock, kWorkWaitLimit, [&] { return gate->open; }))
                << "a write was held past the limit";
        });
    }
    ~HeldWrites() {
        Release();
        CFileWrites::HoldWritesWith({});
    }
    // The number of writes that have reached the hold.
    int Held() {
        std::lock_guard lock(gate_->mutex);
        return gate_->held;
    }
    // Waits, running the events, until that many writes have reached the hold.
    [[nodiscard]] bool AwaitWrite(int count = 1) {
        return ProcessEventsUntil([&] { return Held() >= count; });
    }
    void Release() {
        std::lock_guard lock(gate_->mutex);
        gate_->open = true;
        gate_->released.notify_all();
    }

  private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        int held = 0;
        bool open = false;
    };
    const std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};
