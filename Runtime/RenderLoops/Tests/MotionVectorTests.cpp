// The motion vector loop on the recording device: which objects get a
// record and with which pass, the record order, the chunk split and the
// whole step with its texture.

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/RenderLoops/Deferred/MotionVectorRenderLoop.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Shaders/Tests/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace render_loop_tests;

namespace
{
// Checks motion vector rendering in stages: splitting records into chunks, building records from
// scene nodes, ordering them, and running the whole step through RenderMotionVectors. The record
// tests add nodes first, then make the context and a loop over its opaque objects, and build
// records that refer to those objects by index. Node identity is followed from record to object to
// nodeIndex, which lets the expected lists name the indices returned by AddMovingNode. The last
// test leaves the loop object to RenderMotionVectors and looks only at the resulting texture and
// draw calls.
constexpr std::uint32_t kLastPositionData = 1u << 9;

const std::string kMotionShader =
    WhiteShaderSource("Test/MotionVectors", {"\"LightMode\" = \"MOTIONVECTORS\"", "", ""});
// The tag is on the second pass here, so a record that draws with this shader must carry pass
// index 1, whereas the fallback shader above has its tag on pass 0.
const std::string kOwnMotionShader =
    WhiteShaderSource("Test/OwnMotion", {"", "\"LightMode\" = \"MOTIONVECTORS\""});

class MotionVectorTest : public RenderLoopTest
{
protected:
    // Both matrices start as identity and only the current one is shifted, by moved along x, so
    // moved is the whole difference between the two frames. Passing 0 gives a node whose current
    // and previous matrices are equal.
    int AddMovingNode(Material& material, std::uint32_t flags, float moved)
    {
        const int index = AddSceneNode({&material});
        RenderNode& node = m_Scene->renderNodes.m_Nodes[std::size_t(index)];
        node.rendererData.SetFlags(flags);
        node.rendererData.transformInfo.prevWorldMatrix.SetIdentity();
        node.rendererData.transformInfo.worldMatrix.SetIdentity();
        node.rendererData.transformInfo.worldMatrix.Get(0, 3) += moved;
        return index;
    }

    // The loop comes from the kMemTempJobAlloc label, and a test that calls this must hand it back
    // with Release and the same label. It keeps a pointer to the context, which therefore has to
    // outlive it.
    MotionVectorRenderLoop* MakeLoop(RenderLoopContext& context)
    {
        auto* loop = NewThreadSharedObject<MotionVectorRenderLoop>(kMemTempJobAlloc);
        loop->context = &context;
        loop->objects = context.opaque;
        return loop;
    }
};
} // namespace

TEST(MotionVectorChunks, AtLeast128RecordsAChunkAndOneChunkWithoutWorkersOrRecords)
{
    // 300 records over 4 workers would be 75 each, below the minimum of 128, so the ranges are
    // 128, 128 and a remainder of 44. 1000 records over 2 workers are above the minimum and split
    // into 501 and 499. Ranges are half-open, and zero records still yield one empty range.
    const struct
    {
        int records;
        int workers;
        std::vector<std::pair<int, int>> ranges;
    } cases[] = {
        {300, 4, {{0, 128}, {128, 256}, {256, 300}}},
        {300, 0, {{0, 300}}},
        {1000, 2, {{0, 501}, {501, 1000}}},
        {0, 4, {{0, 0}}},
    };
    for (const auto& c : cases)
    {
        dynamic_array<std::pair<int, int>> ranges(kMemTempAlloc);
        SplitMotionVectorChunks(c.records, c.workers, ranges);
        const std::vector<std::pair<int, int>> got(ranges.begin(), ranges.end());
        EXPECT_EQ(got, c.ranges)
            << c.records << " records, " << c.workers << " workers";
    }
}

TEST_F(MotionVectorTest, OnlyObjectsThatMovedReportTheirPositionsOrHaveTheirOwnPassGetRecords)
{
    Material* plain = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    Material* own = Material::CreateMaterial(Bake(kOwnMotionShader), 0);
    Material* fallback = Material::CreateMaterial(Bake(kMotionShader), 0);
    // The nodes differ in one respect at a time. The shifts 0.00002 and 0.000005 lie on either
    // side of the movement tolerance, and the node with flags 0 gets no record even though it
    // moved a full unit.
    AddMovingNode(*plain, kMotionVectorsBit, 0.0f);                       // static
    const int moved = AddMovingNode(*plain, kMotionVectorsBit, 0.00002f); // moved just enough
    AddMovingNode(*plain, kMotionVectorsBit, 0.000005f);                  // within the tolerance
    AddMovingNode(*plain, 0, 1.0f);                                       // renderer wants none
    // This node has not moved; the extra flag alone has to earn it a record.
    const int reporting = AddMovingNode(*plain, kMotionVectorsBit | kLastPositionData, 0.0f);
    const int ownPass = AddMovingNode(*own, kMotionVectorsBit, 0.0f);
    RenderLoopContext& context = MakeContext();
    MotionVectorRenderLoop* loop = MakeLoop(context);
    Matrix4x4f previous;
    // Scales of 2 and 3 tell the two view projections apart, so exchanging them on the way into a
    // record would fail the checks on element (0, 0).
    previous.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f nonJittered;
    nonJittered.SetScale(Vector3f(3, 3, 3));
    Shader* fallbackShader = fallback->GetShader();
    BuildMotionVectorRecords(*loop, *fallback->GetSharedMaterialData(), fallbackShader, 0, 0, previous, nonJittered);

    ASSERT_EQ(loop->records.size(), 3u);
    std::vector<int> nodes;
    for (const MotionVectorRecord& record : loop->records)
        nodes.push_back(int(loop->objects[std::size_t(record.renderObjectIndex)].nodeIndex));
    EXPECT_EQ(nodes, (std::vector<int>{moved, reporting, ownPass}));
    const MotionVectorRecord& first = loop->records[0];
    EXPECT_EQ(first.shader, fallbackShader);
    EXPECT_EQ(first.material, fallback->GetSharedMaterialData());
    EXPECT_EQ(first.passIndex, 0);
    EXPECT_EQ(first.previousViewProjection.Get(0, 0), 2.0f);
    EXPECT_EQ(first.nonJitteredViewProjection.Get(0, 0), 3.0f);
    EXPECT_TRUE(IsMatrixApproximatelyEqual(first.previousModel, Matrix4x4f::identity));
    // An object whose own shader has a motion vector pass draws with it.
    const MotionVectorRecord& third = loop->records[2];
    EXPECT_EQ(third.shader, own->GetShader());
    EXPECT_EQ(third.material, own->GetSharedMaterialData());
    EXPECT_EQ(third.passIndex, 1);
    loop->Release(kMemTempJobAlloc);
}

TEST_F(MotionVectorTest, RecordsSortBySortingKeyQueueAndDistanceAndTiesKeepObjectOrder)
{
    Material* plain = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    const int a = AddMovingNode(*plain, kMotionVectorsBit, 1.0f);
    const int b = AddMovingNode(*plain, kMotionVectorsBit, 1.0f);
    const int c = AddMovingNode(*plain, kMotionVectorsBit, 1.0f);
    const int d = AddMovingNode(*plain, kMotionVectorsBit, 1.0f);
    // Node a was added first, so finding it last in the final order shows that the sorting key
    // outranks the order of adding.
    m_Scene->renderNodes.m_Nodes[std::size_t(a)].rendererData.sortingKey = 5;
    RenderLoopContext& context = MakeContext();
    MotionVectorRenderLoop* loop = MakeLoop(context);
    Material* fallback = Material::CreateMaterial(Bake(kMotionShader), 0);
    BuildMotionVectorRecords(*loop, *fallback->GetSharedMaterialData(), fallback->GetShader(), 0, 0,
                             Matrix4x4f::identity, Matrix4x4f::identity);
    ASSERT_EQ(loop->records.size(), 4u);
    // d is nearer in the same top distance bits: the farther draws first.
    loop->objects[std::size_t(loop->records[3].renderObjectIndex)].distance = 24.0f;
    loop->objects[std::size_t(loop->records[1].renderObjectIndex)].distance = 25.0f;
    loop->objects[std::size_t(loop->records[2].renderObjectIndex)].distance = 25.0f;
    // A record holds only an index to its object, so the comparison also takes the loop to reach
    // the distances changed above. The sort must be stable: records that compare equal keep their
    // relative order, which an unstable sort could change from run to run of equal entries.
    std::stable_sort(loop->records.begin(), loop->records.end(),
                     [loop](const MotionVectorRecord& x, const MotionVectorRecord& y) {
                         return CompareMotionVectorRecords(*loop, x, y);
                     });
    std::vector<int> nodes;
    for (const MotionVectorRecord& record : loop->records)
        nodes.push_back(int(loop->objects[std::size_t(record.renderObjectIndex)].nodeIndex));
    EXPECT_EQ(nodes, (std::vector<int>{b, c, d, a}));
    loop->Release(kMemTempJobAlloc);
}

TEST_F(MotionVectorTest, TheStepFillsSlotFifteenAndDrawsEachMovedObjectAlone)
{
    ScopedTestScreen screen;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The reference above changes the global caps in place, so this copy is needed to put the old
    // values back at the end.
    const GraphicsCaps saved = caps;
    caps.hasRenderToTexture = true;
    caps.npotRT = 2;
    caps.maxRenderTextureSize = 4096;
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
    {
        caps.supportsRenderTextureFormat[format] = true;
        caps.renderTextureSampleMasks[0][format] = SampleCountBit(1);
    }
    // The step is given no shader by the test directly; the fallback comes from these settings, so
    // they must be installed before RenderMotionVectors runs.
    auto* settings = ProduceObject<GraphicsSettings>();
    settings->GetBuiltinShaderSettings(BuiltinShaderType::MotionVectors).m_Shader = Bake(kMotionShader);
    SetGlobalManager(ManagerContext::kGraphicsSettings, settings);
    Material* plain = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    const int a = AddMovingNode(*plain, kMotionVectorsBit, 1.0f);
    AddMovingNode(*plain, kMotionVectorsBit, 0.0f);
    const int b = AddMovingNode(*plain, kMotionVectorsBit, 1.0f);
    RenderLoopContext& context = MakeContext();

    // Depth alone (or motion alone) asks for nothing.
    m_Camera->SetDepthTextureMode(4);
    RenderMotionVectors(context);
    EXPECT_EQ(RenderLoop::GetBuiltinRenderTexture(*m_Loop, 15), nullptr);
    EXPECT_TRUE(m_Log.calls.empty());

    // 5 is 4 | 1, so both the motion bit and the depth bit are set, and the same call that did
    // nothing before now produces the texture.
    m_Camera->SetDepthTextureMode(5);
    RenderMotionVectors(context);
    RenderTexture* texture = RenderLoop::GetBuiltinRenderTexture(*m_Loop, 15);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetColorFormat(), 13);
    EXPECT_EQ(texture->GetDepthFormat(), 2);  // the back buffer's camera gets a depth of its own
    EXPECT_EQ(texture->GetDataWidth(), int(m_Camera->GetPixelRect().width));
    // Shaders find the texture by its global name, so that property has to refer to the same
    // texture as slot 15.
    const ShaderTextureRecord* global =
        GetGlobalShaderPassContext()->properties.FindTexture(ShaderPropertyID::Lookup("_CameraMotionVectorsTexture"));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->entry.texture, texture->GetTextureID());
    // Keeping one inner list per draw call checks the grouping as well as the nodes: {{a}, {b}}
    // means two calls, where a merged draw would give {{a, b}}. The unmoved node between them
    // appears in neither.
    std::vector<std::vector<int>> draws;
    for (const DrawLog::Call& call : m_Log.calls)
        draws.push_back(call.nodes);
    EXPECT_EQ(draws, (std::vector<std::vector<int>>{{a}, {b}}));

    RenderLoop::Cleanup(*m_Loop);
    SetGlobalManager(ManagerContext::kGraphicsSettings, nullptr);
    caps = saved;
}
