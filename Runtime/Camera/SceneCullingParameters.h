#pragma once
// What a culling pass reads: the camera's planes, masks, per-layer
// distances, renderer lists and level-of-detail tables, and the visible
// index lists it writes. Filled on the main thread before any culling job is
// scheduled and read-only afterwards.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <cstdint>

constexpr int kMaxCullingPlanes = 10;
constexpr int kMaxPackedCullingPlaneGroups = (kMaxCullingPlanes + 3) / 4;
constexpr int kCullingLayerCount = 32;

// Layer cull modes.
enum : std::int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// Indices into one renderer list; culling compacts passing indices to the
// front in their earlier order.
struct CullingIndexList
{
    std::int32_t* indices = nullptr;
    std::int32_t size = 0;
    std::int32_t capacity = 0;
};

// One level-of-detail manager's selection for the camera: the shown levels
// of each group (bit i = level i) and each group's fade.
struct LODCameraResults
{
    const std::uint8_t* levelMasks = nullptr;
    const float* fades = nullptr;
    std::int32_t groupCount = 0;
};

using CustomCullCallback = void(const RendererSceneEntry* nodes, const AABB* bounds, CullingIndexList& list,
                                void* userData);

struct SceneCullingParameters
{
    bool isOrthographic = false;
    Vector3f lodPosition;
    float lodFieldOfView = 60.0f;
    float lodOrthoSize = 5.0f;
    std::int32_t lodPixelHeight = 0;
    Plane cullingPlanes[kMaxCullingPlanes];
    std::int32_t cullingPlaneCount = 0;
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    float layerFarCullDistances[kCullingLayerCount] = {};
    std::int32_t layerCull = kLayerCullNone;
    // The far plane's normal: planar layer culling tests each layer's far
    // distance against it.
    Vector3f layerCullPlaneNormal;
    PackedPlanes preparedPlanes[kMaxPackedCullingPlaneGroups];
    std::int32_t preparedPlaneCount = 0;  // planes including the padding
    Matrix4x4f cullingMatrix;
    Vector3f position;  // also the centre of spherical layer culling
    RendererCullingList renderers[kRendererListCount];
    const LODCameraResults* lodData = nullptr;
    bool cameraPass = false;
    bool cullLights = false;
    bool cullShadowCasters = false;
    bool lightmapsInUse = false;
    bool stereo = false;
    std::int32_t renderingPath = 1;
    std::int32_t cameraKind = 0;
    CullingIndexList* visibleLists = nullptr;
    void* occlusionData = nullptr;
    void* sceneOcclusionGate = nullptr;
    CustomCullCallback* customCull = nullptr;
    void* customCullUserData = nullptr;
    // A directional light's culling set-up carries its negated direction.
    Vector3f lightDirection;

    // Stores the planes (at most kMaxCullingPlanes) and their packed form.
    void SetCullingPlanes(const Plane* planes, int count);
    void SetCullingPlanes(bool orthographic, const Vector3f& cameraPosition, float fieldOfView, float orthoSize,
                          int pixelHeight, std::uint32_t mask, const Plane* planes, int count);
};

// The scene side of a culling: whether an occlusion module answers for
// list 0 and its visibility handle.
struct SceneCullingState
{
    bool useOcclusionCulling = false;
    void* occlusionVisibility = nullptr;
};
