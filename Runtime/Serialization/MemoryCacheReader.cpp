#include "Runtime/Serialization/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

namespace
{
// What an empty block points at when the array has no buffer: a cursor is
// never null.
std::uint8_t s_EmptyBlock[4];
}

void MemoryCacheReader::ReadRange(void* destination, std::uint64_t position, std::uint64_t size)
{
    if (size != 0)
        std::memcpy(destination, m_Data.data() + position, size);
}

void MemoryCacheReader::AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end)
{
    const std::uint64_t start = std::uint64_t(block) * kBlockSize;
    if (block >= 0 && start < m_Data.size())
    {
        *begin = m_Data.data() + start;
        *end = *begin + std::min<std::uint64_t>(kBlockSize, m_Data.size() - start);
    }
    else
    {
        *begin = m_Data.data() != nullptr ? m_Data.data() + m_Data.size() : s_EmptyBlock;
        *end = *begin;
    }
    ++m_LockCount;
}

void MemoryCacheReader::ReleaseBlock(std::int32_t block)
{
    (void)block;
    --m_LockCount;
}
