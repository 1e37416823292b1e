#include "Runtime/Serialization/MemoryCacherReadBlocks.h"

#include <algorithm>
#include <cstring>

namespace
{
std::uint8_t s_EmptyBlock[4];
}

void MemoryCacherReadBlocks::AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end)
{
    const std::uint64_t start = std::uint64_t(block) * m_BlockSize;
    if (block < 0 || start >= m_Length || m_Blocks == nullptr)
    {
        *begin = s_EmptyBlock;
        *end = s_EmptyBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min(m_BlockSize, m_Length - start);
}

void MemoryCacherReadBlocks::ReadRange(void* destination, std::uint64_t position, std::uint64_t size)
{
    if (size == 0 || m_BlockSize == 0)
        return;
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    const std::uint64_t rangeEnd = position + size;
    for (std::uint64_t block = position / m_BlockSize; block <= (rangeEnd - 1) / m_BlockSize; ++block)
    {
        std::uint8_t* begin;
        std::uint8_t* end;
        AcquireBlock(static_cast<std::int32_t>(block), &begin, &end);
        const std::uint64_t blockStart = block * m_BlockSize;
        const std::uint64_t from = std::max(position, blockStart);
        const std::uint64_t to = std::min(rangeEnd, blockStart + std::uint64_t(end - begin));
        if (to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), to - from);
        ReleaseBlock(static_cast<std::int32_t>(block));
    }
}
