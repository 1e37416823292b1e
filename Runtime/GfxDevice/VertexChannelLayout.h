#pragma once
// The vertex layout of a draw: for each of the eight vertex channels where it
// lives (stream, byte offset in a vertex of that stream) and what it holds
// (component format, dimension). Channel numbers: 0 position, 1 normal,
// 2 colour, 3 to 6 texture coordinates 0 to 3, 7 tangent. A channel with
// dimension 0 is absent and its whole record is zero.
//
// The 32 bytes of a layout are the key under which vertex declarations and
// mesh vertex formats are cached; layouts order as their bytes compare
// unsigned, first byte first. Plain value type, any thread.

#include <cstdint>
#include <cstring>

constexpr int kVertexChannelCount = 8;

// Component formats of a channel.
constexpr std::uint8_t kVertexFormatFloat = 0;
constexpr std::uint8_t kVertexFormatFloat16 = 1;
constexpr std::uint8_t kVertexFormatColor = 2;
constexpr std::uint8_t kVertexFormatByte = 3;
constexpr std::uint8_t kVertexFormatUInt32 = 4;

struct ChannelInfo
{
    std::uint8_t stream = 0;
    std::uint8_t offset = 0;
    std::uint8_t format = 0;
    std::uint8_t dimension = 0;

    bool IsValid() const { return dimension != 0; }
};

struct VertexChannelLayout
{
    ChannelInfo channels[kVertexChannelCount];
};

static_assert(sizeof(ChannelInfo) == 4, "one byte per field");
static_assert(sizeof(VertexChannelLayout) == 32, "the layout is its 32 key bytes");

inline bool operator==(const VertexChannelLayout& a, const VertexChannelLayout& b)
{
    return std::memcmp(&a, &b, sizeof(VertexChannelLayout)) == 0;
}

// Byte-wise order (memcmp compares as unsigned bytes).
struct VertexChannelLayoutLess
{
    bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
    {
        return std::memcmp(&a, &b, sizeof(VertexChannelLayout)) < 0;
    }
};
