#pragma once
// Which of a camera's active lights light one object in forward rendering:
// its main directional light, its per-pixel lights, up to four vertex lights
// and what is folded into its spherical harmonics, with the fades at the
// boundaries. One record per object is appended to the frame's byte buffer;
// the base pass reads it through SetupForwardBaseLights.

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/RenderLoops/Culling/PerObjectLightLists.h"

#include <cstdint>

struct ShaderKeywordSet;
class ShaderPropertySheet;
class Texture;

// Pass flags: the object is lightmapped, vertex-lit rendering, no extra
// per-pixel lights, no per-object lights; the per-pixel light limit in the
// upper 32 bits.
constexpr std::uint64_t kForwardPassLightmapped = 1;
constexpr std::uint64_t kForwardPassVertexLit = 2;
constexpr std::uint64_t kForwardPassNoAddLights = 4;
constexpr std::uint64_t kForwardPassNoObjectLights = 8;

struct ForwardLightsBlock
{
    SphericalHarmonicsL2 harmonics;
    const ActiveLight* mainLight = nullptr;
    std::int32_t pixelLightCount = 0;
    std::int32_t vertexLightCount = 0;
    float pixelFade = 1.0f;
    float vertexFade = 1.0f;
    float mainLightOcclusion = 1.0f;
    // Followed by pixel + vertex light references, pixel lights first.
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
};

// What the lists need of the object.
struct ForwardObjectInfo
{
    int layer = 0;
    AABB worldBounds;
    // The renderer uses light probes and has no lightmap.
    bool usesProbeLighting = false;
};

// Appends the object's record; returns its offset in buffer.
std::size_t BuildForwardObjectLights(dynamic_array<std::uint8_t>& buffer, const ForwardLightEntry* entries, int count,
                                     const ActiveLights& activeLights, const ForwardObjectInfo& object,
                                     bool filterNearLights, std::uint64_t pass, const SphericalHarmonicsL2& ambient);
inline const ForwardLightsBlock& GetForwardLightsBlock(const dynamic_array<std::uint8_t>& buffer, std::size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

void AddLightToSphericalHarmonics(const AABB& objectBounds, const ActiveLight& light, SphericalHarmonicsL2& harmonics,
                                  float weight);

// The forward base pass: four vertex lights and the main light.
void SetupForwardBaseLights(const ForwardLightsBlock& record, ShaderKeywordSet& keywords, ShaderPropertySheet& sheet,
                            const Texture* spotDefault, const Texture* attenuation);
