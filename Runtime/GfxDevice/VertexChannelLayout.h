#pragma once
// The vertex layout key shared by meshes, vertex formats and the device's
// vertex declarations: eight four-byte channel records in channel order.
// Layouts compare as their 32 bytes compare (unsigned, first byte first), so
// a lookup never needs more than a byte compare.

#include <cstdint>
#include <cstring>

constexpr int kShaderChannelCount = 8;

struct ChannelInfo
{
    std::uint8_t stream = 0;
    std::uint8_t offset = 0;
    std::uint8_t format = 0;
    std::uint8_t dimension = 0;  // 0: the channel is absent and the record is all zero

    bool IsValid() const { return dimension != 0; }
};

struct VertexChannelLayout
{
    ChannelInfo channels[kShaderChannelCount];
};

static_assert(sizeof(ChannelInfo) == 4 && sizeof(VertexChannelLayout) == 32, "layouts are plain 32-byte keys");

inline bool operator==(const VertexChannelLayout& a, const VertexChannelLayout& b)
{
    return std::memcmp(&a, &b, sizeof(VertexChannelLayout)) == 0;
}

inline bool operator<(const VertexChannelLayout& a, const VertexChannelLayout& b)
{
    return std::memcmp(&a, &b, sizeof(VertexChannelLayout)) < 0;
}
