/*
 * Drives the application controller through launches, activations, resigns and ticks of a host,
 * and checks what it asked of a recording engine: frames, pause and focus messages, graphics
 * starts and clean-ups. A test launches through the host itself when start-up is what it examines,
 * and uses StartApp or Restart when it needs a running app. Work put off to a later turn shows up
 * after a tick, so the order of host calls and checks is part of each test. Frame counts are
 * compared with a count taken just before the step, not with fixed totals.
 */
#include "Classes/Tests/ShellTestFixture.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"

TEST_F(AppControllerTest, ActivationsBeforeTheSecondHalfScheduleItOnce)
{
    ASSERT_TRUE(m_Host.launch(AppControllerClassName));
    EXPECT_TRUE(UIApplication::sharedApplication().idleTimerDisabled());
    // A resign before the app is ready touches nothing but the flag.
    m_Host.resignActive();
    EXPECT_TRUE(GetShellFlags().didResignActive);
    EXPECT_TRUE(s_Engine.focusMessages.empty());
    EXPECT_TRUE(s_Engine.pauseMessages.empty());
    // Three activations arrive before any tick, and all of them together must lead to one start.
    for (int i = 0; i < 3; ++i)
        m_Host.becomeActive();
    EXPECT_FALSE(GetShellFlags().didResignActive);
    EXPECT_EQ(s_Engine.graphicsStarts, 0) << "the second half waits for the next turn";
    m_Host.tick();
    // The second tick shows that the start does not run again.
    m_Host.tick();
    EXPECT_EQ(s_Engine.graphicsStarts, 1);
    EXPECT_TRUE(GetShellFlags().renderingInited);
    EXPECT_NE(Controller().displayLink(), nullptr);
    // One focus message in all: neither the early resign nor the repeated activations add another.
    EXPECT_EQ(s_Engine.focusMessages, (std::vector<bool>{true}));

    // Starting by hand once initialised is refused: the assertion is recorded and the count of
    // graphics starts stays at 1.
    Controller().startOrvan();
    EXPECT_EQ(s_Assertions,
              (std::vector<std::string>{"[OrvanAppController startOrvan:] called after Orvan has been initialized"}));
    EXPECT_EQ(s_Engine.graphicsStarts, 1);
}

TEST_F(AppControllerTest, BackgroundBehaviourDecidesWhetherResignPauses)
{
    // With 0 and 1 a resign pauses the player; the second loop shows that -1 and 2 leave it
    // running unpaused.
    for (int behaviour : {0, 1})
    {
        SCOPED_TRACE(behaviour);
        Restart([&] { s_Engine.backgroundBehavior = behaviour; });
        // Read after the restart, because starting the app may run frames too.
        const int frames = s_Engine.frames;
        m_Host.resignActive();
        EXPECT_EQ(s_Engine.frames, frames + 1) << "one more frame carries the pause message";
        EXPECT_EQ(s_Engine.pauseMessages, (std::vector<bool>{true}));
        EXPECT_TRUE(s_Engine.paused);
        for (int i = 0; i < 5; ++i)
            m_Host.tick();
        // Five ticks while resigned add nothing to the one frame run by the resign itself.
        EXPECT_EQ(s_Engine.frames, frames + 1);
        EXPECT_TRUE((Controller().snapshotView() != nullptr));

        m_Host.becomeActive();
        EXPECT_FALSE(s_Engine.paused);
        m_Host.tick();
        EXPECT_EQ(s_Engine.pauseMessages, (std::vector<bool>{true, false}));
        // One frame came from the resign and one from the tick after reactivation.
        EXPECT_EQ(s_Engine.frames, frames + 2);
        EXPECT_FALSE((Controller().snapshotView() != nullptr));
    }
    for (int behaviour : {-1, 2})
    {
        SCOPED_TRACE(behaviour);
        Restart([&] { s_Engine.backgroundBehavior = behaviour; });
        const int frames = s_Engine.frames;
        m_Host.resignActive();
        m_Host.tick();
        // With no pause message to carry, the resign runs no extra frame, and the tick that
        // follows is held back too.
        EXPECT_EQ(s_Engine.frames, frames);
        EXPECT_FALSE(s_Engine.paused);
        EXPECT_TRUE(s_Engine.pauseMessages.empty());
        EXPECT_FALSE((Controller().snapshotView() != nullptr));
    }
}

TEST_F(AppControllerTest, PlayerPausedByScriptsStaysPausedOnReactivation)
{
    StartApp();
    Controller().setPaused(true);
    EXPECT_TRUE(Controller().paused());
    m_Host.resignActive();
    // Remembers that the pause was there before the resign, so that reactivation does not lift it.
    EXPECT_TRUE(GetShellFlags().wasPausedExternally);
    m_Host.becomeActive();
    m_Host.tick();
    EXPECT_TRUE(Controller().paused());
    // A single entry shows both that the resign sent no second pause and that reactivation sent no
    // resume.
    EXPECT_EQ(s_Engine.pauseMessages, (std::vector<bool>{true})) << "only the scripts' own pause";
}

TEST_F(AppControllerTest, FrameIntervalFollowsTheTargetRate)
{
    const struct
    {
        // The interval is 60 divided by the rate, rounded down and at least 1: 60 / 45 gives 1, 60
        // / 25 gives 2 and 60 / 7 gives 8. A rate of 0 must not divide and gives 1.
        int rate;
        int interval;
    } kCases[] = {{60, 1}, {45, 1}, {30, 2}, {25, 2}, {20, 3}, {7, 8}, {1, 60}, {0, 1}};
    for (const auto& c : kCases)
        EXPECT_EQ(OrvanAppController::FrameIntervalFor(c.rate), c.interval) << c.rate;

    // Target -1 ends at the same interval as a rate of 30. For 120 the division gives 0, which is
    // raised to 1.
    for (auto [target, interval] : {std::pair{-1, 2}, std::pair{120, 1}})
    {
        // The target is copied into a capture of its own because a structured binding cannot be
        // captured directly before C++20.
        Restart([&, rate = target] { s_Engine.targetFrameRate = rate; });
        EXPECT_EQ(Controller().displayLink()->frameInterval(), interval) << target;
    }
    // Target 120 (interval 1) on OS 10: no input pump.
    EXPECT_FALSE(Controller().acceptInputEachFrame());

    // A tick while resigned runs no frame, and the link lives on.
    s_Engine.backgroundBehavior = -1;
    // Behaviour -1 sends no pause, so it is the resigned state alone that stops the frame here.
    m_Host.resignActive();
    const int frames = s_Engine.frames;
    m_Host.tick();
    EXPECT_EQ(s_Engine.frames, frames);
    // The link keeps running, so frames return after reactivation without a new link.
    EXPECT_FALSE(Controller().displayLink()->paused());
    m_Host.becomeActive();
    m_Host.tick();
    EXPECT_EQ(s_Engine.frames, frames + 1);
}

TEST_F(AppControllerTest, PresentIsSkippedDuringTheFirstFrameAndWhileResigned)
{
    StartApp();
    // Start-up has already run its first frame, yet nothing was presented.
    EXPECT_EQ(s_Surfaces.presents, 0);
    NotifyPresent(nullptr);
    EXPECT_EQ(s_Surfaces.presents, 1);
    m_Host.resignActive();
    NotifyPresent(nullptr);
    // Still 1: the present asked for while resigned was dropped.
    EXPECT_EQ(s_Surfaces.presents, 1);
}

TEST_F(AppControllerTest, QuitWithAHandlerKeepsTheProcessAndStopsFrames)
{
    StartApp();
    int quits = 0;
    Controller().setQuitHandler([&] { ++quits; });
    QuitApplication();
    EXPECT_EQ(quits, 1);
    // Quitting sets the same flag as a resign, and no frame runs after it even though the process
    // lives on.
    EXPECT_TRUE(GetShellFlags().didResignActive);
    const int frames = s_Engine.frames;
    m_Host.tick();
    EXPECT_EQ(s_Engine.frames, frames);
    m_Host.terminate();
    // The clean-up count is 1 after both the quit and the terminate, so the two together clean up
    // once.
    EXPECT_EQ(s_Engine.cleanups, 1);
}

TEST_F(AppControllerTest, OpenURLLeavesOutKeysWithoutValue)
{
    // The empty source application is left out, which leaves the URL and the annotation.
    EXPECT_EQ(OrvanAppController::OpenURLUserInfo("orvan://a", "", "note").count(), 2u);
    const NSMutableDictionary info = OrvanAppController::OpenURLUserInfo("orvan://a", "", "note");
    EXPECT_NE(info.objectForKey(*NSString::stringWithUTF8String("url")), nullptr);
    EXPECT_NE(info.objectForKey(*NSString::stringWithUTF8String("annotation")), nullptr);
    EXPECT_EQ(info.objectForKey(*NSString::stringWithUTF8String("sourceApplication")), nullptr);
    EXPECT_EQ(OrvanAppController::OpenURLUserInfo("orvan://a", "", "").count(), 1u);

    ASSERT_TRUE(m_Host.launch(AppControllerClassName));
    int posted = 0;
    NSNotificationCenter::defaultCenter().addObserver(&posted, kOrvanOnOpenURL, [&](const NSNotification& n) {
        // Adds up keys, not notifications: the 3 expected below is one post carrying all three
        // values.
        posted += int(n.userInfo.count());
    });
    EXPECT_TRUE(m_Host.openURL("orvan://a", "com.example", "note"));
    EXPECT_EQ(posted, 3);
    // The observer refers to a local variable, and the shared centre outlives the test, so it must
    // be removed before returning.
    NSNotificationCenter::defaultCenter().removeObserver(&posted);
}

TEST_F(AppControllerTest, RenderingAPIComesFromTheListAndTheSystemVersion)
{
    int out[3] = {};
    // With no list there is still one answer, the fallback 2.
    EXPECT_EQ(SelectRenderingAPIsFrom(nullptr, 0, 3, out), 1);
    EXPECT_EQ(out[0], 2);
    // Codes that are not recognised are passed over, and an empty result falls back in the same
    // way.
    const std::int32_t unknown[] = {5, 99};
    EXPECT_EQ(SelectRenderingAPIsFrom(unknown, 2, 3, out), 1);
    EXPECT_EQ(out[0], 2);
    const std::int32_t four[] = {8, 16, 11, 8};
    // Four entries go in but there is room for three. The results keep the list's order: 8 gives
    // 2, 16 gives 4 and 11 gives 3.
    ASSERT_EQ(SelectRenderingAPIsFrom(four, 4, 3, out), 3);
    EXPECT_EQ((std::vector<int>(out, out + 3)), (std::vector<int>{2, 4, 3}));

    // Metal then OpenGL ES 3 before OS 8: Metal is skipped.
    s_Engine.graphicsAPIs = {16, 11};
    SetVersionFlags("7.1");
    // The probe accepts every API, so Metal can be turned down only because of the version. Both
    // are set before the launch, which makes the choice.
    SetRenderingAPIProbe([](int) { return true; });
    ASSERT_TRUE(m_Host.launch(AppControllerClassName));
    EXPECT_EQ(Controller().renderingAPI(), 3);
    EXPECT_EQ(OrvanSelectedRenderingAPI(), 3);
    // The device learns the physical memory its video memory estimate needs.
    EXPECT_EQ(GetGfxShellRequestedApi(), 3);
    EXPECT_EQ(GetGfxShellPhysicalMemoryMB(), GetPhysicalMemoryMB());
    EXPECT_GT(GetGfxShellPhysicalMemoryMB(), 0);
    // The launch has already chosen, so this call is the second one and is reported.
    Controller().selectRenderingAPI();
    EXPECT_EQ(s_Assertions, (std::vector<std::string>{"[OrvanAppController selectRenderingApi] called twice"}));
}

TEST_F(AppControllerTest, HeadsetRuleFollowsTheRoute)
{
    ASSERT_TRUE(m_Host.launch(AppControllerClassName));
    AVAudioSession& session = AVAudioSession::sharedInstance();
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayAndRecord);
    // Play-and-record sends sound to the receiver by default, so without headphones the speaker is
    // forced.
    EXPECT_EQ(session.outputOverride(), AVAudioSessionPortOverrideSpeaker);
    session.setHeadphonesConnected(true);
    // The override must go when headphones are connected, or sound would stay on the speaker.
    EXPECT_EQ(session.outputOverride(), AVAudioSessionPortOverrideNone);
    session.setHeadphonesConnected(false);
    EXPECT_EQ(session.outputOverride(), AVAudioSessionPortOverrideSpeaker);
}

TEST_F(AppControllerTest, VersionFlagsCompareNumerically)
{
    SetVersionFlags("10.0");
    EXPECT_TRUE(GetShellFlags().isOS10OrLater && GetShellFlags().isOS91OrLater && GetShellFlags().isOS7OrLater);
    // The second component decides: 0 is below 1, so the trailing 2 is never weighed against 8.1.
    SetVersionFlags("8.0.2");
    EXPECT_TRUE(GetShellFlags().isOS8OrLater);
    EXPECT_FALSE(GetShellFlags().isOS81OrLater);
    // As text "9.10" would sort before "9.9"; as numbers 10 is above 9.
    EXPECT_EQ(CompareNumericVersions("9.10", "9.9"), 1);
    EXPECT_EQ(CompareNumericVersions("8", "8.0"), 0);
}

TEST_F(AppControllerTest, RenderPluginDelegatesSubscribeOnlyWhatTheyHave)
{
    auto member = std::make_shared<RenderPluginDelegate>();
    int memberBecameActive = 0;
    member->didBecomeActive = [&](const NSNotification&) { ++memberBecameActive; };
    auto array = std::make_shared<RenderPluginArrayDelegate>();
    int inited = 0;
    array->onMainDisplayInited = [&](void*) { ++inited; };
    // The second member has no callbacks at all, and the array must cope with it.
    array->delegateArray = {member, std::make_shared<RenderPluginDelegate>()};

    ASSERT_TRUE(m_Host.launch(AppControllerClassName));
    // Set after the launch but before the tick that starts graphics, so it is in place when the
    // main display is initialised.
    Controller().setRenderDelegate(array);
    m_Host.becomeActive();
    m_Host.tick();
    EXPECT_EQ(inited, 1);
    m_Host.resignActive();
    m_Host.becomeActive();
    // There were two activations, the first before the display was initialised, and the member is
    // expected to hear one.
    EXPECT_EQ(memberBecameActive, 1);
}
