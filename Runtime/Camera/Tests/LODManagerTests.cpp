// Level-of-detail selection: the table of selection rules, the fade each
// renderer gets, an animated cross-fade on a stepped clock, reuse and expiry
// of a camera's data, membership, and the hooks in culling, node extraction,
// camera destruction and the quality settings.

#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LODManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/LightEffectsTestSupport.h"
#include "Runtime/Camera/Tests/RendererTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t kNoFade = 0;
// A renderer type without extractors of its own: extraction flattens it on
// the main thread.
constexpr int kPlainRendererType = 2;

// A fade setting is a 32-bit slot that holds either a mode constant or the bits of a float band
// width. The bit cast keeps the width exact, where a numeric conversion would turn 2.0 into the
// integer 2.
std::uint32_t Band(float width)
{
    return std::bit_cast<std::uint32_t>(width);
}

// Levels with the given switch sizes and fade settings, culled at cullSize.
LODGroupRecord Group(std::initializer_list<float> switchSizes, std::initializer_list<std::uint32_t> fades,
                     float cullSize)
{
    // Zeroed first, so the level count starts at 0, no level is forced and levels without a listed
    // fade setting keep kNoFade.
    LODGroupRecord group{};
    group.cullSize = cullSize;
    for (float size : switchSizes)
        group.switchSizes[group.levelCount++] = size;
    int level = 0;
    for (std::uint32_t fade : fades)
        group.fadeSettings[level++] = fade;
    return group;
}

class LODTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenManagerCreator([]() -> ScreenManager* { return new FixedScreen<64, 64>(); });
        CreateScreenManager();
        StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine);
        SetGfxDevice(&m_Device);
        // Culling runs its jobs on the global queue.
        CreateJobQueue(1);
        m_Clock.Install();
        // Drops any manager left from before, so each test starts with record 0 alone, which
        // stands for no group. The first group a test adds therefore gets index 1.
        CleanupLODManager();
    }
    // Renderers leave the scene first, while the fixture still owns them, because the scene was
    // given bare pointers. The object model stops before the LOD manager is cleaned up, since
    // destroying a camera removes its data from that manager. Playing is set back to true because
    // the quality test ends with it false.
    void TearDown() override
    {
        // Handles move as the scene fills holes: each renderer knows its own.
        for (const auto& renderer : m_Renderers)
            GetRendererScene().RemoveRenderer(renderer->handle);
        StopObjectModel();
        DestroyJobQueue();
        CleanupLODManager();
        SteppedTestClock::Uninstall();
        SetIsPlaying(true);
        SetGfxDevice(nullptr);
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
    }

    // An orthographic camera of the given size: its view size is 2 x size.
    static Camera& OrthographicCamera(float size)
    {
        Camera& camera = MakeTestCamera();
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(size);
        return camera;
    }
    static CameraLODParameters Parameters(Camera& camera)
    {
        CameraLODParameters parameters;
        parameters.orthographic = camera.GetOrthographic();
        parameters.orthographicSize = camera.GetOrthographicSize();
        parameters.fieldOfView = camera.GetFov();
        return parameters;
    }

    // Registers a renderer in the given group, with one bit in levels for each level it belongs
    // to. Each is held through its own pointer, so the returned reference and the scene's pointer
    // stay valid when the vector grows. The handle is stored before the entry is refreshed, as the
    // refresh looks the entry up by it.
    TestRenderer& AddRenderer(std::uint16_t group, std::uint32_t levels)
    {
        m_Renderers.push_back(std::make_unique<TestRenderer>(kPlainRendererType));
        TestRenderer& renderer = *m_Renderers.back();
        renderer.bounds = AABB(Vector3f(0.0f, 0.0f, 10.0f), Vector3f(1.0f, 1.0f, 1.0f));
        renderer.handle = GetRendererScene().AddRenderer(&renderer);
        GetRendererScene().RefreshEntry(renderer.handle, true, group, levels);
        return renderer;
    }

    GfxDeviceNull m_Device;
    SteppedTestClock m_Clock;
    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;
};

// A mask has one bit per level, plus the bit after the last level for the culled state: with two
// levels, 6 means level 1 and culled together. While two bits are set, the fade is the share of
// the finer one. With a switch at 4 and a band of 2, a view size of 3.5 gives (4 - 3.5) / 2 =
// 0.25, and at 1 the band is left behind, so level 0 stands alone.
TEST_F(LODTest, SelectionTable)
{
    struct Case
    {
        const char* name;
        LODGroupRecord group;
        int startLevel;
        float viewSize;
        std::uint8_t previousMask;
        std::uint8_t mask;
        float fade;
    };
    // At view size 3 level 0 would be chosen; the forced mask of 2 overrides that with level 1.
    LODGroupRecord forced = Group({4.0f, 8.0f}, {}, 20.0f);
    forced.forcedMask = 2;
    const Case cases[] = {
        // The plain levels.
        {"first level", Group({4.0f, 8.0f}, {}, 20.0f), 0, 3.0f, 0, 1, 0.0f},
        {"skips to the second", Group({4.0f, 8.0f}, {}, 20.0f), 0, 5.0f, 0, 2, 0.0f},
        {"past the last switch", Group({4.0f, 8.0f}, {}, 20.0f), 0, 9.0f, 0, 0, 0.0f},
        {"forced", forced, 0, 3.0f, 0, 2, 0.0f},
        {"start level 1", Group({4.0f, 8.0f, 12.0f}, {}, 20.0f), 1, 3.0f, 0, 2, 0.0f},
        // The cull size and the maximum level.
        {"exactly the cull size", Group({4.0f, 8.0f}, {}, 8.0f), 0, 8.0f, 1, 0, 0.0f},
        {"maximum at the count", Group({4.0f, 8.0f}, {}, 20.0f), 2, 3.0f, 1, 0, 0.0f},
        {"culled last level fades out", Group({4.0f, 8.0f}, {kNoFade, kLODFadeAnimated}, 8.0f), 0, 8.0f, 2, 6,
         1.0f},
        {"culled from elsewhere", Group({4.0f, 8.0f}, {kNoFade, kLODFadeAnimated}, 8.0f), 0, 9.0f, 1, 4, 0.0f},
        // Eight levels leave no bit for the culled state: culled at once,
        // never stuck restarting the fade on the last level.
        {"eight levels culled", Group({1, 2, 3, 4, 5, 6, 7, 8}, {kNoFade, kNoFade, kNoFade, kNoFade, kNoFade, kNoFade,
                                                                   kNoFade, kLODFadeAnimated},
                                      8.0f),
         0, 9.0f, 128, 0, 0.0f},
        // Bands and the continuous mode.
        {"band 0.5 below", Group({4.0f, 8.0f}, {Band(2.0f)}, 20.0f), 0, 3.5f, 0, 3, 0.25f},
        {"band 1 below", Group({4.0f, 8.0f}, {Band(2.0f)}, 20.0f), 0, 3.0f, 0, 3, 0.5f},
        {"outside the band", Group({4.0f, 8.0f}, {Band(2.0f)}, 20.0f), 0, 1.0f, 0, 1, 0.0f},
        {"continuous", Group({4.0f, 8.0f}, {kNoFade, kLODFadeContinuous}, 20.0f), 0, 5.0f, 0, 2, 0.25f},
    };
    for (const Case& c : cases)
    {
        // The mask is both input and output: it goes in as the previous selection, which decides
        // whether a fade begins, and comes back as the new one. In the continuous case the fade is
        // the position between two switch sizes, (5 - 4) / (8 - 4) = 0.25.
        std::uint8_t mask = c.previousMask;
        float fade = 0.0f;
        SelectLODLevel(c.group, c.startLevel, GetLODStartBit(c.startLevel), c.viewSize, 0.1f, mask, fade);
        EXPECT_EQ(mask, c.mask) << c.name;
        EXPECT_FLOAT_EQ(fade, c.fade) << c.name;
    }
    EXPECT_EQ(GetLODStartBit(3), 8u);
    EXPECT_EQ(GetLODStartBit(7), 128u);
    // The start bit stops at the eighth level, as a shift by 8 would not fit the byte-wide mask.
    EXPECT_EQ(GetLODStartBit(8), 128u);
}

TEST_F(LODTest, RendererFades)
{
    const std::uint8_t masks[] = {0, 0b011, 0b011, 0b010, 0b010, 0b111};
    const float fades[] = {0.0f, 0.25f, 0.5f, 0.3f, -0.2f, 0.5f};
    // Holds pointers to the two arrays above, indexed by group. Entry 0 is the slot for renderers
    // without a group.
    const LODCameraResults results{masks, fades, 6};
    struct Case
    {
        const char* name;
        std::uint16_t group;
        std::uint32_t levels;
        float fade;
    };
    const Case cases[] = {
        {"outside any group", 1, 0, 0.0f},
        {"finer level in a band", 1, 0b01, 0.25f},
        {"coarser level in a band", 1, 0b10, 0.75f},
        {"finer at the middle", 2, 0b01, 0.4999f},
        {"coarser at the middle", 2, 0b10, 0.4999f},
        {"in both levels", 1, 0b11, 0.0f},
        {"continuous mode", 3, 0b10, -0.3f},
        {"negative fade alone", 4, 0b10, 0.0f},
        {"three levels shown", 5, 0b001, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The first case names group 1 but has no level bits, and that alone gives a fade of 0. A
        // renderer in both shown levels also gets 0, since it is visible on either side of the
        // change.
        RendererSceneEntry entry{};
        entry.lodGroupIndex = c.group;
        entry.lodMask = c.levels;
        EXPECT_FLOAT_EQ(ComputeLODFade(&results, entry), c.fade) << c.name;
    }
}

// The fade advances by the time step over 0.5 s, so 0.125 s adds 0.25. The culling that notices
// the new level starts at 0, three more reach 0.75, and the next completes the change and leaves
// level 0 alone with its fade cleared.
TEST_F(LODTest, AnAnimatedCrossFadeTakesHalfASecond)
{
    LODManager& manager = GetLODManager();
    manager.GetGroups().push_back(Group({10.0f, 30.0f}, {kLODFadeAnimated, kNoFade}, 40.0f));
    Camera& camera = OrthographicCamera(10.0f);  // view size 20: level 1

    LODCameraResults results = manager.ComputeCameraLODs(Parameters(camera), camera, 0.125f);
    ASSERT_EQ(results.groupCount, 2);
    EXPECT_EQ(results.levelMasks[1], 2);

    // Close enough for level 0: the fade starts, then goes 0.25 a step.
    camera.SetOrthographicSize(4.0f);
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f};
    RendererSceneEntry coarse{};
    coarse.lodGroupIndex = 1;
    coarse.lodMask = 2;
    for (float fade : expected)
    {
        // The clock has to move as well as the step passed in: a second culling within 0.001 s
        // would return the earlier result without evaluating it.
        m_Clock.Advance(0.125);
        results = manager.ComputeCameraLODs(Parameters(camera), camera, 0.125f);
        EXPECT_EQ(results.levelMasks[1], 3) << fade;
        EXPECT_FLOAT_EQ(results.fades[1], fade);
    }
    // The coarser level gets the complement of the last fade, 1 - 0.75.
    EXPECT_FLOAT_EQ(ComputeLODFade(&results, coarse), 0.2500f);
    m_Clock.Advance(0.125);
    results = manager.ComputeCameraLODs(Parameters(camera), camera, 0.125f);
    EXPECT_EQ(results.levelMasks[1], 1);
    EXPECT_EQ(results.fades[1], 0.0f);
}

// Results are kept per camera, so two cameras with equal settings make two sets of data.
TEST_F(LODTest, CameraDataIsReusedExpiredAndRemoved)
{
    LODManager& manager = GetLODManager();
    manager.GetGroups().push_back(Group({4.0f, 30.0f}, {}, 40.0f));
    Camera& camera = OrthographicCamera(1.0f);
    Camera& other = OrthographicCamera(1.0f);

    const LODCameraResults first = manager.ComputeCameraLODs(Parameters(camera), camera, 0.0f);
    EXPECT_EQ(first.levelMasks[1], 1);
    (void)manager.ComputeCameraLODs(Parameters(other), other, 0.0f);
    ASSERT_EQ(manager.GetCameraDataCount(), 2);

    // A second culling within 0.001 s: the same arrays, not evaluated again.
    camera.SetOrthographicSize(5.0f);
    // View size 10 would now select level 1, but only 0.0005 s have passed, so the mask still
    // shows level 0. A further 0.001 s takes the age past the limit and the new size counts.
    m_Clock.Advance(0.0005);
    const LODCameraResults again = manager.ComputeCameraLODs(Parameters(camera), camera, 0.0f);
    EXPECT_EQ(again.levelMasks, first.levelMasks);
    EXPECT_EQ(again.fades, first.fades);
    EXPECT_EQ(again.levelMasks[1], 1);
    m_Clock.Advance(0.001);
    EXPECT_EQ(manager.ComputeCameraLODs(Parameters(camera), camera, 0.0f).levelMasks[1], 2);

    // Kept for 0.5 s after the last culling, then dropped.
    m_Clock.Advance(0.4985);
    // The other camera was last culled at time 0 and is now exactly 0.5 s old, which is still
    // kept. Another 0.0001 s drops it, while the first camera, culled again at 0.0015 s, stays.
    manager.ExpireCameraData();
    EXPECT_EQ(manager.GetCameraDataCount(), 2);
    m_Clock.Advance(0.0001);
    manager.ExpireCameraData();
    EXPECT_EQ(manager.GetCameraDataCount(), 1);

    // A destroyed camera takes its data along.
    DestroyObject(&camera.GetGameObject());
    EXPECT_EQ(manager.GetCameraDataCount(), 0);
}

// Follows the selection from culling to the render nodes. The renderer added in the first block
// stays in the scene, so the second part looks for its two renderers by pointer instead of relying
// on the length of the visible list.
TEST_F(LODTest, CullingAndExtractionUseTheSelection)
{
    // Only record 0: every renderer is outside any group.
    {
        Camera& camera = OrthographicCamera(5.0f);
        AddRenderer(0, 0);
        CullResults results;
        StandaloneCull(camera, nullptr, std::string(), results);
        ASSERT_EQ(results.lodResults.size(), 1u);
        EXPECT_EQ(results.lodResults[0].groupCount, 1);
        // The parameters point into the results' own array, so they are valid as long as that
        // array is not moved or freed.
        EXPECT_EQ(results.parameters.lodData, results.lodResults.data());
        EXPECT_EQ(results.visibleLists[1].size, 1);
        DestroyObject(&camera.GetGameObject());
    }

    // View size 10: level 1 within its band of 20 (fade 0.5), level 0 hidden.
    GetLODManager().GetGroups().push_back(Group({4.0f, 20.0f}, {kNoFade, Band(20.0f)}, 30.0f));
    Camera& camera = OrthographicCamera(5.0f);
    TestRenderer& level0 = AddRenderer(1, 0b01);
    TestRenderer& level1 = AddRenderer(1, 0b10);
    CullResults results;
    StandaloneCull(camera, nullptr, std::string(), results);
    ASSERT_EQ(results.lodResults[0].groupCount, 2);
    // Bits 1 and 2 are level 1 and the culled state, because the band belongs to the last of the
    // two levels. The fade is (20 - 10) / 20 = 0.5.
    EXPECT_EQ(results.lodResults[0].levelMasks[1], 0b110);
    // The visible list stores indices into the scene's dynamic entries, so they are resolved to
    // renderers before comparing.
    std::vector<const BaseRenderer*> visible;
    for (int i = 0; i < results.visibleLists[1].size; ++i)
        visible.push_back(GetRendererScene().GetDynamicEntries()[results.visibleLists[1].indices[i]].renderer);
    EXPECT_EQ(std::count(visible.begin(), visible.end(), &level0), 0);
    EXPECT_EQ(std::count(visible.begin(), visible.end(), &level1), 1);

    RenderNodeQueue& nodes = GetSharedRendererScene(results).renderNodes;
    // Guards the loop: without a node for level 1 the fade checks could pass while testing nothing
    // of interest.
    int checked = 0;
    for (int i = 0; i < nodes.GetNodeCount(); ++i)
    {
        const RenderNode& node = nodes.GetNode(i);
        // Level 1 is the finer side of its fade, and its 0.5 is handed on as 0.4999. The renderer
        // outside any group gets 0.
        EXPECT_FLOAT_EQ(node.lodFade, node.renderer == &level1 ? 0.4999f : 0.0f);
        checked += node.renderer == &level1 ? 1 : 0;
    }
    EXPECT_EQ(checked, 1);
}

// The stripped maximum of 3 takes effect while playing; otherwise the quality level's own 1 is
// used. The bias of 2 applies in both states.
TEST_F(LODTest, QualityLevelsSetBiasAndMaximumLevel)
{
    auto* settings = ProduceObject<QualitySettings>();
    settings->Reset();
    QualitySetting& level = settings->m_QualitySettings[std::size_t(settings->m_CurrentQuality)];
    level.lodBias = 2.0f;
    level.maximumLODLevel = 1;
    settings->m_StrippedMaximumLODLevel = 3;
    struct Case
    {
        bool playing;
        int maximum;
    } cases[] = {{true, 3}, {false, 1}};
    for (const Case& c : cases)
    {
        SetIsPlaying(c.playing);
        settings->ApplySettings(-1, false);
        EXPECT_EQ(GetLODManager().GetLODBias(), 2.0f);
        EXPECT_EQ(GetLODManager().GetMaximumLODLevel(), c.maximum) << c.playing;
    }
}

// Level 1 has no renderer array and is passed over. Renderer 7 is listed in levels 0 and 2, giving
// 0b101. Renderer 9 is in none, so its mask is 0, yet the group index is still filled in; a caller
// has to look at the mask to tell membership.
TEST_F(LODTest, MembershipListsTheLevelsHoldingTheRenderer)
{
    const std::int32_t level0[] = {5, 7};
    const std::int32_t level2[] = {7};
    LODGroupRenderers group;
    group.groupIndex = 3;
    group.levelRenderers[0] = level0;
    group.levelRendererCounts[0] = 2;
    group.levelRenderers[2] = level2;
    group.levelRendererCounts[2] = 1;
    EXPECT_EQ(GetRendererLODMembership(group, 7).levelMask, 0b101u);
    EXPECT_EQ(GetRendererLODMembership(group, 5).levelMask, 0b001u);
    EXPECT_EQ(GetRendererLODMembership(group, 9).levelMask, 0u);
    EXPECT_EQ(GetRendererLODMembership(group, 9).groupIndex, 3);
}
} // namespace
