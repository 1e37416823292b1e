#pragma once
// The part of a thread's temporary stack (label TempAlloc) that its usual
// allocation and free touch, with those two steps. MemoryManager.h includes
// it so that LabelledAlloc and LabelledFree serve TempAlloc's common case in
// the caller, without a call; the stack proper (overflow, growth, statistics,
// ownership) is StackAllocator, which holds one of these. One thread only:
// no locking. Kept to what the inlined steps need, as every file sees it.

#include "Runtime/Core/Threads/EngineThreadLocal.h"

#include <cstddef>
#include <cstdint>

// Right before every allocation in the block: the allocation made before it,
// then a 32-bit word of size x 2 + freed flag and 4 spare bytes, held as one
// word so that a push writes the pair at once.
struct TempStackHeader
{
    const char* link;
    std::uint64_t sizeWord;
};
static_assert(sizeof(TempStackHeader) == 16);

struct TempStackTop
{
    char* block = nullptr;
    char* end = nullptr;
    // The last allocation in the block, null when there is none.
    char* last = nullptr;
    // The end of the last allocation (the block start without one) rounded up
    // to 16 bytes: where the next header goes at the usual alignment. Kept so
    // that the bump does not read the last header.
    char* next = nullptr;
    // The statistics of the block as running totals of what was allocated and
    // what was freed, each written by one side only: a pair of pushes and pops
    // then never waits for the other's update of a shared figure. The used
    // bytes only grow by allocations, so each of their highs lasts until a
    // free (or a shrinking reallocation) at least: the peak is taken there,
    // and when read, rather than on every allocation.
    std::uint64_t allocatedBytes = 0;
    std::uint64_t freedBytes = 0;
    std::uint64_t allocations = 0;
    std::uint64_t frees = 0;
    std::uint64_t peakUsedBytes = 0;

    static TempStackHeader* HeaderOf(const void* data)
    {
        return reinterpret_cast<TempStackHeader*>(static_cast<char*>(const_cast<void*>(data)) - sizeof(TempStackHeader));
    }

    // Pushes size bytes at 16-byte alignment, the header right before them;
    // null when the block has no room. The caller keeps size below 2^31.
    // Addresses stay below 2^63: a position past the end leaves negative room.
    void* TryPush(std::size_t size)
    {
        char* position = next;
        const std::intptr_t room = end - position;
        const std::size_t need = (size + sizeof(TempStackHeader) + 15) & ~std::size_t(15);
        if (room < std::intptr_t(need))
            return nullptr;
        TempStackHeader* header = reinterpret_cast<TempStackHeader*>(position);
        header->link = last;
        header->sizeWord = std::uint64_t(size * 2);
        last = position + sizeof(TempStackHeader);
        next = position + need;
        allocatedBytes += size;
        allocations += 1;
        return position + sizeof(TempStackHeader);
    }

    // Only an allocation made on an empty stack sits right at the block start:
    // as the last one too it is the only one live (never true for null). Both
    // tests in one, so that the usual free runs straight.
    bool IsOnly(const void* ptr) const { return (ptr == block + sizeof(TempStackHeader)) & (ptr == last); }

    // Frees the only allocation: the stack empties without reading the link;
    // the used bytes were this allocation's alone.
    void PopOnly(const void* ptr)
    {
        const std::uint64_t size = std::uint32_t(HeaderOf(ptr)->sizeWord) >> 1;
        if (size > peakUsedBytes)
            peakUsedBytes = size;
        freedBytes = allocatedBytes;
        frees = allocations;
        last = nullptr;
        next = block;
    }
};

namespace TempStackState
{
// True from the memory manager's set-up to its shutdown, while its
// allocators serve the labels.
extern constinit bool g_ManagerActive;
// The calling thread's stack top, as the thread-temporary allocator set it at
// the thread's start (null without a stack).
extern constinit thread_local TempStackTop* g_CurrentTop ORVAN_ENGINE_TLS_MODEL;

// The inlined TempAlloc request at 16-byte alignment; null when it does not
// apply (inactive manager, no stack, size 0 or from 2^30 on) or the block has
// no room.
[[gnu::always_inline]] inline void* TryAllocate(std::uint64_t size)
{
    TempStackTop* top = g_CurrentTop;
    if (!g_ManagerActive || !top || size - 1 >= (std::uint64_t(1) << 30))
        return nullptr;
    return top->TryPush(std::size_t(size));
}

// The inlined TempAlloc free of the stack's only allocation; false when it
// does not apply.
[[gnu::always_inline]] inline bool TryFreeOnly(const void* ptr)
{
    TempStackTop* top = g_CurrentTop;
    if (!g_ManagerActive || !top || !top->IsOnly(ptr))
        return false;
    top->PopOnly(ptr);
    return true;
}
}
