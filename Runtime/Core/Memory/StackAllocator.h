#pragma once
// A bump stack for one thread's short-lived memory (label TempAlloc). Blocks
// are taken from the top of one block of memory; what does not fit goes to
// the allocator of the overflow label, and the block grows between frames
// (FrameMaintenance) once nothing is held. Space freed out of order comes back
// when everything above it is freed. One thread only: no locking.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/TempStackTop.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(std::size_t blockSize, MemoryLabel overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    // True for the stack's own live region and for whatever its overflow
    // allocator holds, so overflow blocks are freed through the stack.
    bool Contains(const void* ptr) override;
    // The header size inside the block; the overflow allocator's answer outside.
    std::size_t GetPtrSize(const void* ptr) override;
    // Grows the block when the stack is empty, nothing is held in overflow and
    // an overflow happened since the last growth.
    void FrameMaintenance(bool cleanup) override;

    std::uint64_t GetUsedBytes() const override { return UsedBytes(); }
    std::uint64_t GetPeakUsedBytes() const override;
    std::uint64_t GetOverheadBytes() const override { return (m_Top.allocations - m_Top.frees) * sizeof(TempStackHeader); }
    int GetAllocationCount() const override { return int(m_Top.allocations - m_Top.frees); }

    std::size_t GetBlockSize() const { return m_BlockSize; }
    std::uint64_t GetOverflowBytes() const { return m_OverflowBytes; }
    std::uint64_t GetPeakOverflowBytes() const { return m_PeakOverflowBytes; }
    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }
    bool InBlock(const void* ptr) const
    {
        const char* p = static_cast<const char*>(ptr);
        return p >= m_Top.block && p < m_Top.end;
    }

    // The block size a stack grows to for the bytes it needs: powers of two up
    // to 1 MB, then whole megabytes.
    static std::size_t GrownBlockSize(std::size_t needed);

    // The hot part of the stack, which the manager's inlined TempAlloc paths
    // reach through the thread-temporary allocator's thread-local.
    TempStackTop* GetTop() { return &m_Top; }

    // The two halves of the stack proper, inlined into the manager's TempAlloc
    // path: null when the request does not fit in the block; the free of a
    // pointer for which InBlock holds, and of the last allocation (the usual
    // free, which needs no range test).
    void* AllocateInBlock(std::size_t size, int alignment);
    void DeallocateInBlock(void* ptr);
    bool IsLast(const void* ptr) const { return ptr == m_Top.last; }
    void DeallocateLast(void* ptr);
    // A pointer in the block below the last allocation.
    void DeallocateBelowLast(void* ptr);
    bool IsOnlyAllocation(const void* ptr) const { return m_Top.IsOnly(ptr); }
    void DeallocateOnly(void* ptr) { m_Top.PopOnly(ptr); }

private:
    using Header = TempStackHeader;
    static constexpr std::size_t kMaxBlockAllocation = 0x7FFFFFFF;

    static Header* HeaderOf(const char* data) { return TempStackTop::HeaderOf(data); }
    static std::size_t SizeOf(const char* data) { return std::uint32_t(HeaderOf(data)->sizeWord) >> 1; }
    static bool IsFreed(const char* data) { return HeaderOf(data)->sizeWord & 1; }
    BaseAllocator* OverflowAllocator() const;
    // AllocateInBlock past 16-byte alignment; out of line, so that the usual
    // request needs few registers.
    [[gnu::noinline]] void* AllocateInBlockAligned(std::size_t size, int alignment);
    // The end of the allocation (the block start for none), rounded up to 16.
    char* NextAfter(const char* last) const
    {
        const char* top = last ? last + SizeOf(last) : m_Top.block;
        return reinterpret_cast<char*>(AlignUp(reinterpret_cast<std::uintptr_t>(top), 16));
    }
    // The last allocation is gone: the one below it that is still live
    // becomes the last.
    void PopBelow(char* data);
    std::uint64_t UsedBytes() const { return m_Top.allocatedBytes - m_Top.freedBytes; }
    void NotePeak()
    {
        if (UsedBytes() > m_Top.peakUsedBytes)
            m_Top.peakUsedBytes = UsedBytes();
    }

    // Block, last allocation, next position, statistics and peak.
    TempStackTop m_Top;
    std::size_t m_BlockSize = 0;
    MemoryLabel m_OverflowLabel;
    std::uint64_t m_OverflowBytes = 0;
    std::uint64_t m_PeakOverflowBytes = 0;
};

inline void* StackAllocator::AllocateInBlock(std::size_t size, int alignment)
{
    if (alignment > 16)
        return AllocateInBlockAligned(size, alignment);
    // The manager's usual request: the 16-byte header keeps the data
    // 16-aligned right behind it.
    if (size > kMaxBlockAllocation)
        return nullptr;
    return m_Top.TryPush(size);
}

inline void StackAllocator::DeallocateInBlock(void* ptr)
{
    if (IsLast(ptr))
        DeallocateLast(ptr);
    else
        DeallocateBelowLast(ptr);
}

inline void StackAllocator::DeallocateBelowLast(void* ptr)
{
    // One freed out of order is marked and stays until everything above it
    // is gone.
    char* data = static_cast<char*>(ptr);
    NotePeak();
    m_Top.freedBytes += SizeOf(data);
    m_Top.frees += 1;
    HeaderOf(data)->sizeWord |= 1;
}

inline void StackAllocator::DeallocateLast(void* ptr)
{
    // The last one is popped with every freed allocation right below it (its
    // own mark would never be read again).
    char* data = static_cast<char*>(ptr);
    if (data == m_Top.block + sizeof(Header)) [[likely]]
    {
        DeallocateOnly(ptr);
        return;
    }
    const std::size_t size = SizeOf(data);
    NotePeak();
    m_Top.freedBytes += size;
    m_Top.frees += 1;
    PopBelow(data);
}

inline void StackAllocator::PopBelow(char* data)
{
    char* last = const_cast<char*>(HeaderOf(data)->link);
    while (last && IsFreed(last))
        last = const_cast<char*>(HeaderOf(last)->link);
    m_Top.last = last;
    m_Top.next = NextAfter(last);
}
