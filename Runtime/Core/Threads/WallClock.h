#pragma once
// The engine's calendar clock: milliseconds since the Unix epoch, for times
// that are stored or sent (block names, expiry, time stamps). Any thread.
//
// The source is replaceable so that tests and headless hosts can set the
// date without sleeping or touching the system clock.

#include <cstdint>

std::uint64_t GetWallClockMilliseconds();
// Whole seconds since the epoch.
inline std::uint64_t GetWallClockSeconds() { return GetWallClockMilliseconds() / 1000; }

// Returns the current time in milliseconds since the epoch.
using WallClockSource = std::uint64_t (*)(void* userData);

// Installs a source (null restores the system clock). Not for use while other
// threads read the clock.
void SetWallClockSource(WallClockSource source, void* userData);
