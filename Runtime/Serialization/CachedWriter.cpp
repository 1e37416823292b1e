/*
 * Writes a stream into a cache from position 0, holding one block locked at a time. Write copies
 * directly while the value ends before the block end; otherwise WriteSlow splits it and
 * AdvanceBlock swaps the lock to the next block. FinishWrite ends the stream by releasing the last
 * block and passing the final position to the cache as its length.
 */
#include "Runtime/Serialization/CachedWriter.h"

#include <algorithm>

void CachedWriter::BeginWrite(CacheWriterBase* cache)
{
    m_Cache = cache;
    m_BlockIndex = 0;
    m_Cache->AcquireBlock(0, &m_BlockBegin, &m_BlockEnd);
    m_Cursor = m_BlockBegin;
}

bool CachedWriter::FinishWrite()
{
    const std::uint64_t length = GetPosition();
    m_Cache->ReleaseBlock(m_BlockIndex);
    return m_Cache->FinishStore(length);
}

void CachedWriter::Write(const void* source, std::uint64_t size)
{
    if (size < std::uint64_t(m_BlockEnd - m_Cursor))
    {
        // An empty array hands over no bytes and may hand over no pointer.
        if (size != 0)
            std::memcpy(m_Cursor, source, size);
        m_Cursor += size;
        return;
    }
    const std::uint8_t* in = static_cast<const std::uint8_t*>(source);
    const std::uint64_t blockSize = m_Cache->GetBlockSize();
    if (blockSize == 0)
        return;
    while (size > 0)
    {
        // Pieces of at most one block keep each WriteSlow call within the current block and the
        // next.
        const std::uint64_t n = std::min(size, blockSize);
        WriteSlow(in, n);
        in += n;
        size -= n;
    }
}

void CachedWriter::WriteSlow(const void* source, std::uint64_t size)
{
    if (size > m_Cache->GetBlockSize())
        return;
    const std::uint8_t* in = static_cast<const std::uint8_t*>(source);
    const std::uint64_t position = GetPosition();
    const std::uint64_t first = std::min(size, std::uint64_t(m_BlockEnd - m_Cursor));
    std::memcpy(m_Cursor, in, first);
    // The first part must be in place by now, because this may release the block. With 256-byte
    // blocks, 4 bytes at 254 leave 2 in block 0, then the cursor goes to offset 2 of block 1 and
    // the other 2 bytes fill the space before it.
    AdvanceBlock(position + size);
    // The remainder fills the next block from its start.
    if (first < size)
        std::memcpy(m_BlockBegin, in + first, std::min(size - first, std::uint64_t(m_BlockEnd - m_BlockBegin)));
}

void CachedWriter::AdvanceBlock(std::uint64_t position)
{
    const std::uint64_t blockSize = m_Cache->GetBlockSize();
    const std::uint64_t block = position / blockSize;
    if (block == std::uint64_t(m_BlockIndex) + 1)
    {
        m_Cache->ReleaseBlock(m_BlockIndex);
        m_BlockIndex = static_cast<std::int32_t>(block);
        m_Cache->AcquireBlock(m_BlockIndex, &m_BlockBegin, &m_BlockEnd);
    }
    else if (block != std::uint64_t(m_BlockIndex))
    {
        // Writes are strictly sequential; a jump cannot come from Write.
        return;
    }
    m_Cursor = m_BlockBegin + (position - block * blockSize);
}

void CachedWriter::Align()
{
    const std::uint8_t zero = 0;
    // Going through Write lets the padding cross into a new block: at offset 254 of 256, the
    // second zero locks the next block, where offset 0 ends the loop.
    while ((m_Cursor - m_BlockBegin) % 4 != 0)
        Write(zero);
}
