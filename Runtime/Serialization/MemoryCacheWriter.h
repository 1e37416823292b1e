#pragma once
// MemoryCacheWriter: writes a stream into a byte array in 256-byte blocks.
// While writing, the array's size is the high-water mark of the blocks
// handed out (a multiple of 256) and grows geometrically; FinishStore sets
// it to the exact written length and trims an owned buffer to it. The array
// is not owned.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/CacheWriterBase.h"

class MemoryCacheWriter final : public CacheWriterBase
{
public:
    static constexpr std::uint64_t kBlockSize = 256;

    explicit MemoryCacheWriter(dynamic_array<std::uint8_t>& data) : m_Data(data) {}

    [[nodiscard]] bool FinishStore(std::uint64_t length) override;
    void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void ReleaseBlock(std::int32_t block) override;
    std::uint64_t GetBlockSize() const override { return kBlockSize; }
    const char* GetStoreName() const override { return "MemoryStream"; }
    std::uint64_t GetStoreLength() const override { return m_Data.size(); }

    std::int32_t GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<std::uint8_t>& m_Data;
    std::int32_t m_LockCount = 0;
};
