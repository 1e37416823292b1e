#pragma once
// The decoders behind DecompressNativeTextureFormat. Each writes RGBA32 rows
// of destinationWidth x 4 bytes and reads at most sourceSize bytes.

#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>
#include <cstdint>

void DecompressETC(TextureFormat format, int width, int height, const std::uint8_t* source, std::size_t sourceSize,
                   int destinationWidth, int destinationHeight, std::uint8_t* destination);
// False when a side is not a power of two.
bool DecompressPVRTC(bool twoBitsPerPixel, int width, int height, const std::uint8_t* source, std::size_t sourceSize,
                     int destinationWidth, int destinationHeight, std::uint8_t* destination);
