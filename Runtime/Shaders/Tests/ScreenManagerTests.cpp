/*
 * Runs a recording screen through the screen manager's contract: how a requested resolution is
 * completed and spent, how cursor and orientation setters act, and how the global instance is
 * made, replaced and destroyed. Most tests build a TestScreen on the stack, make a request and
 * compare what reached the overridden methods. The tests of the blit texture and the player
 * settings create engine objects, so they run on the object model fixture. The creator, the
 * reevaluation hook and the device are shared by the whole program, so a test that installs one
 * clears it again.
 */
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Tests/ScreenTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Applied = TestScreen::Applied;
} // namespace

TEST(ScreenManager, NoRequestAppliesNothing)
{
    TestScreen screen;
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    EXPECT_TRUE(screen.applied.empty());
}

TEST(ScreenManager, MissingRequestValuesComeFromTheCurrentState)
{
    TestScreen screen;
    screen.SetFullscreenState(true);
    // A -1 leaves a value open. Only the width is asked for here, so 800 is combined with the
    // screen's own 480 and 60 and with the fullscreen state set above.
    screen.SetRequestedResolution(800, -1, -1, -1);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    // The request is spent: a second apply finds nothing.
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.applied, (std::vector<Applied>{{800, 480, true, 60}}));
}

TEST(ScreenManager, OnlyFullscreenOneAppliesFullscreen)
{
    struct Case
    {
        int requested;
        bool applied;
    };
    for (const Case& c : {Case{0, false}, Case{2, false}, Case{1, true}})
    {
        TestScreen screen;
        // The state starts as fullscreen, so a false result can only come from the requested
        // number: 1 gives true, while 0 and 2 give false.
        screen.SetFullscreenState(true);
        screen.SetRequestedResolution(-1, -1, c.requested, -1);
        ASSERT_TRUE(screen.ApplyRequestedResolution()) << c.requested;
        EXPECT_EQ(screen.applied, (std::vector<Applied>{{640, 480, c.applied, 60}})) << c.requested;
    }
}

TEST(ScreenManager, CurrentResolutionIsRequestedAgain)
{
    TestScreen screen;
    screen.SetRequestedResolution(-1, 320, -1, -1);
    // This follows a pending request for height 320 and must not overwrite it: the applied size is
    // 640 x 320, not the screen's 640 x 480.
    screen.RequestCurrentResolution();
    ASSERT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.applied, (std::vector<Applied>{{640, 320, false, 60}}));
}

TEST(ScreenManager, BaseAnswersOfAScreenThatSupportsNothing)
{
    TestScreen screen;
    // The qualified call skips TestScreen's override, which would record the call and return true.
    EXPECT_FALSE(screen.ScreenManager::SetResolutionImmediate(1, 1, false, 1));
    EXPECT_TRUE(screen.GetResolutions().empty());
    EXPECT_EQ(screen.ScreenManager::GetScreenSize().refreshRate, 0);
    EXPECT_EQ(screen.ScreenManager::GetScreenSize().width, 640);
    // The rate follows the overridden GetScreenSize, which says 60, where the base version called
    // above says 0.
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 60);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_EQ(screen.GetDPI(), 0.0f);
    EXPECT_EQ(screen.GetScreenOrientation(), kOrientationPortrait);
    EXPECT_TRUE(screen.GetAllowCursorLock());
}

TEST(ScreenManager, ShowingTheCursorAppliesTheLockState)
{
    TestScreen screen;
    screen.SetShowCursor(true);
    screen.cursorLockState = 1;
    screen.SetShowCursor(false);
    screen.canApplyCursorState = false;
    screen.cursorLockState = 0;
    screen.SetShowCursor(true);
    // The last call asks for a visible cursor while the screen cannot apply it, and the last state
    // applied is false. GetShowCursor still returns the wish, so the wish and the applied state
    // are kept apart.
    EXPECT_EQ(screen.cursorStates, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(screen.GetShowCursor());

    // Disallowing the cursor lock also unlocks it; allowing changes nothing.
    screen.SetAllowCursorLock(true);
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    EXPECT_EQ(screen.lockStatesSet, std::vector<int>{0});
}

TEST(ScreenManager, AllowedOrientationsAndTheirReevaluation)
{
    TestScreen screen;
    screen.SetAllowedOrientation(kAllowedPortrait | kAllowedPortraitUpsideDown | kAllowedLandscapeLeft |
                                     kAllowedLandscapeRight,
                                 true);
    // The count runs on across tests, so only the difference is compared.
    const int before = GetOrientationReevaluationCount();
    static int s_HookCalls = 0;
    // A static keeps its value when the test is repeated in one process, so it is zeroed first. It
    // is static because a lambda without captures cannot reach an ordinary local.
    s_HookCalls = 0;
    SetOrientationReevaluationHook([] { ++s_HookCalls; });
    screen.SetAllowedOrientation(kAllowedLandscapeRight, false);
    SetOrientationReevaluationHook(nullptr);
    // Taking the one flag out of the four leaves 7, and that single change causes one reevaluation
    // and one hook call.
    EXPECT_EQ(screen.GetAllowedOrientations(), 7);
    EXPECT_EQ(GetOrientationReevaluationCount(), before + 1);
    EXPECT_EQ(s_HookCalls, 1);
}

TEST(ScreenManager, DefaultOrientationSettingsMapToOrientations)
{
    // Indexed by the setting. The last two cross over: setting 2 gives orientation 4 and setting 3
    // gives 3.
    const int expected[] = {1, 2, 4, 3};
    for (int setting = 0; setting < 4; ++setting)
    {
        TestScreen screen;
        screen.RequestDefaultOrientation(setting);
        EXPECT_EQ(screen.GetRequestedOrientation(), expected[setting]) << setting;
    }
    for (const int outside : {4, -1})
    {
        TestScreen screen;
        // An earlier request makes it visible that 4 and -1, just outside 0 to 3, leave the
        // request as it was.
        screen.RequestOrientation(kOrientationLandscapeLeft);
        screen.RequestDefaultOrientation(outside);
        EXPECT_EQ(screen.GetRequestedOrientation(), kOrientationLandscapeLeft) << outside;
    }
}

TEST(ScreenManager, GlobalScreenManagerComesFromTheInstalledCreator)
{
    // With no creator installed there is nothing to make, and the global stays null. This relies
    // on earlier tests having cleared theirs.
    CreateScreenManager();
    EXPECT_EQ(GetScreenManager(), nullptr);
    {
        ScopedTestScreen screen;
        ASSERT_NE(GetScreenManager(), nullptr);
        EXPECT_EQ(screen.Get().GetWidth(), 640);
    }
    EXPECT_EQ(GetScreenManager(), nullptr);
}

TEST(ScreenManager, MadeAgainTheGlobalScreenManagerReplacesTheOneBefore)
{
    static int s_Alive = 0;
    class CountedScreen final : public ScreenManager
    {
    public:
        CountedScreen() { ++s_Alive; }
        ~CountedScreen() override { --s_Alive; }
        int GetWidth() const override { return 1; }
        int GetHeight() const override { return 1; }
    };
    SetScreenManagerCreator([]() -> ScreenManager* { return new CountedScreen(); });
    CreateScreenManager();
    CreateScreenManager();
    // Two were made and one is alive, so the second creation destroyed the first.
    EXPECT_EQ(s_Alive, 1);
    DestroyScreenManager();
    EXPECT_EQ(s_Alive, 0);
    SetScreenManagerCreator(nullptr);
}

// Adds a device and the texture id map to the object model, because a texture's id is looked up in
// that map.
class LowerResBlitTextureTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
    }
    void TearDown() override
    {
        // The object model goes down first, while the id map and the device are still in place for
        // objects destroyed on the way.
        ObjectModelTest::TearDown();
        TextureIdMap::Uninitialize();
        SetGfxDevice(nullptr);
    }

    GfxDeviceNull m_Device;
};

TEST_F(LowerResBlitTextureTest, OneTextureWhoseIdLeavesTheMapWhenDestroyed)
{
    TestScreen screen;
    LowerResBlitTexture* texture = screen.GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(screen.GetLowerResBlitTexture(), texture);
    EXPECT_EQ(texture->GetDimension(), 2);
    EXPECT_EQ(texture->GetHideFlags(), 61);
    EXPECT_TRUE(texture->IsDerivedFrom(Texture::kClassID));
    EXPECT_EQ(FindObjectInIDMap(texture->GetInstanceID()), texture);
    texture->SetSize(320, 240);
    EXPECT_EQ(texture->GetGPUWidth(), 320);
    EXPECT_EQ(texture->GetDataHeight(), 240);
    EXPECT_FALSE(texture->ExtractImage(nullptr, 0, false, 0));

    const TextureID id = texture->GetTextureID();
    ASSERT_NE(id, 0u);
    int nativeSurface = 0;
    // Gives the map an entry for this id, so that the null found after the destruction means
    // removal and not an id that was never registered.
    m_Device.RegisterNativeTexture(id, &nativeSurface, 2);
    ASSERT_EQ(TextureIdMap::QueryNativeTexture(id), &nativeSurface);
    DestroyObjectHighLevel(texture);
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(id), nullptr);
}

using ScreenOrientationSettingsTest = ObjectModelTest;

TEST_F(ScreenOrientationSettingsTest, AutorotationFlagsBecomeAllowedOrientations)
{
    PlayerSettings* settings = ProduceObject<PlayerSettings>();
    settings->Reset();
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeRight = false;
    SetGlobalManager(ManagerContext::kPlayerSettings, settings);
    TestScreen screen;
    // Set beforehand to show that the settings also clear flags: landscape right is off in them
    // and must be gone afterwards.
    screen.SetAllowedOrientation(kAllowedLandscapeRight, true);
    const int before = GetOrientationReevaluationCount();
    screen.EnableOrientationsFromPlayerSettings();
    EXPECT_EQ(screen.GetAllowedOrientations(), kAllowedPortrait | kAllowedLandscapeLeft);
    // Four reevaluations, as many as there are orientation flags, although the flags end up with
    // only two set.
    EXPECT_EQ(GetOrientationReevaluationCount(), before + 4);
    SetGlobalManager(ManagerContext::kPlayerSettings, nullptr);
}
