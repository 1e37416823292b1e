// The clip stack: what a push does to the visible area, the scroll offset
// and the event's mouse position, its error reports, and the GUI clip
// texture matrix of a clip rectangle.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/IMGUI/ClipStack.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/InputEvent.h"

#include <gtest/gtest.h>

namespace
{
    InputEvent MouseEvent(int kind, Vector2f position, Vector2f delta = Vector2f(0.0f, 0.0f))
    {
        InputEvent event;
        event.type = kind;
        event.mousePosition = position;
        event.delta = delta;
        return event;
    }
}

TEST(ClipStack, PushClipsToTheParentAndMovesTheMouseIntoTheArea)
{
    struct Case
    {
        const char* name;
        Rectf parent;
        Rectf rect;
        Rectf visible;
        Vector2f scroll;
        Vector2f absolute;
        Vector2f mouse;
        bool inside;
    };
    // In the second case -5 puts the left edge at 95 and the parent cuts it at 100: 45 of 50 units
    // stay, the lost 5 go into the scroll, and the mouse counts from the uncut edge, 130 - 95 =
    // 35. In the third the left edge, 180, lies beyond the parent's right edge, 150, so the width
    // is 0 and the mouse reads 130 - 180 = -50.
    const Case cases[] = {
        {"inside the top level", Rectf(), Rectf(10, 20, 100, 50), Rectf(10, 20, 100, 50), Vector2f(0, 0),
         Vector2f(60, 40), Vector2f(50, 20), true},
        {"5 units left of the parent", Rectf(100, 100, 200, 200), Rectf(-5, 10, 50, 50), Rectf(100, 110, 45, 50),
         Vector2f(-5, 0), Vector2f(130, 120), Vector2f(35, 10), true},
        {"entirely outside the parent", Rectf(100, 100, 50, 50), Rectf(80, 0, 30, 30), Rectf(180, 100, 0, 30),
         Vector2f(0, 0), Vector2f(130, 120), Vector2f(-50, 20), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipStack stack;
        InputEvent event = MouseEvent(GUIEventKind::kMouseDown, c.absolute);
        stack.Begin(event);
        Vector2f none(0, 0);
        // Without a parent the rectangle goes straight onto the top level. The parent's push gets
        // its own scroll variable, so the scroll checked below comes from the second push alone.
        if (c.parent.width > 0.0f)
            stack.Push(event, c.parent, none, Vector2f(0, 0), false);
        Vector2f scroll(0, 0);
        stack.Push(event, c.rect, scroll, Vector2f(0, 0), false);
        ASSERT_NE(stack.GetTop(), nullptr);
        EXPECT_EQ(stack.GetTop()->visibleRect, c.visible);
        EXPECT_EQ(scroll.x, c.scroll.x);
        EXPECT_EQ(scroll.y, c.scroll.y);
        EXPECT_EQ(event.mousePosition.x, c.mouse.x);
        EXPECT_EQ(event.mousePosition.y, c.mouse.y);
        EXPECT_EQ(stack.IsMouseInside(), c.inside);
        // One pop for each push, or End would log an error. After End the event has its absolute
        // mouse position back.
        stack.Pop(event);
        if (c.parent.width > 0.0f)
            stack.Pop(event);
        stack.End(event);
        EXPECT_EQ(event.mousePosition.x, c.absolute.x);
        EXPECT_EQ(event.mousePosition.y, c.absolute.y);
    }
}

// A scale of 2 halves the drag's delta, 3 to 1.5, because the mouse is now measured in scaled
// units. A wheel delta is no distance on the screen and stays 3.
TEST(ClipStack, AWheelEventKeepsItsDeltaWhileAMouseDeltaIsMoved)
{
    for (int kind : {GUIEventKind::kScrollWheel, GUIEventKind::kMouseDrag})
    {
        SCOPED_TRACE(kind);
        ClipStack stack;
        InputEvent event = MouseEvent(kind, Vector2f(50, 50), Vector2f(0, 3));
        stack.Begin(event);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
        stack.SetMatrix(event, scale);
        const float expected = kind == GUIEventKind::kScrollWheel ? 3.0f : 1.5f;
        EXPECT_EQ(event.delta.y, expected);
    }
}

TEST(ClipStack, UnbalancedPushesAndPopsAndASingularMatrixAreReported)
{
    ScopedLogCapture log;
    ClipStack stack;
    InputEvent event = MouseEvent(GUIEventKind::kMouseDown, Vector2f(0, 0));
    Vector2f scroll(0, 0);

    stack.Push(event, Rectf(0, 0, 10, 10), scroll, Vector2f(0, 0), false);
    EXPECT_TRUE(log.Contains("GUIClip pushing empty stack not allowed."));

    stack.Begin(event);
    // Begin puts one base entry on the stack, and Pop must refuse to take it, so the count stays
    // 1.
    stack.Pop(event);
    EXPECT_TRUE(log.Contains("Invalid GUIClip stack popping"));
    EXPECT_EQ(stack.GetCount(), 1);

    // Two pushes and one pop leave a clip above the base entry for End to find.
    stack.Push(event, Rectf(0, 0, 10, 10), scroll, Vector2f(0, 0), false);
    stack.Push(event, Rectf(0, 0, 10, 10), scroll, Vector2f(0, 0), false);
    stack.Pop(event);
    stack.End(event);
    EXPECT_TRUE(log.Contains("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"));

    // Clear takes the base entry away too, so End has nothing to close and reports the opposite
    // imbalance.
    stack.Clear();
    stack.End(event);
    EXPECT_TRUE(log.Contains("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"));

    // A used or ignored event ends quietly.
    log.Clear();
    stack.Begin(event);
    stack.Push(event, Rectf(0, 0, 10, 10), scroll, Vector2f(0, 0), false);
    event.type = GUIEventKind::kUsed;
    stack.End(event);
    EXPECT_TRUE(log.GetEntries().empty());

    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(5, 0, 0));
    stack.Begin(event);
    stack.SetMatrix(event, translate);
    Matrix4x4f flat;
    // A Z scale of 0 has no inverse, so the mouse could not be mapped through it. The refused
    // matrix must leave the earlier one in force, hence the X translation of 5 below.
    flat.SetScale(Vector3f(1, 1, 0));
    stack.SetMatrix(event, flat);
    EXPECT_TRUE(log.Contains("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did "
                             "you scale by 0 on Z-axis?"));
    EXPECT_EQ(stack.GetMatrix().Get(0, 3), 5.0f);
}

TEST(ClipStack, TheClipRectangleMapsOntoTheInnerTexelsOfTheClipTexture)
{
    GfxDeviceNull device;
    SetGfxDevice(&device);
    SetGUIClipRect(Rectf(10, 20, 100, 50));
    const Matrix4x4f& m = device.GetState().builtins.matrices[14];
    const Vector3f topLeft = m.MultiplyPoint3(Vector3f(10, 20, 0));
    const Vector3f bottomRight = m.MultiplyPoint3(Vector3f(110, 70, 0));
    // The corners land 1/16 inside the texture's edges, not on 0 and 1. X follows (x - 10) / 100 *
    // 0.875 + 0.0625, so 110 gives 0.9375 and the middle, 60, gives 0.5.
    EXPECT_FLOAT_EQ(topLeft.x, 0.0625f);
    EXPECT_FLOAT_EQ(topLeft.y, 0.0625f);
    EXPECT_FLOAT_EQ(bottomRight.x, 0.9375f);
    EXPECT_FLOAT_EQ(bottomRight.y, 0.9375f);
    EXPECT_EQ(GetGUIClipRect(), Rectf(10, 20, 100, 50));
    // The device lives on this test's stack, so the global pointer must be reset before the test
    // returns.
    SetGfxDevice(nullptr);
}
