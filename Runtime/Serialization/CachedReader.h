#pragma once
// CachedReader: the cursor of every serialized read. It walks a byte range
// of a CacheReaderBase block by block; a value inside the locked block costs
// one comparison and a copy, values that straddle a block boundary and
// positional reads outside the block take the out-of-line slow paths.
//
// A read outside the store or outside the range given to BeginRead never
// touches memory outside a block: it logs the corruption message (once per
// failed test), sets the out-of-bounds flag and yields zero bytes from then
// on. The owner checks IsOutOfBounds after reading. Reads that stay inside
// the locked block are not range-tested.
//
// Lives inside a reading visitor; one thread. Does not own its cache.

#include "Runtime/Serialization/CacheReaderBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CachedReader
{
public:
    CachedReader() = default;
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Binds the cache and reads [position, position + size) of it.
    void BeginRead(CacheReaderBase* cache, std::uint64_t position, std::uint64_t size);
    // Range-checks the final position, unlocks the block and returns the
    // position.
    std::uint64_t EndRead();

    // Copies size bytes at the cursor; large reads bypass the blocks.
    void Read(void* destination, std::uint64_t size);

    // A fixed-size value at the cursor, in the stored byte order.
    template <class T>
    void Read(T& value)
    {
        ReadBytes<sizeof(T)>(&value);
    }

    // Size bytes at the cursor, Size known while compiling: the same cost as
    // a value of that size, for callers that hold only an address.
    template <std::size_t Size>
    void ReadBytes(void* destination)
    {
        if (m_Cursor + Size <= m_BlockEnd)
        {
            std::memcpy(destination, m_Cursor, Size);
            m_Cursor += Size;
        }
        else
        {
            ReadSlow(destination, Size);
        }
    }

    // A fixed-size value at an absolute position; afterwards the cursor stands
    // right behind it.
    template <class T>
    void ReadAt(std::uint64_t position, T& value)
    {
        const std::uint64_t blockStart = std::uint64_t(m_BlockIndex) * m_BlockSize;
        if (m_BlockIndex >= 0 && position >= blockStart &&
            position - blockStart + sizeof(T) <= std::uint64_t(m_BlockEnd - m_BlockBegin))
        {
            m_Cursor = m_BlockBegin + (position - blockStart);
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            ReadSlowAt(position, &value, sizeof(T));
        }
    }
    // size bytes at an absolute position; afterwards the cursor stands right
    // behind them.
    void ReadAt(std::uint64_t position, void* destination, std::uint64_t size);
    std::uint8_t ReadAt8(std::uint64_t position)
    {
        std::uint8_t value;
        ReadAt(position, value);
        return value;
    }
    std::uint16_t ReadAt16(std::uint64_t position)
    {
        std::uint16_t value;
        ReadAt(position, value);
        return value;
    }
    std::uint32_t ReadAt32(std::uint64_t position)
    {
        std::uint32_t value;
        ReadAt(position, value);
        return value;
    }
    std::uint64_t ReadAt64(std::uint64_t position)
    {
        std::uint64_t value;
        ReadAt(position, value);
        return value;
    }

    // Moves the cursor forward by n bytes.
    void Skip(std::uint64_t n);
    // Moves the cursor to the next multiple of 4 (0 to 3 bytes). Block sizes
    // are multiples of 4, so this aligns the absolute position.
    void Align();
    void MoveToPosition(std::uint64_t position);
    std::uint64_t GetPosition() const
    {
        return std::uint64_t(m_Cursor - m_BlockBegin) + std::uint64_t(m_BlockIndex) * m_BlockSize;
    }

    // The range check of (position, size): logs and sets the flag on failure;
    // does nothing once the flag is set.
    void CheckRange(std::uint64_t position, std::uint64_t size);
    // Range-checks size bytes from the cursor; false when they do not fit or
    // the reader already failed. Readers bound counts from the data with it.
    [[nodiscard]] bool CheckAvailable(std::uint64_t size)
    {
        CheckRange(GetPosition(), size);
        return !m_OutOfBounds;
    }

    bool IsOutOfBounds() const { return m_OutOfBounds; }
    CacheReaderBase* GetCache() const { return m_Cache; }
    std::uint64_t GetRangeStart() const { return m_RangeStart; }
    std::uint64_t GetRangeEnd() const { return m_RangeEnd; }

private:
    void LockFirstBlock();
    // A value of at most one block that may straddle a block boundary.
    void ReadSlow(void* destination, std::uint64_t size) { ReadSlowAt(GetPosition(), destination, size); }
    void ReadSlowAt(std::uint64_t position, void* destination, std::uint64_t size);
    // The cursor at an absolute position of the locked block; the position
    // may lie outside the block (the next access then takes the slow path).
    void SetCursorToPosition(std::uint64_t position);
    std::uint64_t BlockOf(std::uint64_t position) const { return m_BlockSize != 0 ? position / m_BlockSize : 0; }

    std::uint8_t* m_Cursor = nullptr;
    std::uint8_t* m_BlockBegin = nullptr;
    std::uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Cache = nullptr;
    std::int32_t m_BlockIndex = -1;
    std::uint64_t m_BlockSize = 0;
    std::uint64_t m_RangeStart = 0;
    std::uint64_t m_RangeEnd = 0;
    bool m_OutOfBounds = false;
};
