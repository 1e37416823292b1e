/*
 * Draws opaque objects with a light pre-pass: normals and specular with a stencil value per object
 * first, then the lights into a light buffer, then the objects again with that buffer as input.
 * DoPrePassRenderLoop runs the steps on one DeferredRenderLoop, which carries the sorted objects,
 * their draw order, the layer stencil table and the receiver bounds between them. The scene depth
 * is prepared as a texture before the lights draw, by a resolve or, on OpenGL ES 2, by drawing the
 * objects again. If the normals target cannot be had, all objects go to the forward list instead.
 */
#include "Runtime/RenderLoops/Deferred/PrePassRenderLoop.h"

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/Culling/LODFade.h"
#include "Runtime/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>

namespace
{
constexpr int kNormalsSlot = 7;
constexpr int kLightBufferSlot = 8;
constexpr int kBasePassDepthSlot = 6;
constexpr int kDepthColorFormat = 1;
constexpr int kBasePassDepthBufferFormat = 2;
constexpr int kDefaultColorFormat = 0;
constexpr std::uint32_t kClearNothing = 4;
constexpr std::uint8_t kCompareAlways = 8;
constexpr std::uint8_t kStencilReplace = 2;

// Decides whether a light buffer is worth making. Entry 0 counts even when off screen if it is the
// main light; other lights must be on screen, and entries without a light are passed over.
bool HasLightsToDraw(const ActiveLights& lights)
{
    for (std::size_t i = 0; i < lights.lights.size(); ++i)
    {
        const ActiveLight& light = lights.lights[i];
        if (light.light != nullptr && (light.onScreen || (i == 0 && lights.hasMainLight)))
            return true;
    }
    return false;
}

void ClearTo(bool hdr, ShaderPassContext& passContext)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GraphicsHelper::Clear(1, hdr ? black : white, 1.0f, 0, passContext);
}

// The base pass: normals and specular of every pre-pass object, with its
// stencil value; the others go forward.
RenderTexture* RenderPrePassNormalsSpec(DeferredRenderLoop& loop, RenderSurfaceBase* cameraDepth, const RectInt& pixels,
                                        ShaderPassContext& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *loop.context->camera;
    RenderBufferManager* pool = GetRenderBufferManager();
    device.SetUserFrontFaceFlip(false);
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    // The test always passes and replaces the stored value, except for the light volume bit: 255
    // without 16 leaves a write mask of 239.
    stencil.writeMask = kStencilGBufferWriteMask;
    stencil.stencilFuncFront = stencil.stencilFuncBack = kCompareAlways;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilReplace;
    const DeviceStencilState* stencilState = device.CreateStencilState(stencil);

    RenderTexture* normals =
        pool != nullptr ? MakeGBufferTarget(*pool, pixels.width, pixels.height, kDefaultColorFormat, true) : nullptr;
    // The caller takes null as the sign to draw everything forward, so nothing may have been drawn
    // by this point.
    if (normals == nullptr)
        return nullptr;
    normals->SetName("Deferred NormalsSpec");
    // A camera that clears nothing has to keep the depth already in its surface, so both the
    // attachment flags and the clear below take the narrower value. The normals texture comes from
    // a pool and may hold old contents, which is why a clear is issued in either case.
    const bool clearNothing = camera.GetClearFlags() == kClearNothing;
    RenderSurfaceBase* color = normals->GetColorSurface();
    RenderTexture::SetActiveMRT(1, &color, cameraDepth, &normals, 0, -1, 0, clearNothing ? 4u : 12u);
    RenderLoop::SetBuiltinRenderTexture(*loop.context->loop, kNormalsSlot, normals);
    const float clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GraphicsHelper::Clear(clearNothing ? 1u : 7u, clearColor, 1.0f, 0, passContext);
    device.SetViewMatrix(loop.context->worldToCamera);
    RunCameraEvent(camera, kCameraEventGBufferBegin);
    // Runs over the whole of loop.order, so PrepareDeferredObjects must have been called before.
    DrawDeferredObjectPasses(loop, 0, std::uint32_t(loop.order.size()), kPrePassRenderPath,
                             Quillmark::kLightModePrePassBase, stencilState, device, passContext);
    RunCameraEvent(camera, kCameraEventGBufferEnd);
    return normals;
}

// The lights into the "Light Buffer" (slot 8), made when some light will
// draw; null when none does or the pool gives no buffer.
RenderTexture* RenderPrePassLighting(DeferredRenderLoop& loop, Material& lighting, const PreparedLights& lights,
                                     RenderTexture* cameraTarget, RenderSurfaceBase* cameraDepth, RenderTexture* normals,
                                     const RectInt& pixels, const Vector4f& fade, bool hdr, ShaderPassContext& passContext)
{
    RenderLoopContext& context = *loop.context;
    // No light means no pool buffer and no full-size clear; the caller then falls back to the
    // small neutral buffer.
    if (!HasLightsToDraw(context.sharedScene->activeLights))
        return nullptr;
    GfxDevice& device = *GetGfxDevice();
    RenderBufferManager* pool = GetRenderBufferManager();
    const int format = hdr ? device.GetDefaultHDRRTFormat() : kDefaultColorFormat;
    RenderTexture* lightBuffer =
        pool != nullptr ? MakeGBufferTarget(*pool, pixels.width, pixels.height, format, true) : nullptr;
    if (lightBuffer == nullptr)
        return nullptr;
    lightBuffer->SetName("Light Buffer");
    // The camera's depth surface is attached beside the new colour buffer, so the lights can test
    // the stencil values that the base pass has just written there.
    RenderSurfaceBase* color = lightBuffer->GetColorSurface();
    RenderTexture::SetActiveMRT(1, &color, cameraDepth, &lightBuffer, 0, -1, 0, 4);
    ClearTo(hdr, passContext);
    // The inputs hold plain pointers to the caller's objects, which have to live until
    // RenderDeferredLighting returns.
    DeferredLightingInputs inputs;
    inputs.lightingMaterial = &lighting;
    inputs.lightingTarget = lightBuffer;
    inputs.cameraTarget = cameraTarget;
    inputs.cameraDepth = cameraDepth;
    inputs.normals = normals;
    inputs.lights = &lights;
    inputs.forwardReceivers = loop.forwardReceivers;
    inputs.layerTable = &loop.layerTable;
    inputs.fade = fade;
    inputs.hdr = hdr;
    inputs.prePass = true;
    RenderDeferredLighting(context, inputs, passContext);
    // The slot is filled only after the lights have drawn, when the buffer is ready to be read.
    RenderLoop::SetBuiltinRenderTexture(*context.loop, kLightBufferSlot, lightBuffer);
    // Replaces the value that DoPrePassRenderLoop wrote before the base pass: x and y of the fade
    // stay, z and w become 1 for the final pass.
    WriteBuiltinVector(device, GetBuiltinPropertyID("orvan_LightmapFade"), Vector4f(fade.x, fade.y, 1.0f, 1.0f));
    return lightBuffer;
}

// OpenGL ES 2 cannot read the scene depth back: the pre-pass objects draw
// their depth once more into a depth texture of their own.
RenderTexture* RenderBasePassDepth(DeferredRenderLoop& loop, const RectInt& pixels, ShaderPassContext& passContext)
{
    // Null from here is not fatal: the caller then leaves forward depth on the normals texture and
    // the camera's depth surface.
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture =
        pool->GetTempBuffer(pixels.width, pixels.height, kBasePassDepthBufferFormat, kDepthColorFormat, 0, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred BasePassDepth");
    texture->SetFilterMode(0);
    // A texture that cannot be created goes back to the pool here, as the caller sees only null
    // and could not return it.
    if (!texture->IsCreated() && !texture->Create())
    {
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    GfxDevice& device = *GetGfxDevice();
    RenderLoopContext& context = *loop.context;
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    RenderLoop::SetBuiltinRenderTexture(*context.loop, kBasePassDepthSlot, texture);
    const float clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GraphicsHelper::Clear(7, clearColor, 1.0f, 0, passContext);
    // Set after the clear and right before the draws, which need the camera's view.
    device.SetViewMatrix(context.worldToCamera);

    RenderNodeQueue& queue = *context.nodeQueue;
    BatchRenderer renderer(queue, false);
    LODFadeCache lodFade;
    InitLODFadeCache(lodFade, renderer);
    // Walks the same order as the base pass, so the same objects end up in this depth texture.
    for (std::uint32_t k = 0; k < loop.order.size(); ++k)
    {
        const RenderObject& object = loop.objects[loop.order[k]];
        const int subShaderIndex = GetPathSubShader(object.shader, kPrePassRenderPath);
        // No sub-shader for the pre-pass path means that the object has no base pass to take depth
        // from.
        if (subShaderIndex < 0)
            continue;
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        SetLODFadeBatched(lodFade, node.lodFade);
        // Set anew for each node, since a mirrored node would otherwise leave its sign to the next
        // one.
        SetWorldTransformSign(device, (node.rendererData.transformInfo.transformType & 4u) != 0);
        const SharedMaterialData& material = *node.materials[object.materialIndex].sharedMaterialData;
        Quillmark::SubShader& subShader = object.shader->GetRuntimeShader()->GetSubShader(subShaderIndex);
        // Goes through all passes without stopping at the first match, so a sub-shader with two
        // base passes draws both.
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            Quillmark::Pass& pass = *subShader.GetPass(p);
            if (pass.GetLightMode() != Quillmark::kLightModePrePassBase)
                continue;
            // A pass that could not be set is left out, and the remaining passes still draw.
            if (renderer.SetPass(passContext, material, object.shader, subShaderIndex, pass, p, false) != nullptr)
                renderer.DrawSingleNow(int(object.nodeIndex), object.subMeshIndex, passContext);
        }
    }
    // The last object may have left a flipped sign behind, which would carry over into the draws
    // that follow.
    SetWorldTransformSign(device, false);
    return texture;
}

void RenderPrePassFinal(DeferredRenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr,
                        ShaderPassContext& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *loop.context->camera;
    device.SetUserFrontFaceFlip(false);
    // The camera's colour is bound here for the first time in this loop; the passes before it
    // shared only its depth surface and had colour targets of their own.
    RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
    ClearCamera(camera, true);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    const Texture* buffer = lightBuffer;
    // Null arrives here without a lighting material or when the small neutral buffer could not be
    // made either. The built-in texture has the colour that ClearTo would have used, so objects
    // read no light instead of a stale texture.
    if (buffer == nullptr)
        buffer = hdr ? GetBlackTexture() : GetWhiteTexture();
    passContext.properties.SetTextureWithScaleOffset(ShaderPropertyID::Lookup("_LightBuffer"), buffer, scale, offset);
    RunCameraEvent(camera, kCameraEventFinalPassBegin);
    DrawDeferredObjectPasses(loop, 0, std::uint32_t(loop.order.size()), kPrePassRenderPath,
                             Quillmark::kLightModePrePassFinal, nullptr, device, passContext);
    RunCameraEvent(camera, kCameraEventFinalPassEnd);
}
} // namespace

// Asks the opaque order both ways round to find out whether it separates the two objects at all.
// Only if neither goes first does the tie-break decide, larger first, so 7 precedes 3; equal
// values give false both ways, as a sort's comparison must.
bool ComparePrePassRenderObjects(const RenderObjectSortState& state, const RenderObject& a, const RenderObject& b)
{
    if (CompareRenderObjectsOpaque(state, a, b))
        return true;
    if (CompareRenderObjectsOpaque(state, b, a))
        return false;
    return state.queue->GetNode(int(a.nodeIndex)).sortTieBreak > state.queue->GetNode(int(b.nodeIndex)).sortTieBreak;
}

// Stands in for the light buffer when none was drawn. A small size is enough because all its
// pixels have the same colour, and it goes into the slot that the real buffer would use.
RenderTexture* MakeFakeLightBuffer(RenderLoop& loop, bool hdr, ShaderPassContext& passContext)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    RenderTexture* buffer =
        pool != nullptr ? MakeGBufferTarget(*pool, kFakeLightBufferSize, kFakeLightBufferSize, kDefaultColorFormat, true)
                        : nullptr;
    if (buffer == nullptr)
        return nullptr;
    buffer->SetName("Fake Light Buffer");
    RenderTexture::SetActive(buffer, 0, -1, 0, 0);
    ClearTo(hdr, passContext);
    RenderLoop::SetBuiltinRenderTexture(loop, kLightBufferSlot, buffer);
    return buffer;
}

// Runs the whole pre-pass for one camera. After the loop object is created there are two ways out,
// the forward fallback and the normal end, and each must release it; the prepared lights exist
// only on the second.
void DoPrePassRenderLoop(RenderLoopContext& context, const RenderObjectList& objects, RenderObjectList& forwardList,
                         CullResults& cullResults, DeferredLoopOutputs& outputs)
{
    // Reset before the first check, so that an early return leaves the caller default outputs and
    // not those of an earlier camera.
    outputs = DeferredLoopOutputs();
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* global = GetGlobalShaderPassContext();
    if (device == nullptr || global == nullptr || context.camera == nullptr || context.loop == nullptr)
        return;
    Camera& camera = *context.camera;
    const GraphicsCaps& caps = GetGraphicsCaps();

    DeferredRenderLoop* loop = DeferredRenderLoop::Create(context, objects, forwardList);
    TakeLightProbeSnapshot(loop->probes, GetLightmapSettingsOrNull(), GetRenderSettingsPointer());
    // Has to be known before the base pass, because TakesBakedLighting uses it to decide an
    // object's stencil bit for missing baked lighting.
    loop->baked.hasLightProbes = (loop->probes.flags & LightProbeSnapshot::kHasTetrahedra) != 0;
    const int sortMode = camera.GetOpaqueSortMode();
    RenderObjectSortState sortState;
    // Mode 1 forces distance sorting, mode 0 turns it on except on OpenGL ES, and other modes
    // leave it off.
    sortState.distanceSort = sortMode == 1 || (sortMode == 0 && !caps.isES);
    sortState.queue = context.nodeQueue;
    std::stable_sort(loop->objects.begin(), loop->objects.end(), [&sortState](const RenderObject& a, const RenderObject& b) {
        return ComparePrePassRenderObjects(sortState, a, b);
    });
    float farDistance = 0.0f;
    camera.GetShadowDistance(loop->shadowDistance, farDistance);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera looks along the negative Z axis of its own space, so the third column is negated;
    // an identity matrix gives (0, 0, -1).
    loop->cameraForward = Vector3f(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));

    const Vector4f fade = SetupFadeAndAmbient(*device, context);
    WriteBuiltinVector(*device, GetBuiltinPropertyID("orvan_LightmapFade"), fade);
    RenderTexture* cameraTarget = camera.GetCurrentTargetTexture();
    // The target must exist before its depth surface is fetched for the passes below.
    if (cameraTarget != nullptr && !cameraTarget->IsCreated())
        cameraTarget->Create();
    // The table must be complete before any object's stencil value is taken from it, and the
    // lights get this same table later through their inputs.
    BuildLightLayerStencilTable(loop->layerTable, CollectExcludedLightLayers(GetLightManager()));
    PrepareDeferredObjects(*loop, false, kPrePassRenderPath);

    const RectInt pixels = RoundRectToPixels(camera.GetPixelRect());
    RenderSurfaceBase* cameraDepth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device->GetBackBufferDepthSurface();
    RenderTexture* normals = RenderPrePassNormalsSpec(*loop, cameraDepth, pixels, *global);
    if (normals == nullptr)
    {
        // Without the normals target nothing can be lit: the forward loop
        // draws every object instead.
        ReportLogEntryOnce("The light pre-pass needs a normals render texture, but the pool gave none; drawing "
                           "forward",
                           512, 0);
        // The list may already hold objects, and clearing it keeps them from being added twice.
        // The objects go in as sorted above.
        forwardList.clear();
        for (std::size_t i = 0; i < loop->objects.size(); ++i)
            forwardList.push_back(loop->objects[i]);
        loop->Release(kMemTempJobAlloc);
        return;
    }
    // The normals texture is the depth source until a real depth texture replaces it further down.
    outputs.depthSource = normals;
    MinMaxAABB& receivers = loop->receiverBounds;
    // Bounds with the minimum above the maximum are empty and stay as they are. Others grow by
    // 0.01 on each side, so that a flat floor from y = 0 to y = 0 becomes -0.01 to 0.01 and has
    // some thickness.
    if (receivers.m_Min.x <= receivers.m_Max.x)
    {
        receivers.m_Min = receivers.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
        receivers.m_Max = receivers.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    }
    // Released at the end of the function, so no return may be added in between without releasing
    // them too.
    PreparedLights preparedLights;
    PrepareLightsForRendering(context, cullResults, receivers, preparedLights);

    // Forward objects' depth goes where the lights will read the scene depth.
    RenderSurfaceBase* forwardColor = normals->GetColorSurface();
    RenderTexture* forwardColorTexture = normals;
    RenderSurfaceBase* forwardDepth = cameraDepth;
    RenderTexture* depthTexture = nullptr;
    const bool ownDepthPass = device->GetRenderer() == kGfxRendererOpenGLES20;
    if (ownDepthPass)
    {
        depthTexture = RenderBasePassDepth(*loop, pixels, *global);
        // If the depth texture could not be made, the forward objects stay on the normals texture
        // and the camera's depth surface.
        if (depthTexture != nullptr)
        {
            forwardColor = depthTexture->GetColorSurface();
            forwardColorTexture = depthTexture;
            forwardDepth = depthTexture->GetDepthSurface();
        }
    }
    // Comes before the resolve below, so that the resolved copy includes the forward objects; on
    // OpenGL ES 2 they draw straight into the depth texture made above.
    if (ForwardObjectsNeedDepth(context))
        RenderForwardObjectsDepth(context, forwardList, forwardColor, forwardColorTexture, forwardDepth,
                                  (camera.GetDepthTextureMode() & kDepthTextureModeDepth) != 0, *global);
    const int depthFormat = cameraTarget != nullptr ? cameraTarget->GetDepthFormat() : 2;
    if (!ownDepthPass)
        depthTexture = ResolveDeferredDepth(*device, *context.loop, cameraDepth, depthFormat, pixels.width, pixels.height);
    ShaderPropertySheet& sheet = global->properties;
    // Without a depth texture the outputs keep the normals as depth source, and depthTextureMade
    // stays at its default.
    if (depthTexture != nullptr)
    {
        outputs.depthSource = depthTexture;
        outputs.depthTextureMade = true;
        if (caps.hasNativeDepthTexture)
        {
            sheet.SetTexture(ShaderPropertyID::Lookup("_CameraDepthTexture"), depthTexture);
            sheet.SetTexture(ShaderPropertyID::Lookup("_LastCameraDepthTexture"), depthTexture);
        }
    }

    // Lights into the light buffer.
    const bool hdr = camera.IsHDR();
    Material* lighting = GetDeferredLightingMaterial(int(BuiltinShaderType::LegacyDeferred), 2);
    // Stays null without a lighting material, in which case not even the neutral buffer is made
    // and the final pass picks a built-in texture.
    RenderTexture* lightBuffer = nullptr;
    if (lighting != nullptr)
        lightBuffer = RenderPrePassLighting(*loop, *lighting, preparedLights, cameraTarget, cameraDepth, normals, pixels,
                                            fade, hdr, *global);
    // No light drew (or the pool gave no buffer): the final pass still reads
    // a light buffer of the neutral colour.
    if (lightBuffer == nullptr && lighting != nullptr)
        lightBuffer = MakeFakeLightBuffer(*context.loop, hdr, *global);

    RenderPrePassFinal(*loop, cameraTarget, lightBuffer, hdr, *global);
    if (lightBuffer != nullptr)
    {
        device->SetSurfaceFlags(lightBuffer->GetColorSurface(), 0, ~3u);
        if (lightBuffer->GetDepthSurface() != nullptr)
            device->SetSurfaceFlags(lightBuffer->GetDepthSurface(), 0, ~3u);
    }
    // Runs after the final pass since it renders to a target of its own; the lines below then
    // bring back the camera's target, view matrix and front face setting for whatever draws next.
    if ((camera.GetDepthTextureMode() & kDepthTextureModeDepthNormals) != 0)
        outputs.depthNormals = RenderCombinedDepthNormals(context, *global);
    RenderTexture::SetActive(cameraTarget, 0, -1, 0, 0);
    device->SetViewMatrix(context.worldToCamera);
    device->SetUserFrontFaceFlip(false);
    ReleasePreparedLights(preparedLights);
    loop->Release(kMemTempJobAlloc);
}
