#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Core/Utilities/SpookyHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// The SpookyHash and MurmurHash2A vectors below were computed with an
// independent rewrite of each algorithm (written separately from the engine's
// code, in another language, from the algorithm's description).

namespace
{
// Bytes (i * 7 + 3) mod 256: every byte position differs, so a misplaced load
// or shift changes the hash.
std::vector<unsigned char> Pattern(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}
} // namespace

TEST(HashTest, CRC32StandardCheckValueAndIncrementalUpdate)
{
    const char* digits = "123456789";
    EXPECT_EQ(ComputeCRC32(digits, 9), 0xCBF43926u);
    EXPECT_EQ(ComputeCRC32("", 0), 0u);

    // Feeding the same bytes in pieces gives the same result.
    std::uint32_t crc = CRC32Init();
    crc = CRC32Update(crc, digits, 2);
    crc = CRC32Update(crc, digits + 2, 0);
    crc = CRC32Update(crc, digits + 2, 7);
    EXPECT_EQ(CRC32Finalize(crc), 0xCBF43926u);

    // The register between updates is the raw (uninverted) table state.
    EXPECT_EQ(CRC32Init(), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32Update(CRC32Init(), digits, 9), ~0xCBF43926u);
}

TEST(HashTest, StringHash32KnownValuesAndSignExtension)
{
    struct Case
    {
        const char* text;
        std::uint32_t expected;
    };
    const Case kCases[] = {
        {"", 0x5902879eu},
        {"abc", 0x02062503u},
        // 0xE9 enters the exclusive-or as 0xFFFFFFE9.
        {"\xE9", 0xf0a9d8ecu},
        {"caf\xC3\xA9", 0xb1230ec5u},
        {"Horizontal", 0xf9ffccc3u},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(StringHash32(c.text), c.expected) << c.text;
    EXPECT_EQ(StringHash32(nullptr), StringHash32(""));
}

TEST(HashTest, MurmurHash2AVectors)
{
    struct Case
    {
        const char* text;
        std::uint32_t seed;
        std::uint32_t expected;
    };
    const Case kCases[] = {
        {"", 0, 0x00000000u},
        {"a", 0, 0x0803888bu},
        {"ab", 0, 0x618515afu},
        {"abc", 0, 0x11589f67u},
        {"abcd", 0, 0x5c193c47u},  // whole block, empty tail still mixed
        {"abcde", 0x9747b28cu, 0xac0d40a0u},
        {"The quick brown fox", 0, 0xc811a7cdu},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(MurmurHash2A(c.text, std::strlen(c.text), c.seed), c.expected) << '"' << c.text << '"';

    const std::vector<unsigned char> bytes = Pattern(64);
    EXPECT_EQ(MurmurHash2A(bytes.data(), bytes.size(), 1), 0xa3304085u);
}

TEST(HashTest, SpookyHashV2VectorsCoverShortAndLongPaths)
{
    struct Case
    {
        std::size_t length;
        std::uint64_t seed1, seed2;
        std::uint64_t hash1, hash2;
    };
    const Case kCases[] = {
        // Short path: every remainder branch of the tail switch.
        {0, 0x0ull, 0x0ull, 0x232706fc6bf50919ull, 0x8b72ee65b4e851c7ull},
        {1, 0x0ull, 0x0ull, 0x4b87fa4c899cff30ull, 0x81b68b651a1176a5ull},
        {3, 0x1ull, 0x2ull, 0x111c4492fa8083e9ull, 0x9fe79c0ec7954fbcull},
        {4, 0x0ull, 0x0ull, 0xfd22a0b73e207989ull, 0x2757e5a7749819a1ull},
        {7, 0x0ull, 0x0ull, 0xa99e9412beb02c42ull, 0x688a0dbbb53289ebull},
        {8, 0x0ull, 0x0ull, 0x93fa88e896a3c5fdull, 0xd5695d769aef7819ull},
        {12, 0x0ull, 0x0ull, 0x55c0306fc907b8e3ull, 0x88580fb4eec096a4ull},
        {15, 0x5ull, 0x6ull, 0xe1ec8d59a977c958ull, 0x1a41e35d055f91afull},
        {16, 0x0ull, 0x0ull, 0x996b234d7cd0c4edull, 0x8a808f0f205dfad7ull},
        {31, 0x0ull, 0x0ull, 0xb8cc43d889b92e0cull, 0x833b8c390ccc43c5ull},
        {32, 0x0ull, 0x0ull, 0xe10b9985690e40f4ull, 0x28554cf193842d36ull},
        {47, 0x0ull, 0x0ull, 0xc3eb8b9737232ebdull, 0x0bc3957d311ec26aull},
        {100, 0x0ull, 0x0ull, 0x9c6d47f3223495a7ull, 0x0a9a967ba851da93ull},
        {191, 0x0ull, 0x0ull, 0x5a8b556721e70004ull, 0xbfbe8ba61a7acb43ull},
        // Long path from 192 bytes on, with and without a partial last block.
        {192, 0x0ull, 0x0ull, 0x4bd5231fc1b3b9cfull, 0xf70d440762d6f476ull},
        {200, 0x0123456789abcdefull, 0xfedcba9876543210ull, 0x5fcb4ccc070c3762ull, 0xf07d65820dd3de1dull},
        {300, 0x0ull, 0x0ull, 0x5fed2a2acbdfb6a4ull, 0x11142dfa3d3e2a8cull},
        {1000, 0x0ull, 0x0ull, 0x85072d3218a51b05ull, 0x2412672ca9b5bf48ull},
    };
    const std::vector<unsigned char> bytes = Pattern(1001);
    for (const Case& c : kCases)
    {
        std::uint64_t h1 = c.seed1;
        std::uint64_t h2 = c.seed2;
        SpookyHash::Hash128(bytes.data(), c.length, &h1, &h2);
        EXPECT_EQ(h1, c.hash1) << "length " << c.length;
        EXPECT_EQ(h2, c.hash2) << "length " << c.length;

        // Unaligned input gives the same result.
        h1 = c.seed1;
        h2 = c.seed2;
        std::vector<unsigned char> shifted(c.length + 1);
        std::memcpy(shifted.data() + 1, bytes.data(), c.length);
        SpookyHash::Hash128(shifted.data() + 1, c.length, &h1, &h2);
        EXPECT_EQ(h1, c.hash1) << "unaligned length " << c.length;
        EXPECT_EQ(h2, c.hash2) << "unaligned length " << c.length;
    }
}
