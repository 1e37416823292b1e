#pragma once
// MemoryPool: blocks of one fixed size carved out of larger bubbles, for
// objects that are created and destroyed in large numbers. Allocation and
// release are a pop and a push on a free list threaded through the free
// blocks; bubbles are whole multiples of 4096 bytes and go back to the system
// only when the pool dies.
//
// Bad input: a request above the block size is reported ("requested larger
// amount than block size! ...") and answered with null; a bubble that cannot
// be allocated is reported ("out of memory!") and answered with null, the pool
// left as it was. Deallocate ignores null.
//
// Thread contract: no lock; one thread at a time (owners lock where they
// share a pool).

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>

class MemoryPool
{
public:
    // The block size becomes at least 8 and a multiple of 8, so every free
    // block can hold the free-list link at its natural alignment; the bubble
    // size is rounded up to a multiple of 4096. Nothing is allocated yet.
    MemoryPool(bool allocateOnDemand, const char* name, int blockSize, int bubbleSize,
               MemoryLabel label = kMemPoolAlloc, int alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Allocate(std::size_t size);
    void* AllocateBlock() { return Allocate(static_cast<std::size_t>(m_BlockSize)); }
    void Deallocate(void* block);
    // Frees every bubble: every block handed out becomes invalid.
    void DeallocateAll();

    // With growth off, an empty free list answers null without a new bubble.
    void SetAllowGrow(bool allowGrow) { m_AllowGrow = allowGrow; }

    const char* GetName() const { return m_Name; }
    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    std::size_t GetBubbleCount() const { return m_Bubbles.size(); }
    bool IsAllocateOnDemand() const { return m_AllocateOnDemand; }

private:
    bool AllocateBubble();

    std::int32_t m_BlockSize;
    std::int32_t m_BubbleSize;
    std::int32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList = nullptr;
    bool m_AllowGrow = true;
    bool m_AllocateOnDemand;
    int m_Alignment;
    MemoryLabel m_Label;
    const char* m_Name;  // not owned (engine names are literals)
};

// A pool allocated under label PoolAlloc, for RegisterMemoryPool.
MemoryPool* NewMemoryPool(bool allocateOnDemand, const char* name, int blockSize, int bubbleSize,
                          MemoryLabel label = kMemPoolAlloc, int alignment = 16);

// The pools that shutdown destroys: the registry's cleanup entry (order 0 of
// the init/cleanup table) destroys and frees every registered pool. Only pools
// made by NewMemoryPool may be registered; before the registry's init entry
// ran (and after its cleanup) a pool is not registered and stays the caller's.
// Main thread.
void RegisterMemoryPool(MemoryPool* pool);

// The registry's state, separate from the global instance so that it can be
// exercised on its own.
class MemoryPoolRegistry
{
public:
    MemoryPoolRegistry() : m_Pools(kMemPoolAlloc) {}
    // Destroys and frees every registered pool.
    ~MemoryPoolRegistry();
    MemoryPoolRegistry(const MemoryPoolRegistry&) = delete;
    MemoryPoolRegistry& operator=(const MemoryPoolRegistry&) = delete;

    void Register(MemoryPool* pool) { m_Pools.push_back(pool); }
    std::size_t GetCount() const { return m_Pools.size(); }

private:
    dynamic_array<MemoryPool*> m_Pools;
};
