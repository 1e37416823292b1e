// Two immediate-mode popup lists through whole GUI events on display 0's
// context: a press and release on a list's button opens it, and opening the
// second closes the first at its next draw.

#include "App/Scripts/AppUiHelpers.h"
#include "App/Scripts/AppBootstrap.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Objects/InputEvent.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <functional>

namespace
{
    using AppScripts::GuiPopupList;
    using Scripting::Ref;

    class GuiPopupListTest : public AdTests::AdClientTest
    {
    protected:
        // The module has to exist before its context can be fetched, and m_Event is installed as
        // the native event and made current before currentEvent is read. m_Record therefore points
        // at the event that the scripts will see, and Pass changes that event in place.
        GuiPopupListTest()
        {
            AppScripts::ResetStartupStatics();
            RunInitCallbacks();
            CreateIMGUIModule();
            m_Context = GetGUIContext(0);
            SetNativeEvent(*m_Context, &m_Event);
            OrvanEngine::Event::Internal_MakeMasterEventCurrent(0);
            m_Record = m_Context->currentEvent;
        }
        ~GuiPopupListTest() override
        {
            AppScripts::ResetStartupStatics();
            DestroyIMGUIModule();
        }

        // One OnGUI call of the script in an event of that kind at the
        // mouse position.
        void Pass(int kind, float x, float y, const std::function<void()>& onGUI)
        {
            m_Record->type = kind;
            m_Record->mousePosition = Vector2f(x, y);
            m_Context->clipStack.Begin(*m_Record);
            // The same m_Ids serves every pass, so the ids given to the controls at the press are
            // still known at the release.
            BeginOnGUI(*m_Context, m_Ids);
            OrvanEngine::GUIUtility::BeginGUI(0, 77, 0);
            onGUI();
            OrvanEngine::GUIUtility::EndGUI(0);
            EndOnGUI(*m_Context);
        }

        // A click takes three passes, so each list is drawn three times. The closing repaint gives
        // a list drawn early in the release pass another draw, in which it can react to what a
        // later list did.
        void Click(float x, float y, const std::function<void()>& onGUI)
        {
            Pass(GUIEventKind::kMouseDown, x, y, onGUI);
            Pass(GUIEventKind::kMouseUp, x, y, onGUI);
            Pass(GUIEventKind::kRepaint, x, y, onGUI);
        }

        DisplayGUIContext* m_Context = nullptr;
        InputEvent m_Event;
        InputEvent* m_Record = nullptr;
        ControlIdList m_Ids;
    };
}

TEST_F(GuiPopupListTest, OpeningTheSecondClosesTheFirstAtItsNextDraw)
{
    const Ref<GuiPopupList> first = GuiPopupList::New();
    const Ref<GuiPopupList> second = GuiPopupList::New();
    auto contents = Scripting::ArrayRef<Ref<OrvanEngine::GUIContent>>::New(2);
    contents[0] = OrvanEngine::GUIContent::New(Scripting::NewString("one"));
    contents[1] = OrvanEngine::GUIContent::New(Scripting::NewString("two"));
    // The first list is drawn before the second in each pass. When the release opens the second,
    // the first has already been drawn, so it closes in the repaint.
    const auto onGUI = [&] {
        first->show(OrvanEngine::Rect(0, 0, 100, 20), Scripting::NewString("First"), contents);
        second->show(OrvanEngine::Rect(200, 0, 100, 20), Scripting::NewString("Second"), contents);
    };
    EXPECT_EQ(GuiPopupList::openControlId, -1);
    // x = 50 lies within the first button's 0 to 100, and x = 250 below within the second's 200 to
    // 300.
    Click(50, 10, onGUI);
    EXPECT_TRUE(first->isOpen);
    EXPECT_FALSE(second->isOpen);

    Click(250, 10, onGUI);
    EXPECT_TRUE(second->isOpen);
    EXPECT_FALSE(first->isOpen) << "closed at its next draw";
    // The flag is class-wide and would outlast this click, so it must be down again by now.
    EXPECT_FALSE(GuiPopupList::closeAll);
    EXPECT_EQ(first->selected, 0);
}
