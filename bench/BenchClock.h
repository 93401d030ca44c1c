#pragma once

// The clocks the benchmarks read: wall time of a piece of work, and the CPU time of the calling thread or of
// the whole process (what a loaded machine's other work leaves out).

#include <chrono>
#include <ctime>

inline double Seconds(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double CpuSecondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double ThreadCpuSeconds() {
    return CpuSecondsOf(CLOCK_THREAD_CPUTIME_ID);
}

inline double ProcessCpuSeconds() {
    return CpuSecondsOf(CLOCK_PROCESS_CPUTIME_ID);
}
