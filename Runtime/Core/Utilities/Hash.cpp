#include "Runtime/Core/Utilities/Hash.h"

#include <zlib.h>

std::uint32_t CRC32Update(std::uint32_t crc, const void* bytes, std::size_t n)
{
    // zlib keeps the register inverted between calls and inverts on entry and
    // exit, so handing it the complement of ours yields the complement of ours.
    return ~static_cast<std::uint32_t>(crc32_z(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(bytes), n));
}

std::uint32_t ComputeCRC32(const void* bytes, std::size_t n)
{
    return CRC32Finalize(CRC32Update(CRC32Init(), bytes, n));
}

namespace
{
constexpr std::uint32_t kMurmurM = 0x5bd1e995u;
constexpr int kMurmurR = 24;

inline void MurmurMix(std::uint32_t& h, std::uint32_t k)
{
    k *= kMurmurM;
    k ^= k >> kMurmurR;
    k *= kMurmurM;
    h *= kMurmurM;
    h ^= k;
}
} // namespace

std::uint32_t MurmurHash2A(const void* data, std::size_t length, std::uint32_t seed)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::uint32_t h = seed;
    std::size_t remaining = length;

    while (remaining >= 4)
    {
        // Little-endian whatever the host, so hashes stored in data match.
        const std::uint32_t k = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                                (std::uint32_t(p[3]) << 24);
        MurmurMix(h, k);
        p += 4;
        remaining -= 4;
    }

    std::uint32_t tail = 0;
    switch (remaining)
    {
        case 3:
            tail ^= std::uint32_t(p[2]) << 16;
            [[fallthrough]];
        case 2:
            tail ^= std::uint32_t(p[1]) << 8;
            [[fallthrough]];
        case 1:
            tail ^= std::uint32_t(p[0]);
            break;
        default:
            break;
    }
    // The tail block and the length are mixed even when the tail is empty.
    MurmurMix(h, tail);
    MurmurMix(h, static_cast<std::uint32_t>(length));

    h ^= h >> 13;
    h *= kMurmurM;
    h ^= h >> 15;
    return h;
}

std::uint32_t StringHash32(const char* text)
{
    std::uint32_t h = 2166136261u;
    if (text != nullptr)
    {
        for (const signed char* p = reinterpret_cast<const signed char*>(text); *p != 0; ++p)
        {
            // Bytes above 0x7F enter sign-extended (0xE9 as 0xFFFFFFE9): stored
            // hashes were made that way.
            h = (h ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(*p))) * 16777619u;
        }
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

std::uint32_t MurmurHash2(const void* data, std::size_t length, std::uint32_t seed)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::uint32_t h = seed ^ static_cast<std::uint32_t>(length);
    std::size_t remaining = length;
    while (remaining >= 4)
    {
        const std::uint32_t k = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                                (std::uint32_t(p[3]) << 24);
        MurmurMix(h, k);
        p += 4;
        remaining -= 4;
    }
    switch (remaining)
    {
        case 3:
            h ^= std::uint32_t(p[2]) << 16;
            [[fallthrough]];
        case 2:
            h ^= std::uint32_t(p[1]) << 8;
            [[fallthrough]];
        case 1:
            h ^= std::uint32_t(p[0]);
            h *= kMurmurM;
            break;
        default:
            break;
    }
    h ^= h >> 13;
    h *= kMurmurM;
    h ^= h >> 15;
    return h;
}
