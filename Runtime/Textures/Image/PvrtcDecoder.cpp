// PVRTC at 2 and 4 bits per pixel, after the published decompression: two
// low-resolution colour images upscaled bilinearly between the four blocks
// around each pixel, blended per pixel by the block's modulation data.
// Blocks are stored in Morton order on a grid whose sides are powers of two.

#include "Runtime/Textures/Image/TextureDecompressionInternal.h"

#include <algorithm>
#include <cstring>

namespace
{
struct Colour
{
    int r, g, b, a;  // 5-bit colour channels, 4-bit alpha
};

struct Block
{
    std::uint32_t modulation;
    std::uint32_t colour;
};

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

int Replicate(int value, int bits, int toBits) { return (value << (toBits - bits)) | (value >> (2 * bits - toBits)); }

// Colour A: bits 1-15 of the colour word (bit 15 the opaque flag); colour B:
// bits 16-31 (bit 31 the opaque flag). Missing low bits are replicated.
Colour UnpackColourA(std::uint32_t word)
{
    if ((word & 0x8000) != 0)
        return {static_cast<int>((word >> 10) & 31), static_cast<int>((word >> 5) & 31),
                Replicate(static_cast<int>((word >> 1) & 15), 4, 5), 15};
    return {Replicate(static_cast<int>((word >> 8) & 15), 4, 5), Replicate(static_cast<int>((word >> 4) & 15), 4, 5),
            Replicate(static_cast<int>((word >> 1) & 7), 3, 5), Replicate(static_cast<int>((word >> 12) & 7), 3, 4)};
}

Colour UnpackColourB(std::uint32_t word)
{
    if ((word & 0x80000000u) != 0)
        return {static_cast<int>((word >> 26) & 31), static_cast<int>((word >> 21) & 31),
                static_cast<int>((word >> 16) & 31), 15};
    return {Replicate(static_cast<int>((word >> 24) & 15), 4, 5), Replicate(static_cast<int>((word >> 20) & 15), 4, 5),
            Replicate(static_cast<int>((word >> 16) & 15), 4, 5), Replicate(static_cast<int>((word >> 28) & 7), 3, 4)};
}

// y bits land on the even bits, x bits on the odd ones, up to the smaller
// side; the larger coordinate's remaining bits follow above.
std::uint32_t TwiddleBlockIndex(std::uint32_t xSize, std::uint32_t ySize, std::uint32_t x, std::uint32_t y)
{
    std::uint32_t minSide = xSize;
    std::uint32_t rest = y;
    if (ySize < xSize)
    {
        minSide = ySize;
        rest = x;
    }
    std::uint32_t twiddled = 0;
    int shift = 0;
    for (std::uint32_t bit = 1; bit < minSide; bit <<= 1, ++shift)
    {
        if ((y & bit) != 0)
            twiddled |= 1u << (2 * shift);
        if ((x & bit) != 0)
            twiddled |= 1u << (2 * shift + 1);
    }
    return twiddled | ((rest >> shift) << (2 * shift));
}

class PvrtcImage
{
public:
    PvrtcImage(bool twoBpp, int width, int height, const std::uint8_t* source, std::size_t sourceSize)
        : m_TwoBpp(twoBpp),
          m_BlockWidth(twoBpp ? 8 : 4),
          m_BlocksX(std::max(width / (twoBpp ? 8 : 4), 2)),
          m_BlocksY(std::max(height / 4, 2)),
          m_Source(source),
          m_SourceSize(sourceSize)
    {
    }

    int BlockWidth() const { return m_BlockWidth; }

    bool HasBlock(int bx, int by) const { return Offset(bx, by) + 8 <= m_SourceSize; }

    // Missing blocks read as zero words.
    Block GetBlock(int bx, int by) const
    {
        Block block = {0, 0};
        const std::uint64_t offset = Offset(bx, by);
        if (offset + 8 <= m_SourceSize)
        {
            std::memcpy(&block.modulation, m_Source + offset, 4);
            std::memcpy(&block.colour, m_Source + offset + 4, 4);
        }
        return block;
    }

    int WrapX(int bx) const { return bx & (m_BlocksX - 1); }
    int WrapY(int by) const { return by & (m_BlocksY - 1); }

    // Modulation weight (eighths) of a pixel anywhere on the wrapped image,
    // and whether its block punches through (4 bpp, index 2 in a flagged block).
    int Weight(int x, int y, bool* transparent = nullptr) const
    {
        const int imageWidth = m_BlocksX * m_BlockWidth;
        const int imageHeight = m_BlocksY * 4;
        x = ((x % imageWidth) + imageWidth) % imageWidth;
        y = ((y % imageHeight) + imageHeight) % imageHeight;
        const Block block = GetBlock(x / m_BlockWidth, y / 4);
        const int u = x % m_BlockWidth;
        const int v = y % 4;
        const bool modeFlag = (block.colour & 1) != 0;
        static constexpr int kWeights[4] = {0, 3, 5, 8};
        static constexpr int kPunchWeights[4] = {0, 4, 4, 8};
        if (!m_TwoBpp)
        {
            const int index = static_cast<int>((block.modulation >> (2 * (v * 4 + u))) & 3);
            if (transparent != nullptr)
                *transparent = modeFlag && index == 2;
            return modeFlag ? kPunchWeights[index] : kWeights[index];
        }
        if (!modeFlag)
            return ((block.modulation >> (v * 8 + u)) & 1) != 0 ? 8 : 0;
        if (((u + v) & 1) == 0)
        {
            // The pixels of even parity hold 2 bits each, in order.
            const int slot = (v * 8 + u) / 2;
            return kWeights[(block.modulation >> (2 * slot)) & 3];
        }
        const int sum = Weight(x, y - 1) + Weight(x, y + 1) + Weight(x - 1, y) + Weight(x + 1, y);
        return (sum + 2) / 4;
    }

private:
    std::uint64_t Offset(int bx, int by) const
    {
        return std::uint64_t(TwiddleBlockIndex(static_cast<std::uint32_t>(m_BlocksX), static_cast<std::uint32_t>(m_BlocksY),
                                               static_cast<std::uint32_t>(bx), static_cast<std::uint32_t>(by))) * 8;
    }

    bool m_TwoBpp;
    int m_BlockWidth;
    int m_BlocksX;
    int m_BlocksY;
    const std::uint8_t* m_Source;
    std::size_t m_SourceSize;
};

// Floor division for the half-block shift at the image's low edges.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

bool DecompressPVRTC(bool twoBitsPerPixel, int width, int height, const std::uint8_t* source, std::size_t sourceSize,
                     int destinationWidth, int destinationHeight, std::uint8_t* destination)
{
    // The neighbour wrap masks block coordinates with the grid size minus 1.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        return false;
    const PvrtcImage image(twoBitsPerPixel, width, height, source, sourceSize);
    const int blockWidth = image.BlockWidth();
    const int halfBlock = blockWidth / 2;
    const int columns = std::min(width, destinationWidth);
    const int rows = std::min(height, destinationHeight);
    const std::int64_t pitch = std::int64_t(destinationWidth) * 4;

    // The colours of the current 2x2 block neighbourhood, refetched only when
    // a pixel moves into another one.
    int cachedX = -1, cachedY = -1;
    Colour colourA[4] = {};
    Colour colourB[4] = {};
    for (int y = 0; y < rows; ++y)
    {
        const int py = y - 2;
        const int by = FloorDiv(py, 4);
        const int v = py - by * 4;
        for (int x = 0; x < columns; ++x)
        {
            std::uint8_t* out = destination + y * pitch + std::int64_t(x) * 4;
            if (!image.HasBlock(x / blockWidth, y / 4))
            {
                std::memset(out, 0, 4);
                continue;
            }
            const int px = x - halfBlock;
            const int bx = FloorDiv(px, blockWidth);
            const int u = px - bx * blockWidth;
            const int wbx = image.WrapX(bx), wby = image.WrapY(by);
            if (wbx != cachedX || wby != cachedY)
            {
                const Block blocks[4] = {image.GetBlock(wbx, wby), image.GetBlock(image.WrapX(bx + 1), wby),
                                         image.GetBlock(wbx, image.WrapY(by + 1)),
                                         image.GetBlock(image.WrapX(bx + 1), image.WrapY(by + 1))};
                for (int i = 0; i < 4; ++i)
                {
                    colourA[i] = UnpackColourA(blocks[i].colour);
                    colourB[i] = UnpackColourB(blocks[i].colour);
                }
                cachedX = wbx;
                cachedY = wby;
            }
            // Bilinear weights sum to 16 (4 bpp) or 32 (2 bpp); both end at
            // 16 times the channel value.
            const int w00 = (blockWidth - u) * (4 - v), w10 = u * (4 - v), w01 = (blockWidth - u) * v, w11 = u * v;
            const int shift = twoBitsPerPixel ? 1 : 0;
            auto mix = [&](const Colour (&c)[4], int Colour::*channel) {
                return (c[0].*channel * w00 + c[1].*channel * w10 + c[2].*channel * w01 + c[3].*channel * w11) >> shift;
            };
            bool transparent = false;
            const int weight = image.Weight(x, y, &transparent);
            int Colour::*const channels[4] = {&Colour::r, &Colour::g, &Colour::b, &Colour::a};
            for (int c = 0; c < 4; ++c)
            {
                const int a = mix(colourA, channels[c]);
                const int b = mix(colourB, channels[c]);
                // 5.4 fixed colour (4.4 alpha) to 8 bits by replication.
                const int a8 = c < 3 ? (a >> 1) + (a >> 6) : a + (a >> 4);
                const int b8 = c < 3 ? (b >> 1) + (b >> 6) : b + (b >> 4);
                out[c] = static_cast<std::uint8_t>((a8 * (8 - weight) + b8 * weight) >> 3);
            }
            if (transparent)
                out[3] = 0;
        }
    }
    return true;
}
