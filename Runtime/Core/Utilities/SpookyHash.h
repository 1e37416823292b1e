#pragma once
// SpookyHash V2, 128-bit: keys culling, global-illumination and hardware
// statistics data. Any thread; no state. Reads the message as little-endian
// 64-bit words whatever its alignment.

#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    // hash1 and hash2 are the seeds on entry and the two halves of the result
    // on return. Messages shorter than 192 bytes take the short path.
    static void Hash128(const void* message, std::size_t length, std::uint64_t* hash1, std::uint64_t* hash2);

    static std::uint64_t Hash64(const void* message, std::size_t length, std::uint64_t seed)
    {
        std::uint64_t hash1 = seed;
        std::uint64_t hash2 = seed;
        Hash128(message, length, &hash1, &hash2);
        return hash1;
    }

private:
    static void Short(const void* message, std::size_t length, std::uint64_t* hash1, std::uint64_t* hash2);
};
