#pragma once
// Deferred shading of a camera's opaque objects: every object with a
// DEFERRED pass writes its surface into a G-buffer of four targets (with a
// stencil value per object), the lights add into the lighting target, and
// the objects that cannot be drawn deferred go back to the caller for the
// forward loop. The G-buffer draws run as one asynchronous device command
// split into chunks after the sort and preparation jobs.
//
// Runs on the thread that renders the camera.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/RenderLoops/Deferred/DeferredShared.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/RenderLoops/RenderLoop.h"

#include <cstdint>

class GfxDevice;
class Material;
class RenderBufferManager;
class RenderTexture;
struct DeviceStencilState;
struct RenderSurfaceBase;
struct Vector4f;
struct ActiveLights;
struct CullResults;
struct JobFence;

constexpr int kGBufferTargetCount = 4;
// Chunks never hold fewer objects.
constexpr int kMinGBufferChunkSize = 128;

class DeferredRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    enum : std::uint8_t
    {
        kObjectInsideShadowDistance = 1,
        kObjectDrawnForward = 2,
    };
    enum : std::uint8_t
    {
        kFlagReflections = 1,
        kFlagDynamicBatching = 2,
    };

    RenderLoopContext* context = nullptr;
    RenderObjectList objects{kMemTempJobAlloc};
    dynamic_array<std::uint8_t> objectFlags{kMemTempJobAlloc};
    dynamic_array<std::uint32_t> order{kMemTempJobAlloc};
    MinMaxAABB receiverBounds{Vector3f(1e30f, 1e30f, 1e30f), Vector3f(-1e30f, -1e30f, -1e30f)};
    bool forwardReceivers = false;
    RenderObjectList* forwardList = nullptr;
    LightLayerStencilTable layerTable;
    BakedLightingState baked;
    LightProbeSnapshot probes;
    std::uint8_t flags = 0;
    // What the preparation job reads of the camera.
    float shadowDistance = 0.0f;
    Vector3f cameraForward{0.0f, 0.0f, 1.0f};
    bool distanceSort = true;

    // Job entry points: the sort takes the loop, the preparation its
    // argument record (the loop and the main-light-mixed flag).
    static void SortRenderObjectsJob(void* userData);
    static void PrepareObjectsJob(void* userData);
    // Makes the four targets (the third is the camera target in HDR),
    // clears them and hands the G-buffer draws to the device behind the
    // preparation fence; false when the pool cannot give them all.
    bool RenderGBuffer(RenderTexture* cameraTarget, bool hdr, JobFence& prepareFence, bool mainLightMixed,
                       RenderTexture* targets[kGBufferTargetCount]);

    // A loop over the camera's objects in their given order, for the
    // deferred and the pre-pass loops alike.
    static DeferredRenderLoop* Create(RenderLoopContext& context, const RenderObjectList& objects,
                                      RenderObjectList& forwardList);

protected:
    ~DeferredRenderLoop() override = default;
};

struct DeferredRenderLoopScratch : RenderLoopScratch
{
    using RenderLoopScratch::RenderLoopScratch;

    DeviceStencilState* stencilState = nullptr;
    std::uint32_t firstObject = 0;
    std::uint32_t endObject = 0;
    bool mainLightMixed = false;
};

struct DeferredLoopOutputs
{
    // Where later depth passes reach the scene depth: the resolved depth
    // texture, else G-buffer target 0 with the camera target's depth.
    RenderTexture* depthSource = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthTextureMade = false;
};

// Objects the loop cannot draw deferred land in forwardList.
void DoDeferredRenderLoop(RenderLoopContext& context, const RenderObjectList& objects,
                          RenderObjectList& forwardList, CullResults& cullResults, DeferredLoopOutputs& outputs);

// The main light is mixed: not an area light, lightmapping mode 1.
bool IsMainLightMixed(const ActiveLights& lights);
// Render paths of the shaders' sub-shaders.
constexpr int kPrePassRenderPath = 3;
constexpr int kDeferredRenderPath = 4;
// The sub-shader drawn for the render path, or -1.
int GetPathSubShader(const Shader* shader, int renderPath);
// Shadow distance flags, receiver bounds and the forward list: objects
// without a sub-shader for the path, and baked-lit ones under a mixed main
// light (those also get kObjectDrawnForward).
void PrepareDeferredObjects(DeferredRenderLoop& loop, bool mainLightMixed, int renderPath);
// The objects [first, end) of the loop's order with their passes of the
// light mode, batched while material, pass, sub-shader, stencil value and
// lightmap state stay; with a stencil state each object writes its value.
void DrawDeferredObjectPasses(const DeferredRenderLoop& loop, std::uint32_t first, std::uint32_t end, int renderPath,
                              int lightMode, const DeviceStencilState* stencilState, GfxDevice& device,
                              ShaderPassContext& passContext);
// The node's probe lighting (or the ambient) into the batch, sent on change.
void ApplyObjectLightProbes(SHState& sh, const LightProbeSnapshot& probes, const RenderNode& node, bool takesProbes);
// A point-filtered temporary of the pool, created; null when none.
RenderTexture* MakeGBufferTarget(RenderBufferManager& pool, int width, int height, int format, bool linear);
// Shadow fade centre, "orvan_LightmapFade" and "orvan_Ambient"; returns the
// fade vector.
Vector4f SetupFadeAndAmbient(GfxDevice& device, const RenderLoopContext& context);
// On OpenGL ES 3 and Metal the scene depth copied into "Deferred Depth"
// (slot 5); null elsewhere or when the pool gives none.
RenderTexture* ResolveDeferredDepth(GfxDevice& device, RenderLoop& loop, RenderSurfaceBase* sceneDepth,
                                    int depthFormat, int width, int height);
// Consecutive chunk ranges (first, end) of at least 128 objects.
void SplitGBufferChunks(int objectCount, int chunkCount, dynamic_array<std::pair<int, int>>& ranges);
// The forward list's depth into the scene depth (colour: the given surface),
// all of it or only the shadow receivers; with the capability's depth bias.
void RenderForwardObjectsDepth(RenderLoopContext& context, const RenderObjectList& forwardList,
                               RenderSurfaceBase* colorSurface, RenderTexture* colorTexture,
                               RenderSurfaceBase* depthSurface, bool allObjects, ShaderPassContext& passContext);
// The device has depth textures and the camera asks for one, or the main
// light is a directional light with shadows (its screen-space pass reads the
// scene depth).
bool ForwardObjectsNeedDepth(const RenderLoopContext& context);
// The scene's depth and normals in one texture ("Camera DepthNormals",
// slot 4, "_CameraDepthNormalsTexture"); null without the combining shader
// or a texture from the pool.
RenderTexture* RenderCombinedDepthNormals(RenderLoopContext& context, ShaderPassContext& passContext);
// The lighting material of the built-in setting, or null (a shader of
// fewer passes is refused with an error).
Material* GetDeferredLightingMaterial(int type, int minimumPasses);
