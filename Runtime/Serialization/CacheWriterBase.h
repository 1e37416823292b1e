#pragma once
// CacheWriterBase: the backing store of a CachedWriter, written one
// fixed-size block at a time and strictly in order. FinishStore fixes the
// length of the store once the stream is complete.
//
// Owned by whoever owns the data; outlives every cursor bound to it. Used by
// one thread at a time.

#include <cstdint>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // The stream is finished and has the given length; true on success.
    [[nodiscard]] virtual bool FinishStore(std::uint64_t length) = 0;
    // Makes block number block writable: [*begin, *end) are its bytes.
    virtual void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) = 0;
    virtual void ReleaseBlock(std::int32_t block) = 0;
    // A multiple of 4 (see CacheReaderBase).
    virtual std::uint64_t GetBlockSize() const = 0;
    virtual const char* GetStoreName() const = 0;
    virtual std::uint64_t GetStoreLength() const = 0;
    // Contiguous backing memory; the base logs an error and returns null.
    virtual void* GetAddressOfMemory();

protected:
    CacheWriterBase() = default;
    CacheWriterBase(const CacheWriterBase&) = default;
    CacheWriterBase& operator=(const CacheWriterBase&) = default;
};
