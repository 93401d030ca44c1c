#pragma once

// Every wait of a test has a deadline: a fault that keeps the awaited thing from happening fails the test
// that waited, instead of hanging the run until the CI gives up on it. These waits are for threads; those
// of the event loop are in EventWaits.h.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

// What a worker or another thread does: a statement, a catalog load, a connection, under the sanitizers on a
// loaded machine.
inline constexpr std::chrono::milliseconds kWorkWaitLimit = std::chrono::seconds(60);

// Looks until the condition, which another thread makes true, holds or the limit
// has passed; whether it holds.
template <typename Condition>
[[nodiscard]] bool HoldsWithin(Condition condition, std::chrono::milliseconds limit = kWorkWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A thread whose join waits a limited time. A thread still running at the limit fails the test and ends the
// run at once: what it still uses belongs to the test, and leaving it behind would let it touch freed memory.
class BoundedThread {
  public:
    template <typename Body>
    explicit BoundedThread(Body body) {
        std::promise<void> ended;
        ended_ = ended.get_future();
        thread_ = std::thread([body = std::move(body), ended = std::move(ended)]() mutable {
            ended.set_value_at_thread_exit();
            body();
        });
    }
    BoundedThread() = default;
    BoundedThread(BoundedThread&&) = default;
    BoundedThread& operator=(BoundedThread&&) = default;
    ~BoundedThread() {
        if (joinable()) join();
    }
    bool joinable() const { return thread_.joinable(); }
    void join() {
        if (ended_.wait_for(kWorkWaitLimit) != std::future_status::ready) {
            ADD_FAILURE() << "a thread of the test still runs after "
                          << std::chrono::duration_cast<std::chrono::seconds>(kWorkWaitLimit).count() << " s";
            std::fflush(stdout);
            std::_Exit(1);
        }
        thread_.join();
    }

  private:
    std::thread thread_;
    std::future<void> ended_;
};

// Whether call returned without waiting on what release ends: should it still run at the limit, a watchdog
// calls release, so that the wait ends instead of hanging the test, and the answer is false.
template <typename Release, typename Call>
[[nodiscard]] bool ReturnsWithoutWaiting(Release release, Call call) {
    std::atomic<bool> returned = false;
    std::atomic<bool> released = false;
    BoundedThread watchdog([&] {
        if (HoldsWithin([&] { return returned.load(); })) return;
        released = true;
        release();
    });
    call();
    returned = true;
    watchdog.join();
    return !released;
}

// The same for a pipe held open for writing: the watchdog closes the writing end, so that a read waiting on
// it ends.
template <typename Call>
[[nodiscard]] bool ReturnsWithoutWaitingOnPipe(int writer, Call call) {
    return ReturnsWithoutWaiting([writer] { close(writer); }, std::move(call));
}

// The same for a pipe nobody writes to, at path: an open for reading waits for a writer, which the watchdog
// becomes for a moment.
template <typename Call>
[[nodiscard]] bool ReturnsWithoutWaitingForWriter(const char* path, Call call) {
    return ReturnsWithoutWaiting([path] { close(open(path, O_WRONLY | O_NONBLOCK)); }, std::move(call));
}

// Writes bytes into a pipe held open for writing through writer, and closes it once a reader has taken them
// all: a pipe that nobody holds open any more loses what it holds. False, with a failure, when the bytes
// were not taken within the limit.
inline bool GiveToPipe(int writer, std::string_view bytes) {
    EXPECT_EQ(write(writer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    const bool taken = HoldsWithin([writer] {
        int unread = 0;
        return ioctl(writer, FIONREAD, &unread) == 0 && unread == 0;
    });
    EXPECT_TRUE(taken) << "nobody read the pipe";
    close(writer);
    return taken;
}

// A gate a worker waits at until the test opens it; a gate still shut at the limit fails the test, and the
// worker goes on.
class Gate {
  public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    // For a later pass that must wait again.
    void Shut() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    // False, with a failure, when the gate stayed shut until the limit.
    bool Pass() {
        std::unique_lock lock(mutex_);
        const bool opened = opened_.wait_for(lock, kWorkWaitLimit, [this] { return open_; });
        EXPECT_TRUE(opened) << "the gate stayed shut";
        return opened;
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};
