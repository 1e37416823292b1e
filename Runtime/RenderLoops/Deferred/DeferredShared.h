#pragma once
// The stencil layout that the G-buffer, the pre-pass base pass, the lights
// and the reflection probes share, and the table that gives up to four
// layers left out by some light a stencil bit of their own.

#include <cstdint>

class GfxDevice;
class LightManager;
class Matrix4x4f;
struct RenderNode;
struct Vector4f;

enum : std::uint32_t
{
    kStencilBitNonBackground = 128,
    kStencilBitNoBakedLighting = 64,
    kStencilBitOutsideShadowRange = 32,
    kStencilBitLightVolume = 16,
    kStencilLightLayerMask = 15,
    // Object passes never touch the volume bit.
    kStencilGBufferWriteMask = 255 & ~kStencilBitLightVolume,
};

struct LightLayerStencilTable
{
    std::uint32_t excludedMask = 0;
    // Stencil bit number per layer, -1 for none.
    std::int8_t stencilBits[32];
    int excludedCount = 0;
};

// The layers some active light leaves out (each non-zero culling mask
// counts).
std::uint32_t CollectExcludedLightLayers(const LightManager* lights);
// The first four excluded layers, upward, get bits 3, 2, 1 and 0.
void BuildLightLayerStencilTable(LightLayerStencilTable& table, std::uint32_t excludedMask);
// The stencil bits of the layers outside the culling mask that have one.
std::uint32_t GetLightLayerStencilBits(std::uint32_t cullingMask, const LightLayerStencilTable& table);

// Whether lighting of the frame already reaches the node through lightmaps
// or light probes.
struct BakedLightingState
{
    bool hasLightProbes = false;
    bool usesProxyVolumes = false;
};
bool TakesBakedLighting(const RenderNode& node, const BakedLightingState& state);

// What an object writes: non-background, no baked lighting, outside the
// shadow range and its layer's bit.
std::uint32_t GetGBufferStencilValue(const RenderNode& node, bool insideShadowDistance,
                                     const BakedLightingState& state, const LightLayerStencilTable& table);

// Camera events of the deferred loops (command buffers).
enum : int
{
    kCameraEventGBufferBegin = 4,
    kCameraEventGBufferEnd = 5,
    kCameraEventLightingBegin = 6,
    kCameraEventLightingEnd = 7,
    kCameraEventFinalPassBegin = 8,
    kCameraEventFinalPassEnd = 9,
    kCameraEventReflectionsBegin = 21,
    kCameraEventReflectionsEnd = 22,
};

// Device built-in values by name ("orvan_LightmapFade", "orvan_WorldToLight").
std::int32_t GetBuiltinPropertyID(const char* name);
void WriteBuiltinVector(GfxDevice& device, std::int32_t id, const Vector4f& value);
void WriteBuiltinMatrix(GfxDevice& device, std::int32_t id, const Matrix4x4f& value);
