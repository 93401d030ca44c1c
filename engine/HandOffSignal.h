#pragma once
// A signal one thread posts and one other thread waits for, as a script is handed to its thread and its end
// handed back. A wait that finds the signal posted takes it at once; otherwise the thread sleeps until the
// post, which wakes it with one system call, and only then: a post that no thread sleeps for costs none. It
// never spins or yields before it sleeps, so a hand-off costs no CPU time beyond the two threads' own work.

#include <atomic>
#include <cstdint>

class HandOffSignal {
  public:
    void Post();
    void Wait();

  private:
    enum : uint32_t { kEmpty, kPosted, kSleeping };
    std::atomic<uint32_t> state_{kEmpty};
};
