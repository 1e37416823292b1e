#pragma once
// Small platform services of the thread layer: the spin-loop yield hint, the
// monotonic tick clock and its conversion to nanoseconds, and the processor
// count. Any thread.

#include <cstdint>

// The processor's yield hint for spin loops.
inline void CpuYield()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield" ::: "memory");
#endif
}

// Ticks of the system's monotonic clock.
std::uint64_t GetMonotonicTicks();

// ticks x numerator / denominator of the system timebase, which is read on
// first use and cached.
std::uint64_t TicksToNanoseconds(std::uint64_t ticks);
// The same for a given timebase: 0 when the denominator is 0. The product is
// taken in 128 bits, so it does not wrap before the division.
std::uint64_t TicksToNanoseconds(std::uint64_t ticks, std::uint32_t numerator, std::uint32_t denominator);

// Processors this process may run on (its affinity mask), read once and
// cached; at least 1.
int GetProcessorCount();
// Processors the calling thread may run on now (its own affinity mask, read
// on every call); at least 1.
int GetThreadProcessorCount();
