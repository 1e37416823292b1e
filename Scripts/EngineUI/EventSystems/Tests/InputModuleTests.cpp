// The standalone input module over the headless host's fingers: press,
// release, click counts and drags, each from scripted frames.

#include "Scripts/EngineUI/EventSystems/InputModules.h"
#include "Scripts/EngineUI/EventSystems/Tests/EventSystemsTestSupport.h"
#include "Runtime/Objects/InputManager.h"
#include "Tests/Support/UiTouchScript.h"

#include <algorithm>
#include <tuple>

namespace EngineUITests
{
    namespace
    {
        using Strings = std::vector<std::string>;

        class InputModuleTest : public EngineUITest
        {
        protected:
            InputModuleTest() : fingers(scene)
            {
                scene.StepFrame(1.0);
                const GameObjectRef systemObject = UiTestScene::NewObject("system");
                systemObject->AddComponent<EventSystem>();
                module = systemObject->AddComponent<StandaloneInputModule>();
                module->set_forceModuleActive(true);
                left = UiTestScene::NewObject("left");
                right = UiTestScene::NewObject("right");
                leftRecorder = left->AddComponent<PointerRecorder>();
                right->AddComponent<PointerRecorder>();
                for (const auto& [object, x0, x1] :
                     {std::tuple{left, 0.0f, 100.0f}, std::tuple{right, 100.0f, 200.0f}})
                {
                    const Ref<StripRaycaster> caster = object->AddComponent<StripRaycaster>();
                    caster->target = object;
                    caster->minX = x0;
                    caster->maxX = x1;
                }
                fingers.Frame();
                fingers.Frame();
                Received().clear();
            }

            UiTouchScript fingers;
            Ref<StandaloneInputModule> module;
            GameObjectRef left;
            GameObjectRef right;
            Ref<PointerRecorder> leftRecorder;
        };
    }

    TEST_F(InputModuleTest, APressAndReleaseInOneFrameClick)
    {
        // The frame that saw the touch begin is missed: the module first
        // sees it ended.
        fingers.Down(1, 50.0f, 50.0f);
        fingers.SkipSnapshot();
        fingers.Up(1, 50.0f, 50.0f);
        fingers.Frame();
        EXPECT_EQ(Received(), (Strings{"left:OnPointerDown", "left:OnPointerUp", "left:OnPointerClick"}));
    }

    TEST_F(InputModuleTest, ClickCountsFollowTheTarget)
    {
        // One pointer record pressed and released twice, as the mouse's is
        // (a finger's record goes with its release).
        Ref<PointerEventData> data;
        module->GetPointerData(7, data, true);
        data->pointerCurrentRaycast.m_GameObject = left;
        module->ProcessTouchPress(data, true, true);
        scene.StepFrame(0.25);
        module->ProcessTouchPress(data, true, true);
        EXPECT_EQ(leftRecorder->lastClickCount, 2) << "two presses 0.25 s apart";
        scene.StepFrame(0.1);
        data->pointerCurrentRaycast.m_GameObject = right;
        module->ProcessTouchPress(data, true, true);
        data->pointerCurrentRaycast.m_GameObject = left;
        scene.StepFrame(0.1);
        module->ProcessTouchPress(data, true, true);
        EXPECT_EQ(leftRecorder->lastClickCount, 1) << "a press elsewhere starts over";
    }

    TEST_F(InputModuleTest, ATouchFirstSeenMovingIsAPressWithoutDelta)
    {
        fingers.Down(5, 40.0f, 50.0f);
        fingers.SkipSnapshot();
        fingers.Move(5, 60.0f, 50.0f);
        fingers.Frame();
        ASSERT_FALSE(Received().empty());
        EXPECT_EQ(Received()[0], "left:OnPointerDown");
        EXPECT_EQ(leftRecorder->lastDelta.x, 0.0f);
    }

    TEST_F(InputModuleTest, ADragOfTheSameObjectReleasedElsewhereDropsWithoutAClick)
    {
        fingers.Down(1, 50.0f, 50.0f);
        fingers.Frame();
        fingers.Move(1, 150.0f, 50.0f);
        fingers.Frame();
        fingers.Up(1, 150.0f, 50.0f);
        fingers.Frame();
        const Strings& got = Received();
        EXPECT_NE(std::find(got.begin(), got.end(), "left:OnDrag"), got.end());
        EXPECT_NE(std::find(got.begin(), got.end(), "right:OnDrop"), got.end());
        EXPECT_EQ(got.back(), "left:OnEndDrag");
        EXPECT_EQ(std::find(got.begin(), got.end(), "left:OnPointerClick"), got.end());
    }
}

namespace EngineUITests
{
    namespace
    {
        constexpr int kRightArrow = 275;

        // A selected object holding the right arrow down for frames of 40 ms (no frame falls on a
        // boundary, which the clock's float rounding would decide).
        class NavigationTest : public InputModuleTest
        {
        protected:
            NavigationTest()
            {
                selected = UiTestScene::NewObject("selected");
                selected->AddComponent<RecordingHandler>();
                EventSystem::get_current()->SetSelectedGameObject(selected);
                Received().clear();
            }
            ~NavigationTest() override { GetInputManager()->SetKeyState(kRightArrow, false); }

            // Holds the arrow for the given frames; gives the frame numbers
            // (0 the first held) that sent a move.
            std::vector<int> HoldRight(int frames)
            {
                GetInputManager()->SetKeyState(kRightArrow, true);
                std::vector<int> moved;
                for (int frame = 0; frame < frames; ++frame)
                {
                    Received().clear();
                    fingers.Frame(0.04);
                    if (std::find(Received().begin(), Received().end(), "selected:OnMove") != Received().end())
                        moved.push_back(frame);
                }
                return moved;
            }

            GameObjectRef selected;
        };
    }

    TEST_F(NavigationTest, AHeldDirectionMovesAtOnceAfterTheDelayAndAtTheRate)
    {
        // Strictly later than 0.5 s, then than 0.1 s more each: 0.52, 0.64, 0.76 s...
        EXPECT_EQ(HoldRight(24), (std::vector<int>{0, 13, 16, 19, 22}));
    }

    TEST_F(NavigationTest, NoActionsPerSecondStopsTheRepeatsAfterTheFirstDelay)
    {
        // The first repeat goes by the repeat delay alone (the steps of the
        // move); later ones wait 1 / 0 seconds.
        module->set_inputActionsPerSecond(0.0f);
        EXPECT_EQ(HoldRight(40), (std::vector<int>{0, 13}));
    }

    TEST_F(NavigationTest, NavigationOffSendsNoMove)
    {
        EventSystem::get_current()->set_sendNavigationEvents(false);
        EXPECT_TRUE(HoldRight(15).empty());
    }

    // Arrow, return and escape go down together on a selected object: with
    // navigation on it gets its move, submit and cancel; with it off, only
    // the update-selected of each frame.
    TEST_F(NavigationTest, WithNavigationOffOnlyUpdateSelectedIsSent)
    {
        constexpr int kReturn = 13;
        constexpr int kEscape = 27;
        const GameObjectRef target = UiTestScene::NewObject("target");
        target->AddComponent<SelectionRecorder>();
        EventSystem::get_current()->SetSelectedGameObject(target);
        for (const bool navigation : {true, false})
        {
            SCOPED_TRACE(navigation ? "navigation on" : "navigation off");
            EventSystem::get_current()->set_sendNavigationEvents(navigation);
            fingers.Frame(0.04);
            Received().clear();
            for (const int key : {kRightArrow, kReturn, kEscape})
                GetInputManager()->SetKeyState(key, true);
            fingers.Frame(0.04);
            fingers.Frame(0.04);
            for (const int key : {kRightArrow, kReturn, kEscape})
                GetInputManager()->SetKeyState(key, false);
            const Strings& got = Received();
            EXPECT_EQ(std::count(got.begin(), got.end(), "target:OnUpdateSelected"), 2);
            const Strings sentBesides = navigation ? Strings{"target:OnMove", "target:OnSubmit", "target:OnCancel"}
                                                   : Strings{};
            Strings others;
            for (const std::string& event : got)
                if (event != "target:OnUpdateSelected")
                    others.push_back(event);
            std::sort(others.begin(), others.end());
            Strings expected = sentBesides;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(others, expected);
        }
    }
}

namespace EngineUITests
{
    TEST_F(InputModuleTest, IndirectTouchesAreSkippedAndTheMouseIsNotProcessed)
    {
        // The host reports no mouse (Input.mousePresent is 0 here), so no
        // frame makes the mouse's record -1.
        fingers.SetIndirect(true);
        fingers.Down(3, 50.0f, 50.0f);
        fingers.Frame();
        fingers.Up(3, 50.0f, 50.0f);
        fingers.Frame();
        fingers.Frame();
        EXPECT_TRUE(Received().empty());
        Ref<PointerEventData> data;
        EXPECT_FALSE(module->GetPointerData(3, data, false));
        EXPECT_FALSE(module->GetPointerData(-1, data, false));
    }
}
