// The script side's controls: boxes, selection grids, and the
// automatic-layout rows and fixed areas, through whole events.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUILayoutUtility.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Scripts/IMGUI/Tests/IMGUIScriptTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;

    // Runs script GUI code as whole events. The test supplies a callback, and Pass wraps it in the
    // native and script begin and end calls, reusing one event record and one id list throughout a
    // test.
    class GUIControlsScriptTest : public IMGUIScriptTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up comes first because the lines below already use m_Context.
            IMGUIScriptTest::SetUp();
            Script::Event::Internal_MakeMasterEventCurrent(0);
            m_Record = m_Context->currentEvent;
        }
        void TearDown() override
        {
            // The script classes keep static state that would otherwise carry over into the next
            // test, such as the current layout or the master event.
            Script::GUILayoutUtility::ResetStatics();
            Script::GUISkin::ClearStatics();
            Script::GUI::ResetStatics();
            Script::GUIUtility::ResetStatics();
            Script::Event::ResetStatics();
            SetNativeEvent(*m_Context, &m_Event);
            // The base tear-down comes last, since the line above still needs m_Context and
            // m_Event.
            IMGUIScriptTest::TearDown();
        }

        // One OnGUI call in an event of that kind at the mouse position.
        void Pass(int kind, Vector2f mouse, const std::function<void()>& onGUI, bool layout = false)
        {
            // Type and position are written anew in each pass, because a control may have turned
            // the last event into kUsed. The wheel delta is not touched, so a test that sets it
            // must also clear it.
            m_Record->type = kind;
            m_Record->mousePosition = mouse;
            m_Context->clipStack.Begin(*m_Record);
            // The calls nest: the native begin encloses the script begin, and the ends run in
            // reverse. The layout flag must be the same in BeginGUI and EndGUI.
            BeginOnGUI(*m_Context, m_Ids);
            Script::GUIUtility::BeginGUI(0, 61, layout ? 1 : 0);
            onGUI();
            Script::GUIUtility::EndGUI(layout ? 1 : 0);
            EndOnGUI(*m_Context);
        }

        // Builds contents whose texts are their own indices, "0" up to count - 1.
        static Scripting::ArrayRef<Ref<Script::GUIContent>> Cells(int count)
        {
            auto cells = Scripting::ArrayRef<Ref<Script::GUIContent>>::New(count);
            for (int i = 0; i < count; ++i)
                cells[i] = Script::GUIContent::New(Scripting::NewString(std::to_string(i).c_str()));
            return cells;
        }

        // Points at the context's current event, which belongs to the script master event; it is
        // not owned here and is set again for each test.
        InputEvent* m_Record = nullptr;
        // Kept between the passes of a test, so a control asked for in the same order finds its
        // earlier id again.
        ControlIdList m_Ids;
    };
}

TEST_F(GUIControlsScriptTest, ABoxOutsideRepaintTakesAnIdAndDrawsNothing)
{
    Pass(GUIEventKind::kMouseDown, Vector2f(5, 5), [] {
        Script::GUI::Box(Script::Rect(0, 0, 10, 10), Script::GUIContent::get_none(), Script::GUIStyle::New());
    });
    // The id is taken although nothing is drawn, so the ids of controls after a box do not depend
    // on the event kind.
    ASSERT_EQ(m_Ids.entries.size(), 1u);
    EXPECT_EQ(m_Ids.entries[0].hint, Script::GUI::Hint("orvan gui box"));
    // The press at (5, 5) is inside the box, yet the box leaves it unused for other controls.
    EXPECT_EQ(m_Record->type, GUIEventKind::kMouseDown);
    // The search from position 0 must answer 0, which makes this a prefix test: the exception's
    // type is compared and its message is left open.
    EXPECT_EQ(Raised([] { Script::GUI::Box(Script::Rect(0, 0, 1, 1), nullptr, nullptr); }).rfind("ArgumentException", 0),
              0u);
}

TEST_F(GUIControlsScriptTest, AGridOfFiveCellsTwoPerRowHasThreeRowsAndAReleasePicksTheNearestCell)
{
    const auto cells = Cells(5);
    const Script::Rect area(0, 0, 100, 90);
    struct Case
    {
        const char* name;
        Vector2f release;
        std::int32_t picked;
    };
    // Without margins, 100 by 90 in two columns and three rows gives cells of 50 by 30, so cell 4
    // covers x 0 to 50 and y 60 to 90. For the release at (150, 60), cell 3 ends at x = 100 and is
    // 50 away, while cell 4 ends at x = 50 and is 100 away.
    const Case cases[] = {
        {"third row", Vector2f(20, 75), 4},
        {"first row right", Vector2f(80, 10), 1},
        {"below the grid, under the last cell", Vector2f(20, 200), 4},
        {"beside the short third row, nearer the cell above", Vector2f(150, 60), 3},
        // Above the line between cells 0 and 1: as near to both.
        {"a tie goes to the lower index", Vector2f(50, -10), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No cell has the index -2, so a result that was never assigned cannot pass for a pick.
        std::int32_t result = -2;
        // The press falls in cell 0 and makes the grid hot. Without it the grid would have no
        // claim on a release outside its area.
        Pass(GUIEventKind::kMouseDown, Vector2f(10, 10),
             [&] { result = Script::GUI::SelectionGrid(area, 0, cells, 2, Script::GUIStyle::New()); });
        EXPECT_EQ(m_Record->type, GUIEventKind::kUsed);
        Pass(GUIEventKind::kMouseUp, c.release,
             [&] { result = Script::GUI::SelectionGrid(area, 0, cells, 2, Script::GUIStyle::New()); });
        EXPECT_EQ(result, c.picked);
        // The release gives up the hot control even when it lands outside the grid, so the next
        // case starts clean.
        EXPECT_EQ(Script::GUIUtility::get_hotControl(), 0);
    }
}

TEST_F(GUIControlsScriptTest, AFixedAreaLaysItsLabelOutFromZeroAndAButtonIsFalseInTheLayoutEvent)
{
    const Ref<Script::GUIStyle> label = Script::GUIStyle::New();
    label->set_fixedWidth(50);
    label->set_fixedHeight(20);
    Ref<Script::GUILayoutContainer> area;
    // Starts as true, so the false checked below must come from Button.
    bool clicked = true;
    auto onGUI = [&] {
        Script::GUILayout::BeginFixedArea(Script::Rect(20, 40, 300, 200));
        Script::GUILayout::Label(Script::GUIContent::get_none(), label);
        Script::GUILayout::EndFixedArea();
        clicked = Script::GUILayout::Button(Script::GUIContent::get_none(), label);
        // The area is fetched inside the callback, while this event's layout is still the current
        // one. It is the first floating container, hence item 0.
        area = Scripting::As<Script::GUILayoutContainer>(
            Ref<System::Object>(Script::GUILayoutUtility::get_current()->floatingContainers->GetItem(0).Get()));
    };
    Pass(GUIEventKind::kLayout, Vector2f(0, 0), onGUI, true);
    EXPECT_FALSE(clicked);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->rect.x, 20.0f);
    EXPECT_EQ(area->rect.y, 40.0f);
    EXPECT_EQ(area->rect.width, 300.0f);
    EXPECT_EQ(area->rect.height, 200.0f);
    // The label's rect is relative to its area: it stays at (0, 0) although the area itself stands
    // at (20, 40).
    const Ref<Script::GUILayoutItem> inside = area->GetItem(0);
    EXPECT_EQ(inside->rect.x, 0.0f);
    EXPECT_EQ(inside->rect.y, 0.0f);
}

TEST_F(GUIControlsScriptTest, LaidOutControlsAfterAClickSeeItUsedAndANullContentStillWarns)
{
    const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
    style->set_fixedWidth(50);
    style->set_fixedHeight(20);
    // The callback captures this by reference, so setting it to null later changes what the second
    // button and the label receive.
    Ref<Script::GUIContent> second = Script::GUIContent::get_none();
    bool clicked[2] = {true, true};
    auto onGUI = [&] {
        clicked[0] = Script::GUILayout::Button(Script::GUIContent::get_none(), style);
        clicked[1] = Script::GUILayout::Button(second, style);
        Script::GUILayout::Label(second, style);
    };
    // The controls stack downwards, 20 high each: the first button covers y 0 to 20 and the second
    // y 20 to 40, so y = 25 hits the second. A layout pass runs ahead of each press to provide
    // those rects.
    Pass(GUIEventKind::kLayout, Vector2f(5, 25), onGUI, true);
    // Three controls run but two ids are taken, because the label asks for none.
    ASSERT_EQ(m_Ids.entries.size(), 2u);
    // The press is the second button's; the first sees it before it is used.
    Pass(GUIEventKind::kMouseDown, Vector2f(5, 25), onGUI, true);
    EXPECT_EQ(m_Record->type, GUIEventKind::kUsed);
    EXPECT_EQ(GetGlobalControlState().hotControl, m_Ids.entries[1].id);
    Pass(GUIEventKind::kLayout, Vector2f(5, 5), onGUI, true);
    // Now the first takes the press; the second, in the used event, keeps
    // nothing of it.
    Pass(GUIEventKind::kMouseDown, Vector2f(5, 5), onGUI, true);
    // No release came in between, so the hot control was still the second button's until this
    // press moved it to the first.
    EXPECT_EQ(GetGlobalControlState().hotControl, m_Ids.entries[0].id);
    // A press alone is not a click, so even the button that took it returns false.
    EXPECT_FALSE(clicked[0]);
    EXPECT_FALSE(clicked[1]);
    EXPECT_EQ(m_Ids.entries.size(), 2u);

    // A null content warns in the used event as in every other.
    second = nullptr;
    Pass(GUIEventKind::kLayout, Vector2f(5, 5), onGUI, true);
    // The capture opens after the layout pass, so warnings from that pass are not counted. The two
    // expected are from the second button and the label; the first button has a content.
    ScopedLogCapture log;
    Pass(GUIEventKind::kMouseDown, Vector2f(5, 5), onGUI, true);
    const std::vector<std::string> messages = log.GetMessages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("GUIContent is null") != std::string::npos; }),
              2);
}

TEST_F(GUIControlsScriptTest, RowsPlaceTheirControlsSideBySide)
{
    const Ref<Script::GUIStyle> cell = Script::GUIStyle::New();
    cell->set_fixedWidth(30);
    cell->set_fixedHeight(10);
    std::vector<Script::Rect> rects;
    auto onGUI = [&] {
        // The callback runs in both passes, and clearing here leaves just the three rects of the
        // repaint pass to be checked.
        rects.clear();
        Script::GUILayout::BeginRow();
        for (int i = 0; i < 3; ++i)
            rects.push_back(Script::GUILayoutUtility::ReserveRect(Script::GUIContent::get_none(), cell, nullptr));
        Script::GUILayout::EndRow();
    };
    Pass(GUIEventKind::kLayout, Vector2f(0, 0), onGUI, true);
    Pass(GUIEventKind::kRepaint, Vector2f(0, 0), onGUI, true);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].x, 0.0f);
    EXPECT_EQ(rects[1].x, 30.0f);
    EXPECT_EQ(rects[2].x, 60.0f);
    EXPECT_EQ(rects[2].y, 0.0f);
}

namespace
{
    // The step button's time, moved by hand in the test. The recorded steps subtract the starting
    // value of 1'000'000, so they read as milliseconds since the press.
    std::uint64_t s_ClockMs = 1'000'000;
    std::uint64_t FakeClock(void*) { return s_ClockMs; }
}

TEST_F(GUIControlsScriptTest, AHeldRepeatButtonIsTrueEveryRepaintAndAStepButtonRepeatsAt250Then30)
{
    const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
    const Script::Rect rect(0, 0, 20, 20);
    bool result = false;
    auto button = [&] { result = Script::GUI::RepeatButton(rect, Script::GUIContent::get_none(), style); };
    // The press makes the button hot but returns false; the answer turns true in the repaints that
    // follow while it is held.
    Pass(GUIEventKind::kMouseDown, Vector2f(5, 5), button);
    EXPECT_FALSE(result);
    for (int frame = 0; frame < 3; ++frame)
    {
        Pass(GUIEventKind::kRepaint, Vector2f(5, 5), button);
        EXPECT_TRUE(result) << frame;
    }
    // The button is 20 wide, so x = 50 is outside it and the release does not count.
    Pass(GUIEventKind::kMouseUp, Vector2f(50, 5), button);
    EXPECT_FALSE(result) << "released outside";

    // Installed before the press, so that the press and the repeats are timed by the same clock.
    SetWallClockSource(&FakeClock, nullptr);
    std::vector<std::uint64_t> steps;
    auto step = [&] {
        if (Script::GUI::ScrollerStepButton(99, rect, style))
            steps.push_back(s_ClockMs - 1'000'000);
    };
    Pass(GUIEventKind::kMouseDown, Vector2f(5, 5), step);
    // The press pass and the repaint at 0 give one step between them. At 249 the first delay is
    // not over, at 250 it is; 260 and 279 are less than 30 after that step, and 280 is exactly 30.
    for (std::uint64_t at : {0u, 100u, 249u, 250u, 260u, 279u, 280u})
    {
        s_ClockMs = 1'000'000 + at;
        Pass(GUIEventKind::kRepaint, Vector2f(5, 5), step);
    }
    SetWallClockSource(nullptr, nullptr);
    EXPECT_EQ(steps, (std::vector<std::uint64_t>{0, 250, 280}));
}

TEST_F(GUIControlsScriptTest, AFittingScrollViewTakesSixIdsInLayoutAndAWheelAppliesNextPass)
{
    const Ref<Script::GUIStyle> none = Script::GUIStyle::get_none();
    Script::Vector2 scroll(0, 0);
    const Script::Rect rect(0, 0, 100, 100);
    const Script::Rect fits(0, 0, 80, 80);
    auto view = [&](const Script::Rect& content) {
        // The inner callback runs after view has returned, so it keeps its own copy of content;
        // the rest it reaches by reference in the test's scope.
        return [&, content] {
            // The returned position is fed in again in the next pass, which is how a scroll
            // carries over from event to event.
            scroll = Script::GUI::BeginScrollView(rect, scroll, content, false, false, none, none, none);
            Script::GUI::EndScrollView(true);
        };
    };
    Pass(GUIEventKind::kLayout, Vector2f(0, 0), view(fits));
    // The scroll view's own id and the six of its two scrollbars.
    EXPECT_EQ(m_Ids.entries.size(), 7u);

    const Script::Rect tall(0, 0, 100, 400);
    m_Record->delta = Vector2f(0, 3);
    Pass(GUIEventKind::kScrollWheel, Vector2f(50, 50), view(tall));
    EXPECT_EQ(scroll.y, 0.0f) << "nothing changes in the wheel event";
    EXPECT_EQ(m_Record->type, GUIEventKind::kUsed);
    // Pass leaves the delta alone, so it is cleared here before the repaint.
    m_Record->delta = Vector2f(0, 0);
    Pass(GUIEventKind::kRepaint, Vector2f(50, 50), view(tall));
    // A delta of 3 moves the view by 60, or 20 for each unit, well inside the 300 that content 400
    // high can scroll in a view of 100.
    EXPECT_EQ(scroll.y, 60.0f);
}
