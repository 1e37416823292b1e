#pragma once
// Bodies of OrvanDefaultAllocator, included where it is instantiated (its own
// .cpp for the system heap, tests for stand-in low-level allocators).

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AllocationHeaderInternal.h"
#include "Runtime/Core/Memory/OrvanDefaultAllocator.h"

#include <algorithm>
#include <cstring>

// Whether the low-level allocator's blocks are always 16-byte aligned, so
// that the usual request needs no test for an 8-aligned one.
template <class LLAllocator>
constexpr bool LowLevelAligns16()
{
    if constexpr (requires { LLAllocator::kAligns16; })
        return LLAllocator::kAligns16;
    else
        return false;
}

template <class LLAllocator>
OrvanDefaultAllocator<LLAllocator>::OrvanDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_Registry(m_Regions, kMaxRegions)
{
}

template <class LLAllocator>
OrvanDefaultAllocator<LLAllocator>::~OrvanDefaultAllocator() = default;

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::Book(std::int64_t used, std::int64_t count)
{
    const int slot = PerThreadCounters::CurrentSlot();
    Counters& counters = m_Counters[slot];
    if (slot != PerThreadCounters::kSharedSlot) [[likely]]
    {
        // count is +1 or -1, with used of the same sign or 0.
        if (count > 0)
            BookOwnAllocation(counters, used);
        else
            BookOwnFree(counters, -used);
        return;
    }
    const std::int64_t nowUsed = counters.used.fetch_add(used, std::memory_order_relaxed) + used;
    counters.count.fetch_add(count, std::memory_order_relaxed);
    std::int64_t batched = counters.batched.load(std::memory_order_relaxed);
    std::int64_t unbatched = nowUsed - batched;
    // Whoever moves the mark batches the difference: the batched total is
    // always the sum of the marks.
    if ((unbatched > kPeakBatch || unbatched < -kPeakBatch) &&
        counters.batched.compare_exchange_strong(batched, nowUsed, std::memory_order_relaxed))
    {
        m_BatchedUsed.fetch_add(nowUsed - batched, std::memory_order_relaxed);
        unbatched = 0;
    }
    if (used <= 0)
        return;
    std::int64_t candidate = m_BatchedUsed.load(std::memory_order_relaxed) + unbatched;
    std::int64_t peak = m_Peak.load(std::memory_order_relaxed);
    while (candidate > peak && !m_Peak.compare_exchange_weak(peak, candidate, std::memory_order_relaxed))
    {
    }
}

// The slot's owner is its only writer: plain stores, and the new values kept
// in registers rather than read back. Between its limits a change cannot pass
// the batch in either direction, and an allocation cannot raise the peak: the
// peak lies at least as far above the thread's view of the total as upper
// lies above used. Other threads' changes since the limits were set can only
// make the view miss by up to kPeakBatch, as their own unbatched bytes do.
template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::BookOwnAllocation(Counters& counters, std::int64_t size)
{
    const std::int64_t nowUsed = counters.used.load(std::memory_order_relaxed) + size;
    counters.used.store(nowUsed, std::memory_order_relaxed);
    counters.count.store(counters.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (nowUsed > counters.upper) [[unlikely]]
        PassUpper(counters, nowUsed, nullptr);
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::BookOwnFree(Counters& counters, std::int64_t size)
{
    const std::int64_t nowUsed = counters.used.load(std::memory_order_relaxed) - size;
    counters.used.store(nowUsed, std::memory_order_relaxed);
    counters.count.store(counters.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    if (nowUsed < counters.lower) [[unlikely]]
        PassLower(counters, nowUsed);
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::SetLimits(Counters& counters, std::int64_t batched)
{
    const std::int64_t room = m_Peak.load(std::memory_order_relaxed) - m_BatchedUsed.load(std::memory_order_relaxed);
    counters.upper = batched + std::min(room, kPeakBatch);
    counters.lower = batched - kPeakBatch;
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::PassUpper(Counters& counters, std::int64_t nowUsed, void* ptr)
{
    std::int64_t batched = counters.batched.load(std::memory_order_relaxed);
    std::int64_t unbatched = nowUsed - batched;
    if (unbatched > kPeakBatch)
    {
        m_BatchedUsed.fetch_add(unbatched, std::memory_order_relaxed);
        counters.batched.store(nowUsed, std::memory_order_relaxed);
        batched = nowUsed;
        unbatched = 0;
    }
    const std::int64_t candidate = m_BatchedUsed.load(std::memory_order_relaxed) + unbatched;
    std::int64_t peak = m_Peak.load(std::memory_order_relaxed);
    while (candidate > peak && !m_Peak.compare_exchange_weak(peak, candidate, std::memory_order_relaxed))
    {
    }
    SetLimits(counters, batched);
    return ptr;
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::PassLower(Counters& counters, std::int64_t nowUsed)
{
    m_BatchedUsed.fetch_add(nowUsed - counters.batched.load(std::memory_order_relaxed), std::memory_order_relaxed);
    counters.batched.store(nowUsed, std::memory_order_relaxed);
    SetLimits(counters, nowUsed);
}

template <class LLAllocator>
typename OrvanDefaultAllocator<LLAllocator>::Totals OrvanDefaultAllocator<LLAllocator>::Sum() const
{
    Totals totals;
    for (const Counters& counters : m_Counters)
    {
        totals.used += counters.used.load(std::memory_order_relaxed);
        totals.count += counters.count.load(std::memory_order_relaxed);
    }
    return totals;
}

template <class LLAllocator>
std::uint64_t OrvanDefaultAllocator<LLAllocator>::GetUsedBytes() const
{
    return std::uint64_t(Sum().used);
}

template <class LLAllocator>
std::uint64_t OrvanDefaultAllocator<LLAllocator>::GetReservedBytes() const
{
    Totals totals = Sum();
    return std::uint64_t(totals.used + totals.count * std::int64_t(kBlockOverhead));
}

template <class LLAllocator>
std::uint64_t OrvanDefaultAllocator<LLAllocator>::GetOverheadBytes() const
{
    return std::uint64_t(Sum().count * std::int64_t(kBlockOverhead) + m_Registry.NodeBytes());
}

template <class LLAllocator>
int OrvanDefaultAllocator<LLAllocator>::GetAllocationCount() const
{
    return int(Sum().count);
}

template <class LLAllocator>
std::uint64_t OrvanDefaultAllocator<LLAllocator>::GetPeakUsedBytes() const
{
    // Whatever the batching missed, the peak is never below what is in use.
    std::int64_t used = Sum().used;
    std::int64_t peak = m_Peak.load(std::memory_order_relaxed);
    while (used > peak && !m_Peak.compare_exchange_weak(peak, used, std::memory_order_relaxed))
    {
    }
    return std::uint64_t(std::max(peak, used));
}

template <class LLAllocator>
bool OrvanDefaultAllocator<LLAllocator>::RegisterBlock(void* ptr, std::size_t size)
{
    PointerRegistry::AddResult result = m_Registry.Add(ptr);
    Book(std::int64_t(size), 1);
    if (result == PointerRegistry::AddResult::Added) [[likely]]
        return true;
    ReportRegistryFailure(result);
    return false;
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::ReportRegistryFailure(PointerRegistry::AddResult result)
{
    // The block still works; only its own label finds it.
    if (result == PointerRegistry::AddResult::NoRegion)
        ReportLogEntry("Using memoryadresses from more that 16GB of memory", 0, "", 0, 1, 0);
    else
        ReportLogEntry("OrvanDefaultAllocator: no memory to record a block; only its label finds it", 0, "", 0, 1, 0);
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::Allocate(std::size_t size, int alignment)
{
    return AllocateInline(size, alignment);
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::AllocateInline(std::size_t size, int alignment)
{
    void* block = LLAllocator::Malloc(AllocationHeader::SystemSize(size, alignment));
    if (!block)
        return nullptr;
    void* ptr = AllocationHeader::Write(block, size, alignment);
    RegisterBlock(ptr, size);
    return ptr;
}

template <class LLAllocator>
typename OrvanDefaultAllocator<LLAllocator>::Counters* OrvanDefaultAllocator<LLAllocator>::OwnCounters(int line)
{
    static_assert(sizeof(Counters) == PerThreadCounters::kSlotLine);
    return reinterpret_cast<Counters*>(reinterpret_cast<char*>(m_Counters) + line);
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::Allocate16Inline(std::size_t size)
{
    void* block = LLAllocator::Malloc(AllocationHeader::SystemSize(size, 16));
    if (!block) [[unlikely]]
        return nullptr;
    if (!LowLevelAligns16<LLAllocator>() && (reinterpret_cast<std::uintptr_t>(block) & 15) != 0) [[unlikely]]
        return WriteAndRegister(block, size);
    void* ptr = AllocationHeader::Write16(block, size);
    if (!m_Registry.AddFast(ptr)) [[unlikely]]
        return RegisterSlow(ptr, size);
    const int line = PerThreadCounters::OwnSlotLineOrNone();
    if (line < 0) [[unlikely]]
        return BookShared(ptr, size);
    // BookOwnAllocation, with the rare end a jump.
    Counters& counters = *OwnCounters(line);
    const std::int64_t nowUsed = counters.used.load(std::memory_order_relaxed) + std::int64_t(size);
    counters.used.store(nowUsed, std::memory_order_relaxed);
    counters.count.store(counters.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (nowUsed > counters.upper) [[unlikely]]
        return PassUpper(counters, nowUsed, ptr);
    return ptr;
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::RegisterSlow(void* ptr, std::size_t size)
{
    RegisterBlock(ptr, size);
    return ptr;
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::WriteAndRegister(void* block, std::size_t size)
{
    void* ptr = AllocationHeader::Write(block, size, 16);
    RegisterBlock(ptr, size);
    return ptr;
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::BookShared(void* ptr, std::size_t size)
{
    Book(std::int64_t(size), 1);
    return ptr;
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::FreeForgotten(void* ptr)
{
    const int line = PerThreadCounters::OwnSlotLineOrNone();
    if (line < 0) [[unlikely]]
        return FinishForgotten(ptr);
    // BookOwnFree, with the rare end a jump.
    Counters& counters = *OwnCounters(line);
    const std::uint64_t header = AllocationHeader::ReadHeader(ptr);
    const std::int64_t nowUsed = counters.used.load(std::memory_order_relaxed) - std::int64_t(header >> 1);
    counters.used.store(nowUsed, std::memory_order_relaxed);
    counters.count.store(counters.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    void* block = AllocationHeader::SystemBlockOf(ptr, header);
    if (nowUsed < counters.lower) [[unlikely]]
        return PassLowerAndFree(counters, nowUsed, block);
    return LLAllocator::Free(block);
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::PassLowerAndFree(Counters& counters, std::int64_t nowUsed, void* block)
{
    PassLower(counters, nowUsed);
    LLAllocator::Free(block);
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::FinishForgotten(void* ptr)
{
    Book(-std::int64_t(AllocationHeader::GetSize(ptr)), -1);
    LLAllocator::Free(AllocationHeader::GetSystemBlock(ptr));
}

template <class LLAllocator>
void* OrvanDefaultAllocator<LLAllocator>::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);

    std::size_t oldSize = AllocationHeader::GetSize(ptr);
    std::size_t oldPad = AllocationHeader::GetPad(ptr);
    bool wasRegistered = m_Registry.Remove(ptr);
    Book(-std::int64_t(oldSize), -1);

    // Keep room for the old gap too: the data sits behind it until it moves,
    // and a smaller alignment than before must not cut it off.
    std::size_t systemSize = std::max(AllocationHeader::SystemSize(size, alignment), size + AllocationHeader::kHeaderSize + oldPad);
    char* block = static_cast<char*>(LLAllocator::Realloc(static_cast<char*>(ptr) - AllocationHeader::kHeaderSize - oldPad, systemSize));
    if (!block)
    {
        // The old block is untouched: book and record it again.
        if (wasRegistered)
            m_Registry.Add(ptr);
        Book(std::int64_t(oldSize), 1);
        return nullptr;
    }

    std::uintptr_t newUser = AlignUp(reinterpret_cast<std::uintptr_t>(block) + AllocationHeader::kHeaderSize, std::uintptr_t(alignment));
    std::size_t newPad = newUser - reinterpret_cast<std::uintptr_t>(block) - AllocationHeader::kHeaderSize;
    if (newPad != oldPad)
        std::memmove(reinterpret_cast<void*>(newUser), block + AllocationHeader::kHeaderSize + oldPad, std::min(oldSize, size));
    void* result = AllocationHeader::Write(block, size, alignment);
    RegisterBlock(result, size);
    return result;
}

template <class LLAllocator>
void OrvanDefaultAllocator<LLAllocator>::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    std::size_t size = AllocationHeader::GetSize(ptr);
    m_Registry.Remove(ptr);
    Book(-std::int64_t(size), -1);
    LLAllocator::Free(AllocationHeader::GetSystemBlock(ptr));
}

template <class LLAllocator>
bool OrvanDefaultAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
    return TryDeallocateInline(ptr);
}

template <class LLAllocator>
bool OrvanDefaultAllocator<LLAllocator>::TryDeallocateInline(void* ptr)
{
    if (!ptr)
        return false;
    if (!m_Registry.Remove(ptr)) [[unlikely]]
        return false;
    Book(-std::int64_t(AllocationHeader::GetSize(ptr)), -1);
    LLAllocator::Free(AllocationHeader::GetSystemBlock(ptr));
    return true;
}

template <class LLAllocator>
bool OrvanDefaultAllocator<LLAllocator>::Contains(const void* ptr)
{
    return m_Registry.Contains(ptr);
}

template <class LLAllocator>
std::size_t OrvanDefaultAllocator<LLAllocator>::GetPtrSize(const void* ptr)
{
    return AllocationHeader::GetSize(ptr);
}
