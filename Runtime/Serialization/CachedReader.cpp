/*
 * Moves a cursor over a cache of fixed-size blocks, with one block locked at a time. BeginRead
 * must come first, since the position is worked out from the locked block's number and start.
 * Reads that fit in the locked block are plain copies; the others pass through CheckRange, then
 * ReadSlowAt or, for whole blocks, the cache's ReadRange. The cursor may stand outside the locked
 * block between calls, and the next slow access locks the right one. Once the out-of-bounds flag
 * is set, the slow paths deliver zeros.
 */
#include "Runtime/Serialization/CachedReader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"

#include <algorithm>

namespace
{
// Error bits of the core registries plus the bit that marks a corrupt file.
constexpr std::uint32_t kCorruptFileLogMode = 0x8011;
}

void CachedReader::BeginRead(CacheReaderBase* cache, std::uint64_t position, std::uint64_t size)
{
    m_Cache = cache;
    m_BlockSize = cache->GetBlockSize();
    m_BlockIndex = static_cast<std::int32_t>(BlockOf(position));
    m_RangeStart = position;
    // A range that would wrap ends at the largest position instead.
    m_RangeEnd = size > ~std::uint64_t(0) - position ? ~std::uint64_t(0) : position + size;
    // Needs the block number and the range end set above, because it clips the block to the range.
    LockFirstBlock();
    MoveToPosition(position);
}

void CachedReader::LockFirstBlock()
{
    m_Cache->AcquireBlock(m_BlockIndex, &m_BlockBegin, &m_BlockEnd);
    // The first block never shows bytes past the range.
    const std::uint64_t blockStart = std::uint64_t(m_BlockIndex) * m_BlockSize;
    // With 256-byte blocks and a range from 300 to 310, block 1 starts at 256 and shows 54 bytes.
    // A read beyond them then leaves the fast path and meets the range check.
    const std::uint64_t visible = m_RangeEnd > blockStart ? m_RangeEnd - blockStart : 0;
    if (std::uint64_t(m_BlockEnd - m_BlockBegin) > visible)
        m_BlockEnd = m_BlockBegin + visible;
    m_Cursor = m_BlockBegin;
}

std::uint64_t CachedReader::EndRead()
{
    // Taken before the block number is reset, because GetPosition depends on it.
    const std::uint64_t position = GetPosition();
    CheckRange(position, 0);
    if (m_BlockIndex >= 0)
        m_Cache->ReleaseBlock(m_BlockIndex);
    m_BlockIndex = -1;
    return position;
}

void CachedReader::CheckRange(std::uint64_t position, std::uint64_t size)
{
    if (m_OutOfBounds)
        return;
    const std::uint64_t storeLength = m_Cache->GetStoreLength();
    // Subtracting instead of adding keeps a huge size from wrapping around. In a store of 100
    // bytes, position 90 with size 20 fails because 20 > 10.
    const bool pastStore = position > storeLength || size > storeLength - position;
    const bool pastRange = position > m_RangeEnd || size > m_RangeEnd - position;
    const bool beforeRange = position < m_RangeStart;
    const bool failed[] = {pastStore, pastRange, beforeRange};
    for (bool fail : failed)
    {
        if (!fail)
            continue;
        const std::string message =
            Format("The file '%s' is corrupted! Remove it and launch orvan again!\n[Position out of bounds!]",
                   m_Cache->GetStoreName());
        ReportLogEntry(message.c_str(), 0, "", 0, kCorruptFileLogMode, 0);
        m_OutOfBounds = true;
    }
}

void CachedReader::SetCursorToPosition(std::uint64_t position)
{
    // Integer arithmetic: the cursor may lie outside the block until the next
    // slow access moves it, and forming such a pointer by pointer arithmetic
    // would not be defined.
    const std::uint64_t blockStart = std::uint64_t(m_BlockIndex) * m_BlockSize;
    // For a position before the block the unsigned difference wraps, and the sum wraps back to an
    // address below m_BlockBegin.
    m_Cursor = reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(m_BlockBegin) +
                                               std::uintptr_t(position - blockStart));
}

void CachedReader::MoveToPosition(std::uint64_t position)
{
    CheckRange(position, 0);
    if (m_OutOfBounds)
        return;
    const std::int32_t block = static_cast<std::int32_t>(BlockOf(position));
    if (block != m_BlockIndex)
    {
        if (m_BlockIndex >= 0)
            m_Cache->ReleaseBlock(m_BlockIndex);
        m_BlockIndex = block;
        m_Cache->AcquireBlock(block, &m_BlockBegin, &m_BlockEnd);
    }
    SetCursorToPosition(position);
}

// Copies in two parts: what the block of position still holds, then the rest from the block of the
// end position. With 256-byte blocks, 4 bytes at 254 take 2 from block 0, move to 258 and take 2
// from the start of block 1. More than one block would leave a gap in the middle, so Read splits
// larger sizes.
void CachedReader::ReadSlowAt(std::uint64_t position, void* destination, std::uint64_t size)
{
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    CheckRange(position, size);
    if (m_OutOfBounds)
    {
        std::memset(out, 0, size);
        return;
    }
    MoveToPosition(position);
    const std::uint64_t available = m_Cursor < m_BlockEnd ? std::uint64_t(m_BlockEnd - m_Cursor) : 0;
    const std::uint64_t first = std::min(size, available);
    std::memcpy(out, m_Cursor, first);
    // A read ending exactly at the block end stops here, without locking the next block.
    if (first == size)
    {
        m_Cursor += size;
        return;
    }
    // The rest lies in the next block; bytes no block shows stay zero.
    std::memset(out + first, 0, size - first);
    MoveToPosition(position + size);
    if (m_OutOfBounds)
        return;
    const std::uint64_t blockStart = std::uint64_t(m_BlockIndex) * m_BlockSize;
    const std::uint64_t copyStart = std::max(position + first, blockStart);
    const std::uint64_t blockLength = std::uint64_t(m_BlockEnd - m_BlockBegin);
    const std::uint64_t copyEnd = std::min(position + size, blockStart + blockLength);
    if (copyEnd > copyStart)
        std::memcpy(out + (copyStart - position), m_BlockBegin + (copyStart - blockStart), copyEnd - copyStart);
}

void CachedReader::Read(void* destination, std::uint64_t size)
{
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    if (m_Cursor >= m_BlockBegin && m_Cursor <= m_BlockEnd && size <= std::uint64_t(m_BlockEnd - m_Cursor))
    {
        std::memcpy(out, m_Cursor, size);
        m_Cursor += size;
        return;
    }
    std::uint64_t position = GetPosition();
    CheckRange(position, size);
    if (m_OutOfBounds)
    {
        std::memset(out, 0, size);
        return;
    }
    if (m_BlockSize == 0)
    {
        std::memset(out, 0, size);
        return;
    }
    // Reads up to the next block boundary so that whole blocks can follow. With 256-byte blocks,
    // 1000 bytes at 300 split into 212 here, three blocks (768 bytes) through ReadRange from 512,
    // and 20 in the last loop.
    if (position % m_BlockSize != 0)
    {
        const std::uint64_t n = std::min(size, m_BlockSize * (position / m_BlockSize + 1) - position);
        ReadSlowAt(position, out, n);
        out += n;
        size -= n;
        position += n;
    }
    const std::uint64_t storeEnd = std::min(m_Cache->GetStoreLength(), position + size);
    const std::uint64_t whole = storeEnd > position ? (storeEnd - position) / m_BlockSize : 0;
    if (whole > 0)
    {
        const std::uint64_t bytes = whole * m_BlockSize;
        m_Cache->ReadRange(out, position, bytes);
        // The cursor now lies past the block; the next access takes the slow
        // path, which derives the right position from it.
        position += bytes;
        SetCursorToPosition(position);
        out += bytes;
        size -= bytes;
    }
    while (size > 0)
    {
        const std::uint64_t n = std::min(m_BlockSize, size);
        ReadSlowAt(position, out, n);
        out += n;
        size -= n;
        position += n;
    }
}

void CachedReader::ReadAt(std::uint64_t position, void* destination, std::uint64_t size)
{
    // Checked before moving, so a failing read leaves the cursor where it was.
    CheckRange(position, size);
    if (m_OutOfBounds)
    {
        std::memset(destination, 0, size);
        return;
    }
    MoveToPosition(position);
    Read(destination, size);
}

void CachedReader::Skip(std::uint64_t n)
{
    const std::uint64_t position = GetPosition() + n;
    SetCursorToPosition(position);
    // Standing exactly at the block end is allowed. From 250 in a 256-byte block, skipping 6 keeps
    // the lock, while skipping 7 moves to the next block.
    if (m_Cursor > m_BlockEnd || m_Cursor < m_BlockBegin)
        MoveToPosition(position);
}

void CachedReader::Align()
{
    // Offset 5 becomes 8 and offset 8 stays. In a clipped block the result may pass m_BlockEnd, so
    // the next read takes the checked path.
    const std::uint64_t offset = std::uint64_t(m_Cursor - m_BlockBegin);
    m_Cursor = reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(m_BlockBegin) +
                                               std::uintptr_t((offset + 3) & ~std::uint64_t(3)));
}
