/*
 * Checks renderer culling at two levels: whole job runs and the single node tests. The job tests
 * build entries, bounds and parameters, schedule with a fence, and read the index lists after
 * syncing it. Random scenes are judged against a scalar loop that must give the same indices in
 * the same ascending order, so neither splitting into ranges nor merging may reorder or drop
 * anything. The node tests use a few hand-placed boxes around the limits, where the choice between
 * keeping and culling on equality shows.
 */
#include "Runtime/RenderLoops/Culling/CullingNodeTests.h"
#include "Runtime/RenderLoops/Culling/RendererCulling.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/RenderLoops/Culling/Tests/CullingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The normal points to the kept side: a point is inside when Dot(normal, point) + distance >= 0.
// Normal (0, 0, -1) with distance 50 therefore keeps z <= 50.
Plane MakePlane(const Vector3f& normal, float distance)
{
    Plane plane;
    plane.normal = normal;
    plane.distance = distance;
    return plane;
}

// The plain scalar filter the jobs must agree with.
std::vector<std::int32_t> ScalarCull(const RandomCullingScene& scene, const SceneCullingParameters& p)
{
    std::vector<std::int32_t> visible;
    for (int i = 0; i < int(scene.entries.size()); ++i)
    {
        const RendererSceneEntry& e = scene.entries[std::size_t(i)];
        const AABB& b = scene.bounds[std::size_t(i)];
        // The shift needs a layer below 32.
        if ((p.cullingMask & (1u << e.layer)) == 0 || e.renderer == nullptr || e.removalPending)
            continue;
        // A lodMask of 0 means the entry belongs to no LOD group and skips this test. Otherwise
        // one shared bit is enough: mask 0x3 against level 0x2 passes, 0x1 does not.
        if (e.lodMask != 0 && (e.lodMask & p.lodData[0].levelMasks[e.lodGroupIndex]) == 0)
            continue;
        bool inside = true;
        for (int k = 0; k < p.cullingPlaneCount; ++k)
        {
            const Plane& q = p.cullingPlanes[k];
            // Signed distance of the box corner that lies furthest along the normal. Adding the
            // extents weighted by the absolute normal finds that corner without testing all eight:
            // centre x = -0.5 with extent 1 against the plane x >= 0 gives 0.5, so the box stays.
            const float s = q.distance + Dot(q.normal, b.m_Center) + std::fabs(q.normal.x) * b.m_Extent.x +
                            std::fabs(q.normal.y) * b.m_Extent.y + std::fabs(q.normal.z) * b.m_Extent.z;
            inside = inside && s >= 0.0f;
        }
        if (!inside)
            continue;
        const float v = p.layerFarCullDistances[e.layer];
        // Measured to the box centre, ignoring the extent. A distance of 0 switches the test off,
        // and a centre exactly at the limit is kept because the comparison is strict.
        if (p.layerCull == kLayerCullSpherical && v != 0.0f && SqrMagnitude(b.m_Center - p.position) > v * v)
            continue;
        if (p.layerCull == kLayerCullPlanar)
        {
            const Vector3f& n = p.layerCullPlaneNormal;
            // The layer distance serves as the plane's distance, and 0 has no special meaning in
            // this mode. With normal (0, 0, -1), v = 20 and a box at z = 25 with extent 6 the
            // result is 1, so the box is kept.
            const float s = v + Dot(n, b.m_Center) + std::fabs(n.x) * b.m_Extent.x + std::fabs(n.y) * b.m_Extent.y +
                            std::fabs(n.z) * b.m_Extent.z;
            if (s < 0.0f)
                continue;
        }
        // Indices are appended in ascending order, which makes the later comparison one of order
        // as well as content.
        visible.push_back(i);
    }
    return visible;
}

class RendererCullingJobs : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(RendererCullingJobs, AgreeWithAScalarFilterInOrder)
{
    // Declared before everything that schedules work, so it is destroyed last, after the fence has
    // been synced.
    ScopedGlobalJobQueue queue(GetParam());
    // The seed depends on the worker count: each instance gets its own scenes, yet a failure can
    // be repeated.
    std::mt19937 random(1234 + GetParam());
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> distance(-10.0f, 60.0f);
    for (int round = 0; round < 6; ++round)
    {
        RandomCullingScene scene(5000, random);
        SceneCullingParameters parameters;
        Plane planes[kMaxCullingPlanes];
        // With kMaxCullingPlanes above 5, rounds 0 to 4 use 1 to 5 planes and round 5 uses 1 + 5 +
        // 3 = 9, which must still fit in the array.
        const int planeCount = 1 + round % kMaxCullingPlanes + (round == 5 ? 3 : 0);
        for (int k = 0; k < planeCount; ++k)
            planes[k] = MakePlane(NormalizeSafe(Vector3f(unit(random), unit(random), unit(random)), Vector3f(1, 0, 0)),
                                  distance(random));
        parameters.SetCullingPlanes(planes, planeCount);
        // Layer 0 stays enabled whatever the random bits are.
        parameters.cullingMask = std::uint32_t(random()) | 1u;
        parameters.lodData = &scene.lod;
        // Each of the values 0, 1 and 2 runs in two of the six rounds.
        parameters.layerCull = round % 3;
        parameters.layerCullPlaneNormal = Vector3f(0.0f, 0.0f, -1.0f);
        parameters.position = Vector3f(unit(random) * 10.0f, 0.0f, 0.0f);
        // About a quarter of the layers get 0, to cover the disabled spherical distance; the
        // others get 10 to 80.
        for (float& d : parameters.layerFarCullDistances)
            d = (random() % 4 == 0) ? 0.0f : 20.0f + distance(random);
        // Split the scene over two lists so that both are culled by one batch.
        parameters.renderers[1] = {scene.entries.data(), scene.bounds.data(), int(scene.entries.size())};
        // The list writes into this caller-owned memory, so it has room for all entries surviving.
        std::vector<std::int32_t> storage(scene.entries.size());
        CullingIndexList lists[kRendererListCount];
        lists[1] = {storage.data(), 0, std::int32_t(storage.size())};
        lists[3].size = 7;  // no nodes: reset to empty

        CombinedJobFence fence;
        ScheduleRendererCullingJobs(fence, JobFence(), lists, parameters, SceneCullingState());
        SyncFence(fence);

        const std::vector<std::int32_t> expected = ScalarCull(scene, parameters);
        // Sizes are asserted first because comparing contents means little once they differ.
        ASSERT_EQ(lists[1].size, std::int32_t(expected.size())) << "round " << round;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), storage.begin())) << "round " << round;
        EXPECT_EQ(lists[3].size, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, RendererCullingJobs, ::testing::Values(0u, 1u, 2u));

// A plain TEST may share this name with the parameterised fixture, since the instantiated suite is
// called Workers/RendererCullingJobs.
TEST(RendererCullingJobs, CustomCallbackSeesEachRangeAfterTheBuiltInTests)
{
    ScopedGlobalJobQueue queue(2);
    std::vector<CullingTestRenderer> renderers(1000);
    std::vector<RendererSceneEntry> entries(1000);
    // Identical boxes let all 1000 nodes through the built-in tests, so the callback alone
    // accounts for the final 500.
    std::vector<AABB> bounds(1000, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    for (int i = 0; i < 1000; ++i)
        entries[std::size_t(i)].renderer = &renderers[std::size_t(i)];
    SceneCullingParameters parameters;
    parameters.renderers[0] = {entries.data(), bounds.data(), 1000};
    // Keep the odd indices only.
    parameters.customCull = [](const RendererSceneEntry*, const AABB*, CullingIndexList& list, void*) {
        // Compacts in place: written never passes i, so no unread index is overwritten. Indices 0,
        // 1, 2, 3 become 1, 3 with size 2. It judges the index value and not the position, so the
        // result doesn't depend on how the nodes were split into ranges.
        std::int32_t written = 0;
        for (std::int32_t i = 0; i < list.size; ++i)
            if (list.indices[i] % 2 == 1)
                list.indices[written++] = list.indices[i];
        list.size = written;
    };
    std::vector<std::int32_t> storage(1000);
    CullingIndexList lists[kRendererListCount];
    lists[0] = {storage.data(), 0, 1000};
    CombinedJobFence fence;
    ScheduleRendererCullingJobs(fence, JobFence(), lists, parameters, SceneCullingState());
    SyncFence(fence);
    // Half of 1000; the loop below then shows that the survivors are packed without gaps, from 1
    // up to 999.
    ASSERT_EQ(lists[0].size, 500);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(storage[std::size_t(i)], 2 * i + 1);
}

TEST(NodeTests, LODMaskAndLayerDistanceRules)
{
    CullingTestRenderer renderer;
    // Group 0 has no active level and group 1 has level bit 0x2. The first check uses group 0, so
    // it passes only because lodMask is 0.
    std::uint8_t levels[2] = {0, 0x2};
    LODCameraResults lod{levels, nullptr, 2};
    SceneCullingParameters parameters;
    parameters.lodData = &lod;
    RendererSceneEntry node{};
    node.renderer = &renderer;
    node.layer = 4;
    EXPECT_TRUE(IsNodeCullable(node, parameters));  // no LOD group
    node.lodGroupIndex = 1;
    node.lodMask = 0x1;
    EXPECT_FALSE(IsNodeCullable(node, parameters));
    node.lodMask = 0x3;
    EXPECT_TRUE(IsNodeCullable(node, parameters));
    parameters.cullingMask = ~(1u << 4);
    EXPECT_FALSE(IsNodeCullable(node, parameters));

    // The centre is 100 units from the origin: a limit of 50 rejects it, while a limit of exactly
    // 100 keeps it.
    const AABB farBox(Vector3f(0, 0, 100), Vector3f(1, 1, 1));
    parameters.layerCull = kLayerCullSpherical;
    parameters.layerFarCullDistances[4] = 0.0f;  // 0 disables the test
    EXPECT_TRUE(IsNodeWithinLayerCullDistance(node, farBox, parameters));
    parameters.layerFarCullDistances[4] = 50.0f;
    EXPECT_FALSE(IsNodeWithinLayerCullDistance(node, farBox, parameters));
    parameters.layerFarCullDistances[4] = 100.0f;
    EXPECT_TRUE(IsNodeWithinLayerCullDistance(node, farBox, parameters));
}

TEST(NodeTests, BoxStraddlingAPlanePasses)
{
    SceneCullingParameters parameters;
    const Plane plane = MakePlane(Vector3f(1, 0, 0), 0.0f);
    parameters.SetCullingPlanes(&plane, 1);
    // Against x >= 0 the furthest corners lie at 0.5, 0 and -0.01. The box that just touches the
    // plane is kept and the third is culled.
    const AABB bounds[3] = {AABB(Vector3f(-0.5f, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(-1.0f, 0, 0), Vector3f(1, 1, 1)),
                            AABB(Vector3f(-1.01f, 0, 0), Vector3f(1, 1, 1))};
    std::int32_t storage[3];
    CullingIndexList list{storage, 0, 3};
    CullNodeRangeByPlanes(list, parameters, bounds, 0, 3);
    ASSERT_EQ(list.size, 2);
    EXPECT_EQ(storage[0], 0);
    EXPECT_EQ(storage[1], 1);
}

TEST(NodeTests, ShadowCasterCandidateRules)
{
    ShadowCullingState state;
    // Base plane z <= 0, to which the layer distance is added. For layer 2 that gives z <= 10, so
    // the box at 5 passes and the one at 20 fails, even with its extent of 1.
    state.shadowCullPlanes[kFarPlane] = MakePlane(Vector3f(0, 0, -1), 0.0f);
    state.baseFarDistance = 0.0f;
    state.layerShadowCullDistances[2] = 10.0f;
    ShadowCasterCullInput input;
    input.shadowCullState = &state;
    input.casterLayerMask = 0xFFFFFFFFu;
    CullingTestRenderer renderer;
    RendererSceneEntry node{};
    node.renderer = &renderer;
    const AABB nearBox(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    const AABB farBox(Vector3f(0, 0, 20), Vector3f(1, 1, 1));

    renderer.SetCastShadows(0);
    EXPECT_FALSE(IsShadowCasterCandidate(input, node, nearBox));  // casts no shadows
    renderer.SetCastShadows(1);
    EXPECT_TRUE(IsShadowCasterCandidate(input, node, farBox));  // layer 0: no distance
    node.layer = 2;
    EXPECT_TRUE(IsShadowCasterCandidate(input, node, nearBox));
    EXPECT_FALSE(IsShadowCasterCandidate(input, node, farBox));
    state.useSphericalShadowLayerCulling = true;
    // From here the box at z = 20 is 5 units away, inside the layer's 10, so the box that failed
    // the plane passes the sphere.
    state.position = Vector3f(0, 0, 15);
    EXPECT_TRUE(IsShadowCasterCandidate(input, node, farBox));
    input.casterLayerMask = ~(1u << 2);
    EXPECT_FALSE(IsShadowCasterCandidate(input, node, farBox));
    input.casterLayerMask = 0xFFFFFFFFu;
    // The same box passed before with the full mask, so the lightmap index is what rejects it now.
    input.excludeLightmapped = true;
    renderer.SetLightmapIndex(3);
    EXPECT_FALSE(IsShadowCasterCandidate(input, node, farBox));
}

TEST(NodeTests, ShadowRangeByPlaneOrSphere)
{
    ShadowCullingState state;
    state.shadowCullPlanes[kFarPlane] = MakePlane(Vector3f(0, 0, -1), 50.0f);
    // 50 - 50.5 + 1 = 0.5 keeps this box; for the next one 50 - 52 + 1 = -1 culls it.
    EXPECT_TRUE(IsAABBInShadowRange(state, AABB(Vector3f(0, 0, 50.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsAABBInShadowRange(state, AABB(Vector3f(0, 0, 52), Vector3f(1, 1, 1))));
    state.useSphericalShadowRange = 1;
    state.shadowRangeSphere.center = Vector3f(0, 0, 0);
    state.shadowRangeSphere.radius = 10.0f;
    // Set by hand along with the radius, and the two must agree. The nearest points of the boxes
    // below are 9.5 and 10.5 away, squared 90.25 and 110.25, on either side of 100.
    state.shadowRangeSqrRadius = 100.0f;
    EXPECT_TRUE(IsAABBInShadowRange(state, AABB(Vector3f(0, 0, 10.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsAABBInShadowRange(state, AABB(Vector3f(0, 0, 11.5f), Vector3f(1, 1, 1))));
}
}
