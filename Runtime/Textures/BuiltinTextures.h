#pragma once
// The built-in default texture of each dimension (0 none .. 6 any), bound
// where a shader's texture property holds nothing.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// 0 for a dimension outside 0..6 and until the built-in textures exist.
TextureID GetDefaultTextureIDForDimension(int dimension);
