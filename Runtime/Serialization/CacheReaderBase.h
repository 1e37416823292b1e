#pragma once
// CacheReaderBase: the backing store of a CachedReader, handed out one
// fixed-size block at a time. The cursor locks a block with AcquireBlock,
// reads it and releases it; large reads bypass the blocks through ReadRange.
//
// Owned by whoever owns the data (a serialized file, an object copy); a
// cache outlives every cursor bound to it. Used by one thread at a time.
//
// Bad input: callers range-check positions against GetStoreLength before
// they ask for bytes (CachedReader does); a cache is never asked for bytes
// outside its store.

#include <cstdint>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies size bytes at an absolute position into destination, bypassing
    // the blocks.
    virtual void ReadRange(void* destination, std::uint64_t position, std::uint64_t size) = 0;
    // Makes block number block available: [*begin, *end) are its usable
    // bytes. A block past the store gives an empty range.
    virtual void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) = 0;
    virtual void ReleaseBlock(std::int32_t block) = 0;
    // A multiple of 4, so that aligning inside a block aligns the absolute
    // position.
    virtual std::uint64_t GetBlockSize() const = 0;
    // Names the store in messages.
    virtual const char* GetStoreName() const = 0;
    virtual std::uint64_t GetStoreLength() const = 0;
    // Contiguous backing memory; the base logs an error and returns null.
    virtual void* GetAddressOfMemory();

protected:
    CacheReaderBase() = default;
    CacheReaderBase(const CacheReaderBase&) = default;
    CacheReaderBase& operator=(const CacheReaderBase&) = default;
};
