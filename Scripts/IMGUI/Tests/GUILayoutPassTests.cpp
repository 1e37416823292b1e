// The script side of the OnGUI pass and automatic layout through whole
// events: BeginGUI and EndGUI around recorded and replayed rectangles,
// contexts per script and window, the screen limit, fixed areas and windows.

#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUILayoutUtility.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Scripts/IMGUI/Tests/IMGUIScriptTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;
    using Kind = Script::GUILayoutConstraint::Kind;

    // Runs whole OnGUI events against the script-side layout. A test calls Pass with the layout
    // kind to record controls, then with another kind under the same instance id to read back the
    // rectangles that the first pass worked out. Between the two, the recorded tree lives in
    // script statics, so TearDown has to drop it before another test uses the same ids.
    class GUILayoutPassTest : public IMGUIScriptTest
    {
    protected:
        void SetUp() override
        {
            IMGUIScriptTest::SetUp();
            Script::Event::Internal_MakeMasterEventCurrent(0);
            // Read only after the master event was made current, so that the kinds written by Pass
            // go into the record the script's Event reads.
            m_Record = m_Context->currentEvent;
            m_Label = Script::GUIStyle::New();
            // With a fixed 40 by 10 and no margins, label n of a plain column is expected at y =
            // 10 * n.
            m_Label->set_fixedWidth(40);
            m_Label->set_fixedHeight(10);
        }
        void TearDown() override
        {
            // Some tests count on starting without contexts: one expects scriptContexts to be
            // null, another counts its entries.
            Script::GUILayoutUtility::ResetStatics();
            Script::GUISkin::ClearStatics();
            Script::GUI::ResetStatics();
            Script::Event::ResetStatics();
            // Points the context back at the fixture's own event before the base class tears down.
            SetNativeEvent(*m_Context, &m_Event);
            IMGUIScriptTest::TearDown();
        }

        // One OnGUI call of a layout script in an event of that kind, as the
        // native pass runs it.
        void Pass(int kind, std::int32_t instanceId, const std::function<void()>& onGUI)
        {
            // The kind is written before the clip stack and the pass begin, because both work from
            // the event's current kind.
            m_Record->type = kind;
            m_Context->clipStack.Begin(*m_Record);
            BeginOnGUI(*m_Context, m_Ids);
            // The last argument switches automatic layout on; the test of the utility side passes
            // 0 to leave it off.
            Script::GUIUtility::BeginGUI(0, instanceId, 1);
            onGUI();
            // In a layout event this call computes the rectangles, so nothing read from the tree
            // inside onGUI is final yet. An exception leaving onGUI would skip this line and the
            // next, which is why tests catch expected ones inside the callback.
            Script::GUIUtility::EndGUI(1);
            EndOnGUI(*m_Context);
        }

        // Without content or constraints the size comes from m_Label alone. In a layout event the
        // call records an item and answers a placeholder; in a replayed event it answers the next
        // recorded rectangle.
        Script::Rect Reserve() { return Script::GUILayoutUtility::ReserveRect(Script::GUIContent::get_none(), m_Label, nullptr); }

        InputEvent* m_Record = nullptr;
        ControlIdList m_Ids;
        Ref<Script::GUIStyle> m_Label;
    };
}

// Three labels are recorded and then replayed in the same order. Replay goes by position, so a
// fourth request finds no item left.
TEST_F(GUILayoutPassTest, RecordedRectanglesAreReplayedInOrderAndAnExtraOneRaises)
{
    std::vector<Script::Rect> rects;
    Pass(GUIEventKind::kLayout, 11, [&] {
        for (int i = 0; i < 3; ++i)
            rects.push_back(Reserve());
    });
    for (const Script::Rect& r : rects)
        EXPECT_EQ(r.width, 1.0f) << "the placeholder in the layout event";
    rects.clear();
    std::string raised;
    Pass(GUIEventKind::kRepaint, 11, [&] {
        for (int i = 0; i < 3; ++i)
            rects.push_back(Reserve());
        // Caught inside the callback, so the pass still ends with its EndGUI and EndOnGUI.
        raised = Raised([&] { Reserve(); });
    });
    ASSERT_EQ(rects.size(), 3u);
    // Each row starts where the one above ends: 0, then 0 + 10, then 10 + 10.
    EXPECT_EQ(rects[0].y, 0.0f);
    EXPECT_EQ(rects[1].y, 10.0f);
    EXPECT_EQ(rects[2].y, 20.0f);
    EXPECT_EQ(rects[2].width, 40.0f);
    // rfind with position 0 matches only at the start, so the text has to begin with the
    // exception's name.
    EXPECT_EQ(raised.rfind("ArgumentException", 0), 0u) << raised;
    EXPECT_NE(raised.find("Repaint"), std::string::npos) << raised;

    // A used event records nothing and answers the placeholder.
    Pass(GUIEventKind::kUsed, 11, [&] { EXPECT_EQ(Reserve().height, 1.0f); });
}

TEST_F(GUILayoutPassTest, AScriptsTreeIsCappedAtTheScreenInPointsAndScriptsKeepSeparateTrees)
{
    // Two pixels per point halve the screen in points: 1136 / 2 = 568.
    m_Context->pixelsPerPoint = 2.0f;
    const auto wide = Script::GUILayoutConstraintList::New(1);
    // 1000 points would fit the 1136 of an unscaled screen but not 568, so the cap has to come
    // from the scaled width.
    wide[0] = Script::GUILayoutConstraint::New(Kind::MinWidth, 1000);
    Pass(GUIEventKind::kLayout, 21, [&] {
        Script::GUILayoutUtility::ReserveRect(Script::GUIContent::get_none(), m_Label, wide);
    });
    Pass(GUIEventKind::kLayout, 22, [&] { Reserve(); });
    // The widths checked below were stored by the two layout passes, so restoring the scale here
    // does not change them.
    m_Context->pixelsPerPoint = 1.0f;
    // The scene's screen is 1136 pixels wide.
    const Ref<Script::GUILayoutContext> first = Script::GUILayoutUtility::SelectContext(21, false);
    const Ref<Script::GUILayoutContext> second = Script::GUILayoutUtility::SelectContext(22, false);
    EXPECT_EQ(first->activeContainer->rect.width, 568.0f);
    EXPECT_NE(first->activeContainer, second->activeContainer);
    // The second script holds one 40 wide label; the 1000 point minimum of script 21 must not show
    // up here.
    EXPECT_EQ(second->activeContainer->rect.width, 40.0f);
}

// The layout event records a plain item in first place, and the later event asks for a container
// in that same place. The kinds of the two entries differ, so the replay has to raise instead of
// handing out the label as a group.
TEST_F(GUILayoutPassTest, AGroupWhereALabelWasRecordedRaisesNamingTheEvent)
{
    Pass(GUIEventKind::kLayout, 31, [&] { Reserve(); });
    std::string raised;
    // A mouse-down replays the recorded tree just as a repaint does, and the message must name the
    // event that is actually running.
    Pass(GUIEventKind::kMouseDown, 31, [&] {
        raised = Raised([&] {
            Script::GUILayoutUtility::BeginContainer(Script::GUIStyle::get_none(), nullptr,
                                                     Script::GUILayoutUtility::ContainerKind::Plain);
        });
    });
    EXPECT_EQ(raised.rfind("ArgumentException", 0), 0u) << raised;
    EXPECT_NE(raised.find("MouseDown"), std::string::npos) << raised;
}

TEST_F(GUILayoutPassTest, AFixedAreaIsExactlyItsSizeAndAWindowIsWidenedToItsContents)
{
    Ref<Script::GUILayoutContainer> area;
    Pass(GUIEventKind::kLayout, 41, [&] {
        area = Script::GUILayoutUtility::BeginFloatingContainer(Script::GUIStyle::get_none(),
                                                                Script::GUILayoutUtility::ContainerKind::Plain);
        // Equal minimum and maximum leave the layout no freedom, so the 40 by 10 label inside can
        // neither shrink nor grow the area.
        area->minWidth = area->maxWidth = 300;
        area->minHeight = area->maxHeight = 200;
        // Only the position counts here; the zero width and height are replaced by 300 and 200
        // when EndGUI lays out.
        area->rect = Script::Rect(5, 6, 0, 0);
        Reserve();
        // Closes the area opened above, keeping begin and end calls balanced before the pass ends.
        Script::GUILayoutUtility::EndContainer();
    });
    EXPECT_EQ(area->rect.x, 5.0f);
    EXPECT_EQ(area->rect.width, 300.0f);
    EXPECT_EQ(area->rect.height, 200.0f);

    // A window needing 200 points, shown at 150.
    NativeDoWindow(*m_Context, 5, Rectf(10, 10, 150, 100), nullptr, GUIContentData(), nullptr, nullptr, false);
    const auto needs = Script::GUILayoutConstraintList::New(1);
    // The minimum of 200 is wider than the window's 150, which forces the layout to widen it.
    needs[0] = Script::GUILayoutConstraint::New(Kind::MinWidth, 200);
    // The window's pass is written out by hand because Pass selects a script's context, while this
    // one needs the context of window 5.
    m_Record->type = GUIEventKind::kLayout;
    BeginOnGUI(*m_Context, m_Ids);
    Script::GUILayoutUtility::SelectContext(5, true);
    Script::GUILayoutUtility::BeginWindowPass(5, Script::GUIStyle::get_none(), nullptr);
    const Ref<Script::GUILayoutContainer> root = Script::GUILayoutUtility::get_current()->activeContainer;
    // Set before PerformLayout, so that the container is laid out as the root of window 5 and the
    // result reaches the native window.
    root->isWindowRoot = true;
    Script::GUILayoutUtility::ReserveRect(Script::GUIContent::get_none(), m_Label, needs);
    Script::GUILayoutUtility::PerformLayout();
    EndOnGUI(*m_Context);
    // Widened to its contents' minimum, and no taller than their maximum.
    EXPECT_EQ(GetWindowRect(*m_Context, 5), Rectf(10, 10, 200, 10));
    // The size went from 150 by 100 to 200 by 10, and the native window has to be marked as
    // changed.
    EXPECT_TRUE(m_Context->windows->Find(5)->moved);
}

TEST_F(GUILayoutPassTest, TheUtilitySideOfThePass)
{
    // Use-layout 0 selects no context; EndGUI with type 0 in a layout event
    // runs no layout but selects the stored instance's context and resets
    // the temporaries.
    m_Record->type = GUIEventKind::kLayout;
    BeginOnGUI(*m_Context, m_Ids);
    Script::GUIUtility::BeginGUI(0, 51, 0);
    // Nothing has asked for a context so far, so the map itself does not exist yet.
    EXPECT_EQ(Script::GUILayoutUtility::scriptContexts, nullptr);
    // Leaves a text in the shared temporary content, giving the reset in EndGUI something to
    // clear.
    Script::GUIContent::TempText(Scripting::NewString("kept"));
    Script::GUIUtility::EndGUI(0);
    EndOnGUI(*m_Context);
    // Selecting the context of instance 51 in EndGUI created the map.
    ASSERT_NE(Script::GUILayoutUtility::scriptContexts, nullptr);
    // TempText hands out one shared object, so what it returns is valid only until the next call
    // or reset.
    EXPECT_EQ(Script::GUIContent::TempText(nullptr), Script::GUIContent::s_Text);
    EXPECT_EQ(Script::GUIContent::s_Image->m_Image, nullptr);

    // Outside a pass the GUI refuses.
    EXPECT_EQ(Raised([] { Script::GUIUtility::RequireOnGUI(); }).rfind("ArgumentException", 0), 0u);
    // No pass is open here, so even reading the skin raises.
    EXPECT_EQ(Raised([] { Script::GUI::get_skin(); }).rfind("ArgumentException", 0), 0u);

    // The exit exception, wrapped twice in invocation wrappers, is handled;
    // inside another class it is not.
    auto make = [](ScriptingClassPtr klass, Ref<System::Exception> inner) {
        // Builds an exception of the given class and links the inner one straight into its field,
        // so chains of any shape can be made.
        Ref<System::Exception> e(static_cast<System::Exception*>(NewScriptingObject(klass)));
        e->m_InnerException = inner;
        return e;
    };
    const Ref<System::Exception> exit = make(Script::ExitOnGUIException::s_ScriptingClass, nullptr);
    const ScriptingClassPtr wrapper = System::Reflection::TargetInvocationException::s_ScriptingClass;
    // With two wrappers around the exit exception, looking only one level down would miss it.
    EXPECT_TRUE(Script::GUIUtility::EndGUIFromException(make(wrapper, make(wrapper, exit))));
    // The outer class here is the plain Exception, not the invocation wrapper, so its inner
    // exception must not be looked at.
    EXPECT_FALSE(Script::GUIUtility::EndGUIFromException(make(GetScriptingCorlibClasses().m_Exception, exit)));
    // Null is accepted and counts as not handled.
    EXPECT_FALSE(Script::GUIUtility::EndGUIFromException(nullptr));

    // State objects by exact class: A, then B, is a fresh B.
    const ScriptingClassPtr a = Script::GUIContent::s_ScriptingClass;
    const ScriptingClassPtr b = Script::GUISettings::s_ScriptingClass;
    const Ref<System::Object> first = Script::GUIControlStateCache::GetStateObject(a, 77);
    // The same class and id give back the same object, which is how a control keeps its state
    // between events.
    EXPECT_EQ(Script::GUIControlStateCache::GetStateObject(a, 77), first);
    // An id holds one state object at a time: asking for b under 77 replaces the one of class a.
    const Ref<System::Object> other = Script::GUIControlStateCache::GetStateObject(b, 77);
    EXPECT_EQ(other->GetScriptingClass(), b);
    // The first object was lost when b took its place, so a gets a new one and any state kept in
    // the old one is gone.
    EXPECT_NE(Script::GUIControlStateCache::GetStateObject(a, 77), first);

    // A static method or one without the attribute gives -1.
    const Ref<System::Type> style(reinterpret_cast<System::Type*>(ScriptingClassGetSystemType(Script::GUIStyle::s_ScriptingClass)));
    EXPECT_EQ(Script::GUITargetAttribute::GetGUITargetAttrValue(style, Scripting::NewString("get_none")), -1);
    EXPECT_EQ(Script::GUITargetAttribute::GetGUITargetAttrValue(style, Scripting::NewString("get_name")), -1);
    // A name that matches no method gives -1 as well, without raising.
    EXPECT_EQ(Script::GUITargetAttribute::GetGUITargetAttrValue(style, Scripting::NewString("nothing")), -1);
}

namespace
{
    // A column of labels with a row of two in the middle, as one OnGUI.
    void ColumnWithRow(const Ref<Script::GUIStyle>& label, int labels, std::vector<Script::Rect>& rects)
    {
        // Used for both kinds of pass: the caller gets placeholders from a layout event and real
        // rectangles from a repaint.
        auto reserve = [&] {
            rects.push_back(Script::GUILayoutUtility::ReserveRect(Script::GUIContent::get_none(), label, nullptr));
        };
        reserve();
        const Ref<Script::GUILayoutContainer> row = Script::GUILayoutUtility::BeginContainer(
            Script::GUIStyle::get_none(), nullptr, Script::GUILayoutUtility::ContainerKind::Plain);
        // The container begins as a column; clearing the flag puts the next two labels side by
        // side.
        row->vertical = false;
        reserve();
        reserve();
        Script::GUILayoutUtility::EndContainer();
        // Starts at 1 because the label above the row is already counted. The argument 2 thus
        // gives four rectangles: one label, two in the row and one below.
        for (int i = 1; i < labels; ++i)
            reserve();
    }
}

// A layout that repeats the last one may keep its items and rectangles. The test first shows that
// they are kept, then changes one input at a time (count, margin, size, style, screen) and checks
// that the kept result is given up.
TEST_F(GUILayoutPassTest, ARepeatedLayoutKeepsItsRectanglesAndEveryChangeLaysOutAfresh)
{
    // The layout event, then the rectangles a repaint reads back.
    auto frame = [&](const std::function<void(std::vector<Script::Rect>&)>& onGUI) {
        // The layout event answers only placeholders, so they are collected apart and dropped.
        std::vector<Script::Rect> ignored;
        Pass(GUIEventKind::kLayout, 61, [&] { onGUI(ignored); });
        std::vector<Script::Rect> rects;
        Pass(GUIEventKind::kRepaint, 61, [&] { onGUI(rects); });
        return rects;
    };
    auto column = [&](int labels) {
        // The count is captured by value, since the returned function runs after this lambda's
        // parameter is gone.
        return [this, labels](std::vector<Script::Rect>& rects) { ColumnWithRow(m_Label, labels, rects); };
    };
    auto ys = [](const std::vector<Script::Rect>& rects) {
        std::vector<float> result;
        for (const Script::Rect& r : rects)
            result.push_back(r.y);
        return result;
    };
    // Looked up at every use, because a changed layout may put another container in place.
    auto root = [] { return Script::GUILayoutUtility::SelectContext(61, false)->activeContainer; };

    const std::vector<Script::Rect> first = frame(column(2));
    // The two middle entries share y 10 as members of the row, and the last label follows at 10 +
    // 10.
    EXPECT_EQ(ys(first), (std::vector<float>{0, 10, 10, 20}));
    EXPECT_EQ(first[2].x, 40.0f);
    // Held on to so that the next layout can be checked for using the very same item, not just an
    // equal one.
    const Ref<Script::GUILayoutItem> item = root()->GetItem(0);
    // The same controls again: the same rectangles, from the same items.
    EXPECT_EQ(ys(frame(column(2))), ys(first));
    EXPECT_EQ(root()->GetItem(0), item);
    EXPECT_EQ(frame(column(2))[2].x, 40.0f);

    // Each change below must reach the rectangles.
    EXPECT_EQ(ys(frame(column(3))), (std::vector<float>{0, 10, 10, 20, 30}));
    // Going back to two labels must also drop the extra row from the tree.
    EXPECT_EQ(ys(frame(column(2))), ys(first));
    // The margin counts between rows but not above the first, whose margin moves out to the root:
    // 0, then 10 + 4 = 14, then 14 + 10 + 4 = 28.
    m_Label->get_margin()->set_top(4);
    EXPECT_EQ(ys(frame(column(2))), (std::vector<float>{0, 14, 14, 28}));
    m_Label->get_margin()->set_top(0);
    m_Label->set_fixedHeight(20);
    EXPECT_EQ(ys(frame(column(2))), (std::vector<float>{0, 20, 20, 40}));
    m_Label->set_fixedHeight(10);
    // The second label of the row starts at the first one's right edge, so its x follows the
    // width.
    m_Label->set_fixedWidth(30);
    EXPECT_EQ(frame(column(2))[2].x, 30.0f);
    m_Label->set_fixedWidth(40);
    // With all the edits undone, the first result has to return.
    EXPECT_EQ(ys(frame(column(2))), ys(first));

    // Another style in one place, and a style edited between two controls
    // of one pass.
    const Ref<Script::GUIStyle> tall = Script::GUIStyle::New(m_Label);
    // A copy of m_Label that differs in height alone, so the change of rows to 0, 30, 30 and 60
    // comes from the style passed in.
    tall->set_fixedHeight(30);
    EXPECT_EQ(ys(frame([&](std::vector<Script::Rect>& rects) {
                  ColumnWithRow(tall, 2, rects);
              })),
              (std::vector<float>{0, 30, 30, 60}));
    EXPECT_EQ(ys(frame([&](std::vector<Script::Rect>& rects) {
                  rects.push_back(Reserve());
                  // Each item takes its size when it is reserved: the first keeps height 10, and
                  // the second records 25 from the same style.
                  m_Label->set_fixedHeight(25);
                  rects.push_back(Reserve());
                  // Put back inside the callback, so that the first label again sees 10 in the
                  // repaint.
                  m_Label->set_fixedHeight(10);
              })),
              (std::vector<float>{0, 10}));
    EXPECT_EQ(root()->GetItem(1)->minHeight, 25.0f);

    // A screen in fewer points caps the root anew.
    const auto wide = Script::GUILayoutConstraintList::New(1);
    wide[0] = Script::GUILayoutConstraint::New(Kind::MinWidth, 1000);
    auto wideLabel = [&](std::vector<Script::Rect>& rects) {
        rects.push_back(Script::GUILayoutUtility::ReserveRect(Script::GUIContent::get_none(), m_Label, wide));
    };
    frame(wideLabel);
    // The repeat gives the layout a chance to keep its tree, so the change of scale below meets a
    // kept result.
    frame(wideLabel);
    // 1000 is below the screen's 1136 points, so no cap applies yet.
    EXPECT_EQ(root()->rect.width, 1000.0f);
    m_Context->pixelsPerPoint = 2.0f;
    frame(wideLabel);
    // The controls are the same as before; only the screen limit changed, to 1136 / 2.
    EXPECT_EQ(root()->rect.width, 568.0f);
    m_Context->pixelsPerPoint = 1.0f;
    frame(wideLabel);
    EXPECT_EQ(root()->rect.width, 1000.0f);
}

// For each way the controls can differ from the last tree, the same controls are laid out for
// script 81, which has a tree to walk, and for an id never used before. Both must give equal
// rectangles and equal errors.
TEST_F(GUILayoutPassTest, ALayoutWalkingTheLastTreeInPlaceEndsAsAFreshLayoutWhereverTheControlsDiffer)
{
    using Controls = std::function<void()>;
    // Null outside the repaint of frame, so that placeholders and the requests of oneMore are not
    // collected.
    std::vector<Script::Rect>* read = nullptr;
    auto reserve = [&](const Ref<Script::GUIStyle>& style) {
        const Script::Rect r = Script::GUILayoutUtility::ReserveRect(Script::GUIContent::get_none(), style, nullptr);
        if (read != nullptr)
            read->push_back(r);
    };
    auto labels = [&](int count) -> Controls {
        return [&reserve, this, count] {
            for (int i = 0; i < count; ++i)
                reserve(m_Label);
        };
    };
    auto frame = [&](std::int32_t id, const Controls& controls) {
        Pass(GUIEventKind::kLayout, id, controls);
        std::vector<Script::Rect> rects;
        read = &rects;
        Pass(GUIEventKind::kRepaint, id, controls);
        read = nullptr;
        return rects;
    };
    // What asking one control more than were laid out raises.
    auto oneMore = [&](std::int32_t id, const Controls& controls) {
        // Comparing this text shows that a walked tree ends at the same control as a new one, with
        // no leftover items behind it.
        std::string raised;
        Pass(GUIEventKind::kLayout, id, controls);
        Pass(GUIEventKind::kRepaint, id, [&] {
            controls();
            raised = Raised([&] { reserve(m_Label); });
        });
        return raised;
    };
    // Three labels laid out twice: the second layout kept the first one's
    // tree, which the next layout walks.
    auto walkable = [&] {
        // One layout is not enough: the second, equal one is what leaves the tree in the state to
        // be walked.
        frame(81, labels(3));
        return frame(81, labels(3));
    };
    const Ref<Script::GUIStyle> tall = Script::GUIStyle::New(m_Label);
    tall->set_fixedHeight(30);
    struct Case
    {
        const char* name;
        Controls controls;
    };
    const Case cases[] = {
        {"the same labels", labels(3)},
        {"a label fewer", labels(2)},
        {"a label more", labels(4)},
        {"another style in the middle", [&] {
             reserve(m_Label);
             // Rows are expected at 0, 10 and 40, as the middle label is 30 tall.
             reserve(tall);
             reserve(m_Label);
         }},
        {"a row after the first label", [&] {
             reserve(m_Label);
             Script::GUILayoutUtility::BeginContainer(Script::GUIStyle::get_none(), nullptr,
                                                      Script::GUILayoutUtility::ContainerKind::Plain)
                 ->vertical = false;
             reserve(m_Label);
             reserve(m_Label);
             Script::GUILayoutUtility::EndContainer();
         }},
        {"a margin set after the last label", [&] {
             labels(3)();
             // Set after the last label but before EndGUI lays out, and still it has to count: the
             // rows come to 0, 14 and 28 instead of 0, 10 and 20.
             m_Label->get_margin()->set_top(4);
         }},
    };
    // Ids from here on have no earlier tree, which makes them the reference to compare with.
    std::int32_t fresh = 1000;
    for (const Case& c : cases)
    {
        // Brings script 81 back to the same three-label tree, so the cases do not depend on each
        // other.
        const std::vector<Script::Rect> before = walkable();
        ASSERT_EQ(before.size(), 3u);
        EXPECT_EQ(before[2].y, 20.0f);
        const std::vector<Script::Rect> walked = frame(81, c.controls);
        EXPECT_EQ(walked, frame(fresh, c.controls)) << c.name;
        // The id advances only here, after its second use, so the next case gets an unused one.
        EXPECT_EQ(oneMore(81, c.controls), oneMore(fresh++, c.controls)) << c.name;
        EXPECT_EQ(frame(81, c.controls), walked) << c.name << ", laid out again";
        // Undoes the margin case; otherwise the next walkable would not find its third row at 20.
        m_Label->get_margin()->set_top(0);
    }

    // A walk cut short, by a used event or an exit from the script, leaves
    // a tree the next frame lays out as usual, and no other script walks it.
    const std::vector<Script::Rect> base = walkable();
    Pass(GUIEventKind::kLayout, 81, [&] {
        reserve(m_Label);
        // From here on the event counts as used: the second label records nothing, and EndGUI has
        // no layout event to finish.
        Script::Event::get_current()->Use();
        reserve(m_Label);
    });
    EXPECT_EQ(walkable(), base);
    m_Record->type = GUIEventKind::kLayout;
    BeginOnGUI(*m_Context, m_Ids);
    Script::GUIUtility::BeginGUI(0, 81, 1);
    reserve(m_Label);
    // The pass ends without EndGUI, as when the script is left early, so the walk is still open
    // after one label.
    EndOnGUI(*m_Context);
    // Both ids are new, and the first comes right after the open walk. If it picked up the tree of
    // script 81, its rows would differ from the second's.
    EXPECT_EQ(frame(fresh, labels(2)), frame(fresh + 1, labels(2)));
    EXPECT_EQ(frame(81, labels(3)), base);
}

TEST_F(GUILayoutPassTest, ItemsOfReplacedTreesServeAgainWithoutTwoControlsSharingOne)
{
    // Trees of different lengths in turn, each reading back its own rows.
    for (int labels : {5, 2, 6, 1, 6, 3})
    {
        std::vector<Script::Rect> rects;
        // The lengths both shrink and grow, so items dropped by a short tree can be taken up by a
        // longer one.
        Pass(GUIEventKind::kLayout, 71, [&] {
            for (int i = 0; i < labels; ++i)
                Reserve();
        });
        Pass(GUIEventKind::kRepaint, 71, [&] {
            for (int i = 0; i < labels; ++i)
                rects.push_back(Reserve());
        });
        ASSERT_EQ(rects.size(), std::size_t(labels));
        // Row i stands at i * 10 whatever the earlier trees held; a stale item would show as a
        // wrong y.
        for (int i = 0; i < labels; ++i)
            EXPECT_EQ(rects[std::size_t(i)].y, float(i * 10)) << labels << " labels, row " << i;
        const Ref<Script::GUILayoutContainer> root = Script::GUILayoutUtility::SelectContext(71, false)->activeContainer;
        // Compares every pair of items, because two controls sharing one would also share its
        // rectangle.
        for (int i = 0; i < labels; ++i)
            for (int j = i + 1; j < labels; ++j)
                EXPECT_NE(root->GetItem(i), root->GetItem(j));
    }
}

TEST_F(GUILayoutPassTest, ContextsAreFoundUnderTheirIdAsTheMapComparesKeys)
{
    const Ref<Script::GUILayoutContext> script = Script::GUILayoutUtility::SelectContext(7, false);
    EXPECT_EQ(Script::GUILayoutUtility::SelectContext(7, false), script);
    // Windows and scripts have separate contexts even for equal ids.
    EXPECT_NE(Script::GUILayoutUtility::SelectContext(7, true), script);
    EXPECT_NE(Script::GUILayoutUtility::SelectContext(8, false), script);
    // A key of another value type with the same bits is not the id's key.
    const std::uint32_t bits = 9;
    // Boxed as an unsigned number, while SelectContext looks its id up as a signed one; the bits
    // are equal but the types are not.
    const Ref<System::Object> other(BoxScriptingValue(Scripting::ClassOf<std::uint32_t>::Get(), &bits));
    const Ref<Script::GUILayoutContext> stranger = Script::GUILayoutContext::New();
    // The map exists by now, because the calls above created it along with their contexts.
    Script::GUILayoutUtility::scriptContexts->set_Item(other, Ref<System::Object>(stranger.Get()));
    const Ref<Script::GUILayoutContext> nine = Script::GUILayoutUtility::SelectContext(9, false);
    EXPECT_NE(nine, stranger);
    EXPECT_EQ(Script::GUILayoutUtility::SelectContext(9, false), nine);
    // The four keys are 7, 8, the unsigned 9 and the signed 9; the window context of id 7 is not
    // among them.
    EXPECT_EQ(Script::GUILayoutUtility::scriptContexts->get_Count(), 4);
}

TEST_F(GUILayoutPassTest, AConvertedContentFollowsEachTextItIsGiven)
{
    // The shared record keeps a text it already holds; every other text,
    // of the same length or not, replaces it.
    const char* texts[] = {"abc", "abc", "abd", "", "abd", "longer text"};
    for (const char* text : texts)
    {
        // The reference leads to the shared record, so it has to be checked before the next
        // conversion overwrites it.
        const GUIContentData& data = ConvertGUIContent(
            reinterpret_cast<ScriptingObjectPtr>(Script::GUIContent::New(Scripting::NewString(text)).Get()));
        // Widening byte by byte is enough because the texts are plain ASCII.
        EXPECT_EQ(data.text, std::u16string(text, text + std::strlen(text)));
        EXPECT_TRUE(data.tooltip.empty());
    }
    // The tooltip has to be taken over too, after conversions that left it empty.
    const GUIContentData& tipped = ConvertGUIContent(reinterpret_cast<ScriptingObjectPtr>(
        Script::GUIContent::New(Scripting::NewString("abd"), Scripting::NewString("tip")).Get()));
    EXPECT_EQ(tipped.tooltip, u"tip");
}
