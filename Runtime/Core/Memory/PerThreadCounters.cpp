/*
 * Hands out the 64 slots as bits of one atomic word. ClaimSlot takes the lowest clear bit and arms
 * a thread-exit hook, through which ReleaseSlot clears that bit for a later thread.
 */
#include "Runtime/Core/Memory/PerThreadCounters.h"

#include <pthread.h>

namespace PerThreadCounters
{
namespace Detail
{
constinit thread_local int t_Slot = -1;
constinit thread_local int t_OwnSlotLine = -1;
}

namespace
{
using Detail::t_OwnSlotLine;
using Detail::t_Slot;
constinit std::atomic<std::uint64_t> s_Taken{0};
static_assert(kSlots == 64, "one word of taken flags");
pthread_key_t s_ReleaseKey;
pthread_once_t s_KeyOnce = PTHREAD_ONCE_INIT;

void ReleaseSlot(void*)
{
    int slot = t_Slot;
    // Changes made later in the thread's exit go to the shared slot.
    t_Slot = kSharedSlot;
    t_OwnSlotLine = -1;
    if (slot >= 0 && slot < kSlots)
        s_Taken.fetch_and(~(std::uint64_t(1) << slot), std::memory_order_release);
}

void CreateKey()
{
    pthread_key_create(&s_ReleaseKey, ReleaseSlot);
}
}

int Detail::ClaimSlot()
{
    std::uint64_t taken = s_Taken.load(std::memory_order_relaxed);
    for (;;)
    {
        // All 64 are taken: the thread stays on the shared slot from here on, since CurrentSlot
        // claims only while t_Slot is negative.
        if (~taken == 0)
        {
            t_Slot = kSharedSlot;
            return kSharedSlot;
        }
        int slot = __builtin_ctzll(~taken);
        // With bits 0, 1 and 3 taken, slot is 2. Acquire pairs with the release in ReleaseSlot:
        // the new owner adds by plain load and store, so it must see the last owner's counts.
        if (s_Taken.compare_exchange_weak(taken, taken | (std::uint64_t(1) << slot), std::memory_order_acquire))
        {
            pthread_once(&s_KeyOnce, CreateKey);
            // The key's value only has to be non-null for the release to run.
            if (pthread_setspecific(s_ReleaseKey, &t_Slot) != 0)
            {
                s_Taken.fetch_and(~(std::uint64_t(1) << slot));
                t_Slot = kSharedSlot;
                return kSharedSlot;
            }
            t_Slot = slot;
            t_OwnSlotLine = slot * kSlotLine;
            return slot;
        }
    }
}
}
