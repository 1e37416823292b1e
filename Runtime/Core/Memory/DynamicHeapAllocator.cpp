/*
 * Serves requests from TLSF heaps built inside big pools, and takes from the system directly what
 * no pool can hold. Pools sit in two circular rings, chosen by rounded size, with the most
 * recently useful pool in front; large blocks sit in a singly linked list. A free finds its owner
 * by address range among the pools, then by exact pointer in the list, and a pool goes back to the
 * system with its last block. Public methods call each other and take m_Mutex again while holding
 * it, so the mutex must be recursive.
 */
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AllocationHeaderInternal.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/Tlsf.h"
#include "Runtime/Core/Threads/CurrentThread.h"

#include <algorithm>
#include <cstring>
#include <sanitizer/asan_interface.h>
#include <time.h>

namespace
{
// Locks only when asked to: the lock flag off means the owner serialises.
class OptionalLock
{
public:
    // Keeps a null pointer when no lock is wanted, so the destructor unlocks exactly what was
    // locked here.
    OptionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    ~OptionalLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    Mutex* m_Mutex;
};

void SleepSeconds(double seconds)
{
    timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
    // An interrupted nanosleep writes the remaining time back into ts, so the loop sleeps just the
    // rest.
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}

// Four waits lie between five attempts: 0.05, 0.1, 0.15 and 0.2 seconds, half a second in all
// before giving up.
constexpr int kLargeBlockAttempts = 5;
}

template <class LLAllocator>
DynamicHeapAllocator<LLAllocator>::DynamicHeapAllocator(std::size_t poolSize, std::size_t smallThreshold, bool useLocking, const char* name)
    : BaseAllocator(name)
    , m_PoolSize(poolSize)
    , m_SmallThreshold(smallThreshold)
    , m_UseLocking(useLocking)
{
}

// Releases pools and large blocks even if callers still hold pointers into them. Each record is
// unlinked before it is freed, because its links are read to find the next one.
template <class LLAllocator>
DynamicHeapAllocator<LLAllocator>::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (Pool** ring : {&m_SmallPools, &m_LargePools})
    {
        while (Pool* pool = *ring)
        {
            Unlink(*ring, pool);
            LLAllocator::Free(pool->memory);
            LLAllocator::Free(pool);
        }
    }
    while (LargeBlock* block = m_LargeBlocks)
    {
        m_LargeBlocks = block->next;
        LLAllocator::Free(block->systemBlock);
        LLAllocator::Free(block);
    }
}

// The front's prev is the back of the ring, so no separate tail is kept. The old back must be
// linked to the new pool before ring->prev is overwritten, or it could no longer be reached.
template <class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::LinkFront(Pool*& ring, Pool* pool)
{
    if (!ring)
    {
        pool->next = pool->prev = pool;
    }
    else
    {
        pool->next = ring;
        pool->prev = ring->prev;
        ring->prev->next = pool;
        ring->prev = pool;
    }
    ring = pool;
}

template <class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::Unlink(Pool*& ring, Pool* pool)
{
    if (pool->next == pool)
    {
        ring = nullptr;
    }
    else
    {
        pool->prev->next = pool->next;
        pool->next->prev = pool->prev;
        // Removing the front promotes its successor, so ring never points at an unlinked pool.
        if (ring == pool)
            ring = pool->next;
    }
    pool->next = pool->prev = nullptr;
}

template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateFromPool(Pool* pool, std::size_t rounded, int alignment)
{
    void* ptr = tlsf_memalign(pool->heap, std::size_t(alignment), rounded);
    if (!ptr)
        return nullptr;
    pool->allocationCount++;
    // Counts the size TLSF really gave, not the request. Reserved stays unchanged because the
    // whole pool was counted when it was created.
    AddAllocationStats(tlsf_block_size(ptr), 0, 0);
    return ptr;
}

template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::CreatePoolAndAllocate(Pool*& ring, std::size_t size, std::size_t rounded, int alignment)
{
    std::size_t candidate = m_PoolSize;
    char* memory = nullptr;
    // Halves the pool size while the system refuses, but stays above twice the request. With 16
    // MiB pools and a 1 MiB request it tries 16, 8 and 4 MiB, then returns null and the caller
    // falls back to a large block.
    while (candidate > 2 * size)
    {
        memory = static_cast<char*>(LLAllocator::Malloc(candidate));
        if (memory)
            break;
        candidate /= 2;
    }
    if (!memory)
        return nullptr;

    void* heap = tlsf_create(memory, candidate);
    // The record lives outside the pool's memory. Its isSmall flag comes from which ring was
    // passed in, and tells TryDeallocate later which ring to unlink from.
    Pool* pool = heap ? static_cast<Pool*>(LLAllocator::Malloc(sizeof(Pool))) : nullptr;
    if (!pool)
    {
        LLAllocator::Free(memory);
        return nullptr;
    }
    *pool = Pool{nullptr, nullptr, heap, memory, int(candidate), 0, &ring == &m_SmallPools};
    m_ReservedBytes += candidate;
    LinkFront(ring, pool);

    void* ptr = AllocateFromPool(pool, rounded, alignment);
    if (!ptr)
    {
        // A pool that cannot serve even the request it was made for (a large
        // alignment) is given back at once rather than left empty.
        Unlink(ring, pool);
        m_ReservedBytes -= candidate;
        LLAllocator::Free(memory);
        LLAllocator::Free(pool);
    }
    return ptr;
}

template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateLargeBlock(std::size_t size, int alignment)
{
    // Keeps SystemSize from wrapping round to a small total.
    if (size > ~std::size_t(0) - std::size_t(alignment) - AllocationHeader::kHeaderSize)
        return nullptr;
    std::size_t total = AllocationHeader::SystemSize(size, alignment);
    void* block = nullptr;
    for (int attempt = 1; attempt <= kLargeBlockAttempts; ++attempt)
    {
        block = LLAllocator::Malloc(total);
        if (block)
            break;
        if (attempt < kLargeBlockAttempts)
        {
            ConsolePrint("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n", attempt,
                         static_cast<unsigned long long>(size));
            SleepSeconds(attempt * 0.05);
        }
        else
        {
            ConsolePrint("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                         static_cast<unsigned long long>(size));
            return nullptr;
        }
    }
    LargeBlock* record = static_cast<LargeBlock*>(LLAllocator::Malloc(sizeof(LargeBlock)));
    // Without a record the block could never be found again, so it is given back.
    if (!record)
    {
        LLAllocator::Free(block);
        return nullptr;
    }
    // The header lets GetPtrSize and Reallocate learn the size without searching the list.
    void* ptr = AllocationHeader::Write(block, size, alignment);
    *record = LargeBlock{m_LargeBlocks, block, ptr, total, size};
    m_LargeBlocks = record;
    // For 1000000 bytes at alignment 16, total is 1000023: used and reserved grow by 1000000 and
    // overhead by 23. TryDeallocate must subtract the same three values.
    AddAllocationStats(size, total - size, size);
    return ptr;
}

// Tries the front pool, then the whole ring, then a new pool, and last a large block. Sizes from a
// quarter of the pool size up try only the front pool before the last step, and sizes of a full
// pool or more go straight to it.
template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Allocate(std::size_t size, int alignment)
{
    OptionalLock lock(m_Mutex, m_UseLocking);

    std::size_t align = std::size_t(alignment);
    std::size_t rounded;
    bool overflow = __builtin_add_overflow(size, align - 1, &rounded);
    rounded &= ~(align - 1);
    // Up to 32 the shift would be negative, and for zero the leading-zero count is undefined. As a
    // worked case, 5000 at alignment 16 becomes 5008; its top bit is 12, so the step is 128 and
    // the result 5120.
    if (!overflow && rounded > 32)
    {
        // Every block of the TLSF list such a size maps to is large enough.
        int shift = 63 - __builtin_clzll(rounded) - 5;
        std::size_t step = std::size_t(1) << shift;
        overflow = __builtin_add_overflow(rounded, step - 1, &rounded);
        rounded &= ~(step - 1);
    }
    if (overflow)
    {
        ReportLogEntry("Size overflow in allocator.", 0, "", 0, 1, 0);
        return nullptr;
    }

    // A reference to the member itself, so linking and unlinking below move the real ring head.
    Pool*& ring = rounded < m_SmallThreshold ? m_SmallPools : m_LargePools;
    void* ptr = nullptr;
    if (size < m_PoolSize && ring)
        ptr = AllocateFromPool(ring, rounded, alignment);
    if (!ptr && size < m_PoolSize / 4)
    {
        // Taken even when locking is off, because queries from other threads walk the rings under
        // this mutex.
        Mutex::AutoLock linkLock(m_Mutex);
        if (ring)
        {
            // From the least recently used pool to the most recent one.
            for (Pool* pool = ring->prev;;)
            {
                // Read before the attempt, since a success relinks the pool and changes its
                // neighbours.
                Pool* before = pool->prev;
                bool isFront = pool == ring;
                if ((ptr = AllocateFromPool(pool, rounded, alignment)))
                {
                    Unlink(ring, pool);
                    LinkFront(ring, pool);
                    break;
                }
                if (isFront)
                    break;
                pool = before;
            }
        }
        if (!ptr)
            ptr = CreatePoolAndAllocate(ring, size, rounded, alignment);
    }
    if (!ptr)
    {
        Mutex::AutoLock linkLock(m_Mutex);
        // Passes the original size, as the rounding only serves the TLSF lists.
        ptr = AllocateLargeBlock(size, alignment);
    }
    return ptr;
}

// Matches any address inside a pool's memory, not just the start of a block. Cost grows with the
// number of pools.
template <class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::Pool* DynamicHeapAllocator<LLAllocator>::FindPool(const void* ptr)
{
    const char* p = static_cast<const char*>(ptr);
    for (Pool* ring : {m_SmallPools, m_LargePools})
    {
        if (!ring)
            continue;
        Pool* pool = ring;
        do
        {
            if (p >= pool->memory && p < pool->memory + pool->size)
                return pool;
            pool = pool->next;
        } while (pool != ring);
    }
    return nullptr;
}

// Needs the exact pointer handed out. On a match, previous receives the preceding record, or null
// for the list head; without a match it is left unwritten.
template <class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::LargeBlock* DynamicHeapAllocator<LLAllocator>::FindLargeBlock(const void* ptr, LargeBlock** previous)
{
    LargeBlock* prev = nullptr;
    for (LargeBlock* block = m_LargeBlocks; block; prev = block, block = block->next)
    {
        if (block->ptr == ptr)
        {
            if (previous)
                *previous = prev;
            return block;
        }
    }
    return nullptr;
}

// Resizes in place inside a pool when it can, otherwise allocates, copies and frees. Null acts as
// Allocate, and size zero frees and returns null. When the move fails, the old block remains
// valid.
template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        TryDeallocate(ptr);
        return nullptr;
    }

    OptionalLock lock(m_Mutex, m_UseLocking);
    std::size_t oldSize;
    if (Pool* pool = FindPool(ptr))
    {
        oldSize = tlsf_block_size(ptr);
        std::size_t align = std::size_t(alignment);
        bool aligned = (reinterpret_cast<std::uintptr_t>(ptr) & (align - 1)) == 0;
        // The pointer must already meet the requested alignment, as resizing in place cannot move
        // it. The size check keeps the rounding from wrapping.
        if (aligned && size <= ~std::size_t(0) - align && tlsf_resize_in_place(pool->heap, ptr, (size + align - 1) & ~(align - 1)))
        {
            std::size_t newSize = tlsf_block_size(ptr);
            // The block count stays the same, so only used and peak are adjusted, without the add
            // and remove helpers.
            m_UsedBytes = m_UsedBytes - oldSize + newSize;
            m_PeakUsedBytes = std::max(m_PeakUsedBytes, m_UsedBytes);
            return ptr;
        }
    }
    else
    {
        // Outside the pools the pointer is taken to be a large block, whose header holds the
        // requested size.
        oldSize = AllocationHeader::GetSize(ptr);
    }

    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    std::memcpy(moved, ptr, std::min(size, oldSize));
    TryDeallocate(ptr);
    return moved;
}

template <class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

// Null counts as freed and returns true. False means that neither a pool nor the large list owns
// the pointer, and nothing was changed.
template <class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
    if (!ptr)
        return true;
    OptionalLock lock(m_Mutex, m_UseLocking);
    if (Pool* pool = FindPool(ptr))
    {
        // Read while the block is still allocated, because the statistics and the unpoisoning both
        // need it.
        const std::size_t blockSize = tlsf_block_size(ptr);
        RemoveAllocationStats(blockSize, 0, 0);
        // Clang's address sanitizer marks the count a plain new[] stores
        // ahead of its array as unreadable, and only the sanitizer's own free
        // clears that mark. This heap serves plain new[] until the allocators
        // are set up, so a block it takes back may still carry one: cleared
        // here, or the next block carved over that spot (a read buffer, or
        // the heap's own block header) is reported as an overflow.
        ASAN_UNPOISON_MEMORY_REGION(ptr, blockSize);
        tlsf_free(pool->heap, ptr);
        // An emptied pool is released at once, so every pool left in a ring holds at least one
        // live block.
        if (--pool->allocationCount == 0)
        {
            Mutex::AutoLock linkLock(m_Mutex);
            Unlink(pool->isSmall ? m_SmallPools : m_LargePools, pool);
            m_ReservedBytes -= std::uint64_t(pool->size);
            LLAllocator::Free(pool->memory);
            LLAllocator::Free(pool);
        }
        return true;
    }

    Mutex::AutoLock linkLock(m_Mutex);
    LargeBlock* prev = nullptr;
    LargeBlock* block = FindLargeBlock(ptr, &prev);
    if (!block)
        return false;
    RemoveAllocationStats(block->requested, block->total - block->requested, block->requested);
    (prev ? prev->next : m_LargeBlocks) = block->next;
    LLAllocator::Free(block->systemBlock);
    LLAllocator::Free(block);
    return true;
}

// With locking off, the main thread queries without the mutex, while other threads still take it
// to keep the rings and list from changing under their walk.
template <class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::NeedsLockForQuery() const
{
    return m_UseLocking || !CurrentThread::IsMainThread();
}

template <class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::Contains(const void* ptr)
{
    OptionalLock lock(m_Mutex, NeedsLockForQuery());
    return FindPool(ptr) || FindLargeBlock(ptr, nullptr);
}

// Pool blocks report their usable size, which may exceed the request; large blocks report the
// requested size. The pointer must belong to this allocator, since whatever is not in a pool has
// its header read.
template <class LLAllocator>
std::size_t DynamicHeapAllocator<LLAllocator>::GetPtrSize(const void* ptr)
{
    OptionalLock lock(m_Mutex, NeedsLockForQuery());
    if (FindPool(ptr))
        return tlsf_block_size(ptr);
    return AllocationHeader::GetSize(ptr);
}

// Locks whatever the flag says, and checks the pools only, not the large blocks. With no pools the
// answer is true.
template <class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::ValidateIntegrity()
{
    Mutex::AutoLock lock(m_Mutex);
    int problems = 0;
    for (Pool* ring : {m_SmallPools, m_LargePools})
    {
        if (!ring)
            continue;
        Pool* pool = ring;
        do
        {
            problems += tlsf_check(pool->heap);
            problems += tlsf_walk_pool(pool->heap, nullptr, nullptr);
            pool = pool->next;
        } while (pool != ring);
    }
    return problems == 0;
}

template <class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetPoolCount()
{
    Mutex::AutoLock lock(m_Mutex);
    int count = 0;
    for (Pool* ring : {m_SmallPools, m_LargePools})
    {
        if (!ring)
            continue;
        Pool* pool = ring;
        do
        {
            ++count;
            pool = pool->next;
        } while (pool != ring);
    }
    return count;
}

template <class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetLargeBlockCount()
{
    Mutex::AutoLock lock(m_Mutex);
    int count = 0;
    for (LargeBlock* block = m_LargeBlocks; block; block = block->next)
        ++count;
    return count;
}

// The member bodies exist only in this source file, so another low-level allocator needs its own
// instantiation here to link.
template class DynamicHeapAllocator<LowLevelAllocator>;
