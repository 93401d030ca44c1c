#include "engine/HandOffSignal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

uint32_t* Word(std::atomic<uint32_t>& state) {
    return reinterpret_cast<uint32_t*>(&state);
}

}  // namespace

void HandOffSignal::Post() {
    if (state_.exchange(kPosted) == kSleeping)
        syscall(SYS_futex, Word(state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void HandOffSignal::Wait() {
    for (;;) {
        uint32_t seen = kPosted;
        if (state_.compare_exchange_strong(seen, kEmpty)) return;
        // Sleeps only while the state still says so: a post in between changes it, and the wait returns.
        if (seen == kSleeping || state_.compare_exchange_strong(seen, kSleeping))
            syscall(SYS_futex, Word(state_), FUTEX_WAIT_PRIVATE, kSleeping, nullptr, nullptr, 0);
    }
}
