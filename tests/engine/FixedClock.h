#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "engine/EngineClock.h"

// 2 March 2024 10:20:30 UTC; the time and the coarse ticks move only when a test moves them.
class FixedClock : public EngineClock {
  public:
    std::time_t Now() const override { return now; }
    uint32_t CoarseTicks() const override { return ticks; }
    std::atomic<std::time_t> now{1709374830};
    std::atomic<uint32_t> ticks{1000};
};
