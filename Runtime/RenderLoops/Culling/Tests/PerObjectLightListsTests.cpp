/*
 * Builds small scenes of render nodes and lights, runs forward light culling on them and checks
 * the light list of each node. Lights sit in one array ordered by group, and a list entry names a
 * light by its index there, while lightData keeps the order of adding. The offsets array marks
 * where each node's entries begin and also carries a flag for off-screen lights. Tests cover
 * sorting by importance, rejection by shape, layer and baking, the deferred path, and equal
 * results with and without workers.
 */
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/RenderLoops/Culling/PerObjectLightLists.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Culling/Tests/CullingTestSupport.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
// Every slot: queue from the custom queue, a deferred sub-shader present.
void DeferredCapableQuery(const RenderNodeMaterial& slot, int, int& queue, bool& hasPathSubShader)
{
    queue = slot.customRenderQueue;
    hasPathSubShader = true;
}

class LightListScene
{
public:
    // Use the returned reference before adding another node, as adding one may move the nodes.
    RenderNode& AddNode(const Vector3f& center, float extent = 0.5f)
    {
        RenderNode node{};
        TransformInfo& info = node.rendererData.transformInfo;
        info.worldMatrix.SetTranslate(center);
        info.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(extent, extent, extent));
        info.worldAABB = AABB(center, Vector3f(extent, extent, extent));
        info.transformType = 0;
        // 0xFFFF marks a node without a lightmap; a test turns it into a lightmapped one by
        // writing a real index.
        node.rendererData.lightmapIndex = 0xFFFF;
        node.rendererData.lightmapIndexDynamic = 0xFFFF;
        queue.m_Nodes.push_back(node);
        // The count is stored apart from the array and must follow it.
        queue.m_NodeCount = int(queue.m_Nodes.size());
        return queue.m_Nodes.back();
    }

    // The reference points into the sorted array, so a later AddLight may shift or move what it
    // refers to. Finish changing the light first.
    ActiveLight& AddLight(ActiveLightGroup group, int type, float intensity, const Vector3f& position, float range)
    {
        // A deque keeps references to its elements valid when it grows at the end, which the
        // stored light pointers rely on.
        lightData.emplace_back();
        SharedLightData& data = lightData.back();
        data.m_Type = type;
        data.m_Range = range;
        data.m_WorldPosition = position;
        // The two matrices are inverse translations without rotation, so the light looks along +z.
        data.m_WorldToLocal.SetTranslate(-position);
        data.m_LocalToWorld.SetTranslate(position);
        // Runs after the range is set. A test that changes the spot angle later has to call it
        // again.
        data.Precompute();
        ActiveLight light;
        light.light = &data;
        light.type = type;
        light.position = position;
        light.range = range;
        light.luminance = intensity;
        light.bounds = AABB(position, Vector3f(range, range, range));
        // Relies on the on-screen groups being numbered before the off-screen ones.
        light.onScreen = group < kActiveOffScreenSpotLights;
        // Keep the group order: insert behind the last light of the group.
        int at = 0;
        // Sums the counts up to and including this group. With counts 2 and 1, a new light of
        // group 0 goes in at index 2 and pushes the light of group 1 to index 3.
        for (int g = 0; g <= group; ++g)
            at += active.counts[g];
        active.lights.insert(active.lights.begin() + at, light);
        ++active.counts[group];
        return active.lights[std::size_t(at)];
    }

    std::vector<ForwardLightEntry> Lights(int node) const
    {
        return std::vector<ForwardLightEntry>(lists.GetLights(node), lists.GetLights(node) + lists.GetLightCount(node));
    }

    void Run(int path = 1, unsigned workers = 0)
    {
        ScopedGlobalJobQueue jobs(workers);
        ForwardLightSettings settings;
        settings.materialQuery = &DeferredCapableQuery;
        ScheduleForwardLightCulling(path, queue, active, lists, settings);
        // Must finish before returning, because the queue and the settings are locals of this
        // call.
        SyncFence(lists.fence);
    }

    RenderNodeQueue queue{kMemTempJobAlloc};
    std::deque<SharedLightData> lightData;
    ActiveLights active;
    PerObjectLightLists lists;
};

TEST(PerObjectLightLists, ImportanceByModeShadowAndDistance)
{
    LightListScene scene;
    scene.AddNode(Vector3f(0, 0, 0));
    scene.AddLight(kActiveDirectionalLights, kLightDirectional, 10.0f, Vector3f(0, 0, 0), 0.0f);
    scene.AddLight(kActiveDirectionalLights, kLightDirectional, 1.0f, Vector3f(0, 0, 0), 0.0f);
    // A shadowed light counts 16 times: intensity 1 becomes 16 and sorts ahead of the unshadowed
    // 10.
    scene.lightData[1].m_Shadows.m_Type = 1;
    // Its centre at the range: intensity / 26.
    scene.AddLight(kActivePointLights, kLightPoint, 2.6f, Vector3f(4, 0, 0), 4.0f);
    // At distance 1 of range 4 the falloff is 1 + 25 * 1/16 = 2.5625, so the light is worth about
    // 0.195. Render mode 1 adds 1000, which puts it first.
    scene.AddLight(kActivePointLights, kLightPoint, 0.5f, Vector3f(1, 0, 0), 4.0f).renderMode = 1;
    // Mode 2 pushes a light to the end whatever its intensity: 50 / 2.5625 is about 19.5, yet the
    // result lies below -900.
    scene.AddLight(kActivePointLights, kLightPoint, 50.0f, Vector3f(1, 0, 0), 4.0f).renderMode = 2;
    scene.Run();
    const std::vector<ForwardLightEntry> lights = scene.Lights(0);
    ASSERT_EQ(lights.size(), 5u);
    EXPECT_EQ(lights[0].lightIndex, 3);  // important
    EXPECT_NEAR(lights[0].importance, 1000.0f + 0.5f / (1.0f + 25.0f / 16.0f), 1e-3f);
    EXPECT_EQ(lights[1].lightIndex, 1);  // shadowed 1 x 16
    EXPECT_EQ(lights[1].importance, 16.0f);
    EXPECT_EQ(lights[2].lightIndex, 0);
    EXPECT_EQ(lights[3].lightIndex, 2);
    EXPECT_NEAR(lights[3].importance, 0.1f, 1e-6f);
    EXPECT_EQ(lights[4].lightIndex, 4);  // not important
    EXPECT_LT(lights[4].importance, -900.0f);
}

TEST(PerObjectLightLists, TestsByShapeBakingLayersAndOffScreenFlag)
{
    LightListScene scene;
    scene.AddNode(Vector3f(0, 0, 10));                            // 0: in the spot's cone, lit
    scene.AddNode(Vector3f(0, 0, 10)).rendererData.lightmapIndex = 3;  // 1: lightmapped
    scene.AddNode(Vector3f(9, 0, -10));                           // 2: out of reach
    scene.AddNode(Vector3f(0, 0, 10)).layer = 7;                  // 3: a layer no light sees
    ActiveLight& spot = scene.AddLight(kActiveSpotLights, kLightSpot, 1.0f, Vector3f(0, 0, 0), 20.0f);
    spot.cullingMask = ~(1u << 7);
    spot.bounds = AABB(Vector3f(0, 0, 10), Vector3f(6, 6, 10));
    // AddLight has already precomputed the shape with the old angle, so it is done again after
    // this change.
    scene.lightData[0].m_SpotAngle = 40.0f;
    scene.lightData[0].Precompute();
    // Two units from the nodes at z = 10, well within range 5. Being off-screen it sets the flag
    // on node 0, and being baked it is dropped for the lightmapped node 1.
    ActiveLight& baked = scene.AddLight(kActiveOffScreenPointLights, kLightPoint, 1.0f, Vector3f(0, 0, 12), 5.0f);
    baked.bakeKind = 1;
    baked.cullingMask = ~(1u << 7);
    scene.Run();
    EXPECT_EQ(scene.Lights(0).size(), 2u);
    EXPECT_NE(scene.lists.offsets[0] & kOffScreenLightFlag, 0u);
    ASSERT_EQ(scene.Lights(1).size(), 1u);  // the baked light is left out
    EXPECT_EQ(scene.Lights(1)[0].lightIndex, 0);
    EXPECT_EQ(scene.lists.offsets[1] & kOffScreenLightFlag, 0u);
    EXPECT_TRUE(scene.Lights(2).empty());
    EXPECT_TRUE(scene.Lights(3).empty());
    // One offset more than there are nodes: the last is the total, 2 + 1 + 0 + 0 = 3.
    EXPECT_EQ(scene.lists.offsets[4], 3u);
}

TEST(PerObjectLightLists, DeferredOpaqueNodesTakeNoForwardLights)
{
    LightListScene scene;
    // The query reports a deferred sub-shader for both, so the queue alone separates them: 2000
    // loses its forward lights and 2501 keeps them.
    RenderNodeMaterial slots[2] = {{nullptr, 2000}, {nullptr, 2501}};
    scene.AddNode(Vector3f(0, 0, 0));
    scene.queue.m_Nodes[0].materials = &slots[0];
    scene.queue.m_Nodes[0].materialCount = 1;
    scene.AddNode(Vector3f(0, 0, 0));
    scene.queue.m_Nodes[1].materials = &slots[1];
    scene.queue.m_Nodes[1].materialCount = 1;
    scene.AddLight(kActiveDirectionalLights, kLightDirectional, 1.0f, Vector3f(0, 0, 0), 0.0f);
    scene.Run(3);
    EXPECT_TRUE(scene.Lights(0).empty());
    EXPECT_EQ(scene.Lights(1).size(), 1u);
}

TEST(PerObjectLightLists, JobsMergeToTheListsOfOneJob)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> position(-20.0f, 20.0f);
    std::vector<std::uint32_t> offsets[2];
    std::vector<std::int32_t> indices[2];
    for (int run = 0; run < 2; ++run)
    {
        // Reseeded so that both runs build the same scene.
        random.seed(5);
        LightListScene scene;
        for (int i = 0; i < 400; ++i)
            scene.AddNode(Vector3f(position(random), position(random), position(random)));
        // Lights 0, 3, 6 and 9 are on-screen and the other eight are not, so groups arrive mixed
        // and the insertion has to sort them.
        for (int l = 0; l < 12; ++l)
            scene.AddLight(l % 3 == 0 ? kActivePointLights : kActiveOffScreenPointLights, kLightPoint,
                           1.0f + float(l), Vector3f(position(random), position(random), position(random)), 12.0f);
        scene.Run(1, run == 0 ? 0u : 2u);
        offsets[run].assign(scene.lists.offsets.begin(), scene.lists.offsets.end());
        for (const ForwardLightEntry& entry : scene.lists.lights)
            indices[run].push_back(entry.lightIndex);
    }
    EXPECT_EQ(offsets[0].size(), 401u);
    // The offsets include the off-screen flags, so these are compared as well.
    EXPECT_EQ(offsets[0], offsets[1]);
    EXPECT_EQ(indices[0], indices[1]);
    // Keeps two nearly empty results from passing as equal.
    EXPECT_GT(indices[0].size(), 100u);
}
}
