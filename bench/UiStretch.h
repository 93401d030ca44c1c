#pragma once

// The longest piece of UI-thread work while something runs in the background: the events are handled pass
// by pass until done() holds, and the longest pass is what the user would have waited at a stretch.

#include "bench/BenchClock.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <thread>

inline double LongestPassUntil(const auto& done) {
    double longest = 0;
    while (!done()) {
        longest = std::max(longest, Seconds([] { QCoreApplication::processEvents(); }));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return longest;
}
