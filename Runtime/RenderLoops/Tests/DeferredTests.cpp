// Deferred shading on the recording device: the light layer stencil table,
// the stencil value of an object, which objects go forward, how each light
// is drawn, and the loop with its fallbacks.

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/RenderLoops/Deferred/DeferredReflections.h"
#include "Runtime/RenderLoops/Deferred/DeferredRenderLoop.h"
#include "Runtime/RenderLoops/Deferred/PrePassRenderLoop.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Shaders/Tests/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace render_loop_tests;

namespace
{
// A single pass tagged DEFERRED is what qualifies an object for the G-buffer. The lighting shader
// below has two untagged passes, because a lighting shader with fewer than two is refused.
const std::string kDeferredShader = WhiteShaderSource("Test/Deferred", {"\"LightMode\" = \"DEFERRED\""});
const std::string kLightingShader = WhiteShaderSource("Test/Lighting", {"", ""});

// Layers must lie in 0 to 31, since shifting a 32-bit one further is undefined. LayerBits({3, 5})
// gives 8 + 32 = 40, and the complement of such a mask is the culling mask of a light that leaves
// those layers out.
std::uint32_t LayerBits(std::initializer_list<int> layers)
{
    std::uint32_t mask = 0;
    for (int layer : layers)
        mask |= 1u << layer;
    return mask;
}

// The fixture changes process-wide state, the graphics capabilities and the graphics settings
// manager, so whatever a test switches on must be covered by TearDown. The capabilities are saved
// and restored as a whole, which is why tests may set single fields of them without undoing it.
class DeferredTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        // The copy is taken after the base SetUp and before the first change, so it holds the
        // capabilities as the base fixture left them.
        m_Caps = GetGraphicsCaps();
        GetGraphicsCaps().hasDeferredShading = true;
        m_Settings = ProduceObject<GraphicsSettings>();
        SetGlobalManager(ManagerContext::kGraphicsSettings, m_Settings);
    }
    void TearDown() override
    {
        // This undoes SetUp in reverse: the manager pointer and the capabilities go back first,
        // and the base fixture then tears down with the state it had set up itself.
        SetGlobalManager(ManagerContext::kGraphicsSettings, nullptr);
        GetGraphicsCaps() = m_Caps;
        RenderLoopTest::TearDown();
    }

    // SetUp does not call this, so a test that needs real targets asks for it. Each format is
    // marked as supported with one sample in both sample mask tables. A test of the fallbacks
    // leaves this out and sets hasRenderToTexture to false.
    void AllowRenderTextures()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.npotRT = 2;
        caps.maxRenderTextureSize = 4096;
        for (int format = 0; format < kRenderTextureFormatCount; ++format)
        {
            caps.supportsRenderTextureFormat[format] = true;
            caps.renderTextureSampleMasks[0][format] = SampleCountBit(1);
            caps.renderTextureSampleMasks[1][format] = SampleCountBit(1);
        }
    }

    // The default lightmap index 0xFFFF stands for an object without a lightmap; a small index
    // such as 3 makes it a lightmapped one. The result is an index into the scene's nodes, the
    // same number the draw log and RenderObject::nodeIndex report, so tests compare them directly.
    int AddNode(Material& material, int layer = 0, std::uint16_t lightmapIndex = 0xFFFF)
    {
        const int index = AddSceneNode({&material});
        RenderNode& node = m_Scene->renderNodes.m_Nodes[std::size_t(index)];
        node.layer = layer;
        node.rendererData.lightmapIndex = lightmapIndex;
        return index;
    }

    // Builds just enough of a loop to call PrepareDeferredObjects without running the whole render
    // loop. The loop keeps pointers to the context and the forward list, so both must outlive it,
    // and the caller must release it with the same memory label it is allocated with here.
    DeferredRenderLoop* MakeLoop(RenderLoopContext& context, RenderObjectList& forward)
    {
        auto* loop = NewThreadSharedObject<DeferredRenderLoop>(kMemTempJobAlloc);
        loop->context = &context;
        loop->forwardList = &forward;
        loop->objects = context.opaque;
        loop->shadowDistance = 100.0f;
        // The draw order starts as the identity: three objects give 0, 1, 2.
        for (std::uint32_t i = 0; i < loop->objects.size(); ++i)
            loop->order.push_back(i);
        return loop;
    }

    // A light of the scene snapshot; the records are the test's.
    ActiveLight& AddLight(int type, int lightmapping, int bakedIndex)
    {
        // The ActiveLight added below keeps a pointer to this record. Both containers are deques
        // because emplace_back and push_back on a deque leave references to existing elements
        // valid; with a vector, growth would leave the earlier lights pointing at freed memory.
        SharedLightData& light = m_Lights.emplace_back();
        light.m_Type = type;
        light.m_Lightmapping = lightmapping;
        light.m_BakedIndex = bakedIndex;
        ActiveLight active;
        active.light = &light;
        // The type is held twice, in the shared record and in the active light, and both must
        // agree for the plan of the light to make sense.
        active.type = type;
        m_Active.push_back(active);
        return m_Active.back();
    }

    GraphicsCaps m_Caps;
    GraphicsSettings* m_Settings = nullptr;
    std::deque<SharedLightData> m_Lights;
    std::deque<ActiveLight> m_Active;
};
} // namespace

// The table hands out four stencil bits to excluded layers in ascending order, starting with bit
// 3, and stores -1 for a layer without a bit. The count still covers all five excluded layers, so
// it can be larger than the number of bits given out.
TEST(LightLayerStencil, OnlyTheLowestFourExcludedLayersGetBitsThreeToZero)
{
    LightLayerStencilTable table;
    BuildLightLayerStencilTable(table, LayerBits({3, 5, 8, 9, 20}));
    EXPECT_EQ(table.excludedCount, 5);
    EXPECT_EQ(table.stencilBits[3], 3);
    EXPECT_EQ(table.stencilBits[5], 2);
    EXPECT_EQ(table.stencilBits[8], 1);
    EXPECT_EQ(table.stencilBits[9], 0);
    // Layer 20 is the fifth excluded layer and finds no bit left, so the stencil cannot tell its
    // pixels apart. Layer 0 below has -1 for another reason: it is not excluded at all.
    EXPECT_EQ(table.stencilBits[20], -1);
    EXPECT_EQ(table.stencilBits[0], -1);
    // A light that leaves out layers 5 and 20 fails the pixels of layer 5.
    EXPECT_EQ(GetLightLayerStencilBits(~LayerBits({5, 20}), table), 1u << 2);
    EXPECT_EQ(GetLightLayerStencilBits(0xFFFFFFFFu, table), 0u);
    // A light that reaches no layer collects each bit in the table, 8 + 4 + 2 + 1 = 15. Layer 20
    // is left out too but adds nothing, just as it adds nothing to the 4 expected above for layers
    // 5 and 20.
    EXPECT_EQ(GetLightLayerStencilBits(0u, table), 15u);
}

// The value is a sum of independent bits: 128 on each deferred object, 64 on one without a
// lightmap, 32 when the second argument is false, and the low bits for an excluded layer. The
// light passes rely on these bits being separate, as they mask out the ones they do not test.
TEST_F(DeferredTest, TheStencilValueMarksBakedLightingShadowRangeAndTheLayerBit)
{
    Material* deferred = Material::CreateMaterial(Bake(kDeferredShader), 0);
    const int plain = AddNode(*deferred, 0);
    const int lightmapped = AddNode(*deferred, 0, 3);
    const int excluded = AddNode(*deferred, 5);
    LightLayerStencilTable table;
    // Layer 5 is the only excluded layer here, hence the lowest, and gets bit 3. That is the 8 in
    // the last expectation: 128 + 64 + 8 = 200.
    BuildLightLayerStencilTable(table, LayerBits({5}));
    const BakedLightingState baked;
    const auto& nodes = m_Scene->renderNodes.m_Nodes;
    EXPECT_EQ(GetGBufferStencilValue(nodes[std::size_t(plain)], true, baked, table), 128u + 64u);
    EXPECT_EQ(GetGBufferStencilValue(nodes[std::size_t(plain)], false, baked, table), 128u + 64u + 32u);
    EXPECT_EQ(GetGBufferStencilValue(nodes[std::size_t(lightmapped)], true, baked, table), 128u);
    EXPECT_EQ(GetGBufferStencilValue(nodes[std::size_t(excluded)], true, baked, table), 128u + 64u + 8u);
}

// Objects reach the forward list in two ways: their shader has no deferred pass, or they are
// lightmapped while the main light is mixed. The same three nodes are prepared under both
// settings, so the lightmapped one has to change sides while the other two keep theirs.
TEST_F(DeferredTest, ObjectsWithoutADeferredPassAndBakedOnesUnderAMixedMainLightGoForward)
{
    Material* deferred = Material::CreateMaterial(Bake(kDeferredShader), 0);
    Material* forwardOnly = Material::CreateMaterial(Bake(kTwoPassShader), 0);
    const int stays = AddNode(*deferred);
    const int noPass = AddNode(*forwardOnly);
    const int lightmapped = AddNode(*deferred, 0, 2);
    RenderLoopContext& context = MakeContext();
    for (const bool mixed : {true, false})
    {
        // The list is made anew for each setting, because PrepareDeferredObjects adds to it and
        // the expected lists are compared whole, order included.
        RenderObjectList forward(kMemTempJobAlloc);
        DeferredRenderLoop* loop = MakeLoop(context, forward);
        PrepareDeferredObjects(*loop, mixed, kDeferredRenderPath);
        std::vector<int> nodes;
        for (const RenderObject& object : forward)
            nodes.push_back(int(object.nodeIndex));
        const std::vector<int> expected = mixed ? std::vector<int>{noPass, lightmapped} : std::vector<int>{noPass};
        EXPECT_EQ(nodes, expected) << mixed;
        for (std::uint32_t i = 0; i < loop->objects.size(); ++i)
        {
            // The flag marks an object that has a deferred pass and still goes forward. The object
            // without such a pass is in the forward list as well, yet its flag must stay clear, so
            // the flag alone does not tell which objects were handed over.
            const bool drawnForward = (loop->objectFlags[i] & DeferredRenderLoop::kObjectDrawnForward) != 0;
            EXPECT_EQ(drawnForward, mixed && int(loop->objects[i].nodeIndex) == lightmapped);
        }
        EXPECT_NE(stays, noPass);
        // The loop points at the forward list of this iteration, so it is released before that
        // list goes out of scope.
        loop->Release(kMemTempJobAlloc);
    }
    // Which main light counts as mixed.
    ActiveLights lights;
    SharedLightData mixedLight;
    mixedLight.m_Lightmapping = 1;
    mixedLight.m_Type = 1;
    ActiveLight main;
    main.light = &mixedLight;
    lights.lights.push_back(main);
    // Being in the list of lights is not enough: until hasMainLight is set, the first light does
    // not count as the main one.
    EXPECT_FALSE(IsMainLightMixed(lights));
    lights.hasMainLight = true;
    EXPECT_TRUE(IsMainLightMixed(lights));
    // The list holds a copy of the ActiveLight, but that copy still points at this record, so
    // changing the type here is seen by the next call. The light stays mixed in its lightmapping
    // and is refused for its type alone.
    mixedLight.m_Type = 3;
    EXPECT_FALSE(IsMainLightMixed(lights));
}

// Each row gives a light and the plan expected for it. Of the unbaked point lights, one that
// crosses neither plane marks its volume first, one that crosses only the near plane is drawn from
// inside, and one that crosses both becomes a quad. The directional lights are quads although they
// cross no plane.
TEST_F(DeferredTest, EachLightGetsItsPassesStencilTestAndGeometry)
{
    LightLayerStencilTable table;
    // Layer 4 is the only excluded layer and so owns bit 3, value 8. Just the last row leaves that
    // layer out, which is why just that row has 8 in its read mask.
    BuildLightLayerStencilTable(table, LayerBits({4}));
    const struct
    {
        const char* name;
        int type;
        int lightmapping;
        int bakedIndex;
        bool nearPlane;
        bool farPlane;
        std::uint32_t cullingMask;
        int passes;
        // The test is for equality after both sides are masked. For the baked mixed light,
        // reference and mask are 192: an object without a lightmap stores 128 + 64 and passes,
        // while a lightmapped one stores 128 and fails, so it is not lit twice.
        std::uint32_t firstReference;
        // With the layer bit in the mask but not in the reference, pixels of the excluded layer
        // fail. An object in layer 4 stores 128 + 64 + 8 = 200, and 200 & 136 = 136 differs from
        // 128; one in another layer gives 192 & 136 = 128 and passes.
        std::uint32_t readMask;
        bool quad;
        bool mark;
        bool inside;
    } cases[] = {
        {"point inside the view", 2, 4, -1, false, false, ~0u, 1, 128, 128, false, true, false},
        {"point around the camera", 2, 4, -1, true, false, ~0u, 1, 128, 128, false, false, true},
        {"point crossing both planes", 2, 4, -1, true, true, ~0u, 1, 128, 128, true, false, false},
        {"directional", 1, 4, -1, false, false, ~0u, 1, 128, 128, true, false, false},
        {"baked mixed", 2, 1, 0, false, false, ~0u, 1, 192, 192, false, false, false},
        {"baked only", 0, 2, 0, false, false, ~0u, 2, 192, 128, false, false, false},
        {"leaving out layer 4", 1, 4, -1, false, false, ~(1u << 4), 1, 128, 128 | 8, true, false, false},
    };
    for (const auto& c : cases)
    {
        // The reference stays valid as further rows add their lights, and the culling mask is set
        // through the pointer to the shared record.
        ActiveLight& light = AddLight(c.type, c.lightmapping, c.bakedIndex);
        light.light->m_CullingMask = c.cullingMask;
        light.crossesNearPlane = c.nearPlane;
        light.crossesFarPlane = c.farPlane;
        const DeferredLightPlan plan = PlanDeferredLight(light, table);
        EXPECT_EQ(plan.passCount, c.passes) << c.name;
        EXPECT_EQ(plan.references[0], c.firstReference) << c.name;
        EXPECT_EQ(plan.readMask, c.readMask) << c.name;
        EXPECT_EQ(plan.asQuad, c.quad) << c.name;
        EXPECT_EQ(plan.markVolume, c.mark) << c.name;
        EXPECT_EQ(plan.cameraInsideVolume, c.inside) << c.name;
        // The state is built once per plan while the reference is asked for per pass, so a light
        // of two passes changes only its reference between them.
        const GfxStencilState state = MakeLightPassStencilState(plan);
        EXPECT_EQ(state.stencilFuncFront, 3) << c.name;  // equal
        if (c.passes == 2)
        {
            EXPECT_EQ(GetLightPassStencilReference(plan, 1), 128) << c.name;
        }
        if (c.mark)
        {
            // The lighting draw touches marked pixels only and clears them.
            EXPECT_EQ(state.readMask, 128 | 16) << c.name;
            EXPECT_EQ(state.writeMask, 16) << c.name;
            EXPECT_EQ(GetLightPassStencilReference(plan, 0), 128 | 16) << c.name;
        }
    }
    // The argument is the excluded layer bits of the light. Marking writes bit 16 alone, so it
    // cannot disturb the object bits that later lights still test.
    const GfxStencilState mark = MakeLightMarkStencilState(8);
    EXPECT_EQ(mark.writeMask, 16);
    EXPECT_EQ(mark.stencilFuncFront, 6);  // not equal: excluded layers stay unmarked
    // Inverting makes the mark depend on how often the volume's faces fail the depth test. With
    // both sides of a closed volume drawn, a surface inside it fails once, against the far side,
    // and ends marked; a surface in front of the volume fails twice and ends unmarked; one behind
    // it never fails.
    EXPECT_EQ(mark.stencilZFailOpFront, 5); // invert
    // Without layer bits there is nothing to compare with, so the marking draw uses another
    // compare function than not equal.
    EXPECT_EQ(MakeLightMarkStencilState(0).stencilFuncFront, 8);
}

// A missing or refused lighting shader differs from missing targets: the loop returns without
// handing its objects to the forward list. A caller cannot take an empty list as a sign that the
// objects were drawn.
TEST_F(DeferredTest, WithoutALightingShaderTheLoopDoesNothing)
{
    Material* deferred = Material::CreateMaterial(Bake(kDeferredShader), 0);
    AddNode(*deferred);
    RenderLoopContext& context = MakeContext();
    RenderObjectList forward(kMemTempJobAlloc);
    CullResults cullResults;
    DeferredLoopOutputs outputs;
    DoDeferredRenderLoop(context, context.opaque, forward, cullResults, outputs);
    EXPECT_TRUE(forward.empty());
    EXPECT_EQ(outputs.depthSource, nullptr);
    EXPECT_FALSE(outputs.depthTextureMade);
    EXPECT_TRUE(m_Log.calls.empty());

    // A lighting shader of one pass is refused with an error.
    ScopedLogCapture log;
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader =
        Bake(WhiteShaderSource("Test/OnePass"));
    DoDeferredRenderLoop(context, context.opaque, forward, cullResults, outputs);
    EXPECT_TRUE(log.Contains("This custom render path shader needs to have at least 2 passes."));
    EXPECT_TRUE(forward.empty());
}

TEST_F(DeferredTest, TheGBufferDrawsDeferredObjectsAndHandsTheOthersToTheForwardLoop)
{
    // The loop needs a screen to size its targets and render textures it may create; without these
    // two lines it would take the fallback in which each object goes forward.
    ScopedTestScreen screen;
    AllowRenderTextures();
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader = Bake(kLightingShader);
    Material* deferred = Material::CreateMaterial(Bake(kDeferredShader), 0);
    Material* forwardOnly = Material::CreateMaterial(Bake(WhiteShaderSource("Test/Forward")), 0);
    const int a = AddNode(*deferred);
    const int forwardNode = AddNode(*forwardOnly);
    const int b = AddNode(*deferred);
    RenderLoopContext& context = MakeContext();
    RenderObjectList forward(kMemTempJobAlloc);
    CullResults cullResults;
    DeferredLoopOutputs outputs;
    DoDeferredRenderLoop(context, context.opaque, forward, cullResults, outputs);

    // This is an ASSERT because the next line reads the first element, which an empty list does
    // not have.
    ASSERT_EQ(forward.size(), 1u);
    EXPECT_EQ(int(forward[0].nodeIndex), forwardNode);
    std::vector<int> drawn;
    for (const DrawLog::Call& call : m_Log.calls)
        drawn.insert(drawn.end(), call.nodes.begin(), call.nodes.end());
    // Only the set of drawn nodes matters here, so sorting removes any dependence on the order or
    // the batching of the draws.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<int>{a, b}));
    // Slots 10 to 13 hold the G-buffer targets, and the first of them is also what the loop
    // reports as its depth source.
    for (int slot = 10; slot < 14; ++slot)
        EXPECT_NE(RenderLoop::GetBuiltinRenderTexture(*m_Loop, slot), nullptr) << slot;
    EXPECT_EQ(outputs.depthSource, RenderLoop::GetBuiltinRenderTexture(*m_Loop, 10));
    // The targets outlive the call that made them, since the checks above read them afterwards.
    // They have to be given back before the fixture restores the capabilities.
    RenderLoop::Cleanup(*m_Loop);
}

TEST_F(DeferredTest, WhenThePoolGivesNoGBufferEveryObjectGoesForward)
{
    // The lighting shader is set on purpose: without it the loop would return early with an empty
    // forward list, and the fallback for missing targets would not be reached.
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader = Bake(kLightingShader);
    GetGraphicsCaps().hasRenderToTexture = false;
    Material* deferred = Material::CreateMaterial(Bake(kDeferredShader), 0);
    AddNode(*deferred);
    AddNode(*deferred);
    RenderLoopContext& context = MakeContext();
    RenderObjectList forward(kMemTempJobAlloc);
    CullResults cullResults;
    DeferredLoopOutputs outputs;
    // The fallback is logged once per text in a process.
    ClearLogOnceMessages();
    ScopedLogCapture log;
    DoDeferredRenderLoop(context, context.opaque, forward, cullResults, outputs);
    EXPECT_EQ(forward.size(), 2u);
    EXPECT_TRUE(m_Log.calls.empty());
    EXPECT_EQ(outputs.depthSource, nullptr);
    EXPECT_TRUE(log.Contains("G-buffer"));
}

// The arguments are the object count, the largest number of chunks and the list to fill. Ranges
// are half open, so the end of one is the start of the next.
TEST(GBufferChunks, AtLeast128ObjectsAChunk)
{
    dynamic_array<std::pair<int, int>> ranges(kMemTempAlloc);
    // Eight chunks are allowed, but 127 objects do not fill even one of 128, so they stay
    // together.
    SplitGBufferChunks(127, 8, ranges);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(0, 127));
    SplitGBufferChunks(1000, 4, ranges);
    ASSERT_EQ(ranges.size(), 4u);
    // Here the minimum is no limit, as 1000 objects could fill seven chunks. Each chunk takes 1000
    // / 4 + 1 = 251, so the last starts at 3 * 251 = 753 and holds the remaining 247. Four ranges
    // rather than five also show that the call replaces what the list held before.
    EXPECT_EQ(ranges[3], std::make_pair(753, 1000));
}

namespace
{
// An object needs both tags to be drawn by the pre-pass loop's two passes; the order of the tags
// here is the order in which the loop runs them.
const std::string kPrePassShader =
    WhiteShaderSource("Test/PrePass", {"\"LightMode\" = \"PREPASSBASE\"", "\"LightMode\" = \"PREPASSFINAL\""});
} // namespace

// Unlike the G-buffer test, the draws are compared unsorted, so the sequence itself is checked:
// the one pre-pass node appears once for each pass and the forward node not at all.
TEST_F(DeferredTest, ThePrePassDrawsItsObjectsTwiceAndTheOthersGoForward)
{
    ScopedTestScreen screen;
    AllowRenderTextures();
    // The pre-pass loop has a capability of its own beside hasDeferredShading, which the fixture
    // already sets, and takes its lighting shader from the LegacyDeferred entry rather than the
    // Deferred one.
    GetGraphicsCaps().hasPrePassRenderLoop = true;
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::LegacyDeferred).m_Shader = Bake(kLightingShader);
    Material* prePass = Material::CreateMaterial(Bake(kPrePassShader), 0);
    Material* forwardOnly = Material::CreateMaterial(Bake(WhiteShaderSource("Test/Forward")), 0);
    const int drawn = AddNode(*prePass);
    const int forwardNode = AddNode(*forwardOnly);
    RenderLoopContext& context = MakeContext();
    RenderObjectList forward(kMemTempAlloc);
    CullResults cullResults;
    DeferredLoopOutputs outputs;
    DoPrePassRenderLoop(context, context.opaque, forward, cullResults, outputs);

    ASSERT_EQ(forward.size(), 1u);
    EXPECT_EQ(int(forward[0].nodeIndex), forwardNode);
    std::vector<int> nodes;
    for (const DrawLog::Call& call : m_Log.calls)
        nodes.insert(nodes.end(), call.nodes.begin(), call.nodes.end());
    // The base pass, then the final pass.
    EXPECT_EQ(nodes, (std::vector<int>{drawn, drawn}));
    EXPECT_EQ(outputs.depthSource, RenderLoop::GetBuiltinRenderTexture(*m_Loop, 7));
    // Without lights the final pass reads the fake light buffer.
    RenderTexture* lightBuffer = RenderLoop::GetBuiltinRenderTexture(*m_Loop, 8);
    ASSERT_NE(lightBuffer, nullptr);
    EXPECT_EQ(lightBuffer->GetDataWidth(), kFakeLightBufferSize);
    EXPECT_EQ(lightBuffer->GetName(), std::string("Fake Light Buffer"));
    // The slot alone does not prove that the shader sees the texture, so the global property is
    // checked too: it must name the same texture ID as slot 8.
    const ShaderTextureRecord* read =
        GetGlobalShaderPassContext()->properties.FindTexture(ShaderPropertyID::Lookup("_LightBuffer"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->entry.texture, lightBuffer->GetTextureID());
    RenderLoop::Cleanup(*m_Loop);
}

// Records the opaque order finds equal draw the node with the larger
// renderer sort key first, in both passes.
TEST_F(DeferredTest, ThePrePassBreaksOpaqueTiesByTheLargerRendererKey)
{
    ScopedTestScreen screen;
    AllowRenderTextures();
    GetGraphicsCaps().hasPrePassRenderLoop = true;
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::LegacyDeferred).m_Shader = Bake(kLightingShader);
    Material* prePass = Material::CreateMaterial(Bake(kPrePassShader), 0);
    // The node with the smaller key is added first, so drawing in the order of adding would give
    // low, high and fail the test.
    const int low = AddNode(*prePass);
    const int high = AddNode(*prePass);
    m_Scene->renderNodes.GetNode(low).sortTieBreak = 3;
    m_Scene->renderNodes.GetNode(high).sortTieBreak = 9;
    RenderLoopContext& context = MakeContext();
    RenderObjectSortState state;
    state.queue = context.nodeQueue;
    ASSERT_EQ(context.opaque.size(), 2u);
    const RenderObject& a = context.opaque[0];
    const RenderObject& b = context.opaque[1];
    // This is the precondition of the test: neither object comes before the other in the plain
    // opaque order. Otherwise the expected order could come from another criterion than the
    // renderer key.
    ASSERT_FALSE(CompareRenderObjectsOpaque(state, a, b) || CompareRenderObjectsOpaque(state, b, a));
    // Exactly one direction may be true. If both comparisons gave the same answer, the records
    // would be either still tied or ordered inconsistently, which std::sort does not allow.
    EXPECT_NE(ComparePrePassRenderObjects(state, a, b), ComparePrePassRenderObjects(state, b, a));

    RenderObjectList forward(kMemTempAlloc);
    CullResults cullResults;
    DeferredLoopOutputs outputs;
    DoPrePassRenderLoop(context, context.opaque, forward, cullResults, outputs);
    std::vector<int> nodes;
    for (const DrawLog::Call& call : m_Log.calls)
        nodes.insert(nodes.end(), call.nodes.begin(), call.nodes.end());
    EXPECT_EQ(nodes, (std::vector<int>{high, low, high, low}));
    RenderLoop::Cleanup(*m_Loop);
}

// Where the depth passes that follow find the pre-pass scene depth: on
// OpenGL ES 2 a depth texture the pre-pass objects draw once more ("Deferred
// BasePassDepth", slot 6), on OpenGL ES 3 the copy of the scene depth
// ("Deferred Depth", slot 5), elsewhere the normals target.
TEST_F(DeferredTest, ThePrePassDepthSourceFollowsTheRenderer)
{
    ScopedTestScreen screen;
    AllowRenderTextures();
    GetGraphicsCaps().hasPrePassRenderLoop = true;
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::LegacyDeferred).m_Shader = Bake(kLightingShader);
    Material* prePass = Material::CreateMaterial(Bake(kPrePassShader), 0);
    const int drawn = AddNode(*prePass);
    GfxDevice& device = *GetGfxDevice();
    // The device is shared beyond this test, so its renderer is kept here and set back after the
    // last case.
    const int savedRenderer = device.GetRenderer();
    struct Case
    {
        int renderer;
        int slot;
        const char* name;
        bool made;
        // This count is compared only in the case without a renderer, where 2 stands for the base
        // pass and the final pass. The zeros in the other rows are not read.
        int draws;
    } cases[] = {{kGfxRendererNone, 7, "Deferred NormalsSpec", false, 2},
                 {kGfxRendererOpenGLES20, 6, "Deferred BasePassDepth", true, 0},
                 {kGfxRendererOpenGLES3x, 5, "Deferred Depth", true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The renderer is switched before the context is made, so the whole run of a case sees one
        // renderer.
        device.SetRenderer(c.renderer);
        m_Log.calls.clear();
        RenderLoopContext& context = MakeContext();
        RenderObjectList forward(kMemTempAlloc);
        CullResults cullResults;
        DeferredLoopOutputs outputs;
        DoPrePassRenderLoop(context, context.opaque, forward, cullResults, outputs);
        std::vector<int> nodes;
        for (const DrawLog::Call& call : m_Log.calls)
            nodes.insert(nodes.end(), call.nodes.begin(), call.nodes.end());
        // Programs of the recording device's shaders apply only while it
        // names no renderer.
        if (c.renderer == kGfxRendererNone)
        {
            // The parentheses matter: they build a vector of c.draws copies of the node, here two,
            // whereas braces would list the two numbers as elements.
            EXPECT_EQ(nodes, std::vector<int>(std::size_t(c.draws), drawn));
        }
        RenderTexture* source = RenderLoop::GetBuiltinRenderTexture(*m_Loop, c.slot);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(outputs.depthSource, source);
        EXPECT_EQ(source->GetName(), std::string(c.name));
        EXPECT_EQ(outputs.depthTextureMade, c.made);
        // Cleaning up within the loop keeps a target made for one renderer from being found in its
        // slot by the next case.
        RenderLoop::Cleanup(*m_Loop);
    }
    device.SetRenderer(savedRenderer);
}

// No lighting shader is set here either, and still the object must reach the forward list. In this
// loop the lack of a normals target therefore leads to the fallback even without a shader, so
// nothing vanishes from the picture.
TEST_F(DeferredTest, WithoutANormalsTargetThePrePassSendsEverythingForward)
{
    GetGraphicsCaps().hasRenderToTexture = false;
    GetGraphicsCaps().hasPrePassRenderLoop = true;
    Material* prePass = Material::CreateMaterial(Bake(kPrePassShader), 0);
    AddNode(*prePass);
    RenderLoopContext& context = MakeContext();
    RenderObjectList forward(kMemTempAlloc);
    CullResults cullResults;
    DeferredLoopOutputs outputs;
    ScopedLogCapture log;
    DoPrePassRenderLoop(context, context.opaque, forward, cullResults, outputs);
    EXPECT_EQ(forward.size(), 1u);
    EXPECT_TRUE(m_Log.calls.empty());
    EXPECT_TRUE(log.Contains("normals render texture"));
}

// Importance decides first, in ascending order, and size in descending order only breaks ties. The
// comparison must also accept a null entry, which ends up ahead of the more important probe.
TEST(DeferredReflections, ProbesDrawLeastImportantThenLargestFirst)
{
    ReflectionProbe small;
    small.boxSize = Vector3f(2, 2, 2);
    ReflectionProbe large;
    large.boxSize = Vector3f(-8, 8, 8);  // half sizes count without their sign
    ReflectionProbe important;
    important.importance = 2;
    // The largest box of all belongs to the most important probe, which still comes last; a
    // comparison by size first would put it at the front.
    important.boxSize = Vector3f(50, 50, 50);
    std::vector<const ReflectionProbe*> probes = {&important, &small, nullptr, &large};
    std::stable_sort(probes.begin(), probes.end(), [](const ReflectionProbe* a, const ReflectionProbe* b) {
        return CompareReflectionProbesForDeferred(a, b);
    });
    EXPECT_EQ(probes, (std::vector<const ReflectionProbe*>{&large, &small, nullptr, &important}));
}

// The camera stands at the origin looking along z, with the near plane at 0.3 and the far plane at
// 100. The box grown by the blend distance is what counts: size 10 at z 95 ends at 100, and the
// blend of 1 carries it to 101, past the far plane, so it is no longer marked.
TEST(DeferredReflections, AProbeIsAQuadAMarkedBoxOrABoxSeenFromInside)
{
    const struct
    {
        const char* name;
        float z;
        float size;
        float blend;
        // At most one of the three holds. A box that reaches past both planes is reported as
        // covering only, with crossesNear left false, and one past the far plane alone has none of
        // them.
        bool covering, marked, crossesNear;
    } cases[] = {
        {"inside the view", 50.0f, 10.0f, 1.0f, false, true, false},
        {"around the camera", 0.0f, 10.0f, 1.0f, false, false, true},
        {"around the camera past the far plane", 0.0f, 400.0f, 1.0f, true, false, false},
        {"past the far plane only", 95.0f, 10.0f, 1.0f, false, false, false},
    };
    for (const auto& c : cases)
    {
        ReflectionProbe probe;
        probe.boxOffset = Vector3f(0.0f, 0.0f, c.z);
        probe.boxSize = Vector3f(c.size, c.size, c.size);
        probe.blendDistance = c.blend;
        const DeferredProbeDraw draw =
            PlanDeferredProbe(probe, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 0.3f, 100.0f);
        EXPECT_EQ(draw.covering, c.covering) << c.name;
        EXPECT_EQ(draw.marked, c.marked) << c.name;
        EXPECT_EQ(draw.crossesNear, c.crossesNear) << c.name;
        // The cube covers the box grown by the blend distance.
        EXPECT_FLOAT_EQ(draw.box.Get(0, 0), c.size + 2.0f * c.blend) << c.name;
        EXPECT_FLOAT_EQ(draw.box.Get(2, 3), c.z) << c.name;
        // The bounds leave the blend distance out, unlike the cube: in the first row the cube is
        // 10 + 2 * 1 = 12 wide, while the bounds run from 45 to 55 in z.
        EXPECT_FLOAT_EQ(draw.boxMin.z, c.z - c.size * 0.5f) << c.name;
        EXPECT_FLOAT_EQ(draw.boxMax.x, c.size * 0.5f) << c.name;
    }
    ReflectionProbe sharp;
    sharp.blendDistance = 0.0f;
    // A blend distance of zero is raised to 0.001 in the w component, so what reads it never gets
    // zero.
    EXPECT_FLOAT_EQ(PlanDeferredProbe(sharp, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 0.3f, 100.0f).blendPosition.w,
                    0.001f);
}

TEST_F(DeferredTest, DeferredReflectionsFillSlotFourteenAndFeedTheComposite)
{
    ScopedTestScreen screen;
    AllowRenderTextures();
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader = Bake(kLightingShader);
    // The reflections have a shader setting of their own, given two passes here. The lighting
    // shader is needed as well, since the deferred loop returns early without it.
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::DeferredReflections).m_Shader =
        Bake(WhiteShaderSource("Test/Reflections", {"", ""}));
    Material* deferred = Material::CreateMaterial(Bake(kDeferredShader), 0);
    AddNode(*deferred);
    RenderLoopContext& context = MakeContext();
    RenderObjectList forward(kMemTempJobAlloc);
    CullResults cullResults;
    DeferredLoopOutputs outputs;
    DoDeferredRenderLoop(context, context.opaque, forward, cullResults, outputs);
    RenderTexture* reflections = RenderLoop::GetBuiltinRenderTexture(*m_Loop, 14);
    ASSERT_NE(reflections, nullptr);
    EXPECT_EQ(reflections->GetColorFormat(), 8);
    EXPECT_EQ(reflections->GetName(), std::string("Deferred Reflections"));
    // Filling the slot is only half of the job; the composite reads the texture through this
    // global property, so both must name the same texture.
    const ShaderTextureRecord* composite =
        GetGlobalShaderPassContext()->properties.FindTexture(ShaderPropertyID::Lookup("_CameraReflectionsTexture"));
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->entry.texture, reflections->GetTextureID());
    RenderLoop::Cleanup(*m_Loop);
}

TEST_F(DeferredTest, DepthNormalsAreCombinedOnlyWithTheirShader)
{
    ScopedTestScreen screen;
    AllowRenderTextures();
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader = Bake(kLightingShader);
    Material* deferred = Material::CreateMaterial(Bake(kDeferredShader), 0);
    AddNode(*deferred);
    m_Camera->SetDepthTextureMode(2);
    RenderLoopContext& context = MakeContext();
    CullResults cullResults;
    // The run without the shader has to come first: the shader stays in the mapper once added, and
    // the slots are not cleaned between the runs.
    for (const bool withShader : {false, true})
    {
        if (withShader)
        {
            m_Mapper->AddShader(Bake(WhiteShaderSource("Hidden/Internal-CombineDepthNormals")),
                                "Hidden/Internal-CombineDepthNormals");
            SetGlobalManager(ManagerContext::kScriptMapper, m_Mapper);
        }
        RenderObjectList forward(kMemTempJobAlloc);
        DeferredLoopOutputs outputs;
        DoDeferredRenderLoop(context, context.opaque, forward, cullResults, outputs);
        RenderTexture* slot = RenderLoop::GetBuiltinRenderTexture(*m_Loop, 4);
        // This covers both runs: the output is null together with the slot when the shader is
        // missing, and is the slot's texture when it is there.
        EXPECT_EQ(outputs.depthNormals, slot) << withShader;
        EXPECT_EQ(slot != nullptr, withShader);
        if (slot != nullptr)
        {
            EXPECT_EQ(slot->GetName(), std::string("Camera DepthNormals"));
        }
    }
    // The mapper was installed as a global manager by this test, and the fixture's TearDown resets
    // only the graphics settings, so it is taken out here.
    SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
    RenderLoop::Cleanup(*m_Loop);
}

namespace
{
// The draw functions are template arguments and so cannot carry captured state, which is why they
// write to a variable of the file. Each run clears it first.
std::vector<float> s_DepthBiasAtDraw;
void RecordDepthBiasSingle(RenderNodeQueue&, int, ShaderPassContext&, int)
{
    s_DepthBiasAtDraw.push_back(GetGfxDevice()->GetState().globalDepthBias);
}
// A node may be drawn singly or as part of a batch, so both functions record. The bias must be
// read during the draw, because the loop takes it back before it returns.
void RecordDepthBiasBatch(RenderNodeQueue&, const RenderNodeBatchItem*, int, bool, ShaderPassContext&)
{
    s_DepthBiasAtDraw.push_back(GetGfxDevice()->GetState().globalDepthBias);
}
} // namespace

// A device that asks for it draws forward depth with a depth bias of 1,
// which is gone again afterwards.
TEST_F(DeferredTest, ForwardDepthTakesTheDepthBiasTheCapabilitiesAskFor)
{
    ScopedTestScreen screen;
    AllowRenderTextures();
    GetGraphicsCaps().hasNativeDepthTexture = true;
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader = Bake(kLightingShader);
    // The shader has no deferred pass, so its object goes forward, and its ShadowCaster pass is
    // what lets the object be drawn into the depth texture.
    Material* caster = Material::CreateMaterial(
        Bake(WhiteShaderSource("Test/ForwardCaster", {"", "\"LightMode\" = \"ShadowCaster\""})), 0);
    const int forwardNode = AddNode(*caster);
    // Replacing the draw function sends this node's draws to the recorders above instead of to the
    // usual draw log.
    m_Scene->renderNodes.GetNode(forwardNode).draw = &kRenderNodeDraw<&RecordDepthBiasSingle, &RecordDepthBiasBatch>;
    m_Camera->SetDepthTextureMode(1);
    CullResults cullResults;
    for (const bool bias : {false, true})
    {
        GetGraphicsCaps().needsForwardDepthBias = bias;
        s_DepthBiasAtDraw.clear();
        RenderLoopContext& context = MakeContext();
        RenderObjectList forward(kMemTempJobAlloc);
        DeferredLoopOutputs outputs;
        DoDeferredRenderLoop(context, context.opaque, forward, cullResults, outputs);
        // The braces make a vector of one element, so the test also demands that the object is
        // drawn into depth exactly once.
        EXPECT_EQ(s_DepthBiasAtDraw, std::vector<float>{bias ? 1.0f : 0.0f}) << bias;
        EXPECT_EQ(GetGfxDevice()->GetState().globalDepthBias, 0.0f);
        RenderLoop::Cleanup(*m_Loop);
    }
}

// With mode 0 only the deferred object is drawn by this loop; with mode 1 the forward object
// follows it into depth. It stays in the forward list for its shading, as this draw leaves only
// depth.
TEST_F(DeferredTest, ForwardObjectsLeaveTheirDepthWhenTheCameraAsksForADepthTexture)
{
    ScopedTestScreen screen;
    AllowRenderTextures();
    GetGraphicsCaps().hasNativeDepthTexture = true;
    m_Settings->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader = Bake(kLightingShader);
    Material* deferred = Material::CreateMaterial(Bake(kDeferredShader), 0);
    Material* caster = Material::CreateMaterial(
        Bake(WhiteShaderSource("Test/ForwardCaster", {"", "\"LightMode\" = \"ShadowCaster\""})), 0);
    const int deferredNode = AddNode(*deferred);
    const int forwardNode = AddNode(*caster);
    RenderLoopContext& context = MakeContext();
    CullResults cullResults;
    for (const int mode : {0, 1})
    {
        // The context was made before the loop, so the render loop has to read the mode from the
        // camera each time it runs.
        m_Camera->SetDepthTextureMode(mode);
        m_Log.calls.clear();
        RenderObjectList forward(kMemTempJobAlloc);
        DeferredLoopOutputs outputs;
        DoDeferredRenderLoop(context, context.opaque, forward, cullResults, outputs);
        std::vector<int> drawn;
        for (const DrawLog::Call& call : m_Log.calls)
            drawn.insert(drawn.end(), call.nodes.begin(), call.nodes.end());
        // The draws are not sorted, so the order is part of the check: the deferred objects come
        // first and the forward depth after them.
        const std::vector<int> expected =
            mode == 1 ? std::vector<int>{deferredNode, forwardNode} : std::vector<int>{deferredNode};
        EXPECT_EQ(drawn, expected) << mode;
    }
    RenderLoop::Cleanup(*m_Loop);
}
