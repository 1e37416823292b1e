#pragma once
// "ALLOC_TEMP_JOB", the allocator of label TempJobAlloc: blocks of memory
// filled front to back by one atomic add per allocation and shared by all
// threads; a block is reused once every allocation in it was freed, by any
// thread. Requests that do not fit (or when every block is busy) go to label
// TempOverflow. Allocation and free are lock-free; the mutex is taken only to
// change the current block. Freeing a pointer it never returned, or freeing
// twice, is detected by the header's marker, logged, and ignored.

#include "Runtime/Core/Memory/BaseAllocator.h"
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
    int GetFrameAllocationCount(int frame) const { return m_FrameCounters[frame].count.load(); }
    // The tag word right before a block: index, overflow bit, distance,
    // marker, frame.
    static std::uint64_t GetTag(const void* ptr);

private:
    // One cache line each: every allocation in a block writes its counters.
    struct alignas(64) BlockEntry
    {
        char* memory;
        std::atomic<int> used;
        std::atomic<int> live;
    };
    struct alignas(64) FrameCounter
    {
        std::atomic<int> count{0};
    };

    bool NextBlock();
    void* Finish(char* raw, std::size_t size, int alignment, std::uint64_t blockBits);

    int m_BlockSize;
    int m_MaxBlockCount;
    BlockEntry* m_Blocks = nullptr;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_BlockCount{0};
    std::atomic<int> m_OverflowCount{0};
    Mutex m_Mutex;
    std::atomic<int> m_FrameIndex{0};
    FrameCounter m_FrameCounters[3];
};
