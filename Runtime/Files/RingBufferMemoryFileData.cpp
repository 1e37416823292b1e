/*
 * Streams bytes from a writer to a reader through equal-sized blocks that are reused. Write fills
 * the current block and queues it, Read copies out of the queue, and DiscardBefore returns blocks
 * wholly behind a position to the free list, where AcquireBlock finds them again. At the block
 * limit Write waits for a returned block; Read waits for data until FinishWriting or until waiting
 * is switched off. Queue and free list have a lock each, while m_CurrentBlock and m_WriteOffset
 * have none and belong to the writing thread.
 */
#include "Runtime/Files/RingBufferMemoryFileData.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::size_t kReservedBlockEntries = 4;
}

RingBufferMemoryFileData::RingBufferMemoryFileData(MemoryLabel label)
    : m_Label(label), m_Queue(label), m_FreeBlocks(label)
{
    {
        Mutex::AutoLock lock(m_QueueLock);
        m_Queue.reserve(kReservedBlockEntries);
    }
    {
        Mutex::AutoLock lock(m_FreeLock);
        m_FreeBlocks.reserve(kReservedBlockEntries);
    }
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    // The for-good flags keep a later SetWaitingEnabled(true) from turning waits on again. Each
    // flag is set before its signal, so a thread that wakes finds waiting off and does not sleep
    // again.
    m_FreeWaitsOffForGood = true;
    m_FreeWaitsOff = true;
    m_FreeBlockSemaphore.Signal();
    m_DataWaitsOffForGood = true;
    m_DataWaitsOff = true;
    m_DataSemaphore.Signal();

    // A visible partial block is freed with the queue.
    if (!m_PartialVisible)
        LabelledFree(m_CurrentBlock, m_Label);
    {
        Mutex::AutoLock lock(m_QueueLock);
        for (std::uint8_t* block : m_Queue)
            LabelledFree(block, m_Label);
        m_Queue.clear();
    }
    {
        Mutex::AutoLock lock(m_FreeLock);
        for (std::uint8_t* block : m_FreeBlocks)
            LabelledFree(block, m_Label);
        m_FreeBlocks.clear();
    }
}

std::uint8_t* RingBufferMemoryFileData::AcquireBlock()
{
    m_FreeLock.Lock();
    for (;;)
    {
        if (!m_FreeBlocks.empty())
        {
            std::uint8_t* block = m_FreeBlocks.back();
            m_FreeBlocks.pop_back();
            m_FreeLock.Unlock();
            return block;
        }
        if (m_GrowUnlimited || m_BlocksAllocated < m_BlockLimit)
        {
            // Counted under the lock, before the allocation that runs outside it, so two callers
            // cannot both take the last place below the limit.
            ++m_BlocksAllocated;
            m_FreeLock.Unlock();
            return static_cast<std::uint8_t*>(
                LabelledAlloc(kBlockSize, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        }
        if (m_FreeWaitsOff)
        {
            m_FreeLock.Unlock();
            return nullptr;
        }
        // The lock must be free during the wait, because DiscardBefore needs it to return a block.
        // After waking, every condition is checked afresh.
        m_FreeLock.Unlock();
        m_FreeBlockSemaphore.WaitForSignal();
        m_FreeLock.Lock();
    }
}

// The byte count is below the block size only for the last block, queued by FinishWriting. Read
// relies on this when it divides a position by the block size to find the index.
void RingBufferMemoryFileData::QueueCurrentBlock(std::uint64_t bytes)
{
    {
        Mutex::AutoLock lock(m_QueueLock);
        m_Queue.push_back(m_CurrentBlock);
        m_QueuedBytes += bytes;
    }
    m_CurrentBlock = nullptr;
    m_WriteOffset = 0;
    if (!m_DataWaitsOff)
        m_DataSemaphore.Signal();
}

void RingBufferMemoryFileData::PublishBytes(bool newBlock, std::uint64_t bytes)
{
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (newBlock)
            m_Queue.push_back(m_CurrentBlock);
        m_QueuedBytes += bytes;
    }
    if (!m_DataWaitsOff)
        m_DataSemaphore.Signal();
}

// The position is ignored, as bytes are always appended. The answer falls short of size when
// AcquireBlock gives no block, and is 0 once writing is finished.
std::uint64_t RingBufferMemoryFileData::Write(std::uint64_t, std::uint64_t size, const void* source)
{
    if (m_WritingFinished || size == 0)
        return 0;
    const std::uint8_t* in = static_cast<const std::uint8_t*>(source);
    std::uint64_t done = 0;
    while (done < size)
    {
        const std::uint64_t n = std::min(kBlockSize - m_WriteOffset, size - done);
        if (m_CurrentBlock == nullptr)
        {
            m_CurrentBlock = AcquireBlock();
            if (m_CurrentBlock == nullptr)
                break;
        }
        std::memcpy(m_CurrentBlock + m_WriteOffset, in + done, std::size_t(n));
        const bool newBlock = m_WriteOffset == 0;
        m_WriteOffset += n;
        done += n;
        // Without partial visibility the reader sees bytes only when their block is full or
        // writing is finished: if blocks held 100 bytes, a first write of 250 would show 200 and
        // hold back 50.
        if (m_PartialVisible)
        {
            // The block sits in the queue from its first byte on; the reader
            // only reads below the published count, the writer only above it.
            PublishBytes(newBlock, n);
            if (m_WriteOffset == kBlockSize)
            {
                m_CurrentBlock = nullptr;
                m_WriteOffset = 0;
            }
        }
        else if (m_WriteOffset == kBlockSize)
            QueueCurrentBlock(kBlockSize);
    }
    return done;
}

std::uint64_t RingBufferMemoryFileData::Read(std::uint64_t position, std::uint64_t size, void* destination)
{
    // Bytes before the read base are gone, since their blocks were given back for reuse.
    if (size == 0 || position < m_ReadBase)
        return 0;
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    std::uint64_t done = 0;
    for (;;)
    {
        const std::uint8_t* block = nullptr;
        std::uint64_t available = 0;
        std::uint64_t offset = 0;
        // Read before the look-up: FinishWriting queues the last block before
        // it sets the flag, so a look-up after a set flag sees every byte.
        const bool finished = m_WritingFinished;
        {
            Mutex::AutoLock lock(m_QueueLock);
            // Only the reader moves the read base forward (DiscardBefore), so
            // it cannot pass the position while this read runs.
            const std::uint64_t relative = position + done - m_ReadBase;
            // If blocks held 100 bytes, with 130 queued, a read of 60 at relative position 80
            // would take 20 bytes from block 0, then 30 from block 1, and then wait for the last
            // 10.
            const std::size_t index = std::size_t(relative / kBlockSize);
            const std::uint64_t queued = m_QueuedBytes;
            if (index < m_Queue.size() && relative < queued)
            {
                block = m_Queue[index];
                available = std::min(size - done, queued - relative);
                offset = relative % kBlockSize;
            }
        }
        if (block != nullptr && available != 0)
        {
            const std::uint64_t n = std::min(available, kBlockSize - offset);
            std::memcpy(out + done, block + offset, std::size_t(n));
            done += n;
            if (done == size)
                return done;
            continue;
        }
        // Past the end of a finished stream nothing will arrive: waiting
        // would never end.
        if (m_DataWaitsOff || finished)
            return done;
        // The queue lock is not held here, because the writer needs it to publish. A signal
        // without new bytes costs just one more pass.
        m_DataSemaphore.WaitForSignal();
    }
}

// Discarded blocks still count, so a read base of 200 with 130 queued bytes gives 330. Bytes held
// back in an unqueued block do not count.
std::uint64_t RingBufferMemoryFileData::GetSize()
{
    return m_ReadBase + m_QueuedBytes;
}

// The bytes lie in separate blocks, so there is no single buffer to hand out.
bool RingBufferMemoryFileData::LockData(void** out)
{
    *out = nullptr;
    return false;
}

// A limit below the number already allocated frees nothing; it only stops further allocations.
void RingBufferMemoryFileData::SetBlockLimit(std::uint64_t count)
{
    Mutex::AutoLock lock(m_FreeLock);
    m_BlockLimit = count;
}

void RingBufferMemoryFileData::SetGrowUnlimited(bool unlimited)
{
    m_GrowUnlimited = unlimited;
}

void RingBufferMemoryFileData::SetWaitingEnabled(bool enabled)
{
    if (!enabled)
    {
        m_FreeWaitsOff = true;
        m_FreeBlockSemaphore.Signal();
        m_DataWaitsOff = true;
        m_DataSemaphore.Signal();
        return;
    }
    // Waits that were switched off for good stay off. The flag is cleared after the semaphore is
    // recreated, because the other methods leave the semaphore alone while it is set.
    if (!m_FreeWaitsOffForGood)
    {
        m_FreeBlockSemaphore.Recreate();
        m_FreeWaitsOff = false;
    }
    if (!m_DataWaitsOffForGood)
    {
        m_DataSemaphore.Recreate();
        m_DataWaitsOff = false;
    }
}

void RingBufferMemoryFileData::DiscardBefore(std::uint64_t position)
{
    // Only whole blocks are given back: if they held 100 bytes, a read base of 200 and a position
    // of 450 would free two blocks and move the base to 400.
    if (position < m_ReadBase + kBlockSize)
        return;
    // The blocks are collected here and reach the free list after the queue lock is released, so
    // the two locks are never held together.
    dynamic_array<std::uint8_t*> taken(m_Label);
    {
        Mutex::AutoLock lock(m_QueueLock);
        std::size_t count = 0;
        while (count < m_Queue.size() && position >= m_ReadBase + kBlockSize)
        {
            taken.push_back(m_Queue[count]);
            m_ReadBase += kBlockSize;
            // The last block may hold fewer bytes than its size; the minimum keeps the unsigned
            // count from wrapping below zero.
            m_QueuedBytes -= std::min<std::uint64_t>(kBlockSize, m_QueuedBytes);
            ++count;
        }
        m_Queue.erase(m_Queue.begin(), m_Queue.begin() + count);
    }
    if (taken.empty())
        return;
    {
        Mutex::AutoLock lock(m_FreeLock);
        for (std::uint8_t* block : taken)
            m_FreeBlocks.push_back(block);
    }
    if (!m_FreeWaitsOff)
        m_FreeBlockSemaphore.Signal();
}

void RingBufferMemoryFileData::FinishWriting()
{
    if (m_PartialVisible && m_CurrentBlock != nullptr)
    {
        // Already queued with every byte it holds.
    }
    else if (m_CurrentBlock != nullptr && m_WriteOffset != 0)
        QueueCurrentBlock(m_WriteOffset);
    else if (m_CurrentBlock != nullptr)
    {
        // An acquired but empty block goes back for reuse.
        Mutex::AutoLock lock(m_FreeLock);
        m_FreeBlocks.push_back(m_CurrentBlock);
    }
    m_CurrentBlock = nullptr;
    m_WriteOffset = 0;
    // Set before the signal, so a reader waiting past the end wakes, sees the flag and returns
    // what it has, even when no block was queued here.
    m_WritingFinished = true;
    if (!m_DataWaitsOff)
        m_DataSemaphore.Signal();
}

// Blocks in the free list are included, and reusing one does not raise the count.
std::uint64_t RingBufferMemoryFileData::GetBlocksAllocated()
{
    Mutex::AutoLock lock(m_FreeLock);
    return m_BlocksAllocated;
}
