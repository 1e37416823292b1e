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

    std::size_t GetBlockSize() const { return m_BlockSize; }
    std::uint64_t GetOverflowBytes() const { return m_OverflowBytes; }
    std::uint64_t GetPeakOverflowBytes() const { return m_PeakOverflowBytes; }
    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }
    bool InBlock(const void* ptr) const
    {
        const char* p = static_cast<const char*>(ptr);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }

    // The block size a stack grows to for the bytes it needs: powers of two up
    // to 1 MB, then whole megabytes.
    static std::size_t GrownBlockSize(std::size_t needed);

    // The two halves of the stack proper, inlined into the manager's TempAlloc
    // path: null when the request does not fit in the block; the free of a
    // pointer for which InBlock holds.
    void* AllocateInBlock(std::size_t size, int alignment);
    void DeallocateInBlock(void* ptr);

private:
    // Right before every allocation in the block.
    struct Header
    {
        const char* link;     // the allocation made before it
        std::uint32_t sizeX2; // size x 2 + freed flag
        std::uint32_t spare;
    };
    static_assert(sizeof(Header) == 16);
    static constexpr std::size_t kMaxBlockAllocation = 0x7FFFFFFF;

    static Header* HeaderOf(const char* data)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(data) - sizeof(Header));
    }
    static std::size_t SizeOf(const char* data) { return HeaderOf(data)->sizeX2 >> 1; }
    static bool IsFreed(const char* data) { return HeaderOf(data)->sizeX2 & 1; }
    BaseAllocator* OverflowAllocator() const;
    // AllocateInBlock past 16-byte alignment; out of line, so that the usual
    // request needs few registers.
    [[gnu::noinline]] void* AllocateInBlockAligned(std::size_t size, int alignment);
    // Records the allocation at ptr, which the block has room for.
    void* PushInBlock(char* ptr, std::size_t size);

    char* m_Block = nullptr;
    std::size_t m_BlockSize = 0;
    MemoryLabel m_OverflowLabel;
    char* m_LastAlloc = nullptr;
    // The end of the last allocation (the block start without one), kept so
    // that the bump does not read the last header.
    char* m_Top = nullptr;
    std::uint64_t m_OverflowBytes = 0;
    std::uint64_t m_PeakOverflowBytes = 0;
};

inline void* StackAllocator::AllocateInBlock(std::size_t size, int alignment)
{
    if (alignment > 16)
        return AllocateInBlockAligned(size, alignment);
    // The manager's usual request: the 16-byte header keeps the data
    // 16-aligned right behind it.
    std::uintptr_t end = reinterpret_cast<std::uintptr_t>(m_Block) + m_BlockSize;
    std::uintptr_t position = AlignUp(reinterpret_cast<std::uintptr_t>(m_Top), 16);
    if (size > kMaxBlockAllocation || end - position < AlignUp(size + sizeof(Header), 16) || position >= end)
        return nullptr;
    return PushInBlock(reinterpret_cast<char*>(position + sizeof(Header)), size);
}

inline void* StackAllocator::PushInBlock(char* ptr, std::size_t size)
{
    Header* header = HeaderOf(ptr);
    header->link = m_LastAlloc;
    header->sizeX2 = std::uint32_t(size * 2);
    header->spare = 0;
    m_LastAlloc = ptr;
    m_Top = ptr + size;
    AddAllocationStats(size, sizeof(Header), 0);
    return ptr;
}

inline void StackAllocator::DeallocateInBlock(void* ptr)
{
    char* data = static_cast<char*>(ptr);
    RemoveAllocationStats(SizeOf(data), sizeof(Header), 0);
    // One freed out of order is marked and stays until everything above it
    // is gone; the last one is popped with every freed allocation right
    // below it (its own mark would never be read again).
    if (data != m_LastAlloc)
    {
        HeaderOf(data)->sizeX2 |= 1;
        return;
    }
    char* last = const_cast<char*>(HeaderOf(data)->link);
    while (last && IsFreed(last))
        last = const_cast<char*>(HeaderOf(last)->link);
    m_LastAlloc = last;
    m_Top = last ? last + SizeOf(last) : m_Block;
}
