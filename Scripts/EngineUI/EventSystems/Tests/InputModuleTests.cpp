// The standalone input module over the headless host's fingers: press,
// release, click counts and drags, each from scripted frames.

#include "Scripts/EngineUI/EventSystems/InputModules.h"
#include "Scripts/EngineUI/EventSystems/Tests/EventSystemsTestSupport.h"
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
