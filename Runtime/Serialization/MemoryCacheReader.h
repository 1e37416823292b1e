#pragma once
// MemoryCacheReader: reads a byte array in 256-byte blocks (copying one
// object's state into another). The array is not owned and must not change
// while a cursor reads it.
//
// Bad input: blocks past the array are empty (never null).

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/CacheReaderBase.h"

class MemoryCacheReader final : public CacheReaderBase
{
public:
    static constexpr std::uint64_t kBlockSize = 256;

    explicit MemoryCacheReader(dynamic_array<std::uint8_t>& data) : m_Data(data) {}

    void ReadRange(void* destination, std::uint64_t position, std::uint64_t size) override;
    void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void ReleaseBlock(std::int32_t block) override;
    std::uint64_t GetBlockSize() const override { return kBlockSize; }
    const char* GetStoreName() const override { return "MemoryStream"; }
    std::uint64_t GetStoreLength() const override { return m_Data.size(); }
    void* GetAddressOfMemory() override { return m_Data.data(); }

    std::int32_t GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<std::uint8_t>& m_Data;
    std::int32_t m_LockCount = 0;
};
