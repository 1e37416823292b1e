#pragma once
// Drawing one culled camera: the script and engine announcements, the render
// target and device state (HDR, anti-aliasing, viewport, matrices, the
// camera's built-in shader parameters, the billboard parameters), the depth
// textures, the hand-off to the render loop of the camera's path, halos,
// flares, "OnRenderObject", image effects and the end-of-render events. Also
// the clear of the camera's target and the skybox events, which the render
// loops call.
//
// Main thread only. Rendering a camera while it renders is refused with a
// warning; unculled results or an invalid camera draw nothing.

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Camera;
struct CullResults;
struct ShaderPassContext;

// Render flags of Render and SetupRender.
enum : int
{
    kRenderFlagStandalone = 1,
    kRenderFlagSetTarget = 4,
    kRenderFlagPrepareImageFilters = 8,
    kRenderFlagUseResultTexture = 32,
    kRenderFlagNoScripts = 64,
    kRenderFlagNoTargetCopy = 128,
};

// Indices into the camera's command-buffer events used here.
enum : int
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventAfterEverything = 20,
};

struct CameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};
CameraMatrices ComputeCameraMatrices(Camera& camera);

void Render(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState, const CameraMatrices* matrices,
            int flags);
// Returns the billboard set-up's angle.
float SetupRender(Camera& camera, ShaderPassContext& shaderState, const CameraMatrices& matrices, int flags);
void SetCameraShaderParameters(Camera& camera, ShaderPassContext& shaderState, const CameraMatrices& matrices);

void ClearCamera(Camera& camera, bool colorOnly);
void ClearWithFlags(std::uint32_t clearFlags, const ColorRGBAf& color, bool hasSkybox, bool colorOnly,
                    const Rectf& rect);
void RenderSkybox(Camera& camera);

// The decision and the two passes.
void RenderDepthTextures(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState);
void RenderDepthTexture(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState);
void RenderDepthNormalsTexture(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState);

// cullResults may be null.
void ReleaseTemporaryRenderTextures(Camera& camera, CullResults* cullResults);
void RenderHalosAndFlares(Camera& camera, CullResults& cullResults, ShaderPassContext& shaderState);
void RenderGUILayer(Camera& camera);

// The camera's command buffers of one event; none execute until the render
// loops' command-buffer execution exists.
void RunCameraEvent(Camera& camera, int event);

// How the managed camera hears "FireOnPreCull", "FireOnPreRender" and
// "FireOnPostRender" (0, 1, 2); the scripting bridge installs it.
using CameraScriptEventInvoker = void (*)(Camera& camera, int event);
void SetCameraScriptEventInvoker(CameraScriptEventInvoker invoker);
void InvokeCameraScriptEvent(Camera& camera, int event);
