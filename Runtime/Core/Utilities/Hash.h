#pragma once
// The engine's small hashes. Any thread; no state.
//  - CRC-32: the standard reflected CRC-32 (polynomial 0xEDB88320), kept as a
//    running register: CRC32Finalize(CRC32Update(CRC32Init(), data, n)).
//  - MurmurHash2A: 32-bit, m = 0x5bd1e995, r = 24; names of scripts and shaders.
//  - MurmurHash2: the plain 32-bit form (length mixed into the seed, tail
//    and final avalanche); keys of the script method look-up cache.
//  - StringHash32: a 32-bit FNV-1a variant over signed bytes with a final
//    avalanche; input-axis names.

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t CRC32Init()
{
    return 0xFFFFFFFFu;
}
// Runs the table loop on the running register (no pre- or post-inversion).
std::uint32_t CRC32Update(std::uint32_t crc, const void* bytes, std::size_t n);
constexpr std::uint32_t CRC32Finalize(std::uint32_t crc)
{
    return ~crc;
}
// The finished CRC-32 of one buffer.
std::uint32_t ComputeCRC32(const void* bytes, std::size_t n);

std::uint32_t MurmurHash2A(const void* data, std::size_t length, std::uint32_t seed);
std::uint32_t MurmurHash2(const void* data, std::size_t length, std::uint32_t seed);

// h = FNV offset basis; per byte, sign-extended, h = (h ^ byte) * FNV prime;
// then a shift-add avalanche. Null is hashed as the empty text.
std::uint32_t StringHash32(const char* text);
