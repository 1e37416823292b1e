/*
 * Runs the touch pool, the per-frame snapshot, the derived mouse and the accelerometer queue
 * through their public functions. A test delivers rows of touch data, the view's overrides hand
 * them to ProcessTouches, and UpdateTouchesForFrame freezes what GetTouch then returns. Touch
 * values are therefore checked after a frame update, while messages logged during processing can
 * be checked straight after a delivery. The state under test is global to the process, so the
 * fixture resets it in SetUp and shuts it down in TearDown.
 */
#include "Runtime/Platform/iOS/TouchInput.h"

#include "Platform/Host/TouchScript.h"
#include "Platform/Host/UIScreen.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Objects/GUIEventManager.h"
#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// A 320 x 480 point game view on a 640 x 960 pixel screen; the object model
// with an input manager, and the GUI event queue.
class TouchInputTest : public FrameManagersTest
{
protected:
    void SetUp() override
    {
        FrameManagersTest::SetUp();
        RunInitCallbacks();
        ResetIPhoneScreenState();
        InstallScreenManagerIPhone();
        CreateScreenManager();
        // Twice the view's size in points, so one point is two pixels in the expected values.
        SetScreenSize(640, 960);
        m_View = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
        m_View->multipleTouchEnabled = true;
        SetTouchGameView(m_View.get());
        SetTouchCapabilities(true, true, true);
        // Puts the frame counter back to 1 and the derived mouse to (0, 0), which the expected
        // first mouse move relies on.
        ResetTouchState();
        GetGUIEventManager()->Clear();
    }
    void TearDown() override
    {
        ShutdownTouchState();
        // The touch input keeps a plain pointer to the view, and m_View outlives TearDown only by
        // the fixture's own destruction, so the pointer is cleared here.
        SetTouchGameView(nullptr);
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
        ResetIPhoneScreenState();
        FrameManagersTest::TearDown();
    }

    // Both points are in the coordinates of the row's view, the game view when none is given. The
    // movement comes from `from`, not from the row delivered before, so successive moves have to
    // chain their points.
    TouchRow Row(int id, int phase, CGPoint at, CGPoint from, double time, UIView* view = nullptr)
    {
        TouchRow row;
        row.id = id;
        row.phase = phase;
        row.location = at;
        row.previousLocation = from;
        row.timestamp = time;
        row.view = view != nullptr ? view : m_View.get();
        return row;
    }

    // A bad index fails the test but still returns a zeroed touch, whose phase 0 equals
    // kTouchBegan. Tests that depend on the index assert the count first.
    Touch At(unsigned index)
    {
        Touch touch{};
        EXPECT_TRUE(GetTouch(index, touch));
        return touch;
    }

    std::shared_ptr<UIView> m_View;
    TouchScript m_Fingers;
};


// The game view's notifications go to the touch input, as the shell's view
// does.
class TouchView : public UIView
{
public:
    using UIView::UIView;
    // The four notifications can share one function because the phase is read from each touch, not
    // from the notification that brought it.
    void touchesBegan(const std::vector<const UITouch*>& t, const UIEvent& e) override { ProcessTouches(t, e.allTouches); }
    void touchesMoved(const std::vector<const UITouch*>& t, const UIEvent& e) override { ProcessTouches(t, e.allTouches); }
    void touchesEnded(const std::vector<const UITouch*>& t, const UIEvent& e) override { ProcessTouches(t, e.allTouches); }
    void touchesCancelled(const std::vector<const UITouch*>& t, const UIEvent& e) override
    {
        ProcessTouches(t, e.allTouches);
    }
};

class TouchTableTest : public TouchInputTest
{
protected:
    void SetUp() override
    {
        TouchInputTest::SetUp();
        // The assignment lets go of the plain view that the touch input still points to, so the
        // new view has to be set right after it.
        m_View = std::make_shared<TouchView>(CGRectMake(0, 0, 320, 480));
        SetTouchGameView(m_View.get());
    }
};
} // namespace

TEST_F(TouchTableTest, ATapWithinOneFrameShowsBeganThenEnded)
{
    // Both reports fall in frame 1. The slot keeps Began as its phase and holds Ended back until
    // the second update.
    m_Fingers.deliver({Row(1, UITouchPhaseBegan, {160, 120}, {160, 120}, 1.0)});
    m_Fingers.deliver({Row(1, UITouchPhaseEnded, {160, 120}, {160, 120}, 1.01)});
    UpdateTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    Touch touch = At(0);
    EXPECT_EQ(touch.phase, kTouchBegan);
    EXPECT_EQ(touch.fingerId, 0);
    // Points to pixels, origin bottom left.
    EXPECT_FLOAT_EQ(touch.position.x, 320.0f);
    // 120 of 480 points down leaves three quarters of the height below: 960 * (1 - 120 / 480) =
    // 720.
    EXPECT_FLOAT_EQ(touch.position.y, 720.0f);
    EXPECT_FLOAT_EQ(touch.rawPosition.x, 160.0f);
    EXPECT_NEAR(touch.deltaTime, 0.01f, 1e-5f);

    UpdateTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    EXPECT_EQ(At(0).phase, kTouchEnded);
    EXPECT_EQ(At(0).deltaPosition.x, 0.0f);

    // The second update freed the slot after copying the ended touch, so this one has nothing left
    // to copy.
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 0u);
    Touch none{};
    EXPECT_FALSE(GetTouch(0, none));
}

TEST_F(TouchTableTest, QuietTouchesAreStationaryAndMovesAddUp)
{
    m_Fingers.deliver({Row(1, UITouchPhaseBegan, {10, 10}, {10, 10}, 1.0)});
    UpdateTouchesForFrame();
    UpdateTouchesForFrame();
    Touch quiet = At(0);
    EXPECT_EQ(quiet.phase, kTouchStationary);
    EXPECT_EQ(quiet.deltaPosition.x, 0.0f);
    EXPECT_EQ(quiet.deltaPosition.y, 0.0f);

    // Two reports in one frame add up. In x, 10 to 20 to 30 points is 20 + 20 = 40 pixels; in y,
    // 10 to 5 points is a rise of 10 pixels, positive because the origin is at the bottom. The
    // time runs from the report at 1.0, as the quiet frame did not restart it.
    m_Fingers.deliver({Row(1, UITouchPhaseMoved, {20, 10}, {10, 10}, 1.1)});
    m_Fingers.deliver({Row(1, UITouchPhaseMoved, {30, 5}, {20, 10}, 1.2)});
    UpdateTouchesForFrame();
    Touch moved = At(0);
    EXPECT_EQ(moved.phase, kTouchMoved);
    EXPECT_FLOAT_EQ(moved.deltaPosition.x, 40.0f);
    EXPECT_FLOAT_EQ(moved.deltaPosition.y, 10.0f);
    EXPECT_NEAR(moved.deltaTime, 0.2f, 1e-5f);
    EXPECT_EQ(GetActiveTouchCount(), 1);
}

TEST_F(TouchTableTest, TheHundredTwentyNinthTouchIsDroppedAndLaterOnesWork)
{
    ScopedLogCapture log;
    std::vector<TouchRow> rows;
    for (int id = 0; id < kMaxTouchCount + 1; ++id)
        rows.push_back(Row(id, UITouchPhaseBegan, {1, 1}, {1, 1}, 1.0));
    m_Fingers.deliver(rows);
    // Ids 0 to 127 fill the pool, and only id 128 finds no slot and is logged.
    EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"Out of free touches!"});
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), std::uint32_t(kMaxTouchCount));

    // The ended touch still appears in the snapshot of this update, which frees its slot
    // afterwards.
    m_Fingers.deliver({Row(5, UITouchPhaseEnded, {1, 1}, {1, 1}, 1.1)});
    UpdateTouchesForFrame();
    m_Fingers.forget(kMaxTouchCount);
    m_Fingers.deliver({Row(500, UITouchPhaseBegan, {2, 2}, {2, 2}, 1.2)});
    UpdateTouchesForFrame();
    // With all 128 slots taken again, the snapshot has no gaps and its index equals the slot
    // index.
    EXPECT_EQ(GetTouchCount(), std::uint32_t(kMaxTouchCount));
    // The freed slot, and so its finger id, went to the new touch.
    EXPECT_EQ(At(5).fingerId, 5);
    EXPECT_EQ(At(5).phase, kTouchBegan);
    EXPECT_EQ(log.GetMessages().size(), 1u);
}

TEST_F(TouchTableTest, ATouchTheSystemStopsReportingIsCancelled)
{
    ScopedLogCapture log;
    m_Fingers.deliver({Row(1, UITouchPhaseBegan, {1, 1}, {1, 1}, 1.0), Row(2, UITouchPhaseBegan, {2, 2}, {2, 2}, 1.0)});
    UpdateTouchesForFrame();
    m_Fingers.forget(1);
    m_Fingers.deliver({Row(2, UITouchPhaseMoved, {3, 3}, {2, 2}, 1.1)});
    // The check for missing touches runs inside ProcessTouches, so the message is there before the
    // frame update.
    EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"Stale touch detected!"});
    UpdateTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 2u);
    EXPECT_EQ(At(0).phase, kTouchCanceled);
    EXPECT_EQ(At(1).phase, kTouchMoved);
    // A canceled touch is shown for one frame like an ended one, and then only the second touch
    // remains.
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 1u);
}

TEST_F(TouchTableTest, ToolbarTouchesAreIgnoredAndBannerTouchesReadInGameViewPoints)
{
    auto toolbar = std::make_shared<TouchView>(CGRectMake(0, 0, 320, 40));
    auto banner = std::make_shared<TouchView>(CGRectMake(0, 430, 320, 50));
    m_View->addSubview(toolbar);
    m_View->addSubview(banner);
    RegisterViewForTouches(toolbar.get(), 0);
    RegisterViewForTouches(banner.get(), 1);

    // The first row is dropped because of its view before it can take a slot, so the banner's
    // touch becomes index 0.
    m_Fingers.deliver({Row(1, UITouchPhaseBegan, {10, 10}, {10, 10}, 1.0, toolbar.get()),
                       Row(2, UITouchPhaseBegan, {160, 25}, {160, 25}, 1.0, banner.get())});
    UpdateTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    // (160, 455) in the game view: not (160, 25) over the banner's 50 points.
    EXPECT_FLOAT_EQ(At(0).position.x, 320.0f);
    // The banner starts at y = 430, so its 25 becomes 455 in the game view, and 960 * (1 - 455 /
    // 480) is 50 pixels from the bottom.
    EXPECT_NEAR(At(0).position.y, 960.0f * (1.0f - 455.0f / 480.0f), 1e-3f);
    EXPECT_FLOAT_EQ(At(0).rawPosition.y, 455.0f);

    // ResetTouchState leaves the view registrations alone, so views still registered here would
    // carry over into later tests.
    UnregisterViewForTouches(toolbar.get());
    UnregisterViewForTouches(banner.get());
    m_Fingers.deliver({Row(3, UITouchPhaseBegan, {10, 10}, {10, 10}, 1.1, toolbar.get())});
    UpdateTouchesForFrame();
    // The banner's touch, now stationary, and the new toolbar touch, which is no longer ignored.
    EXPECT_EQ(GetTouchCount(), 2u);
}

TEST_F(TouchTableTest, PressureIsReadOnlyWhereTheDeviceMeasuresIt)
{
    TouchRow finger = Row(1, UITouchPhaseBegan, {1, 1}, {1, 1}, 1.0);
    finger.force = 0.5;
    finger.maximumPossibleForce = 6.0;
    TouchRow pencil = Row(2, UITouchPhaseBegan, {1, 1}, {1, 1}, 1.0);
    pencil.type = UITouchTypeStylus;
    pencil.force = 0.25;
    pencil.maximumPossibleForce = 4.0;
    m_Fingers.deliver({finger, pencil});
    UpdateTouchesForFrame();
    // The finger's force of 0.5 is not read without force touch support, so the default of 1
    // stands. The stylus below is read whatever the view's capability is.
    EXPECT_EQ(At(0).pressure, 1.0f);
    EXPECT_EQ(At(0).maximumPossiblePressure, 1.0f);
    EXPECT_EQ(At(1).pressure, 0.25f);
    EXPECT_EQ(At(1).type, UITouchTypeStylus);
    EXPECT_FALSE(IsTouchPressureSupported());

    m_View->forceTouchCapability = UIForceTouchCapabilityAvailable;
    // The earlier answer is cached, so changing the capability alone would still give false.
    // Setting the view again discards it.
    SetTouchGameView(m_View.get());
    EXPECT_TRUE(IsTouchPressureSupported());
}

TEST_F(TouchTableTest, TheMouseFollowsTheTouches)
{
    GUIEventManager& events = *GetGUIEventManager();
    m_Fingers.deliver({Row(1, UITouchPhaseBegan, {80, 240}, {80, 240}, 1.0)});
    UpdateTouchesForFrame();
    EXPECT_TRUE(m_Input->IsKeyPressed(kMouseButtonKeyCode));
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, 160.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().y, 480.0f);
    // A move from (0, 0), then the button.
    ASSERT_EQ(events.GetEventCount(), 2);
    EXPECT_EQ(events.GetEventAt(0).type, InputEvent::kMouseMove);
    EXPECT_EQ(events.GetEventAt(1).type, InputEvent::kMouseDown);
    // GUI events measure y from the top of the screen, the input manager from the bottom.
    EXPECT_FLOAT_EQ(events.GetEventAt(1).mousePosition.y, 960.0f - 480.0f);
    EXPECT_EQ(events.GetEventAt(1).pressure, 1.0f);
    EXPECT_EQ(events.GetEventAt(1).clickCount, 1);
    events.Clear();

    // The button was already down in the previous frame, so the move of 10 points, 20 pixels, is a
    // drag, and no button event goes with it.
    m_Fingers.deliver({Row(1, UITouchPhaseMoved, {90, 240}, {80, 240}, 1.1)});
    UpdateTouchesForFrame();
    ASSERT_EQ(events.GetEventCount(), 1);
    EXPECT_EQ(events.GetEventAt(0).type, InputEvent::kMouseDrag);
    EXPECT_FLOAT_EQ(events.GetEventAt(0).delta.x, 20.0f);
    events.Clear();

    m_Fingers.deliver({Row(1, UITouchPhaseEnded, {90, 240}, {90, 240}, 1.2)});
    UpdateTouchesForFrame();
    EXPECT_FALSE(m_Input->IsKeyHeld(kMouseButtonKeyCode));
    // The finger lifted without moving, so there is no drag event. The release is queued twice,
    // the second time at a position off every control.
    ASSERT_EQ(events.GetEventCount(), 2);
    EXPECT_EQ(events.GetEventAt(0).type, InputEvent::kMouseUp);
    EXPECT_EQ(events.GetEventAt(1).type, InputEvent::kMouseUp);
    EXPECT_EQ(events.GetEventAt(1).mousePosition.x, FLT_MAX);
    EXPECT_EQ(events.GetEventAt(1).mousePosition.y, FLT_MAX);
}

TEST_F(TouchInputTest, AFrameKeepsItsFirstHundredTwentySamplesAndTheNewestReading)
{
    // Samples 0 to 120 are one more than the queue holds. All fall in one frame, since no frame
    // update runs in between, and the join comes first because GetAcceleration reads without the
    // lock.
    std::thread sensor([] {
        for (int i = 0; i <= kMaxAccelerationSamples; ++i)
            AddAccelerometerSample(float(i), 0.0f, -1.0f, 10.0 + i * 0.01);
    });
    sensor.join();
    EXPECT_EQ(GetAccelerationCount(), kMaxAccelerationSamples);
    Acceleration first{};
    Acceleration last{};
    ASSERT_TRUE(GetAccelerationSample(0, first));
    ASSERT_TRUE(GetAccelerationSample(kMaxAccelerationSamples - 1, last));
    EXPECT_EQ(first.acc.x, 0.0f);
    EXPECT_EQ(last.acc.x, float(kMaxAccelerationSamples - 1));
    EXPECT_NEAR(last.deltaTime, 0.01f, 1e-5f);
    // The sample that did not fit in the queue still became the latest reading.
    EXPECT_EQ(GetAcceleration().x, float(kMaxAccelerationSamples));

    // The next frame's first sample starts the queue anew.
    UpdateTouchesForFrame();
    AddAccelerometerSample(1.0f, 2.0f, 3.0f, 20.0);
    EXPECT_EQ(GetAccelerationCount(), 1);
    ClearAccelerometerSamples();
    EXPECT_EQ(GetAccelerationCount(), 0);
    // Clearing also resets the latest reading, whose y was 2.
    EXPECT_EQ(GetAcceleration().y, 0.0f);
}

TEST_F(TouchTableTest, OlderSystemsGiveNoRadiusOrType)
{
    struct Case
    {
        const char* name;
        bool radius;
        bool type;
        float expectedRadius;
        int expectedType;
    };
    const Case cases[] = {
        {"before 8.0", false, false, 0.0f, UITouchTypeDirect},
        {"8.0", true, false, 12.0f, UITouchTypeDirect},
        {"9.0", true, true, 12.0f, UITouchTypeIndirect},
    };
    for (const Case& c : cases)
    {
        // Frees the slot taken by the previous case, so that each case's touch is found at index
        // 0.
        ResetTouchState();
        SetTouchCapabilities(c.radius, c.type, false);
        TouchScript fingers;
        TouchRow row = Row(1, UITouchPhaseBegan, {1, 1}, {1, 1}, 1.0);
        // The touch is indirect in all three cases, but its type is read only when the type
        // capability is on. Otherwise the slot keeps the direct type.
        row.type = UITouchTypeIndirect;
        row.majorRadius = 12.0;
        fingers.deliver({row});
        UpdateTouchesForFrame();
        ASSERT_EQ(GetTouchCount(), 1u) << c.name;
        EXPECT_EQ(At(0).radius, c.expectedRadius) << c.name;
        EXPECT_EQ(At(0).type, c.expectedType) << c.name;
        // An indirect touch moves no mouse button.
        EXPECT_EQ(GetActiveTouchCount(), c.expectedType == UITouchTypeIndirect ? 0 : 1) << c.name;
    }
}

TEST_F(TouchTableTest, ShutdownEmptiesThePoolAndStopsOrientationNotifications)
{
    // Turned on first so that the shutdown has notifications to stop.
    UIDevice::currentDevice().beginGeneratingDeviceOrientationNotifications();
    m_Fingers.deliver({Row(1, UITouchPhaseBegan, {1, 1}, {1, 1}, 1.0)});
    AddAccelerometerSample(1.0f, 0.0f, 0.0f, 1.0);
    ShutdownTouchState();
    EXPECT_FALSE(UIDevice::currentDevice().isGeneratingDeviceOrientationNotifications());
    EXPECT_EQ(GetTouchCount(), 0u);
    EXPECT_EQ(GetAccelerationCount(), 0);
    // A frame update after the shutdown must not bring the dropped touch back.
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 0u);
}
