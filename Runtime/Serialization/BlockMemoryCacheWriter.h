#pragma once
// BlockMemoryCacheWriter: writes a stream into a chain of separately
// allocated 256-byte blocks (cloning writes an object here and reads it back
// through MemoryCacherReadBlocks). Owns its blocks and frees them when
// destroyed. FinishStore keeps length / 256 + 1 blocks, so a length that is
// a multiple of 256 keeps one empty block at the end.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/CacheWriterBase.h"

class BlockMemoryCacheWriter final : public CacheWriterBase
{
public:
    static constexpr std::uint64_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    [[nodiscard]] bool FinishStore(std::uint64_t length) override;
    void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void ReleaseBlock(std::int32_t block) override;
    std::uint64_t GetBlockSize() const override { return kBlockSize; }
    const char* GetStoreName() const override { return "MemoryStream"; }
    std::uint64_t GetStoreLength() const override { return m_WrittenLength; }

    std::uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    std::size_t GetBlockCount() const { return m_Blocks.size(); }
    std::int32_t GetLockCount() const { return m_LockCount; }

private:
    std::uint64_t m_WrittenLength = 0;
    std::int32_t m_LockCount = 0;
    MemoryLabel m_Label;
    dynamic_array<std::uint8_t*> m_Blocks;
};
