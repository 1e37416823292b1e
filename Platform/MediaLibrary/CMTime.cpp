/*
 * Builds, converts and compares rational times, and works out where a range ends. Construction
 * reports bad input through the returned flags and not by an error, so results can be passed on
 * unchecked: conversion turns an invalid time into NaN, comparison sorts it below the valid ones,
 * and a range with an invalid end contains nothing. The range test is built on the comparison, so
 * both share its treatment of epochs and infinities.
 */
#include "Platform/MediaLibrary/CMTime.h"

#include <cmath>
#include <limits>

CMTime CMTimeMake(std::int64_t value, std::int32_t timescale)
{
    if (timescale <= 0)
        return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, std::int32_t preferredTimescale)
{
    if (preferredTimescale <= 0 || !std::isfinite(seconds))
        return kCMTimeInvalid;
    // Halves round away from zero. A product too large for a double becomes infinite here and is
    // refused by the range check, which must come before the cast because converting an
    // out-of-range double to an integer is undefined.
    const double value = std::round(seconds * preferredTimescale);
    // 2^63 itself is outside the range; the double next below it is inside.
    if (!(value > -9.2233720368547758e18 && value < 9.2233720368547758e18))
        return kCMTimeInvalid;
    CMTime time = CMTimeMake(static_cast<std::int64_t>(value), preferredTimescale);
    // Marks a time that differs from what was asked: a third of a second at timescale 1000 gives
    // 333 with the flag, half a second gives 500 without it.
    if (value != seconds * preferredTimescale)
        time.flags |= kCMTimeFlags_HasBeenRounded;
    return time;
}

double CMTimeGetSeconds(const CMTime& time)
{
    if (!CMTIME_IS_VALID(time))
        return std::numeric_limits<double>::quiet_NaN();
    // The infinities are tested before the numeric check, because an infinite time also fails that
    // check and would come out as NaN. Indefinite times do reach it and give NaN.
    if ((time.flags & kCMTimeFlags_PositiveInfinity) != 0)
        return std::numeric_limits<double>::infinity();
    if ((time.flags & kCMTimeFlags_NegativeInfinity) != 0)
        return -std::numeric_limits<double>::infinity();
    if (!CMTIME_IS_NUMERIC(time))
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(time.value) / time.timescale;
}

namespace
{
// -1 negative infinity, 0 numeric, 1 positive infinity or indefinite.
int InfinityRank(const CMTime& time)
{
    if ((time.flags & kCMTimeFlags_NegativeInfinity) != 0)
        return -1;
    if ((time.flags & (kCMTimeFlags_PositiveInfinity | kCMTimeFlags_Indefinite)) != 0 || time.timescale <= 0)
        return 1;
    return 0;
}
} // namespace

std::int32_t CMTimeCompare(const CMTime& first, const CMTime& second)
{
    const bool firstValid = CMTIME_IS_VALID(first);
    const bool secondValid = CMTIME_IS_VALID(second);
    if (!firstValid || !secondValid)
        return firstValid == secondValid ? 0 : (firstValid ? 1 : -1);
    const int firstRank = InfinityRank(first);
    const int secondRank = InfinityRank(second);
    if (firstRank != 0 || secondRank != 0)
        return firstRank == secondRank ? 0 : (firstRank < secondRank ? -1 : 1);
    // Cross-multiplied in 128 bits: two 64-bit values times 32-bit scales
    // cannot overflow there.
    const __int128 left = static_cast<__int128>(first.value) * second.timescale;
    const __int128 right = static_cast<__int128>(second.value) * first.timescale;
    // The epoch outranks the value. Within one epoch 1/2 against 300/600 compares 1 * 600 with 300
    // * 2 and is equal, without any rounding.
    if (first.epoch != second.epoch)
        return first.epoch < second.epoch ? -1 : 1;
    return left == right ? 0 : (left < right ? -1 : 1);
}

CMTimeRange CMTimeRangeMake(const CMTime& start, const CMTime& duration)
{
    return CMTimeRange{start, duration};
}

CMTime CMTimeRangeGetEnd(const CMTimeRange& range)
{
    if (!CMTIME_IS_NUMERIC(range.start) || !CMTIME_IS_NUMERIC(range.duration))
    {
        // An endless duration gives an endless range, so a range test against it accepts each
        // finite time from a finite start on.
        if (CMTIME_IS_VALID(range.start) && CMTIME_IS_VALID(range.duration) &&
            (range.duration.flags & kCMTimeFlags_PositiveInfinity) != 0)
            return kCMTimePositiveInfinity;
        return kCMTimeInvalid;
    }
    // In the finer of the two timescales; both are positive 32-bit values.
    const std::int64_t scale = range.start.timescale >= range.duration.timescale ? range.start.timescale
                                                                                  : range.duration.timescale;
    // Multiplying before dividing keeps the precision; what remains is cut toward zero in each
    // term. For 3/600 + 1/1000 the scale is 1000, the terms are 5 and 1, and the end is 6/1000.
    const __int128 sum = static_cast<__int128>(range.start.value) * scale / range.start.timescale +
                         static_cast<__int128>(range.duration.value) * scale / range.duration.timescale;
    if (sum > std::numeric_limits<std::int64_t>::max() || sum < std::numeric_limits<std::int64_t>::min())
        return kCMTimePositiveInfinity;
    return CMTimeMake(static_cast<std::int64_t>(sum), static_cast<std::int32_t>(scale));
}

bool CMTimeRangeContainsTime(const CMTimeRange& range, const CMTime& time)
{
    return CMTimeCompare(time, range.start) >= 0 && CMTimeCompare(time, CMTimeRangeGetEnd(range)) < 0;
}
