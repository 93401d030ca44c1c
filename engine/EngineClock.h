#pragma once

#include <cstdint>
#include <ctime>

// The length of one coarse tick.
inline constexpr uint32_t kMillisecondsPerCoarseTick = 16;

// The engine's view of time: the wall clock for dates in pages and log lines, and the coarse tick counter
// for elapsed times. Tests fix both.
class EngineClock {
  public:
    virtual ~EngineClock() = default;
    virtual std::time_t Now() const;
    // Milliseconds of the monotonic clock in units of 16.
    virtual uint32_t CoarseTicks() const;
};
