#include "Runtime/Core/Pools/MemoryPool.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/InitCleanup.h"

#include <new>

namespace
{
constexpr int kPageSize = 4096;

int RoundUp(int value, int multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

StaticObjectHolder<MemoryPoolRegistry> s_PoolRegistry(kMemPoolAlloc, 16);
[[maybe_unused]] int s_PoolRegistrySetUp =
    s_PoolRegistry.SetUp("MemoryPool", "MemoryPoolRegistry", StaticObjectMode::BuildOnInit, 0);
}

MemoryPool::MemoryPool(bool allocateOnDemand, const char* name, int blockSize, int bubbleSize, MemoryLabel label,
                       int alignment)
    : m_BlockSize(RoundUp(blockSize < 8 ? 8 : blockSize, 8))
    , m_BubbleSize(RoundUp(bubbleSize < 1 ? 1 : bubbleSize, kPageSize))
    , m_Bubbles(label)
    , m_AllocateOnDemand(allocateOnDemand)
    , m_Alignment(alignment)
    , m_Label(label)
    , m_Name(name)
{
    // A block larger than the bubble still gets a bubble of its own.
    if (m_BubbleSize < m_BlockSize)
        m_BubbleSize = RoundUp(m_BlockSize, kPageSize);
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate(std::size_t size)
{
    if (size > static_cast<std::size_t>(m_BlockSize))
    {
        ReportLogEntry(Format("requested larger amount than block size! requested: %d, blocksize: %d",
                              static_cast<int>(size), m_BlockSize)
                           .c_str(),
                       0, "", 0, 1, 0);
        return nullptr;
    }
    if (m_FreeList == nullptr && (!m_AllowGrow || !AllocateBubble()))
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = *static_cast<void**>(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    *static_cast<void**>(block) = m_FreeList;
    m_FreeList = block;
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        LabelledFree(bubble, m_Label);
    m_Bubbles.clear();
    m_Bubbles.shrink_to_fit();
    m_FreeList = nullptr;
}

bool MemoryPool::AllocateBubble()
{
    char* bubble = static_cast<char*>(LabelledAlloc(static_cast<std::uint64_t>(m_BubbleSize), m_Alignment, m_Label,
                                                    kAllocReturnNullOnFailure, "", 0));
    if (bubble == nullptr)
    {
        ReportLogEntry("out of memory!", 0, "", 0, 1, 0);
        return false;
    }
    m_Bubbles.push_back(bubble);
    // Thread the blocks in address order, so the first allocations come from
    // the start of the bubble.
    for (int i = m_BlocksPerBubble - 1; i >= 0; --i)
    {
        void* block = bubble + static_cast<std::size_t>(i) * static_cast<std::size_t>(m_BlockSize);
        *static_cast<void**>(block) = m_FreeList;
        m_FreeList = block;
    }
    return true;
}

MemoryPool* NewMemoryPool(bool allocateOnDemand, const char* name, int blockSize, int bubbleSize, MemoryLabel label,
                          int alignment)
{
    void* memory = LabelledNew(sizeof(MemoryPool), kMemPoolAlloc, alignof(MemoryPool), "", 0);
    if (memory == nullptr)
        return nullptr;
    return new (memory) MemoryPool(allocateOnDemand, name, blockSize, bubbleSize, label, alignment);
}

MemoryPoolRegistry::~MemoryPoolRegistry()
{
    for (MemoryPool* pool : m_Pools)
    {
        pool->~MemoryPool();
        LabelledDelete(pool, kMemPoolAlloc);
    }
}

void RegisterMemoryPool(MemoryPool* pool)
{
    if (MemoryPoolRegistry* registry = s_PoolRegistry.Get())
        registry->Register(pool);
}
