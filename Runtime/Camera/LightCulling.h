#pragma once
// A camera's light step: the lights of the light manager that can reach the
// camera become its active lights, directional first (the main one at their
// head), then on-screen spot and point lights, then spot and point lights
// only near the frustum, with a fade. Jobs taking 64 lights at a time sort
// the manager's lights, cull the spot and point lights against the camera's
// planes and make their records; the main thread keeps only the walk of the
// manager's list, the directional lights, the groups' order and resolving
// cookies. The records hold a reference to their light's shared record for
// the frame.

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <cstdint>

struct ShadowCullingState;

struct LightCullingCamera
{
    const Plane* planes = nullptr;
    int planeCount = 0;
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f position;
    Vector3f forward{0.0f, 0.0f, 1.0f};
    Vector3f nearPlanePoint;
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    float shadowDistance = 0.0f;
    // The shadow distance lies beyond the near plane.
    bool shadowsInRange = false;
    bool hasShadowCullSphere = false;
    Vector3f shadowCullCentre;
    float shadowCullRadius = 0.0f;
    // The shadow-caster volume a local light's bounds must reach to keep its
    // shadows; null leaves only the sphere test.
    const ShadowCullingState* shadowCulling = nullptr;
    bool stereo = false;
    Matrix4x4f viewProjection[2];
};

// The whole step for one camera; activeLights is emptied first (its old
// references dropped).
void CullLightsForCamera(const LightCullingCamera& camera, ActiveLights& activeLights);

// The screen rectangle of a spot or point light for one view-projection,
// clipped by the camera's near plane pushed forward; false (and a zero
// rectangle) when nothing is left.
bool CalculateLightScreenRect(const SharedLightData& light, const LightCullingCamera& camera,
                              const Matrix4x4f& viewProjection, Rectf& rect);
