/*
 * Serves requests from one block in stack order and passes those that do not fit to the allocator
 * of the overflow label. Later calls use InBlock to decide which side owns a pointer, so block and
 * end must describe the same memory. Each header links to the allocation made before it, and the
 * last and next positions must move together with those headers. The overflow bytes counted by
 * Allocate and Reallocate feed FrameMaintenance, which sizes the next block from their peak.
 */
#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <algorithm>
#include <cstring>

namespace
{
// A power of two, so the doubling in GrownBlockSize lands on it exactly before the linear steps
// begin.
constexpr std::size_t kGrowthStep = 1048576;
}

StackAllocator::StackAllocator(std::size_t blockSize, MemoryLabel overflowLabel, const char* name)
    : BaseAllocator(name)
    , m_OverflowLabel(overflowLabel)
{
    // On failure block and end are both null and the size is 0, so no request finds room and all
    // of them go to overflow.
    m_Top.block = static_cast<char*>(LowLevelAllocator::Malloc(blockSize));
    m_BlockSize = m_Top.block ? blockSize : 0;
    m_Top.end = m_Top.block + m_BlockSize;
    // NextAfter reads the block pointer when there is no last allocation, so the block must be set
    // first.
    m_Top.next = NextAfter(nullptr);
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Top.block);
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager()->GetAllocator(m_OverflowLabel);
}

void* StackAllocator::Allocate(std::size_t size, int alignment)
{
    if (void* data = AllocateInBlock(size, alignment))
        return data;

    BaseAllocator* overflow = OverflowAllocator();
    void* ptr = overflow ? overflow->Allocate(size, EffectiveAlignment(alignment)) : nullptr;
    if (ptr)
    {
        // Counted with the size the overflow allocator reports, not the size requested, because
        // Deallocate subtracts that same figure.
        m_OverflowBytes += overflow->GetPtrSize(ptr);
        m_PeakOverflowBytes = std::max(m_PeakOverflowBytes, m_OverflowBytes);
    }
    return ptr;
}

void StackAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    if (InBlock(ptr))
    {
        DeallocateInBlock(ptr);
        return;
    }
    BaseAllocator* overflow = OverflowAllocator();
    std::uint64_t bytes = overflow->GetPtrSize(ptr);
    // The clamp keeps the unsigned total from wrapping below zero.
    m_OverflowBytes -= std::min(bytes, m_OverflowBytes);
    overflow->Deallocate(ptr);
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    Deallocate(ptr);
    return true;
}

void* StackAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    char* data = static_cast<char*>(ptr);
    if (!InBlock(data))
    {
        BaseAllocator* overflow = OverflowAllocator();
        std::uint64_t before = overflow->GetPtrSize(data);
        void* moved = overflow->Reallocate(data, size, EffectiveAlignment(alignment));
        if (moved)
        {
            // Takes out the old size and adds the new one. A failed reallocation leaves the total
            // alone, as the old block is still held.
            m_OverflowBytes = m_OverflowBytes - std::min(before, m_OverflowBytes) + overflow->GetPtrSize(moved);
            m_PeakOverflowBytes = std::max(m_PeakOverflowBytes, m_OverflowBytes);
        }
        return moved;
    }

    std::size_t oldSize = SizeOf(data);
    std::uintptr_t top = reinterpret_cast<std::uintptr_t>(m_Top.last ? m_Top.last + SizeOf(m_Top.last) : m_Top.block);
    std::size_t freeAfterTop = std::size_t(reinterpret_cast<std::uintptr_t>(m_Top.block) + m_BlockSize - top);
    bool aligned = (reinterpret_cast<std::uintptr_t>(data) & (std::uintptr_t(alignment) - 1)) == 0;
    // Stays in place when shrinking, or when growing the last allocation into the free tail. The
    // test is strict: 100 bytes with 50 free behind them can grow to 149, not 150.
    if ((oldSize >= size || data == m_Top.last) && aligned && oldSize + freeAfterTop > size && size <= kMaxBlockAllocation)
    {
        Header* header = HeaderOf(data);
        header->sizeWord = std::uint64_t(size * 2) | (header->sizeWord & 1);
        // Reads the size just written to the header, so it must come after that write. Shrinking a
        // lower allocation leaves next alone.
        if (data == m_Top.last)
            m_Top.next = NextAfter(data);
        // Takes the peak before the totals change, or a shrink would hide the high reached until
        // now.
        NotePeak();
        m_Top.allocatedBytes += size;
        m_Top.freedBytes += oldSize;
        return data;
    }

    // The old allocation is still live here, so the new one cannot overlap it and memcpy is
    // allowed.
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    std::memcpy(moved, data, std::min(oldSize, size));
    Deallocate(data);
    return moved;
}

std::uint64_t StackAllocator::GetPeakUsedBytes() const
{
    return std::max(m_Top.peakUsedBytes, UsedBytes());
}

bool StackAllocator::Contains(const void* ptr)
{
    if (ptr == m_Top.last && ptr)
        return true;
    if (m_Top.last && InBlock(ptr))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow && overflow->Contains(ptr);
}

std::size_t StackAllocator::GetPtrSize(const void* ptr)
{
    if (InBlock(ptr))
        return SizeOf(static_cast<const char*>(ptr));
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->GetPtrSize(ptr) : 0;
}

std::size_t StackAllocator::GrownBlockSize(std::size_t needed)
{
    // 300000 gives 524288 by doubling; 1500000 doubles to 1048576 and then takes one step to
    // 2097152.
    std::size_t size = 1;
    while (size < needed && size < kGrowthStep)
        size *= 2;
    while (size < needed)
        size += kGrowthStep;
    return size;
}

void StackAllocator::FrameMaintenance(bool)
{
    // Swapping the block would leave live pointers dangling, so it waits for an empty stack.
    if (m_Top.last || m_OverflowBytes != 0 || m_PeakOverflowBytes == 0)
        return;
    // A 262144 byte block with a peak overflow of 100000 needs 362144 and grows to 524288.
    std::size_t newSize = GrownBlockSize(m_BlockSize + m_PeakOverflowBytes);
    char* block = static_cast<char*>(LowLevelAllocator::Malloc(newSize));
    if (!block)
        return; // keep the old block; growth is tried again next frame
    LowLevelAllocator::Free(m_Top.block);
    m_Top.block = block;
    m_Top.next = NextAfter(nullptr);
    m_BlockSize = newSize;
    m_Top.end = block + newSize;
    m_OverflowBytes = 0;
    m_PeakOverflowBytes = 0;
    m_ReservedBytes = newSize;
}

void* StackAllocator::AllocateInBlockAligned(std::size_t size, int alignment)
{
    std::uintptr_t end = reinterpret_cast<std::uintptr_t>(m_Top.block) + m_BlockSize;
    std::uintptr_t align = std::uintptr_t(alignment);
    // The alignment is a multiple of 16: rounding the 16-byte rounded end
    // rounds the end itself.
    std::uintptr_t position = AlignUp(reinterpret_cast<std::uintptr_t>(m_Top.next), align);
    // The header sits directly before the data, at the end of this span. With next at 0x1010,
    // alignment 64 and size 100, position is 0x1040, the data starts at 0x1080 and next becomes
    // 0x10F0.
    std::uintptr_t headerSpan = AlignUp(sizeof(Header), align);
    // Testing position against end first keeps the unsigned subtraction from wrapping when
    // rounding has passed the end.
    if (size > kMaxBlockAllocation || position >= end || end - position < AlignUp(size + headerSpan, align))
        return nullptr;
    char* ptr = reinterpret_cast<char*>(position + headerSpan);
    Header* header = HeaderOf(ptr);
    header->link = m_Top.last;
    header->sizeWord = std::uint64_t(size * 2);
    m_Top.last = ptr;
    m_Top.next = reinterpret_cast<char*>(AlignUp(reinterpret_cast<std::uintptr_t>(ptr + size), 16));
    m_Top.allocatedBytes += size;
    m_Top.allocations += 1;
    return ptr;
}
