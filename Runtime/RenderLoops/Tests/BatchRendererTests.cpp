// The batch renderer, the render object lists and the forward loop on the
// recording device: which nodes are batched and which drawn alone, how the
// nodes of a camera become render objects, which lights light an object
// and where queue callback nodes are drawn.

#include "Runtime/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/RenderLoops/Deferred/DeferredShared.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/RenderLoops/CommandBuffers/CommandBufferExecution.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace render_loop_tests;

TEST_F(BatchRendererTest, EqualNodesBatchAndAnUnbatchableOneDrawsAloneAfterTheBatch)
{
    // Three nodes with one material, the third marked as not batchable. The log should show one
    // batch for the equal pair and then a separate single draw, in the order in which the nodes
    // were added.
    Material* material = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    const int a = AddNode(*material, true);
    const int b = AddNode(*material, true);
    const int alone = AddNode(*material, false);
    BatchRenderer renderer(m_Queue, true);
    ASSERT_NE(ApplyFirstPass(renderer, *material, false), nullptr);
    renderer.Add(a, 0);
    renderer.Add(b, 0);
    renderer.Add(alone, 0);
    // Nodes still pending in the renderer are drawn only now; checking the log before this call
    // could miss the last one.
    renderer.Flush();
    ASSERT_EQ(m_Log.calls.size(), 2u);
    EXPECT_TRUE(m_Log.calls[0].batched);
    EXPECT_EQ(m_Log.calls[0].nodes, (std::vector<int>{a, b}));
    EXPECT_TRUE(m_Log.calls[0].allowDynamicBatching);
    EXPECT_FALSE(m_Log.calls[1].batched);
    EXPECT_EQ(m_Log.calls[1].nodes, (std::vector<int>{alone}));
}

TEST_F(BatchRendererTest, MultiPassBatchesAreNotCombinedAndASingleNodeNeverBatches)
{
    // The third argument of ApplyFirstPass is true here and false in the test above. The pair is
    // still handed over as a batch, but the batch callback is told not to combine the nodes
    // dynamically.
    Material* material = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    const int a = AddNode(*material, true);
    const int b = AddNode(*material, true);
    BatchRenderer renderer(m_Queue, true);
    ASSERT_NE(ApplyFirstPass(renderer, *material, true), nullptr);
    renderer.Add(a, 0);
    renderer.Add(b, 0);
    renderer.Flush();
    // A single node after a flush has nothing to join, so it takes the single-draw callback even
    // though it is batchable.
    renderer.Add(a, 0);
    renderer.Flush();
    ASSERT_EQ(m_Log.calls.size(), 2u);
    EXPECT_TRUE(m_Log.calls[0].batched);
    EXPECT_FALSE(m_Log.calls[0].allowDynamicBatching);
    EXPECT_FALSE(m_Log.calls[1].batched);
}

TEST_F(BatchRendererTest, NodesJoinABatchOnlyWithTheSameCallbacksBitAndPropertyHash)
{
    // Each node differs from the first in one property at most, so a failing line names the
    // criterion that broke: hash 8 against 7, the batchable bit, or the draw callback.
    Material* material = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    const int a = AddNode(*material, true, 7);
    const int sameHash = AddNode(*material, true, 7);
    const int otherHash = AddNode(*material, true, 8);
    const int notBatchable = AddNode(*material, false, 7);
    const int otherCallback = AddNode(*material, true, 7);
    // Replaces the callback pair with one that has no batch function. Hash and batchable bit still
    // match, so only the callback can keep this node out.
    m_Queue.GetNode(otherCallback).draw = &kRenderNodeDraw<&RecordSingle>;
    EXPECT_TRUE(CanNodesShareBatch(m_Queue.GetNode(a), m_Queue.GetNode(sameHash)));
    EXPECT_FALSE(CanNodesShareBatch(m_Queue.GetNode(a), m_Queue.GetNode(otherHash)));
    EXPECT_FALSE(CanNodesShareBatch(m_Queue.GetNode(a), m_Queue.GetNode(notBatchable)));
    EXPECT_FALSE(CanNodesShareBatch(m_Queue.GetNode(a), m_Queue.GetNode(otherCallback)));
}

TEST_F(BatchRendererTest, ShaderHarmonicsOfAConstantAreTheConstantInW)
{
    // Nine coefficients per colour channel lie one after another, so the constant terms sit at 0,
    // 9 and 18.
    float coefficients[kSHCoefficientCount] = {};
    coefficients[0] = coefficients[9] = coefficients[18] = 1.0f;
    float vectors[7][4];
    ComputeSHVectors(coefficients, vectors);
    // Vectors 0 to 2 hold the linear and constant terms of the three channels, 3 to 5 most of the
    // quadratic ones, and the seventh the rest. A pure constant must leave the quadratic vectors
    // at zero.
    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_EQ(std::vector<float>(vectors[channel], vectors[channel] + 4), (std::vector<float>{0, 0, 0, 1}));
        EXPECT_EQ(std::vector<float>(vectors[3 + channel], vectors[3 + channel] + 4), (std::vector<float>{0, 0, 0, 0}));
    }
    EXPECT_EQ(std::vector<float>(vectors[6], vectors[6] + 4), (std::vector<float>{0, 0, 0, 1}));

    // The tracker writes them to the device block only when they change.
    BatchRenderer renderer(m_Queue, true);
    SHState state(renderer);
    state.Init();
    state.Apply(coefficients);
    std::int32_t id = -1;
    ASSERT_TRUE(FindBuiltinShaderPropertyID("orvan_SHAg", id));
    // Removing the kind bits from the id leaves the slot in the block, the way shader constants
    // are addressed throughout these tests.
    const float* written = m_Device.GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask];
    EXPECT_EQ(std::vector<float>(written, written + 4), (std::vector<float>{0, 0, 0, 1}));
    // One entry for each of the seven vectors.
    EXPECT_EQ(renderer.GetSheet().GetEntryCount(), 7);
    // Empties the sheet. Without it the seven entries would still be there and the next check
    // could not tell a repeated write from none.
    renderer.FlushPerObjectProperties();
    state.Apply(coefficients);
    EXPECT_EQ(renderer.GetSheet().GetEntryCount(), 0);
}

TEST_F(BatchRendererTest, TwoUnlightmappedNodesWriteTheDefaultScaleOffsetOnceAndLightmappedOnesEachTime)
{
    // The tracker remembers whether the default is in place. Unlightmapped nodes rely on that and
    // write nothing, while lightmapped nodes write both of their properties whenever they are
    // applied.
    Material* material = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    const int plain = AddNode(*material, true);
    const int mapped = AddNode(*material, true);
    m_Queue.GetNode(mapped).rendererData.lightmapIndex = 0;
    m_Queue.GetNode(mapped).rendererData.lightmapST = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    BatchRenderer renderer(m_Queue, true);
    LightmapSTState state(renderer);
    state.Init();
    state.Apply(m_Queue.GetNode(plain));
    state.Apply(m_Queue.GetNode(plain));
    EXPECT_EQ(renderer.GetSheet().GetEntryCount(), 0);
    state.Apply(m_Queue.GetNode(mapped));
    EXPECT_EQ(renderer.GetSheet().GetEntryCount(), 2);
    // Starts the count again, so the two entries expected next must come from the second Apply of
    // the same node.
    renderer.FlushPerObjectProperties();
    state.Apply(m_Queue.GetNode(mapped));
    EXPECT_EQ(renderer.GetSheet().GetEntryCount(), 2);
    renderer.FlushPerObjectProperties();
    // Back to the default once.
    state.Apply(m_Queue.GetNode(plain));
    state.Apply(m_Queue.GetNode(plain));
    // The first plain node after a lightmapped one puts the default back with two entries; the
    // second finds it in place and adds nothing.
    EXPECT_EQ(renderer.GetSheet().GetEntryCount(), 2);
}

TEST_F(BatchRendererTest, AProxyVolumeOfZeroExtentsHasAUnitInverseSize)
{
    BatchRenderer renderer(m_Queue, true);
    ProbeVolumeState state(renderer);
    state.Init();
    ProbeVolumeRecord record = GetDefaultProbeVolumeRecord();
    // Both corners coincide, so a plain reciprocal of the size would divide by zero on each axis.
    // The expected result is 1 per axis.
    record.gridBox = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    state.Apply(record, true);
    std::int32_t id = -1;
    ASSERT_TRUE(FindBuiltinShaderPropertyID("orvan_ProbeVolumeSizeInv", id));
    const float* written = m_Device.GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask];
    EXPECT_EQ(std::vector<float>(written, written + 4), (std::vector<float>{1, 1, 1, 0}));
}


TEST_F(RenderLoopTest, NodesBecomeRenderObjectsSplitAtTheTransparentQueues)
{
    // Covers the split between the lists, the override of the shader's queue and nodes with
    // several materials. The queue decides for each material slot, so one node can end up in both
    // lists.
    Material* geometry = Material::CreateMaterial(Bake(QueueShader("Test/Geometry", 2000)), 0);
    Material* transparent = Material::CreateMaterial(Bake(QueueShader("Test/Transparent", 3000)), 0);
    const int three = AddSceneNode({geometry, transparent, geometry});
    AddSceneNode({geometry}, -1, 3);  // shadows only: nothing to draw
    // The two overrides lie on either side of the boundary: 2500 still counts as opaque, although
    // the shader asks for 3000, and 2501 is transparent, although the shader asks for 2000.
    const int last = AddSceneNode({transparent}, 2500);
    const int first = AddSceneNode({geometry}, 2501);
    RenderLoopContext& context = MakeContext();
    // Slots 0 and 2 of the first node and the node overridden to 2500 make three; its slot 1 and
    // the node at 2501 make two.
    ASSERT_EQ(context.opaque.size(), 3u);
    ASSERT_EQ(context.transparent.size(), 2u);
    EXPECT_EQ(context.opaque[0].nodeIndex, std::uint32_t(three));
    EXPECT_EQ(context.opaque[0].materialIndex, 0);
    EXPECT_EQ(context.opaque[1].materialIndex, 2);
    EXPECT_EQ(context.opaque[2].nodeIndex, std::uint32_t(last));
    EXPECT_EQ(context.opaque[2].queue, 2500);
    EXPECT_EQ(context.transparent[0].materialIndex, 1);
    EXPECT_EQ(context.transparent[0].queue, 3000);
    EXPECT_EQ(context.transparent[0].distance, context.opaque[0].distance);
    // Queue 2501 comes after 3000 here, so at this stage the transparent list follows the order of
    // the nodes and is not sorted by queue.
    EXPECT_EQ(context.transparent[1].nodeIndex, std::uint32_t(first));
    // View depth: five units in front of an identity view is z = 5.
    EXPECT_EQ(context.opaque[0].viewDepth, -5.0f);
}

TEST_F(RenderLoopTest, AShaderThatCannotBatchDrawsEachNodeAlone)
{
    // Two nodes per shader: the untagged pair may share a batch, and the pair whose shader
    // disables batching must come out as two draws.
    Material* plain = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    Material* single = Material::CreateMaterial(
        Bake(WhiteShaderSource("Test/NoBatching", {""}, "\"DisableBatching\" = \"True\"")), 0);
    const int a = AddSceneNode({plain});
    const int b = AddSceneNode({plain});
    const int c = AddSceneNode({single});
    const int d = AddSceneNode({single});
    RenderLoopContext& context = MakeContext();
    CullResults cullResults;
    ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, true, false, false, 0);
    std::vector<std::vector<int>> draws;
    for (const DrawLog::Call& call : m_Log.calls)
        draws.push_back(call.nodes);
    // Which shader draws first is not what this test is about, so the draws are sorted before the
    // comparison.
    std::sort(draws.begin(), draws.end());
    EXPECT_EQ(draws, (std::vector<std::vector<int>>{{a, b}, {c}, {d}}));
}

TEST_F(RenderLoopTest, AQueueCallbackNodeDrawsOnceInTheOpaqueListBeforeLaterQueues)
{
    Material* early = Material::CreateMaterial(Bake(QueueShader("Test/Early", 1000)), 0);
    Material* late = Material::CreateMaterial(Bake(QueueShader("Test/Late", 2450)), 0);
    Material* transparent = Material::CreateMaterial(Bake(QueueShader("Test/Transparent", 3000)), 0);
    // The later queue is added first, so the expected order can come only from sorting by queue
    // and not from the order of adding.
    const int lateNode = AddSceneNode({late});
    const int earlyNode = AddSceneNode({early});
    const int transparentNode = AddSceneNode({transparent});
    AddCallbackNode(2000);
    RenderLoopContext& context = MakeContext();
    CullResults cullResults;
    cullResults.parameters.renderingPath = 1;
    ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, true, false, false, 0);
    // The callback node is met by both loops. The fourth argument is false for the transparent
    // one, and the callback must not draw a second time there.
    ForwardShaderRenderLoop::Render(context, context.transparent, cullResults, false, false, false, 0);
    std::vector<int> order;
    for (const DrawLog::Call& call : m_Log.calls)
        order.insert(order.end(), call.nodes.begin(), call.nodes.end());
    // A callback node is logged as -1 minus its queue, so 2000 appears as -2001 and cannot be
    // mistaken for a node index.
    EXPECT_EQ(order, (std::vector<int>{earlyNode, -1 - 2000, lateNode, transparentNode}));
}

// 300 entries over 4 workers run as chunks of 128, 128 and 44; each chunk
// starts its callback walk where the chunks before it left it, so every
// callback node draws once, in the order one chunk would draw them.
TEST_F(RenderLoopTest, ChunksSplitOverWorkersDrawCallbackNodesOnceInQueueOrder)
{
    // Node i has queue 1000 + i, so the chunks begin at queues 1000, 1128 and 1256. The callback
    // at 1128 sits exactly on a chunk boundary, and the one at 2400 lies behind every node.
    Material* material = Material::CreateMaterial(Bake(QueueShader("Test/Queued", 1000)), 0);
    for (int i = 0; i < 300; ++i)
        AddSceneNode({material}, 1000 + i);
    for (int callbackQueue : {1100, 1128, 1200, 1290, 2400})
        AddCallbackNode(callbackQueue);
    RenderLoopContext& context = MakeContext();
    CullResults cullResults;
    // Returns the drawn nodes as one flat list, so a run that batches and one that does not can be
    // compared. The log is cleared first, which leaves it holding just the latest run.
    auto drawOrder = [&] {
        m_Log.calls.clear();
        ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, true, false, false, 0);
        std::vector<int> order;
        for (const DrawLog::Call& call : m_Log.calls)
            order.insert(order.end(), call.nodes.begin(), call.nodes.end());
        return order;
    };
    const std::vector<int> oneChunk = drawOrder();
    // 300 nodes and five callbacks.
    ASSERT_EQ(oneChunk.size(), 305u);

    // The queue has to be replaced before the flag is set, so that the split run finds four
    // workers.
    DestroyJobQueue();
    CreateJobQueue(4);
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    global.jobifiedRendering = true;
    const std::vector<int> split = drawOrder();
    // The context is global, so the flag is put back before anything else can render with it.
    global.jobifiedRendering = false;
    EXPECT_EQ(split, oneChunk);
    // Split rendering never batches: one draw per node and callback.
    EXPECT_EQ(m_Log.calls.size(), 305u);
}

// A procedural draw of a buffer runs every pass for -1, the one named
// otherwise, and refuses an index the sub-shader does not have.
TEST_F(BatchRendererTest, ABufferedProceduralDrawRunsTheSelectedPasses)
{
    Material* material = Material::CreateMaterial(Bake(WhiteShaderSource("Test/Passes", {"", ""})), 0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case
    {
        int pass;
        int draws;
        bool refused;
    };
    // The shader has two passes: -1 draws both, 1 draws the second, and 2 is one past the end and
    // must be refused without a draw.
    for (const Case& c : {Case{-1, 2, false}, Case{1, 1, false}, Case{2, 0, true}})
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        CommandRecorder(*buffer).DrawProcedural(identity, material->GetInstanceID(), c.pass, kPrimitiveTriangles, 3, 1);
        // The refusal is logged once per text in a process.
        ClearLogOnceMessages();
        ScopedLogCapture capture;
        // The log and the capture start fresh in each turn, so the counts belong to the current
        // case alone.
        m_Device.ClearLog();
        PrepareCommandBuffer(*buffer, *GetGlobalShaderPassContext(), m_Queue);
        ExecuteCommandBuffer(*buffer, *GetGlobalShaderPassContext(), m_Queue);
        int draws = 0;
        for (const std::string& line : m_Device.GetLog())
            draws += line.find("DrawNullGeometry(") != std::string::npos ? 1 : 0;
        EXPECT_EQ(draws, c.draws) << c.pass;
        const std::vector<std::string> messages = capture.GetMessages();
        // The emptiness test comes first because messages[0] may be read only when something was
        // logged, and the first two cases log nothing.
        EXPECT_EQ(!messages.empty() && messages[0] == "RenderingCommandBuffer: invalid pass index 2 in DrawProcedural",
                  c.refused)
            << c.pass;
        // The resources are released while the buffer still exists; the buffer itself is released
        // last.
        ReleaseCommandBufferResources(*buffer);
        buffer->Release();
    }
}

namespace
{
// Probes at the unit axes and the origin: one tetrahedron whose matrix
// (corner 4 at the origin) is the identity, so a point's first three
// weights are its coordinates, and an outer cell over the first three.
struct ProbeFixture
{
    ProbeFixture()
    {
        // The neighbours of both cells are -1, so the walk has nowhere to go and has to finish in
        // the cell it starts in.
        Tetrahedron inner{};
        const std::int32_t corners[4] = {0, 1, 2, 3};
        std::copy(corners, corners + 4, inner.indices);
        std::fill(inner.neighbours, inner.neighbours + 4, -1);
        // Entries 0, 4 and 8 are the diagonal of the 3 x 3 part of the matrix; the rest stay zero
        // from the initialiser.
        inner.matrix[0] = inner.matrix[4] = inner.matrix[8] = 1.0f;
        Tetrahedron outer{};
        // The -1 in the fourth place marks an outer cell, which has three probes and no fourth
        // corner.
        const std::int32_t hull[4] = {0, 1, 2, -1};
        std::copy(hull, hull + 4, outer.indices);
        std::fill(outer.neighbours, outer.neighbours + 4, -1);
        data.tetrahedra.push_back(inner);
        data.tetrahedra.push_back(outer);
        for (const Vector3f& p : {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)})
        {
            data.positions.push_back(p);
            data.hullRays.push_back(p);
        }
        for (int probe = 0; probe < 4; ++probe)
        {
            SphericalHarmonicsL2 sh;
            // The values tell both probe and coefficient apart: coefficient 5 of probe 2 is 3 *
            // 0.125 + 5 = 5.375.
            for (int k = 0; k < SphericalHarmonicsL2::kCoefficientCount; ++k)
                sh.m_Coefficients[k] = float(probe + 1) * 0.125f + float(k);
            baked.push_back(sh);
        }
        // The snapshot stores plain pointers into this object. They are taken after the last
        // push_back, since growth would move the array, and the fixture must not be copied or
        // outlived by the snapshot.
        snapshot.probeData = &data;
        snapshot.bakedCoefficients = baked.data();
        snapshot.bakedCount = int(baked.size());
        snapshot.flags = LightProbeSnapshot::kHasProbeData | LightProbeSnapshot::kHasTetrahedra;
    }

    LightProbeData data;
    std::vector<SphericalHarmonicsL2> baked;
    LightProbeSnapshot snapshot;
};
} // namespace

TEST(LightProbeInterpolation, WithoutDataTheLookupEndsNowhereWithNeutralResults)
{
    // An empty snapshot has to be accepted by all three functions: the lookup fails, the harmonics
    // are zero and the occlusion is 1, meaning unoccluded.
    LightProbeSnapshot empty;
    LightProbeLookup lookup;
    // Starts from an index that is not -1, so the check below proves that the failed search
    // overwrites it.
    lookup.index = 5;
    EXPECT_FALSE(FindLightProbeCell(empty, Vector3f(1, 2, 3), 0, lookup));
    EXPECT_EQ(lookup.index, -1);
    float sh[kSHCoefficientCount];
    InterpolateLightProbeSH(empty, lookup, sh);
    EXPECT_EQ(std::vector<float>(sh, sh + kSHCoefficientCount), std::vector<float>(kSHCoefficientCount, 0.0f));
    EXPECT_EQ(InterpolateProbeOcclusion(empty, lookup, nullptr), 1.0f);

    // An index past the cells gives zero SH and occlusion 1 as well.
    ProbeFixture probes;
    // The fixture has two cells, so index 9 is out of range although probe data is present.
    LightProbeLookup::InitWithIndex(9, lookup);
    InterpolateLightProbeSH(probes.snapshot, lookup, sh);
    EXPECT_EQ(sh[0], 0.0f);
    EXPECT_EQ(InterpolateProbeOcclusion(probes.snapshot, lookup, nullptr), 1.0f);
}

TEST(LightProbeInterpolation, TheWalkGivesTheCellAndItsWeightsBlendTheProbes)
{
    ProbeFixture probes;
    LightProbeLookup lookup;
    // With the identity matrix and the fourth corner at the origin, the first three weights are
    // 0.1, 0.2 and 0.3, and the fourth is what is left to 1, which is 0.4.
    ASSERT_TRUE(FindLightProbeCell(probes.snapshot, Vector3f(0.1f, 0.2f, 0.3f), 0, lookup));
    EXPECT_EQ(lookup.index, 0);
    EXPECT_NEAR(lookup.weights[0], 0.1f, 1e-6f);
    EXPECT_NEAR(lookup.weights[3], 0.4f, 1e-6f);
    float sh[kSHCoefficientCount];
    InterpolateLightProbeSH(probes.snapshot, lookup, sh);
    // Coefficient k of probe i is (i + 1) / 8 + k.
    const float expected = (0.1f * 1 + 0.2f * 2 + 0.3f * 3 + 0.4f * 4) * 0.125f + 5.0f;
    // The weighted probe numbers add up to 0.1 + 0.4 + 0.9 + 1.6 = 3, so the result is 3 * 0.125 +
    // 5 = 5.375. The 5 survives unchanged because the weights sum to 1.
    EXPECT_NEAR(sh[5], expected, 1e-5f);
}

TEST(LightProbeInterpolation, AnOuterCellBlendsItsThreeProbesAndRealtimeAddsScaled)
{
    ProbeFixture probes;
    LightProbeLookup lookup;
    lookup.index = 1;
    // The fourth weight is deliberately huge: an outer cell has no fourth probe, so using the
    // weight would spoil the sum at once.
    const float weights[4] = {0.2f, 0.3f, 0.5f, 100.0f};
    std::copy(weights, weights + 4, lookup.weights);
    float sh[kSHCoefficientCount];
    InterpolateLightProbeSH(probes.snapshot, lookup, sh);
    // (0.2 + 0.6 + 1.5) * 0.125 = 0.2875.
    EXPECT_NEAR(sh[0], (0.2f * 1 + 0.3f * 2 + 0.5f * 3) * 0.125f, 1e-6f);

    // Equal weights over four equal probes give the probe; realtime SH is
    // added times the output scale first.
    for (SphericalHarmonicsL2& probe : probes.baked)
        probe = probes.baked[0];
    std::vector<SphericalHarmonicsL2> realtime(4);
    // Just one coefficient is set, so the test also shows that realtime data leaves the others
    // alone.
    for (SphericalHarmonicsL2& probe : realtime)
        probe.m_Coefficients[2] = 4.0f;
    probes.snapshot.realtimeCoefficients = realtime.data();
    probes.snapshot.realtimeCount = 4;
    probes.snapshot.indirectOutputScale = 0.5f;
    // Cell 0 is the inner one, so from here on all four weights count.
    lookup.index = 0;
    std::fill(lookup.weights, lookup.weights + 4, 0.25f);
    InterpolateLightProbeSH(probes.snapshot, lookup, sh);
    EXPECT_NEAR(sh[0], probes.baked[0].m_Coefficients[0], 1e-6f);
    // The baked value is 0.125 + 2 = 2.125, and the realtime 4 times the scale 0.5 adds 2, which
    // gives 4.125.
    EXPECT_NEAR(sh[2], probes.baked[0].m_Coefficients[2] + 2.0f, 1e-5f);
}

TEST(LightProbeInterpolation, OcclusionOfAnotherLightCountsAsFullyLit)
{
    ProbeFixture probes;
    // Each entry pairs the baked index of a light with an occlusion value. The third belongs to
    // light 3, so its 0 must not darken light 7.
    const LightProbeOcclusion occlusion[4] = {{7, 0.0f}, {7, 0.5f}, {3, 0.0f}, {7, 1.0f}};
    probes.snapshot.occlusion = occlusion;
    probes.snapshot.occlusionCount = 4;
    SharedLightData& light = *NewThreadSharedObject<SharedLightData>(kMemVertexData);
    light.m_BakedIndex = 7;
    LightProbeLookup lookup;
    lookup.index = 0;
    std::fill(lookup.weights, lookup.weights + 4, 0.25f);
    // 0.25 x (0 + 0.5 + 1 (another light) + 1).
    EXPECT_NEAR(InterpolateProbeOcclusion(probes.snapshot, lookup, &light), 0.625f, 1e-6f);
    EXPECT_NEAR(InterpolateProbeOcclusion(probes.snapshot, lookup, nullptr), 1.0f, 1e-6f);
    // Reading a single probe follows the same rule: a match returns the stored 0.5, while another
    // light's entry or an index past the four entries returns 1.
    EXPECT_EQ(GetProbeOcclusion(probes.snapshot, 1, &light), 0.5f);
    EXPECT_EQ(GetProbeOcclusion(probes.snapshot, 2, &light), 1.0f);
    EXPECT_EQ(GetProbeOcclusion(probes.snapshot, 9, &light), 1.0f);
    light.ReleaseRecord();
}

namespace
{
// A base pass and an additive pass.
std::string LitShader()
{
    return WhiteShaderSource("Test/Lit", {"\"LightMode\" = \"ForwardBase\"", "\"LightMode\" = \"ForwardAdd\""});
}

SharedLightData* DirectionalLight(int renderMode)
{
    SharedLightData* light = NewThreadSharedObject<SharedLightData>(kMemVertexData);
    // The type has to be set before the shader block is prepared from the light.
    light->m_Type = kLightDirectional;
    light->m_RenderMode = renderMode;
    PrecalcLightShaderBlock(*light, 0);
    return light;
}
} // namespace

// With no per-pixel lights allowed by the quality level, only the light
// rendered "important" gets an additive draw; the automatic one goes into
// the harmonics.
TEST_F(RenderLoopTest, PixelLightCountZeroKeepsOnlyImportantLightsPerPixel)
{
    QualitySettings* quality = ProduceObject<QualitySettings>();
    quality->Reset();
    // All levels are changed, so the test does not depend on which one is current.
    for (QualitySetting& level : quality->GetLevels())
        level.pixelLightCount = 0;
    SetGlobalManager(ManagerContext::kQualitySettings, quality);

    Material* material = Material::CreateMaterial(Bake(LitShader()), 0);
    // The draw count below says something only if the shader kept both its base and its additive
    // pass.
    ASSERT_EQ(material->GetSharedMaterialData()->shader->GetRuntimeShader()->GetActiveSubShader().GetPassCount(), 2);
    const int node = AddSceneNode({material});
    ActiveLights& lights = m_Scene->activeLights;
    // The first light becomes the main light and belongs to the base pass. The other two differ in
    // render mode alone, so the mode decides which of them gets an additive draw.
    const int modes[3] = {0, 1, 0};  // main, important, automatic
    for (int i = 0; i < 3; ++i)
    {
        ActiveLight active;
        active.light = DirectionalLight(modes[i]);
        active.renderMode = modes[i];
        active.type = kLightDirectional;
        active.lightIndex = i;
        lights.lights.push_back(active);
    }
    lights.hasMainLight = true;
    PerObjectLightLists& lists = m_Scene->objectLights;
    lists.lights.push_back({0, 3.0f});
    lists.lights.push_back({1, 2.0f});
    lists.lights.push_back({2, 1.0f});
    // The lights of object n are the entries from offsets[n] up to but not including offsets[n +
    // 1]. One object with three lights therefore needs the two offsets 0 and 3.
    lists.offsets.push_back(0);
    lists.offsets.push_back(3);

    RenderLoopContext& context = MakeContext();
    CullResults cullResults;
    cullResults.parameters.renderingPath = 1;
    ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, true, false, false, 0);
    SetGlobalManager(ManagerContext::kQualitySettings, nullptr);
    // The base pass and one additive pass, each a single draw of the node.
    std::vector<int> drawn;
    for (const DrawLog::Call& call : m_Log.calls)
        drawn.insert(drawn.end(), call.nodes.begin(), call.nodes.end());
    // A third entry would mean that the automatic light was given an additive draw too.
    EXPECT_EQ(drawn, (std::vector<int>{node, node}));
}

// The vertex-lit path draws objects through their vertex-lit sub-shader: a
// shader with forward passes only has none and is skipped; an unlit shader
// serves every path.
TEST_F(RenderLoopTest, TheVertexLitPathSkipsShadersWithoutAVertexLitSubShader)
{
    // Both nodes go through the same loop with rendering path 0. The forward-only one must drop
    // out without a draw, which leaves one entry in the log.
    Material* forwardOnly = Material::CreateMaterial(Bake(LitShader()), 0);
    Material* unlit = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    AddSceneNode({forwardOnly});
    const int unlitNode = AddSceneNode({unlit});
    RenderLoopContext& context = MakeContext();
    CullResults cullResults;
    cullResults.parameters.renderingPath = 0;
    ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, true, false, false, 0);
    std::vector<int> drawn;
    for (const DrawLog::Call& call : m_Log.calls)
        drawn.insert(drawn.end(), call.nodes.begin(), call.nodes.end());
    EXPECT_EQ(drawn, (std::vector<int>{unlitNode}));
}

namespace
{
const std::string kCasterShader = WhiteShaderSource("Test/Caster", {"\"LightMode\" = \"ShadowCaster\""});
} // namespace

TEST_F(BatchRendererTest, ShadowCastersForceCullingOffWhenTwoSidedAndDropTheNormalBiasOfBillboards)
{
    Shader* shader = Bake(kCasterShader);
    auto* material = ProduceObject<Material>();
    material->SetShader(shader);
    const int plain = AddNode(*material, true);
    const int twoSided = AddNode(*material, true);
    const int billboard = AddNode(*material, true);
    m_Queue.GetNode(twoSided).rendererData.flags |= std::uint16_t(2u << kCastShadowsShift);
    // The type bits are cleared before 4 is put in; combining alone would mix it with the type
    // already stored.
    m_Queue.GetNode(billboard).rendererData.flags =
        std::uint16_t((m_Queue.GetNode(billboard).rendererData.flags & ~kRendererTypeMask) | 4u);
    AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const SharedMaterialData* data = material->GetSharedMaterialData();
    // One draw record per caster. The last two numbers of a caster record are the start and end of
    // its range in this array, so caster 2 covers draws 2 to 3.
    const ShadowCasterDraw draws[3] = {{0, 0, shader, data}, {0, 0, shader, data}, {0, 0, shader, data}};
    const ShadowCasterRecord casters[3] = {{&bounds, 0.0f, plain, 1, 0, 1},
                                           {&bounds, 0.0f, twoSided, 1, 1, 2},
                                           {&bounds, 0.0f, billboard, 1, 2, 3}};
    ShadowCullingState culling;
    // Points into the live device block, so the checks after rendering read what the pass left
    // there.
    float* bias = m_Device.GetState().builtins.vectors[kBuiltinVectorLightShadowBias];
    bias[0] = -0.5f;
    bias[1] = 1.0f;
    bias[2] = 0.25f;
    m_Device.ClearLog();
    RenderShadowCasters(0, culling, *GetGlobalShaderPassContext(), casters, 3, draws, m_Queue, false);

    // Every caster drawn once; the device ends with its bias and culling back.
    std::vector<int> drawn;
    for (const DrawLog::Call& call : m_Log.calls)
        drawn.insert(drawn.end(), call.nodes.begin(), call.nodes.end());
    std::sort(drawn.begin(), drawn.end());
    // Node indices grow in the order of adding, so the sorted log can be compared with this list
    // directly.
    EXPECT_EQ(drawn, (std::vector<int>{plain, twoSided, billboard}));
    std::vector<std::string> culls;
    for (const std::string& line : m_Device.GetLog())
        if (line.find("SetForceCullMode") != std::string::npos || line.find("SetGlobalDepthBias") != std::string::npos)
            culls.push_back(line.substr(line.find("Set")));
    ASSERT_GE(culls.size(), 4u);
    // The global depth bias must be in place before the first change of culling, and the last
    // state call must take the forced culling off again.
    EXPECT_NE(culls.front().find("SetGlobalDepthBias(1"), std::string::npos) << culls.front();
    EXPECT_NE(std::find_if(culls.begin(), culls.end(),
                           [](const std::string& s) { return s.find("SetForceCullMode(0)") != std::string::npos; }),
              culls.end());
    EXPECT_NE(culls.back().find("SetForceCullMode(-1)"), std::string::npos) << culls.back();
    // The two-sided caster sorts last and gets the full bias back.
    EXPECT_EQ(bias[2], 0.25f);
    // A billboard caster draws with the normal-offset part zeroed.
    RenderShadowCasters(0, culling, *GetGlobalShaderPassContext(), casters + 2, 1, draws, m_Queue, false);
    // Only the third component changes, and it is still 0 after the call because no other kind of
    // caster follows to put it back. The whole draws array is passed on since the record still
    // refers to index 2.
    EXPECT_EQ(bias[0], -0.5f);
    EXPECT_EQ(bias[2], 0.0f);
}

TEST_F(BatchRendererTest, DepthPassDrawsOpaqueQueuesAndTheReplacementPassShadowsOnlyNodes)
{
    // The same three nodes go to both builders, which select differently: the depth pass takes the
    // visible opaque one, and the replacement pass takes all three.
    Shader* shader = Bake(kCasterShader);
    auto* material = ProduceObject<Material>();
    material->SetShader(shader);
    const int opaque = AddNode(*material, false);
    const int transparent = AddNode(*material, false);
    const int shadowsOnly = AddNode(*material, false);
    // 2450 lies below the opaque limit of 2500 and 2600 above it, so the material queue alone
    // keeps the second node out of the depth pass.
    m_Queue.GetNode(opaque).materials[0].customRenderQueue = 2450;
    m_Queue.GetNode(transparent).materials[0].customRenderQueue = 2600;
    m_Queue.GetNode(shadowsOnly).rendererData.flags |= std::uint16_t(3u << kCastShadowsShift);

    dynamic_array<DepthPassEntry> depth(kMemTempAlloc);
    // With a null list the builder walks the whole node queue; with a list, as further down, it
    // follows the list.
    BuildDepthPassEntries(m_Queue, nullptr, Matrix4x4f(), ReplacementShaderRecord(), depth);
    ASSERT_EQ(depth.size(), 1u);
    EXPECT_EQ(depth[0].nodeIndex, opaque);

    dynamic_array<ReplacementEntry> replacement(kMemTempAlloc);
    BuildReplacementEntries(m_Queue, nullptr, Matrix4x4f(), shader, -1, replacement);
    std::vector<int> nodes;
    for (const ReplacementEntry& entry : replacement)
        nodes.push_back(entry.nodeIndex);
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes, (std::vector<int>{opaque, transparent, shadowsOnly}));

    // From a list: one entry per render object, whatever the node's slots.
    RenderObjectList list(kMemTempAlloc);
    RenderObject object{};
    object.nodeIndex = std::uint32_t(opaque);
    // The same object is added twice on purpose. Two entries must come out, because a list is
    // followed entry by entry without merging.
    list.push_back(object);
    list.push_back(object);
    // Removes the entry of the first build, so the count of two belongs to the list alone.
    depth.clear();
    BuildDepthPassEntries(m_Queue, &list, Matrix4x4f(), ReplacementShaderRecord(), depth);
    EXPECT_EQ(depth.size(), 2u);

    // The pass itself draws the one opaque node.
    SharedRendererScene* scene = NewThreadSharedObject<SharedRendererScene>(kMemTempJobAlloc);
    for (int i = 0; i < m_Queue.GetNodeCount(); ++i)
        scene->renderNodes.m_Nodes.push_back(m_Queue.GetNode(i));
    scene->renderNodes.m_NodeCount = m_Queue.GetNodeCount();
    DepthPassRenderNodes(*scene, ReplacementShaderRecord(), false, *GetGlobalShaderPassContext());
    ASSERT_EQ(m_Log.calls.size(), 1u);
    EXPECT_EQ(m_Log.calls[0].nodes, (std::vector<int>{opaque}));
    // The scene holds copies of nodes that are still in m_Queue, so its array is emptied before
    // the scene is released.
    scene->renderNodes.m_Nodes.clear();
    scene->renderNodes.m_NodeCount = 0;
    scene->Release(kMemTempJobAlloc);
}

namespace
{
int s_EndRuns = 0;
void CountEndRun(int)
{
    ++s_EndRuns;
}
} // namespace

TEST_F(BatchRendererTest, APointLightOfThreeHundredCastersRendersInTwoJobsOfThreeFaces)
{
    // Renders a cube map for one point light with enough casters for the work to be split. A
    // plugin event in the light's end-of-shadow-map buffer counts how many jobs ran it.
    GraphicsCaps& caps = GetGraphicsCaps();
    // A full copy, because the capabilities are global and the last line of the test puts them
    // back.
    const GraphicsCaps saved = caps;
    caps.hasRenderToTexture = true;
    caps.hasCubeRenderTexture = true;
    caps.maxRenderTextureSize = caps.maxCubeMapSize = 4096;
    caps.npotRT = 2;
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
    {
        caps.supportsRenderTextureFormat[format] = true;
        caps.renderTextureSampleMasks[0][format] = SampleCountBit(1);
    }
    ASSERT_NE(GetRenderBufferManager(), nullptr);
    CreateJobQueue(4);

    Shader* shader = Bake(kCasterShader);
    auto* material = ProduceObject<Material>();
    material->SetShader(shader);
    std::vector<AABB> bounds;
    bounds.reserve(300);
    for (int i = 0; i < 300; ++i)
    {
        AddNode(*material, false);
        // Around the light in every direction.
        const float a = float(i) * 0.7f;
        // x and z lie on a circle of radius 5 and y swings between -5 and 5, so the centres are 5
        // to 7.1 units from the light, well within its range of 20 and in the receivers' box.
        bounds.push_back(AABB(Vector3f(5.0f * std::cos(a), 5.0f * std::sin(a * 1.3f), 5.0f * std::sin(a)),
                              Vector3f(0.5f, 0.5f, 0.5f)));
    }
    SharedLightData* light = NewThreadSharedObject<SharedLightData>(kMemVertexData);
    light->m_Type = kLightPoint;
    light->m_Range = 20.0f;
    light->m_RenderEvents.Create(kLightEventCount);
    RenderingCommandBuffer* end = RenderingCommandBuffer::Create();
    // The event carries the address of CountEndRun, so executing this buffer increments s_EndRuns.
    CommandRecorder(*end).PluginEvent(std::uint64_t(reinterpret_cast<std::uintptr_t>(&CountEndRun)), 1);
    // The buffer goes into the list for the end of the shadow map, which every job runs once when
    // its faces are done.
    light->m_RenderEvents.lists[int(LightCommandEvent::ShadowMapEnd)].push_back(end);

    ShadowCullingState culling;
    const MinMaxAABB receivers{Vector3f(-10, -10, -10), Vector3f(10, 10, 10)};
    auto* header = NewThreadSharedObject<ShadowMapJobHeader>(kMemTempJobAlloc, culling, *light, receivers);
    header->lightType = kLightPoint;
    header->range = 20.0f;
    header->width = header->height = 64;
    header->format = kShadowFormatRHalf;
    header->cube = true;
    const SharedMaterialData* data = material->GetSharedMaterialData();
    for (int i = 0; i < 300; ++i)
    {
        header->draws.push_back(ShadowCasterDraw{0, 0, shader, data});
        // The record keeps a pointer to the bounds, so the vector must not grow or go away before
        // the map is rendered.
        header->casters.push_back(ShadowCasterRecord{&bounds[std::size_t(i)], 0.0f, i, 1, i, i + 1});
        header->casterNodes.m_Nodes.push_back(m_Queue.GetNode(i));
    }
    header->casterNodes.m_NodeCount = 300;
    // Reads the light type, range, size and casters from the header, so it comes after all of them
    // are filled in.
    SetupShadowMapMatrices(*header);

    ShaderPassContext context(kMemTempAlloc);
    // A private copy of the context takes the job flag, which leaves the global one as it was.
    context.CopyFrom(*GetGlobalShaderPassContext());
    context.jobifiedRendering = true;
    s_EndRuns = 0;
    m_Device.ClearLog();
    RenderTexture* map = RenderShadowMap(*header, context);
    ASSERT_NE(map, nullptr);
    // Six cube faces shared by two jobs make three faces each, and each job runs the end buffer
    // once.
    EXPECT_EQ(s_EndRuns, 2);
    // Every caster lies in some face's view and is drawn at least once.
    std::vector<int> drawn;
    for (const DrawLog::Call& call : m_Log.calls)
        drawn.insert(drawn.end(), call.nodes.begin(), call.nodes.end());
    std::sort(drawn.begin(), drawn.end());
    // A caster near the border of two faces is drawn in both, so duplicates are removed before
    // counting.
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    EXPECT_EQ(drawn.size(), 300u);

    GetRenderBufferManager()->ReleaseTempBuffer(map);
    // The header too holds copies of nodes from m_Queue, and they are dropped before it is
    // released.
    header->casterNodes.m_Nodes.clear();
    header->casterNodes.m_NodeCount = 0;
    ReleaseShadowMapJobHeader(header);
    light->m_RenderEvents.ClearAll();
    light->m_RenderEvents.Destroy();
    light->ReleaseRecord();
    DestroyJobQueue();
    caps = saved;
}

TEST_F(BatchRendererTest, ScreenSpaceShadowsFilterWithTheFiveByFiveSubShaderOnlyForFilterableSoftShadows)
{
    std::string text = kCasterShader;
    // A second sub-shader tagged for the 5 x 5 filter.
    const std::size_t sub = text.find("SubShader {");
    // The copied text runs from the sub-shader up to the fallback line, and the copy is inserted
    // in front of that line, so the shader still ends the way it should.
    const std::size_t end = text.rfind("Fallback Off");
    std::string second = text.substr(sub, end - sub);
    // The tag goes right behind the opening brace, which puts it in the copy alone and leaves the
    // first sub-shader untagged.
    second.insert(std::strlen("SubShader {"), " Tags { \"ShadowmapFilter\" = \"PCF_5x5\" }");
    text.insert(end, second);
    Shader* shader = Bake(text);
    ASSERT_EQ(shader->GetRuntimeShader()->GetSubShaderCount(), 2);
    struct Case
    {
        int shadowType, qualityShadows;
        float distance;
        bool gles2;
        int level, expected;
    };
    // The first case meets every condition and selects sub-shader 1. Each of the others changes a
    // single value (shadow type, quality, distance, the gles2 flag, the level), and that is enough
    // to fall back to 0.
    const Case cases[] = {
        {2, 2, 50.0f, false, 30, 1}, {1, 2, 50.0f, false, 30, 0}, {2, 1, 50.0f, false, 30, 0},
        {2, 2, 0.0f, false, 30, 0},  {2, 2, 50.0f, true, 30, 0},  {2, 2, 50.0f, false, 20, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*shader, c.shadowType, c.qualityShadows, c.distance, c.gles2,
                                                   c.level),
                  c.expected)
            << c.shadowType << " " << c.qualityShadows << " " << c.distance << " " << c.gles2 << " " << c.level;
    // Without the tagged sub-shader: always the first.
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*Bake(kCasterShader), 2, 2, 50.0f, false, 30), 0);
}

namespace
{
// What a receiving pass saw when its node was drawn.
struct ShadowDraw
{
    // Holds copies and not pointers, since the device block and the keywords change again after
    // the draw.
    int node;
    bool depthKeyword;
    bool screenKeyword;
    Matrix4x4f worldToShadow;
    float offsets0[4];
    float shadowData[4];
    float billboardTangent[4];
};
// The draw callbacks are plain functions without access to the fixture, so they find the running
// test's list here. It is set in SetUp and cleared in TearDown, and no recording callback may run
// outside that span.
std::vector<ShadowDraw>* s_ShadowDraws = nullptr;

void RecordShadowDraw(int node, ShaderPassContext& context)
{
    const BuiltinShaderParams& builtins = GetGfxDevice()->GetState().builtins;
    ShadowDraw draw{node, context.keywords.IsEnabled(kKeywordShadowsDepth),
                    context.keywords.IsEnabled(kKeywordShadowsScreen),
                    builtins.matrices[kBuiltinMatrixWorldToShadow0], {}, {}, {}};
    int tangent = 0;
    // If the name is not known, the tangent stays zero from the initialiser.
    if (FindBuiltinVectorParam("orvan_BillboardTangent", tangent))
        std::copy(builtins.vectors[tangent], builtins.vectors[tangent] + 4, draw.billboardTangent);
    std::copy(builtins.vectors[kBuiltinVectorShadowOffsets0], builtins.vectors[kBuiltinVectorShadowOffsets0] + 4,
              draw.offsets0);
    std::copy(builtins.vectors[kBuiltinVectorLightShadowData], builtins.vectors[kBuiltinVectorLightShadowData] + 4,
              draw.shadowData);
    s_ShadowDraws->push_back(draw);
}
void RecordShadowSingle(RenderNodeQueue&, int nodeIndex, ShaderPassContext& context, int)
{
    RecordShadowDraw(nodeIndex, context);
}
void RecordShadowBatch(RenderNodeQueue&, const RenderNodeBatchItem* items, int count, bool, ShaderPassContext& context)
{
    // Adds one record per node, so the number of records does not depend on whether the loop
    // batched.
    for (int i = 0; i < count; ++i)
        RecordShadowDraw(items[i].nodeIndex, context);
}

// A camera that may receive shadows: the device can render them, the
// quality level asks for them and everything within 50 units is in range.
class ForwardShadowTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Saved before the first change, so that TearDown can restore the global capabilities.
        m_SavedCaps = caps;
        caps.hasRenderToTexture = caps.hasShadowSamplers = caps.hasCubeRenderTexture = true;
        caps.npot = caps.npotRT = 2;
        caps.maxRenderTextureSize = caps.maxCubeMapSize = 4096;
        for (int format = 0; format < kRenderTextureFormatCount; ++format)
        {
            caps.supportsRenderTextureFormat[format] = true;
            caps.renderTextureSampleMasks[0][format] = SampleCountBit(1);
        }
        m_Quality = ProduceObject<QualitySettings>();
        m_Quality->Reset();
        // Shadows must be enabled on every level, as the test does not choose which one is active.
        for (QualitySetting& level : m_Quality->GetLevels())
        {
            level.shadows = 1;
            level.shadowDistance = 50.0f;
            level.shadowProjection = 0;
        }
        SetGlobalManager(ManagerContext::kQualitySettings, m_Quality);
        m_Culling.shadowDistance = 50.0f;
        // With this plane, 50 - z stays positive up to z = 50, so the objects five units away
        // count as in range.
        m_Culling.shadowCullPlanes[kFarPlane] = Plane{Vector3f(0, 0, -1), 50.0f};
        s_ShadowDraws = &m_Draws;
    }
    void TearDown() override
    {
        s_ShadowDraws = nullptr;
        // The maps of the cache come from the buffer pool, so the cache is emptied while the base
        // fixture is still up.
        m_Camera->GetShadowMapCache().Clear();
        SetGlobalManager(ManagerContext::kQualitySettings, nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        RenderLoopTest::TearDown();
    }

    int AddDrawnNode(Material& material, bool receives)
    {
        const int index = AddSceneNode({&material});
        RenderNode& node = m_Scene->renderNodes.GetNode(index);
        node.rendererData.SetFlags(node.rendererData.GetFlags() | (receives ? kReceiveShadowsBit : 0u));
        // Both callbacks are replaced, so the state is recorded whether the node is drawn alone or
        // in a batch.
        node.draw = &kRenderNodeDraw<&RecordShadowSingle, &RecordShadowBatch>;
        return index;
    }
    // The main light of every node, shadowed.
    ActiveLight& AddShadowedMainLight(int instanceID, float strength)
    {
        // Call this after the last node has been added: it writes one light list for each node
        // that exists now, and later nodes would have none.
        SharedLightData* light = DirectionalLight(0);
        light->m_Shadows.m_Type = 1;
        light->m_Shadows.m_Strength = strength;
        ActiveLight active;
        active.light = light;
        active.type = kLightDirectional;
        active.castsShadows = true;
        active.instanceID = instanceID;
        m_Scene->activeLights.lights.push_back(active);
        m_Scene->activeLights.hasMainLight = true;
        PerObjectLightLists& lists = m_Scene->objectLights;
        const int nodes = m_Scene->renderNodes.GetNodeCount();
        for (int n = 0; n < nodes; ++n)
        {
            lists.offsets.push_back(std::uint32_t(lists.lights.size()));
            lists.lights.push_back({0, 1.0f});
        }
        // The extra offset closes the range of the last node. Two nodes give the offsets 0, 1 and
        // 2.
        lists.offsets.push_back(std::uint32_t(lists.lights.size()));
        // The reference points into the list of lights and is good only until another light is
        // added.
        return m_Scene->activeLights.lights.back();
    }
    RenderLoopContext& MakeShadowContext()
    {
        RenderLoopContext& context = MakeContext();
        context.shadowCulling = &m_Culling;
        context.shadowMapCache = &m_Camera->GetShadowMapCache();
        return context;
    }

    GraphicsCaps m_SavedCaps;
    QualitySettings* m_Quality = nullptr;
    ShadowCullingState m_Culling;
    std::vector<ShadowDraw> m_Draws;
};
} // namespace

// A map the camera already made this frame (the other eye, an earlier
// loop) is reused: receivers sample it with its matrix, texel offsets and
// the light's shadow data; the non-receiver beside them draws unshadowed
// and the keywords do not outlive the loop.
TEST_F(ForwardShadowTest, ACachedMapIsSampledByReceiversOnlyWithItsMatrixOffsetsAndShadowData)
{
    Material* material = Material::CreateMaterial(Bake(LitShader()), 0);
    const int receiver = AddDrawnNode(*material, true);
    const int other = AddDrawnNode(*material, false);
    AddShadowedMainLight(77, 0.7f);

    CachedShadowData cached;
    // The sides differ on purpose, so that swapping width and height in the texel offsets would be
    // noticed.
    cached.shadowMap = GetRenderBufferManager()->GetTempBuffer(256, 128, 0, kShadowFormatRHalf, 0, 0, 0, 1);
    ASSERT_NE(cached.shadowMap, nullptr);
    // An easily recognised translation: finding (1, 2, 3) at the draw proves that the cached
    // matrix was used.
    cached.worldToShadow[0].SetTranslate(Vector3f(1, 2, 3));
    cached.cascadeCount = 1;
    // The key is the light's instance ID; another number here would make the loop miss the map.
    ASSERT_TRUE(m_Camera->GetShadowMapCache().Insert(cached, 77));

    RenderLoopContext& context = MakeShadowContext();
    CullResults cullResults;
    cullResults.parameters.renderingPath = 1;
    ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, true, false, false, 0);

    // One light and two nodes give one base-pass draw each; an unexpected additive pass would show
    // up as a third record.
    ASSERT_EQ(m_Draws.size(), 2u);
    for (const ShadowDraw& draw : m_Draws)
    {
        SCOPED_TRACE(draw.node);
        if (draw.node == other)
        {
            EXPECT_FALSE(draw.depthKeyword || draw.screenKeyword);
            continue;
        }
        ASSERT_EQ(draw.node, receiver);
        EXPECT_TRUE(draw.depthKeyword);
        EXPECT_FALSE(draw.screenKeyword);
        EXPECT_EQ(draw.worldToShadow.GetPosition(), Vector3f(1, 2, 3));
        // Half a texel of each side: -0.5 / 256 is about -0.00195 and -0.5 / 128 about -0.0039.
        EXPECT_FLOAT_EQ(draw.offsets0[0], -0.5f / 256.0f);
        EXPECT_FLOAT_EQ(draw.offsets0[1], -0.5f / 128.0f);
        // Strength 0.7, far 1000 over a distance of 50 faded over its last
        // fifth.
        EXPECT_NEAR(draw.shadowData[0], 0.3f, 1e-6f);
        EXPECT_NEAR(draw.shadowData[1], m_Camera->GetFar() / 50.0f, 1e-4f);
        EXPECT_NEAR(draw.shadowData[2], 0.1f, 1e-6f);
        EXPECT_NEAR(draw.shadowData[3], -4.0f, 1e-5f);
    }
    // The loop must clean up after itself, because these keywords belong to the global context and
    // would reach the next pass.
    EXPECT_FALSE(GetGlobalShaderPassContext()->keywords.IsEnabled(kKeywordShadowsDepth));
    // The cache still owns its one map.
    EXPECT_EQ(m_Camera->GetShadowMapCache().Find(77)->shadowMap, cached.shadowMap);
}

// A light without a cached map and without caster lists gets no shadows:
// its receivers draw with the shadow keywords off. The transparent list
// never looks for shadows.
TEST_F(ForwardShadowTest, WithoutAMapOrInTheTransparentListReceiversDrawUnshadowed)
{
    Material* material = Material::CreateMaterial(Bake(LitShader()), 0);
    AddDrawnNode(*material, true);
    // Instance ID 78 is in no cache and no caster lists are set up, so the light asks for shadows
    // but no map can be found or made.
    AddShadowedMainLight(78, 1.0f);
    RenderLoopContext& context = MakeShadowContext();
    CullResults cullResults;
    cullResults.parameters.renderingPath = 1;
    ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, true, false, false, 0);
    // The same objects are drawn again with the fourth argument false, which makes this the
    // transparent loop, so the second record comes from it.
    ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, false, false, false, 0);
    ASSERT_EQ(m_Draws.size(), 2u);
    for (const ShadowDraw& draw : m_Draws)
        EXPECT_FALSE(draw.depthKeyword || draw.screenKeyword);
    // A light without casters must not leave an empty entry behind in the cache either.
    EXPECT_TRUE(m_Camera->GetShadowMapCache().IsEmpty());
}

// A local light's receivers count only while some of its range lies within
// the shadow distance in front of the camera; a second receiver of a light
// grows its entry.
TEST(ForwardShadowReceivers, ALocalLightEntirelyBeyondTheShadowDistanceGetsNoEntry)
{
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    ActiveLight point;
    point.type = kLightPoint;
    point.position = Vector3f(0, 0, -20);  // 20 in front of the camera
    // The nearest point of the light's sphere is 20 - 5 = 15 units in front of the camera, and
    // this is what is compared with the shadow distance.
    point.range = 5.0f;
    ActiveLight sun;
    sun.type = kLightDirectional;
    sun.position = Vector3f(0, 0, -1000);
    const AABB a(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    const AABB b(Vector3f(4, 0, -10), Vector3f(1, 1, 1));
    struct Case
    {
        const ActiveLight* light;
        float shadowDistance;
        bool entry;
    };
    // 14.9 falls just short of 15, while exactly 15 still counts. The sun is 1000 units away with
    // a shadow distance of 1 and yet gets its entry, because the range test does not apply to
    // directional lights.
    const Case cases[] = {{&point, 14.9f, false}, {&point, 15.0f, true}, {&sun, 1.0f, true}};
    for (const Case& c : cases)
    {
        dynamic_array<ShadowEntry> entries(kMemTempAlloc);
        AddShadowReceiver(a, *c.light, worldToCamera, entries, c.shadowDistance);
        AddShadowReceiver(b, *c.light, worldToCamera, entries, c.shadowDistance);
        // Two receivers of the same light share one entry, so the size is 1 and not 2.
        ASSERT_EQ(entries.size(), c.entry ? 1u : 0u) << c.shadowDistance;
        if (!c.entry)
            continue;
        EXPECT_EQ(entries[0].light, c.light);
        // The union of both boxes: a covers x from -1 to 1 and b from 3 to 5, so the entry spans
        // -1 to 5, and y and z are the same in both.
        EXPECT_EQ(entries[0].receiverBounds.m_Min, Vector3f(-1, -1, -11));
        EXPECT_EQ(entries[0].receiverBounds.m_Max, Vector3f(5, 1, -9));
    }
}

namespace
{
// Negative, so it cannot be confused with the index of a node in the scene.
constexpr int kCasterMark = -100;

void RecordCasterSingle(RenderNodeQueue&, int, ShaderPassContext& context, int)
{
    RecordShadowDraw(kCasterMark, context);
}
void RecordCasterBatch(RenderNodeQueue&, const RenderNodeBatchItem*, int, bool, ShaderPassContext& context)
{
    RecordShadowDraw(kCasterMark, context);
}

class CasterRenderer final : public IntermediateRenderer
{
public:
    CasterRenderer(const Matrix4x4f& worldMatrix, std::int32_t material) : IntermediateRenderer(kRendererCanvasBatch)
    {
        Initialize(worldMatrix, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), material, 0, 1, 0);
    }
    void ReleaseSourceData() override {}
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override
    {
        // The base class fills in the node first, and its draw callback is replaced afterwards; in
        // the other order the replacement would be overwritten.
        const std::uint32_t index = IntermediateRenderer::FlattenToRenderNode(nodes, request);
        nodes[index].draw = &kRenderNodeDraw<&RecordCasterSingle, &RecordCasterBatch>;
        return index;
    }
};
} // namespace

// A light the camera has no map for yet: its caster is drawn into a new
// map before the receiver, which then samples it with the job's matrix; the
// map goes into the camera's cache and the next loop of the frame takes it
// from there.
TEST_F(ForwardShadowTest, AShadowedLightRendersItsMapBeforeTheReceiversAndCachesIt)
{
    ShadowCullingCamera view;
    view.aspect = 1.5f;
    view.shadowDistance = 50.0f;
    view.shadowProjection = 0;
    Matrix4x4f projection;
    projection.SetPerspective(view.fieldOfView, view.aspect, view.nearClip, view.farClip);
    Matrix4x4f flip;
    // Mirrors z, because the scene lies at positive z and the camera looks along negative z. The
    // matrix is its own inverse, so it serves for both directions below.
    flip.SetScale(Vector3f(1, 1, -1));
    view.worldToCamera = view.cameraToWorld = flip;
    view.worldToClip = view.cullingMatrix = projection * flip;
    view.pixelWidth = 640.0f;
    view.pixelHeight = 480.0f;
    CullResults cullResults;
    cullResults.parameters.renderingPath = 1;
    // Replaces the simple culling state from SetUp with one derived from the view, so it comes
    // after all fields of the view are set.
    SetupShadowCullingState(view, nullptr, -1, cullResults.parameters, m_Culling);

    Material* material = Material::CreateMaterial(Bake(LitShader()), 0);
    Material* casterMaterial = Material::CreateMaterial(Bake(kCasterShader), 0);
    // Added before the light, which gives a light list to existing nodes only.
    const int receiver = AddDrawnNode(*material, true);
    ActiveLight& sun = AddShadowedMainLight(79, 1.0f);
    sun.light->m_WorldDirection = Vector3f(0, -1, 0);
    sun.light->m_LocalToWorld.SetIdentity();
    // Refers to shadowCasterEntries[0] filled in below; the index and the array must agree, or the
    // light finds no casters.
    sun.shadowedLightIndex = 0;

    IntermediateRenderers casters;
    Matrix4x4f above;
    // Three units above the receiver and at the same depth, so a light shining straight down meets
    // the caster first.
    above.SetTranslate(Vector3f(0, 3, 5));
    casters.Add(new CasterRenderer(above, casterMaterial->GetInstanceID()));
    // Slot 2 here corresponds to casterLists[2] below: the indices in that list count into this
    // list of renderers.
    cullResults.parameters.renderers[2] = RendererCullingList{casters.GetEntries(), casters.GetBounds(), 1};
    cullResults.shadowCasterEntries = new ShadowCasterCullEntry[1];
    cullResults.shadowCasterEntryCount = 1;
    CullingIndexList& list = cullResults.shadowCasterEntries[0].casterLists[2];
    list.indices = static_cast<std::int32_t*>(
        LabelledAlloc(sizeof(std::int32_t), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    list.indices[0] = 0;
    list.size = list.capacity = 1;

    RenderLoopContext& context = MakeShadowContext();
    int tangentSlot = 0;
    ASSERT_TRUE(FindBuiltinVectorParam("orvan_BillboardTangent", tangentSlot));
    float* cameraTangent = GetGfxDevice()->GetState().builtins.vectors[tangentSlot];
    // Four nines are far from unit length, so a caster that still saw the camera's value would
    // fail the check below.
    std::fill(cameraTangent, cameraTangent + 4, 9.0f);
    ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, true, false, false, 0);

    const auto caster = std::find_if(m_Draws.begin(), m_Draws.end(),
                                     [](const ShadowDraw& draw) { return draw.node == kCasterMark; });
    // Casters see the billboard tangent of the light's view, not what the
    // camera left.
    ASSERT_NE(caster, m_Draws.end());
    // The squared length is tested because the direction depends on the light's view, while a
    // tangent is a unit vector for any view.
    EXPECT_NEAR(caster->billboardTangent[0] * caster->billboardTangent[0] +
                    caster->billboardTangent[1] * caster->billboardTangent[1] +
                    caster->billboardTangent[2] * caster->billboardTangent[2],
                1.0f, 1e-4f);

    const auto lit = std::find_if(m_Draws.begin(), m_Draws.end(),
                                  [&](const ShadowDraw& draw) { return draw.node == receiver; });
    ASSERT_NE(caster, m_Draws.end());
    ASSERT_NE(lit, m_Draws.end());
    // The position in the record list is the order of drawing, so the caster must stand before the
    // receiver.
    EXPECT_LT(caster - m_Draws.begin(), lit - m_Draws.begin());
    EXPECT_TRUE(lit->depthKeyword);
    // An identity matrix would mean that the receiver was drawn before the matrix of the job was
    // set.
    EXPECT_FALSE(Matrix4x4f::NearlyEqual(lit->worldToShadow, Matrix4x4f::identity, 1e-6f));
    const CachedShadowData* cached = m_Camera->GetShadowMapCache().Find(79);
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(cached->shadowMap, nullptr);
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(cached->worldToShadow[0], lit->worldToShadow, 1e-6f));

    // A second loop of the frame reuses the map: no caster draw.
    m_Draws.clear();
    ForwardShaderRenderLoop::Render(context, context.opaque, cullResults, true, false, false, 0);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].node, receiver);
    EXPECT_TRUE(m_Draws[0].depthKeyword);
    casters.Clear(0);
}

// The deferred light pass draws a shadowed spot light's map just before the
// light; the map then stays in the camera's cache when forward-drawn objects
// will receive its shadows, and goes back to the pool when none will.
TEST_F(ForwardShadowTest, TheDeferredLightPassKeepsASpotMapOnlyForForwardReceivers)
{
    ShadowCullingCamera view;
    view.aspect = 1.5f;
    view.shadowDistance = 50.0f;
    view.shadowProjection = 0;
    Matrix4x4f projection;
    projection.SetPerspective(view.fieldOfView, view.aspect, view.nearClip, view.farClip);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    view.worldToCamera = view.cameraToWorld = flip;
    view.worldToClip = view.cullingMatrix = projection * flip;
    view.pixelWidth = 640.0f;
    view.pixelHeight = 480.0f;
    CullResults cullResults;
    // The deferred path. Unlike in the forward test above, no receiver node is drawn; the
    // receivers are given as a box.
    cullResults.parameters.renderingPath = 3;
    SetupShadowCullingState(view, nullptr, -1, cullResults.parameters, m_Culling);

    // A spot six units over the receivers, shining straight down on them.
    SharedLightData* spot = NewThreadSharedObject<SharedLightData>(kMemVertexData);
    spot->m_Type = kLightSpot;
    spot->m_Range = 20.0f;
    spot->m_SpotAngle = 90.0f;
    // The cotangent of half the angle: 90 / 2 = 45 degrees gives 1. It has to be changed together
    // with the angle.
    spot->m_CotanHalfSpotAngle = 1.0f;
    spot->m_Shadows.m_Type = 1;
    spot->m_Shadows.m_Strength = 1.0f;
    spot->m_WorldPosition = Vector3f(0, 6, 5);
    spot->m_WorldDirection = Vector3f(0, -1, 0);
    // A quarter turn about x takes the local forward axis (0, 0, 1) to (0, -1, 0), which agrees
    // with the world direction set above.
    spot->m_LocalToWorld.SetTRS(spot->m_WorldPosition, AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f),
                                Vector3f(1, 1, 1));
    // The inverse and the shader block are derived values, so they follow once position, angle and
    // matrix are final.
    Matrix4x4f::Invert(spot->m_LocalToWorld, spot->m_WorldToLight);
    PrecalcLightShaderBlock(*spot, 0);
    ActiveLight active;
    active.light = spot;
    active.type = kLightSpot;
    active.castsShadows = true;
    active.instanceID = 81;
    active.shadowedLightIndex = 0;
    active.position = spot->m_WorldPosition;
    active.range = spot->m_Range;
    // A rectangle with some area in the middle of the view, so the light is not dropped as
    // off-screen.
    active.screenRects[0] = Rectf(0.25f, 0.25f, 0.5f, 0.5f);
    m_Scene->activeLights.lights.push_back(active);

    Material* casterMaterial = Material::CreateMaterial(Bake(kCasterShader), 0);
    IntermediateRenderers casters;
    Matrix4x4f above;
    above.SetTranslate(Vector3f(0, 3, 5));
    casters.Add(new CasterRenderer(above, casterMaterial->GetInstanceID()));
    cullResults.parameters.renderers[2] = RendererCullingList{casters.GetEntries(), casters.GetBounds(), 1};
    cullResults.shadowCasterEntries = new ShadowCasterCullEntry[1];
    cullResults.shadowCasterEntryCount = 1;
    CullingIndexList& list = cullResults.shadowCasterEntries[0].casterLists[2];
    list.indices = static_cast<std::int32_t*>(
        LabelledAlloc(sizeof(std::int32_t), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    list.indices[0] = 0;
    list.size = list.capacity = 1;

    Material* lighting =
        Material::CreateMaterial(Bake(WhiteShaderSource("Test/DeferredLighting", {"", ""})), 0);
    LightLayerStencilTable layers;
    const MinMaxAABB receivers{Vector3f(-5, -0.1f, 0), Vector3f(5, 0.1f, 10)};
    RenderBufferManager& pool = *GetRenderBufferManager();
    // The turn without forward receivers runs first, so the map found in the second turn cannot be
    // a leftover of the first.
    for (bool forwardReceivers : {false, true})
    {
        SCOPED_TRACE(forwardReceivers);
        m_Draws.clear();
        m_Camera->GetShadowMapCache().Clear();
        RenderLoopContext& context = MakeShadowContext();
        PreparedLights prepared;
        // Turns the active light into a prepared one with its shadow job; the map itself is drawn
        // later, by the lighting pass.
        PrepareLightsForRendering(context, cullResults, receivers, prepared);
        ASSERT_EQ(prepared.lights.size(), 1u);
        ASSERT_NE(prepared.lights[0].shadowJob, nullptr);
        // Counted before the lighting pass takes a map from the pool, so the difference at the end
        // shows whether that map was given back.
        const int taken = pool.GetTakenCount();

        DeferredLightingInputs inputs;
        inputs.lightingMaterial = lighting;
        inputs.layerTable = &layers;
        inputs.lights = &prepared;
        inputs.forwardReceivers = forwardReceivers;
        RenderDeferredLighting(context, inputs, *GetGlobalShaderPassContext());
        // Released before the checks, so that whatever is still taken from the pool belongs to the
        // cache and not to the prepared lights.
        ReleasePreparedLights(prepared);

        // The caster must be drawn in both turns; the flag decides only what happens to the map
        // afterwards.
        EXPECT_TRUE(std::any_of(m_Draws.begin(), m_Draws.end(),
                                [](const ShadowDraw& draw) { return draw.node == kCasterMark; }));
        const CachedShadowData* cached = m_Camera->GetShadowMapCache().Find(81);
        EXPECT_EQ(cached != nullptr, forwardReceivers);
        if (cached != nullptr)
        {
            EXPECT_NE(cached->shadowMap, nullptr);
            EXPECT_FALSE(Matrix4x4f::NearlyEqual(cached->worldToShadow[0], Matrix4x4f::identity, 1e-6f));
        }
        // A released map is free again; a kept one stays taken by the cache.
        EXPECT_EQ(pool.GetTakenCount(), taken + (forwardReceivers ? 1 : 0));
    }
    // The renderer was handed over with new in Add, and the list is emptied here while the
    // material it uses still exists.
    casters.Clear(0);
}
