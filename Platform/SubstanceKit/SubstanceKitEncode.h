#pragma once
// The kit's output encoders: RGBA8 pixels (rows from the bottom) into the
// kit formats. Raw is a copy; DXT1 and DXT5 fit each 4x4 block's colours
// between the block's extremes (DXT5 keeps alpha as an 8-level ramp); ETC1
// takes each 2x4 half's mean colour and the modifier table that fits its
// pixels best; PVRTC (4 bits per pixel, power-of-two sides) takes each
// block's extremes and weighs every pixel against the colours the format
// upscales between blocks. Sizes follow the engine's rules for the matching texture
// formats. Plain functions; any thread.

#include <cstddef>
#include <cstdint>

namespace SubstanceKit
{
std::size_t EncodedSize(int kitFormat, int width, int height);
// Writes EncodedSize bytes; false for a format it cannot encode (the bytes
// are zeroed).
bool EncodeImage(int kitFormat, const std::uint8_t* rgba, int width, int height, std::uint8_t* out);
} // namespace SubstanceKit
