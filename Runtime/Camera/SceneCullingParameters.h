#pragma once
// What a culling pass reads (interim form: the culling jobs bring the whole
// record).

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <cstdint>

constexpr int kMaxCullingPlanes = 10;
constexpr int kCullingLayerCount = 32;

enum : std::int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct CullingIndexList
{
    std::int32_t* indices = nullptr;
    std::int32_t size = 0;
    std::int32_t capacity = 0;
};

struct LODCameraResults
{
    const std::uint8_t* levelMasks = nullptr;
    const float* fades = nullptr;
    std::int32_t groupCount = 0;
};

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
    Matrix4x4f cullingMatrix;
    Vector3f position;
    RendererCullingList renderers[kRendererListCount];
    const LODCameraResults* lodData = nullptr;
    bool cameraPass = false;
    bool cullLights = false;
    bool stereo = false;
    std::int32_t renderingPath = 1;
    std::int32_t cameraKind = 0;
    CullingIndexList* visibleLists = nullptr;
    void* occlusionData = nullptr;
    void* sceneOcclusionGate = nullptr;
};
