/*
 * Records a texture assignment first and checks it afterwards, building an error message from
 * dimension names only when the check fails.
 */
#include "Runtime/Camera/TextureProperty.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <cstdio>

namespace
{
// The name list ends at 5; a larger number prints itself.
const char* DimensionName(int dimension, char (&buffer)[16])
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    if (dimension >= 0 && dimension < 6)
        return kNames[dimension];
    // Negative numbers come here too; 16 characters hold the longest int, -2147483648, with its
    // terminator.
    std::snprintf(buffer, sizeof(buffer), "%d", dimension);
    return buffer;
}
} // namespace

void SetTextureProperty(TexturePropertyEntry& entry, TextureID texture, int dimension, std::int32_t propertyID)
{
    entry.texture = texture;
    entry.dimension = dimension;
    // Clearing a property passes 0 for both and is accepted whatever dimension is expected.
    if (texture == 0 && dimension == 0)
        return;
    if (entry.expectedDimension == kTexDimAny || entry.expectedDimension == dimension)
        return;
    // Two buffers, since both dimensions may print as numbers in the same message.
    char given[16];
    char expected[16];
    char message[512];
    std::snprintf(message, sizeof(message), "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                  DimensionName(dimension, given), DimensionName(entry.expectedDimension, expected),
                  ShaderPropertyID::GetName(propertyID));
    ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
}
