#pragma once
// MemoryCacherReadBlocks: reads back a chain of separately allocated blocks,
// typically those of a BlockMemoryCacheWriter (cloning passes its blocks,
// its written length and 256). Neither the block array nor the blocks are
// owned.
//
// Bad input: blocks at or past the total length are empty (never null).

#include "Runtime/Serialization/CacheReaderBase.h"

class MemoryCacherReadBlocks final : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(std::uint8_t* const* blocks, std::uint64_t length, std::uint64_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }

    void ReadRange(void* destination, std::uint64_t position, std::uint64_t size) override;
    void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void ReleaseBlock(std::int32_t block) override { (void)block; }
    std::uint64_t GetBlockSize() const override { return m_BlockSize; }
    const char* GetStoreName() const override { return "none"; }
    std::uint64_t GetStoreLength() const override { return m_Length; }
    void* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    std::uint8_t* const* m_Blocks;
    std::uint64_t m_Length;
    std::uint64_t m_BlockSize;
};
