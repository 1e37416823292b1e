#pragma once
// The forward loop over one render object list of a camera: per object the
// sub-shader and the forward passes, its lights, one pass entry per used
// pass, sorted (one order for opaque, one for transparent objects) and drawn
// through the batch renderer: base and unlit passes in batches, additive
// passes once per extra per-pixel light under its scissor. Queue callback
// nodes draw between objects as the queue advances.
//
// Runs on the thread that renders the camera; the chunks run through the
// device's asynchronous command on that thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class RenderTexture;
class ShadowMapJobHeader;
class Texture;
struct ActiveLight;
struct CachedShadowData;
struct CullResults;
struct ForwardLightsBlock;
namespace Quillmark
{
class Pass;
}

struct ForwardPassEntry
{
    enum : std::uint32_t
    {
        kPassIndexMask = 0xFFu,
        kLightModeShift = 8,
        kFirstUsedPass = 1u << 24,
        kSeveralUsedPasses = 1u << 25,
    };
    Quillmark::Pass* pass;
    std::int32_t renderObjectIndex;
    std::uint32_t flags;

    int GetPassIndex() const { return int(flags & kPassIndexMask); }
    int GetLightMode() const { return int((flags >> kLightModeShift) & 0xFFu); }
};

// A loop chunk's record: its own copy of the global pass context, so that
// what drawing changes there does not leak into the caller's state.
// A chunk's scratch: its own copy of the global pass state and a reference on
// the loop's context, dropped once the chunk has run.
struct RenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    RenderLoopScratch(const ShaderPassContext& global, RenderLoopContext& context);
    ~RenderLoopScratch() override;
    void AfterExecute() override;

    ShaderPassContext passContext;
    RenderLoopContext* context;
};

// One shadowed light of a forward loop: where its receivers lie and, once
// prepared, the map they sample.
struct ShadowEntry
{
    const ActiveLight* light = nullptr;
    RenderTexture* shadowMap = nullptr;
    // Stereo cameras keep their screen-space texture until the loop ends.
    RenderTexture* screenSpaceShadows = nullptr;
    Matrix4x4f worldToShadow;
    MinMaxAABB receiverBounds{Vector3f(1e30f, 1e30f, 1e30f), Vector3f(-1e30f, -1e30f, -1e30f)};
    CachedShadowData* cached = nullptr;
    ShadowMapJobHeader* job = nullptr;
    bool heldForStereo = false;
    // The map is the screen-space mask of a directional light.
    bool screenSpace = false;
    // A map made here that the camera's cache did not take (it already held
    // one for the light): back to the pool when the loop ends.
    RenderTexture* ownedMap = nullptr;
};

class ForwardShaderRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    enum : std::uint8_t
    {
        kFlagShadowMaps = 1,
        kFlagDynamicBatching = 2,
        kFlagSoftShadows = 8,
    };

    // opaque selects the list's order and queues; clearTarget clears the
    // camera's target first.
    static void Render(RenderLoopContext& context, const RenderObjectList& list, CullResults& cullResults,
                       bool opaque, bool deferredLeftovers, bool clearTarget, int setupFlags);

    RenderLoopContext* context = nullptr;
    const Texture* spotCookie = nullptr;
    const Texture* attenuation = nullptr;
    RenderObjectList objects{kMemTempJobAlloc};
    dynamic_array<std::uint32_t> lightOffsets{kMemTempJobAlloc};
    dynamic_array<std::uint8_t> lightBlocks{kMemTempJobAlloc};
    dynamic_array<ForwardPassEntry> entries{kMemTempJobAlloc};
    LightProbeSnapshot probes;
    // The lightmap settings' textures and modes as they were when the render
    // began (the main thread may replace its record while chunks run), the
    // view of them the draw helpers read, and the two decode vectors.
    dynamic_array<LightmapTexturePair> lightmapPairs{kMemTempJobAlloc};
    dynamic_array<DynamicLightmapTextures> dynamicLightmaps{kMemTempJobAlloc};
    SharedLightmapData lightmaps;
    Vector4f lightmapDecode{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f dynamicLightmapDecode{0.0f, 0.0f, 0.0f, 0.0f};
    bool opaque = true;
    bool distanceSort = true;
    int startQueue = 0;
    int endQueue = 2501;
    std::uint8_t flags = 0;
    // Shadows: the first main light with shadows, its entry, the other
    // shadowed lights, which objects receive, and the distances the fade
    // values were computed with.
    const ActiveLight* mainShadowedLight = nullptr;
    ShadowEntry mainShadow;
    dynamic_array<ShadowEntry> additionalShadows{kMemTempJobAlloc};
    dynamic_array<std::uint8_t> receivers{kMemTempJobAlloc};
    float shadowDistance = 0.0f;
    float shadowFadeDistance = 0.0f;

    const ForwardLightsBlock& GetLights(int objectIndex) const;
    // The entry of a light with a map, or null.
    const ShadowEntry* FindShadow(const ActiveLight* light) const;

protected:
    ~ForwardShaderRenderLoop() override = default;
};

struct ForwardShaderRenderLoopScratch : RenderLoopScratch
{
    using RenderLoopScratch::RenderLoopScratch;

    std::uint32_t firstEntry = 0;
    std::uint32_t endEntry = 0;
    std::uint32_t firstCallbackNode = 0;
    std::int32_t currentQueue = 0;
    std::int32_t startQueue = 0;
    std::int32_t endQueue = 0;
    bool lastChunk = true;
};

// Light a has shadows in this camera's render.
bool LightHasShadows(const ActiveLight* light);

// The shadow hand-off of the forward loop, in the order the loop calls it.
void AddShadowReceiver(const AABB& nodeBounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                       dynamic_array<ShadowEntry>& entries, float shadowDistance);
const ActiveLight* PrepareShadowEntries(ForwardShaderRenderLoop& loop, const ActiveLight* mainShadowedLight,
                                        CullResults& cullResults);
void RenderShadowMaps(ForwardShaderRenderLoop& loop, const ActiveLight* mainShadowedLight, int setupFlags,
                      ShaderPassContext& passContext);
void RenderLightShadowMap(ForwardShaderRenderLoop& loop, ShadowEntry& entry, bool softShadows,
                          ShaderPassContext& passContext);
RenderTexture* RenderScreenSpaceShadows(ForwardShaderRenderLoop& loop, const CachedShadowData& shadows,
                                        const ActiveLight& light, ShaderPassContext& passContext);
void SetShadowReceiverParams(const ForwardShaderRenderLoop& loop, const ActiveLight& light,
                             const RenderTexture* shadowMap, const Matrix4x4f& worldToShadow,
                             ShaderPassContext& passContext);
struct ShadowReceivingHolder
{
    ShaderPassContext* passContext;
    const ForwardShaderRenderLoop* loop;
    bool keywordsSet;
};
void SetLightShadowReceiving(ShadowReceivingHolder& holder, const ActiveLight& light, const ShadowEntry& entry,
                             bool directional);
// Drops the jobs and the held textures, then the caller's reference on the
// loop.
void ReleaseShadowEntries(ForwardShaderRenderLoop* loop);

// The pass filter of the forward loop.
bool IsForwardPassUsed(bool softVegetation, std::uint32_t passFlags, int lightMode, bool lightmapped, bool rgbm,
                       bool vertexLit, bool hasAdditionalPixelLights);

struct ForwardPassSortState
{
    const ForwardShaderRenderLoop* loop;
    bool distanceSort;
};
bool CompareForwardPassesOpaque(const ForwardPassSortState& state, const ForwardPassEntry& a,
                                const ForwardPassEntry& b);
bool CompareForwardPassesTransparent(const ForwardPassSortState& state, const ForwardPassEntry& a,
                                     const ForwardPassEntry& b);
