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

private:
    BaseAllocator* OverflowAllocator() const;
    static std::size_t SizeOf(const char* data);
    static bool IsFreed(const char* data);
    static const char* LinkOf(const char* data);

    char* m_Block = nullptr;
    std::size_t m_BlockSize = 0;
    MemoryLabel m_OverflowLabel;
    char* m_LastAlloc = nullptr;
    std::uint64_t m_OverflowBytes = 0;
    std::uint64_t m_PeakOverflowBytes = 0;
};
