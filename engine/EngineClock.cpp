/*
 * Takes wall-clock time and coarse ticks straight from the system.
 */
#include "engine/EngineClock.h"

#include "foundation/DateTime.h"

std::time_t EngineClock::Now() const {
    return std::time(nullptr);
}

uint32_t EngineClock::CoarseTicks() const {
    return GetCoarseTicks();
}
