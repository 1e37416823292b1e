/*
 * Turns light culling masks into stencil bits, works out each object's stencil value, and writes
 * built-in shader values into the device state by ID. Layers that some light leaves out are
 * collected first, then given bits in a table that serves objects and lights alike. Objects and
 * lights must use the same table within a frame, or a light would test bits that mean another
 * layer.
 */
#include "Runtime/RenderLoops/Deferred/DeferredShared.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"

namespace
{
// Any index from here up means no lightmap, so 65533 still counts as one and 65534 does not.
constexpr std::uint16_t kNoLightmap = 65534;
constexpr int kLayerStencilBitCount = 4;
} // namespace

std::uint32_t CollectExcludedLightLayers(const LightManager* lights)
{
    // Without lights every bit stays set, and the inverted result excludes nothing.
    std::uint32_t lit = 0xFFFFFFFFu;
    if (lights != nullptr)
    {
        lights->ForEach([&lit](const Light& light) {
            const std::uint32_t mask = light.GetSharedData().m_CullingMask;
            // An empty mask would clear all of lit and mark all 32 layers as excluded.
            if (mask != 0)
                lit &= mask;
        });
    }
    return ~lit;
}

void BuildLightLayerStencilTable(LightLayerStencilTable& table, std::uint32_t excludedMask)
{
    table.excludedMask = excludedMask;
    table.excludedCount = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        table.stencilBits[layer] = -1;
        if ((excludedMask & (1u << layer)) == 0)
            continue;
        // For the mask 0x10100, layer 8 gets bit 3 and layer 16 gets bit 2. A fifth excluded layer
        // keeps -1 but is still counted, so excludedCount can exceed four.
        if (table.excludedCount < kLayerStencilBitCount)
            table.stencilBits[layer] = std::int8_t(kLayerStencilBitCount - 1 - table.excludedCount);
        ++table.excludedCount;
    }
}

std::uint32_t GetLightLayerStencilBits(std::uint32_t cullingMask, const LightLayerStencilTable& table)
{
    std::uint32_t bits = 0;
    // With layer 8 on bit 3, a culling mask of 0xFFFFFEFF leaves 0x100 here and yields the stencil
    // bits 8.
    const std::uint32_t outside = ~cullingMask & table.excludedMask;
    for (int layer = 0; layer < 32 && outside != 0; ++layer)
    {
        if ((outside & (1u << layer)) != 0 && table.stencilBits[layer] >= 0)
            bits |= 1u << table.stencilBits[layer];
    }
    return bits;
}

bool TakesBakedLighting(const RenderNode& node, const BakedLightingState& state)
{
    const BaseRendererData& data = node.rendererData;
    if (data.lightmapIndex < kNoLightmap)
        return true;
    // A dynamic lightmap alone ends the test here, before the light probes are looked at.
    if (data.lightmapIndexDynamic < kNoLightmap)
        return false;
    const std::uint32_t usage = data.GetLightProbeUsage();
    return (usage == kLightProbeUsageBlendProbes && state.hasLightProbes) ||
           (usage == kLightProbeUsageProxyVolume && state.usesProxyVolumes);
}

std::uint32_t GetGBufferStencilValue(const RenderNode& node, bool insideShadowDistance,
                                     const BakedLightingState& state, const LightLayerStencilTable& table)
{
    std::uint32_t value = kStencilBitNonBackground;
    if (!TakesBakedLighting(node, state))
        value |= kStencilBitNoBakedLighting;
    if (!insideShadowDistance)
        value |= kStencilBitOutsideShadowRange;
    // The range check guards the 32-entry table. An unlit-by-bake object outside the shadow range
    // on a layer with bit 3 gets 128 + 64 + 32 + 8 = 232.
    if (node.layer >= 0 && node.layer < 32 && table.stencilBits[node.layer] >= 0)
        value |= 1u << table.stencilBits[node.layer];
    return value;
}

std::int32_t GetBuiltinPropertyID(const char* name)
{
    std::int32_t id = -1;
    return FindBuiltinShaderPropertyID(name, id) ? id : -1;
}

void WriteBuiltinVector(GfxDevice& device, std::int32_t id, const Vector4f& value)
{
    // The sign test drops the -1 of an unknown name before its set bits can be taken for a kind
    // and an index.
    if (id < 0 || (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinVectorPropertyBit)
        return;
    float* slot = device.GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask];
    slot[0] = value.x;
    slot[1] = value.y;
    slot[2] = value.z;
    slot[3] = value.w;
}

void WriteBuiltinMatrix(GfxDevice& device, std::int32_t id, const Matrix4x4f& value)
{
    // The matrix kind's bit is the sign bit: only -1 means no name.
    if (id == -1 || (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinCameraMatrixPropertyBit)
        return;
    device.GetState().builtins.matrices[std::uint32_t(id) & ~kBuiltinPropertyKindMask] = value;
}
