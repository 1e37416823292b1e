// Control ids, keyboard focus and the event kinds controls see, on the
// contexts of the display stack.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/InputEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Gives each test two display contexts and a current event for display 0. Tests set the event
    // type themselves before calling Run, because ids depend on it.
    class GUIStateTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            CreateGUIContext(0);
            CreateGUIContext(1);
            m_Context = GetGUIContext(0);
            SetNativeEvent(*m_Context, &m_Event);
            m_Event.mousePosition = Vector2f(5.0f, 5.0f);
            // Begun after the mouse position is set, since the clip stack is handed the event.
            m_Context->clipStack.Begin(m_Event);
        }
        void TearDown() override
        {
            DestroyGUIContext(0);
            DestroyGUIContext(1);
            DestroyGlobalControlState();
        }

        // One OnGUI call of the list with these hints (focus type 1, so
        // every control is focusable) in the current event.
        std::vector<int> Run(ControlIdList& list, const std::vector<int>& hints, int focusType = 1)
        {
            // The list is the only memory between calls: passing the same one again lets controls
            // find their earlier ids, in the order of the hints.
            BeginOnGUI(*m_Context, list);
            std::vector<int> ids;
            for (int hint : hints)
                ids.push_back(GetControlID(*m_Context, hint, focusType));
            EndOnGUI(*m_Context);
            return ids;
        }

        DisplayGUIContext* m_Context = nullptr;
        InputEvent m_Event;
    };
}

TEST_F(GUIStateTest, IdsStayWhileTheHintsStayAndAnInsertedControlRenumbersTheOnesAfterIt)
{
    ControlIdList list;
    m_Event.type = GUIEventKind::kLayout;
    // This first pass fills the empty list and sets the ids that the later passes are measured
    // against.
    const std::vector<int> first = Run(list, {10, 20});
    EXPECT_EQ(Run(list, {10, 20}), first);

    // A new hint after them: the earlier two keep theirs.
    const std::vector<int> grown = Run(list, {10, 20, 30});
    EXPECT_EQ(grown[0], first[0]);
    EXPECT_EQ(grown[1], first[1]);
    EXPECT_NE(grown[2], first[1]);

    // A control of the first hint inserted before them takes the first id;
    // the two after it get new ids.
    const std::vector<int> inserted = Run(list, {10, 10, 20});
    EXPECT_EQ(inserted[0], first[0]);
    EXPECT_NE(inserted[1], first[0]);
    EXPECT_NE(inserted[1], first[1]);
    EXPECT_NE(inserted[2], first[1]);

    // During a used event every control gets -1; outside OnGUI fresh ids.
    m_Event.type = GUIEventKind::kUsed;
    EXPECT_EQ(Run(list, {10, 20}), (std::vector<int>{-1, -1}));
    const int outside = GetControlID(*m_Context, 10, 1);
    // Outside OnGUI the hint gives no stability: the same hint asked for twice yields two
    // consecutive ids.
    EXPECT_EQ(GetControlID(*m_Context, 10, 1), outside + 1);
}

TEST_F(GUIStateTest, TabAndBackTabWrapAcrossListsAndClearFocusWithoutFocusableControls)
{
    ControlIdList a, b, passive;
    m_Event.type = GUIEventKind::kLayout;
    const std::vector<int> idsA = Run(a, {1, 2});
    const std::vector<int> idsB = Run(b, {3, 4});
    // Focus types 0 and 2 are never focusable.
    Run(passive, {5}, 0);
    Run(passive, {5}, kFocusTypePassive);

    // The order of this array is the tab order: idsA[0], idsA[1], idsB[0], idsB[1], and then round
    // again.
    ControlIdList* lists[] = {&a, &b};
    struct Case
    {
        const char* name;
        int keyboardControl;
        bool forward;
        int expected;
    };
    const Case cases[] = {
        {"forward within a list", idsA[0], true, idsA[1]},
        {"forward into the next list", idsA[1], true, idsB[0]},
        {"forward from the last wraps to the first", idsB[1], true, idsA[0]},
        {"backward within a list", idsB[1], false, idsB[0]},
        {"backward from the first wraps to the last", idsA[0], false, idsB[1]},
        {"forward without focus starts at the first", 0, true, idsA[0]},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Context->keyboardControl = c.keyboardControl;
        // A key event in place of layout, as when Tab is pressed. The hints are unchanged, so both
        // lists keep the ids that the table was built from.
        m_Event.type = GUIEventKind::kKeyDown;
        Run(a, {1, 2});
        Run(b, {3, 4});
        // The count must match the array. The call moves the focus by writing keyboardControl,
        // starting from the value set for this case.
        ChooseNextKeyboardControl(*m_Context, lists, 2, c.forward);
        EXPECT_EQ(m_Context->keyboardControl, c.expected);
    }

    // The focus is on a control that the offered list does not contain, and that list has nothing
    // focusable, so the focus must end at 0 and not stay on the old id.
    m_Context->keyboardControl = idsA[0];
    Run(passive, {5}, 0);
    ControlIdList* none[] = {&passive};
    ChooseNextKeyboardControl(*m_Context, none, 1, true);
    EXPECT_EQ(m_Context->keyboardControl, 0);
}

TEST_F(GUIStateTest, ADisabledContextHidesTheMouseButNotRepaintAndTheHotControlGetsItsDragOutside)
{
    // In hot, 0 means no hot control, 7 some other control and kId the control being asked about.
    struct Case
    {
        const char* name;
        int kind;
        bool enabled;
        bool mouseInside;
        int hot;
        int expected;
    };
    constexpr int kId = 42;
    // The rows fix the precedence: being disabled hides mouse events even from the hot control,
    // being hot lets a drag through from outside the clip, and repaint and layout pass when
    // disabled.
    const Case cases[] = {
        {"mouse down, enabled, inside", GUIEventKind::kMouseDown, true, true, 0, GUIEventKind::kMouseDown},
        {"mouse down, disabled", GUIEventKind::kMouseDown, false, true, 0, GUIEventKind::kIgnore},
        {"repaint, disabled", GUIEventKind::kRepaint, false, true, 0, GUIEventKind::kRepaint},
        {"layout, disabled", GUIEventKind::kLayout, false, true, 0, GUIEventKind::kLayout},
        {"mouse down outside the clip", GUIEventKind::kMouseDown, true, false, 0, GUIEventKind::kIgnore},
        {"drag outside the clip, not hot", GUIEventKind::kMouseDrag, true, false, 7, GUIEventKind::kIgnore},
        {"drag outside the clip, hot", GUIEventKind::kMouseDrag, true, false, kId, GUIEventKind::kMouseDrag},
        {"drag, hot, disabled", GUIEventKind::kMouseDrag, false, false, kId, GUIEventKind::kIgnore},
        {"key down outside, keyboard control", GUIEventKind::kKeyDown, true, false, 7, GUIEventKind::kKeyDown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Event.type = c.kind;
        // The clip area pushed below covers 0 to 10 on both axes, so (5, 5) is inside it and (-50,
        // -50) outside.
        m_Event.mousePosition = c.mouseInside ? Vector2f(5.0f, 5.0f) : Vector2f(-50.0f, -50.0f);
        // Begins the stack afresh for each case, after the mouse has moved, so the area pushed by
        // the previous case does not carry over.
        m_Context->clipStack.Begin(m_Event);
        Vector2f scroll(0.0f, 0.0f);
        m_Context->clipStack.Push(m_Event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), scroll, Vector2f(0.0f, 0.0f), false);
        m_Context->enabled = c.enabled ? 1 : 0;
        // Set for every row, though it matters for the key row: that event is delivered outside
        // the clip because kId has the keyboard, while 7 is hot.
        m_Context->keyboardControl = kId;
        m_Context->shared->hotControl = c.hot;
        EXPECT_EQ(GetTypeForControl(*m_Context, m_Event, kId), c.expected);
    }
    m_Context->shared->hotControl = 0;
}

TEST_F(GUIStateTest, TheDisplayStackSelectsTheContextAndRefusesOverflowAndUnderflow)
{
    // With nothing pushed, display 0 is the current one.
    EXPECT_EQ(&GetCurrentGUIContext(), GetGUIContext(0));
    ASSERT_TRUE(PushGUIDisplay(1));
    EXPECT_EQ(&GetCurrentGUIContext(), GetGUIContext(1));
    // Pop returns the display it removed, here 1, and not the one that becomes current.
    EXPECT_EQ(PopGUIDisplay(), 1);
    EXPECT_EQ(GetCurrentGUIDisplay(), 0);

    ScopedLogCapture log;
    int pushed = 0;
    // The bound of 200 ends the loop even if no push is ever refused, so a missing limit shows up
    // as a wrong count and not as a hang.
    while (pushed < 200 && PushGUIDisplay(1))
        ++pushed;
    // 128 pushes succeed and the 129th is refused. That refusal writes the single log entry
    // counted after the unwinding, whose pops write none.
    EXPECT_EQ(pushed, 128);
    // The refused push leaves the top of the stack as it was.
    EXPECT_EQ(GetCurrentGUIDisplay(), 1);
    for (int i = 0; i < pushed; ++i)
        PopGUIDisplay();
    EXPECT_EQ(log.GetEntries().size(), 1u);
    // One pop too many: it returns 0, adds the second log entry and leaves display 0 current.
    EXPECT_EQ(PopGUIDisplay(), 0);
    EXPECT_EQ(log.GetEntries().size(), 2u);
    EXPECT_EQ(GetCurrentGUIDisplay(), 0);
}
