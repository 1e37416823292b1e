// Reflection probes: the choice of probes for a renderer on contexts built
// in code, and the manager's requests, queues, time slicing, bounces, pooled
// textures and context on a capturing device with the probe camera's renders
// counted.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/EffectsTestDevice.h"
#include "Runtime/Camera/Tests/LightEffectsTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// ---------------------------------------------------------------------------
// Selection

ReflectionProbesContext MakeContext(std::initializer_list<AABB> boxes, std::initializer_list<int> importances = {})
{
    ReflectionProbesContext context;
    ClearProbeBlend(context.defaultBlend);
    // The fallback blend gets texture 900 in both entries, a value no probe here uses, so a test
    // can tell the fallback from a chosen probe by texture alone. Its infinite extents make it a
    // box without limits.
    const float infinity = std::numeric_limits<float>::infinity();
    for (int e = 0; e < 2; ++e)
    {
        context.defaultBlend.entries[e].boxExtents = Vector3f(infinity, infinity, infinity);
        context.defaultBlend.entries[e].textureID = 900;
    }
    int i = 0;
    for (const AABB& box : boxes)
    {
        // cubeBoxes and cubeData are parallel arrays: the box and the data of one probe share an
        // index, so both must be pushed on each pass.
        context.cubeBoxes.push_back(box);
        CubeProbeData data;
        // The texture ID carries the position in the list: 100 is the first box passed in, 101 the
        // second.
        data.textureID = 100 + i;
        data.position = box.m_Center;
        // The importance list may be shorter than the box list; boxes past its end get importance
        // 1, so tests that leave it out compare probes of equal importance.
        data.importance = i < int(importances.size()) ? importances.begin()[i] : 1;
        context.cubeData.push_back(data);
        ++i;
    }
    return context;
}

AABB Box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    const Vector3f lo(minX, minY, minZ), hi(maxX, maxY, maxZ);
    // AABB takes a centre and half sizes. Box(0, 0, 0, 8, 1, 1) becomes centre (4, 0.5, 0.5) with
    // extents (4, 0.5, 0.5), a volume of 8.
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Runs one selection on a cleared blend, so nothing carries over between calls. An anchor of -1
// means no anchor probe; otherwise it is an index into the context's cube probes, and importance
// goes with it.
ReflectionProbeBlend Select(const ReflectionProbesContext& context, const AABB& bounds, int usage, int anchor = -1,
                            int importance = -1)
{
    ReflectionProbeBlend out;
    ClearProbeBlend(out);
    SelectReflectionProbes(context, bounds, anchor, importance, usage, out);
    return out;
}

TEST(ReflectionProbeSelection, DefaultBlendWithoutProbesOrOverlap)
{
    const AABB renderer = Box(0, 0, 0, 1, 1, 1);
    ReflectionProbeBlend out = Select(MakeContext({}), renderer, 1);
    EXPECT_EQ(out.entries[0].textureID, 900);
    EXPECT_EQ(out.entries[1].textureID, 900);
    EXPECT_EQ(out.blendFactor, 0.0f);
    // A probe that exists but does not touch the renderer (5 to 6 against 0 to 1) must give the
    // same result as having no probe.
    out = Select(MakeContext({Box(5, 5, 5, 6, 6, 6)}), renderer, 1);
    EXPECT_EQ(out.entries[0].textureID, 900);
}

TEST(ReflectionProbeSelection, OneProbeGivesOneOrTheOverlappedFraction)
{
    // The renderer's volume is 8; the probe covers half of it.
    const ReflectionProbesContext context = MakeContext({Box(-5, -5, -5, 0, 5, 5)});
    // The box ends at x = 0, so it shares x from -1 to 0 with the renderer: 1 * 2 * 2 = 4 of 8.
    // Usage 1 ignores that fraction and gives the single probe full weight, while usage 2 reports
    // 4 / 8 = 0.5 and leaves the rest to the default entry.
    const AABB renderer = Box(-1, -1, -1, 1, 1, 1);
    ReflectionProbeBlend out = Select(context, renderer, 1);
    EXPECT_EQ(out.entries[0].textureID, 100);
    EXPECT_EQ(out.entries[1].textureID, 900);
    EXPECT_EQ(out.blendFactor, 1.0f);
    out = Select(context, renderer, 2);
    EXPECT_FLOAT_EQ(out.blendFactor, 0.5f);
    // Simple usage and an anchor probe take the probe alone at 1.
    EXPECT_EQ(Select(context, renderer, 3).blendFactor, 1.0f);
    // The probe at 50 to 51 is nowhere near the renderer, so overlap alone would give texture 900.
    // Anchor index 0 picks it regardless.
    out = Select(MakeContext({Box(50, 50, 50, 51, 51, 51)}), renderer, 2, 0, 4);
    EXPECT_EQ(out.entries[0].textureID, 100);
    EXPECT_EQ(out.blendFactor, 1.0f);
}

TEST(ReflectionProbeSelection, TwoProbesOrderAndBlendByOverlapAndNesting)
{
    const AABB renderer = Box(0, 0, 0, 8, 1, 1); // volume 8
    // Equal importance, neither inside the other: overlaps 2 and 6.
    ReflectionProbeBlend out = Select(MakeContext({Box(-10, -1, -1, 2, 2, 2), Box(2, -1, -1, 20, 2, 2)}), renderer, 1);
    // With importance tied, the larger overlap leads: 6 beats 2, so the second box comes first,
    // with a factor of 6 / 8.
    EXPECT_EQ(out.entries[0].textureID, 101);
    EXPECT_EQ(out.entries[1].textureID, 100);
    EXPECT_FLOAT_EQ(out.blendFactor, 0.75f);
    // The second candidate's box inside the first's: 1 - w2 / V.
    out = Select(MakeContext({Box(-10, -10, -10, 10, 10, 10), Box(6, -1, -1, 7, 2, 2)}), renderer, 1);
    // The big box covers the whole renderer, 8 against 1, so it leads. The nested one takes 1 / 8
    // and leaves 0.875 to the first.
    EXPECT_EQ(out.entries[0].textureID, 100);
    EXPECT_FLOAT_EQ(out.blendFactor, 1.0f - 1.0f / 8.0f);
    // The first inside the second: w1 / V.
    out = Select(MakeContext({Box(1, -1, -1, 4, 2, 2), Box(-10, -10, -10, 10, 10, 10)}, {2, 1}), renderer, 1);
    // The importances {2, 1} are needed here: by overlap the small box (3) would come after the
    // big one (8). Leading and nested, it gets its own share, 3 / 8.
    EXPECT_EQ(out.entries[0].textureID, 100);
    EXPECT_FLOAT_EQ(out.blendFactor, 3.0f / 8.0f);
    // Higher importance wins whatever the overlap.
    out = Select(MakeContext({Box(-10, -10, -10, 10, 10, 10), Box(6, -1, -1, 7, 2, 2)}, {1, 3}), renderer, 1);
    // The same boxes as in the second case with the order turned round by importance: the small
    // box now leads although it covers just 1 of 8.
    EXPECT_EQ(out.entries[0].textureID, 101);
    EXPECT_FLOAT_EQ(out.blendFactor, 1.0f / 8.0f);
}

TEST(ReflectionProbeSelection, BoxProjectedBoxesGrowInTheBlendOnly)
{
    ReflectionProbesContext context = MakeContext({Box(0, 0, 0, 2, 2, 2)});
    context.cubeData[0].boxProjection = 1.0f;
    const ReflectionProbeBlend out = Select(context, Box(1, 1, 1, 3, 4, 2), 1);
    // The probe's box 0 to 2 is widened to take in the renderer, giving 0 to 3, 0 to 4 and 0 to 2
    // on the three axes, hence centre (1.5, 2, 1) and equal extents.
    EXPECT_EQ(out.entries[0].boxCenter, Vector3f(1.5f, 2.0f, 1.0f));
    EXPECT_EQ(out.entries[0].boxExtents, Vector3f(1.5f, 2.0f, 1.0f));
    // The context is shared by every renderer that selects from it, so the growth must stay in the
    // output and leave the stored box at extent 1.
    EXPECT_EQ(context.cubeBoxes[0].m_Extent, Vector3f(1, 1, 1));
}

// ---------------------------------------------------------------------------
// The manager

class ReflectionProbesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_World.Start(m_Device, TextureClasses::Engine);
        ShadedCameraWorld::UseErrorShader(
            ShadedCameraWorld::NewShader(TestShaderSource("Hidden/InternalErrorShader", TestPassSource())));
        // Saved before the edits below, which write straight into the global caps; TearDown puts
        // this copy back.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasCubeRenderTexture = true;
        caps.maxRenderTextureSize = 4096;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        // The global pass context may already exist. The flag records whether this fixture made
        // it, so that TearDown destroys only its own.
        if (GetGlobalShaderPassContext() == nullptr)
        {
            CreateGlobalShaderPassContext();
            m_MadeContext = true;
        }
        m_Quality = ProduceObject<QualitySettings>();
        m_Quality->Reset();
        // The manager reads the switch from the current quality level, so it is set on that level;
        // one test turns it off again.
        m_Quality->GetLevels()[std::size_t(m_Quality->GetCurrentIndex())].realtimeReflectionProbes = true;
        SetGlobalManager(ManagerContext::kQualitySettings, m_Quality);
        m_Settings = ProduceObject<RenderSettings>();
        SetGlobalManager(ManagerContext::kRenderSettings, m_Settings);
        m_World.WarmUpTime();
        // Each camera render start raises the counter. The probe camera renders one cube face at a
        // time, so a full cube counts as 6.
        GlobalCallbacks::Get().cameraRenderStarting.Register(&CountRender);
        s_Renders = 0;
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().cameraRenderStarting.Unregister(&CountRender);
        // The probes outlive TearDown, but the manager must drop its pointers to them while the
        // world still runs. A test may have reported its probe destroyed already, so this can be
        // the second report for one probe.
        for (ReflectionProbe* probe : m_Probes)
            Manager().ProbeDestroyed(*probe);
        for (int slot : {ManagerContext::kQualitySettings, ManagerContext::kRenderSettings})
            SetGlobalManager(slot, nullptr);
        if (m_MadeContext)
            DestroyGlobalShaderPassContext();
        m_World.Stop();
        GetGraphicsCaps() = m_SavedCaps;
    }
    static void CountRender(Camera&) { ++s_Renders; }
    static ReflectionProbes& Manager() { return *GetReflectionProbes(); }

    ReflectionProbe& AddRealtimeProbe(int resolution = 16)
    {
        // Held by unique_ptr so that the returned reference and the raw pointer in m_Probes stay
        // valid when the vector grows.
        m_Owned.push_back(std::make_unique<ReflectionProbe>());
        ReflectionProbe& probe = *m_Owned.back();
        probe.mode = kReflectionProbeRealtime;
        probe.resolution = resolution;
        probe.hdr = false;
        probe.name = "Probe";
        Manager().AddProbe(probe);
        m_Probes.push_back(&probe);
        return probe;
    }
    // One frame of the probe manager.
    bool Frame()
    {
        // Time moves on before the update, as in a real frame. Tests that call Update directly
        // leave the clock alone.
        m_World.Step(0.02);
        return Manager().Update();
    }

    // Declared before the world that is started on it, so it is destroyed after it.
    EffectsTestDevice m_Device;
    ShadedCameraWorld m_World;
    GraphicsCaps m_SavedCaps;
    bool m_MadeContext = false;
    QualitySettings* m_Quality = nullptr;
    RenderSettings* m_Settings = nullptr;
    std::vector<std::unique_ptr<ReflectionProbe>> m_Owned;
    std::vector<ReflectionProbe*> m_Probes;
    static inline int s_Renders = 0;
};

TEST_F(ReflectionProbesTest, IndividualFacesTakeEightFramesAndKeepTheFirstRenderId)
{
    ReflectionProbe& probe = AddRealtimeProbe();
    m_World.Step(0.02);
    const int first = RequestProbeUpdate(probe, kProbeTimeSlicingIndividualFaces, 0, false);
    // One command per face makes six, and two more follow that render nothing; Update runs one of
    // them per call.
    EXPECT_EQ(Manager().GetTimeSlicedCommandCount(), 8u);
    std::vector<int> rendersPerFrame;
    for (int frame = 0; frame < 8; ++frame)
    {
        // Reset on each pass so that the vector holds renders per frame, not a running total.
        s_Renders = 0;
        const bool finished = Manager().Update();
        rendersPerFrame.push_back(s_Renders);
        EXPECT_EQ(finished, frame == 7) << frame;
        if (frame == 0)
        {
            // A request made while the update is under way joins it: it returns the same ID and,
            // as the counts below show, queues no further faces.
            m_World.Step(0.02);
            EXPECT_EQ(RequestProbeUpdate(probe, kProbeTimeSlicingIndividualFaces, 0, false), first);
        }
    }
    EXPECT_EQ(rendersPerFrame, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_FALSE(probe.updatePending);
    EXPECT_TRUE(probe.realtimeTextureValid);
    EXPECT_EQ(GetProbeTextureID(probe), probe.realtimeTexture);
    // The working pair went back to the pool for the next probe of its kind.
    EXPECT_EQ(Manager().GetRenderDataPoolSize(), 1u);
    EXPECT_EQ(probe.renderData, nullptr);
    // With the update finished, a new request starts a new one under a new ID. All faces at once
    // needs three commands, since a single command renders the six faces.
    EXPECT_NE(RequestProbeUpdate(probe, kProbeTimeSlicingAllFacesAtOnce, 0, false), first);
    EXPECT_EQ(Manager().GetTimeSlicedCommandCount(), 3u);
}

TEST_F(ReflectionProbesTest, BouncesRenderAgainWithinOneFrame)
{
    ReflectionProbe& probe = AddRealtimeProbe();
    m_Settings->m_ReflectionBounces = 2;
    RequestProbeUpdate(probe, kProbeTimeSlicingNone, 0, false);
    EXPECT_EQ(Manager().GetImmediateCommandCount(), 1u);
    // A second request while one is queued adds nothing.
    RequestProbeUpdate(probe, kProbeTimeSlicingNone, 0, true);
    EXPECT_EQ(Manager().GetImmediateCommandCount(), 1u);
    Frame();
    // Two bounces of six faces each, all within one Update because no time slicing was asked for.
    EXPECT_EQ(s_Renders, 12);
    EXPECT_TRUE(probe.realtimeTextureValid);
    EXPECT_FALSE(probe.needsUpdate);
    EXPECT_EQ(Manager().GetImmediateCommandCount(), 0u);
}

TEST_F(ReflectionProbesTest, RealtimeProbesOffKeepsCommandsAndDisabledProbesWarn)
{
    ReflectionProbe& probe = AddRealtimeProbe();
    m_Quality->GetLevels()[std::size_t(m_Quality->GetCurrentIndex())].realtimeReflectionProbes = false;
    RequestProbeUpdate(probe, kProbeTimeSlicingAllFacesAtOnce, 0, false);
    // With realtime probes switched off, updates neither render nor consume commands: all three
    // are still queued after two frames.
    Frame();
    Frame();
    EXPECT_EQ(s_Renders, 0);
    EXPECT_EQ(Manager().GetTimeSlicedCommandCount(), 3u);
    m_Quality->GetLevels()[std::size_t(m_Quality->GetCurrentIndex())].realtimeReflectionProbes = true;
    Frame();
    // Switched on again, the first command renders all six faces in one frame and leaves two.
    EXPECT_EQ(s_Renders, 6);
    EXPECT_EQ(Manager().GetTimeSlicedCommandCount(), 2u);

    // Disabled: its queued commands still run; a new request warns.
    Manager().RemoveProbe(probe);
    {
        ScopedLogCapture log;
        const int id = probe.renderId;
        // The refused request hands back the ID the probe already had.
        EXPECT_EQ(RequestProbeUpdate(probe, kProbeTimeSlicingNone, 0, true), id);
        EXPECT_TRUE(log.Contains("Attempting to update a disabled Reflection Probe. Action will be ignored."));
    }
    Frame();
    EXPECT_EQ(Manager().GetTimeSlicedCommandCount(), 1u);
    // Destroyed: its commands go with it.
    Manager().ProbeDestroyed(probe);
    EXPECT_EQ(Manager().GetTimeSlicedCommandCount(), 0u);
    // One more frame after the destruction: the manager must run with nothing left that refers to
    // the probe.
    Frame();
}

TEST_F(ReflectionProbesTest, ResolutionsClampWithWarningsAndThePoolIsKeyed)
{
    const struct
    {
        int resolution;
        int size;
        const char* message;
    } cases[] = {
        {8, 16, "The minimum cubemap resolution is 16. The reflection probe 'Probe' will use this resolution instead"},
        {4096, 2048,
         "The maximum cubemap resolution is 2048. The reflection probe 'Probe' will use this resolution instead"},
        {64, 64, nullptr},
    };
    for (const auto& c : cases)
    {
        // A local probe that the manager never sees; the clamp works from its resolution and name
        // alone.
        ReflectionProbe probe;
        probe.resolution = c.resolution;
        probe.name = "Probe";
        // A fresh capture for each case, so that the silent case (64) is not judged by warnings
        // from the earlier ones.
        ScopedLogCapture log;
        EXPECT_EQ(ClampProbeResolution(probe), c.size);
        if (c.message != nullptr)
            EXPECT_TRUE(log.Contains(c.message)) << c.resolution;
        else
            EXPECT_TRUE(log.GetMessages().empty());
    }
    ReflectionProbe& a = AddRealtimeProbe(32);
    ReflectionProbe& b = AddRealtimeProbe(32);
    ReflectionProbe& c = AddRealtimeProbe(64);
    // Same resolution, but the first entry is still in use, so the second probe gets an entry of
    // its own.
    ProbeRenderData* first = Manager().GetOrCreateRenderData(a);
    ProbeRenderData* second = Manager().GetOrCreateRenderData(b);
    EXPECT_NE(first, second);
    // Marking an entry free is what makes it reusable: b now receives it even though it was made
    // for a. The 64 probe does not match and adds the third entry.
    first->free = true;
    EXPECT_EQ(Manager().GetOrCreateRenderData(b), first);
    EXPECT_NE(Manager().GetOrCreateRenderData(c), first);
    EXPECT_EQ(Manager().GetRenderDataPoolSize(), 3u);
    ASSERT_NE(first->textureA, nullptr);
    EXPECT_EQ(first->textureA->GetDataWidth(), 32);
    EXPECT_EQ(first->textureA->GetDimension(), kRTDimensionCube);
    EXPECT_EQ(first->textureA->GetHideFlags(), 61);
    // What a scene change does: the pool is emptied, its textures destroyed.
    const int textureID = first->textureA->GetInstanceID();
    Manager().ClearRenderDataPool(true);
    // Looked up by the ID taken before the clear, since the pointer no longer refers to a living
    // texture.
    EXPECT_EQ(FindObjectInIDMap(textureID), nullptr);
    EXPECT_EQ(Manager().GetRenderDataPoolSize(), 0u);
}

TEST_F(ReflectionProbesTest, ContextFollowsTheProbesAndAnchorsPickTheirProbe)
{
    ReflectionProbe& baked = AddRealtimeProbe();
    baked.mode = kReflectionProbeBaked;
    GameObject& holder = CreateGameObject("Holder", {"Transform"});
    holder.QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 0));
    baked.transform = holder.QueryComponent<Transform>();
    baked.importance = 5;
    ReflectionProbe& card = AddRealtimeProbe();
    // Card probes go into arrays of their own, with their own indices: that is why the baked probe
    // and the card both end up at index 0.
    card.type = kReflectionProbeCard;
    ReflectionProbe& bad = AddRealtimeProbe();
    {
        ScopedLogCapture log;
        // An unknown mode is reported when the context is rebuilt, not when it is assigned. The
        // mode is put back so that the next rebuild includes this probe as the second cube.
        bad.mode = 7;
        Manager().RebuildContext();
        EXPECT_TRUE(log.Contains("Unknown probe mode: 7"));
        bad.mode = kReflectionProbeRealtime;
    }
    Manager().RebuildContext();
    const ReflectionProbesContext& context = Manager().GetContext();
    ASSERT_EQ(context.cubeBoxes.size(), 2u);
    ASSERT_EQ(context.cardBoxes.size(), 1u);
    EXPECT_EQ(baked.contextIndex, 0);
    EXPECT_EQ(card.contextIndex, 0);
    EXPECT_EQ(bad.contextIndex, 1);
    // The probe has no offset set, so its box centre follows the holder's transform.
    EXPECT_EQ(context.cubeBoxes[0].m_Center, Vector3f(3, 0, 0));
    EXPECT_EQ(context.cubeData[0].importance, 5);
    // Missing textures show black.
    EXPECT_EQ(context.cubeData[0].textureID, std::int32_t(GetBlackCubeTextureID()));
    EXPECT_EQ(context.defaultBlend.entries[0].boxExtents.x, std::numeric_limits<float>::infinity());

    AABB out;
    // Started at 7, a value neither result should have, so a call that leaves them unwritten would
    // show.
    std::int16_t index = 7;
    std::int16_t importance = 7;
    const AABB bounds(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
    // The holder's transform is the one the baked probe uses, so the anchor resolves to that
    // probe's index and importance, and the renderer's bounds come back where they were.
    FindProbeAnchorBounds(&holder, bounds, out, index, importance);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(importance, 5);
    EXPECT_EQ(out.m_Center, bounds.m_Center);
    GameObject& plain = CreateGameObject("Plain", {"Transform"});
    plain.QueryComponent<Transform>()->SetPosition(Vector3f(9, 8, 7));
    // An anchor without a probe moves the bounds instead: the centre becomes the anchor's
    // position, the size stays, and -1 says that no probe was picked.
    FindProbeAnchorBounds(&plain, bounds, out, index, importance);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(out.m_Center, Vector3f(9, 8, 7));
    EXPECT_EQ(out.m_Extent, bounds.m_Extent);
    // Without an anchor the bounds pass through; out still holds the centre (9, 8, 7) from the
    // call before, so this also shows that it is rewritten.
    FindProbeAnchorBounds(nullptr, bounds, out, index, importance);
    EXPECT_EQ(out.m_Center, bounds.m_Center);
}
} // namespace
