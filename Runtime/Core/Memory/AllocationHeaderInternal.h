#pragma once
// The 8-byte block header shared by the default allocator and the large
// blocks of the dynamic heap: the word right before the returned pointer holds
// size x 2 + padded-flag. When alignment leaves a gap between the start of the
// system block and the header, the gap is filled with 0xAA and its length is
// stored as 32 bits right before the header, so the system block starts at
// pointer - 8 - pad.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace AllocationHeader
{
constexpr std::size_t kHeaderSize = 8;

// Bytes to take from the system for a block of size at this alignment.
inline std::size_t SystemSize(std::size_t size, int alignment)
{
    return size + std::size_t(alignment) - 1 + kHeaderSize;
}

inline void* Write(void* systemBlock, std::size_t size, int alignment)
{
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(systemBlock);
    std::uintptr_t user = (start + kHeaderSize + std::uintptr_t(alignment) - 1) & ~(std::uintptr_t(alignment) - 1);
    std::uint32_t pad = std::uint32_t(user - start - kHeaderSize);
    char* p = reinterpret_cast<char*>(user);
    if (pad)
    {
        // The system heap returns at least 8-aligned blocks, so a gap is at
        // least 8 bytes and has room for its length.
        if (pad == 8)
        {
            // The usual case (16-byte alignment on a 16-aligned system
            // block): the gap is 4 fill bytes and the length, one
            // little-endian word.
            static_assert(std::endian::native == std::endian::little);
            const std::uint64_t gap = 0xAAAAAAAAull | (std::uint64_t(8) << 32);
            std::memcpy(systemBlock, &gap, 8);
        }
        else
        {
            std::memset(systemBlock, 0xAA, pad);
            std::memcpy(p - kHeaderSize - 4, &pad, 4);
        }
    }
    std::uint64_t header = std::uint64_t(size) * 2 + (pad ? 1 : 0);
    std::memcpy(p - kHeaderSize, &header, 8);
    return p;
}

// Write at 16-byte alignment into a block the system heap aligned to 16
// bytes, as it does: the 8-byte gap is one word, its length known.
inline void* Write16(void* systemBlock, std::size_t size)
{
    static_assert(std::endian::native == std::endian::little);
    const std::uint64_t gap = 0xAAAAAAAAull | (std::uint64_t(8) << 32);
    std::memcpy(systemBlock, &gap, 8);
    char* p = static_cast<char*>(systemBlock) + 16;
    const std::uint64_t header = std::uint64_t(size) * 2 + 1;
    std::memcpy(p - kHeaderSize, &header, 8);
    return p;
}

inline std::uint64_t ReadHeader(const void* ptr)
{
    std::uint64_t header;
    std::memcpy(&header, static_cast<const char*>(ptr) - kHeaderSize, 8);
    return header;
}

inline std::size_t GetSize(const void* ptr)
{
    return std::size_t(ReadHeader(ptr) >> 1);
}

inline std::size_t GetPad(const void* ptr)
{
    if (!(ReadHeader(ptr) & 1))
        return 0;
    std::uint32_t pad;
    std::memcpy(&pad, static_cast<const char*>(ptr) - kHeaderSize - 4, 4);
    return pad;
}

inline void* GetSystemBlock(void* ptr)
{
    return static_cast<char*>(ptr) - kHeaderSize - GetPad(ptr);
}

// GetSystemBlock with the header already read. The usual block, at 16-byte
// alignment from a 16-aligned system block, has its 8-byte gap.
inline void* SystemBlockOf(void* ptr, std::uint64_t header)
{
    char* p = static_cast<char*>(ptr) - kHeaderSize;
    if (header & 1) [[likely]]
    {
        std::uint32_t pad;
        std::memcpy(&pad, p - 4, 4);
        p -= pad;
    }
    return p;
}
}
