#pragma once
// A camera's light step: the lights of the light manager that can reach the
// camera become its active lights, directional first (the main one at their
// head), then on-screen spot and point lights, then spot and point lights
// only near the frustum, with a fade. Spot and point lights are culled
// against the camera's planes by jobs of at least 16 lights.
//
// Gathering and filling run on the main thread; the records hold a
// reference to their light's shared record for the frame.

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <cstdint>

struct ShadowCullingState;

class Light;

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

struct LightSphere
{
    Vector3f centre;
    float radius = 0.0f;
};

struct LightCullingOutput
{
    dynamic_array<std::int32_t> visible{kMemTempJobAlloc};
    dynamic_array<std::int32_t> nearLights{kMemTempJobAlloc};
    dynamic_array<float> nearFades{kMemTempJobAlloc};
    // When the jobs were given the lights: per sphere, whether a visible one
    // has any screen rectangle, and its two rectangles (one per eye).
    dynamic_array<std::uint8_t> hasRect{kMemTempJobAlloc};
    dynamic_array<Rectf> rects{kMemTempJobAlloc};
};

void GatherLightsForCamera(dynamic_array<Light*>& directional, dynamic_array<Light*>& local,
                           dynamic_array<LightSphere>& spheres, dynamic_array<std::int32_t>& shadowFlags,
                           const LightCullingCamera& camera);
void SetupDirectionalActiveLights(Light* const* lights, int count, ActiveLights& activeLights);
// Sorts the spheres into visible and near lists (with fades) after
// dependsOn; the output must outlive the returned fence. Given the lights
// (one per sphere, left alone until the fence), the jobs also work out the
// visible lights' screen rectangles, which are most of the step's cost.
JobFence ScheduleLightCullingJobs(const LightCullingCamera& camera, const LightSphere* spheres, int count,
                                  LightCullingOutput& output, const JobFence& dependsOn,
                                  Light* const* lights = nullptr);
void SetupLocalActiveLights(const LightCullingCamera& camera, Light* const* lights, const LightSphere* spheres,
                            LightCullingOutput& culled, ActiveLights& activeLights);
// The whole step for one camera; activeLights is emptied first (its old
// references dropped).
void CullLightsForCamera(const LightCullingCamera& camera, ActiveLights& activeLights);

// The screen rectangle of a spot or point light for one view-projection,
// clipped by the camera's near plane pushed forward; false (and a zero
// rectangle) when nothing is left.
bool CalculateLightScreenRect(const SharedLightData& light, const LightCullingCamera& camera,
                              const Matrix4x4f& viewProjection, Rectf& rect);
