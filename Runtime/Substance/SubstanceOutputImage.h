#pragma once
// SubstanceOutputImage: one computed output as the kit delivers it (and as
// the output cache stores it after the pointer). The pixels come from the
// service's allocator; whoever holds the record frees them.

#include <cstdint>

struct SubstanceOutputImage
{
    std::uint8_t* pixels = nullptr;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // Kit pixel format: 0 raw RGBA8; 1, 7, 11 and 17 compressed.
    std::uint8_t format = 0;
    std::uint8_t passThrough = 0;
    // 0 means the full chain.
    std::uint8_t mipCount = 0;
};

// Kit output formats.
constexpr std::uint8_t kSubstanceKitFormatRaw = 0;
