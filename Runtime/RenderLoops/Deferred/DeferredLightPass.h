#pragma once
// The lights of a camera drawn over the per-pixel surface data of the
// deferred loop (G-buffer) or of the light pre-pass (normals buffer): each
// light as a quad, a pyramid or a sphere with the lighting material,
// restricted by the stencil values the object passes left (non-background,
// no baked lighting, layer bits) and, for volumes wholly inside the view,
// by a marking pass. The quad helper also serves the reflections and the
// motion vector loop.
//
// Runs on the thread that renders the camera.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>

class Camera;
class GfxDevice;
class Material;
class RenderTexture;
struct ActiveLight;
struct ChannelAssignments;
struct LightLayerStencilTable;
struct RenderLoopContext;
struct ShaderPassContext;
struct SharedLightData;

// A quad over the viewport rectangle (0 to 1 on both axes) at z 0; each
// corner's normal is the world point of the corner at distance z from the
// camera, the view ray of the lighting shaders.
void DrawViewportQuad(GfxDevice& device, Camera& camera, const ChannelAssignments* channels, const Rectf& rect,
                      float z);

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

struct DeferredLightingInputs
{
    Material* lightingMaterial = nullptr;
    RenderTexture* lightingTarget = nullptr;
    RenderTexture* cameraTarget = nullptr;
    RenderTexture* normals = nullptr;
    const LightLayerStencilTable* layerTable = nullptr;
    Vector4f fade{0.0f, 0.0f, 1.0f, 1.0f};
    bool hdr = false;
    // The light pre-pass variant: its lighting material picks the pass by
    // HDR and needs no blend properties.
    bool prePass = false;
};

// Every on-screen light of the context's scene, the main light last.
void RenderDeferredLighting(RenderLoopContext& context, const DeferredLightingInputs& inputs,
                            ShaderPassContext& passContext);
