/*
 * Renders one camera on demand, to its own target or face by face into a cube map. Both paths make
 * the camera current, cull, render, clear the camera's intermediate renderers and put the earlier
 * state back. A frame is opened if none is running, and whoever opened it closes it, so the code
 * also works in the middle of a frame. The cube path borrows the caller's camera: the fields it
 * changes must be back in place before the state restore, which may set up that same camera again.
 */
#include "Runtime/Camera/StandaloneRender.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr int kRenderFlagKeepRenderState = 16;
// Camera kind of the reflection probes' own camera, which skips the
// stand-alone announcements.
constexpr int kCameraKindReflection = 4;

// The third row of a face is its negated viewing direction, as view space looks down negative z.
// For face 0, a point 5 units along +x has dot product -5 with (-1, 0, 0), so it lies in front.
const Vector3f kFaceBases[6][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

void SaveBinding(const ShaderPassContext& shaderState, const char* name, ShaderTextureRecord& binding, bool& present)
{
    // The record is copied, since the render may replace the sheet's own before the restore.
    const ShaderTextureRecord* record = shaderState.properties.FindTexture(ShaderPropertyID::Lookup(name));
    present = record != nullptr;
    if (record != nullptr)
        binding = *record;
}

void RestoreBinding(ShaderPassContext& shaderState, const char* name, const ShaderTextureRecord& binding,
                    bool present)
{
    if (present)
        shaderState.properties.SetTextureRecord(ShaderPropertyID::Lookup(name), binding);
}

// Returns whether the device can render; begun tells the caller that it owes the EndFrame. Inside
// a running frame begun stays false and the frame is left to its owner. On an invalid device a
// frame opened here is closed here, so the caller has nothing to undo after false.
bool BeginFrameIfNeeded(GfxDevice& device, bool& begun)
{
    begun = false;
    if (!device.GetState().insideFrame)
    {
        device.BeginFrame();
        begun = true;
    }
    if (!device.IsValidState())
    {
        if (begun)
            device.EndFrame();
        begun = false;
        return false;
    }
    return true;
}

void LogCameraError(const char* message, const Camera* camera)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, camera != nullptr ? camera->GetInstanceID() : 0);
}
} // namespace

Matrix4x4f GetCubemapFaceBasis(int face)
{
    // face must be 0 to 5, because it indexes the table directly.
    Matrix4x4f basis;
    basis.SetBasis(kFaceBases[face][0], kFaceBases[face][1], kFaceBases[face][2]);
    return basis;
}

void SaveRenderState(SavedRenderState& state, ShaderPassContext& shaderState)
{
    GfxDevice& device = *GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    state.viewport[0] = viewport.x;
    state.viewport[1] = viewport.y;
    state.viewport[2] = viewport.width;
    state.viewport[3] = viewport.height;
    const RenderTexture* active = RenderTexture::GetActive();
    // Texture and camera are kept as instance ids, not pointers, so the restore looks them up
    // again instead of holding a pointer across the render. 0 means no texture was active.
    state.activeTexture = active != nullptr ? active->GetInstanceID() : 0;
    state.sRGBWrite = device.GetSRGBWrite();
    state.currentCamera = GetRenderManager().GetCurrentCameraID();
    state.viewMatrix = device.GetViewMatrix();
    state.worldMatrix = device.GetWorldMatrix();
    state.projectionMatrix = device.GetProjectionMatrix();
    SaveBinding(shaderState, "_CameraDepthTexture", state.depthTexture, state.hasDepthTexture);
    SaveBinding(shaderState, "_CameraDepthNormalsTexture", state.depthNormalsTexture, state.hasDepthNormalsTexture);
}

void RestoreRenderState(const SavedRenderState& state, ShaderPassContext& shaderState)
{
    GfxDevice& device = *GetGfxDevice();
    RenderManager& manager = GetRenderManager();
    // The camera comes first, because setting it up may change device state that the saved values
    // below must override. If the id no longer resolves to a camera, the current camera is
    // cleared.
    manager.SetCurrentCameraID(state.currentCamera);
    if (Camera* camera = manager.GetCurrentCamera())
        SetupRender(*camera, shaderState, ComputeCameraMatrices(*camera), 0);
    else
        manager.SetCurrentCamera(nullptr);

    // An id that yields no render texture casts to null. The target is bound before the viewport
    // and matrices, so the saved values are written last.
    RenderTexture::SetActive(dynamic_cast<RenderTexture*>(DereferenceInstanceID(state.activeTexture)));
    device.SetSRGBWrite(state.sRGBWrite);
    device.SetViewport(RectInt{state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]});
    device.SetProjectionMatrix(state.projectionMatrix);
    device.SetViewMatrix(state.viewMatrix);
    device.SetWorldMatrix(state.worldMatrix);
    // Frustum planes derive from the matrices, so this follows the projection and view above.
    UpdateDeviceFrustumPlanes(device);
    RestoreBinding(shaderState, "_CameraDepthTexture", state.depthTexture, state.hasDepthTexture);
    RestoreBinding(shaderState, "_CameraDepthNormalsTexture", state.depthNormalsTexture, state.hasDepthNormalsTexture);
}

void StandaloneRender(Camera& camera, int flags, Shader* replacementShader, const std::string& replacementTag)
{
    ShaderPassContext* shaderState = GetGlobalShaderPassContext();
    if (shaderState == nullptr)
        return;
    RenderManager& manager = GetRenderManager();
    manager.BeforeRendering();
    if (camera.GetCameraKind() != kCameraKindReflection)
    {
        // Camera canvases are placed and batched before the camera adds them.
        CallCanvasUpdateHooks();
        // Runs before the state is saved, so what listeners change counts as state to restore.
        GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(camera);
    }

    // Flags 0 saves and restores; 16, alone or with other bits, does neither.
    const bool keepState = (flags & kRenderFlagKeepRenderState) == 0;
    SavedRenderState saved;
    if (keepState)
        SaveRenderState(saved, *shaderState);
    manager.SetCurrentCamera(&camera);
    // An implicit aspect is recomputed before culling, which depends on the projection.
    if (camera.IsAspectImplicit())
        camera.ResetAspect();

    {
        CullResults results;
        StandaloneCull(camera, replacementShader, replacementTag, results);
        GfxDevice& device = *GetGfxDevice();
        bool begun = false;
        if (!BeginFrameIfNeeded(device, begun))
            return;
        camera.UpdateVelocity();
        // A replacement shader also adds the no-scripts flag to the caller's flags.
        const int renderFlags = flags | (replacementShader != nullptr ? kRenderFlagStandalone | kRenderFlagNoScripts
                                                                      : kRenderFlagStandalone);
        Render(camera, results, *shaderState, nullptr, renderFlags);
        camera.ClearIntermediateRenderers();
        // Restored before EndFrame, so the device calls still fall inside the frame.
        if (keepState)
            RestoreRenderState(saved, *shaderState);
        if (begun)
            device.EndFrame();
    }
}

bool RenderToCubemap(Camera& camera, Texture* target, int faceMask)
{
    // A null target fails both casts and ends in the last error below. The target checks run
    // before the device is touched, so their returns need no cleanup.
    auto* cubemap = dynamic_cast<Cubemap*>(target);
    auto* renderTexture = dynamic_cast<RenderTexture*>(target);
    const GraphicsCaps& caps = GetGraphicsCaps();
    int workingFormat = 0;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            LogCameraError("Unable to render to cubemap, make sure it's marked as'Readable'", nullptr);
            return false;
        }
        const TextureFormat format = cubemap->GetTextureFormat();
        if (format != TextureFormat::ARGB32 && format != TextureFormat::RGB24)
        {
            LogCameraError("Unsupported cubemap format - needs to be ARGB32 or RGB24", &camera);
            return false;
        }
        workingFormat = kRTFormatDefault;
    }
    else if (renderTexture != nullptr)
    {
        if (renderTexture->GetDimension() != kRTDimensionCube)
        {
            LogCameraError("Render texture must be a cubemap", &camera);
            return false;
        }
        workingFormat = renderTexture->GetColorFormat();
    }
    else
    {
        LogCameraError("A valid Cubemap texture or render texture must be provided", &camera);
        return false;
    }
    if (!caps.hasRenderToTexture || !caps.hasCubeRenderTexture)
        return false;

    GfxDevice& device = *GetGfxDevice();
    bool begun = false;
    if (!BeginFrameIfNeeded(device, begun))
        return false;
    ShaderPassContext* shaderState = GetGlobalShaderPassContext();
    RenderManager& manager = GetRenderManager();
    manager.BeforeRendering();
    // Faces are square, so the width serves for both sides.
    const int size = target->GetDataWidth();
    const int antiAliasing = renderTexture != nullptr ? renderTexture->GetAntiAliasing() : 1;
    RenderBufferManager* pool = GetRenderBufferManager();
    RenderTexture* temporary =
        pool != nullptr ? pool->GetTempBuffer(size, size, 2, workingFormat, 0, 0, 0, antiAliasing) : nullptr;
    if (temporary == nullptr || shaderState == nullptr)
    {
        LogCameraError("Error while rendering to cubemap - failed to get temporary render texture", &camera);
        if (begun)
            device.EndFrame();
        return false;
    }

    SavedRenderState saved;
    SaveRenderState(saved, *shaderState);
    manager.SetCurrentCamera(&camera);

    // The camera is the caller's: whatever the face setup overwrites is saved here and put back
    // after the loop.
    const PPtr<RenderTexture> savedTarget = camera.m_TargetTexture;
    const std::int32_t savedPath = camera.m_RenderingPath;
    const float savedFov = camera.m_FieldOfView;
    const bool savedImplicitFov = camera.m_ImplicitFieldOfView;
    const bool savedImplicitAspect = camera.m_ImplicitAspect;
    const float savedAspect = camera.m_Aspect;
    // Six square views of 90 degrees meet edge to edge and cover all directions. Both implicit
    // flags go off so that these values hold.
    camera.m_FieldOfView = 90.0f;
    camera.m_Aspect = 1.0f;
    camera.m_ImplicitAspect = false;
    camera.m_TargetTexture = temporary;
    camera.m_ImplicitFieldOfView = false;
    camera.MarkProjectionDirty();
    camera.m_DirtySkyboxProjectionMatrix = true;
    // A path above 1 is lowered to 1 for the faces, so 3 becomes 1 while 0 and 1 stay.
    if (camera.GetRenderingPath() > 1)
        camera.m_RenderingPath = 1;

    // Read before the loop, because the face matrices replace the camera's own view.
    const Vector3f position = camera.GetCameraToWorldMatrix().GetPosition();
    device.SetUserFrontFaceFlip(true);
    for (int face = 0; face < 6; ++face)
    {
        // Mask 33 (binary 100001) renders faces 0 and 5; bits above 5 have no effect.
        if ((faceMask & (1 << face)) == 0)
            continue;
        // The previous face may have left the cube texture active.
        RenderTexture::SetActive(temporary);
        Matrix4x4f translation;
        translation.SetTranslate(-position);
        // The translation applies first, then the rotation. With the camera at (2, 0, 0), face 0
        // takes the point (5, 0, 0) to (3, 0, 0) and then to (0, 0, -3), straight ahead.
        camera.SetWorldToCameraMatrix(GetCubemapFaceBasis(face) * translation);
        {
            CullResults results;
            StandaloneCull(camera, nullptr, std::string(), results);
            camera.UpdateVelocity();
            Render(camera, results, *shaderState, nullptr, kRenderFlagStandalone | kRenderFlagSetTarget);
            camera.ClearIntermediateRenderers();
        }
        if (cubemap != nullptr)
        {
            // The pixels are read from the active target, so the temporary is bound again after
            // the render.
            RenderTexture::SetActive(temporary);
            // Flag 1 flips the rows where the device flips projections.
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetState().invertProjectionMatrix ? 1u : 0u);
        }
        else
        {
            // A cube render texture gets its face by a draw, with the face selected as target.
            RenderTexture::SetActive(renderTexture, 0, face);
            BlitWithMaterial(*shaderState, temporary, renderTexture, GetBlitCopyMaterial(), -1, false, face,
                             Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        }
    }

    camera.m_TargetTexture = savedTarget;
    camera.m_RenderingPath = savedPath;
    camera.m_FieldOfView = savedFov;
    camera.m_ImplicitFieldOfView = savedImplicitFov;
    camera.m_ImplicitAspect = savedImplicitAspect;
    camera.m_Aspect = savedAspect;
    // Drops the last face's matrix, so the view is derived afresh at the next use.
    camera.m_ImplicitWorldToCameraMatrix = true;
    camera.m_DirtyWorldToCameraMatrix = true;
    camera.MarkProjectionDirty();
    camera.m_DirtySkyboxProjectionMatrix = true;

    // Follows the camera's own restore: if this camera was current before, its matrices are
    // computed here from the fields just put back.
    RestoreRenderState(saved, *shaderState);
    device.SetUserFrontFaceFlip(false);
    // Released once the earlier target is active again. The pool is not null here, since the
    // temporary came from it.
    pool->ReleaseTempBuffer(temporary);

    if (cubemap != nullptr)
    {
        // Mip levels are built after the loop, from the finished faces, and uploaded with them.
        cubemap->SetStoredColorSpaceNoApply(1);
        cubemap->RebuildMipMap();
        cubemap->UploadTexture(true);
    }
    if (begun)
        device.EndFrame();
    return true;
}
