/*
 * Checks the path from a camera to the list of shadow casters of a light. Setup turns the camera
 * into a culling state with shadow planes, a range sphere and matrices; caster planes are then
 * derived from that state and a light; finally jobs fill an entry's caster lists. The state and
 * results refer to caller-owned objects by pointer, so those must live until the entry's fence is
 * synced. Lists are read after the sync and released by the test. The job results are compared
 * with a single pass over all nodes or with boxes placed by hand.
 */
#include "Runtime/RenderLoops/Culling/CullingNodeTests.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Culling/Tests/CullingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// A camera at the origin looking down +z (its view matrix flips z).
ShadowCullingCamera MakeCamera(float fieldOfView = 60.0f)
{
    ShadowCullingCamera camera;
    camera.fieldOfView = fieldOfView;
    camera.aspect = 1.5f;
    // Clip and projection distances are equal, so the matrix below matches what the plain camera
    // values predict.
    camera.nearClip = camera.projectionNear = 0.3f;
    camera.farClip = camera.projectionFar = 1000.0f;
    camera.shadowDistance = 150.0f;
    Matrix4x4f projection;
    projection.SetPerspective(fieldOfView, camera.aspect, camera.nearClip, camera.farClip);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    // Flipping z is its own inverse, so one matrix serves both directions.
    camera.worldToCamera = flip;
    camera.cameraToWorld = flip;
    camera.worldToClip = projection * camera.worldToCamera;
    return camera;
}

TEST(ShadowCullingState, ShadowRangeSphereOfAStableFit)
{
    SceneCullingParameters parameters;
    ShadowCullingState state;
    ShadowCullingCamera camera = MakeCamera();
    SetupShadowCullingState(camera, nullptr, -1, parameters, state);
    EXPECT_EQ(state.useSphericalShadowRange, 1);
    // The sphere reaches the shadow distance along the view axis: 40 + 110 = 150. The squared
    // radius is stored beside it, 110 * 110 = 12100.
    EXPECT_NEAR(state.shadowRangeSphere.center.z, 40.0f, 1e-3f);
    EXPECT_NEAR(state.shadowRangeSphere.radius, 110.0f, 1e-3f);
    EXPECT_NEAR(state.shadowRangeSqrRadius, 12100.0f, 0.1f);
    // Shadow planes end at the shadow distance, while the camera planes keep the far clip
    // distance.
    EXPECT_NEAR(state.shadowCullPlanes[kFarPlane].distance, 150.0f, 1e-4f);
    EXPECT_NEAR(state.cameraCullPlanes[kFarPlane].distance, 1000.0f, 1e-3f);
    EXPECT_EQ(state.cullingParameters, &parameters);

    camera.shadowProjection = 0;
    // Reuses the filled state, so this also shows that setup overwrites the sphere of the earlier
    // call.
    SetupShadowCullingState(camera, nullptr, -1, parameters, state);
    EXPECT_EQ(state.useSphericalShadowRange, 0);
    EXPECT_EQ(state.shadowRangeSphere.radius, 1e15f);
}

TEST(ShadowCullingState, ACustomProjectionIsReplacedByThePlainFrustum)
{
    SceneCullingParameters parameters;
    ShadowCullingState state;
    ShadowCullingCamera camera = MakeCamera();
    SetupShadowCullingState(camera, nullptr, -1, parameters, state);
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(state.shadowWorldToClip, camera.worldToClip, 1e-6f));

    // Seen from a point 5 units aside: the far corners miss their prediction.
    Matrix4x4f aside;
    aside.SetTranslate(Vector3f(-5, 0, 0));
    const Matrix4x4f plain = camera.worldToClip;
    // The translation acts first, in world space, before the camera's own transform.
    camera.worldToClip = camera.worldToClip * aside;
    SetupShadowCullingState(camera, nullptr, -1, parameters, state);
    // Two matrices are kept apart: shadows use the plain frustum, while worldToClip remains the
    // custom one.
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(state.shadowWorldToClip, plain, 1e-5f));
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(state.worldToClip, camera.worldToClip, 1e-6f));
}

TEST(CasterPlanes, PointLightInsideKeepsTheSixPlanes)
{
    SceneCullingParameters parameters;
    ShadowCullingState state;
    SetupShadowCullingState(MakeCamera(), nullptr, -1, parameters, state);
    const bool noSkip[6] = {};
    Plane planes[kShadowCullPlaneCount];
    // The light lies on the view axis at z = 20, inside the frustum and in front of all six
    // planes, so they come back unchanged.
    EXPECT_EQ(CalculateShadowCasterCullingPlanes(false, state.shadowCullPlanes, state.shadowClipToWorld, state.position,
                                                 kLightPoint, Vector3f(0, 0, 20), planes, noSkip, 1.0f,
                                                 state.shadowDistanceOverProjectionFar),
              6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(planes[i].distance, state.shadowCullPlanes[i].distance);

    // Above the frustum the light sees it from outside: the planes it faces,
    // then silhouette edges, never more than ten.
    const int count = CalculateShadowCasterCullingPlanes(false, state.shadowCullPlanes, state.shadowClipToWorld,
                                                         state.position, kLightPoint, Vector3f(3, 40, 30), planes,
                                                         noSkip, 1.0f, state.shadowDistanceOverProjectionFar);
    EXPECT_GT(count, 3);
    // The output array has exactly this many places.
    EXPECT_LE(count, kShadowCullPlaneCount);
    // Every corner of the shadow frustum stays in front of every plane.
    Vector3f corners[8];
    GetFrustumCornersFromInverseMatrix(state.shadowClipToWorld, corners);
    for (int c = 0; c < 8; ++c)
    {
        Vector3f corner = corners[c];
        // The last four corners lie on the projection's far plane. Scaling pulls them back along
        // their view rays to the shadow distance, which works because the camera is at the origin.
        if (c >= 4)
            corner = corner * state.shadowDistanceOverProjectionFar;
        // The small negative limit allows for rounding, as corners lie on some of these planes.
        for (int i = 0; i < count; ++i)
            EXPECT_GE(planes[i].GetDistanceToPoint(corner), -0.05f) << "plane " << i << " corner " << c;
    }
}

TEST(CasterPlanes, DirectionalLightAlongTheViewAddsNoPlaneForParallelEdges)
{
    SceneCullingParameters parameters;
    ShadowCullingState state;
    SetupShadowCullingState(MakeCamera(), nullptr, -1, parameters, state);
    const bool noSkip[6] = {};
    Plane planes[kShadowCullPlaneCount];
    // Shining straight along the view axis it faces only the far plane; each
    // side's edge against it adds one plane.
    const int count = CalculateShadowCasterCullingPlanes(false, state.shadowCullPlanes, state.shadowClipToWorld,
                                                         state.position, kLightDirectional, Vector3f(0, 0, 1), planes,
                                                         noSkip, 1.0f, state.shadowDistanceOverProjectionFar);
    // One far plane plus four side edges; the near plane shares no edge with the far one and adds
    // nothing.
    EXPECT_EQ(count, 5);
}

// Atomic because ranges may run on several workers at once.
std::atomic<int> s_RangeCalls{0};
// Leaves the list untouched, so counting does not change which casters survive.
void CountRange(const RendererSceneEntry*, const AABB*, CullingIndexList&, void*)
{
    s_RangeCalls.fetch_add(1);
}

class CasterJobs : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(CasterJobs, FiveThousandCastersTakeTwoRangesWithWorkers)
{
    ScopedGlobalJobQueue queue(GetParam());
    std::mt19937 random(99);
    RandomCullingScene scene(5000, random);
    SceneCullingParameters parameters;
    parameters.cullShadowCasters = true;
    parameters.lodData = &scene.lod;
    parameters.renderers[1] = {scene.entries.data(), scene.bounds.data(), 5000};
    parameters.customCull = &CountRange;
    ShadowCullingState state;
    ShadowCullingCamera camera = MakeCamera();
    camera.layerCullDistances[3] = 30.0f;
    // The state keeps a pointer to the parameters, so they have to outlive it.
    SetupShadowCullingState(camera, nullptr, -1, parameters, state);

    SharedLightData* light = NewThreadSharedObject<SharedLightData>(kMemDefault);
    light->m_Type = kLightDirectional;
    light->m_WorldDirection = Normalize(Vector3f(0.3f, -1.0f, -0.2f));
    // Rejects casters on layer 5, and the reference pass below uses the same mask.
    light->m_CullingMask = ~(1u << 5);
    VisibleLightRecord record;
    record.light = light;
    record.lightType = kLightDirectional;
    ShadowCasterCullEntry entry;
    entry.visibleLightIndex = 0;
    ShadowCullResults results;
    // Holds pointers to the locals around it, which therefore must not go away before the fence is
    // synced.
    results.shadowCullState = &state;
    results.visibleLights = &record;
    results.shadowEntries = &entry;
    results.shadowEntryCount = 1;

    // Reset because both instances run in the same process.
    s_RangeCalls = 0;
    ScheduleShadowCasterCullingJobs(1, parameters, results);
    SyncFence(entry.fence);
    // Without workers all 5000 nodes form one range; with two workers they are split in two.
    EXPECT_EQ(s_RangeCalls.load(), GetParam() == 0 ? 1 : 2);

    // One pass over everything gives the same list.
    std::vector<std::int32_t> expected(5000);
    CullingIndexList all{expected.data(), 0, 5000};
    // Uses the light's parameters from the entry, so this pass has to follow the scheduling. The
    // plane test fills the list, and the next two calls narrow it in place.
    CullNodeRangeByPlanes(all, entry.lightCullingParameters, scene.bounds.data(), 0, 5000);
    CullNodesBasicAndDistance(entry.lightCullingParameters, scene.entries.data(), scene.bounds.data(), all);
    ShadowCasterCullInput input;
    input.shadowCullState = &state;
    input.casterLayerMask = light->m_CullingMask;
    CullShadowCasters(all, scene.entries.data(), scene.bounds.data(), input);
    // List 1 belongs to renderers[1]; both arrays use the same index.
    const CullingIndexList& got = entry.casterLists[1];
    ASSERT_EQ(got.size, all.size);
    // The two limits make sure that culling kept some casters and rejected others, so equality
    // says something.
    EXPECT_GT(got.size, 100);
    EXPECT_LT(got.size, 5000);
    EXPECT_TRUE(std::equal(got.indices, got.indices + got.size, expected.begin()));
    // Comes last, because got refers to a list inside the entry.
    ReleaseShadowCasterLists(entry);
    light->Release(kMemDefault);
}

INSTANTIATE_TEST_SUITE_P(Workers, CasterJobs, ::testing::Values(0u, 2u));

TEST(CasterJobs, LocalLightsCullByTheirShape)
{
    ScopedGlobalJobQueue queue(1);
    std::vector<std::unique_ptr<CullingTestRenderer>> renderers;
    std::vector<RendererSceneEntry> entries;
    std::vector<AABB> bounds;
    // Seen from the light at z = 2 with range 12 and a half angle of 15 degrees: the first is 8
    // away on the axis, the second 28 away, the third about 11.3 away but 45 degrees off the axis,
    // and the last has its nearest face at z = 14.5, past the reach of 14.
    const Vector3f positions[4] = {Vector3f(0, 0, 10), Vector3f(0, 0, 30), Vector3f(8, 0, 10), Vector3f(0, 0, 15)};
    for (const Vector3f& p : positions)
    {
        renderers.push_back(std::make_unique<CullingTestRenderer>());
        renderers.back()->SetCastShadows(1);
        Matrix4x4f world;
        world.SetTranslate(p);
        renderers.back()->SetTransform(world, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
        RendererSceneEntry entry{};
        entry.renderer = renderers.back().get();
        entries.push_back(entry);
        bounds.emplace_back(p, Vector3f(0.5f, 0.5f, 0.5f));
    }
    SceneCullingParameters parameters;
    parameters.renderers[0] = {entries.data(), bounds.data(), 4};
    ShadowCullingState state;
    SetupShadowCullingState(MakeCamera(), nullptr, -1, parameters, state);

    SharedLightData* light = NewThreadSharedObject<SharedLightData>(kMemDefault);
    light->m_Type = kLightSpot;
    light->m_Range = 12.0f;
    light->m_SpotAngle = 30.0f;
    light->Precompute();
    // At (0, 0, 2), looking down +z.
    light->m_WorldPosition = Vector3f(0, 0, 2);
    // Must stay the inverse of the position above, so the light sits at the origin of its local
    // space.
    light->m_WorldToLocal.SetTranslate(Vector3f(0, 0, -2));
    // Same centre and range as the light; the record picks it through boundsIndex 0.
    const Sphere sphere{Vector3f(0, 0, 2), 12.0f};
    VisibleLightRecord record;
    record.light = light;
    record.lightType = kLightSpot;
    record.boundsIndex = 0;
    ShadowCasterCullEntry entry;
    entry.visibleLightIndex = 0;
    ShadowCullResults results;
    results.shadowCullState = &state;
    results.visibleLights = &record;
    results.visibleLightBounds = &sphere;
    results.shadowEntries = &entry;
    results.shadowEntryCount = 1;

    ScheduleExtraShadowCasterCullingJobs(0, 1, results);
    SyncFence(entry.fence);
    // Only the first lies in the cone within range: the third is outside
    // the cone, the second and fourth beyond the range.
    ASSERT_EQ(entry.casterLists[0].size, 1);
    EXPECT_EQ(entry.casterLists[0].indices[0], 0);
    // Released before the same entry is scheduled again.
    ReleaseShadowCasterLists(entry);

    // Changing the record's type is enough to switch to the sphere test; the light itself still
    // says spot.
    record.lightType = kLightPoint;
    ScheduleExtraShadowCasterCullingJobs(0, 1, results);
    SyncFence(entry.fence);
    // Without the cone, the third box passes too at about 11.3 of 12, while the other two remain
    // out of range.
    ASSERT_EQ(entry.casterLists[0].size, 2);
    EXPECT_EQ(entry.casterLists[0].indices[1], 2);
    ReleaseShadowCasterLists(entry);
    light->Release(kMemDefault);
}
}
