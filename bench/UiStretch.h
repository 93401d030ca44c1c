#pragma once

// The longest piece of UI-thread work while something runs in the background: the events are handled pass
// by pass until done() holds, and the longest pass is what the user would have waited at a stretch. Work
// that never ends (a write stuck on its file system) ends the run with a message rather than holding it.

#include "bench/BenchClock.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

inline double LongestPassUntil(const auto& done) {
    double longest = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("the background work did not end within two minutes\n", stderr);
            std::abort();
        }
        longest = std::max(longest, Seconds([] { QCoreApplication::processEvents(); }));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return longest;
}
