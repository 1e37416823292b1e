/*
 * Draws one culled camera, from its pre-render scripts to the release of its temporary textures.
 * Render drives the sequence: depth textures, SetupRender, the render loop of the camera's path,
 * halos and flares, image filters, GUI layer and cleanup. SetupRender chooses the texture to draw
 * into and loads matrices and shader values; the depth passes call it as well, so Render calls it
 * again after them. The steps share state through the camera's current target texture, the global
 * keywords and the device's built-in shader values. Render does nothing unless the results come
 * from a finished cull.
 */
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/RenderLoops/GUILayer/GUILayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlareManager.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GI/Enlighten/GIDebugDisplay.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/BillboardParams.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxComponent.h"
#include "Runtime/RenderLoops/CommandBuffers/CommandBufferExecution.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/Skybox.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Shaders/GlobalTimeShaderParams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <chrono>

namespace
{
// While this is null, script events are skipped without an error.
CameraScriptEventInvoker s_ScriptEventInvoker = nullptr;

// Global keyword indices of the camera's keywords.
constexpr int kKeywordSoftParticles = 22;
constexpr int kKeywordHDR = 23;
// The renderer type numbers whose depth textures need the target again.
constexpr int kRendererReactivatesAfterDepth[] = {8, 11, 17};
// Class ids of the camera's companion components.
constexpr int kFlareLayerClassID = 124;
constexpr int kGUILayerClassID = 92;

// Null when no quality settings exist. Callers have to test for that and choose their own
// fallback.
const QualitySetting* CurrentQuality()
{
    const QualitySettings* settings = GetQualitySettingsPointer();
    return settings != nullptr ? &settings->GetCurrent() : nullptr;
}

int QualityAntiAliasing()
{
    const QualitySetting* quality = CurrentQuality();
    return quality != nullptr ? quality->antiAliasing : 0;
}

// Finds a built-in vector by name. The id carries its kind in the mask bits and its table index in
// the others. An unknown name or an id of another kind gives null, so WriteVector then leaves
// everything unchanged instead of writing into the wrong table.
float* BuiltinVector(const char* name)
{
    std::int32_t id = -1;
    if (!FindBuiltinShaderPropertyID(name, id) || (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinVectorPropertyBit)
        return nullptr;
    return GetGfxDevice()->GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask];
}

Matrix4x4f* BuiltinMatrix(const char* name)
{
    std::int32_t id = -1;
    if (!FindBuiltinShaderPropertyID(name, id) ||
        (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinCameraMatrixPropertyBit)
        return nullptr;
    return &GetGfxDevice()->GetState().builtins.matrices[std::uint32_t(id) & ~kBuiltinPropertyKindMask];
}

void WriteVector(const char* name, float x, float y, float z, float w)
{
    if (float* v = BuiltinVector(name))
    {
        v[0] = x;
        v[1] = y;
        v[2] = z;
        v[3] = w;
    }
}

void WriteMatrix(const char* name, const Matrix4x4f& matrix)
{
    if (Matrix4x4f* m = BuiltinMatrix(name))
        *m = matrix;
}

// The skybox material the camera clears with: its own skybox component's,
// else the render settings'.
Material* FindSkyboxMaterial(Camera& camera)
{
    const auto* own = dynamic_cast<const Skybox*>(camera.GetGameObject().QueryComponentByClassID(Skybox::kClassID));
    // A component that is disabled or has no material does not block the sky: the search goes on
    // to the render settings.
    if (own != nullptr && own->GetEnabled())
        if (Material* material = own->GetMaterial())
            return material;
    const RenderSettings* settings = GetRenderSettingsPointer();
    return settings != nullptr ? settings->m_SkyboxMaterial.Dereference() : nullptr;
}

// A pass of one of the shader's subshaders draws with lights.
bool HasLitPasses(const Shader& shader)
{
    const Quillmark::RuntimeShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr)
        return false;
    for (int s = 0; s < runtime->GetSubShaderCount(); ++s)
    {
        const Quillmark::SubShader& subShader = runtime->GetSubShader(s);
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            switch (subShader.GetPass(p)->GetLightMode())
            {
            case Quillmark::kLightModeVertex:
            case Quillmark::kLightModeForwardBase:
            case Quillmark::kLightModeForwardAdd:
            case Quillmark::kLightModePrePassBase:
            case Quillmark::kLightModePrePassFinal: return true;
            default: break;
            }
        }
    }
    return false;
}

bool HasEnabledComponent(Camera& camera, int classID)
{
    const auto* behaviour = dynamic_cast<const Behaviour*>(camera.GetGameObject().QueryComponentByClassID(classID));
    return behaviour != nullptr && behaviour->GetEnabled();
}

void SendCameraMessage(Camera& camera, const MessageIdentifier& message)
{
    MessageData data{};
    camera.GetGameObject().SendMessageAny(message, data);
}

// True only when the device can do multisampled render textures, does not forbid them, and the
// quality level asks for at least 2 samples.
bool MultiSampleInEffect()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasMultiSampleRT && QualityAntiAliasing() >= 2 && !caps.forbidsMultiSampleRT;
}

// Decides whether HDR is used, not merely asked for. With 4x anti-aliasing in the quality
// settings, paths 2 and 3 can still use HDR while any other path falls back to LDR. Path 3 also
// needs deferred shading support.
bool ComputeHDR(Camera& camera)
{
    if (!camera.GetHDR())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsRenderTextureFormat[kRTFormatDefaultHDR])
        return false;
    const int path = camera.GetRenderingPath();
    if (QualityAntiAliasing() != 0 && path != 2 && path != 3)
        return false;
    return path != 3 || caps.hasDeferredShading;
}

// Decides whether the camera has to draw into a temporary texture before its target. Paths 2 and 3
// always do. Other paths do so without multisampling only for filters that run after the opaque
// objects, and with multisampling for any filter, provided the device allows multisampled
// intermediates.
bool NeedsIntermediate(Camera& camera)
{
    const int path = camera.GetRenderingPath();
    if (path == 2 || path == 3)
        return true;
    const ImageFilters& filters = camera.GetImageFilters();
    if (!MultiSampleInEffect())
        return !filters.GetAfterOpaqueFilters().empty();
    if (!GetGraphicsCaps().allowsMultiSampledIntermediates)
        return false;
    return filters.HasFilters();
}

// The checks go from strongest to weakest: no device support or path 3 forces one sample, then a
// target texture dictates its own count, and only then does the quality level matter. A path 3
// camera therefore gets 1 even with a 4-sample target.
int IntermediateSampleCount(Camera& camera)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSampleRT || camera.GetRenderingPath() == 3)
        return 1;
    if (const RenderTexture* target = camera.GetTargetTexture())
        return target->GetAntiAliasing();
    if (!caps.allowsMultiSampledIntermediates)
        return 1;
    return MultiSampleInEffect() ? QualityAntiAliasing() : 1;
}

// True only for a camera that ends up on the back buffer and needs no intermediate. Beyond that,
// it takes multisampling or clear flags that keep the colour already there; with the latter,
// drawing straight on top preserves the existing picture without a copy.
bool DrawsStraightIntoTarget(Camera& camera, bool needsIntermediate)
{
    if (needsIntermediate || camera.GetTargetTexture() != nullptr)
        return false;
    const RenderSurfaceBase* first = camera.GetTargetColorBuffer(0).object;
    if (first != nullptr && !first->backBuffer)
        return false;
    const std::uint32_t clear = camera.GetClearFlags();
    return MultiSampleInEffect() || clear == 0 || clear == kCameraClearDepth || clear == kCameraClearNothing;
}

// Makes the camera's target active and sets the viewport. The current target texture comes first,
// then the colour buffers set on the camera, then the back buffer. SetupRender has to choose the
// current texture before this runs.
void ActivateCameraTarget(Camera& camera)
{
    RenderTexture* current = camera.GetCurrentTargetTexture();
    if (current != nullptr)
    {
        current->CreateIfNeeded();
        RenderTexture::SetActive(current);
    }
    else
    {
        const int count = camera.GetTargetColorBufferCount();
        RenderSurfaceBase* colors[kMaxColorRenderTargets] = {};
        RenderTexture* textures[kMaxColorRenderTargets] = {};
        for (int i = 0; i < count && i < kMaxColorRenderTargets; ++i)
        {
            colors[i] = camera.GetTargetColorBuffer(i).object;
            textures[i] = camera.GetTargetBufferTexture(i);
        }
        if (count > 0 && colors[0] != nullptr)
        {
            RenderTexture::SetActiveMRT(count, colors, camera.GetTargetDepthBuffer().object, textures, 0, -1, 0, 0);
            // Records the first buffer's texture as current, so later steps that ask the camera
            // for its target find the one that is really active.
            camera.SetCurrentTargetTexture(textures[0]);
        }
        else
            RenderTexture::SetActive(nullptr);
    }
    GfxDevice& device = *GetGfxDevice();
    const RenderSurfaceBase* active = device.GetActiveRenderColorSurface(0);
    // No active colour surface counts as the back buffer. There the viewport is the camera's pixel
    // rectangle, while a texture uses the camera's render rectangle.
    const bool backBuffer = active == nullptr || active->backBuffer;
    device.SetViewport(RoundRectToPixels(backBuffer ? camera.GetPixelRect() : camera.GetRenderRectangle()));
}

// Takes the camera's slot by reference and empties it, so a second call has nothing left to give
// back to the pool.
void ReleaseDepthTexture(RenderTexture*& texture)
{
    if (texture != nullptr && GetRenderBufferManager() != nullptr)
        GetRenderBufferManager()->ReleaseTempBuffer(texture);
    texture = nullptr;
}

// Shadows need a quality level that has them and a positive distance. The projection must also
// have zeros in the first two columns of its third row; an oblique near plane puts other values
// there and makes this return false.
bool ShadowsPossible(Camera& camera)
{
    const QualitySetting* quality = CurrentQuality();
    if (quality == nullptr || quality->shadows == 0 || quality->shadowDistance <= 0.0f)
        return false;
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    return projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f;
}

// Only the listed renderer types have their target bound again after a depth pass; for the others
// this does nothing.
void ReactivateAfterDepthPass(Camera& camera)
{
    const int renderer = GetGfxDevice()->GetRenderer();
    for (int type : kRendererReactivatesAfterDepth)
    {
        if (renderer == type)
        {
            RenderTexture::SetActive(camera.GetCurrentTargetTexture(), 0, -1, 0);
            return;
        }
    }
}

void SetGlobalTexture(ShaderPassContext& shaderState, const char* name, RenderTexture* texture)
{
    shaderState.properties.SetTexture(ShaderPropertyID::Lookup(name), texture);
}

// The hand-off to the render loop of the camera's path.
void RenderCameraLoop(Camera& camera, CullResults& cullResults, SharedRendererScene& scene, int flags)
{
    // The camera is tested again because user code has run since Render made the same test.
    if (!camera.IsValidToRender())
        return;
    RenderLoop& loop = camera.GetRenderLoop();
    CreateRenderLoopContext(camera, scene, loop);
    // Uses the rendering path stored at culling time, not the camera's present one, so that the
    // loop matches the culled data even if a script has changed the path since.
    RenderLoop::Run(loop, cullResults.parameters.renderingPath, cullResults, camera.GetShadowMapCache());
    if ((flags & kRenderFlagNoScripts) == 0)
    {
        SendCameraMessage(camera, kOnPostRender);
        InvokeCameraScriptEvent(camera, 2);
    }
    // The GI debug overlay, over what the camera drew.
    if (GIDebugDisplay::Exists())
        GIDebugDisplay::Get().Draw();
    // Drawing can leave the front-face flip on. It is reset here so that it does not carry over
    // into whatever is drawn next.
    GetGfxDevice()->SetUserFrontFaceFlip(false);
    Shader::ProcessPendingShaderResets();
}
} // namespace

void SetCameraScriptEventInvoker(CameraScriptEventInvoker invoker)
{
    s_ScriptEventInvoker = invoker;
}

void InvokeCameraScriptEvent(Camera& camera, int event)
{
    if (s_ScriptEventInvoker != nullptr)
        s_ScriptEventInvoker(camera, event);
}

// Plays the command buffers attached to one camera event. An event number outside the lists, an
// empty list or a missing global context makes it a no-op. Preparing comes before executing
// because the execution draws from the nodes that the preparation put into the queue.
void RunCameraEvent(Camera& camera, int event)
{
    CommandBufferEventLists& lists = camera.GetRenderEvents();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr || event < 0 || event >= lists.count || lists.lists[event].empty())
        return;
    // The draws of these buffers get nodes of their own.
    RenderNodeQueue queue(kMemTempAlloc);
    PrepareEvent(lists, event, *context, queue);
    ExecuteEvent(lists, event, *context, queue);
    queue.Clear();
}

// The position is read from the inverse of the view matrix rather than from the transform, so it
// agrees with a view matrix that was set by hand.
CameraMatrices ComputeCameraMatrices(Camera& camera)
{
    CameraMatrices matrices;
    matrices.worldToCamera = camera.GetWorldToCameraMatrix();
    matrices.projection = camera.GetProjectionMatrix();
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(matrices.worldToCamera, inverse);
    matrices.position = inverse.GetPosition();
    return matrices;
}

// A null matrices pointer means that the camera's own are used. Once the rendering flag is set
// there is no early return, so the cleanup at the end is always reached.
void Render(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState, const CameraMatrices* matrices,
            int flags)
{
    if (!camera.IsValidToRender() || !cullResults.culled)
        return;
    if (camera.IsRendering())
    {
        ReportLogEntry("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                       "(Camera.CopyFrom) if you wish to do this.",
                       0, __FILE__, __LINE__, kLogModeWarning, camera.GetInstanceID());
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    // Opens a device frame only if none is open, so several cameras can draw within the same
    // frame.
    if (!device.GetState().insideFrame)
        device.BeginFrame();

    camera.SetIsRendering(true);
    GetRenderManager().SetCurrentCamera(&camera);
    GlobalCallbacks::Get().cameraRenderStarting.Invoke(camera);

    RendererScene& scene = GetRendererScene();
    if ((flags & kRenderFlagNoScripts) == 0)
    {
        // The scene is marked as rendering only while the pre-render scripts run.
        scene.SetRendering(true);
        SendCameraMessage(camera, kOnPreRender);
        InvokeCameraScriptEvent(camera, 1);
        scene.SetRendering(false);
    }

    SharedRendererScene& shared = GetSharedRendererScene(cullResults);
    // Computed after the pre-render scripts, so a camera that moves or changes its projection
    // there is drawn with the new values.
    const CameraMatrices computed = matrices != nullptr ? *matrices : ComputeCameraMatrices(camera);

    // The depth passes bind their own textures and run SetupRender for themselves. They must come
    // first so that the call below leaves the final target and matrices in place for the loop.
    RenderDepthTextures(camera, cullResults, shaderState);
    SetupRender(camera, shaderState, computed, flags | kRenderFlagPrepareImageFilters);
    RenderCameraLoop(camera, cullResults, shared, flags);

    // A disabled camera skips the end steps unless the render is stand-alone. The releases further
    // down run in either case.
    const bool endSteps = (flags & kRenderFlagStandalone) != 0 || camera.GetEnabled();
    RenderTexture* target = camera.GetTargetTexture();
    if (endSteps)
    {
        // Halos and flares are left out when a replacement shader draws the scene.
        if (cullResults.replacementShader == nullptr)
            RenderHalosAndFlares(camera, cullResults, shaderState);
        const bool needsIntermediate = NeedsIntermediate(camera);
        camera.GetImageFilters().DoRender(shaderState, target, needsIntermediate, false,
                                          DrawsStraightIntoTarget(camera, needsIntermediate), camera.IsHDR());
    }
    // Filters and loops may have left a temporary texture as the current one, so the camera is set
    // back to its own target before the GUI layer and the last event draw.
    camera.SetCurrentTargetTexture(target);
    camera.SetIsRendering(false);
    if (endSteps)
    {
        if ((flags & kRenderFlagNoScripts) == 0)
            RenderGUILayer(camera);
        RunCameraEvent(camera, kCameraEventAfterEverything);
    }
    // What the buffers of the camera and its lights made lives until here.
    ReleaseExecutionResources(camera.GetRenderEvents());
    for (const ActiveLight& light : cullResults.activeLights.lights)
        if (light.light != nullptr)
            ReleaseExecutionResources(light.light->m_RenderEvents);
    // The jobs may still be reading the culling data, so they have to be finished before the
    // camera's shadow maps and the loop's data are released.
    WaitForCullingJobs(cullResults);
    ReleaseTemporaryRenderTextures(camera, &cullResults);
    RenderLoop::Cleanup(camera.GetRenderLoop());
}

// Prepares target, keywords, matrices and shader values for drawing. The flags decide how much
// happens: only the full render prepares the image filters, and the target is made active only on
// request, so a depth pass calling with 0 keeps its own texture bound. The return value is that of
// the billboard setup.
float SetupRender(Camera& camera, ShaderPassContext& shaderState, const CameraMatrices& matrices, int flags)
{
    GfxDevice& device = *GetGfxDevice();
    const bool hdr = ComputeHDR(camera);
    camera.SetUsingHDR(hdr);
    shaderState.keywords.Set(kKeywordHDR, hdr);
    shaderState.keywords.Set(ShaderKeywordMap::Create("ORVAN_COLORSPACE_GAMMA"),
               GetActiveColorSpace() != kLinearColorSpace);

    const bool needsIntermediate = NeedsIntermediate(camera);
    const int samples = IntermediateSampleCount(camera);
    ImageFilters& filters = camera.GetImageFilters();
    if ((flags & kRenderFlagPrepareImageFilters) != 0)
        filters.Prepare(needsIntermediate, hdr, samples);

    // The old choice is cleared first, so that a texture left from an earlier setup is not taken
    // for this one.
    camera.SetCurrentTargetTexture(nullptr);
    RenderTexture* target = nullptr;
    // When the camera draws straight into its target, no temporary is picked and the fallback
    // below supplies the camera's own target texture, which is null in that case.
    if (!DrawsStraightIntoTarget(camera, needsIntermediate))
    {
        if ((flags & kRenderFlagUseResultTexture) != 0)
            target = filters.GetResultTexture();
        else
        {
            target = filters.GetFirstTempTexture();
            if (target != nullptr && needsIntermediate && GetGraphicsCaps().allowsMultiSampledIntermediates &&
                !filters.HasFilters() && target->CreateIfNeeded() != nullptr)
            {
                RenderSurfaceBase* color = target->GetColorSurface();
                if (color != nullptr && color->samples >= 2)
                {
                    device.SetSurfaceFlags(color, 4, ~0u);
                    if (target->GetDepthSurface() != nullptr)
                        device.SetSurfaceFlags(target->GetDepthSurface(), 4, ~0u);
                }
            }
            const std::uint32_t clear = camera.GetClearFlags();
            // Depth-only and no-clear cameras draw over what their target already holds. Since
            // drawing goes into a temporary, the old picture is copied over first; without the
            // copy the camera would start from whatever the temporary contained.
            if (target != nullptr && (flags & kRenderFlagNoTargetCopy) == 0 && camera.GetTargetTexture() != nullptr &&
                (clear == kCameraClearDepth || clear == kCameraClearNothing))
                ImageFilters::BlitToTarget(shaderState, camera.GetTargetTexture(), target);
        }
    }
    camera.SetCurrentTargetTexture(target != nullptr ? target : camera.GetTargetTexture());

    if ((flags & kRenderFlagSetTarget) != 0)
        ActivateCameraTarget(camera);

    // The device gets its matrices before the shader parameters are written, because those take
    // the frustum planes and the projection flip from the device.
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);
    SetCameraShaderParameters(camera, shaderState, matrices);

    const QualitySetting* quality = CurrentQuality();
    return SetupBillboardShaderParams(shaderState.keywords, device.GetState().builtins,
                                      quality != nullptr && quality->billboardsFaceCameraPosition,
                                      matrices.worldToCamera, matrices.position);
}

// Fills the built-in values that shaders read about the camera. Names the device does not know are
// skipped by the write helpers.
void SetCameraShaderParameters(Camera& camera, ShaderPassContext& shaderState, const CameraMatrices& matrices)
{
    GfxDevice& device = *GetGfxDevice();
    const float n = camera.GetProjectionNear();
    const float f = camera.GetProjectionFar();
    const Rectf pixels = camera.GetPixelRect();

    SetGlobalTimeShaderParams(-1.0f);
    WriteVector("_WorldSpaceCameraPos", matrices.position.x, matrices.position.y, matrices.position.z, 0.0f);

    // View space looks down its negative z axis, while the matrices published here have z pointing
    // forward. Scaling z by -1 turns a point at view z -5 into z 5. The inverse is taken after the
    // flip, so both matrices stay a matching pair.
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f worldToCamera = flipZ * matrices.worldToCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    WriteMatrix("orvan_WorldToCamera", worldToCamera);
    WriteMatrix("orvan_CameraToWorld", cameraToWorld);

    // Only the rotation part is kept, because a reflection lookup depends on direction and not on
    // the camera's position. Multiplying by the y flip on the right negates the second column.
    Matrix4x4f rotation = worldToCamera;
    rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    shaderState.properties.SetMatrix(ShaderPropertyID::Lookup("_Reflection"), rotation * flipY, 0);

    UpdateDeviceFrustumPlanes(device);

    // A far distance of zero would divide by zero, so the reciprocal becomes 1 instead; the ratio
    // below guards the near distance in the same way.
    const float invF = f != 0.0f ? 1.0f / f : 1.0f;
    WriteVector("_ProjectionParams", device.GetState().invertProjectionMatrix ? -1.0f : 1.0f, n, f, invF);
    // The last two values are one plus the size of a pixel: a width of 200 gives 1.005.
    WriteVector("_ScreenParams", pixels.width, pixels.height, 1.0f + 1.0f / pixels.width, 1.0f + 1.0f / pixels.height);
    const float r = n != 0.0f ? f / n : f;
    // With near 0.5 and far 100 the ratio is 200 and the vector is -199, 200, -1.99 and 2. A
    // shader computing 1 / (x * depth + y) gets 0.005 at depth 0, which is near divided by far,
    // and 1 at depth 1.
    WriteVector("_ZBufferParams", 1.0f - r, r, (1.0f - r) * invF, r * invF);

    const Matrix4x4f& projection = matrices.projection;
    // Orthographic is read from the matrix itself: a last row of 0, 0, 0, 1 leaves w at 1. This
    // stays right for a projection that was set by hand and disagrees with the camera's setting.
    const bool orthographic = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                              projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    const float size = camera.GetOrthographicSize();
    // The first two values are half the width and half the height of the view. Size 5 with aspect
    // 1.6 gives 8 and 5.
    WriteVector("orvan_OrthoParams", size * camera.GetAspect(), size, 0.0f, orthographic ? 1.0f : 0.0f);
    WriteMatrix("orvan_CameraProjection", projection);
    Matrix4x4f inverseProjection;
    Matrix4x4f::Invert(projection, inverseProjection);
    WriteMatrix("orvan_CameraInvProjection", inverseProjection);
}

// Chooses the clear colour. With skybox flags and a material found, the colour stays zero because
// the sky is going to be drawn. In all other cases, including skybox flags without a material, the
// background colour is used.
void ClearCamera(Camera& camera, bool colorOnly)
{
    Material* skybox = FindSkyboxMaterial(camera);
    ColorRGBAf color(0.0f, 0.0f, 0.0f, 0.0f);
    std::uint32_t type = camera.GetClearFlags();
    if (skybox != nullptr && type == kCameraClearSkybox)
        type = kCameraClearSkybox;
    else
    {
        color = camera.GetBackgroundColor();
        // The background colour is stored in gamma space, so a linear project converts it before
        // the clear. Alpha is no colour and stays as it is.
        if (GetActiveColorSpace() == kLinearColorSpace)
        {
            color.r = GammaToLinearSpace(color.r);
            color.g = GammaToLinearSpace(color.g);
            color.b = GammaToLinearSpace(color.b);
        }
    }
    ClearWithFlags(type, color, skybox != nullptr, colorOnly, camera.GetRenderRectangle());
}

void ClearWithFlags(std::uint32_t clearFlags, const ColorRGBAf& color, bool hasSkybox, bool colorOnly,
                    const Rectf& rect)
{
    std::uint32_t mask = kGfxClearAll;
    switch (clearFlags)
    {
    case kCameraClearSkybox:
        // The sky will cover the colour buffer, so clearing depth and stencil is enough. Without a
        // sky, or on devices that want full clears, colour is cleared too.
        mask = hasSkybox && !GetGraphicsCaps().needsFullClears ? (kGfxClearDepth | kGfxClearStencil) : kGfxClearAll;
        break;
    // Leaves before the scissor and the statistics are touched.
    case kCameraClearNothing: return;
    case kCameraClearDepth: mask = (kGfxClearDepth | kGfxClearStencil); break;
    default: break;
    }
    // Takes depth and stencil out of whatever was chosen. Solid colour flags keep just the colour
    // bit, while depth-only flags end up with an empty mask.
    if (colorOnly)
        mask &= ~(kGfxClearDepth | kGfxClearStencil);
    GfxDevice& device = *GetGfxDevice();
    // The scissor limits the clear to the camera's rectangle, so that other cameras' parts of the
    // same target survive. It is switched off again at the end, or later draws would be cut off
    // too.
    device.SetScissorRect(RoundRectToPixels(rect));
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    ShaderPassContext* context = GetGlobalShaderPassContext();
    const auto start = std::chrono::steady_clock::now();
    if (context != nullptr)
        GraphicsHelper::Clear(mask, rgba, 1.0f, 0, *context);
    else
        device.Clear(mask, rgba, 1.0f, 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Counts the time spent issuing the clear on the processor, in nanoseconds, not the time the
    // graphics device takes.
    device.GetFrameStats().counters.clearTicks +=
        std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    device.DisableScissor();
}

// The events around the sky are tied to the sky being drawn: with other clear flags or no
// material, the command buffers of both events are not run.
void RenderSkybox(Camera& camera)
{
    if (camera.GetClearFlags() != kCameraClearSkybox || FindSkyboxMaterial(camera) == nullptr)
        return;
    RunCameraEvent(camera, kCameraEventBeforeSkybox);
    DrawSkybox(FindSkyboxMaterial(camera), camera);
    RunCameraEvent(camera, kCameraEventAfterSkybox);
}

// Collects which depth textures are needed, from the camera's own mode, the path and the shadows,
// and renders those. The early tests only edit the wanted bits; nothing is drawn until the device
// and camera checks have passed.
void RenderDepthTextures(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The keyword is global and may still be set from the camera drawn before, so it starts off
    // each time.
    shaderState.keywords.Set(kKeywordSoftParticles, false);
    const QualitySetting* quality = CurrentQuality();
    const bool softParticles = !camera.GetOrthographic() && quality != nullptr && quality->softParticles;
    const int path = camera.GetRenderingPath();
    const bool deferred = path == 2 || path == 3;
    std::int32_t want = camera.GetDepthTextureMode();

    // A deferred path has scene depth in any case, so soft particles do not have to wait for a
    // depth texture to be rendered here.
    if (deferred && softParticles)
        shaderState.keywords.Set(kKeywordSoftParticles, true);
    if (!caps.providesDeferredDepthTexture && deferred)
        want |= kDepthTextureModeDepth;
    const GraphicsSettings* settings = GetGraphicsSettingsPointer();
    const bool cascades = settings != nullptr && settings->GetActiveTierSettings().useCascadedShadowMaps;
    const Shader* replacement = cullResults.replacementShader;
    // Outside the deferred paths, cascaded shadows of directional lights require the depth
    // texture. It is not forced when a replacement shader has no lit passes, when no directional
    // light casts shadows or when ShadowsPossible rules them out.
    if (!deferred && cascades && (replacement == nullptr || HasLitPasses(*replacement)) &&
        cullResults.activeLights.anyDirectionalShadows && ShadowsPossible(camera))
        want |= kDepthTextureModeDepth;
    // When the device supplies depth from the deferred path itself, an extra pass would only
    // repeat the work. On other devices the bit added above stays set.
    if (deferred && (want & kDepthTextureModeDepth) != 0 && caps.providesDeferredDepthTexture)
        want &= ~kDepthTextureModeDepth;
    if (deferred)
        want &= ~kDepthTextureModeDepthNormals;

    if ((want & (kDepthTextureModeDepth | kDepthTextureModeDepthNormals)) == 0 ||
        !caps.supportsRenderTextureFormat[kRTFormatDepth] || !camera.IsValidToRender() || !caps.hasRenderToTexture)
        return;
    // Soft particles are switched on only once it is certain that the depth texture will be
    // attempted; with the keyword on and no texture, the shaders would read depth that was not
    // drawn.
    if ((want & kDepthTextureModeDepth) != 0 && softParticles)
        shaderState.keywords.Set(kKeywordSoftParticles, true);
    if ((want & kDepthTextureModeDepth) != 0)
    {
        RenderDepthTexture(camera, cullResults, shaderState);
        ReactivateAfterDepthPass(camera);
    }
    if ((want & kDepthTextureModeDepthNormals) != 0)
    {
        RenderDepthNormalsTexture(camera, cullResults, shaderState);
        ReactivateAfterDepthPass(camera);
    }
}

// Draws scene depth into a pooled texture that the camera keeps until
// ReleaseTemporaryRenderTextures. The old texture goes back first, so the camera holds at most
// one. If the pool has none to give, the slot stays empty and nothing is drawn.
void RenderDepthTexture(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState)
{
    ReleaseDepthTexture(camera.DepthTextureSlot());
    RenderBufferManager* pool = GetRenderBufferManager();
    const Rectf rect = camera.GetPixelRect();
    RenderTexture* texture =
        pool != nullptr ? pool->GetTempBuffer(int(rect.width), int(rect.height), 2, kRTFormatDepth, 0, 0, 0, 1) : nullptr;
    if (texture == nullptr)
        return;
    camera.DepthTextureSlot() = texture;
    texture->SetName("Camera DepthTexture");
    texture->SetFilterMode(0);
    RenderTexture::SetActive(texture);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Depth is cleared to 1, so pixels that no object covers read as the far end.
    GraphicsHelper::Clear(kGfxClearAll, white, 1.0f, 0, shaderState);
    // Flags of 0 load the camera's matrices and shader values without binding the camera's target,
    // which leaves the depth texture active for the pass.
    SetupRender(camera, shaderState, ComputeCameraMatrices(camera), 0);
    RunCameraEvent(camera, kCameraEventBeforeDepthTexture);
    DepthPass(GetSharedRendererScene(cullResults), cullResults.replacementShader, shaderState);
    GetGfxDevice()->SetUserFrontFaceFlip(false);
    // Published only after the pass, when the content is complete, and before the event below, so
    // command buffers attached there can sample it.
    SetGlobalTexture(shaderState, "_CameraDepthTexture", texture);
    SetGlobalTexture(shaderState, "_LastCameraDepthTexture", texture);
    RunCameraEvent(camera, kCameraEventAfterDepthTexture);
}

// Works like the depth pass but draws with a built-in shader as replacement. Without that shader
// it returns before touching the camera's slot.
void RenderDepthNormalsTexture(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState)
{
    GraphicsSettings* settings = GetGraphicsSettingsPointer();
    const Shader* shader = settings != nullptr
                               ? static_cast<Shader*>(settings->GetBuiltinShaderSettings(BuiltinShaderType(4)).m_Shader)
                               : nullptr;
    if (shader == nullptr)
        return;
    ReleaseDepthTexture(camera.DepthNormalsTextureSlot());
    const GameManager* player = GetPlayerSettingsRaw();
    const bool use16Bit = player != nullptr && static_cast<const PlayerSettings*>(player)->uiUse16BitDepthBuffer;
    RenderBufferManager* pool = GetRenderBufferManager();
    const Rectf rect = camera.GetPixelRect();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(int(rect.width), int(rect.height), use16Bit ? 1 : 2,
                                                                   0, 0, 0, 0, 1)
                                             : nullptr;
    if (texture == nullptr)
        return;
    camera.DepthNormalsTextureSlot() = texture;
    texture->SetName("Camera DepthNormalsTexture");
    texture->SetFilterMode(0);
    RenderTexture::SetActive(texture);
    const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    GraphicsHelper::Clear(kGfxClearAll, clear, 1.0f, 0, shaderState);
    SetupRender(camera, shaderState, ComputeCameraMatrices(camera), 0);
    RunCameraEvent(camera, kCameraEventBeforeDepthNormalsTexture);
    // The replacement pass matches subshaders by their RenderType tag, so an object takes part
    // only if its shader has a value the built-in shader knows as well.
    RenderReplacementPass(cullResults, shader, GetShaderTagID("RenderType"), shaderState);
    GetGfxDevice()->SetUserFrontFaceFlip(false);
    SetGlobalTexture(shaderState, "_CameraDepthNormalsTexture", texture);
    SetGlobalTexture(shaderState, "_LastCameraDepthNormalsTexture", texture);
    RunCameraEvent(camera, kCameraEventAfterDepthNormalsTexture);
}

// Gives both depth textures back to the pool. Render calls it only after the culling jobs have
// finished.
void ReleaseTemporaryRenderTextures(Camera& camera, CullResults* cullResults)
{
    // The command buffers of the camera and its lights gave back their
    // temporaries at the end of Render, before the culling jobs were waited
    // for.
    (void)cullResults;
    ReleaseDepthTexture(camera.DepthTextureSlot());
    ReleaseDepthTexture(camera.DepthNormalsTextureSlot());
    // A camera with stereo enabled keeps its shadow maps beyond this call; any other camera drops
    // them here.
    if (!camera.GetStereoEnabled())
        camera.GetShadowMapCache().Clear();
}

void RenderHalosAndFlares(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState)
{
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    if (HaloManager* halos = GetHaloManager())
        halos->RenderHalos(cullResults, shaderState, worldToCamera);
    if (HasEnabledComponent(camera, kFlareLayerClassID))
        GetLensFlareManager().RenderFlares(shaderState, worldToCamera);
    // Runs whether or not there are halos or flares, so the render-object callbacks do not depend
    // on either manager.
    GetRenderManager().InvokeOnRenderObject();
}

// A missing or disabled GUI layer component means there is nothing to draw.
void RenderGUILayer(Camera& camera)
{
    if (!HasEnabledComponent(camera, kGUILayerClassID))
        return;
    if (auto* layer = dynamic_cast<GUILayer*>(camera.GetGameObject().QueryComponentByClassID(kGUILayerClassID)))
        layer->Render();
}
