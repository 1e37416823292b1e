#pragma once
// The lights of a camera drawn over the per-pixel surface data of the
// deferred loop (G-buffer) or of the light pre-pass (normals buffer): each
// light as a quad, a pyramid or a sphere with the lighting material,
// restricted by the stencil values the object passes left (non-background,
// no baked lighting, layer bits) and, for volumes wholly inside the view,
// by a marking pass. The quad helper also serves the reflections and the
// motion vector loop. A shadowed light's map is drawn (or taken from the
// camera's cache) just before the light, and afterwards kept in that cache
// for forward receivers or given back to the pool.
//
// Runs on the thread that renders the camera.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>

class Camera;
class GfxDevice;
class Material;
struct RenderSurfaceBase;
class RenderTexture;
struct ActiveLight;
struct CachedShadowData;
struct ChannelAssignments;
struct CullResults;
struct MinMaxAABB;
class ShadowMapJobHeader;
struct LightLayerStencilTable;
class RenderLoopContext;
struct ShaderPassContext;
struct SharedLightData;

// A quad over the viewport rectangle (0 to 1 on both axes) at z 0; each
// corner's normal is the world point of the corner at distance z from the
// camera, the view ray of the lighting shaders.
void DrawViewportQuad(GfxDevice& device, Camera& camera, const ChannelAssignments* channels, const Rectf& rect,
                      float z);

// "_LightTexture0" on the lighting material: the light's cookie, else the
// render settings' spot cookie.
void SetLightCookie(const SharedLightData& light, Material& material);
// Looks the light volume meshes up among the built-in resources once; the
// draws find them again through the ids kept.
void LoadLightVolumeMeshes();

// 2 for an area light, 0 for a light that is not baked, 1 for a baked light
// of lightmapping mode 1, else 2.
int GetLightBakeClass(const SharedLightData& light);

// How one light is drawn: its passes with their stencil references, the
// read mask (with the layer bits the reference leaves 0), as a quad or a
// volume, with or without the marking pass, and whether the camera lies
// inside the volume (front faces culled, depth compare greater).
struct DeferredLightPlan
{
    int bakeClass = 0;
    int passCount = 1;
    std::uint32_t references[2] = {128, 128};
    std::uint32_t readMask = 128;
    std::uint32_t layerBits = 0;
    bool asQuad = false;
    bool markVolume = false;
    bool cameraInsideVolume = false;
};
DeferredLightPlan PlanDeferredLight(const ActiveLight& light, const LightLayerStencilTable& table);

// The stencil test of one lighting pass.
GfxStencilState MakeLightPassStencilState(const DeferredLightPlan& plan);
int GetLightPassStencilReference(const DeferredLightPlan& plan, int pass);
// The states of the marking pass for the excluded layer bits.
GfxStencilState MakeLightMarkStencilState(std::uint32_t layerBits);
// Applies the marking pass ("Hidden/Internal-StencilWrite", no colour,
// depth test without writes, culling off, the marking stencil); the applied
// pass's channels, or null.
const ChannelAssignments* SetupLightStencilMarkStates(GfxDevice& device, ShaderPassContext& passContext,
                                                     std::uint32_t layerBits, int reference);
// Back faces with compare greater when the camera is inside the volume,
// else front faces with less-or-equal; no depth writes.
void SetLightDepthAndRaster(GfxDevice& device, bool insideVolume);

// One light to draw, with where its shadows come from: a shadow map job
// made now (drawn just before the light) or the map the camera's cache
// already holds for it.
struct PreparedLight
{
    const ActiveLight* light = nullptr;
    ShadowMapJobHeader* shadowJob = nullptr;
    const CachedShadowData* cachedShadows = nullptr;
};
// The on-screen lights in visible order; the main light is held apart and
// drawn last.
struct PreparedLights
{
    dynamic_array<PreparedLight> lights{kMemTempAlloc};
    PreparedLight mainLight;
};
// receiverBounds must outlive the jobs (until ReleasePreparedLights).
void PrepareLightsForRendering(RenderLoopContext& context, CullResults& cullResults, const MinMaxAABB& receiverBounds,
                               PreparedLights& prepared);
// Drops the shadow map jobs (their maps were released or cached by the
// light pass already).
void ReleasePreparedLights(PreparedLights& prepared);

struct DeferredLightingInputs
{
    Material* lightingMaterial = nullptr;
    RenderTexture* lightingTarget = nullptr;
    RenderTexture* cameraTarget = nullptr;
    // The depth the lights test against: the camera target's, or the back
    // buffer's when the camera draws straight to the screen.
    RenderSurfaceBase* cameraDepth = nullptr;
    RenderTexture* normals = nullptr;
    const PreparedLights* lights = nullptr;
    const LightLayerStencilTable* layerTable = nullptr;
    Vector4f fade{0.0f, 0.0f, 1.0f, 1.0f};
    bool hdr = false;
    // Some forward-drawn object receives shadows: shadow maps are kept for
    // the forward pass.
    bool forwardReceivers = false;
    // The light pre-pass variant: its lighting material picks the pass by
    // HDR and needs no blend properties.
    bool prePass = false;
};

// Every prepared light, the main light last.
void RenderDeferredLighting(RenderLoopContext& context, const DeferredLightingInputs& inputs,
                            ShaderPassContext& passContext);
