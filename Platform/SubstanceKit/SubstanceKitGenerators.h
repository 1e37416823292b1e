#pragma once
// The generators: an output's RGBA8 pixels computed from its operands, pixel
// by pixel, by the formulas of README.md. Rows run from the bottom of the
// picture (row 0 first), four bytes per pixel in R, G, B, A order.
//
// Operands that name an input take the value handed in for its UID, else
// the input's default. Plain functions; any thread.

#include "Platform/SubstanceKit/SubstanceKitPackage.h"

#include <array>
#include <cstdint>
#include <map>

namespace SubstanceKit
{
// An image input's pixels: RGBA8, rows from the bottom. The memory stays the
// caller's.
struct ImageInput
{
    int width = 0;
    int height = 0;
    const std::uint8_t* rgba = nullptr;
};

// Input values by UID, as they stand for one computation.
struct InputValues
{
    std::map<std::uint32_t, std::array<float, 4>> values;
    std::map<std::uint32_t, ImageInput> images;
};

// Largest side: 2^kMaxOutputSizeLog2 pixels.
constexpr int kMaxOutputSizeLog2 = 12;

// A float as a colour byte: clamped to [0, 1], scaled by 255, rounded half
// up. NaN gives 0.
std::uint8_t ColorToByte(float value);
// A float as an integer, truncated toward zero and saturated; NaN gives 0.
std::int32_t TruncateToInt(float value);

// The side (in pixels) that a `$outputsize` component asks for: 2 to the
// power of the value, clamped to [0, kMaxOutputSizeLog2].
int OutputSideFromLog2(float value);
// Width and height of the graph's outputs: from its `$outputsize` input (its
// value in values, else its default), 256 x 256 without one.
void GetOutputSize(const Graph& graph, const InputValues& values, int& width, int& height);

// The noise generator's lattice value (0 to 255) at integer point (x, y).
std::uint32_t NoiseLattice(std::uint32_t seed, std::uint32_t x, std::uint32_t y);

// Writes width x height x 4 bytes into rgba. False (nothing written) when a
// side is not positive or above 2^kMaxOutputSizeLog2.
bool Generate(const Graph& graph, const OutputDesc& output, const InputValues& values, int width, int height,
              std::uint8_t* rgba);
} // namespace SubstanceKit
