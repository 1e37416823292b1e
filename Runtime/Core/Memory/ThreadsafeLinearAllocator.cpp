/*
 * Hands out memory by bumping through fixed-size blocks, each held by one thread at a time, so the
 * usual allocation and the holder's own frees take no lock. The hold is recorded in a thread-local
 * lease, which counts the holder's allocations less its frees, while other threads' frees go to
 * the block's atomic live count. The two are merged when the hold ends, and a block is reused once
 * nothing in it is alive. The mutex guards changes of holder and of current block. Requests that
 * do not fit go to the temporary overflow label, and the tag before each allocation tells a free
 * where it came from.
 */
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>

namespace
{
// Sits in the 16 bytes before each pointer handed out, for block and overflow allocations alike.
struct LinearHeader
{
    std::uint64_t size;
    std::uint64_t tag;
};
static_assert(sizeof(LinearHeader) == 16);

// The tag holds the block index in its low 8 bits, the padding distance in bits 9 to 31, the
// marker in bits 32 to 59 and the frame from bit 60 up. Block indices must therefore stay below
// 256 and distances below 2^23.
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

// Starts at 1 because a lease with id 0 is unused.
constinit std::atomic<std::uint64_t> s_NextId{1};
}

// One thread's hold on one block of one allocator. Only that thread changes it, so its count needs
// no atomics.
struct ThreadsafeLinearAllocator::Lease
{
    std::uint64_t id = 0; // 0: unused
    ThreadsafeLinearAllocator* owner = nullptr;
    int block = -1;
    // Allocations made in the block since it was taken, less those of its
    // allocations the thread freed meanwhile (so it may fall below 0).
    int count = 0;
};

// The blocks threads hold, and their release when a thread ends or turns to
// another allocator. A lease names its allocator by id; the allocator may be
// gone by then, so a release first checks that it is still alive.
struct ThreadsafeLinearLeases
{
    static constexpr int kLeases = 4;
    static constexpr int kMaxLive = 64;
    using Lease = ThreadsafeLinearAllocator::Lease;

    static inline constinit thread_local Lease t_Leases[kLeases] = {};
    static inline constinit std::mutex s_LiveLock;
    static inline constinit ThreadsafeLinearAllocator* s_Live[kMaxLive] = {};
    static inline pthread_key_t s_ExitKey;
    static inline pthread_once_t s_KeyOnce = PTHREAD_ONCE_INIT;

    static void AddLive(ThreadsafeLinearAllocator* allocator)
    {
        // This lock is taken before an allocator's m_Mutex, as Release does, and never while
        // holding that mutex; the reverse order could deadlock.
        std::lock_guard<std::mutex> lock(s_LiveLock);
        for (ThreadsafeLinearAllocator*& slot : s_Live)
            if (!slot)
            {
                slot = allocator;
                return;
            }
    }
    static void RemoveLive(ThreadsafeLinearAllocator* allocator)
    {
        std::lock_guard<std::mutex> lock(s_LiveLock);
        for (ThreadsafeLinearAllocator*& slot : s_Live)
            if (slot == allocator)
                slot = nullptr;
    }
    static void Release(Lease& lease)
    {
        if (lease.id != 0 && lease.block >= 0)
        {
            // Held until the block is given back, so the allocator's destructor waits in
            // RemoveLive and cannot free the block table meanwhile.
            std::lock_guard<std::mutex> lock(s_LiveLock);
            for (ThreadsafeLinearAllocator* live : s_Live)
            {
                // The id is compared as well as the address, because a new allocator may have been
                // created where a destroyed one was.
                if (live == lease.owner && live->m_Id == lease.id)
                {
                    Mutex::AutoLock blockLock(live->m_Mutex);
                    live->ReleaseHeldBlock(lease);
                    break;
                }
            }
        }
        lease = Lease();
    }
    static void ReleaseAll(void*)
    {
        for (Lease& lease : t_Leases)
            Release(lease);
    }
    static void WatchThreadEnd()
    {
        // The key is created once for the process, while the value below has to be set on each
        // thread.
        pthread_once(&s_KeyOnce, [] { pthread_key_create(&s_ExitKey, ReleaseAll); });
        // Any non-null value makes the release run at the thread's end.
        pthread_setspecific(s_ExitKey, t_Leases);
    }
};

inline ThreadsafeLinearAllocator::Lease& ThreadsafeLinearAllocator::LeaseOfThread()
{
    // Allocators whose ids differ by a multiple of 4 share a slot: ids 1 and 5 both use slot 1,
    // and a thread that switches between them gives up its block each time.
    Lease& lease = ThreadsafeLinearLeases::t_Leases[m_Id % ThreadsafeLinearLeases::kLeases];
    if (lease.id == m_Id) [[likely]]
        return lease;
    return TakeLease(lease);
}

ThreadsafeLinearAllocator::Lease& ThreadsafeLinearAllocator::TakeLease(Lease& lease)
{
    // The old lease is given back before its fields are overwritten, or its block would stay held.
    // It leaves block at -1, so Allocate goes on to take one.
    ThreadsafeLinearLeases::Release(lease);
    ThreadsafeLinearLeases::WatchThreadEnd();
    lease.id = m_Id;
    lease.owner = this;
    return lease;
}

void ThreadsafeLinearAllocator::CountFrame(int frame, int delta)
{
    // The slot is that of the current thread, which need not be the one that allocated. A single
    // slot can thus go negative, and only the sum over all slots is meaningful.
    int slot = PerThreadCounters::CurrentSlot();
    PerThreadCounters::Add(m_FrameCounters[slot].count[frame], slot, delta);
}

int ThreadsafeLinearAllocator::GetFrameAllocationCount(int frame) const
{
    std::int64_t total = 0;
    for (const FrameCounters& counters : m_FrameCounters)
        total += counters.count[frame].load(std::memory_order_relaxed);
    return int(total);
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name)
    : BaseAllocator(name)
    , m_BlockSize(blockSize)
    , m_MaxBlockCount(maxBlockCount)
    , m_Id(s_NextId.fetch_add(1))
{
    void* table = nullptr;
    // Uses the alignment of BlockEntry, which malloc need not honour. On failure there is no
    // table, and Allocate sends every request to overflow.
    if (posix_memalign(&table, alignof(BlockEntry), std::size_t(maxBlockCount) * sizeof(BlockEntry)) != 0)
    {
        m_MaxBlockCount = 0;
        return;
    }
    m_Blocks = static_cast<BlockEntry*>(table);
    for (int i = 0; i < maxBlockCount; ++i)
        new (&m_Blocks[i]) BlockEntry{nullptr, {0}, {0}, {0}, {false}};
    {
        // NextBlock requires the mutex. Its result can be ignored, because TakeBlock tries again
        // when there is no current block.
        Mutex::AutoLock lock(m_Mutex);
        NextBlock();
    }
    ThreadsafeLinearLeases::AddLive(this);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    // First of all, so that a thread ending from now on drops its lease without touching this
    // object. Pointers still held by callers become invalid below.
    ThreadsafeLinearLeases::RemoveLive(this);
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
    // Prefers an idle block over new memory. A held block carries kHeldBias in its live count,
    // which keeps it from looking idle.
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
    m_Blocks[count].allocated.store(0);
    m_Blocks[count].held.store(false);
    // Raised only after the entry is filled in, because Contains and the statistics read the count
    // and the entries without the mutex.
    m_BlockCount.store(count + 1);
    m_CurrentBlock.store(count);
    return true;
}

inline void* ThreadsafeLinearAllocator::Finish(char* raw, std::size_t size, int alignment, std::uint64_t blockBits)
{
    std::uintptr_t align = std::uintptr_t(alignment);
    // Leaves at least 16 bytes for the header and at most alignment + 15. With raw at 0x1008 and
    // alignment 16 the result is 0x1020, a distance of 24.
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
    CountFrame(frame, 1);
    return ptr;
}

void ThreadsafeLinearAllocator::ReleaseHeldBlock(Lease& lease)
{
    // Caller holds m_Mutex.
    if (lease.block < 0)
        return;
    BlockEntry& block = m_Blocks[lease.block];
    int index = lease.block;
    lease.block = -1;
    // Cleared before MakeCurrentIfIdle runs, which refuses a held block.
    block.held.store(false);
    block.allocated.store(0);
    // Removes the bias and adds the lease's count, leaving the true number alive. If the holder's
    // count is 4 and other threads freed 2, live goes from bias - 2 to 2.
    int live = block.live.fetch_add(lease.count - kHeldBias) + lease.count - kHeldBias;
    lease.count = 0;
    if (live == 0)
        MakeCurrentIfIdle(index);
}

void ThreadsafeLinearAllocator::MakeCurrentIfIdle(int index)
{
    // Caller holds m_Mutex.
    BlockEntry& block = m_Blocks[index];
    // Acts only when there is no current block; otherwise NextBlock finds the idle one in its
    // scan. The count is read again because TryDeallocate saw it before taking the mutex.
    if (m_CurrentBlock.load() < 0 && block.live.load() == 0 && !block.held.load())
    {
        block.used.store(0);
        m_CurrentBlock.store(index);
    }
}

int ThreadsafeLinearAllocator::TakeBlock(Lease& lease, int need)
{
    // Caller holds m_Mutex. The current block serves while it is free to take
    // and has room; else the next one.
    int index = m_CurrentBlock.load();
    if (index < 0 || m_Blocks[index].held.load() || m_Blocks[index].used.load() > m_BlockSize - need)
    {
        if (!NextBlock())
        {
            // Marks that no block is available, which tells later frees to offer a block as soon
            // as it becomes idle.
            m_CurrentBlock.store(-1);
            return -1;
        }
        index = m_CurrentBlock.load();
    }
    BlockEntry& block = m_Blocks[index];
    block.held.store(true);
    block.allocated.store(0);
    // Added rather than stored, because a block with room may be taken while allocations from an
    // earlier holder are still alive in it.
    block.live.fetch_add(kHeldBias);
    lease.block = index;
    lease.count = 0;
    return index;
}

void* ThreadsafeLinearAllocator::Allocate(std::size_t size, int alignment)
{
    // The worst case for header and padding: 100 bytes at alignment 16 need 131. A huge size can
    // wrap this sum, so size is tested by itself below and a wrapped sum is refused before the
    // overflow request.
    std::size_t need = size + std::size_t(alignment) + 15;
    if (size < std::size_t(m_BlockSize) && need < std::size_t(m_BlockSize) && m_Blocks)
    {
        Lease& lease = LeaseOfThread();
        for (;;)
        {
            if (lease.block >= 0)
            {
                BlockEntry& block = m_Blocks[lease.block];
                // Relaxed is enough, since only the holder moves this position while it has the
                // block.
                int used = block.used.load(std::memory_order_relaxed);
                // When nothing in the held block is alive any more, it starts
                // again from its beginning, whose memory is still in the
                // cache. Acquire: other threads' last use of their blocks in
                // it comes before the reuse.
                const int idle = kHeldBias - lease.count;
                if (used != 0 && block.live.load(std::memory_order_acquire) == idle)
                {
                    // Without another thread's frees meanwhile the live count
                    // is the bias alone and stays so; else it is set back to it.
                    int expected = idle;
                    if (lease.count == 0 || block.live.compare_exchange_strong(expected, kHeldBias))
                    {
                        lease.count = 0;
                        used = 0;
                    }
                }
                if (int(need) <= m_BlockSize - used)
                {
                    block.used.store(used + int(need), std::memory_order_relaxed);
                    // Copies the count into the block, because other threads cannot read the lease
                    // when they ask whether the block is in use.
                    block.allocated.store(++lease.count, std::memory_order_relaxed);
                    return Finish(block.memory + used, size, alignment, std::uint64_t(lease.block));
                }
            }
            Mutex::AutoLock lock(m_Mutex);
            // Gives up the full block before taking another, as a lease holds one at a time. The
            // block taken has room, so the next pass of the loop succeeds.
            ReleaseHeldBlock(lease);
            if (TakeBlock(lease, int(need)) < 0)
                break;
        }
    }

    // Overflow path.
    if (need < size)
        return nullptr;
    // Counted before the memory exists, so that Contains already asks the overflow allocator once
    // the pointer is in use.
    m_OverflowCount.fetch_add(1);
    char* raw = static_cast<char*>(LabelledAlloc(need, 16, kMemTempOverflow, 0, "", 0));
    if (!raw)
    {
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    // The overflow bit takes the place of a block index, and the stored distance leads the free
    // back to raw.
    return Finish(raw, size, alignment, kOverflowBit);
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    // The result can be dropped, because TryDeallocate returns true on every path. The qualified
    // name bypasses virtual dispatch.
    ThreadsafeLinearAllocator::TryDeallocate(ptr);
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* ptr)
{
    if (!ptr)
        return true;
    // Reads the word 8 bytes before the pointer ahead of any check, so the pointer must have a
    // readable header in front of it.
    std::atomic_ref<std::uint64_t> tagRef = TagOf(ptr);
    std::uint64_t tag = tagRef.load(std::memory_order_relaxed);
    if (((tag >> kTagMarkerShift) & kTagMarkerMask) != kLiveMarker)
    {
        ReportLogEntry("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", 0, 1, 0);
        return true;
    }
    // A block is freed by one owner; the marker catches a later second free.
    tagRef.store((tag & ~(kTagMarkerMask << kTagMarkerShift)) | (std::uint64_t(kFreedMarker) << kTagMarkerShift), std::memory_order_relaxed);

    // Charges the frame in which the allocation was made, not the current one. The remainder keeps
    // the index within the three counters.
    CountFrame(int((tag >> kTagFrameShift) % 3), -1);
    if (tag & kOverflowBit)
    {
        std::uint64_t distance = (tag >> kTagDistanceShift) & kTagDistanceMask;
        LabelledFree(static_cast<char*>(ptr) - distance, kMemTempOverflow);
        m_OverflowCount.fetch_sub(1);
        return true;
    }

    int index = int(tag & 0xFF);
    BlockEntry& block = m_Blocks[index];
    // The thread that holds the block counts its frees there in its lease:
    // the block cannot be given up or started again meanwhile, as only this
    // thread does either.
    Lease& lease = ThreadsafeLinearLeases::t_Leases[m_Id % ThreadsafeLinearLeases::kLeases];
    // Looks at the slot directly instead of calling LeaseOfThread, which could give up another
    // allocator's block just to serve a free.
    if (lease.id == m_Id && lease.block == index)
    {
        block.allocated.store(--lease.count, std::memory_order_relaxed);
        return true;
    }
    // The count reaches 0 only once no thread holds the block. The mutex is taken only when no
    // block is current, so most frees from other threads stay lock-free.
    if (block.live.fetch_sub(1) - 1 == 0 && m_CurrentBlock.load() < 0)
    {
        Mutex::AutoLock lock(m_Mutex);
        MakeCurrentIfIdle(index);
    }
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    std::size_t oldSize = std::size_t(HeaderOf(ptr)->size);
    bool aligned = (reinterpret_cast<std::uintptr_t>(ptr) & (std::uintptr_t(alignment) - 1)) == 0;
    // A shrink keeps the pointer and the recorded size: going from 64 bytes to 32 still reports
    // 64, and a later growth back to 64 stays in place too.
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
    // Tests the whole of each block, so freed and unused addresses in it count as contained.
    for (int i = 0; i < count; ++i)
        if (p >= m_Blocks[i].memory && p < m_Blocks[i].memory + m_BlockSize)
            return true;
    if (m_OverflowCount.load() > 0)
    {
        BaseAllocator* overflow = GetMemoryManager()->GetAllocator(kMemTempOverflow);
        // The comparison with this prevents endless recursion if the overflow label is served by
        // this same allocator.
        return overflow && overflow != this && overflow->Contains(ptr);
    }
    return false;
}

std::size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr)
{
    // The size as requested, without header or padding.
    return std::size_t(HeaderOf(ptr)->size);
}

std::uint64_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    std::uint64_t total = 0;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        if (LiveAllocations(m_Blocks[i]) > 0)
            total += std::uint64_t(std::min(m_Blocks[i].used.load(), m_BlockSize));
    return total;
}

std::uint64_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    // Covers the blocks only, not overflow memory. Blocks are kept until destruction, so this does
    // not fall before then.
    return std::uint64_t(m_BlockCount.load()) * std::uint64_t(m_BlockSize);
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    int frame = m_FrameIndex.load();
    // With frame 0 current, slot 2 is cleared and slot 1 becomes current, having been cleared by
    // the call before. Frees that arrive in between still count against their slot.
    for (FrameCounters& counters : m_FrameCounters)
        counters.count[(frame + 2) % 3].store(0);
    m_FrameIndex.store((frame + 1) % 3);
    if (!cleanup)
        return;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (LiveAllocations(m_Blocks[i]) > 0)
        {
            // Reported once for the first block still in use. Nothing is freed here, so the
            // pointers stay valid.
            ReportLogEntry("There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", 0, "", 0, 1, 0);
            return;
        }
    }
}
