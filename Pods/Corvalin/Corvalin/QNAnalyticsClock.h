#pragma once
// The library's wall clock: seconds since 1970 (with fraction), the system's
// unless a test fixes another. Any thread.

#include <functional>

double QNAnalyticsNow();
// Test control: an empty function returns to the system clock.
void QNAnalyticsSetClockForTesting(std::function<double()> clock);
