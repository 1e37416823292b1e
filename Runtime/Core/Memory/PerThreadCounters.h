#pragma once
// Counters that many threads change at once without sharing a cache line:
// every thread writes its own slot, and a reader sums the slots. A sum is
// exact whenever no change is in flight. A thread takes a slot on its first
// change and gives it back when it ends; its counts stay in the slot for the
// next thread. Past kSlots threads at once, the rest share one slot through
// atomic additions.

#include "Runtime/Core/Threads/EngineThreadLocal.h"

#include <atomic>
#include <cstdint>

namespace PerThreadCounters
{
constexpr int kSlots = 64;
constexpr int kSharedSlot = kSlots;
// The bytes of a cache line: slot arrays of one line per slot are indexed by
// OwnSlotLineOrNone without a multiplication.
constexpr int kSlotLine = 64;

namespace Detail
{
// The calling thread's slot, -1 until its first change.
extern constinit thread_local int t_Slot ORVAN_ENGINE_TLS_MODEL;
// t_Slot times kSlotLine while the thread owns its slot alone, else -1.
extern constinit thread_local int t_OwnSlotLine ORVAN_ENGINE_TLS_MODEL;
[[gnu::noinline]] int ClaimSlot();
}

// The calling thread's slot: 0 to kSlots - 1 it owns alone, or kSharedSlot.
inline int CurrentSlot()
{
    const int slot = Detail::t_Slot;
    if (slot >= 0) [[likely]]
        return slot;
    return Detail::ClaimSlot();
}

// The slot the calling thread owns alone, or -1 when it has none yet or
// shares one: one test on the usual path, the claim left to the caller's
// general path.
inline int OwnSlotOrNone()
{
    const int slot = Detail::t_Slot;
    return unsigned(slot) < unsigned(kSlots) ? slot : -1;
}

// OwnSlotOrNone() * kSlotLine, or -1: the byte offset of the calling
// thread's own entry in an array of kSlotLine-byte entries.
inline int OwnSlotLineOrNone()
{
    return Detail::t_OwnSlotLine;
}

// Adds delta to a counter of the calling thread's slot.
inline void Add(std::atomic<std::int64_t>& counter, int slot, std::int64_t delta)
{
    if (slot == kSharedSlot)
        counter.fetch_add(delta, std::memory_order_relaxed);
    else
        counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}
}
