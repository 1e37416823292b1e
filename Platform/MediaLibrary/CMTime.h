#pragma once
// Stand-in for the media framework's times: a rational time (value over
// timescale) with its flags and epoch, ranges of time, and the helpers the
// players and readers use. Value types; any thread.

#include <cstdint>

enum : std::uint32_t
{
    kCMTimeFlags_Valid = 1u << 0,
    kCMTimeFlags_HasBeenRounded = 1u << 1,
    kCMTimeFlags_PositiveInfinity = 1u << 2,
    kCMTimeFlags_NegativeInfinity = 1u << 3,
    kCMTimeFlags_Indefinite = 1u << 4,
};

struct CMTime
{
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    std::uint32_t flags = 0;
    std::int64_t epoch = 0;
};

struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};

inline constexpr CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
inline constexpr CMTime kCMTimeInvalid{0, 0, 0, 0};
inline constexpr CMTime kCMTimePositiveInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};

inline bool CMTIME_IS_VALID(const CMTime& time)
{
    return (time.flags & kCMTimeFlags_Valid) != 0;
}

inline bool CMTIME_IS_NUMERIC(const CMTime& time)
{
    return (time.flags & (kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity |
                          kCMTimeFlags_Indefinite)) == kCMTimeFlags_Valid &&
           time.timescale > 0;
}

// Invalid for a timescale of 0 or less.
CMTime CMTimeMake(std::int64_t value, std::int32_t timescale);
// The seconds times the timescale, rounded to the nearest value; invalid for
// a NaN, an infinity or a value outside 64 bits.
CMTime CMTimeMakeWithSeconds(double seconds, std::int32_t preferredTimescale);
// NaN for an invalid or non-numeric time (infinities answer infinities).
double CMTimeGetSeconds(const CMTime& time);
// -1, 0 or 1; every invalid time is less than every valid one, and two
// invalid times are equal; infinities order as their signs say.
std::int32_t CMTimeCompare(const CMTime& first, const CMTime& second);
CMTimeRange CMTimeRangeMake(const CMTime& start, const CMTime& duration);
// start + duration; invalid when either is.
CMTime CMTimeRangeGetEnd(const CMTimeRange& range);
// Whether the time lies in [start, start + duration).
bool CMTimeRangeContainsTime(const CMTimeRange& range, const CMTime& time);
