#pragma once
// A bump stack for one thread's short-lived memory (label TempAlloc). Blocks
// are taken from the top of one block of memory; what does not fit goes to
// the allocator of the overflow label, and the block grows between frames
// (FrameMaintenance) once nothing is held. Space freed out of order comes back
// when everything above it is freed. One thread only: no locking.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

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
    std::uint64_t GetOverheadBytes() const override { return (m_Allocations - m_Frees) * sizeof(Header); }
    int GetAllocationCount() const override { return int(m_Allocations - m_Frees); }

    std::size_t GetBlockSize() const { return m_BlockSize; }
    std::uint64_t GetOverflowBytes() const { return m_OverflowBytes; }
    std::uint64_t GetPeakOverflowBytes() const { return m_PeakOverflowBytes; }
    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }
    bool InBlock(const void* ptr) const
    {
        const char* p = static_cast<const char*>(ptr);
        return p >= m_Block && p < m_End;
    }

    // The block size a stack grows to for the bytes it needs: powers of two up
    // to 1 MB, then whole megabytes.
    static std::size_t GrownBlockSize(std::size_t needed);

    // The two halves of the stack proper, inlined into the manager's TempAlloc
    // path: null when the request does not fit in the block; the free of a
    // pointer for which InBlock holds, and of the last allocation (the usual
    // free, which needs no range test).
    void* AllocateInBlock(std::size_t size, int alignment);
    void DeallocateInBlock(void* ptr);
    bool IsLast(const void* ptr) const { return ptr == m_LastAlloc; }
    void DeallocateLast(void* ptr);
    // A pointer in the block below the last allocation.
    void DeallocateBelowLast(void* ptr);
    // Only an allocation made on an empty stack sits right at the block
    // start: as the last one too it is the only one live (never true for
    // null). Both tests in one, so that the usual free runs straight.
    bool IsOnlyAllocation(const void* ptr) const { return (ptr == m_Block + sizeof(Header)) & (ptr == m_LastAlloc); }
    void DeallocateOnly(void* ptr);

private:
    // Right before every allocation in the block: the allocation made before
    // it, then a 32-bit word of size x 2 + freed flag and 4 spare bytes, held
    // as one word so that a push writes the pair at once.
    struct Header
    {
        const char* link;
        std::uint64_t sizeWord;
    };
    static_assert(sizeof(Header) == 16);
    static constexpr std::size_t kMaxBlockAllocation = 0x7FFFFFFF;

    static Header* HeaderOf(const char* data)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(data) - sizeof(Header));
    }
    static std::size_t SizeOf(const char* data) { return std::uint32_t(HeaderOf(data)->sizeWord) >> 1; }
    static bool IsFreed(const char* data) { return HeaderOf(data)->sizeWord & 1; }
    BaseAllocator* OverflowAllocator() const;
    // AllocateInBlock past 16-byte alignment; out of line, so that the usual
    // request needs few registers.
    [[gnu::noinline]] void* AllocateInBlockAligned(std::size_t size, int alignment);
    // Records the allocation at ptr, which the block has room for; next is
    // its end rounded up to 16 bytes.
    void* PushInBlock(char* ptr, std::size_t size, char* next);
    // The end of the allocation (the block start for none), rounded up to 16.
    char* NextAfter(const char* last) const
    {
        const char* top = last ? last + SizeOf(last) : m_Block;
        return reinterpret_cast<char*>(AlignUp(reinterpret_cast<std::uintptr_t>(top), 16));
    }
    // The last allocation is gone: the one below it that is still live
    // becomes the last.
    void PopBelow(char* data);
    // The used bytes only grow by allocations, so each of their highs lasts
    // until a free (or a shrinking reallocation) at least: the peak is
    // taken there, and when read, rather than on every allocation.
    std::uint64_t UsedBytes() const { return m_AllocatedBytes - m_FreedBytes; }
    void NotePeak()
    {
        if (UsedBytes() > m_PeakUsedBytes)
            m_PeakUsedBytes = UsedBytes();
    }

    char* m_Block = nullptr;
    std::size_t m_BlockSize = 0;
    char* m_End = nullptr;
    MemoryLabel m_OverflowLabel;
    char* m_LastAlloc = nullptr;
    // The end of the last allocation (the block start without one) rounded up
    // to 16 bytes: where the next header goes at the usual alignment. Kept so
    // that the bump does not read the last header.
    char* m_Next = nullptr;
    std::uint64_t m_OverflowBytes = 0;
    std::uint64_t m_PeakOverflowBytes = 0;
    // The statistics of the block as running totals of what was allocated
    // and what was freed, each written by one side only: a pair of pushes and
    // pops then never waits for the other's update of a shared figure.
    std::uint64_t m_AllocatedBytes = 0;
    std::uint64_t m_FreedBytes = 0;
    std::uint64_t m_Allocations = 0;
    std::uint64_t m_Frees = 0;
};

inline void* StackAllocator::AllocateInBlock(std::size_t size, int alignment)
{
    if (alignment > 16)
        return AllocateInBlockAligned(size, alignment);
    // The manager's usual request: the 16-byte header keeps the data
    // 16-aligned right behind it. Addresses stay below 2^63: a position past
    // the end leaves negative room.
    char* position = m_Next;
    std::intptr_t room = m_End - position;
    std::size_t need = AlignUp(size + sizeof(Header), 16);
    if (size > kMaxBlockAllocation || room < std::intptr_t(need))
        return nullptr;
    return PushInBlock(position + sizeof(Header), size, position + need);
}

inline void* StackAllocator::PushInBlock(char* ptr, std::size_t size, char* next)
{
    Header* header = HeaderOf(ptr);
    header->link = m_LastAlloc;
    header->sizeWord = std::uint64_t(size * 2);
    m_LastAlloc = ptr;
    m_Next = next;
    m_AllocatedBytes += size;
    m_Allocations += 1;
    return ptr;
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
    m_FreedBytes += SizeOf(data);
    m_Frees += 1;
    HeaderOf(data)->sizeWord |= 1;
}

inline void StackAllocator::DeallocateLast(void* ptr)
{
    // The last one is popped with every freed allocation right below it (its
    // own mark would never be read again).
    char* data = static_cast<char*>(ptr);
    if (data == m_Block + sizeof(Header)) [[likely]]
    {
        DeallocateOnly(ptr);
        return;
    }
    const std::size_t size = SizeOf(data);
    NotePeak();
    m_FreedBytes += size;
    m_Frees += 1;
    PopBelow(data);
}

inline void StackAllocator::DeallocateOnly(void* ptr)
{
    // The stack empties without reading the link; the used bytes were this
    // allocation's alone.
    const std::size_t size = SizeOf(static_cast<char*>(ptr));
    if (size > m_PeakUsedBytes)
        m_PeakUsedBytes = size;
    m_FreedBytes = m_AllocatedBytes;
    m_Frees = m_Allocations;
    m_LastAlloc = nullptr;
    m_Next = m_Block;
}

inline void StackAllocator::PopBelow(char* data)
{
    char* last = const_cast<char*>(HeaderOf(data)->link);
    while (last && IsFreed(last))
        last = const_cast<char*>(HeaderOf(last)->link);
    m_LastAlloc = last;
    m_Next = NextAfter(last);
}
