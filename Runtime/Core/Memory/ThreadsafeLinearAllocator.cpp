#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
struct LinearHeader
{
    std::uint64_t size;
    std::uint64_t tag;
};
static_assert(sizeof(LinearHeader) == 16);

constexpr int kTagDistanceShift = 9;
constexpr std::uint64_t kTagDistanceMask = (std::uint64_t(1) << 23) - 1;
constexpr int kTagMarkerShift = 32;
constexpr std::uint64_t kTagMarkerMask = 0x0FFFFFFF;
constexpr int kTagFrameShift = 60;

LinearHeader* HeaderOf(const void* ptr)
{
    return reinterpret_cast<LinearHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) - sizeof(LinearHeader));
}

std::atomic_ref<std::uint64_t> TagOf(const void* ptr)
{
    return std::atomic_ref<std::uint64_t>(HeaderOf(ptr)->tag);
}
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name)
    : BaseAllocator(name)
    , m_BlockSize(blockSize)
    , m_MaxBlockCount(maxBlockCount)
{
    void* table = nullptr;
    if (posix_memalign(&table, alignof(BlockEntry), std::size_t(maxBlockCount) * sizeof(BlockEntry)) != 0)
    {
        m_MaxBlockCount = 0;
        return;
    }
    m_Blocks = static_cast<BlockEntry*>(table);
    for (int i = 0; i < maxBlockCount; ++i)
        new (&m_Blocks[i]) BlockEntry{nullptr, {0}, {0}};
    Mutex::AutoLock lock(m_Mutex);
    NextBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < m_BlockCount.load(); ++i)
    {
        LowLevelAllocator::Free(m_Blocks[i].memory);
        m_Blocks[i].~BlockEntry();
    }
    std::free(m_Blocks);
    m_Blocks = nullptr;
    m_BlockCount = 0;
    m_CurrentBlock = -1;
}

std::uint64_t ThreadsafeLinearAllocator::GetTag(const void* ptr)
{
    return TagOf(ptr).load();
}

bool ThreadsafeLinearAllocator::NextBlock()
{
    // Caller holds m_Mutex.
    int current = m_CurrentBlock.load();
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (i != current && m_Blocks[i].live.load() == 0)
        {
            m_Blocks[i].used.store(0);
            m_CurrentBlock.store(i);
            return true;
        }
    }
    if (count >= m_MaxBlockCount)
        return false;
    char* memory = static_cast<char*>(LowLevelAllocator::Malloc(std::size_t(m_BlockSize)));
    if (!memory)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].used.store(0);
    m_Blocks[count].live.store(0);
    m_BlockCount.store(count + 1);
    m_CurrentBlock.store(count);
    return true;
}

void* ThreadsafeLinearAllocator::Finish(char* raw, std::size_t size, int alignment, std::uint64_t blockBits)
{
    std::uintptr_t align = std::uintptr_t(alignment);
    char* ptr = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(raw) + 15 + align) & ~(align - 1));
    std::uint64_t distance = std::uint64_t(ptr - raw);
    int frame = m_FrameIndex.load();
    LinearHeader* header = HeaderOf(ptr);
    header->size = size;
    // Published to other threads with the pointer itself (the caller hands it
    // over with its own synchronisation), so a plain store is enough.
    TagOf(ptr).store(blockBits | (distance << kTagDistanceShift) | (std::uint64_t(kLiveMarker) << kTagMarkerShift) |
                         (std::uint64_t(frame) << kTagFrameShift),
                     std::memory_order_relaxed);
    m_FrameCounters[frame].count.fetch_add(1, std::memory_order_relaxed);
    return ptr;
}

void* ThreadsafeLinearAllocator::Allocate(std::size_t size, int alignment)
{
    std::size_t need = size + std::size_t(alignment) + 15;
    if (size < std::size_t(m_BlockSize) && need < std::size_t(m_BlockSize))
    {
        for (;;)
        {
            int index = m_CurrentBlock.load();
            if (index < 0)
                break;
            BlockEntry& block = m_Blocks[index];
            // Counted live before the bytes are taken, so the block cannot be
            // emptied and reused under this allocation.
            block.live.fetch_add(1);
            int newUsed = block.used.fetch_add(int(need)) + int(need);
            if (newUsed <= m_BlockSize && newUsed > 0)
                return Finish(block.memory + (newUsed - int(need)), size, alignment, std::uint64_t(index));

            // Full: a failed add leaves used past the end, so the block stays
            // sealed until NextBlock empties it.
            block.live.fetch_sub(1);
            Mutex::AutoLock lock(m_Mutex);
            if (m_CurrentBlock.load() == index && !NextBlock())
            {
                int expected = index;
                m_CurrentBlock.compare_exchange_strong(expected, -1);
            }
        }
    }

    // Overflow path.
    if (need < size)
        return nullptr;
    m_OverflowCount.fetch_add(1);
    char* raw = static_cast<char*>(LabelledAlloc(need, 16, kMemTempOverflow, 0, "", 0));
    if (!raw)
    {
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    return Finish(raw, size, alignment, kOverflowBit);
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* ptr)
{
    if (!ptr)
        return true;
    std::atomic_ref<std::uint64_t> tagRef = TagOf(ptr);
    std::uint64_t tag = tagRef.load(std::memory_order_relaxed);
    if (((tag >> kTagMarkerShift) & kTagMarkerMask) != kLiveMarker)
    {
        ReportLogEntry("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", 0, 1, 0);
        return true;
    }
    // A block is freed by one owner; the marker catches a later second free.
    tagRef.store((tag & ~(kTagMarkerMask << kTagMarkerShift)) | (std::uint64_t(kFreedMarker) << kTagMarkerShift), std::memory_order_relaxed);

    m_FrameCounters[(tag >> kTagFrameShift) % 3].count.fetch_sub(1, std::memory_order_relaxed);
    if (tag & kOverflowBit)
    {
        std::uint64_t distance = (tag >> kTagDistanceShift) & kTagDistanceMask;
        LabelledFree(static_cast<char*>(ptr) - distance, kMemTempOverflow);
        m_OverflowCount.fetch_sub(1);
        return true;
    }

    int index = int(tag & 0xFF);
    BlockEntry& block = m_Blocks[index];
    if (block.live.fetch_sub(1) - 1 == 0 && m_CurrentBlock.load() < 0)
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load() < 0 && block.live.load() == 0)
        {
            block.used.store(0);
            m_CurrentBlock.store(index);
        }
    }
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    std::size_t oldSize = std::size_t(HeaderOf(ptr)->size);
    bool aligned = (reinterpret_cast<std::uintptr_t>(ptr) & (std::uintptr_t(alignment) - 1)) == 0;
    if (oldSize >= size && aligned)
        return ptr;
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    std::memcpy(moved, ptr, std::min(oldSize, size));
    Deallocate(ptr);
    return moved;
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr)
{
    const char* p = static_cast<const char*>(ptr);
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        if (p >= m_Blocks[i].memory && p < m_Blocks[i].memory + m_BlockSize)
            return true;
    if (m_OverflowCount.load() > 0)
    {
        BaseAllocator* overflow = GetMemoryManager()->GetAllocator(kMemTempOverflow);
        return overflow && overflow != this && overflow->Contains(ptr);
    }
    return false;
}

std::size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr)
{
    return std::size_t(HeaderOf(ptr)->size);
}

std::uint64_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    std::uint64_t total = 0;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        if (m_Blocks[i].live.load() > 0)
            total += std::uint64_t(std::min(m_Blocks[i].used.load(), m_BlockSize));
    return total;
}

std::uint64_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return std::uint64_t(m_BlockCount.load()) * std::uint64_t(m_BlockSize);
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    int frame = m_FrameIndex.load();
    m_FrameCounters[(frame + 2) % 3].count.store(0);
    m_FrameIndex.store((frame + 1) % 3);
    if (!cleanup)
        return;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (m_Blocks[i].live.load() > 0)
        {
            ReportLogEntry("There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", 0, "", 0, 1, 0);
            return;
        }
    }
}
