#pragma once
// The camera's shadow culling record, the caster culling planes of a light
// and the jobs that collect, per renderer list, the renderers that can throw
// a shadow into the camera's view; whether shadows are available at all.
//
// Set-up runs on the main thread while a camera culls; the records are
// read-only once their jobs are scheduled. Whoever reads a light's caster
// lists first waits on its entry's fence.

#include "Runtime/Camera/SceneCullingParameters.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFenceCombine.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <cstdint>

class Camera;
class Shader;
struct SharedLightData;

constexpr int kShadowCullPlaneCount = 10;
constexpr int kCullingJobMinItems = 256;
constexpr int kShadowCasterJobMinItems = 4096;

// Frustum plane order.
enum : int
{
    kLeftPlane = 0,
    kRightPlane = 1,
    kBottomPlane = 2,
    kTopPlane = 3,
    kNearPlane = 4,
    kFarPlane = 5,
};

// Light types.
enum : std::int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

struct alignas(16) ShadowCullingState
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f shadowClipToWorld;
    Matrix4x4f shadowWorldToClip;
    Matrix4x4f worldToClip;
    Matrix4x4f stereoWorldToClip[2];
    Matrix4x4f projection;
    Matrix4x4f cullingMatrix;
    std::uint32_t cullingMask = 0;
    Vector3f position;
    Vector3f viewDirection;
    float pixelWidth = 0.0f;
    float pixelHeight = 0.0f;
    bool stereo = false;
    bool isOrthographic = false;
    float orthoSize = 0.0f;
    std::int32_t screenPixelHeight = 0;
    float baseFarDistance = 0.0f;
    Plane cameraCullPlanes[6];
    Plane shadowCullPlanes[6];
    Sphere shadowRangeSphere;
    float shadowRangeSqrRadius = 0.0f;
    std::int32_t useSphericalShadowRange = 0;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float fieldOfView = 0.0f;
    float aspect = 1.0f;
    float shadowDistanceOverProjectionFar = 0.0f;
    float layerShadowCullDistances[kCullingLayerCount] = {};
    bool useSphericalShadowLayerCulling = false;
    const Shader* replacementShader = nullptr;
    std::int32_t replacementTag = -1;
    const SceneCullingParameters* cullingParameters = nullptr;
};

// The camera values SetupShadowCullingState reads; the camera fills them
// (Camera::Cull) so that this code needs no camera of its own.
struct ShadowCullingCamera
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    Matrix4x4f cullingMatrix;
    Matrix4x4f stereoWorldToClip[2];
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    bool isOrthographic = false;
    float orthoSize = 5.0f;
    float pixelWidth = 0.0f;
    float pixelHeight = 0.0f;
    std::int32_t screenPixelHeight = 0;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float layerCullDistances[kCullingLayerCount] = {};
    bool layerCullSpherical = false;
};

// One visible light as shadow culling reads it.
struct VisibleLightRecord
{
    SharedLightData* light = nullptr;
    std::int32_t shadowEntryIndex = -1;
    std::int32_t lightType = kLightPoint;
    std::int32_t boundsIndex = -1;
};

struct ShadowCasterCullEntry
{
    std::int32_t visibleLightIndex = -1;
    CullingIndexList casterLists[kRendererListCount];
    CombinedJobFence fence;
    SceneCullingParameters lightCullingParameters;
    void* occlusionQuery = nullptr;
};

// What caster culling reads of the camera's culling results.
struct ShadowCullResults
{
    const ShadowCullingState* shadowCullState = nullptr;
    const VisibleLightRecord* visibleLights = nullptr;
    const Sphere* visibleLightBounds = nullptr;
    ShadowCasterCullEntry* shadowEntries = nullptr;
    int shadowEntryCount = 0;
    SceneCullingState sceneCullingState;
    JobFence sceneCullingFence;
};
