/*
 * Drives one camera's render from a list of visible nodes to the finished stages.
 * CreateRenderLoopContext must come first: it ties camera, shared scene and loop together in a
 * reference-counted context, and Run does nothing without one. Run fills the camera values in the
 * context, has BuildRenderObjectLists sort material slots into opaque and transparent lists, then
 * draws opaque objects by the chosen path, sky, motion vectors, after-opaque effects and
 * transparent objects. The deferred paths pass what they could not draw to RenderForwardLeftovers.
 * Cleanup gives back the slot textures and the context.
 */
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/Deferred/DeferredRenderLoop.h"
#include "Runtime/RenderLoops/Deferred/MotionVectorRenderLoop.h"
#include "Runtime/RenderLoops/Deferred/PrePassRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/RenderLoops/DepthPasses.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <new>

namespace
{
// Camera events of the image-effect stages.
constexpr int kEventOpaqueImageEffectsBegin = 12;
constexpr int kEventOpaqueImageEffectsEnd = 13;
constexpr int kEventImageEffectsBegin = 18;
constexpr int kEventImageEffectsEnd = 19;

// Restores the device's wireframe flag however the run ends.
class WireframeRestore
{
public:
    WireframeRestore() : m_Device(GetGfxDevice()), m_Wireframe(m_Device != nullptr && m_Device->GetWireframe()) {}
    ~WireframeRestore()
    {
        if (m_Device != nullptr)
            m_Device->SetWireframe(m_Wireframe);
    }
    // A copy would write the flag back a second time, at the end of its own life.
    WireframeRestore(const WireframeRestore&) = delete;
    WireframeRestore& operator=(const WireframeRestore&) = delete;

private:
    // Must stay declared before m_Wireframe: members are initialised in declaration order, and the
    // flag's initialiser reads through this pointer.
    GfxDevice* m_Device;
    bool m_Wireframe;
};

// Has to run before BuildRenderObjectLists, which reads the matrix, the camera position and the
// sort choice set here.
void PrepareContextFromCamera(RenderLoopContext& context, Camera& camera)
{
    context.worldToCamera = camera.GetWorldToCameraMatrix();
    context.renderRect = camera.GetRenderRectangle();
    Matrix4x4f cameraToWorld;
    // The translation of the inverted view matrix is the camera's position in the world.
    // InvertAffine suits a view matrix, which carries no projection.
    Matrix4x4f::InvertAffine(context.worldToCamera, cameraToWorld);
    context.cameraPosition = cameraToWorld.GetPosition();
    switch (camera.GetTransparencySortMode())
    {
    case 2:
        context.sortByViewDepth = true;
        break;
    case 1:
        context.sortByViewDepth = false;
        break;
    // Without an explicit mode the projection decides: orthographic cameras sort by view depth,
    // perspective ones by distance from the camera.
    default:
        context.sortByViewDepth = camera.GetOrthographic();
        break;
    }
}
} // namespace

RenderLoopContext::RenderLoopContext()
{
    opaque.set_memory_label(kMemTempJobAlloc);
    transparent.set_memory_label(kMemTempJobAlloc);
}

RenderLoopContext::~RenderLoopContext()
{
    // Pairs with the AddRef in CreateRenderLoopContext. It runs when the last holder lets the
    // context go, which can be later than the loop's Cleanup.
    if (sharedScene != nullptr)
        sharedScene->Release(kMemTempJobAlloc);
}

RenderLoop* RenderLoop::Create()
{
    // Raw labelled memory with the object built in place, so it must end through Destroy, which
    // uses the same label; a plain delete would not match. A failed allocation gives null.
    void* memory = LabelledNew(sizeof(RenderLoop), kMemRenderer, 16, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) RenderLoop() : nullptr;
}

void RenderLoop::Destroy(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    // Comes before the destructor because the loop holds raw pointers, which its destructor does
    // not release.
    Cleanup(*loop);
    loop->~RenderLoop();
    LabelledDelete(loop, kMemRenderer);
}

void CreateRenderLoopContext(Camera& camera, SharedRendererScene& sharedScene, RenderLoop& loop)
{
    // Drops the context and slot textures of an earlier render first, so a loop can be used again.
    // If the allocation below fails, the loop is left without a context and Run returns at once.
    RenderLoop::Cleanup(loop);
    RenderLoopContext* context = NewThreadSharedObject<RenderLoopContext>(kMemTempJobAlloc);
    if (context == nullptr)
        return;
    // Taken only after the context exists, so a failed allocation leaves the scene's count
    // unchanged. The context's destructor gives it back.
    sharedScene.AddRef();
    context->sharedScene = &sharedScene;
    context->nodeQueue = &sharedScene.renderNodes;
    context->camera = &camera;
    context->shadowMapCache = &camera.GetShadowMapCache();
    context->loop = &loop;
    loop.context = context;
}

// Pointers are cleared as they are released, so a second call, such as the one from Destroy, finds
// nothing left to release.
void RenderLoop::Cleanup(RenderLoop& loop)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    for (RenderTexture*& texture : loop.builtinTextures)
    {
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    // Gives up the loop's own reference only; another holder of the context keeps it alive.
    if (loop.context != nullptr)
        loop.context->Release(kMemTempJobAlloc);
    loop.context = nullptr;
}

// A texture stored here is handed to the temporary pool by Cleanup. Ids outside 0 to 15 are
// ignored.
void RenderLoop::SetBuiltinRenderTexture(RenderLoop& loop, int id, RenderTexture* texture)
{
    if (id >= 0 && id < kBuiltinRenderTextureCount)
        loop.builtinTextures[id] = texture;
}

RenderTexture* RenderLoop::GetBuiltinRenderTexture(const RenderLoop& loop, int id)
{
    // Slot 1 is not read: the active texture changes during a render, so it is asked for at the
    // time of the call.
    if (id == 1)
        return RenderTexture::GetActive();
    return id >= 0 && id < kBuiltinRenderTextureCount ? loop.builtinTextures[id] : nullptr;
}

// Makes one object for each node and material slot that has a shader to draw with. Objects refer
// back by nodeIndex and materialIndex, so the node queue must keep its order while the lists are
// in use.
void BuildRenderObjectLists(RenderLoopContext& context, const Shader* replacementShader, int replacementTag)
{
    context.opaque.clear();
    context.transparent.clear();
    RenderNodeQueue& queue = *context.nodeQueue;
    const Matrix4x4f& view = context.worldToCamera;
    const int nodeCount = queue.GetNodeCount();
    for (int i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if (node.rendererData.GetCastShadows() == 3 || node.materialCount < 1)
            continue;
        const Vector3f& centre = node.rendererData.transformInfo.worldAABB.m_Center;
        // Only the third row of the view matrix is needed, as it alone gives the view-space z of
        // the bounds' centre.
        const float viewZ = view.Get(2, 0) * centre.x + view.Get(2, 1) * centre.y + view.Get(2, 2) * centre.z +
                            view.Get(2, 3);
        float distance = viewZ;
        if (!context.sortByViewDepth)
        {
            const Vector3f d = centre - context.cameraPosition;
            // Negated so that both measures run the same way: farther objects get smaller values,
            // as view z is negative in front of the camera. The squared length avoids a root and
            // keeps the order. A centre offset by (3, 0, 4) gives -25.
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        // A positive bias makes the node count as farther: -25 with a bias of 2 becomes -27.
        distance -= node.sortDistanceBias;
        const std::uint32_t geometryHigh = (std::uint32_t(node.meshSortID) & 0xFFFFu) << 16;
        for (int j = 0; j < node.materialCount; ++j)
        {
            const RenderNodeMaterial& slot = node.materials[j];
            const SharedMaterialData* data = slot.sharedMaterialData;
            Shader* shader = data != nullptr ? data->shader : nullptr;
            if (shader == nullptr)
                continue;
            int subShader = -1;
            Shader* drawn = shader;
            if (replacementShader != nullptr)
            {
                subShader = GetReplacementSubShaderIndex(*shader, replacementShader, replacementTag, data);
                // A negative result means the replacement has no subshader for this material, and
                // the slot is left out instead of being drawn with its own shader.
                if (subShader < 0)
                    continue;
                drawn = const_cast<Shader*>(replacementShader);
            }
            int queueValue = slot.customRenderQueue;
            // A negative custom queue means the slot sets none, so the queue comes from the shader
            // really drawn: the chosen subshader's under replacement, else the shader's default.
            if (queueValue < 0)
            {
                const Quillmark::RuntimeShader* runtime = drawn->GetRuntimeShader();
                if (runtime == nullptr)
                    continue;
                queueValue = subShader >= 0 ? runtime->GetQueue(subShader) : runtime->GetQueue();
            }
            // Without a subset table, slot j draws submesh j.
            const std::int32_t subMesh = node.subsetIndices != nullptr ? node.subsetIndices[j] : j;
            RenderObject object;
            object.shader = drawn;
            // The node's own material is kept even when the shader is the replacement.
            object.materialID = data->ownerMaterial;
            object.nodeIndex = std::uint32_t(i);
            object.queue = std::int16_t(queueValue);
            object.subMeshIndex = std::uint16_t(subMesh);
            object.subShaderIndex = std::int16_t(subShader);
            object.materialIndex = std::uint16_t(j);
            object.distance = distance;
            object.viewDepth = -viewZ;
            // Mesh ID in the high half, submesh in the low: ID 5 with submesh 2 gives 0x00050002.
            // Only the low 16 bits of each count, so mesh IDs that differ above them share a key.
            // In the next statement, queue 2500 still goes to the opaque list and 2501 to the
            // transparent one.
            object.geometryKey = geometryHigh | (std::uint32_t(subMesh) & 0xFFFFu);
            (queueValue <= kLastOpaqueQueue ? context.opaque : context.transparent).push_back(object);
        }
    }
}

void RenderLoop::Run(RenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache& shadowMapCache)
{
    RenderLoopContext* context = loop.context;
    if (context == nullptr || context->camera == nullptr || context->sharedScene == nullptr)
        return;
    context->shadowCulling = cullResults.shadowCullingData;
    // Replaces the camera's own cache, set when the context was made, with the one given for this
    // run.
    context->shadowMapCache = &shadowMapCache;
    // Declared after the early return and destroyed when Run ends, so the flag is put back after
    // the last stage.
    WireframeRestore wireframe;
    Camera& camera = *context->camera;

    PrepareContextFromCamera(*context, camera);
    for (RenderTexture*& texture : loop.builtinTextures)
        texture = nullptr;
    BuildRenderObjectLists(*context, cullResults.replacementShader, cullResults.replacementTag);

    // Set before any stage draws: in linear colour space the device converts to sRGB on writing,
    // otherwise values are written as they are.
    if (GfxDevice* device = GetGfxDevice())
        device->SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);

    switch (renderingPath)
    {
    case 3:
    {
        // The deferred loop takes the opaque list and puts into this one what it cannot draw;
        // outputs carries the depth textures it made to the forward step.
        RenderObjectList leftovers(kMemTempJobAlloc);
        DeferredLoopOutputs outputs;
        DoDeferredRenderLoop(*context, context->opaque, leftovers, cullResults, outputs);
        RenderForwardLeftovers(renderingPath, *context, cullResults, outputs.depthTextureMade, outputs.depthSource,
                               outputs.depthNormals, leftovers);
        break;
    }
    case 2:
    {
        RenderObjectList leftovers(kMemTempAlloc);
        DeferredLoopOutputs outputs;
        DoPrePassRenderLoop(*context, context->opaque, leftovers, cullResults, outputs);
        RenderForwardLeftovers(renderingPath, *context, cullResults, outputs.depthTextureMade, outputs.depthSource,
                               outputs.depthNormals, leftovers);
        break;
    }
    // Vertex lit and forward both come here, as does any other value: the whole opaque list is
    // drawn forward and there are no leftovers.
    default:
        ForwardShaderRenderLoop::Render(*context, context->opaque, cullResults, true, false, true, 0);
        break;
    }

    RenderSkybox(camera);
    RenderMotionVectors(*context);
    // The after-opaque effects must run before the transparent objects, which then blend over the
    // filtered image and are not filtered by this stage themselves.
    RunImageEffects(loop, camera.GetTargetTexture(), true);
    ForwardShaderRenderLoop::Render(*context, context->transparent, cullResults, false, false, false, 0);
    ShaderPassContext* passContext = GetGlobalShaderPassContext();
    if (passContext != nullptr)
        RenderDepthTextures(*context, nullptr, nullptr, context->transparent, false, false, false, *passContext);
    // The pointer came from this run's cull results, so it must not outlast them in the context.
    context->shadowCulling = nullptr;
}

void RenderForwardLeftovers(int mode, RenderLoopContext& context, CullResults& cullResults, bool depthFlag,
                            RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                            RenderObjectList& leftovers)
{
    // Returning here skips the depth step as well, since it would have nothing to draw.
    if (leftovers.empty())
        return;
    RenderSettings* settings = GetRenderSettingsPointer();
    const bool fog = settings != nullptr && settings->GetUseFog();
    // In deferred shading the leftovers are drawn with the scene's fog setting off. The setting is
    // global, so the saved value is written back right after the draw; legacy deferred lighting
    // leaves it alone.
    if (mode == 3 && settings != nullptr)
        settings->SetUseFog(false);
    ForwardShaderRenderLoop::Render(context, leftovers, cullResults, true, true, false, kRenderFlagNoTargetCopy);
    if (mode == 3 && settings != nullptr)
        settings->SetUseFog(fog);
    // The first true is skipDepth, so of the two passes only the depth-normals one can run from
    // here.
    if (ShaderPassContext* passContext = GetGlobalShaderPassContext())
        RenderDepthTextures(context, depthTexture, depthNormalsTexture, leftovers, depthFlag, true, true,
                            *passContext);
}

void RenderDepthTextures(RenderLoopContext& context, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                         RenderObjectList& list, bool depthFlag, bool skipDepth, bool restoreWithViewportOnly,
                         ShaderPassContext& passContext)
{
    // Both passes depend on these: without a depth texture the depth-normals pass does not run
    // either.
    if (depthTexture == nullptr || list.empty() || context.camera == nullptr || context.sharedScene == nullptr)
        return;
    Camera& camera = *context.camera;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // The depth surface the camera is drawing into, that of its target or of the back buffer; the
    // passes bind it next to their own colour surface.
    RenderSurfaceBase* targetDepth =
        target != nullptr ? target->GetDepthSurface() : GetGfxDevice()->GetBackBufferDepthSurface();
    // 36 is 32 + 4, so the viewport-only form keeps 4 and drops 32.
    const int flags = restoreWithViewportOnly ? 4 : 36;
    const int mode = camera.GetDepthTextureMode();
    // Bit 1 of the camera's mode asks for depth and bit 2, tested further down, for depth-normals;
    // a mode of 3 asks for both.
    if (!skipDepth && GetGraphicsCaps().hasNativeDepthTexture && (mode & 1) != 0)
    {
        // With the flag the depth texture is bound as the target by itself; without it, its colour
        // surface is paired with the camera's depth surface.
        if (depthFlag)
            RenderTexture::SetActive(depthTexture, 0, -1, 0);
        else
        {
            RenderSurfaceBase* color = depthTexture->GetColorSurface();
            RenderTexture::SetActiveMRT(1, &color, targetDepth, &depthTexture, 0, -1, 0, 0);
        }
        // An empty record has a null shader and tag -1, so no replacement is asked for.
        DepthPassRenderList(list, *context.sharedScene, ReplacementShaderRecord(), false, passContext);
        // The pass has moved the render target, so the camera's setup is applied again before
        // anything else draws; the depth-normals pass below does the same.
        SetupRender(camera, passContext, ComputeCameraMatrices(camera), flags);
    }
    GraphicsSettings* settings = GetGraphicsSettingsPointer();
    Shader* depthNormals = settings != nullptr
                               ? settings->GetBuiltinShaderSettings(BuiltinShaderType::DepthNormals).m_Shader
                               : nullptr;
    if (depthNormalsTexture != nullptr && (mode & 2) != 0 && depthNormals != nullptr)
    {
        RenderSurfaceBase* color = depthNormalsTexture->GetColorSurface();
        RenderTexture::SetActiveMRT(1, &color, targetDepth, &depthNormalsTexture, 0, -1, 0, 0);
        // The built-in shader stands in for the objects' own, its subshader being matched through
        // their RenderType tag.
        ReplacementPassRenderList(list, *context.sharedScene, depthNormals, GetShaderTagID("RenderType"),
                                  passContext);
        SetupRender(camera, passContext, ComputeCameraMatrices(camera), flags);
    }
}

void RenderLoop::RunImageEffects(RenderLoop& loop, RenderTexture* source, bool afterOpaque)
{
    if (loop.context == nullptr || loop.context->camera == nullptr)
        return;
    Camera& camera = *loop.context->camera;
    // The begin and end events fire even when the camera has no filter for this stage, so work
    // attached to them does not depend on image effects.
    RunCameraEvent(camera, afterOpaque ? kEventOpaqueImageEffectsBegin : kEventImageEffectsBegin);
    ImageFilters& filters = camera.GetImageFilters();
    // Each stage has its own filter list, and DoRender is skipped when that list is empty.
    const bool any = afterOpaque ? !filters.GetAfterOpaqueFilters().empty() : !filters.GetFilters().empty();
    ShaderPassContext* passContext = GetGlobalShaderPassContext();
    if (any && passContext != nullptr)
        filters.DoRender(*passContext, source, camera.GetTargetTexture() == nullptr, afterOpaque, false,
                         camera.IsHDR());
    RunCameraEvent(camera, afterOpaque ? kEventOpaqueImageEffectsEnd : kEventImageEffectsEnd);
}
