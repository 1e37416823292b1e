#include "Runtime/Camera/TextureProperty.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <cstdio>

namespace
{
const char* DimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any", "any"};
    return dimension >= 0 && dimension < 7 ? kNames[dimension] : "any";
}
} // namespace

void SetTextureProperty(TexturePropertyEntry& entry, TextureID texture, int dimension, std::int32_t propertyID)
{
    entry.texture = texture;
    entry.dimension = dimension;
    if (texture == 0 && dimension == 0)
        return;
    if (entry.expectedDimension == kTexDimAny || entry.expectedDimension == dimension)
        return;
    char message[512];
    std::snprintf(message, sizeof(message), "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                  DimensionName(dimension), DimensionName(entry.expectedDimension),
                  ShaderPropertyID::GetName(propertyID));
    ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
}
