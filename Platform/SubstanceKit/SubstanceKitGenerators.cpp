/*
 * Fills an RGBA8 buffer with one procedural image, picked by an output's generator kind. A caller
 * gets the sides from GetOutputSize, supplies width * height * 4 bytes and calls Generate, which
 * checks the sides, resolves the operands and runs one pattern function. The pattern functions
 * rely on that check and write every byte. Float operands become bytes through ColorToByte and
 * integers through TruncateToInt, so NaN and huge values have a defined result. Nothing is kept
 * between calls.
 */
#include "Platform/SubstanceKit/SubstanceKitGenerators.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SubstanceKit
{
namespace
{
// Serves colours, numbers and images alike; image stays empty unless the operand reads an input
// that has one. The pixels are not owned.
struct ResolvedOperand
{
    std::array<float, 4> value = {};
    ImageInput image;
};

// A constant is taken as it is. For an input, the graph's default is set first and a current value
// replaces it; a UID found nowhere gives zeros.
ResolvedOperand Resolve(const Graph& graph, const Operand& operand, const InputValues& values)
{
    ResolvedOperand resolved;
    if (!operand.fromInput)
    {
        std::copy(operand.constant, operand.constant + 4, resolved.value.begin());
        return resolved;
    }
    const InputDesc* input = graph.FindInput(operand.inputUID);
    if (input != nullptr)
        std::copy(input->defaultValue, input->defaultValue + 4, resolved.value.begin());
    if (auto found = values.values.find(operand.inputUID); found != values.values.end())
        resolved.value = found->second;
    if (auto found = values.images.find(operand.inputUID); found != values.images.end())
        resolved.image = found->second;
    return resolved;
}

void PutColor(std::uint8_t* pixel, const std::array<float, 4>& color)
{
    for (int c = 0; c < 4; ++c)
        pixel[c] = ColorToByte(color[c]);
}

int CellCount(float value)
{
    return std::clamp(TruncateToInt(value), 1, 4096);
}

void Solid(const ResolvedOperand* operands, int width, int height, std::uint8_t* rgba)
{
    for (std::int64_t i = 0; i < std::int64_t(width) * height; ++i)
        PutColor(rgba + i * 4, operands[0].value);
}

void Gradient(const ResolvedOperand* operands, int width, int height, std::uint8_t* rgba)
{
    const std::array<float, 4>& a = operands[0].value;
    const std::array<float, 4>& b = operands[1].value;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Measured at the pixel's centre: width 4 gives 0.125, 0.375, 0.625 and 0.875, so
            // neither end colour is reached exactly.
            const float t = (float(x) + 0.5f) / float(width);
            std::uint8_t* pixel = rgba + (std::int64_t(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c)
                pixel[c] = ColorToByte(a[c] + (b[c] - a[c]) * t);
        }
    }
}

void Checker(const ResolvedOperand* operands, int width, int height, std::uint8_t* rgba)
{
    const std::int64_t cells = CellCount(operands[2].value[0]);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // With 2 cells over width 8, x from 0 to 3 falls in cell 0 and 4 to 7 in cell 1. An
            // odd sum of both cell numbers picks operand 1.
            const std::int64_t cx = x * cells / width;
            const std::int64_t cy = y * cells / height;
            PutColor(rgba + (std::int64_t(y) * width + x) * 4, ((cx + cy) & 1) != 0 ? operands[1].value
                                                                                     : operands[0].value);
        }
    }
}

void Noise(const ResolvedOperand* operands, int width, int height, std::uint8_t* rgba)
{
    // A negative seed wraps to a large unsigned one, which the hash takes like any other.
    const std::uint32_t seed = static_cast<std::uint32_t>(TruncateToInt(operands[0].value[0]));
    const int cells = CellCount(operands[1].value[0]);
    for (int y = 0; y < height; ++y)
    {
        const float fy = (float(y) + 0.5f) * float(cells) / float(height);
        const int iy = int(std::floor(fy));
        const float ty = fy - float(iy);
        // Eases the blend so its slope is zero at the lattice lines and cells join without
        // creases: 0.25 becomes 0.15625, 0.5 stays 0.5.
        const float sy = ty * ty * (3.0f - 2.0f * ty);
        const std::uint32_t y0 = std::uint32_t(iy % cells);
        // Wraps the far edge to lattice row 0, as x1 does for columns, so the image tiles: with 4
        // cells, row 3 blends towards row 0.
        const std::uint32_t y1 = std::uint32_t((iy + 1) % cells);
        for (int x = 0; x < width; ++x)
        {
            const float fx = (float(x) + 0.5f) * float(cells) / float(width);
            const int ix = int(std::floor(fx));
            const float tx = fx - float(ix);
            const float sx = tx * tx * (3.0f - 2.0f * tx);
            const std::uint32_t x0 = std::uint32_t(ix % cells);
            const std::uint32_t x1 = std::uint32_t((ix + 1) % cells);
            const float v00 = float(NoiseLattice(seed, x0, y0));
            const float v10 = float(NoiseLattice(seed, x1, y0));
            const float v01 = float(NoiseLattice(seed, x0, y1));
            const float v11 = float(NoiseLattice(seed, x1, y1));
            const float bottom = v00 + (v10 - v00) * sx;
            const float top = v01 + (v11 - v01) * sx;
            const float v = bottom + (top - bottom) * sy;
            // The cast rounds down, so 0.5 is added first; the clamp keeps a full 255 from
            // becoming 255.5.
            const std::uint8_t grey = static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            std::uint8_t* pixel = rgba + (std::int64_t(y) * width + x) * 4;
            pixel[0] = pixel[1] = pixel[2] = grey;
            pixel[3] = 255;
        }
    }
}

void TintedImage(const ResolvedOperand* operands, int width, int height, std::uint8_t* rgba)
{
    // A missing image is one white pixel: the output is the tint alone.
    static constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
    ImageInput image = operands[0].image;
    if (image.rgba == nullptr || image.width <= 0 || image.height <= 0)
        image = ImageInput{1, 1, kWhite};
    std::uint32_t tint[4];
    for (int c = 0; c < 4; ++c)
        tint[c] = ColorToByte(operands[1].value[c]);
    for (int y = 0; y < height; ++y)
    {
        const std::int64_t sy = std::int64_t(y) * image.height / height;
        for (int x = 0; x < width; ++x)
        {
            const std::int64_t sx = std::int64_t(x) * image.width / width;
            const std::uint8_t* source = image.rgba + (sy * image.width + sx) * 4;
            std::uint8_t* pixel = rgba + (std::int64_t(y) * width + x) * 4;
            // Divides by 255 with rounding to nearest, so a white tint leaves the source
            // unchanged: 128 times 128 gives 64.
            for (int c = 0; c < 4; ++c)
                pixel[c] = static_cast<std::uint8_t>((source[c] * tint[c] + 127) / 255);
        }
    }
}
} // namespace

std::uint8_t ColorToByte(float value)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Rounds to nearest: 0.5 gives 128.
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

// The limits are tested before the cast because casting a float that does not fit is undefined. As
// a float, 2147483647 is 2 to the power 31, so the first limit catches every value too large.
std::int32_t TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The clamp keeps the shift in range: -3 gives a side of 1.
int OutputSideFromLog2(float value)
{
    return 1 << std::clamp(TruncateToInt(value), 0, kMaxOutputSizeLog2);
}

// Without an input named $outputsize both sides are 256. A current value beats the default, and a
// one-component input gives a square.
void GetOutputSize(const Graph& graph, const InputValues& values, int& width, int& height)
{
    width = height = 256;
    const InputDesc* input = graph.FindInputByName("$outputsize");
    if (input == nullptr)
        return;
    std::array<float, 4> value;
    std::copy(input->defaultValue, input->defaultValue + 4, value.begin());
    if (auto found = values.values.find(input->uid); found != values.values.end())
        value = found->second;
    width = OutputSideFromLog2(value[0]);
    height = OutputSideFromLog2(ComponentCount(input->type) > 1 ? value[1] : value[0]);
}

// Unsigned arithmetic wraps by definition, so the same seed and point give the same value on every
// platform. The result is 0 to 255.
std::uint32_t NoiseLattice(std::uint32_t seed, std::uint32_t x, std::uint32_t y)
{
    std::uint32_t h = seed * 0x9E3779B1u + x * 0x85EBCA77u + y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h & 0xFFu;
}

bool Generate(const Graph& graph, const OutputDesc& output, const InputValues& values, int width, int height,
              std::uint8_t* rgba)
{
    const int maxSide = 1 << kMaxOutputSizeLog2;
    // Sizes are refused before a byte is written, so rgba is untouched on false.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || rgba == nullptr)
        return false;
    ResolvedOperand operands[kOperandCount];
    for (int i = 0; i < kOperandCount; ++i)
        operands[i] = Resolve(graph, output.operands[i], values);
    switch (output.generator)
    {
    case GeneratorKind::Solid: Solid(operands, width, height, rgba); return true;
    case GeneratorKind::Gradient: Gradient(operands, width, height, rgba); return true;
    case GeneratorKind::Checker: Checker(operands, width, height, rgba); return true;
    case GeneratorKind::Noise: Noise(operands, width, height, rgba); return true;
    case GeneratorKind::TintedImage: TintedImage(operands, width, height, rgba); return true;
    }
    // Reached for a generator value outside the known kinds, with rgba untouched.
    return false;
}
} // namespace SubstanceKit
