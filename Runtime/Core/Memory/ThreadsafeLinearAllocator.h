#pragma once
// "ALLOC_TEMP_JOB", the allocator of label TempJobAlloc: blocks of memory
// filled front to back; a block is reused once every allocation in it was
// freed, by any thread. Requests that do not fit (or when every block is
// busy) go to label TempOverflow. Allocation and free are lock-free; the mutex
// is taken only to change blocks. Freeing a pointer it never returned, or
// freeing twice, is detected by the header's marker, logged, and ignored.
//
// So that threads do not queue on one cache line, a thread that allocates
// takes the current block as its own and fills it alone: its bytes and its
// count of allocations are plain stores, and its live count holds a large
// bias (kHeldBias) until the thread gives the block up (block full, thread
// end), so frees from any thread never see it empty while held. The holding
// thread's own frees in the block come off its count rather than the live
// count. A thread whose block has no live allocations left starts it again
// at once.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/PerThreadCounters.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    static constexpr std::uint32_t kLiveMarker = 0xD06F00D;
    static constexpr std::uint32_t kFreedMarker = 0xDCDCDCD;
    static constexpr std::uint64_t kOverflowBit = std::uint64_t(1) << 8;

    ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    std::size_t GetPtrSize(const void* ptr) override;
    std::uint64_t GetUsedBytes() const override;
    std::uint64_t GetReservedBytes() const override;
    // Advances the frame index; at shutdown (cleanup) reports live blocks.
    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_BlockCount.load(); }
    int GetCurrentBlock() const { return m_CurrentBlock.load(); }
    int GetOverflowCount() const { return m_OverflowCount.load(); }
    int GetFrameIndex() const { return m_FrameIndex.load(); }
    int GetFrameAllocationCount(int frame) const;
    // The tag word right before a block: index, overflow bit, distance,
    // marker, frame.
    static std::uint64_t GetTag(const void* ptr);

    static constexpr int kHeldBias = 1 << 30;

private:
    // One cache line each: the holding thread writes its counters.
    struct alignas(64) BlockEntry
    {
        char* memory;
        std::atomic<int> used;
        // Live allocations, plus kHeldBias while a thread holds the block.
        std::atomic<int> live;
        // The holding thread's count of its allocations less its frees
        // there (its part of live).
        std::atomic<int> allocated;
        std::atomic<bool> held;
    };
    struct alignas(64) FrameCounters
    {
        std::atomic<std::int64_t> count[3] = {};
    };
    struct Lease;

    bool NextBlock();
    // Under m_Mutex: gives up the held block; takes the current block or the
    // next one for the thread. -1 when every block is busy.
    void ReleaseHeldBlock(Lease& lease);
    int TakeBlock(Lease& lease, int need);
    Lease& LeaseOfThread();
    // The calling thread's lease slot for this allocator was another's.
    [[gnu::noinline]] Lease& TakeLease(Lease& lease);
    friend struct ThreadsafeLinearLeases;
    void MakeCurrentIfIdle(int index);
    [[gnu::always_inline]] void* Finish(char* raw, std::size_t size, int alignment, std::uint64_t blockBits);
    void CountFrame(int frame, int delta);
    // The block's live allocations, with a holding thread's share.
    static int LiveAllocations(const BlockEntry& block)
    {
        int live = block.live.load();
        return block.held.load() ? live - kHeldBias + block.allocated.load() : live;
    }

    int m_BlockSize;
    int m_MaxBlockCount;
    BlockEntry* m_Blocks = nullptr;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_BlockCount{0};
    std::atomic<int> m_OverflowCount{0};
    Mutex m_Mutex;
    std::atomic<int> m_FrameIndex{0};
    std::uint64_t m_Id;
    FrameCounters m_FrameCounters[PerThreadCounters::kSlots + 1];
};
