/*
 * Shifts Foundation's absolute time, counted from 2001, to the 1970 epoch.
 */
#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"

#include "Platform/Foundation/FoundationClock.h"

double QNAnalyticsNow() { return CFAbsoluteTimeGetCurrent() + kCFAbsoluteTimeIntervalSince1970; }
