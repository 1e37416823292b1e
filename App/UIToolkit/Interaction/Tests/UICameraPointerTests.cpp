// Injected fingers through the event camera, read back from the recorder.

#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"

using namespace InteractionTests;
using Lines_t = std::vector<std::string>;

namespace
{
    // Plays finger sequences through the event camera and compares the recorded notifications,
    // often as one exact list. Down, Move and Up queue a finger's state and Frame lets the camera
    // process it, so the placing of the Frame calls decides which phases the camera sees together.
    // The fixture sets out three buttons, A and B close together and Far well away, and clears the
    // log after the first frame. A recorded line reads as receiver, event and argument, so "Far
    // OnDrop A" means that Far received A.
    class PointerTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            a = Button("A", -150.0f, 0.0f, 1)->get_gameObject();
            b = Button("B", -50.0f, 0.0f, 1)->get_gameObject();
            far = Button("Far", 200.0f, 0.0f, 1)->get_gameObject();
            scene.StepFrame();
            NotificationRecorder::Clear();
        }

        GameObjectRef a;
        GameObjectRef b;
        GameObjectRef far;
    };
}

TEST_F(PointerTest, ATapOverTwoFramesPressesSelectsAtTheFramesEndAndClicks)
{
    const auto p = ScreenOf(a);
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    fingers.Frame();

    // The selection is sent between press and release because it waits for the end of the first
    // frame, and the release comes a frame later.
    EXPECT_EQ(Lines(), (Lines_t{"A OnPress true", "A OnSelect true", "A OnPress false", "A OnClick"}));
    const auto& log = NotificationRecorder::Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].frame, log[1].frame) << "the deferred selection lands at the end of the press's frame";
    EXPECT_EQ(log[2].frame, log[0].frame + 1);
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(UICamera::get_selectionTarget(), a));
    // The finger's state is removed once it has been released.
    EXPECT_EQ(UICamera::touchStates->size, 0);
}

TEST_F(PointerTest, AFingerFirstSeenEndedClicksAndStaysSelected)
{
    const auto p = ScreenOf(a);
    fingers.Down(1, p.x, p.y);
    fingers.Up(1, p.x, p.y);
    // The frame that saw the finger begin is missed: the camera meets it
    // already ended.
    fingers.SkipSnapshot();
    fingers.Frame();
    fingers.Frame();

    // Unlike the two-frame tap, the selection comes after the release here, since press and
    // release share one frame.
    EXPECT_EQ(Lines(), (Lines_t{"A OnPress true", "A OnPress false", "A OnSelect true", "A OnClick"}))
        << "the end-of-frame step of the press must not deselect what the release selected";
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(UICamera::get_selectionTarget(), a));
    // No request is left over that could change the selection in a later frame.
    EXPECT_EQ(UICamera::pendingSelection.Get(), nullptr);
}

TEST_F(PointerTest, ADragReleasedElsewhereDropsWithoutAClick)
{
    const auto from = ScreenOf(a);
    const auto to = ScreenOf(far);
    fingers.Down(1, from.x, from.y);
    fingers.Frame();
    // A first move of 60 starts the drag while the finger is on its way, so the later move to Far
    // belongs to a running drag.
    fingers.Move(1, from.x + 60.0f, from.y);
    fingers.Frame();
    fingers.Move(1, to.x, to.y);
    fingers.Frame();
    // Drops the lines of the press and the drag, so the list below holds the release alone.
    NotificationRecorder::Clear();
    fingers.Up(1, to.x, to.y);
    fingers.Frame();

    EXPECT_EQ(Lines(), (Lines_t{"Far OnDragOut A", "A OnDragEnd", "A OnPress false", "Far OnDrop A"}));
}

TEST_F(PointerTest, LeavingThePressedObjectStartsTheDragAtOnce)
{
    // A's point lies at x -110 and B's at -90, a move of 20 units that crosses from one button to
    // the other.
    const auto from = ScreenOf(a, 40.0f);
    const auto to = ScreenOf(b, -40.0f);
    // Guards the premise: with a longer move the distance alone could start the drag, and the test
    // would no longer show that leaving the object does.
    ASSERT_LT(to.x - from.x, 40.0f) << "within the touch drag distance";
    fingers.Down(1, from.x, from.y);
    fingers.Frame();
    NotificationRecorder::Clear();
    fingers.Move(1, to.x, to.y);
    fingers.Frame();

    const Lines_t lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "A OnDragStart");
    EXPECT_EQ(lines[1], "A OnDragOver A");
    EXPECT_EQ(lines[2], "A OnDragOut A");
    EXPECT_EQ(lines[3], "B OnDragOver A");
    // Compared by its beginning only, because the delta depends on how 20 units project to pixels.
    EXPECT_EQ(lines[4].rfind("A OnDrag (", 0), 0u) << lines[4];
}

TEST_F(PointerTest, ASecondTapCountedAsDoubleAddsADoubleClick)
{
    const auto p = ScreenOf(a);
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    // Long after the first: the engine's tap count decides, not the time.
    fingers.Frame(2.0);
    NotificationRecorder::Clear();
    // The last argument is the tap count. The finger id is new as well, so the double click does
    // not depend on reusing the first finger.
    fingers.Down(2, p.x, p.y, 2);
    fingers.Frame();
    fingers.Up(2, p.x, p.y, 2);
    fingers.Frame();

    // No OnSelect line, since A is still selected from the first tap.
    EXPECT_EQ(Lines(), (Lines_t{"A OnPress true", "A OnPress false", "A OnClick", "A OnDoubleClick"}));
}

TEST_F(PointerTest, ReleasingAllPointersMidDragEndsTheDragWithoutAClick)
{
    const auto p = ScreenOf(a);
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Move(1, p.x + 50.0f, p.y);
    fingers.Frame();
    NotificationRecorder::Clear();

    // Called directly while the finger is still down: no Up is queued, so the drag can be ended by
    // nothing but the pause.
    scene.eventCamera->OnApplicationPause(true);

    const Lines_t lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "A OnDragEnd"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "A OnPress false"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "A OnClick"), lines.end());
    EXPECT_EQ(UICamera::get_pressedPointerCount(), 0);
    EXPECT_EQ(UICamera::touchStates->size, 0);
}

TEST_F(PointerTest, TheFrameTheLastFingerLeavesSkipsTheMouse)
{
    scene.eventCamera->mouseInput = true;
    const auto p = ScreenOf(a);
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    // The flag is still up in the frame of the release itself, although the finger has gone.
    ASSERT_TRUE(UICamera::touchSeenFlag);
    // The snapshot after the release is empty: that frame only clears the
    // flag; the mouse runs from the next one.
    fingers.Frame();
    EXPECT_FALSE(UICamera::touchSeenFlag);
    // Read after the frame that clears the flag, so a change can come only from the frame that
    // follows.
    const float idleTestBefore = scene.eventCamera->nextRaycastTime;
    fingers.Frame();
    EXPECT_NE(scene.eventCamera->nextRaycastTime, idleTestBefore) << "the mouse step ran";
}
