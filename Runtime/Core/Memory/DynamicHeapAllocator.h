#pragma once
// Pooled heap ("ALLOC_FALLBACK", the bootstrap allocator): small and medium
// requests come from TLSF heaps over pools of the pool size, kept in two
// most-recently-used rings; requests of a quarter pool or more become large
// blocks straight from the system heap. Empty pools go back to the system at
// once. Any thread: with the lock flag on, the whole of each operation runs
// under its mutex. Deallocate is TryDeallocate, so a block it does not own is
// ignored.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

template <class LLAllocator>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    // smallThreshold: rounded requests below it use the small-request ring.
    DynamicHeapAllocator(std::size_t poolSize, std::size_t smallThreshold, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    std::size_t GetPtrSize(const void* ptr) override;
    // Runs the TLSF consistency check and a walk over every pool; false when
    // either finds a problem.
    bool ValidateIntegrity() override;

    int GetPoolCount();
    int GetLargeBlockCount();

private:
    struct Pool
    {
        Pool* next;
        Pool* prev;
        void* heap;
        char* memory;
        int size;
        int allocationCount;
        bool isSmall; // which ring holds it
    };
    struct LargeBlock
    {
        LargeBlock* next;
        void* systemBlock;
        void* ptr;
        std::size_t total;
        std::size_t requested;
    };

    void* AllocateFromPool(Pool* pool, std::size_t rounded, int alignment);
    void* CreatePoolAndAllocate(Pool*& ring, std::size_t size, std::size_t rounded, int alignment);
    void* AllocateLargeBlock(std::size_t size, int alignment);
    Pool* FindPool(const void* ptr);
    LargeBlock* FindLargeBlock(const void* ptr, LargeBlock** previous);
    static void LinkFront(Pool*& ring, Pool* pool);
    static void Unlink(Pool*& ring, Pool* pool);
    bool NeedsLockForQuery() const;

    std::size_t m_PoolSize;
    std::size_t m_SmallThreshold;
    bool m_UseLocking;
    Mutex m_Mutex;
    Pool* m_SmallPools = nullptr;
    Pool* m_LargePools = nullptr;
    LargeBlock* m_LargeBlocks = nullptr;
};

struct LowLevelAllocator;
extern template class DynamicHeapAllocator<LowLevelAllocator>;
