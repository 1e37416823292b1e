/*
 * Keeps file contents either in a list of equally sized blocks or in one contiguous buffer. Public
 * calls take the store's lock and then work on the bytes; LockData instead returns with the lock
 * held, and UnlockData lets it go, so the two must be paired. Both stores fill gaps with zeros, so
 * that a write past the end or a larger size exposes no leftover bytes.
 */
#include "Runtime/Files/MemoryFileData.h"

#include <algorithm>
#include <cstring>

namespace
{
// Room for 64 pointers, which spans 512 KiB at the default block size; the blocks themselves are
// not allocated.
constexpr std::size_t kReservedBlockEntries = 64;
}

// ---------------------------------------------------------------------------
// MultiBlocksMemoryFileData

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, std::uint64_t blockSize)
    : m_Label(label), m_BlockSize(blockSize != 0 ? blockSize : kMemoryFileBlockSize), m_Blocks(label)
{
    Mutex::AutoLock lock(m_Lock);
    m_Blocks.reserve(kReservedBlockEntries);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    Mutex::AutoLock lock(m_Lock);
    for (std::uint8_t* block : m_Blocks)
        LabelledFree(block, m_Label);
}

// Blocks past count are freed before their pointers leave the list. New entries are null, which
// readers take as zeros and Write takes as a block to allocate.
void MultiBlocksMemoryFileData::ResizeBlockList(std::size_t count)
{
    for (std::size_t i = count; i < m_Blocks.size(); ++i)
        LabelledFree(m_Blocks[i], m_Label);
    m_Blocks.resize_initialized(count, nullptr, true);
}

std::uint64_t MultiBlocksMemoryFileData::ReadLocked(std::uint64_t position, std::uint64_t size, void* destination)
{
    // This check also keeps the subtraction below from wrapping.
    if (position >= m_Size)
        return 0;
    size = std::min(size, m_Size - position);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    std::uint64_t done = 0;
    std::size_t index = std::size_t(position / m_BlockSize);
    std::uint64_t offset = position % m_BlockSize;
    while (done < size && index < m_Blocks.size())
    {
        // Only the first block can start at an offset. With 8192-byte blocks, 10 bytes at 8190
        // take 2 bytes from block 0 and 8 from the start of block 1.
        const std::uint64_t n = std::min(size - done, m_BlockSize - offset);
        if (m_Blocks[index] != nullptr)
            std::memcpy(out + done, m_Blocks[index] + offset, std::size_t(n));
        else
            std::memset(out + done, 0, std::size_t(n));
        done += n;
        offset = 0;
        ++index;
    }
    return done;
}

std::uint64_t MultiBlocksMemoryFileData::Read(std::uint64_t position, std::uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Lock);
    return ReadLocked(position, size, destination);
}

std::uint64_t MultiBlocksMemoryFileData::Write(std::uint64_t position, std::uint64_t size, const void* source)
{
    // Checked first because position + size below would otherwise wrap to a small end.
    if (size > UINT64_MAX - position)
        return 0;
    Mutex::AutoLock lock(m_Lock);
    const std::uint64_t end = position + size;
    // A write ending exactly on a block boundary gets one extra entry: end 8192 gives 2. That
    // entry stays null and costs no block.
    const std::size_t needed = std::size_t(end / m_BlockSize + 1);
    if (m_Blocks.size() < needed)
        ResizeBlockList(needed);

    const std::uint8_t* in = static_cast<const std::uint8_t*>(source);
    std::uint64_t done = 0;
    std::size_t index = std::size_t(position / m_BlockSize);
    std::uint64_t offset = position % m_BlockSize;
    while (done < size && index < m_Blocks.size())
    {
        const std::uint64_t n = std::min(size - done, m_BlockSize - offset);
        if (m_Blocks[index] == nullptr)
        {
            std::uint8_t* block = static_cast<std::uint8_t*>(
                LabelledAlloc(m_BlockSize, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            // The parts of a fresh block this write does not cover read as
            // zeros, like a block never written.
            std::memset(block, 0, std::size_t(offset));
            std::memset(block + offset + n, 0, std::size_t(m_BlockSize - offset - n));
            m_Blocks[index] = block;
        }
        std::memcpy(m_Blocks[index] + offset, in + done, std::size_t(n));
        done += n;
        offset = 0;
        ++index;
    }
    m_Size = std::max(m_Size, position + done);
    return done;
}

void MultiBlocksMemoryFileData::SetSize(std::uint64_t size)
{
    Mutex::AutoLock lock(m_Lock);
    // Rounds up: 8192 bytes need 1 block, 8193 need 2, and 0 need none.
    const std::size_t count = std::size_t(size / m_BlockSize + (size % m_BlockSize != 0 ? 1 : 0));
    ResizeBlockList(count);
    // Bytes cut off inside the last kept block must not come back when the
    // file grows again.
    if (size < m_Size && size % m_BlockSize != 0 && m_Blocks[count - 1] != nullptr)
    {
        // Shrinking from 20000 to 10000 keeps 2 blocks and clears bytes 1808 to 8191 of the
        // second. The remainder is not zero here, so count is at least 1 and the index is valid.
        const std::uint64_t keep = size % m_BlockSize;
        std::memset(m_Blocks[count - 1] + keep, 0, std::size_t(m_BlockSize - keep));
    }
    m_Size = size;
}

std::uint64_t MultiBlocksMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Size;
}

// The lock is taken on each path, including the empty one that hands out null, so UnlockData must
// follow even then. Contents that fit in one block are handed out in place. Larger contents are
// gathered into a temporary copy, and changes made to that copy do not reach the store.
bool MultiBlocksMemoryFileData::LockData(void** out) NO_THREAD_SAFETY_ANALYSIS
{
    m_Lock.Lock();
    if (m_Size == 0)
    {
        *out = nullptr;
        return true;
    }
    if (m_Size > m_BlockSize)
    {
        void* buffer = LabelledAlloc(m_Size, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
        // Calls the locked form because this thread already holds the lock.
        ReadLocked(0, m_Size, buffer);
        *out = buffer;
        return true;
    }
    // A store sized without writing has no first block yet.
    if (m_Blocks[0] == nullptr)
    {
        m_Blocks[0] = static_cast<std::uint8_t*>(
            LabelledAlloc(m_BlockSize, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        std::memset(m_Blocks[0], 0, std::size_t(m_BlockSize));
    }
    *out = m_Blocks[0];
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* data) NO_THREAD_SAFETY_ANALYSIS
{
    // A pointer other than the first block is the temporary copy from LockData and is freed here.
    // The block list cannot have changed in between, since the lock was held throughout.
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        LabelledFree(data, m_Label);
    m_Lock.Unlock();
}

std::size_t MultiBlocksMemoryFileData::GetBlockCount()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Blocks.size();
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(std::size_t index)
{
    Mutex::AutoLock lock(m_Lock);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

// ---------------------------------------------------------------------------
// SingleBlockMemoryFileData

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* bytes, std::uint64_t size,
                                                     bool takeOwnership)
    : m_Label(label)
{
    Mutex::AutoLock lock(m_Lock);
    // The caller's buffer counts as full from the start, while the reserved one below has capacity
    // but size 0, so nothing can be read from it before a write or SetSize.
    if (bytes != nullptr && size != 0)
    {
        m_Data = static_cast<std::uint8_t*>(bytes);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size != 0)
    {
        m_Data = static_cast<std::uint8_t*>(LabelledAlloc(size, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        m_Capacity = size;
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    Mutex::AutoLock lock(m_Lock);
    // A borrowed buffer stays with the caller.
    if (m_Owned)
        LabelledFree(m_Data, m_Label);
}

// Moves the contents to a new owned buffer. The old one is freed only if it was owned, so a
// borrowed buffer is left to its caller. Bytes past the old size are not set here; Write and
// SetSize clear the ones they expose.
void SingleBlockMemoryFileData::GrowCapacity(std::uint64_t capacity)
{
    std::uint8_t* data =
        static_cast<std::uint8_t*>(LabelledAlloc(capacity, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (m_Size != 0)
        std::memcpy(data, m_Data, std::size_t(std::min(m_Size, m_Capacity)));
    if (m_Owned)
        LabelledFree(m_Data, m_Label);
    m_Data = data;
    m_Capacity = capacity;
    m_Owned = true;
}

std::uint64_t SingleBlockMemoryFileData::Read(std::uint64_t position, std::uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Lock);
    if (position >= m_Size)
        return 0;
    size = std::min(size, m_Size - position);
    if (size != 0)
        std::memcpy(destination, m_Data + position, std::size_t(size));
    return size;
}

std::uint64_t SingleBlockMemoryFileData::Write(std::uint64_t position, std::uint64_t size, const void* source)
{
    // Unlike in the multi-block store, an empty write does not extend the size.
    if (size == 0 || size > UINT64_MAX - position)
        return 0;
    Mutex::AutoLock lock(m_Lock);
    // With a borrowed capacity of 100, a write of 20 bytes at 90 stores 10, and one at 100 stores
    // none. After this cut a borrowed buffer cannot reach the growth below.
    if (!m_Owned && position + size > m_Capacity)
    {
        if (position >= m_Capacity)
            return 0;
        size = m_Capacity - position;
    }
    const std::uint64_t end = position + size;
    if (m_Capacity < end)
    {
        // Bytes between the old size and the write stay defined.
        const std::uint64_t oldSize = m_Size;
        // Doubling keeps a run of small appends from copying each time: capacity 100 and a write
        // ending at 105 give 200. Above half the 64-bit range doubling would overflow, so the
        // exact end is used.
        GrowCapacity(std::max(end, m_Capacity > UINT64_MAX / 2 ? end : m_Capacity * 2));
        if (position > oldSize)
            std::memset(m_Data + oldSize, 0, std::size_t(position - oldSize));
    }
    else if (position > m_Size)
    {
        // An earlier shrink can leave old bytes between the size and the capacity; they are
        // cleared before the size moves past them.
        std::memset(m_Data + m_Size, 0, std::size_t(position - m_Size));
    }
    if (m_Size < end)
        m_Size = end;
    std::memcpy(m_Data + position, source, std::size_t(size));
    return size;
}

void SingleBlockMemoryFileData::SetSize(std::uint64_t size)
{
    Mutex::AutoLock lock(m_Lock);
    // Grows to the exact size, without the doubling Write uses. Shrinking keeps the buffer and its
    // capacity.
    if (m_Capacity < size)
        GrowCapacity(size);
    if (size > m_Size)
        std::memset(m_Data + m_Size, 0, std::size_t(size - m_Size));
    m_Size = size;
}

std::uint64_t SingleBlockMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Size;
}

bool SingleBlockMemoryFileData::OwnsData()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Owned;
}

bool SingleBlockMemoryFileData::LockData(void** out) NO_THREAD_SAFETY_ANALYSIS
{
    // The pointer is the live buffer, not a copy, so changes through it are changes to the file.
    // Holding the lock keeps GrowCapacity from replacing the buffer meanwhile.
    m_Lock.Lock();
    *out = m_Size != 0 ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*) NO_THREAD_SAFETY_ANALYSIS
{
    m_Lock.Unlock();
}
