#pragma once
// A shadowed light's map before it is drawn: whether the light gets one this
// frame, its size, format, cascades and split distances, and the set-up job
// that gathers the caster draws and computes the light's view, projection
// and world-to-shadow matrices (per cascade for a directional light, per cube
// face for a point light).
//
// PrepareShadowMap runs on the main thread; SetupShadowMapJob runs on one
// worker and writes only its header, which nothing else touches until its
// fence has been waited for.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <cstdint>

class Shader;
struct ActiveLight;
struct GraphicsCaps;
struct QualitySetting;
struct SharedLightData;
class SharedMaterialData;

constexpr int kMaxShadowCascades = 4;

// Render texture formats a shadow map can take.
enum : std::int32_t
{
    kShadowFormatARGB32 = 0,
    kShadowFormatDepth = 1,
    kShadowFormatShadowMap = 3,
    kShadowFormatRGFloat = 12,
    kShadowFormatRFloat = 14,
    kShadowFormatRHalf = 15,
};

struct ShadowCasterRecord
{
    const AABB* bounds;
    float lodFade;
    std::int32_t nodeIndex;
    // Bit k: the caster may throw a shadow into cascade k.
    std::int32_t cascadeMask;
    std::int64_t firstDraw;
    std::int64_t endDraw;
};

struct ShadowCasterDraw
{
    std::int32_t subMeshIndex;
    std::int32_t subShaderIndex;
    Shader* shader;
    const SharedMaterialData* material;
};

struct ShadowCascade
{
    bool enabled = false;
    Matrix4x4f lightBasis;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;
    Vector3f splitSphereCentre;
    float splitSphereRadius = -1e9f;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    float nearSplit = 0.0f;
    float farSplit = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
};

class ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
public:
    // Takes a reference on the light.
    ShadowMapJobHeader(const ShadowCullingState& culling, SharedLightData& light, const MinMaxAABB& receiverBounds);

    SharedLightData* light;
    const MinMaxAABB* receiverBounds;
    std::int32_t projectionType = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool cube = false;
    std::int32_t resolutionShift = 0;
    std::int32_t customResolution = 0;
    float nearPlaneOffset = 0.0f;
    std::int32_t format = kShadowFormatShadowMap;
    Matrix4x4f cameraProjection;
    Matrix4x4f cameraToWorld;
    MinMaxAABB casterBounds;
    ShadowCullingState culling;
    dynamic_array<ShadowCasterRecord> casters{kMemTempJobAlloc};
    dynamic_array<ShadowCasterDraw> draws{kMemTempJobAlloc};
    std::int32_t lightType = 0;
    float range = 0.0f;
    std::int32_t shadowType = 0;
    float bias = 0.0f;
    float normalBias = 0.0f;
    Vector3f position;
    Vector3f direction;
    RenderNodeQueue casterNodes{kMemTempJobAlloc};
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    JobFence setupFence;
    ShadowCascade cascades[kMaxShadowCascades];
    float splitSpheres[kMaxShadowCascades][4];
    float splitDistances[kMaxShadowCascades + 1] = {};
    float splitFractions[kMaxShadowCascades + 1] = {};
    std::int32_t atlasColumns = 1;
    std::int32_t atlasRows = 1;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    std::int32_t cascadeCursor = 0;
    std::int32_t cascadeCount = 1;
    // Point light: one view and projection per cube face; a spot light uses
    // the first of each.
    Matrix4x4f faceViews[6];
    Matrix4x4f faceProjections[6];
    Vector3f faceDirections[6];
    bool cascadedShadowsAllowed = false;
    bool buildHasShadows = true;
    bool buildHasSoftShadows = true;
    std::int32_t qualityShadows = 0;
    float qualityShadowDistance = 0.0f;

    Matrix4x4f& SpotView() { return faceViews[0]; }
    Matrix4x4f& SpotProjection() { return faceProjections[0]; }

protected:
    // Drops the light reference; the vectors and the node queue go with it.
    ~ShadowMapJobHeader() override;
};

// What a render loop hands PrepareShadowMap about one shadowed light.
struct ShadowMapRequest
{
    const ShadowCullingState* culling = nullptr;
    const ActiveLight* light = nullptr;
    // The light's caster lists (the entry's fence is waited for) and the
    // renderer lists they index.
    ShadowCasterCullEntry* casterEntry = nullptr;
    const RendererCullingList* rendererLists = nullptr;
    const MinMaxAABB* receiverBounds = nullptr;
    // The camera's pixel size.
    float pixelWidth = 0.0f;
    float pixelHeight = 0.0f;
    // Null: the current quality level, graphics caps and device tier.
    const QualitySetting* quality = nullptr;
    const GraphicsCaps* caps = nullptr;
    int tierCascadedShadows = -1;  // -1: from the graphics settings
    // Bytes of the render textures and textures the device holds now.
    std::int64_t usedVideoMemoryBytes = 0;
    // Null: the global job queue.
    JobQueue* jobQueue = nullptr;
};

// The light's own resolution setting, or the quality level's when it is -1.
int GetLightShadowResolution(const SharedLightData& light, const QualitySetting& quality);

// The square size before formats and memory: customResolution > 0 wins (the
// next power of two); else from the camera's pixel size and the light's
// screen extent (u, v as viewport fractions) shifted by 3 - resolution.
int CalculateShadowMapSize(int lightType, int customResolution, int resolution, float pixelWidth,
                           float pixelHeight, float screenU, float screenV, const GraphicsCaps& caps);

// Fills the five split distances and fractions; returns the cascade count.
int CalculateShadowSplits(int lightType, bool orthographic, int qualityCascades, bool cascadesAllowed,
                          float nearClip, float shadowDistance, float cascade2Split, const Vector3f& cascade4Split,
                          float distances[kMaxShadowCascades + 1], float fractions[kMaxShadowCascades + 1]);

// Halves the size while one map of it would not fit 30 % of the free video
// memory; false when it ends at 4 texels or less.
bool FitShadowMapToMemory(int& width, int& height, int format, bool cube, float videoMemoryMB,
                          std::int64_t usedBytes);

// -1 when the device can render no shadow map for the light.
int ChooseShadowMapFormat(int lightType, const GraphicsCaps& caps);

// Null when the light gets no map this frame; else a header whose set-up job
// runs behind its fence.
ShadowMapJobHeader* PrepareShadowMap(const ShadowMapRequest& request);
// Each renderer kind with visibility callbacks hears of the light's casters
// of its kind, with the current camera and the light's world-to-local matrix.
void InvokeShadowCasterTypeCallbacks(const ShadowCasterCullEntry& entry, const RendererCullingList* rendererLists,
                                     const SharedLightData& light);

void SetupShadowMapJob(ShadowMapJobHeader* header);

// The matrices of the header's light from its caster records: exposed so
// that tests can feed casters without a scene.
void SetupShadowMapMatrices(ShadowMapJobHeader& header);

void ComputeCasterCascadeMasks(ShadowCasterRecord* casters, int casterCount, const ShadowCascade* cascades,
                               int cascadeCount, const Matrix4x4f& lightLocalToWorld, const Vector3f& lightDirection,
                               const ShadowCullingState& culling, int projectionType);

// Drops the caller's reference.
void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header);
