/*
 * Runs a camera's opaque objects through deferred shading. Jobs sort them and pick out those to
 * draw forward; the rest fill four G-buffer targets and the stencil, and reflections and lights
 * gather in target 3. DoDeferredRenderLoop drives the steps and owns the DeferredRenderLoop object
 * that the jobs, the G-buffer draw and the light setup share. The prepare job's results, such as
 * the forward list and the receiver bounds, may be read once its fence has been waited on. With
 * HDR target 3 is the camera target itself; otherwise a last pass decodes it into that target.
 */
#include "Runtime/RenderLoops/Deferred/DeferredRenderLoop.h"

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/RenderLoops/Deferred/DeferredReflections.h"
#include "Runtime/RenderLoops/DepthPasses.h"
#include "Runtime/RenderLoops/LightProbeInterpolation.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kHiddenHideFlags = 61;
constexpr int kAreaLight = 3;
constexpr int kMixedLightmapping = 1;
constexpr int kFirstGBufferSlot = 10;
constexpr int kDepthSlot = 5;
constexpr int kDepthNormalsSlot = 4;
constexpr int kDefaultColorFormat = 0;
constexpr int kDepthColorFormat = 1;
constexpr int kLinearGBufferFormat = 8;
constexpr int kHDRFormat = 2;
constexpr int kLinearColorSpaceMode = 1;
constexpr std::uint32_t kClearNothing = 4;
constexpr std::uint32_t kReceiveShadowsFlag = 256;
constexpr std::uint8_t kCompareAlways = 8;
constexpr std::uint8_t kStencilReplace = 2;

// Instance ids are kept instead of pointers, so a material destroyed in the meantime is noticed
// when its id no longer resolves. Entry 1 belongs to the reflections, entry 0 to any other type
// asked for.
std::int32_t s_MaterialIDs[2] = {0, 0};

// Lives on the stack of DoDeferredRenderLoop, which therefore has to wait for the prepare job on
// each path that leaves after scheduling it.
struct PrepareJobData
{
    DeferredRenderLoop* loop;
    bool mainLightMixed;
};

// Draws one range of objects. The range, the device and the pass context come from the command's
// own scratch, and the loop object is shared by all commands, so it is taken as const.
void GBufferJob(GfxDeviceAsyncCommand* command, const void* userData)
{
    auto& scratch = static_cast<DeferredRenderLoopScratch&>(*command);
    const auto& loop = *static_cast<const DeferredRenderLoop*>(userData);
    DrawDeferredObjectPasses(loop, scratch.firstObject, scratch.endObject, kDeferredRenderPath,
                             Quillmark::kLightModeDeferred, scratch.stencilState, *scratch.device,
                             scratch.passContext);
}

// The sRGB curve up to 1 and a plain power of 2.2 above it, which lets ambient colours brighter
// than 1 through. 0.5 becomes about 0.214, 1 stays 1, and 2 becomes about 4.59.
float LinearChannel(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// Appends without looking for duplicates, so the list has to be emptied first. The sort job must
// be done as well, since it moves the objects in place.
void SendEverythingForward(DeferredRenderLoop& loop)
{
    for (std::size_t i = 0; i < loop.objects.size(); ++i)
        loop.forwardList->push_back(loop.objects[i]);
}
// LDR: the lighting buffer decoded into the camera target by the lighting
// material's second pass.
void RenderDeferredFinalPass(Camera& camera, RenderTexture* cameraTarget, RenderTexture* lightBuffer,
                             Material& lighting, ShaderPassContext& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    ShaderPropertySheet& sheet = passContext.properties;
    device.SetUserFrontFaceFlip(false);
    RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
    // The full-screen blit has to be filled even when the camera draws wireframe; the old setting
    // is put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    sheet.SetFloat(ShaderPropertyID::Lookup("_StencilNonBackground"), 0, float(kStencilBitNonBackground));
    // Without HDR the camera's own clear happens here, just before the blit; with HDR
    // RenderGBuffer has done it already.
    ClearCamera(camera, true);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    if (lightBuffer != nullptr)
        sheet.SetTextureWithScaleOffset(ShaderPropertyID::Lookup("_LightBuffer"), lightBuffer, scale, offset);
    else
        sheet.SetTextureWithScaleOffset(ShaderPropertyID::Lookup("_LightBuffer"), GetWhiteTexture(), scale, offset);
    RunCameraEvent(camera, kCameraEventFinalPassBegin);
    // Uses pass 1, which is why the lighting material is requested with at least two passes.
    BlitWithMaterial(passContext, nullptr, cameraTarget, &lighting, 1, false, -1, Vector2f(1.0f, 1.0f),
                     Vector2f(0.0f, 0.0f));
    RunCameraEvent(camera, kCameraEventFinalPassEnd);
    device.SetWireframe(wireframe);
}
} // namespace

// The object list is copied, but the context and the forward list are kept as pointers and must
// outlive the loop. The caller ends its use with Release and the same allocator label.
DeferredRenderLoop* DeferredRenderLoop::Create(RenderLoopContext& context, const RenderObjectList& objects,
                                               RenderObjectList& forwardList)
{
    auto* loop = NewThreadSharedObject<DeferredRenderLoop>(kMemTempJobAlloc);
    loop->context = &context;
    loop->forwardList = &forwardList;
    loop->objects = objects;
    loop->order.resize_uninitialized(objects.size());
    // Starts as the identity, so three objects give 0, 1, 2. The sort job moves the objects
    // themselves and leaves these indices alone.
    for (std::uint32_t i = 0; i < loop->order.size(); ++i)
        loop->order[i] = i;
    return loop;
}

// Must be finished before PrepareObjectsJob starts: the object flags are stored by position in the
// list, and a later sort would attach them to other objects.
void DeferredRenderLoop::SortRenderObjectsJob(void* userData)
{
    auto& loop = *static_cast<DeferredRenderLoop*>(userData);
    RenderObjectSortState state;
    state.distanceSort = loop.distanceSort;
    state.queue = loop.context->nodeQueue;
    std::sort(loop.objects.begin(), loop.objects.end(),
              [&state](const RenderObject& a, const RenderObject& b) { return CompareRenderObjectsOpaque(state, a, b); });
}

// Fills the flags, the receiver bounds and the forward list of the loop, so other code must leave
// these alone until the job's fence is done.
void DeferredRenderLoop::PrepareObjectsJob(void* userData)
{
    auto& data = *static_cast<PrepareJobData*>(userData);
    PrepareDeferredObjects(*data.loop, data.mainLightMixed, kDeferredRenderPath);
}

// Applies a full set of coefficients in each case, so no object inherits the light of the one
// drawn before it. The tetrahedron and weights were stored on the node earlier and are not
// searched for here.
void ApplyObjectLightProbes(SHState& sh, const LightProbeSnapshot& probes, const RenderNode& node, bool takesProbes)
{
    float coefficients[kSHCoefficientCount];
    if (takesProbes && (probes.flags & LightProbeSnapshot::kHasTetrahedra) != 0)
    {
        LightProbeLookup lookup;
        const RenderNodeProbes& nodeProbes = GetRenderNodeProbes(node);
        std::memcpy(lookup.weights, nodeProbes.lightProbeWeights, sizeof(lookup.weights));
        lookup.t = nodeProbes.lightProbeExtra;
        lookup.index = nodeProbes.lightProbeTetrahedron;
        // With this flag the stored index is used directly as the number of one probe, and the
        // weights are ignored.
        if ((node.rendererData.GetFlags() & kSkipProbeInterpolationBit) != 0)
            GetProbeSH(probes, std::uint32_t(lookup.index), coefficients);
        else
            InterpolateLightProbeSH(probes, lookup, coefficients);
    }
    else
        std::memcpy(coefficients, probes.ambient, sizeof(coefficients));
    sh.Apply(coefficients);
}

// Null means that nothing is held: a buffer that could not be created has gone back to the pool.
// Otherwise the caller has a created texture, whose surfaces can be bound at once.
RenderTexture* MakeGBufferTarget(RenderBufferManager& pool, int width, int height, int format, bool linear)
{
    RenderTexture* texture = pool.GetTempBuffer(width, height, 0, format, 0, linear ? kLinearColorSpaceMode : 0, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred GBuffer");
    texture->SetFilterMode(0);
    if (!texture->IsCreated() && !texture->Create())
    {
        pool.ReleaseTempBuffer(texture);
        return nullptr;
    }
    return texture;
}

// Shadow fade, ambient and the built-in values the G-buffer and lights read.
Vector4f SetupFadeAndAmbient(GfxDevice& device, const RenderLoopContext& context)
{
    // These defaults stand when the context has no shadow culling state, and are then also what
    // the caller receives.
    float fade[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (const ShadowCullingState* culling = context.shadowCulling)
    {
        float center[4];
        float shadowDistance = 0.0f;
        float fadeDistance = 0.0f;
        CalculateShadowFadeCenterAndType(*culling, 0, center, shadowDistance, fadeDistance);
        WriteBuiltinVector(device, GetBuiltinPropertyID("orvan_ShadowFadeCenterAndType"),
                           Vector4f(center[0], center[1], center[2], center[3]));
        CalculateLightShadowData(context.camera->GetFar(), fade, 1.0f, shadowDistance, fadeDistance);
    }
    const Vector4f fadeVector(fade[0], fade[1], fade[2], fade[3]);
    // The objects get the two fade values with 1 in z and w. The full vector is returned, and the
    // caller writes it to the same property before the lights.
    WriteBuiltinVector(device, GetBuiltinPropertyID("orvan_LightmapFade"), Vector4f(fade[0], fade[1], 1.0f, 1.0f));
    ColorRGBAf ambient(0.0f, 0.0f, 0.0f, 1.0f);
    if (const RenderSettings* settings = GetRenderSettingsPointer())
        ambient = settings->GetStoredAmbientSkyColor();
    // The stored colour is converted in the linear colour space alone, and its alpha is left as it
    // is.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        ambient.r = LinearChannel(ambient.r);
        ambient.g = LinearChannel(ambient.g);
        ambient.b = LinearChannel(ambient.b);
    }
    WriteBuiltinVector(device, GetBuiltinPropertyID("orvan_Ambient"), Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    return fadeVector;
}

// Copies the scene depth into a texture that can be read while the original stays bound for
// testing. It is done on the three renderers listed here; on others, or when the pool fails, the
// result is null and the caller falls back to G-buffer target 0.
RenderTexture* ResolveDeferredDepth(GfxDevice& device, RenderLoop& loop, RenderSurfaceBase* sceneDepth,
                                    int depthFormat, int width, int height)
{
    const int renderer = device.GetRenderer();
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr ||
        (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererMetal && renderer != kGfxRendererOpenGLCore))
        return nullptr;
    RenderTexture* texture =
        pool->GetTempBuffer(width, height, depthFormat, kDepthColorFormat, 4, kLinearColorSpaceMode, 0, 1);
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsCreated() && !texture->Create())
    {
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    texture->SetName("Deferred Depth");
    texture->SetFilterMode(0);
    RenderLoop::SetBuiltinRenderTexture(loop, kDepthSlot, texture);
    device.ResolveDepthIntoTexture(sceneDepth, texture->GetDepthSurface());
    return texture;
}

// Draws the objects from first up to but not including end, gathering neighbours with the same key
// into one batch. Materials A, A, B, A lead to three SetPass calls, as only neighbours are joined,
// so the sort order decides how well this works. Without a stencil state the stencil is left alone
// and its value stays 0 in the key.
void DrawDeferredObjectPasses(const DeferredRenderLoop& loop, std::uint32_t first, std::uint32_t end, int renderPath,
                              int lightMode, const DeviceStencilState* stencilState, GfxDevice& device,
                              ShaderPassContext& passContext)
{
    RenderNodeQueue& queue = *loop.context->nodeQueue;
    BatchRenderer renderer(queue, (loop.flags & DeferredRenderLoop::kFlagDynamicBatching) != 0);
    SHState sh(renderer);
    LightmapSTState lightmapST(renderer);
    sh.Init();
    lightmapST.Init();
    LODFadeCache lodFade;
    InitLODFadeCache(lodFade, renderer);
    // With deferred reflections the objects reflect nothing themselves.
    const bool deferredReflections = (loop.flags & DeferredRenderLoop::kFlagReflections) != 0;
    const ReflectionProbesContext& reflectionProbes = loop.context->sharedScene->reflectionProbes;
    ReflectionProbeState reflection(renderer);
    ReflectionProbeBlend blend = reflectionProbes.defaultBlend;
    if (deferredReflections)
    {
        // Only the textures are swapped for black; the other values of the default blend stay. As
        // Apply is skipped in the loop below, this blend holds for the whole range.
        for (ReflectionProbeShaderEntry& entry : blend.entries)
            entry.textureID = std::int32_t(GetBlackCubeTextureID());
    }
    reflection.Init(blend);

    // Everything that must match for an object to join the running batch. Mesh and submesh are not
    // part of it, since they are passed to Add for each object.
    struct DrawKey
    {
        const SharedMaterialData* material = nullptr;
        const Quillmark::Pass* pass = nullptr;
        int subShader = -1;
        std::uint32_t stencil = 0;
        std::uint16_t lightmap = 0xFFFF;
        std::uint32_t transformType = 0;
    } last;
    bool haveLast = false;

    for (std::uint32_t k = first; k < end; ++k)
    {
        const std::uint32_t index = loop.order[k];
        const RenderObject& object = loop.objects[index];
        // These went to the forward list although their shader has a sub-shader for this path, so
        // without the flag they would be drawn twice. Objects lacking such a sub-shader drop out
        // at the next test instead.
        if ((loop.objectFlags[index] & DeferredRenderLoop::kObjectDrawnForward) != 0)
            continue;
        const int subShaderIndex = GetPathSubShader(object.shader, renderPath);
        if (subShaderIndex < 0)
            continue;
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        SetLODFadeBatched(lodFade, node.lodFade);
        lightmapST.Apply(node);
        if (!deferredReflections)
        {
            GetRendererProbeBlend(reflectionProbes, node, reflectionProbes.defaultBlend, blend);
            reflection.Apply(blend);
        }
        // An object with lightmap index 12 gets the ambient coefficients here; indices 65534 and
        // 65535 let the light probes through, provided the object takes baked lighting.
        ApplyObjectLightProbes(sh, loop.probes, node, TakesBakedLighting(node, loop.baked) &&
                                                          node.rendererData.lightmapIndex >= 65534);
        const bool inside = (loop.objectFlags[index] & DeferredRenderLoop::kObjectInsideShadowDistance) != 0;
        // The object's own bits are joined with those the device state asks for, and the result is
        // part of the key, so a different value starts a new batch.
        const std::uint32_t stencil =
            stencilState != nullptr
                ? GetGBufferStencilValue(node, inside, loop.baked, loop.layerTable) | device.GetState().stencilRefBits
                : 0u;
        const SharedMaterialData& material = *node.materials[object.materialIndex].sharedMaterialData;
        Quillmark::SubShader& subShader = object.shader->GetRuntimeShader()->GetSubShader(subShaderIndex);
        // A sub-shader may hold several passes of the wanted light mode, and the object is then
        // added once for each.
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            Quillmark::Pass& pass = *subShader.GetPass(p);
            if (pass.GetLightMode() != lightMode)
                continue;
            const std::uint32_t transformType = node.rendererData.transformInfo.transformType;
            const bool changed = !haveLast || last.material != &material || last.pass != &pass ||
                                 last.subShader != subShaderIndex || last.stencil != stencil ||
                                 last.lightmap != node.rendererData.lightmapIndex ||
                                 last.transformType != transformType;
            if (changed)
            {
                // The objects gathered so far belong to the old state and must be drawn before the
                // sign, the pass or the stencil changes.
                renderer.Flush();
                SetWorldTransformSign(device, (transformType & 4u) != 0);
                if (renderer.SetPass(passContext, material, object.shader, subShaderIndex, pass, p, false) ==
                    nullptr)
                {
                    // The device no longer matches the stored key, so the next object has to set
                    // its pass anew even if its key is equal to the old one.
                    haveLast = false;
                    continue;
                }
                // Set after SetPass, so that the G-buffer's stencil replaces whatever the pass
                // itself asks for.
                if (stencilState != nullptr)
                    device.SetStencilState(stencilState, int(stencil));
                last = DrawKey{&material, &pass, subShaderIndex, stencil, node.rendererData.lightmapIndex,
                               transformType};
                haveLast = true;
            }
            renderer.Add(int(object.nodeIndex), object.subMeshIndex);
        }
    }
    // Draws the last batch, which no change of key has flushed.
    renderer.Flush();
}

// The main light, when there is one, is the first of the active lights. Area lights do not count,
// whatever their lightmapping mode.
bool IsMainLightMixed(const ActiveLights& lights)
{
    if (!lights.hasMainLight || lights.lights.empty() || lights.lights[0].light == nullptr)
        return false;
    const SharedLightData& light = *lights.lights[0].light;
    return light.m_Type != kAreaLight && light.m_Lightmapping == kMixedLightmapping;
}

// Gives -1 without a shader or its runtime form. Callers take a negative index to mean that the
// object cannot be drawn in this path.
int GetPathSubShader(const Shader* shader, int renderPath)
{
    const Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetSubShaderIndexForPath(renderPath) : -1;
}

// Decides for each object whether it lies within the shadow distance, whether it widens the
// receiver bounds and whether it goes to the forward list. The list is walked in sorted order, so
// the forward objects keep that order among themselves.
void PrepareDeferredObjects(DeferredRenderLoop& loop, bool mainLightMixed, int renderPath)
{
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    // Clears the flags first, because the loop below only adds bits.
    loop.objectFlags.resize_initialized(loop.objects.size(), 0);
    for (std::uint32_t k = 0; k < loop.order.size(); ++k)
    {
        const std::uint32_t index = loop.order[k];
        const RenderObject& object = loop.objects[index];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        const AABB& bounds = node.rendererData.transformInfo.worldAABB;
        bool inside = true;
        if (object.distance > loop.shadowDistance)
        {
            const Vector3f& f = loop.cameraForward;
            // Half the length of the box measured along the view direction. With shadow distance
            // 50, distance 52, forward (0, 0, 1) and a z extent of 3, the nearest part is at 49,
            // so the object still counts as inside.
            const float reach = std::fabs(f.x) * bounds.m_Extent.x + std::fabs(f.y) * bounds.m_Extent.y +
                                std::fabs(f.z) * bounds.m_Extent.z;
            inside = object.distance - reach <= loop.shadowDistance;
        }
        bool receiver = false;
        if (inside)
        {
            loop.objectFlags[index] |= DeferredRenderLoop::kObjectInsideShadowDistance;
            if ((node.rendererData.GetFlags() & kReceiveShadowsFlag) != 0)
            {
                // Deferred and forward receivers both count, since the shadow maps prepared from
                // these bounds serve both.
                EncapsulateAABB(loop.receiverBounds, bounds);
                receiver = true;
            }
        }
        const bool deferred = GetPathSubShader(object.shader, renderPath) >= 0;
        // Under a mixed main light, objects with baked lighting are drawn forward even if their
        // shader supports this path.
        const bool bakedUnderMixed = deferred && mainLightMixed && TakesBakedLighting(node, loop.baked);
        if (!deferred || bakedUnderMixed)
        {
            loop.forwardList->push_back(object);
            if (receiver)
                loop.forwardReceivers = true;
            // Only this case needs the flag; an object without a sub-shader for the path is
            // skipped by the G-buffer draw anyway.
            if (bakedUnderMixed)
                loop.objectFlags[index] |= DeferredRenderLoop::kObjectDrawnForward;
        }
    }
}

// Rounds the length up, so there are never more ranges than chunks asked for. 1000 objects in 3
// chunks give the length 334 and the ranges 0 to 334, 334 to 668 and 668 to 1000, as long as the
// minimum size is not larger. No objects still give one range, 0 to 0, and a chunk count below 1
// is treated as 1.
void SplitGBufferChunks(int objectCount, int chunkCount, dynamic_array<std::pair<int, int>>& ranges)
{
    const int length = std::max(objectCount / std::max(chunkCount, 1) + 1, kMinGBufferChunkSize);
    ranges.clear();
    int first = 0;
    do
    {
        const int end = std::min(first + length, objectCount);
        ranges.push_back({first, end});
        first = end;
    } while (first < objectCount);
}

// Null when there are no graphics settings or when the settings name no shader for this type,
// which callers take as the feature being off.
Material* GetDeferredLightingMaterial(int type, int minimumPasses)
{
    GraphicsSettings* settings = GetGraphicsSettingsPointer();
    if (settings == nullptr)
        return nullptr;
    std::int32_t& id = s_MaterialIDs[type == int(BuiltinShaderType::DeferredReflections) ? 1 : 0];
    Object* slot = id != 0 ? dynamic_cast<Material*>(DereferenceInstanceID(id)) : nullptr;
    const BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(BuiltinShaderType(type));
    if (entry.m_Shader.GetInstanceID() == 0)
        return nullptr;
    PrepareBuiltinShaderMaterial(entry, slot, minimumPasses, kHiddenHideFlags);
    // Read back from slot, so that the next call finds the material this one ended with.
    id = slot != nullptr ? slot->GetInstanceID() : 0;
    return dynamic_cast<Material*>(slot);
}

// Adds the forward objects to the camera's depth ahead of their real drawing. When nothing
// qualifies it returns before binding, so the caller's targets stay as they were.
void RenderForwardObjectsDepth(RenderLoopContext& context, const RenderObjectList& forwardList,
                               RenderSurfaceBase* colorSurface, RenderTexture* colorTexture,
                               RenderSurfaceBase* depthSurface, bool allObjects, ShaderPassContext& passContext)
{
    if (forwardList.empty() || context.sharedScene == nullptr)
        return;
    RenderObjectList drawn(kMemTempAlloc);
    if (allObjects)
        drawn = forwardList;
    else
    {
        // Only shadow receivers need their depth for the screen-space shadows.
        for (const RenderObject& object : forwardList)
        {
            const RenderNode& node = context.nodeQueue->GetNode(int(object.nodeIndex));
            if ((node.rendererData.GetFlags() & kReceiveShadowsFlag) != 0)
                drawn.push_back(object);
        }
    }
    if (drawn.empty())
        return;
    RenderTexture::SetActiveMRT(1, &colorSurface, depthSurface, &colorTexture, 0, -1, 0, 0);
    GfxDevice& device = *GetGfxDevice();
    const bool bias = GetGraphicsCaps().needsForwardDepthBias;
    // The bias is global device state, so it is set back to zero right after the list; otherwise
    // it would shift later draws too.
    if (bias)
        device.SetGlobalDepthBias(1.0f, 0.0f);
    DepthPassRenderList(drawn, *context.sharedScene, ReplacementShaderRecord(), false, passContext);
    if (bias)
        device.SetGlobalDepthBias(0.0f, 0.0f);
}

// True when the camera asks for a depth texture, or when the first active light is a directional
// main light with shadows. Without a native depth texture the answer is false in either case.
bool ForwardObjectsNeedDepth(const RenderLoopContext& context)
{
    if (!GetGraphicsCaps().hasNativeDepthTexture || context.camera == nullptr || context.sharedScene == nullptr)
        return false;
    if ((context.camera->GetDepthTextureMode() & kDepthTextureModeDepth) != 0)
        return true;
    const ActiveLights& lights = context.sharedScene->activeLights;
    return lights.hasMainLight && !lights.lights.empty() && lights.lights[0].light != nullptr &&
           lights.lights[0].type == 1 && lights.lights[0].castsShadows;
}

// Combines depth and normals in one screen-sized texture. It blits without a source texture, so
// the G-buffer textures must already be set in the property sheet.
RenderTexture* RenderCombinedDepthNormals(RenderLoopContext& context, ShaderPassContext& passContext)
{
    static std::int32_t s_MaterialID = 0;
    auto* material = dynamic_cast<Material*>(DereferenceInstanceID(s_MaterialID));
    // The material is made on first use and again if it has been destroyed since; a missing shader
    // leaves the id at 0, and the next call tries again.
    if (material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
        material = shader != nullptr ? Material::CreateMaterial(shader, kHiddenHideFlags) : nullptr;
        s_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    RenderBufferManager* pool = GetRenderBufferManager();
    if (material == nullptr || pool == nullptr || context.camera == nullptr || context.loop == nullptr)
        return nullptr;
    const RectInt pixels = RoundRectToPixels(context.camera->GetPixelRect());
    RenderTexture* texture = MakeGBufferTarget(*pool, pixels.width, pixels.height, kDefaultColorFormat, true);
    if (texture == nullptr)
        return nullptr;
    // Replaces the general name that MakeGBufferTarget has given.
    texture->SetName("Camera DepthNormals");
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    GraphicsHelper::Clear(1, clear, 1.0f, 0, passContext);
    BlitWithMaterial(passContext, nullptr, texture, material, 0, false, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    RenderLoop::SetBuiltinRenderTexture(*context.loop, kDepthNormalsSlot, texture);
    passContext.properties.SetTexture(ShaderPropertyID::Lookup("_CameraDepthNormalsTexture"), texture);
    passContext.properties.SetTexture(ShaderPropertyID::Lookup("_LastCameraDepthNormalsTexture"), texture);
    return texture;
}

// Allocates and binds the targets, clears them and draws the deferred objects into them. The
// entries of targets must be null on entry, as the cleanup after a failure looks at all of them.
// False means that they are null again and nothing has been bound or drawn.
bool DeferredRenderLoop::RenderGBuffer(RenderTexture* cameraTarget, bool hdr, JobFence& prepareFence,
                                       bool mainLightMixed, RenderTexture* targets[kGBufferTargetCount])
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* global = GetGlobalShaderPassContext();
    Camera& camera = *context->camera;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RectInt pixels = RoundRectToPixels(camera.GetPixelRect());
    RenderBufferManager* pool = GetRenderBufferManager();
    const int linearFormat = caps.supportsRenderTextureFormat[kLinearGBufferFormat] ? kLinearGBufferFormat
                                                                                     : kDefaultColorFormat;
    bool complete = pool != nullptr;
    for (int t = 0; t < kGBufferTargetCount && complete; ++t)
    {
        // Target 3 collects the light. With HDR the camera target takes that place, so the lit
        // picture needs no copy at the end.
        if (t == 3 && hdr)
            targets[t] = cameraTarget;
        else
            targets[t] = MakeGBufferTarget(*pool, pixels.width, pixels.height, t < 2 ? kDefaultColorFormat : linearFormat,
                                           t >= 2);
        complete = targets[t] != nullptr;
    }
    if (!complete)
    {
        for (int t = 0; t < kGBufferTargetCount; ++t)
        {
            // The camera target belongs to the camera and not to the pool, so it is cleared from
            // the array without being released.
            if (targets[t] != nullptr && targets[t] != cameraTarget)
                pool->ReleaseTempBuffer(targets[t]);
            targets[t] = nullptr;
        }
        return false;
    }
    // Target t goes to slot 10 + t, so 10 to 13 without HDR; with HDR slot 13 is left out.
    for (int t = 0; t < kGBufferTargetCount; ++t)
    {
        if (targets[t] != cameraTarget)
            RenderLoop::SetBuiltinRenderTexture(*context->loop, kFirstGBufferSlot + t, targets[t]);
    }

    device->SetUserFrontFaceFlip(false);
    // Each drawn pixel that passes the depth test stores its object's value, whatever was there
    // before. The write mask limits this to the bits of the G-buffer; reflections and lights later
    // pick their pixels by them.
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    stencil.writeMask = kStencilGBufferWriteMask;
    stencil.stencilFuncFront = stencil.stencilFuncBack = kCompareAlways;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilReplace;
    DeviceStencilState* stencilState = device->CreateStencilState(stencil);

    RenderSurfaceBase* cameraDepth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device->GetBackBufferDepthSurface();
    if (hdr)
    {
        // The camera's clear goes into target 3 before the objects add to it.
        RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
        ClearCamera(camera, true);
    }
    // With HDR three targets are bound for the clear below, so that the background just put into
    // the camera target is not wiped.
    const int createdCount = hdr ? 3 : 4;
    RenderSurfaceBase* colors[kGBufferTargetCount];
    for (int t = 0; t < kGBufferTargetCount; ++t)
        colors[t] = targets[t]->GetColorSurface();
    const bool clearNothing = camera.GetClearFlags() == kClearNothing;
    const int targetFlags = 4 | (clearNothing ? 0 : 8) | (hdr ? 1 : 0);
    RenderTexture::SetActiveMRT(createdCount, colors, cameraDepth, targets, 0, -1, 0, std::uint32_t(targetFlags));
    const float clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GraphicsHelper::Clear(clearNothing ? 1u : 7u, clearColor, 1.0f, 0, *global);
    // Now the camera target joins as the fourth target, and the objects write to all of them.
    if (hdr)
        RenderTexture::SetActiveMRT(kGBufferTargetCount, colors, cameraDepth, targets, 0, -1, 0, 0);
    device->SetViewMatrix(context->worldToCamera);
    RunCameraEvent(camera, kCameraEventGBufferBegin);

    const auto* build = static_cast<const BuildSettings*>(GetBuildSettingsRaw());
    // Missing build settings count as batching enabled. The flag has to be in place before the
    // jobs start, because they read it.
    if (build == nullptr || build->enableDynamicBatching)
        flags |= kFlagDynamicBatching;
    // One chunk: the jobs flag that would split the draws is never set here.
    dynamic_array<std::pair<int, int>> ranges(kMemTempAlloc);
    SplitGBufferChunks(int(objects.size()), 1, ranges);
    dynamic_array<GfxDeviceAsyncCommand*> scratches(kMemTempAlloc);
    for (const auto& range : ranges)
    {
        // Each range gets a command of its own, with its limits and the stencil state copied in.
        auto* scratch = NewAsyncCommandScratch<DeferredRenderLoopScratch>(*global, *context);
        scratch->firstObject = std::uint32_t(range.first);
        scratch->endObject = std::uint32_t(range.second);
        scratch->stencilState = stencilState;
        scratch->mainLightMixed = mainLightMixed;
        scratch->argument = this;
        scratches.push_back(scratch);
    }
    // The draws depend on the prepare job, since they read the object flags it writes. The device
    // gets a copy of the fence, so the caller can still wait on the original.
    JobFence deviceFence = prepareFence;
    device->ExecuteAsync(int(scratches.size()), &GBufferJob, scratches.data(), this, deviceFence);
    // The calling thread waits on its own copy of the fence afterwards.
    RunCameraEvent(camera, kCameraEventGBufferEnd);
    for (GfxDeviceAsyncCommand* scratch : scratches)
        DeleteAsyncCommandScratch(static_cast<DeferredRenderLoopScratch*>(scratch));
    return true;
}

// The early returns come before the loop object is made, so they leave the outputs at their
// defaults and the forward list untouched. Once it is made, each way out waits for the prepare job
// before releasing it.
void DoDeferredRenderLoop(RenderLoopContext& context, const RenderObjectList& objects,
                          RenderObjectList& forwardList, CullResults& cullResults, DeferredLoopOutputs& outputs)
{
    outputs = DeferredLoopOutputs();
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* global = GetGlobalShaderPassContext();
    if (device == nullptr || global == nullptr || context.camera == nullptr || context.loop == nullptr)
        return;
    Material* lighting = GetDeferredLightingMaterial(int(BuiltinShaderType::Deferred), 2);
    if (lighting == nullptr)
        return;
    Camera& camera = *context.camera;
    const GraphicsCaps& caps = GetGraphicsCaps();

    DeferredRenderLoop* loop = DeferredRenderLoop::Create(context, objects, forwardList);
    // A reflections material decides the flag here, before the G-buffer is drawn, because the
    // objects must then leave out their own reflections.
    if (GetDeferredLightingMaterial(int(BuiltinShaderType::DeferredReflections), 1) != nullptr)
        loop->flags |= DeferredRenderLoop::kFlagReflections;
    const int sortMode = camera.GetOpaqueSortMode();
    // Mode 1 forces the distance sort, mode 0 uses it except on ES devices, and other modes turn
    // it off.
    loop->distanceSort = sortMode == 1 || (sortMode == 0 && !caps.isES);
    float farDistance = 0.0f;
    camera.GetShadowDistance(loop->shadowDistance, farDistance);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    loop->cameraForward = Vector3f(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    // Taken before the draws are started, so that they read this snapshot and not the live
    // settings.
    TakeLightProbeSnapshot(loop->probes, GetLightmapSettingsOrNull(), GetRenderSettingsPointer());
    loop->baked.hasLightProbes = (loop->probes.flags & LightProbeSnapshot::kHasTetrahedra) != 0;

    JobQueue* jobs = GetJobQueue();
    JobFence sortFence;
    JobFence prepareFence;
    PrepareJobData prepare{loop, IsMainLightMixed(context.sharedScene->activeLights)};
    if (jobs != nullptr)
    {
        // The prepare job waits for the sort through sortFence, while this thread goes on with the
        // setup.
        ScheduleJob(sortFence, &DeferredRenderLoop::SortRenderObjectsJob, loop);
        ScheduleJobDepends(prepareFence, &DeferredRenderLoop::PrepareObjectsJob, &prepare, sortFence);
    }
    else
    {
        // Without a job queue both steps run here in the same order, and the fences stay empty,
        // which is why they are tested before each wait.
        DeferredRenderLoop::SortRenderObjectsJob(loop);
        DeferredRenderLoop::PrepareObjectsJob(&prepare);
    }

    const Vector4f fade = SetupFadeAndAmbient(*device, context);
    RenderTexture* cameraTarget = camera.GetCurrentTargetTexture();
    // Its surfaces are bound further down, so it has to exist by then.
    if (cameraTarget != nullptr && !cameraTarget->IsCreated())
        cameraTarget->Create();
    // Must be complete before RenderGBuffer, whose draws take each object's stencil value from
    // this table.
    BuildLightLayerStencilTable(loop->layerTable, CollectExcludedLightLayers(GetLightManager()));

    // The G-buffer.
    const bool hdr = camera.IsHDR() && cameraTarget != nullptr;
    const RectInt pixels = RoundRectToPixels(camera.GetPixelRect());
    RenderTexture* targets[kGBufferTargetCount] = {};
    if (!loop->RenderGBuffer(cameraTarget, hdr, prepareFence, prepare.mainLightMixed, targets))
    {
        // Without the whole G-buffer nothing can be lit: the forward loop
        // draws every object instead.
        ReportLogEntryOnce("Deferred shading needs four G-buffer render textures, but the pool gave none; "
                           "drawing forward",
                           512, 0);
        // The job may still be adding to the forward list and reading the data on this stack, so
        // it has to end before the list is cleared.
        if (!prepareFence.IsEmpty())
            SyncFence(prepareFence);
        // Some objects may have been added already; clearing the list keeps them from being drawn
        // twice.
        forwardList.clear();
        SendEverythingForward(*loop);
        loop->Release(kMemTempJobAlloc);
        return;
    }
    // From here on the forward list, the receiver bounds and forwardReceivers are final.
    if (!prepareFence.IsEmpty())
        SyncFence(prepareFence);
    RenderSurfaceBase* cameraDepth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device->GetBackBufferDepthSurface();
    MinMaxAABB& receivers = loop->receiverBounds;
    // With no receiver the minimum stays above the maximum, and such empty bounds are left alone.
    // The margin gives a flat receiver some thickness: a floor at y 0 spans -0.01 to 0.01.
    if (receivers.m_Min.x <= receivers.m_Max.x)
    {
        receivers.m_Min = receivers.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
        receivers.m_Max = receivers.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    }
    PreparedLights preparedLights;
    // The jobs started here may go on reading the receiver bounds, which are part of the loop
    // object.
    PrepareLightsForRendering(context, cullResults, receivers, preparedLights);

    // Forward objects leave their depth too when a depth texture or the
    // main directional light's screen-space shadows will read it.
    if (ForwardObjectsNeedDepth(context))
    {
        const bool wantsDepth = (camera.GetDepthTextureMode() & kDepthTextureModeDepth) != 0;
        // A requested depth texture must show all forward objects, while screen-space shadows
        // alone need just the receivers.
        RenderForwardObjectsDepth(context, forwardList, targets[0]->GetColorSurface(), targets[0], cameraDepth,
                                  wantsDepth, *global);
        if (hdr)
            RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
    }

    const int depthFormat = cameraTarget != nullptr ? cameraTarget->GetDepthFormat() : 2;
    // Comes after the forward objects' depth, so that the copy contains them as well.
    RenderTexture* depthTexture =
        ResolveDeferredDepth(*device, *context.loop, cameraDepth, depthFormat, pixels.width, pixels.height);
    if (depthTexture != nullptr)
    {
        outputs.depthSource = depthTexture;
        outputs.depthTextureMade = true;
    }
    // Later users get a source in either case, and depthTextureMade tells them whether it is the
    // resolved texture.
    if (outputs.depthSource == nullptr)
        outputs.depthSource = targets[0];
    ShaderPropertySheet& sheet = global->properties;
    if (caps.hasNativeDepthTexture && depthTexture != nullptr)
    {
        sheet.SetTexture(ShaderPropertyID::Lookup("_CameraDepthTexture"), depthTexture);
        sheet.SetTexture(ShaderPropertyID::Lookup("_LastCameraDepthTexture"), depthTexture);
    }
    static const char* const kGBufferNames[kGBufferTargetCount] = {
        "_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2", "_CameraGBufferTexture3"};
    for (int t = 0; t < kGBufferTargetCount; ++t)
        sheet.SetTexture(ShaderPropertyID::Lookup(kGBufferNames[t]), targets[t]);

    if ((loop->flags & DeferredRenderLoop::kFlagReflections) != 0)
    {
        if (Material* reflections = GetDeferredLightingMaterial(int(BuiltinShaderType::DeferredReflections), 1))
        {
            // Done before the lights, which add to the same target 3.
            RenderTexture* target =
                RenderDeferredReflections(context, *reflections, cameraDepth, hdr, *global);
            BlendReflectionsIntoLighting(context, *reflections, target, targets[3], cameraDepth, hdr, *global);
        }
    }

    // Lights into target 3.
    WriteBuiltinVector(*device, GetBuiltinPropertyID("orvan_LightmapFade"), fade);
    DeferredLightingInputs inputs;
    inputs.lightingMaterial = lighting;
    inputs.lightingTarget = targets[3];
    inputs.cameraTarget = cameraTarget;
    inputs.cameraDepth = cameraDepth;
    inputs.normals = targets[2];
    inputs.lights = &preparedLights;
    inputs.layerTable = &loop->layerTable;
    inputs.fade = fade;
    inputs.hdr = hdr;
    // Tells the light pass to keep the shadow maps for the forward objects drawn later.
    inputs.forwardReceivers = loop->forwardReceivers;
    if (cameraTarget == nullptr)
    {
        // The back buffer's depth stays current with the lighting target.
        RenderSurfaceBase* lightingColor = targets[3]->GetColorSurface();
        RenderTexture::SetActiveMRT(1, &lightingColor, cameraDepth, &targets[3], 0, -1, 0, 0);
    }
    RenderDeferredLighting(context, inputs, *global);

    // Final pass.
    if (hdr)
    {
        // Target 3 already is the camera target, so there is nothing to decode; the events still
        // run, so that commands attached to them are executed.
        RunCameraEvent(camera, kCameraEventFinalPassBegin);
        RunCameraEvent(camera, kCameraEventFinalPassEnd);
    }
    else
        RenderDeferredFinalPass(camera, cameraTarget, targets[3], *lighting, *global);

    if ((camera.GetDepthTextureMode() & kDepthTextureModeDepthNormals) != 0)
        outputs.depthNormals = RenderCombinedDepthNormals(context, *global);
    // Hands the device over with the camera target bound and the view matrix, front face and
    // transform sign reset, since the passes above changed them.
    RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
    device->SetViewMatrix(context.worldToCamera);
    device->SetUserFrontFaceFlip(false);
    SetWorldTransformSign(*device, false);
    // The prepared lights go first, because their shadow jobs may refer to the bounds inside the
    // loop object released next.
    ReleasePreparedLights(preparedLights);
    loop->Release(kMemTempJobAlloc);
}
