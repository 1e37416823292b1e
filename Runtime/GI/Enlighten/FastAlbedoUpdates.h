#pragma once
// Albedo and emission of GI systems from their renderers: every renderer
// of a system is drawn with its material's "META" pass in the system's
// realtime lightmap UV space, the picture is read back, dilated into its
// empty texels and halved to the system's texture size, and the kit's
// albedo and emissive buffers are initialised from it. Also the emissive
// colour scripts animate, and the colour conversions of the GI runtime.
//
// Main thread (it drives the graphics device); the buffers it fills are
// read later by the kit's workers through the runtime manager's commands.

#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Math/Vector4f.h"

#include <cstddef>
#include <cstdint>

class Material;
class MeshRenderer;
class Object;
class RadiosityData;
struct ImageReference;

// Per channel; alpha is never converted.
float ConvertGammaToLinear(float value);
float ConvertLinearToGamma(float value);

// A built-in vector of the device by name; reads give zeros for a name
// that is not a built-in vector.
void SetGIBuiltinVector(const char* name, const float value[4]);
void GetGIBuiltinVector(const char* name, float value[4]);

// One renderer of a system as the meta pass draws it.
struct GIMetaRenderEntry
{
    std::int32_t instanceID = 0;
    Vector4f lightmapST{1.0f, 1.0f, 0.0f, 0.0f};
    float terrainScale[2] = {1.0f, 1.0f};
    float terrainOffset[2] = {0.0f, 0.0f};
};

// Meta flags.
constexpr int kGIMetaAlbedo = 1;
constexpr int kGIMetaRealtimeEmission = 2;
constexpr int kGIMetaBakedEmission = 4;
constexpr int kGIMetaBakedUVs = 8;

// Each pixel's bytes A, R, G, B become R, G, B, A.
void ConvertARGB32ToRGBA32(std::uint8_t* pixels, std::size_t pixelCount);
// One pass: an opaque pixel is copied, a transparent one becomes the
// alpha-weighted average of its neighbourhood inside the image (with an id
// map, of the neighbours of its own id); with no opaque sample it is left
// as the destination has it.
void GIDilationPass(const std::uint8_t* source, std::uint8_t* destination, int width, int height, int stride,
                    const std::uint32_t* ids);
// In place: each output pixel the truncated average of its 2x2 block,
// packed at the halved width.
void DownsampleRGBA32Box2x2(std::uint8_t* pixels, int width, int height);
// Writes (width >> downsample) x (height >> downsample) pixels.
void DilateAndDownsample(const std::uint8_t* image, int width, int height, int downsample, int passes,
                         std::uint8_t* destination, const std::uint32_t* ids);

bool HasRealtimeEmission(const Material& material);
bool HasBakedEmission(const Material& material);
// The last pass of light mode "META" of the material's shader (the default
// shader without one), or -1.
int GetMetaPassIndex(const Material& material);

// Loaded objects only, nothing is read from disk; the typed forms answer
// only for exactly their class (mesh renderer 23, terrain 218).
Object* FindObjectByInstanceIDNoLoad(std::int32_t instanceID);
MeshRenderer* FindMeshRendererByInstanceID(std::int32_t instanceID);
Object* FindTerrainByInstanceID(std::int32_t instanceID);

// False without a graphics device that draws (logged), a render texture or
// a read-back; destination gets (width >> downsample) x (height >> downsample)
// RGBA8 pixels.
bool RenderGIAlbedo(int width, int height, const GIMetaRenderEntry* entries, std::size_t count, std::uint8_t* destination,
                    int downsample, int dilationPasses, int metaFlags, bool postProcess, const std::uint32_t* ids,
                    std::size_t idCount);
bool RenderGIEmission(int width, int height, const GIMetaRenderEntry* entries, std::size_t count, std::uint8_t* destination,
                      int downsample, int dilationPasses, int metaFlags, bool postProcess, const std::uint32_t* ids,
                      std::size_t idCount);
// Mode 0 albedo, 1 emission; the image gets width x height RGBA8 pixels.
bool RenderMetaPassToImage(int mode, int width, int height, const GIMetaRenderEntry* entries, std::size_t count, int metaFlags,
                           std::uint8_t* pixels);
void DrawRenderersMetaPass(int metaFlags, const GIMetaRenderEntry* entries, std::size_t count, int mode);

// Recomputes a system's albedo (and emission when asked) from its
// renderers; false when anything is missing or the render failed (the
// buffers keep what they had).
bool RenderSystemAlbedoAndEmission(const Hash128& systemGuid, bool withEmission, bool withBakedEmission);
// Makes a renderer's materials dynamically emissive with one colour (four
// floats, gamma space) and re-initialises the system's emissive buffer.
bool SetRendererEmissiveColor(RadiosityData& data, const Hash128& rendererHash, const float* color);
