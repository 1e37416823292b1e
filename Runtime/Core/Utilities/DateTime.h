#pragma once
// A file time in one 64-bit value: bits 0-15 hold the high 16 bits of a 48-bit
// seconds count, bits 32-63 its low 32 bits, bits 16-31 stay zero. All zero
// means unset. Value type; any thread.

#include <cstdint>

struct DateTime
{
    std::uint16_t highSeconds = 0;
    std::uint16_t reserved = 0;
    std::uint32_t lowSeconds = 0;

    DateTime() = default;

    // Bits 32-47 of seconds become the high part, bits 0-31 the low part.
    static DateTime FromSeconds64(std::uint64_t seconds)
    {
        DateTime time;
        time.highSeconds = static_cast<std::uint16_t>(seconds >> 32);
        time.lowSeconds = static_cast<std::uint32_t>(seconds);
        return time;
    }

    std::uint64_t ToSeconds64() const { return (std::uint64_t(highSeconds) << 32) | lowSeconds; }
    bool IsZero() const { return highSeconds == 0 && lowSeconds == 0; }

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ToSeconds64() == b.ToSeconds64(); }
    friend bool operator<(const DateTime& a, const DateTime& b) { return a.ToSeconds64() < b.ToSeconds64(); }
};
static_assert(sizeof(DateTime) == 8);
