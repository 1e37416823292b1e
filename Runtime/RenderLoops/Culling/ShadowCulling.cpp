/*
 * Finds, for each shadowed light, the renderers that can cast a shadow into the camera's view.
 * SetupShadowCullingState first records the camera and its frustum, cut off at the shadow
 * distance. For each light that frustum is then extended towards the light into a set of planes,
 * index lists are allocated, and range jobs filter the renderers into them. The jobs point into
 * the light's entry and the shared state, so both must stay in place until the entry's fence is
 * done. ReleaseShadowCasterLists waits for that fence and frees the lists.
 */
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/Culling/CullingNodeTests.h"
#include "Runtime/RenderLoops/Culling/OcclusionCulling.h"
#include "Runtime/RenderLoops/Culling/RendererCulling.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Clip-space direction of each frustum plane.
const Vector3f kPlaneDirections[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                      Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// The side planes in silhouette order: left, bottom, right, top.
const int kSideCycle[4] = {kLeftPlane, kBottomPlane, kRightPlane, kTopPlane};
// A positional light closer to a plane than this counts as lying on it: the plane is kept, but no
// edge planes are built from it, as they would be poorly defined.
constexpr float kLightPlaneTolerance = 0.01f;

// Vectors of length 1e-5 or less become zero instead of being divided by a tiny length.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

Plane MakePlane(const Vector3f& normal, float distance)
{
    Plane plane;
    plane.normal = normal;
    plane.distance = distance;
    return plane;
}

// Collects the planes of one light's caster volume in out. For a directional light, light holds
// the direction; for other types it holds the position.
struct CasterPlaneBuilder
{
    bool orthographic;
    const Plane* frustum;
    const Matrix4x4f* clipToWorld;
    Vector3f cameraPosition;
    bool directional;
    Vector3f light;
    float nearFraction;
    float farFraction;
    Plane* out;
    int count = 0;

    void Append(const Plane& plane)
    {
        // Planes beyond the capacity are dropped. That can only enlarge the volume, so extra
        // casters may stay in but none is lost.
        if (count < kShadowCullPlaneCount)
            out[count++] = plane;
    }

    Vector3f ClipToWorld(const Vector3f& clip) const
    {
        const Vector4f p = clipToWorld->MultiplyVector4(Vector4f(clip.x, clip.y, clip.z, 1.0f));
        Vector3f world = p.w != 0.0f ? Vector3f(p.x / p.w, p.y / p.w, p.z / p.w) : Vector3f(0, 0, 0);
        // Moves a perspective corner along its ray from the camera, near corners by nearFraction
        // and far ones by farFraction. With a shadow distance of 50 and a projection far of 1000
        // the fraction is 0.05, which brings the far corners in to depth 50.
        if (!orthographic)
            world = cameraPosition + (world - cameraPosition) * (clip.z < 0.0f ? nearFraction : farFraction);
        return world;
    }

    // Adds the plane through the light and the edge that frustum planes a and b share. The axis of
    // k runs along that edge: for left, bottom and far the end points are the clip corners (-1,
    // -1, -1) and (-1, -1, 1).
    void AppendEdgePlane(int a, int b, int k)
    {
        if (count >= kShadowCullPlaneCount)
            return;
        const Vector3f e1 = ClipToWorld(kPlaneDirections[a] + kPlaneDirections[b] - kPlaneDirections[k]);
        const Vector3f e2 = ClipToWorld(kPlaneDirections[a] + kPlaneDirections[b] + kPlaneDirections[k]);
        Vector3f normal;
        if (directional)
        {
            normal = Cross(NormalizeOrZero(e2 - e1), light);
            // An edge nearly parallel to the light direction spans no usable plane with it.
            // Leaving the plane out only makes the volume larger.
            if (Magnitude(normal) < 0.001f)
                return;
            normal = Normalize(normal);
        }
        else
            normal = NormalizeOrZero(Cross(e2 - e1, light - e1));
        // Frustum normals point inwards. Agreeing with the sum of both neighbours makes the new
        // plane face inwards too, whatever order the end points had.
        if (Dot(frustum[a].normal + frustum[b].normal, normal) < 0.0f)
            normal = -normal;
        // The distance is chosen so that e1 lies on the plane.
        Append(MakePlane(normal, -Dot(normal, e1)));
    }
};

struct ShadowCasterCullJob : CulledRanges
{
    const SceneCullingParameters* lightParameters;
    void* occlusionQuery;
    const RendererSceneEntry* nodes;
    const AABB* bounds;
    int lightType;
    bool byLightShape;
    ShadowCasterCullInput input;
};

// Last step of both kinds of range job: the custom callback may still shrink the list, so the size
// is stored after it.
void FinishCasterRange(ShadowCasterCullJob& job, unsigned index, CullingIndexList& list)
{
    if (job.lightParameters->customCull != nullptr)
        job.lightParameters->customCull(job.nodes, job.bounds, list, job.lightParameters->customCullUserData);
    job.rangeSizes[index] = list.size;
}

void CullShadowCasterRange(void* userData, unsigned index)
{
    ShadowCasterCullJob& job = *static_cast<ShadowCasterCullJob*>(userData);
    const BlockRange& range = job.ranges[index];
    CullingIndexList list = job.RangeList(index);
    if (job.occlusionQuery != nullptr)
    {
        // The occlusion test filters an existing list, so the list first gets every index of the
        // range. The plane test in the other branch builds the list itself.
        for (std::uint64_t i = 0; i < range.count; ++i)
            list.indices[i] = std::int32_t(range.start + i);
        list.size = std::int32_t(range.count);
        CullNodesByOcclusion(job.occlusionQuery, *job.lightParameters, list);
    }
    else
        CullNodeRangeByPlanes(list, *job.lightParameters, job.bounds, int(range.start), int(range.start + range.count));
    // The cheaper-to-share node tests come before the caster tests, which then look at the
    // remaining nodes only.
    CullNodesBasicAndDistance(*job.lightParameters, job.nodes, job.bounds, list);
    CullShadowCasters(list, job.nodes, job.bounds, job.input);
    FinishCasterRange(job, index, list);
}

// Variant for the extra shadow entries, without occlusion. After the plane and node tests a point
// light uses its sphere, a spot light its frustum, and other types the general caster test.
void CullShadowCasterRangeByLightShape(void* userData, unsigned index)
{
    ShadowCasterCullJob& job = *static_cast<ShadowCasterCullJob*>(userData);
    const BlockRange& range = job.ranges[index];
    CullingIndexList list = job.RangeList(index);
    CullNodeRangeByPlanes(list, *job.lightParameters, job.bounds, int(range.start), int(range.start + range.count));
    CullNodesBasicAndDistance(*job.lightParameters, job.nodes, job.bounds, list);
    if (job.lightType == kLightPoint)
        CullShadowCastersBySphere(list, job.nodes, job.bounds, job.input);
    else if (job.lightType == kLightSpot)
        CullShadowCastersByFrustum(list, job.nodes, job.bounds, job.input);
    else
        CullShadowCasters(list, job.nodes, job.bounds, job.input);
    FinishCasterRange(job, index, list);
}

// Runs after the last range job of one renderer list. The job block was made with placement new,
// hence the explicit destructor before the free.
void CombineShadowCasterRanges(void* userData)
{
    ShadowCasterCullJob* job = static_cast<ShadowCasterCullJob*>(userData);
    CombineCulledRanges(*job);
    job->~ShadowCasterCullJob();
    LabelledFree(job, kMemTempJobAlloc);
}

// All conditions must hold together: the light is not an area light, has a baked index, is in
// lightmapping mode 1, and lightmaps are in use. Otherwise lightmapped renderers stay possible
// casters.
bool ExcludesLightmappedCasters(const SharedLightData& light, const SceneCullingParameters& parameters)
{
    return light.m_Type != kLightArea && light.m_BakedIndex >= 0 && light.m_Lightmapping == 1 &&
           parameters.lightmapsInUse;
}

// One batch of caster jobs for one shadowed light.
void ScheduleCasterJobsForEntry(ShadowCullResults& results, ShadowCasterCullEntry& entry, bool byLightShape)
{
    const VisibleLightRecord& record = results.visibleLights[entry.visibleLightIndex];
    const SharedLightData& light = *record.light;
    // A reference into the entry, not a copy: the jobs keep its address, so the entry must not
    // move or be reused while they run.
    SceneCullingParameters& lightParameters = entry.lightCullingParameters;
    int groupCount = 0;
    for (const RendererCullingList& list : lightParameters.renderers)
        groupCount += list.nodes != nullptr && list.count > 0 ? 1 : 0;
    // Leaves the fence as it was. The caster lists are already empty from SetupLightCullingPlanes.
    if (groupCount == 0)
        return;

    // Built once per light and copied into each job, so the jobs do not depend on this local.
    ShadowCasterCullInput input;
    input.shadowCullState = results.shadowCullState;
    input.excludeLightmapped = ExcludesLightmappedCasters(light, lightParameters);
    if (byLightShape)
    {
        // A caster's layer must be in the camera's mask and in the light's.
        input.casterLayerMask = results.shadowCullState->cullingMask & light.m_CullingMask;
        // A negative index or a missing bounds array leaves the sphere at its default.
        if (record.boundsIndex >= 0 && results.visibleLightBounds != nullptr)
            input.lightSphere = results.visibleLightBounds[record.boundsIndex];
        if (record.lightType == kLightSpot)
        {
            Matrix4x4f projection;
            projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 0.0001f, light.m_Range);
            Matrix4x4f flipZ;
            flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            input.lightMatrices[0] = light.m_WorldToLocal;
            input.lightMatrices[1] = projection * flipZ;
            // The product maps world space to clip space, so these planes are in world space,
            // ready for world-space bounds.
            ExtractProjectionPlanes(input.lightMatrices[1] * input.lightMatrices[0], input.lightFrustum);
        }
    }
    else
        input.casterLayerMask = light.m_CullingMask & lightParameters.cullingMask;

    // The count covers the lists that pass the same test in the loop below; the two have to stay
    // in step.
    BeginJobBatch(entry.fence, groupCount);
    for (int i = 0; i < kRendererListCount; ++i)
    {
        const RendererCullingList& source = lightParameters.renderers[i];
        if (source.nodes == nullptr || source.count <= 0)
            continue;
        void* memory = LabelledAlloc(sizeof(ShadowCasterCullJob), 16, kMemTempJobAlloc, kAllocateOptionNone,
                                     __FILE__, __LINE__);
        ShadowCasterCullJob* job = new (memory) ShadowCasterCullJob();
        job->output = &entry.casterLists[i];
        job->lightParameters = &lightParameters;
        job->occlusionQuery = byLightShape ? nullptr : entry.occlusionQuery;
        job->nodes = source.nodes;
        job->bounds = source.bounds;
        job->lightType = record.lightType;
        job->byLightShape = byLightShape;
        job->input = input;
        job->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(job->ranges, source.count, kShadowCasterJobMinItems);
        AddJobForEachRangeToBatch(entry.fence, byLightShape ? &CullShadowCasterRangeByLightShape : &CullShadowCasterRange,
                                  job, job->rangeCount, JobFence(), &CombineShadowCasterRanges);
    }
    EndJobBatch(entry.fence);
}
}

// --- Camera record -------------------------------------------------------------

void CalculateShadowRangeSphere(ShadowCullingState& state, int shadowProjection)
{
    // Projection setting 1 limits shadows by a sphere around a point ahead of the camera; other
    // settings limit them by view depth alone.
    if (shadowProjection == 1)
    {
        // Centre offset and radius add up to the shadow distance, so the sphere ends exactly there
        // straight ahead. With a field of view of 60 and a distance of 100, c is about 0.267:
        // centre 26.7 ahead, radius 73.3. A wider view moves the centre back towards the camera.
        const float c = state.isOrthographic ? 0.4f : 0.4f * std::clamp(1.0f - state.fieldOfView / 180.0f, 0.0f, 1.0f);
        state.shadowRangeSphere.center = state.position + state.viewDirection * (c * state.shadowDistance);
        state.shadowRangeSphere.radius = (1.0f - c) * state.shadowDistance;
        state.useSphericalShadowRange = 1;
    }
    else
    {
        state.shadowRangeSphere.center = Vector3f(0, 0, 0);
        // Large enough to contain any ordinary scene, while its square, 1e30, still fits a float.
        state.shadowRangeSphere.radius = 1e15f;
        state.useSphericalShadowRange = 0;
    }
    state.shadowRangeSqrRadius = state.shadowRangeSphere.radius * state.shadowRangeSphere.radius;
}

void SetupShadowCullingState(const ShadowCullingCamera& camera, const Shader* replacementShader,
                             std::int32_t replacementTag, const SceneCullingParameters& parameters,
                             ShadowCullingState& state)
{
    state.shadowDistance = camera.shadowDistance;
    state.cameraToWorld = camera.cameraToWorld;
    state.position = camera.cameraToWorld.GetPosition();
    // The camera looks down its negative z axis.
    state.viewDirection = NormalizeOrZero(-camera.cameraToWorld.GetAxisZ());
    state.cullingMatrix = camera.cullingMatrix;
    state.cullingMask = camera.cullingMask;
    state.stereo = parameters.stereo;
    state.isOrthographic = camera.isOrthographic;
    state.orthoSize = camera.orthoSize;
    state.pixelWidth = camera.pixelWidth;
    state.pixelHeight = camera.pixelHeight;
    state.screenPixelHeight = camera.screenPixelHeight;
    state.projectionNear = camera.projectionNear;
    state.projectionFar = camera.projectionFar;
    state.nearClip = camera.nearClip;
    state.farClip = camera.farClip;
    state.fieldOfView = camera.fieldOfView;
    state.aspect = camera.aspect;
    // Later used as farFraction, to pull the far corners in to the shadow distance; projectionFar
    // must not be 0.
    state.shadowDistanceOverProjectionFar = camera.shadowDistance / camera.projectionFar;

    state.worldToClip = camera.worldToClip;
    state.shadowWorldToClip = camera.worldToClip;
    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert(camera.worldToClip, clipToWorld);
    Vector3f corners[8];
    GetFrustumCornersFromInverseMatrix(clipToWorld, corners);
    // Checks whether the far corners are the near corners scaled from the camera position by far /
    // near, as in an ordinary perspective frustum. Orthographic corners do not fan out from the
    // camera, so they generally fail the test.
    bool plainFrustum = true;
    const float farOverNear = camera.projectionFar / camera.projectionNear;
    for (int i = 0; i < 4 && plainFrustum; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        const Vector3f predicted = state.position + (n - state.position) * farOverNear;
        // Compares squares, so 0.01 permits an error of a tenth of the length of the edge between
        // the two corners.
        plainFrustum = SqrMagnitude(predicted - f) <= 0.01f * SqrMagnitude(f - n);
    }
    // A projection that fails the test is replaced, for shadow culling, by one built from field of
    // view, aspect and clip distances. worldToClip keeps the camera's own matrix.
    if (!plainFrustum && !camera.isOrthographic)
    {
        Matrix4x4f projection;
        projection.SetPerspective(camera.fieldOfView, camera.aspect, camera.nearClip, camera.farClip);
        state.shadowWorldToClip = projection * camera.worldToCamera;
        Matrix4x4f::Invert(state.shadowWorldToClip, clipToWorld);
    }
    else if (!plainFrustum)
    {
        Matrix4x4f projection;
        const float halfWidth = camera.orthoSize * camera.aspect;
        projection.SetOrtho(-halfWidth, halfWidth, -camera.orthoSize, camera.orthoSize, camera.nearClip,
                            camera.farClip);
        state.shadowWorldToClip = projection * camera.worldToCamera;
        Matrix4x4f::Invert(state.shadowWorldToClip, clipToWorld);
    }
    // Whichever branch ran, this is the inverse of shadowWorldToClip; the caster planes take their
    // corners from it.
    state.shadowClipToWorld = clipToWorld;
    if (state.stereo)
    {
        state.stereoWorldToClip[0] = camera.stereoWorldToClip[0];
        state.stereoWorldToClip[1] = camera.stereoWorldToClip[1];
    }
    state.projection.SetPerspective(camera.fieldOfView, camera.aspect, camera.projectionNear, camera.projectionFar);

    ExtractProjectionPlanes(state.shadowWorldToClip, state.shadowCullPlanes);
    const Vector3f& v = state.viewDirection;
    const float along = Dot(v, state.position);
    state.baseFarDistance = along;
    // Near and far planes are rebuilt from the view direction. With near clip 0.3 and shadow
    // distance 50, a point at depth 20 is 19.7 inside the near plane and 30 inside the far one.
    state.shadowCullPlanes[kNearPlane] = MakePlane(v, -along - camera.nearClip);
    state.shadowCullPlanes[kFarPlane] = MakePlane(-v, along + state.shadowDistance);
    // Copied after the rebuild, so the camera planes share the sides, the near plane and the far
    // normal. Just the far distance is then moved from the shadow distance to the far clip.
    std::copy(state.shadowCullPlanes, state.shadowCullPlanes + 6, state.cameraCullPlanes);
    state.cameraCullPlanes[kFarPlane].distance = along + camera.farClip;

    // Reads position, view direction, field of view, projection kind and shadow distance from the
    // state, so it must follow their assignment.
    CalculateShadowRangeSphere(state, camera.shadowProjection);
    std::copy(camera.layerCullDistances, camera.layerCullDistances + kCullingLayerCount,
              state.layerShadowCullDistances);
    state.useSphericalShadowLayerCulling = camera.layerCullSpherical;
    state.replacementShader = replacementShader;
    state.replacementTag = replacementTag;
    // Kept by pointer: ScheduleExtraShadowCasterCullingJobs reads the parameters again later, so
    // they have to live that long.
    state.cullingParameters = &parameters;
}

// --- Caster planes -----------------------------------------------------------

int CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustumPlanes[6],
                                       const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                       int lightType, const Vector3f& lightVector, Plane* outPlanes,
                                       const bool skipPlane[6], float nearFraction, float farFraction)
{
    CasterPlaneBuilder builder{orthographic, frustumPlanes, &clipToWorld, cameraPosition,
                               lightType == kLightDirectional, lightVector, nearFraction, farFraction, outPlanes};
    // facing marks the planes that also bound the frustum once it is extended towards the light;
    // the others are opened up. usable marks planes clear enough of the light to build edge planes
    // from.
    bool facing[6];
    bool usable[6];
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = frustumPlanes[i];
        if (builder.directional)
        {
            // With light shining straight down, the bottom plane's inward normal (0, 1, 0) gives
            // -1 and is kept. The top plane gives 1 and is dropped, so casters above the view are
            // found.
            facing[i] = Dot(plane.normal, lightVector) < 0.0f;
            usable[i] = true;
        }
        else
        {
            // Signed distance of the light from the plane, positive on the inner side.
            const float k = Dot(plane.normal, lightVector) + plane.distance;
            facing[i] = k > -kLightPlaneTolerance;
            usable[i] = !facing[i] || k >= kLightPlaneTolerance;
            // A light slightly outside a kept plane would itself be cut off. Subtracting k moves
            // the plane out until it passes through the light: at k = -0.004 it shifts by 0.004.
            if (facing[i] && k < 0.0f)
                plane.distance -= k;
        }
        if (facing[i] && !skipPlane[i])
            builder.Append(plane);
    }
    // Closes the gaps left by the dropped planes. Where a kept side meets a dropped one lies the
    // frustum's outline as the light sees it, and that edge gets a plane through the light.
    for (int j = 0; j < 4; ++j)
    {
        const int a = kSideCycle[j];
        const int b = kSideCycle[(j + 1) % 4];
        if (!skipPlane[a] && facing[a] != facing[b] && usable[a] && usable[b])
            builder.AppendEdgePlane(a, b, kFarPlane);
    }
    // Same for the edges of the near and far planes with the four sides. The next side in the
    // cycle is perpendicular to side a, so it gives the axis along the edge.
    for (int e = kNearPlane; e <= kFarPlane; ++e)
    {
        if (skipPlane[e])
            continue;
        for (int j = 0; j < 4; ++j)
        {
            const int a = kSideCycle[j];
            if (facing[e] != facing[a] && usable[e] && usable[a])
                builder.AppendEdgePlane(e, a, kSideCycle[(j + 1) % 4]);
        }
    }
    return builder.count;
}

void SetupLightCullingPlanes(const VisibleLightRecord& light, const ShadowCullingState& state,
                             SceneCullingParameters& lightCullingParameters, ShadowCasterCullEntry& entry)
{
    // Room for every renderer of the list, since all may survive and the range jobs write at their
    // range's own start. The old pointers are overwritten, so an entry used before must have been
    // released first.
    for (int i = 0; i < kRendererListCount; ++i)
    {
        const int count = std::max(lightCullingParameters.renderers[i].count, 0);
        CullingIndexList& list = entry.casterLists[i];
        list.indices = count > 0 ? static_cast<std::int32_t*>(LabelledAlloc(sizeof(std::int32_t) * std::size_t(count), 16,
                                                                             kMemTempJobAlloc, kAllocateOptionNone,
                                                                             __FILE__, __LINE__))
                                 : nullptr;
        list.size = 0;
        list.capacity = count;
    }
    const SharedLightData& data = *light.light;
    const bool directional = light.lightType == kLightDirectional;
    const Vector3f lightVector = directional ? data.m_WorldDirection : data.m_WorldPosition;
    const bool noSkip[6] = {};
    Plane planes[kShadowCullPlaneCount];
    // Near corners stay where they are; far corners are pulled in to the shadow distance, to match
    // the shortened far plane.
    const int count = CalculateShadowCasterCullingPlanes(state.isOrthographic, state.shadowCullPlanes,
                                                         state.shadowClipToWorld, state.position, light.lightType,
                                                         lightVector, planes, noSkip, 1.0f,
                                                         state.shadowDistanceOverProjectionFar);
    lightCullingParameters.cullingMatrix = state.cullingMatrix;
    lightCullingParameters.SetCullingPlanes(state.isOrthographic, state.position, state.fieldOfView, state.orthoSize,
                                            state.screenPixelHeight, state.cullingMask, planes, count);
    // Points towards the light, against its shining direction. For other light types the value
    // copied from the camera's parameters stays.
    if (directional)
        lightCullingParameters.lightDirection = -data.m_WorldDirection;
}

// --- Caster jobs ------------------------------------------------------------------

void ScheduleShadowCasterCullingJobs(int lightCount, const SceneCullingParameters& parameters,
                                     ShadowCullResults& results)
{
    if (lightCount <= 0 || !parameters.cullShadowCasters)
        return;
    // Lights beyond the number of shadow entries get no caster jobs.
    lightCount = std::min(lightCount, results.shadowEntryCount);
    OcclusionCullingModule* module = GetOcclusionCullingModule();
    const bool useOcclusion = module != nullptr && results.sceneCullingState.useOcclusionCulling;
    for (int i = 0; i < lightCount; ++i)
    {
        ShadowCasterCullEntry& entry = results.shadowEntries[i];
        // Order matters: the camera's parameters are copied first, the light's planes then replace
        // theirs, and the jobs are scheduled last because they read the entry through pointers.
        entry.lightCullingParameters = parameters;
        SetupLightCullingPlanes(results.visibleLights[entry.visibleLightIndex], *results.shadowCullState,
                                entry.lightCullingParameters, entry);
        // The module's caster query would be made here; none exists.
        entry.occlusionQuery = useOcclusion ? results.sceneCullingState.occlusionVisibility : nullptr;
        ScheduleCasterJobsForEntry(results, entry, false);
    }
}

// Handles entries from firstEntry up to but not including endEntry, both clamped to the existing
// ones. SetupShadowCullingState must have run, since the parameters come from the pointer it
// stored.
void ScheduleExtraShadowCasterCullingJobs(int firstEntry, int endEntry, ShadowCullResults& results)
{
    const SceneCullingParameters& parameters = *results.shadowCullState->cullingParameters;
    endEntry = std::min(endEntry, results.shadowEntryCount);
    for (int i = std::max(firstEntry, 0); i < endEntry; ++i)
    {
        ShadowCasterCullEntry& entry = results.shadowEntries[i];
        entry.lightCullingParameters = parameters;
        SetupLightCullingPlanes(results.visibleLights[entry.visibleLightIndex], *results.shadowCullState,
                                entry.lightCullingParameters, entry);
        entry.occlusionQuery = nullptr;
        // true selects the tests by light shape, which do not use occlusion data.
        ScheduleCasterJobsForEntry(results, entry, true);
    }
}

void ReleaseShadowCasterLists(ShadowCasterCullEntry& entry)
{
    // The jobs may still be writing to the lists, so the wait has to come before the first free.
    SyncFence(entry.fence);
    for (CullingIndexList& list : entry.casterLists)
    {
        LabelledFree(list.indices, kMemTempJobAlloc);
        // Drops the freed pointer and the old size, leaving the entry ready to be set up again.
        list = CullingIndexList();
    }
}

// --- Queries and callbacks ------------------------------------------------------

bool IsShadowingSupported(int queryFlags)
{
    // All four capabilities are required; lacking any one of them rules shadows out, whatever the
    // quality settings say.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture || !caps.hasShadowSamplers || !caps.hasCubeRenderTexture || caps.npot == 0)
        return false;
    const QualitySettings* quality = GetQualitySettingsPointer();
    if (quality == nullptr || quality->GetCurrent().shadows == 0)
        return false;
    // Bit 0 of queryFlags asks for a positive shadow distance as well. Without it, a quality level
    // with shadows on but a distance of 0 still counts as supported.
    return (queryFlags & 1) == 0 || quality->GetCurrent().shadowDistance > 0.0f;
}

void InvokeRendererTypeCallbacks(const GlobalCallbacks::RendererTypeCallbacks& callbacks, BaseRenderer* const* list,
                                 int count, Camera* camera, const Matrix4x4f& matrix)
{
    callbacks.Invoke(list, count, camera, matrix);
}

void InvokeCullingDoneCallbacks(const CallbackArray<CullingOutput*, SceneCullingParameters*>& callbacks,
                                CullingOutput* visibleLists, SceneCullingParameters* parameters)
{
    callbacks.Invoke(visibleLists, parameters);
}
