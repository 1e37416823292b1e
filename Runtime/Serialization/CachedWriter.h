#pragma once
// CachedWriter: the cursor of every serialized write. It fills a
// CacheWriterBase block by block, strictly in order; a value that fits
// before the end of the locked block costs one comparison and a copy.
//
// The fast path needs the value to end strictly before the block end, so a
// write that ends exactly at the block end moves to the next block at once
// and the cursor never rests at the end of a block.
//
// Lives inside a writing visitor; one thread. Does not own its cache.

#include "Runtime/Serialization/CacheWriterBase.h"

#include <cstdint>
#include <cstring>

class CachedWriter
{
public:
    CachedWriter() = default;
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    void BeginWrite(CacheWriterBase* cache);
    // Unlocks the last block and fixes the store's length; the cache's answer.
    [[nodiscard]] bool FinishWrite();

    void Write(const void* source, std::uint64_t size);
    template <class T>
    void Write(const T& value)
    {
        if (m_Cursor + sizeof(T) < m_BlockEnd)
        {
            std::memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            WriteSlow(&value, sizeof(T));
        }
    }
    // Writes zero bytes until the position is a multiple of 4.
    void Align();
    std::uint64_t GetPosition() const
    {
        return std::uint64_t(m_Cursor - m_BlockBegin) + std::uint64_t(m_BlockIndex) * m_Cache->GetBlockSize();
    }
    CacheWriterBase* GetCache() const { return m_Cache; }

private:
    // A value of at most one block that may straddle a block boundary.
    void WriteSlow(const void* source, std::uint64_t size);
    // Moves to the block of position when it is this block or the next one.
    void AdvanceBlock(std::uint64_t position);

    std::uint8_t* m_Cursor = nullptr;
    std::uint8_t* m_BlockBegin = nullptr;
    std::uint8_t* m_BlockEnd = nullptr;
    std::int32_t m_BlockIndex = 0;
    CacheWriterBase* m_Cache = nullptr;
};
