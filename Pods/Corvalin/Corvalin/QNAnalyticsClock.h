#pragma once
// The library's wall clock: seconds since 1970 (with fraction) on the
// Foundation clock, which tests replace. Any thread.

double QNAnalyticsNow();
