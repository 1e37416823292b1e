#include "Runtime/Serialization/MemoryCacheWriter.h"

#include <algorithm>

void MemoryCacheWriter::AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end)
{
    const std::uint64_t needed = (std::uint64_t(block) + 1) * kBlockSize;
    if (needed > m_Data.size())
        m_Data.resize_uninitialized(needed, true);
    *begin = m_Data.data() + std::uint64_t(block) * kBlockSize;
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

void MemoryCacheWriter::ReleaseBlock(std::int32_t block)
{
    (void)block;
    --m_LockCount;
}

bool MemoryCacheWriter::FinishStore(std::uint64_t length)
{
    m_Data.resize_uninitialized(length, false);
    if (m_Data.owns_data())
        m_Data.shrink_to_fit();
    return true;
}
