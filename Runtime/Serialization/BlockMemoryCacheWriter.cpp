/*
 * Keeps a written stream in fixed-size heap blocks that are added on demand as the cursor asks for
 * higher block numbers. FinishStore records the length and frees the surplus blocks.
 */
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (std::uint8_t* block : m_Blocks)
        LabelledFree(block, m_Label);
}

void BlockMemoryCacheWriter::AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end)
{
    // Fills every gap up to the requested number. Growing the pointer array does not move the
    // blocks themselves, so addresses handed out earlier stay valid.
    while (m_Blocks.size() < std::size_t(block) + 1)
    {
        void* memory = LabelledAlloc(kBlockSize, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            ContainerAllocationFailed();
        m_Blocks.push_back(static_cast<std::uint8_t*>(memory));
    }
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

void BlockMemoryCacheWriter::ReleaseBlock(std::int32_t block)
{
    (void)block;
    // Only the lock count changes; the block keeps its bytes.
    --m_LockCount;
}

bool BlockMemoryCacheWriter::FinishStore(std::uint64_t length)
{
    m_WrittenLength = length;
    const std::size_t keep = std::size_t(length / kBlockSize) + 1;
    while (m_Blocks.size() > keep)
    {
        LabelledFree(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    return true;
}
