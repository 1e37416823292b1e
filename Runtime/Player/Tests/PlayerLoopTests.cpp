/*
 * Drives whole player frames against a recording graphics device and a clock moved by hand, and
 * checks what ran and in which order. Hooks, delayed calls, quit messages, pause changes and
 * presents append their names to one trace, so their relative order can be compared directly.
 * Frame moves the clock and then runs the loop, which makes the number of fixed steps in a frame a
 * matter of the elapsed time passed in. Much of the state is process-wide, so SetUp and TearDown
 * both reset the hooks and the loop state, and tests clear the trace after their warm-up frames.
 */
#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Shared by the recorders below. SetUp empties it, so a test starts with no entries from the one
// before.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

// Every slot of the record, in record order, each with a recorder of its own.
#define ORVAN_TEST_PLAIN_HOOKS(X)                                                                                   \
    X(FrameStartB) X(FrameStartA) X(FrameStartC) X(CloudServicesUpdate) X(FrameStartE) X(WebRequestUpdate)          \
    X(CanvasPreInputUpdate) X(PhysicsTimeStopped) X(DirectorPreFixedUpdate) X(DirectorFixedUpdate)                 \
    X(PhysicsFirstFixedStep) X(DirectorFixedStage0) X(AnimationFixedUpdate) X(FixedStepReserved)                   \
    X(PhysicsFixedUpdate) X(Physics2DFixedUpdate) X(DirectorFixedStage1) X(PhysicsAfterFixedSteps)                 \
    X(Physics2DAfterFixedSteps) X(IMGUIUpdate) X(PreUpdateReserved) X(TreeWindUpdate) X(DirectorUpdateStage2)      \
    X(UpdateReserved) X(DirectorUpdateStage3) X(AnimationUpdate) X(DirectorUpdateStage4) X(PostUpdateReserved)     \
    X(PreLateUpdateReserved) X(CanvasAfterLateUpdate) X(InputReserved) X(DirectorLateStage5) X(AfterAudioReserved) \
    X(PhysicsBeforeRender) X(BeforeSubstanceReserved) X(GIUpdate) X(DirectorRenderStage6) X(PreRenderReserved)     \
    X(CanvasLayoutUpdate) X(CanvasWillRender) X(CanvasPrepareRender) X(CanvasPrepareRender2)                        \
    X(AfterLateUpdateReserved) X(EndOfFrameReserved) X(AfterRenderReserved) X(TextRenderingUpdate)

// The slot list is expanded here to define the recorders and again in FillEveryHook to install
// them, so a new plain slot needs adding in one place. The list follows the record, not the run
// order: FrameStartB stands before FrameStartA, yet the loop calls FrameStartA first.
#define ORVAN_TEST_RECORDER(name) \
    void Record##name() { Trace().push_back(#name); }
ORVAN_TEST_PLAIN_HOOKS(ORVAN_TEST_RECORDER)
#undef ORVAN_TEST_RECORDER
void RecordCanvasRenderOverlays(int display)
{
    // The display index is part of the entry, so a comparison also checks which display was drawn.
    Trace().push_back("CanvasRenderOverlays " + std::to_string(display));
}
void RecordIMGUIRenderOverlay(int display)
{
    Trace().push_back("IMGUIRenderOverlay " + std::to_string(display));
}

// The two overlay hooks take a display index, so they are not in the plain list and are set by
// hand.
void FillEveryHook()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
#define ORVAN_TEST_FILL(name) hooks.name = &Record##name;
    ORVAN_TEST_PLAIN_HOOKS(ORVAN_TEST_FILL)
#undef ORVAN_TEST_FILL
    hooks.CanvasRenderOverlays = &RecordCanvasRenderOverlays;
    hooks.IMGUIRenderOverlay = &RecordIMGUIRenderOverlay;
}

// A clock the test moves by hand, in nanoseconds.
std::uint64_t s_Now = 0;
// Returns the same time until a test moves it, so the real duration of a frame has no effect on
// its fixed steps.
std::uint64_t TestClock(void*)
{
    return s_Now;
}
constexpr std::uint64_t kFrameNanoseconds = 20'000'000; // one fixed step of 0.02 s

// The user data is the name to record, passed as a plain C string.
int RecordDelayedCall(Object*, void* userData)
{
    Trace().push_back(static_cast<const char*>(userData));
    return 0;
}

bool s_CancelQuit = false;
void HandleQuit(Object*, int, MessageData&)
{
    Trace().push_back("OnApplicationQuit");
    // Taking the quit request back is how a script cancels; NotifyApplicationQuit reports this to
    // its caller.
    if (s_CancelQuit)
        GetInputManager()->SetQuitRequested(false);
}

void RecordPause(bool background)
{
    Trace().push_back(background ? "paused in background" : "resumed");
}

void RecordPresent(bool before)
{
    Trace().push_back(before ? "present begins" : "present ends");
}

// The object model with the managers a frame reads, a recording device and
// a hand-moved clock; no hook filled.
class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Trace().clear();
        s_CancelQuit = false;
        s_Now = 0;
        // The clock goes in before the time manager is reset below, so that the reset reads time 0
        // and not the real clock.
        SetTimeSinceStartupClock(&TestClock, nullptr);
        StartObjectModel([] { RegisterMessageHandler(TestRecorder::kClassID, kOnApplicationQuit, &HandleQuit, kMessageArgNone); });
        InstallTestComponentFactories();
        // Each manager is produced from the class ID of its slot, reset to its defaults and then
        // stored as the global one. The time manager has to be stored before ResetTime, and the
        // delayed call manager before CallLater.
        for (int slot : {ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kTimeManager,
                         ManagerContext::kDelayedCallManager, ManagerContext::kBuildSettings})
        {
            GameManager* manager = static_cast<GameManager*>(ProduceObjectOfClass(GetManagerContext().m_ManagerClassIDs[slot]));
            ASSERT_NE(manager, nullptr) << slot;
            manager->Reset();
            SetGlobalManager(slot, manager);
        }
        GetTimeManager()->ResetTime(true);
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        ResetPlayerLoopState();
        SetGfxDevice(&m_Device);
        m_Host = &CreateGameObject("Host");
    }

    void TearDown() override
    {
        // Runs after every test, whether or not it set an observer, registered the pause callback
        // or stopped playing, so that nothing leaks into the next one.
        SetPresentObserver(nullptr);
        GlobalCallbacks::Get().playerPauseChanged.Unregister(&RecordPause);
        SetIsPlaying(true);
        // The device is a member of the fixture and dies with it, so the global pointer to it must
        // be cleared first.
        SetGfxDevice(nullptr);
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        ResetPlayerLoopState();
        StopObjectModel();
        SetTimeSinceStartupClock(nullptr, nullptr);
    }

    // One frame with the clock moved by the given time first.
    void Frame(std::uint64_t elapsed = kFrameNanoseconds, bool render = true)
    {
        // The default is one fixed step, so a plain Frame call makes one more step due.
        s_Now += elapsed;
        PlayerLoop(render);
    }

    void CallLater(const char* name, int mode)
    {
        // The name is handed over as a bare pointer and read when the call runs, so it has to live
        // until then; the tests pass literals. The const_cast is there because user data is not
        // const, and RecordDelayedCall does not write to it.
        GetDelayedCallManager()->CallDelayed(&RecordDelayedCall, m_Host->GetInstanceID(), const_cast<char*>(name),
                                             nullptr, mode, 0.0f, 0.0f);
    }

    int Count(const std::string& name) const
    {
        // Compares whole entries, so an overlay has to be counted with its display, as in
        // "CanvasRenderOverlays 0".
        return int(std::count(Trace().begin(), Trace().end(), name));
    }

    RecordingGfxDevice m_Device;
    GameObject* m_Host = nullptr;
};

TEST_F(PlayerLoopTest, EveryHookRunsInItsPlaceWithTheDelayedCallPasses)
{
    FillEveryHook();
    // The frame after the time reset and the first stepped frame each run one
    // fixed step; the golden frame is the next one.
    Frame();
    Frame();
    // Drops the entries of the two warm-up frames. The delayed calls are queued after them, so all
    // four run in the frame that is compared.
    Trace().clear();
    CallLater("delayed: start of frame", kRunStartupFrame);
    CallLater("delayed: update", kRunDynamicFrameRate);
    CallLater("delayed: fixed step", kRunFixedFrameRate);
    CallLater("delayed: end of frame", kEndOfFrame);
    Frame();

    // Holds each plain hook once except PhysicsTimeStopped, which needs a time scale of 0. Four
    // delayed calls are mixed in, one per mode: the fixed-step call, for example, comes after
    // DirectorFixedStage1 and before PhysicsAfterFixedSteps. A change to the loop's order has to
    // be made here too.
    const std::vector<std::string> expected = {
        "FrameStartA", "FrameStartB", "FrameStartC", "CloudServicesUpdate", "FrameStartE", "WebRequestUpdate",
        "TextRenderingUpdate", "CanvasPreInputUpdate", "InputReserved", "delayed: start of frame",
        "DirectorPreFixedUpdate", "DirectorFixedUpdate", "PhysicsFirstFixedStep", "DirectorFixedStage0",
        "AnimationFixedUpdate", "FixedStepReserved", "PhysicsFixedUpdate", "Physics2DFixedUpdate",
        "DirectorFixedStage1", "delayed: fixed step", "PhysicsAfterFixedSteps", "Physics2DAfterFixedSteps",
        "IMGUIUpdate", "PreUpdateReserved", "TreeWindUpdate", "DirectorUpdateStage2", "delayed: update",
        "UpdateReserved", "DirectorUpdateStage3", "AnimationUpdate", "DirectorUpdateStage4", "PostUpdateReserved",
        "PreLateUpdateReserved", "AfterLateUpdateReserved", "DirectorLateStage5", "CanvasAfterLateUpdate",
        "CanvasLayoutUpdate", "CanvasWillRender", "AfterAudioReserved", "PhysicsBeforeRender",
        "BeforeSubstanceReserved", "GIUpdate", "DirectorRenderStage6", "PreRenderReserved", "CanvasPrepareRender",
        "CanvasPrepareRender2", "CanvasRenderOverlays 0", "IMGUIRenderOverlay 0", "delayed: end of frame",
        "EndOfFrameReserved", "AfterRenderReserved",
    };
    EXPECT_EQ(Trace(), expected);
    EXPECT_FALSE(IsInPlayerLoop());

    // A stopped time scale adds its hook right after the input stages.
    GetTimeManager()->SetTimeScale(0.0f);
    Trace().clear();
    Frame();
    const auto stopped = std::find(Trace().begin(), Trace().end(), "PhysicsTimeStopped");
    // Without the hook, find gives the end of the trace and the entry before it would say nothing
    // about order, so the test stops here.
    ASSERT_NE(stopped, Trace().end());
    EXPECT_EQ(*(stopped - 1), "InputReserved");
}

TEST_F(PlayerLoopTest, FirstFixedStepHookRunsOncePerFrameAndOnlyWhenAStepIsDue)
{
    GetPlayerLoopHooks().PhysicsFirstFixedStep = &RecordPhysicsFirstFixedStep;
    GetPlayerLoopHooks().PhysicsFixedUpdate = &RecordPhysicsFixedUpdate;
    // Two warm-up frames, as above, so that the step counts below depend on the elapsed time
    // alone.
    Frame();
    Frame();
    struct Case
    {
        const char* name;
        std::uint64_t elapsed;
        int fixedSteps;
    };
    // The cases share one running clock. 60 ms at 20 ms a step makes three steps and leaves
    // nothing over, 20 ms makes one, and 1000 ns is far too short for another.
    const Case cases[] = {
        {"three steps due", 3 * kFrameNanoseconds, 3},
        {"one step due", kFrameNanoseconds, 1},
        {"no step due", 1000, 0},
    };
    for (const Case& c : cases)
    {
        Trace().clear();
        Frame(c.elapsed);
        EXPECT_EQ(Count("PhysicsFixedUpdate"), c.fixedSteps) << c.name;
        EXPECT_EQ(Count("PhysicsFirstFixedStep"), c.fixedSteps > 0 ? 1 : 0) << c.name;
        if (c.fixedSteps > 0)
        {
            // Just two hooks are installed, so the first entry shows that the once-per-frame hook
            // came before the first step.
            EXPECT_EQ(Trace().front(), "PhysicsFirstFixedStep") << c.name;
        }
    }
}

TEST_F(PlayerLoopTest, AWorldNotPlayingConsumesFixedStepsWithoutStages)
{
    FillEveryHook();
    Frame();
    SetIsPlaying(false);
    CallLater("delayed: fixed step", kRunFixedFrameRate);
    Trace().clear();
    // Three steps fall due while the world is not playing. Neither their stages nor the queued
    // fixed-step call may run, but IMGUIUpdate below shows that the rest of the frame is not
    // skipped.
    Frame(3 * kFrameNanoseconds);
    for (const char* skipped : {"DirectorFixedUpdate", "PhysicsFirstFixedStep", "PhysicsFixedUpdate",
                                "delayed: fixed step", "PhysicsAfterFixedSteps", "AnimationUpdate"})
        EXPECT_EQ(Count(skipped), 0) << skipped;
    EXPECT_EQ(Count("IMGUIUpdate"), 1);

    // The steps were consumed: playing again with no new time runs none.
    SetIsPlaying(true);
    Trace().clear();
    // Had the three steps been kept, this frame would run them. The delayed call is not run
    // either, because it needs a fixed step and 1000 ns brings none.
    Frame(1000);
    EXPECT_EQ(Count("PhysicsFixedUpdate"), 0);
    EXPECT_EQ(Count("delayed: fixed step"), 0);
}

TEST_F(PlayerLoopTest, WithoutRenderTheEndOfFrameCallsWaitForARenderedFrame)
{
    FillEveryHook();
    SetPresentObserver(&RecordPresent);
    Frame();
    CallLater("delayed: end of frame", kEndOfFrame);
    Trace().clear();
    // The device log is cleared together with the trace, so a PresentFrame found later belongs to
    // the frame under test.
    m_Device.ClearLog();
    Frame(kFrameNanoseconds, false);
    for (const char* skipped : {"delayed: end of frame", "EndOfFrameReserved", "PhysicsBeforeRender",
                                "DirectorRenderStage6", "CanvasRenderOverlays 0", "present begins"})
        EXPECT_EQ(Count(skipped), 0) << skipped;
    EXPECT_EQ(m_Device.GetLogText().find("PresentFrame"), std::string::npos);

    Trace().clear();
    // The call queued before the unrendered frame was kept, not dropped, and runs once here along
    // with a single present.
    Frame();
    EXPECT_EQ(Count("delayed: end of frame"), 1);
    EXPECT_EQ(Count("present begins"), 1);
    EXPECT_EQ(Count("present ends"), 1);
    EXPECT_NE(m_Device.GetLogText().find("PresentFrame"), std::string::npos);
}

// Gives the screenshot test a known screen size of 4 by 4.
class ScreenOfFour final : public ScreenManager
{
public:
    int GetWidth() const override { return 4; }
    int GetHeight() const override { return 4; }
};

TEST_F(PlayerLoopTest, OnMetalTheLoopCapturesTheRequestedScreenshotBeforeTheFrameEnds)
{
    // The creator has to be set before CreateScreenManager, which is meant to build this class.
    // Both are undone at the end of the test, so later tests do not get it.
    SetScreenManagerCreator([]() -> ScreenManager* { return new ScreenOfFour(); });
    CreateScreenManager();
    // The null device reads nothing: the capture is seen in its log.
    const std::string path = TestTempDir() + "/loop-shot.png";
    // OpenGL ES goes first and leaves its request pending. The Metal pass then asks again for the
    // same path, which must still be accepted, and this time the frame itself takes the capture.
    for (int renderer : {kGfxRendererOpenGLES3x, kGfxRendererMetal})
    {
        SCOPED_TRACE(renderer);
        m_Device.SetRenderer(renderer);
        ASSERT_TRUE(RequestScreenshot(path.c_str(), 1));
        m_Device.ClearLog();
        Frame();
        const std::string log = m_Device.GetLogText();
        const std::size_t capture = log.find("CaptureScreenshot");
        if (renderer == kGfxRendererMetal)
        {
            EXPECT_FALSE(IsScreenshotRequested());
            ASSERT_NE(capture, std::string::npos);
            // The capture has to be logged ahead of EndFrame, while the frame's image can still be
            // read.
            EXPECT_LT(capture, log.find("EndFrame"));
        }
        else
        {
            // OpenGL ES leaves it to the shell's present.
            EXPECT_TRUE(IsScreenshotRequested());
            EXPECT_EQ(capture, std::string::npos);
        }
    }
    WaitForScreenshotWriter();
    DestroyScreenManager();
    SetScreenManagerCreator(nullptr);
}

// A hook that runs a frame inside the frame.
void NestedFrame()
{
    // The two markers stand side by side in the trace if the inner call ran no hook between them.
    Trace().push_back("nested start");
    PlayerLoop(true);
    Trace().push_back("nested end");
}

TEST_F(PlayerLoopTest, ANestedFrameLogsTheRecursionAndChangesNothing)
{
    // No hook is installed yet, so this frame leaves the trace empty and it needs no clearing
    // before the comparison.
    Frame();
    GetPlayerLoopHooks().IMGUIUpdate = &NestedFrame;
    // Shows that the outer frame carries on to its end after the refused inner one, and that the
    // hook runs once, not twice.
    GetPlayerLoopHooks().AfterRenderReserved = &RecordAfterRenderReserved;
    const int frames = GetTimeManager()->GetFrameCount();
    ScopedLogCapture log;
    Frame();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"nested start", "nested end", "AfterRenderReserved"}));
    // One frame is counted although PlayerLoop was entered twice.
    EXPECT_EQ(GetTimeManager()->GetFrameCount(), frames + 1);
    ASSERT_EQ(log.GetMessages().size(), 1u);
    EXPECT_TRUE(log.Contains("the PlayerLoop internal function has been called recursively"));
    EXPECT_FALSE(IsInPlayerLoop());
}

void ThrowingHook()
{
    throw std::runtime_error("hook failed");
}

TEST_F(PlayerLoopTest, AnExceptionLeavingTheFrameClearsTheLoopFlag)
{
    GetPlayerLoopHooks().GIUpdate = &ThrowingHook;
    EXPECT_THROW(PlayerLoop(true), std::runtime_error);
    EXPECT_FALSE(IsInPlayerLoop());
    // With the hook gone a normal frame must run and log nothing. A loop flag left set by the
    // exception would make it report a recursive call instead.
    GetPlayerLoopHooks().GIUpdate = nullptr;
    ScopedLogCapture log;
    Frame();
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST_F(PlayerLoopTest, PauseStatesAndTheirNotifications)
{
    GlobalCallbacks::Get().playerPauseChanged.Register(&RecordPause);
    SetPlayerPauseState(kPlayerPausedInBackground, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedInBackground);
    // 1 while 2 keeps 2; the same state twice notifies nothing.
    SetPlayerPauseState(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedInBackground);
    SetPlayerPauseState(kPlayerPausedInBackground, true);
    SetPlayerPauseState(kPlayerRunning, true);
    // A change to 1 never notifies; without notify nothing is told.
    SetPlayerPauseState(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    SetPlayerPauseState(kPlayerRunning, false);
    // Seven changes of state were asked for above, and two were told: the first move into the
    // background and the first return to running.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"paused in background", "resumed"}));

    // Before the global managers are loaded nothing changes.
    SetGlobalManager(ManagerContext::kBuildSettings, nullptr);
    SetPlayerPauseState(kPlayerPausedInBackground, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
}

TEST_F(PlayerLoopTest, RunInBackgroundResumesOnlyWhenItTurnsOn)
{
    GlobalCallbacks::Get().playerPauseChanged.Register(&RecordPause);
    // Set without notifying, so the trace holds just what SetRunInBackground causes.
    SetPlayerPauseState(kPlayerPausedInBackground, false);
    SetRunInBackground(false);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedInBackground);
    SetRunInBackground(true);
    EXPECT_TRUE(GetPlayerSettings().runInBackground);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_EQ(Trace(), std::vector<std::string>{"resumed"});
}

TEST_F(PlayerLoopTest, QuitNotificationHonoursAScriptThatCancels)
{
    // The quit handler is registered for this component class, so the host needs one for the
    // message to reach it.
    ASSERT_NE(AddComponent(*m_Host, TestRecorder::kClassID), nullptr);
    s_CancelQuit = true;
    EXPECT_FALSE(NotifyApplicationQuit(false));
    // Passing true overrides the cancellation: the answer is true although the handler took the
    // request back. The handler is still called, which is why the count below is three.
    EXPECT_TRUE(NotifyApplicationQuit(true));
    s_CancelQuit = false;
    EXPECT_TRUE(NotifyApplicationQuit(false));
    EXPECT_EQ(Count("OnApplicationQuit"), 3);

    // Without player settings there is nobody to tell.
    SetGlobalManager(ManagerContext::kPlayerSettings, nullptr);
    Trace().clear();
    EXPECT_TRUE(NotifyApplicationQuit(false));
    EXPECT_TRUE(Trace().empty());
}

TEST_F(PlayerLoopTest, PresentIfNeededPresentsAStaleFrameOnceAfterAResize)
{
    SetPresentObserver(&RecordPresent);
    PresentIfNeeded(false);
    PresentIfNeeded(false);
    PresentIfNeeded(true);
    // Three calls give two presents in total, so a call with nothing to show must not present
    // again.
    EXPECT_EQ(Count("present begins"), 2);
}
} // namespace

TEST_F(PlayerLoopTest, EachFrameAgesTheTemporaryRenderTextures)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    ASSERT_NE(nullptr, pool);
    // Getting a buffer and releasing it at once leaves one free buffer in the pool, whose age
    // starts from here.
    pool->ReleaseTempBuffer(pool->GetTempBuffer(64, 64, 0, 0, 0, 0, 0, 1));
    ASSERT_EQ(1, pool->GetFreeCount());
    // The free buffer must survive 15 frames and be gone after the 16th, so both sides of the
    // limit are checked.
    for (int frame = 0; frame < 15; ++frame)
        Frame();
    EXPECT_EQ(1, pool->GetFreeCount());
    Frame();
    EXPECT_EQ(0, pool->GetFreeCount());
}
