#pragma once
// The engine's monotonic clock: seconds since the first call, which answers 0.
// Any thread.
//
// The tick source is replaceable so that tests and headless hosts can step
// time without sleeping; it counts nanoseconds.

#include <cstdint>

double GetTimeSinceStartup();

// Returns the current time in nanosecond ticks.
using TimeSinceStartupClock = std::uint64_t (*)(void* userData);

// Installs a tick source (null restores the system's monotonic clock) and
// forgets the base, so the next GetTimeSinceStartup answers 0 and records the
// base from the new source. Not for use while other threads read the clock.
void SetTimeSinceStartupClock(TimeSinceStartupClock clock, void* userData);
