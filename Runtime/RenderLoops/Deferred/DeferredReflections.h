#pragma once
// Reflection probes drawn in screen space for the deferred loop: the
// default reflection over the whole view, then every active probe as its
// box grown by the blend distance, least important and largest first, into
// a reflections target that is then added into the lighting buffer.
//
// Runs on the thread that renders the camera, between the G-buffer and the
// lights.

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"

class Material;
class RenderTexture;
struct ReflectionProbe;
class RenderLoopContext;
struct RenderSurfaceBase;
struct ShaderPassContext;

// True when a draws before b: lower importance, then the longer half-size.
bool CompareReflectionProbesForDeferred(const ReflectionProbe* a, const ReflectionProbe* b);

// How one probe is drawn for a camera at position with the view direction
// and clip planes: its box matrix and shader values, and whether it covers
// the view (a quad), lies wholly between the planes (volume marking first)
// or reaches past the near plane (back faces, compare greater).
struct DeferredProbeDraw
{
    Matrix4x4f box;
    Vector4f boxMin;
    Vector4f boxMax;
    Vector4f probePosition;
    Vector4f blendPosition;
    bool covering = false;
    bool marked = false;
    bool crossesNear = false;
};
DeferredProbeDraw PlanDeferredProbe(const ReflectionProbe& probe, const Vector3f& cameraPosition,
                                    const Vector3f& viewDirection, float nearPlane, float farPlane);

// The target of format 2 (HDR), 8 or 0 in slot 14; null, with the warning,
// when the pool gives none.
RenderTexture* RenderDeferredReflections(RenderLoopContext& context, Material& material, RenderSurfaceBase* cameraDepth,
                                         bool hdr, ShaderPassContext& passContext);
void BlendReflectionsIntoLighting(RenderLoopContext& context, Material& material, RenderTexture* reflections,
                                  RenderTexture* lightingTarget, RenderSurfaceBase* cameraDepth, bool hdr,
                                  ShaderPassContext& passContext);
