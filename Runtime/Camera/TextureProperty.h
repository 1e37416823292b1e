#pragma once
// The texture a shader property holds: assigning it checks the dimension the
// shader declared for the property.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// Texture dimensions: 0 none, 2 2D, 3 3D, 4 cube, 5 2D array, 6 any.
constexpr int kTexDimNone = 0;
constexpr int kTexDim2D = 2;
constexpr int kTexDimCube = 4;
constexpr int kTexDimAny = 6;

struct TexturePropertyEntry
{
    TextureID texture = 0;
    std::int32_t dimension = 0;
    std::int32_t expectedDimension = kTexDimAny;
};

// Stores texture and dimension; unless both are 0, a dimension other than
// the expected one (when that is not "any") is logged as an error naming
// the property. The assignment stays either way.
void SetTextureProperty(TexturePropertyEntry& entry, TextureID texture, int dimension, std::int32_t propertyID);
