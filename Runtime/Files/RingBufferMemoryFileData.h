#pragma once
// RingBufferMemoryFileData: a MemoryFileData store that carries a byte
// stream from one writer thread to one reader thread while it is still being
// produced. Bytes are handed over in whole blocks of 32768 bytes: the block
// being filled becomes readable when it is full or when FinishWriting runs.
// Blocks the reader no longer needs (DiscardBefore) are recycled; with
// growth limited, the writer waits for a recycled block instead of holding
// more than the block limit.
//
// Threads: one writer (Write, FinishWriting), one reader (Read, and
// DiscardBefore for positions it will not read again). Blocking happens only
// on two semaphores; SetWaitingEnabled(false) or destruction releases both
// sides. The queue lock and the free lock are never held together.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Files/MemoryFileData.h"

#include <atomic>
#include <cstdint>

class RingBufferMemoryFileData final : public MemoryFileData
{
public:
    static constexpr std::uint64_t kBlockSize = 0x8000;
    static constexpr std::uint64_t kDefaultBlockLimit = 4;

    explicit RingBufferMemoryFileData(MemoryLabel label);

    // Append-only: the position is ignored. Answers the bytes taken, fewer
    // than size when writing finished or a blocked writer was released.
    std::uint64_t Write(std::uint64_t position, std::uint64_t size, const void* source) override;
    // Waits until size bytes at position are queued (or writing finished, or
    // waiting was turned off); 0 at once for a position already discarded.
    std::uint64_t Read(std::uint64_t position, std::uint64_t size, void* destination) override;
    // Stream position of the first discarded byte plus the queued bytes:
    // what a reader can see now.
    std::uint64_t GetSize() override;
    void SetSize(std::uint64_t) override {}
    // No contiguous view.
    bool LockData(void** out) override;
    void UnlockData(void*) override {}

    // Makes every written byte readable at once, the block being filled
    // included, for a reader that parses a stream as it grows. Set before the
    // first write.
    void SetPartialBlocksVisible(bool visible) { m_PartialVisible = visible; }

    void SetBlockLimit(std::uint64_t count);
    void SetGrowUnlimited(bool unlimited);
    // false releases every waiting thread and keeps later calls from
    // waiting; true makes them wait again (unless the store is being
    // destroyed).
    void SetWaitingEnabled(bool enabled);
    // Recycles the queued blocks that lie wholly before position.
    void DiscardBefore(std::uint64_t position);
    // Queues the partly filled block; later writes are refused.
    void FinishWriting();

    std::uint64_t GetBlocksAllocated();

protected:
    ~RingBufferMemoryFileData() override;

private:
    std::uint8_t* AcquireBlock();
    void QueueCurrentBlock(std::uint64_t bytes);
    void PublishBytes(bool newBlock, std::uint64_t bytes);

    MemoryLabel m_Label;
    std::uint64_t m_BlocksAllocated GUARDED_BY(m_FreeLock) = 0;
    std::uint64_t m_BlockLimit GUARDED_BY(m_FreeLock) = kDefaultBlockLimit;
    // Writer's own state.
    std::uint64_t m_WriteOffset = 0;
    std::uint8_t* m_CurrentBlock = nullptr;

    std::atomic<std::uint64_t> m_ReadBase{0};
    std::atomic<std::uint64_t> m_QueuedBytes{0};
    dynamic_array<std::uint8_t*> m_Queue GUARDED_BY(m_QueueLock);
    Mutex m_QueueLock;

    dynamic_array<std::uint8_t*> m_FreeBlocks GUARDED_BY(m_FreeLock);
    Mutex m_FreeLock;

    bool m_PartialVisible = false;
    std::atomic<bool> m_GrowUnlimited{true};
    std::atomic<bool> m_WritingFinished{false};
    std::atomic<bool> m_FreeWaitsOffForGood{false};
    std::atomic<bool> m_FreeWaitsOff{false};
    Semaphore m_FreeBlockSemaphore;
    std::atomic<bool> m_DataWaitsOffForGood{false};
    std::atomic<bool> m_DataWaitsOff{false};
    Semaphore m_DataSemaphore;
};
