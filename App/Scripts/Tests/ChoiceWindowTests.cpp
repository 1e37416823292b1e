// The choice window built as its prefab would be, opened on a screen with
// the back key, and closed by each of its ways out.

#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/Scripts/UIChoiceWindow.h"

using namespace WindowTests;
using AppScripts::BackKeyStack;
using AppScripts::UIChoiceWindow;

namespace
{
    // The constructor runs before each test body, so one stack entry, the main screen's, lies
    // under the window: the tests read 2 while it is open and 1 once it has closed.
    class ChoiceWindowTest : public WindowTest
    {
    protected:
        ChoiceWindowTest() { MainScreen(); }

        Ref<UIChoiceWindow> Open()
        {
            GameObjectRef go = WindowObject("Choices");
            Ref<UIButton> background = Button("Background", 0.0f, 0.0f, 500, 300, go, 1);
            Ref<UIChoiceWindow> window = go->AddComponent<UIChoiceWindow>();
            window->backgroundButton = background;
            window->closeButton = Button("Close", 220.0f, 120.0f, 40, 40, go);
            window->choiceButtons = Scripting::ArrayRef<Ref<UIButton>>::New(4);
            // The centres are x = -150, -50, 50 and 150 with a width of 80, so buttons 1 and 2 end
            // at -10 and begin at 10. The middle of the background stays uncovered for a tap.
            for (int i = 0; i < 4; ++i)
                window->choiceButtons[i] = Button(("Choice " + std::to_string(i)).c_str(), -150.0f + 100.0f * float(i),
                                                  0.0f, 80, 60, go);
            // The index is read while onChoose runs, so chosen shows both how often the handlers
            // ran and that chosenIndex was already set by then.
            EventDelegate::Add(window->onChoose, Scripting::NewClosureDelegate<EventDelegate::Handler>([this, window] {
                                   chosen.push_back(window->chosenIndex);
                               }));
            Settle();
            return window;
        }

        std::vector<std::int32_t> chosen;
    };
}

TEST_F(ChoiceWindowTest, ATappedChoiceReachesTheHandlersAndClosesTheWindow)
{
    Ref<UIChoiceWindow> window = Open();
    EXPECT_EQ(window->chosenIndex, -1);
    EXPECT_EQ(BackKeyStack::GetCount(), 2);

    Tap(window->choiceButtons[3]->get_gameObject());
    EXPECT_EQ(chosen, (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(OrvanEngine::Object::op_Implicit(window)) << "the closing animation runs first";
    // The stack entry goes at the tap, not at the end of the animation, so a back key pressed
    // meanwhile no longer meets the closing window.
    EXPECT_EQ(BackKeyStack::GetCount(), 1);
    Settle();
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(window));
}

TEST_F(ChoiceWindowTest, EveryWayOutLeavesTheStackAsItWasWithoutAChoice)
{
    enum class Way
    {
        CloseButton,
        Background,
        BackKey
    };
    // The three rounds share one fixture: an entry left behind by one way out would also spoil the
    // count of the next, and chosen has to stay empty throughout.
    for (Way way : {Way::CloseButton, Way::Background, Way::BackKey})
    {
        const int name = int(way);
        Ref<UIChoiceWindow> window = Open();
        if (way == Way::CloseButton)
            Tap(window->closeButton->get_gameObject());
        else if (way == Way::Background)
            Tap(window->backgroundButton->get_gameObject());
        else
        {
            SetBackKey(true);
            fingers.Frame();
            SetBackKey(false);
        }
        Settle();
        EXPECT_FALSE(OrvanEngine::Object::op_Implicit(window)) << name;
        EXPECT_EQ(BackKeyStack::GetCount(), 1) << name;
        // The reference keeps the scripting object readable after its engine object is destroyed,
        // which is what op_Implicit answers.
        EXPECT_EQ(window->chosenIndex, -1) << name;
        EXPECT_TRUE(chosen.empty()) << name;
        EXPECT_FALSE(QuitRequested()) << name;
    }
}

TEST_F(ChoiceWindowTest, ASecondCloseDuringTheClosingAnimationPopsNothingMore)
{
    Ref<UIChoiceWindow> window = Open();
    window->Close();
    window->Close();
    // One close takes the count from 2 to 1; a second pop would remove the main screen's entry and
    // give 0.
    EXPECT_EQ(BackKeyStack::GetCount(), 1);
    Settle();
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(window));
}
