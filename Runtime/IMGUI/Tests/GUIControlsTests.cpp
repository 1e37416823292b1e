// The native button and toggle through whole events: press, drag and
// release with the hot control, and the space key on the focused control.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUIDrawFixture.h"

#include <gtest/gtest.h>

namespace
{
    // Sends whole events through two stacked buttons, one OnGUI pass per event, so a press and its
    // release are separate passes that must agree on the control ids.
    class GUIControlsTest : public GUIDraw::Fixture
    {
    protected:
        // One OnGUI call: a button at (10, 10, 100, 30), then a second below
        // it; what each answered.
        std::pair<bool, bool> Buttons(int kind, Vector2f mouse, std::uint16_t character = 0)
        {
            BeginEvent(kind, mouse);
            // BeginEvent leaves the character alone, so it is written on every pass; the default 0
            // wipes the key a previous pass left behind.
            m_Event.character = character;
            BeginOnGUI(*m_Context, m_Ids);
            // Kept in locals because the pass and the clip stack still have to be closed before
            // returning. This button asks for its id first, which makes it entries[0] of m_Ids.
            const bool first = NativeDoButton(*m_Context, Rectf(10, 10, 100, 30), GUIContentData(), m_Style);
            const bool second = NativeDoButton(*m_Context, Rectf(10, 50, 100, 30), GUIContentData(), m_Style);
            EndOnGUI(*m_Context);
            m_Context->clipStack.End(m_Event);
            return {first, second};
        }

        // Lives across passes: the id stored as hot at mouse down has to come back for the same
        // button at mouse up.
        ControlIdList m_Ids;
        GUIStyle m_Style;
    };
}

TEST_F(GUIControlsTest, APressDraggedOutAndReleasedIsNoClickButUsesTheMouseUp)
{
    // The layout pass fills m_Ids, so entries[0] can be read afterwards.
    Buttons(GUIEventKind::kLayout, Vector2f(0, 0));
    const int firstId = m_Ids.entries[0].id;

    EXPECT_EQ(Buttons(GUIEventKind::kMouseDown, Vector2f(20, 20)), std::make_pair(false, false));
    EXPECT_EQ(m_Event.type, GUIEventKind::kUsed);
    EXPECT_EQ(m_Context->shared->hotControl, firstId);
    // (300, 300) lies outside both rectangles, yet the drag is used because the first button is
    // still hot.
    Buttons(GUIEventKind::kMouseDrag, Vector2f(300, 300));
    EXPECT_EQ(m_Event.type, GUIEventKind::kUsed);
    EXPECT_EQ(Buttons(GUIEventKind::kMouseUp, Vector2f(300, 300)), std::make_pair(false, false));
    EXPECT_EQ(m_Event.type, GUIEventKind::kUsed);
    EXPECT_EQ(m_Context->shared->hotControl, 0);
    EXPECT_EQ(m_Context->changed, 0);

    // Pressed and released inside: a click.
    Buttons(GUIEventKind::kMouseDown, Vector2f(20, 20));
    EXPECT_EQ(Buttons(GUIEventKind::kMouseUp, Vector2f(20, 20)), std::make_pair(true, false));
    EXPECT_EQ(m_Context->changed, 1);

    // Pressed outside, released inside: the button never became hot.
    EXPECT_EQ(Buttons(GUIEventKind::kMouseDown, Vector2f(200, 20)), std::make_pair(false, false));
    // x = 200 is past the right edge at 110, so the event keeps its type and stays available to
    // other controls.
    EXPECT_EQ(m_Event.type, GUIEventKind::kMouseDown);
    EXPECT_EQ(Buttons(GUIEventKind::kMouseUp, Vector2f(20, 20)), std::make_pair(false, false));
}

TEST_F(GUIControlsTest, SpaceClicksOnlyTheFocusedButtonAndAToggleInvertsItsValue)
{
    Buttons(GUIEventKind::kLayout, Vector2f(0, 0));
    m_Context->keyboardControl = m_Ids.entries[1].id;
    // 32 is the space character. The focus is on entries[1], so the second answer alone turns
    // true, with the mouse over neither button.
    EXPECT_EQ(Buttons(GUIEventKind::kKeyDown, Vector2f(0, 0), 32), std::make_pair(false, true));
    EXPECT_EQ(m_Event.type, GUIEventKind::kUsed);
    EXPECT_EQ(Buttons(GUIEventKind::kKeyDown, Vector2f(0, 0), 'a'), std::make_pair(false, false));

    const int id = GetControlID(*m_Context, 7, 1);
    BeginEvent(GUIEventKind::kKeyDown);
    m_Event.character = 32;
    m_Context->keyboardControl = id;
    // The toggle returns the new value: false with a space gives true, while further down true
    // with 'a' comes back unchanged.
    EXPECT_TRUE(NativeDoToggle(*m_Context, Rectf(0, 0, 10, 10), id, false, GUIContentData(), m_Style));
    BeginEvent(GUIEventKind::kKeyDown);
    m_Event.character = 'a';
    EXPECT_TRUE(NativeDoToggle(*m_Context, Rectf(0, 0, 10, 10), id, true, GUIContentData(), m_Style));
}

TEST_F(GUIControlsTest, ControlsDrawOnlyOnRepaintAndADisabledButtonStillDraws)
{
    // The content is empty, so the background is what gives a control something to draw.
    m_Style.m_Normal.m_Background = PPtr<Object>(MakeTexture(8, 8));
    Buttons(GUIEventKind::kLayout, Vector2f(0, 0));
    EXPECT_TRUE(Quads().empty());
    BeginEvent(GUIEventKind::kRepaint);
    m_Context->enabled = 0;
    NativeDoLabel(*m_Context, Rectf(0, 0, 10, 10), GUIContentData(), m_Style);
    NativeDoButton(*m_Context, Rectf(0, 20, 10, 10), GUIContentData(), m_Style);
    EXPECT_EQ(Quads().size(), 2u);

    // A null script content warns and converts to the empty content.
    ScopedLogCapture log;
    const GUIContentData& none = ConvertGUIContent(nullptr);
    EXPECT_TRUE(none.text.empty());
    EXPECT_EQ(none.image, 0);
    EXPECT_TRUE(log.Contains("GUIContent is null. Use GUIContent.none."));
}
