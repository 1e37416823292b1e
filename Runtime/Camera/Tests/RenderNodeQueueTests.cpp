#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/EffectsTestDevice.h"
#include "Runtime/Camera/Tests/LightEffectsTestSupport.h"
#include "Runtime/Camera/Tests/RendererTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int kJobType = kRendererMesh;
constexpr int kPlainType = 2;

// When set, both extractors give it to the nodes of every third renderer, as
// the engine's extractors give their nodes a clean-up.
RenderNodeCleanup* g_ExtractorCleanup = nullptr;

void AttachExtractorCleanup(RenderNode& node, const BaseRenderer& renderer)
{
    if (static_cast<const TestRenderer&>(renderer).id % 3 == 0)
        node.cleanup = g_ExtractorCleanup;
}

// The job side fills every renderer but each 7th, which waits for the main
// thread, as a renderer with a stale mesh would.
void JobExtractor(RenderNodeExtractionCursor& cursor)
{
    while (cursor.position < cursor.end && cursor.CurrentRenderer() != nullptr &&
           cursor.CurrentRenderer()->GetRendererType() == kJobType)
    {
        auto* renderer = static_cast<TestRenderer*>(cursor.CurrentRenderer());
        if (renderer->id % 7 == 0)
            cursor.deferred->push_back({cursor.listNumber, cursor.position});
        else
        {
            RenderNode& node = cursor.nodes[cursor.nextNode];
            renderer->FillRenderNodeBase(node, 0.0f);
            renderer->UpdateNodeProbes(node, *cursor.allocator);
            if (renderer->TryFillNodeMaterials(*cursor.allocator, node))
            {
                node.drawData = nullptr;
                node.cleanup = nullptr;
                node.nodeFlags = 0;
                AttachExtractorCleanup(node, *renderer);
                ++cursor.nextNode;
            }
            else
            {
                // As the engine's extractors do: the node's sheet reference
                // goes back and the main thread tries again.
                if (node.rendererData.customProperties != nullptr)
                    node.rendererData.customProperties->Release(kMemShader);
                cursor.deferred->push_back({cursor.listNumber, cursor.position});
            }
        }
        ++cursor.position;
    }
}

void MainThreadExtractor(RenderNodeExtractionCursor& cursor)
{
    while (cursor.position < cursor.end && cursor.CurrentRenderer() != nullptr &&
           cursor.CurrentRenderer()->GetRendererType() == kJobType)
    {
        BaseRenderer* renderer = cursor.CurrentRenderer();
        const std::uint32_t index =
            renderer->FlattenToRenderNode(cursor.nodes, {renderer, 0.0f, cursor.nextNode, cursor.allocator});
        if (index != kNoRenderNode)
        {
            AttachExtractorCleanup(cursor.nodes[index], *renderer);
            cursor.nextNode = index + 1;
        }
        ++cursor.position;
    }
}

struct Extraction
{
    explicit Extraction(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Runs of 10 alternate between the two types.
            const int type = (i / 10) % 3 == 2 ? kPlainType : kJobType;
            renderers.push_back(std::make_unique<TestRenderer>(type, i));
            renderers.back()->bounds = AABB(Vector3f(float(i), 0, 0), Vector3f(1, 1, 1));
            AABB bounds;  // as the scene's add does: jobs read an up-to-date transform
            renderers.back()->GetTransformInfo(bounds);
            entries.push_back(RendererSceneEntry{renderers.back().get(), 0, -1, 0, 0, 0, 0, 0, 0});
            visible.push_back(i);
        }
        lists[1] = {entries.data(), nullptr, count};
        visibleLists[1] = {visible.data(), count};
    }

    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<RendererSceneEntry> entries;
    std::vector<std::int32_t> visible;
    RendererCullingList lists[kRendererListCount];
    VisibleIndexList visibleLists[kRendererListCount];
};

class RenderNodeQueueTest : public testing::TestWithParam<int>
{
protected:
    void SetUp() override { RegisterRenderNodeExtractors(kJobType, &MainThreadExtractor, &JobExtractor, nullptr, nullptr); }
    void TearDown() override { RegisterRenderNodeExtractors(kJobType, nullptr, nullptr, nullptr, nullptr); }
};

TEST_P(RenderNodeQueueTest, EveryWorkerCountGivesTheSameGapFreeNodes)
{
    JobQueue jobs(unsigned(GetParam()), 256 * 1024, -1, "Extraction Test", "Extract Worker");
    Extraction scene(1000);
    // Each node's probe lookup names its renderer: closing the gaps of the
    // deferred renderers must carry a node's probes along with it.
    for (const auto& renderer : scene.renderers)
    {
        renderer->SetLightProbeUsage(kLightProbeUsageBlendProbes);
        renderer->SetFlagBits(kSkipProbeInterpolationBit);
        renderer->SetProbeHint(renderer->id);
    }
    RenderNodeQueue queue(kMemRenderer);
    RenderNodeExtractionHeader* header =
        ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, kExtractLightingData, &jobs);
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(FinishRenderNodeExtraction(header));
    ASSERT_EQ(queue.GetNodeCount(), 1000);
    ASSERT_EQ(queue.size(), 1000);

    std::vector<int> seen;
    std::vector<int> lateIDs;
    for (int i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        ASSERT_NE(node.renderer, nullptr) << i;
        const auto* renderer = static_cast<const TestRenderer*>(node.renderer);
        EXPECT_EQ(node.rendererData.transformInfo.worldAABB.m_Center.x, float(renderer->id));
        EXPECT_EQ(node.layer, 0);
        EXPECT_EQ(GetRenderNodeProbes(node).lightProbeTetrahedron, renderer->id) << i;
        seen.push_back(renderer->id);
        const bool onJob = renderer->GetRendererType() == kJobType && renderer->id % 7 != 0;
        if (!onJob)
            lateIDs.push_back(renderer->id);
    }
    std::vector<int> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(sorted[std::size_t(i)], i);
    // The main-thread pass appends the deferred renderers in list order.
    EXPECT_TRUE(std::is_sorted(lateIDs.begin(), lateIDs.end()));
    const std::size_t firstLate = std::size_t(queue.GetNodeCount()) - lateIDs.size();
    EXPECT_TRUE(std::equal(lateIDs.begin(), lateIDs.end(), seen.begin() + std::ptrdiff_t(firstLate)));
}

// Clear keeps the node array for the next frame: nothing a node of the
// last frame held may show through in a slot an extractor leaves alone.
TEST_P(RenderNodeQueueTest, ReusedQueueStartsFromFreshSlots)
{
    JobQueue jobs(unsigned(GetParam()), 256 * 1024, -1, "Extraction Test", "Extract Worker");
    Extraction scene(1000);
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_FALSE(FinishRenderNodeExtraction(
        ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0, &jobs)));
    ASSERT_EQ(queue.GetNodeCount(), 1000);
    static const RenderNodeDrawFunctions kStale{nullptr, nullptr,
                                                reinterpret_cast<RenderNodeDrawBatch*>(std::uintptr_t(0x10))};
    for (int i = 0; i < queue.size(); ++i)
        queue.GetNode(i).draw = &kStale;
    queue.Clear();
    EXPECT_EQ(queue.size(), 0);

    EXPECT_FALSE(FinishRenderNodeExtraction(
        ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0, &jobs)));
    ASSERT_EQ(queue.GetNodeCount(), 1000);
    std::vector<int> ids;
    for (int i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        EXPECT_EQ(node.draw, nullptr) << i;
        ASSERT_NE(node.renderer, nullptr) << i;
        ids.push_back(static_cast<const TestRenderer*>(node.renderer)->id);
    }
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ids[std::size_t(i)], i);
}

// Jobs take a run of one sheet's references in blocks: every node still
// owns exactly one, whatever the mix of long runs, alternation, renderers
// without a sheet and renderers left to the main thread, and nothing a
// block reserved stays taken once extraction has finished.
TEST_P(RenderNodeQueueTest, SheetReferencesStayExactAcrossRunsOfOneSheet)
{
    JobQueue jobs(unsigned(GetParam()), 256 * 1024, -1, "Extraction Test", "Extract Worker");
    Extraction scene(1000);
    ShaderPropertySheet* a = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    ShaderPropertySheet* b = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    int onA = 0;
    int onB = 0;
    for (auto& renderer : scene.renderers)
    {
        const int id = renderer->id;
        ShaderPropertySheet* sheet = id < 400 ? a : id < 700 ? (id % 2 == 0 ? a : b) : id < 800 ? nullptr : b;
        renderer->SetPropertySheet(sheet);
        onA += sheet == a;
        onB += sheet == b;
    }
    RenderNodeQueue queue(kMemRenderer);
    for (int frame = 0; frame < 2; ++frame)
    {
        EXPECT_FALSE(FinishRenderNodeExtraction(
            ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0, &jobs)));
        ASSERT_EQ(queue.GetNodeCount(), 1000);
        EXPECT_EQ(a->GetRefCount(), 1 + 2 * onA);
        EXPECT_EQ(b->GetRefCount(), 1 + 2 * onB);
        for (int i = 0; i < queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            EXPECT_EQ(node.rendererData.customProperties, node.renderer->GetData().customProperties) << i;
        }
        queue.Clear();
        EXPECT_EQ(a->GetRefCount(), 1 + onA);
        EXPECT_EQ(b->GetRefCount(), 1 + onB);
    }
    scene.renderers.clear();
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    a->Release(kMemShader);
    b->Release(kMemShader);
}

// A node's clean-up runs once, on the main thread, in node order and while
// the node still holds its references, and every reference goes back.
struct CleanupCall
{
    int index;
    bool onMainThread;
    int sheetReferences;
};
std::vector<CleanupCall> g_CleanupCalls;

void RecordCleanup(RenderNodeQueue& queue, int nodeIndex)
{
    g_CleanupCalls.push_back({nodeIndex, CurrentThread::IsMainThread(),
                              queue.GetNode(nodeIndex).rendererData.customProperties->GetRefCount()});
}

// Clears the queue: the clean-ups of the expected nodes ran once each, in
// node order, on the main thread, while their node's sheet held at least
// sheetReferences references (its own, the renderers' and this node's).
void ClearExpectingCleanups(RenderNodeQueue& queue, const std::vector<int>& expected, int sheetReferences)
{
    g_CleanupCalls.clear();
    queue.Clear();
    ASSERT_EQ(g_CleanupCalls.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c)
    {
        EXPECT_EQ(g_CleanupCalls[c].index, expected[c]);
        EXPECT_TRUE(g_CleanupCalls[c].onMainThread);
        EXPECT_GE(g_CleanupCalls[c].sheetReferences, sheetReferences);
    }
}

// Clean-ups come from the extractors (on jobs, on the main thread, and on
// nodes moved into the gaps of deferred renderers: Clear takes those from
// what extraction recorded) or are given after extraction (Clear then walks
// the nodes, on jobs for a queue this large); either way they run alike.
TEST_P(RenderNodeQueueTest, ClearRunsCleanupsOnTheMainThreadBeforeTheirReleases)
{
    JobQueue jobs(unsigned(GetParam()), 256 * 1024, -1, "Extraction Test", "Extract Worker");
    Extraction scene(1000);
    ShaderPropertySheet* sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    for (auto& renderer : scene.renderers)
        renderer->SetPropertySheet(sheet);
    RenderNodeQueue queue(kMemRenderer);
    for (int frame = 0; frame < 4; ++frame)
    {
        const bool fromExtractors = frame % 2 == 0;
        g_ExtractorCleanup = fromExtractors ? &RecordCleanup : nullptr;
        EXPECT_FALSE(FinishRenderNodeExtraction(
            ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0, &jobs)));
        ASSERT_EQ(queue.GetNodeCount(), 1000);
        std::vector<int> expected;
        for (int i = 0; i < queue.GetNodeCount(); ++i)
        {
            const auto* renderer = static_cast<const TestRenderer*>(queue.GetNode(i).renderer);
            if (fromExtractors && renderer->GetRendererType() == kJobType && renderer->id % 3 == 0)
                expected.push_back(i);
            if (!fromExtractors && i % 3 == frame / 2)
            {
                queue.GetNode(i).cleanup = &RecordCleanup;
                expected.push_back(i);
            }
        }
        if (!fromExtractors)
            queue.ExtractedNodesChanged();
        ClearExpectingCleanups(queue, expected, 1 + 1000 + 1);
        EXPECT_EQ(sheet->GetRefCount(), 1 + 1000);
    }
    g_ExtractorCleanup = nullptr;
    scene.renderers.clear();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release(kMemShader);
}

// After extraction a node may be neutralised (it drops what it holds without
// releasing it, as a command buffer's node that cannot draw does) or one may
// be added straight to the queue: each reference still goes back once, and
// the added node's clean-up runs.
TEST_P(RenderNodeQueueTest, NodesNeutralisedOrAddedAfterExtractionReleaseOnce)
{
    JobQueue jobs(unsigned(GetParam()), 256 * 1024, -1, "Extraction Test", "Extract Worker");
    Extraction scene(1000);
    ShaderPropertySheet* sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    ShaderPropertySheet* added = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    for (auto& renderer : scene.renderers)
        renderer->SetPropertySheet(sheet);
    RenderNodeQueue queue(kMemRenderer);
    for (int frame = 0; frame < 2; ++frame)
    {
        EXPECT_FALSE(FinishRenderNodeExtraction(
            ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0, &jobs)));
        ASSERT_EQ(queue.GetNodeCount(), 1000);
        EXPECT_EQ(sheet->GetRefCount(), 1 + 2 * 1000);
        for (int i = frame; i < 1000; i += 97)
        {
            RenderNode& node = queue.GetNode(i);
            node.cleanup = nullptr;
            node.rendererData.customProperties = nullptr;
            node.materials = nullptr;
            node.materialCount = 0;
        }
        RenderNode node = queue.GetNode(1);
        added->AddRef();
        node.rendererData.customProperties = added;
        node.cleanup = &RecordCleanup;
        queue.m_Nodes.push_back(node);
        queue.m_NodeCount = queue.size();
        ClearExpectingCleanups(queue, {1000}, 2);
        EXPECT_EQ(sheet->GetRefCount(), 1 + 1000);
        EXPECT_EQ(added->GetRefCount(), 1);
    }
    scene.renderers.clear();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release(kMemShader);
    added->Release(kMemShader);
}

INSTANTIATE_TEST_SUITE_P(Workers, RenderNodeQueueTest, testing::Values(0, 1, 2));

TEST(RenderNodeQueue, NothingVisibleGivesNoHeader)
{
    Extraction scene(0);
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_EQ(ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0), nullptr);
    EXPECT_FALSE(FinishRenderNodeExtraction(nullptr));
}

TEST(RenderNodeQueue, ShadowCasterPassSkipsRenderersThatCastNone)
{
    Extraction scene(4);
    for (auto& renderer : scene.renderers)
        renderer.reset(new TestRenderer(kPlainType, renderer->id));
    for (std::size_t i = 0; i < 4; ++i)
        scene.entries[i].renderer = scene.renderers[i].get();
    auto& noShadows = scene.renderers[1]->GetData();
    noShadows.flags = std::uint16_t(noShadows.flags & ~kCastShadowsMask);
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_TRUE(FinishRenderNodeExtraction(
        ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, kExtractShadowCastersOnly)));
    ASSERT_EQ(queue.GetNodeCount(), 3);
    EXPECT_EQ(queue.GetNode(1).renderer, scene.renderers[2].get());
}

TEST(RenderNodeQueue, NullEntriesAreSkipped)
{
    Extraction scene(3);
    scene.entries[1].renderer = nullptr;
    RenderNodeQueue queue(kMemRenderer);
    FinishRenderNodeExtraction(ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0));
    EXPECT_EQ(queue.GetNodeCount(), 2);
}

TEST(RenderNodeQueue, ClearReleasesOneReferencePerSheet)
{
    Extraction scene(3);
    ShaderPropertySheet* sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    for (auto& renderer : scene.renderers)
        renderer->SetPropertySheet(sheet);
    EXPECT_EQ(sheet->GetRefCount(), 4);
    RenderNodeQueue queue(kMemRenderer);
    FinishRenderNodeExtraction(ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0));
    EXPECT_EQ(sheet->GetRefCount(), 7);
    EXPECT_EQ(queue.GetNode(0).propertySheetHashes[0], std::int32_t(sheet->GetContentHash()));
    queue.Clear();
    EXPECT_EQ(sheet->GetRefCount(), 4);
    EXPECT_EQ(queue.size(), 0);
    scene.renderers.clear();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release(kMemShader);
}

namespace
{
class NodeMaterials : public testing::Test
{
protected:
    void SetUp() override
    {
        m_World.Start(m_Device);
        ShadedCameraWorld::UseErrorShader(
            ShadedCameraWorld::NewShader(TestShaderSource("Hidden/InternalErrorShader", TestPassSource())));
        m_Material = Material::CreateMaterial(
            ShadedCameraWorld::NewShader(TestShaderSource("Test/Nodes", TestPassSource())), 0);
        RegisterRenderNodeExtractors(kJobType, &MainThreadExtractor, &JobExtractor, nullptr, nullptr);
    }
    void TearDown() override
    {
        RegisterRenderNodeExtractors(kJobType, nullptr, nullptr, nullptr, nullptr);
        m_World.Stop();
    }
    int MaterialReferences() const { return m_Material->GetSharedMaterialData()->GetRefCount(); }

    EffectsTestDevice m_Device;
    ShadedCameraWorld m_World;
    Material* m_Material = nullptr;
};
} // namespace

// Every node takes one reference per material slot and on the renderer's
// sheet, and Clear gives exactly those back; a renderer with a material that
// is gone (tried on a job first, then on the main thread) keeps nothing of
// the failed try.
TEST_F(NodeMaterials, ClearReleasesOneReferencePerMaterialAndSheet)
{
    Extraction scene(12);
    ShaderPropertySheet* sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    const std::int32_t material = m_Material->GetInstanceID();
    const std::int32_t missing = material + 100000;
    for (auto& renderer : scene.renderers)
    {
        renderer->SetPropertySheet(sheet);
        renderer->materials = {material, material};
    }
    // The job takes the first slot's reference before it meets the second.
    scene.renderers[3]->materials = {material, missing};
    const int materialsBefore = MaterialReferences();
    const int sheetsBefore = sheet->GetRefCount();

    RenderNodeQueue queue(kMemRenderer);
    FinishRenderNodeExtraction(ScheduleRenderNodeExtraction(queue, scene.lists, scene.visibleLists, nullptr, 0));
    ASSERT_EQ(queue.GetNodeCount(), 12);
    EXPECT_EQ(MaterialReferences(), materialsBefore + 2 * 11 + 1);
    EXPECT_EQ(sheet->GetRefCount(), sheetsBefore + 12);
    for (int i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if (static_cast<const TestRenderer*>(node.renderer)->id != 3)
            continue;
        ASSERT_EQ(node.materialCount, 2);
        EXPECT_NE(node.materials[1].sharedMaterialData, m_Material->GetSharedMaterialData());
    }
    queue.Clear();
    EXPECT_EQ(MaterialReferences(), materialsBefore);
    EXPECT_EQ(sheet->GetRefCount(), sheetsBefore);
    scene.renderers.clear();
    sheet->Release(kMemShader);
}

TEST(BaseRenderer, ConstructionValuesAndNodeBase)
{
    TestRenderer renderer(kRendererCanvasBatch);
    const BaseRendererData& data = renderer.GetData();
    EXPECT_EQ(data.sortingKey, 0x80008000u);
    EXPECT_EQ(data.flags, 0x540 | kRendererCanvasBatch);
    EXPECT_EQ(data.flagsHigh, 0);
    EXPECT_EQ(data.lightmapIndex, 0xFFFF);
    EXPECT_EQ(data.lightProbeHint, -1);
    EXPECT_EQ(data.lightmapST.x, 1.0f);

    renderer.instanceID = 42;
    PageAllocator pages(kMemRenderer, "test");
    PageBuffer buffer(pages);
    RenderNode node;
    EXPECT_EQ(renderer.FlattenToRenderNode(&node, {&renderer, 0.5f, 0, &buffer}), 0u);
    EXPECT_EQ(renderer.transformUpdates, 1);
    EXPECT_EQ(node.rendererInstanceID, 0);  // intermediate renderers carry none
    EXPECT_EQ(node.lodFade, 0.5f);
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    EXPECT_EQ(node.subsetIndices, nullptr);
    EXPECT_EQ(node.DrawSingle(), nullptr);

    // A node whose probes are never looked up (no lit pass asked) reads
    // the lookup of a renderer outside every probe and volume.
    renderer.FillRenderNodeBase(node, 0.0f);
    const RenderNodeProbes& probes = GetRenderNodeProbes(node);
    EXPECT_EQ(probes.lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(probes.reflectionProbeIndex, -1);
    EXPECT_EQ(probes.reflectionProbeImportance, -1);
    EXPECT_EQ(probes.probeSelectionBounds.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(probes.probeSelectionBounds.m_Extent, Vector3f(0, 0, 0));
    for (const float weight : probes.lightProbeWeights)
        EXPECT_EQ(weight, 0.0f);
    EXPECT_EQ(probes.lightProbeExtra, 0.0f);
    EXPECT_EQ(probes.lightProbeTetrahedron, 0);

    TestRenderer mesh(kRendererMesh);
    mesh.instanceID = 42;
    mesh.FlattenToRenderNode(&node, {&mesh, 0.0f, 0, &buffer});
    EXPECT_EQ(node.rendererInstanceID, 42);
}

TEST(BaseRenderer, ProbeLookupsWithoutProbeData)
{
    PageAllocator pages(kMemRenderer, "test");
    PageBuffer buffer(pages);
    RenderNode node;

    TestRenderer proxy(kRendererMesh);
    proxy.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    proxy.SetProbeHint(5);
    proxy.FlattenToRenderNode(&node, {&proxy, 0.0f, 0, &buffer});
    EXPECT_EQ(node.rendererData.GetLightProbeUsage(), kLightProbeUsageBlendProbes);
    EXPECT_EQ(proxy.GetData().GetLightProbeUsage(), kLightProbeUsageProxyVolume);
    EXPECT_EQ(GetRenderNodeProbes(node).lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(GetRenderNodeProbes(node).lightProbeTetrahedron, -1);

    TestRenderer keep(kRendererMesh);
    keep.SetLightProbeUsage(kLightProbeUsageBlendProbes);
    keep.SetFlagBits(kSkipProbeInterpolationBit);
    keep.SetProbeHint(12);
    keep.FlattenToRenderNode(&node, {&keep, 0.0f, 0, &buffer});
    EXPECT_EQ(GetRenderNodeProbes(node).lightProbeTetrahedron, 12);
    EXPECT_EQ(GetRenderNodeProbes(node).lightProbeWeights[0], 0.0f);
    EXPECT_EQ(keep.GetData().lightProbeHint, 12);
}

TEST(BaseRenderer, NotifyTypeCallbacksHandsOverThisRendererAlone)
{
    static BaseRenderer* s_Seen = nullptr;
    static int s_Count = 0;
    auto callback = [](BaseRenderer* const* renderers, int count, Camera*, const Matrix4x4f&) {
        s_Seen = renderers[0];
        s_Count = count;
    };
    auto& array = GlobalCallbacks::Get().rendererTypeVisible[kRendererSprite];
    array.Register(callback);
    TestRenderer sprite(kRendererSprite);
    sprite.NotifyTypeCallbacks();
    array.Unregister(callback);
    EXPECT_EQ(s_Seen, &sprite);
    EXPECT_EQ(s_Count, 1);
}
} // namespace
