// The first-run tutorial on the windows' headless scene: its start by the
// show-at-start preference, the next button and the steps' hiding
// animations through the touch input, closing by the last step, the back
// key and the forgetting skip, and the first-child fader.

#include "App/Scripts/AppBootstrap.h"
#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/Scripts/Tutorial.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

using namespace WindowTests;
using namespace AppScripts;

namespace
{
    // Both ends of the fixture reset the startup statics, because TutorialController::hasRun is
    // static and outlives the scene of a single test.
    class TutorialTest : public WindowTest
    {
    protected:
        TutorialTest()
        {
            ResetStartupStatics();
            // The preference store also outlives a test: the 0 that the forgetting skip writes
            // would keep a later test's tutorial from starting. With the key deleted, Preference()
            // reads -1 until a start writes it.
            OrvanEngine::PlayerPrefs::DeleteKey(Scripting::NewString(TutorialTexts::kShowKey));
        }
        ~TutorialTest() override { ResetStartupStatics(); }

        // A step whose control fades out over a tenth of a second when
        // hidden.
        Ref<TutorialStep> Step(const char* name, float y)
        {
            const Ref<UIWidget> face = Quad(name, 0, y, 80, 40, scene.panel->get_gameObject());
            const Ref<TweenAlpha> fade = face->get_gameObject()->AddComponent<TweenAlpha>();
            fade->from = 0.0f;
            fade->to = 1.0f;
            fade->duration = 0.1f;
            // The tween is off until a step is hidden; enabled here, it would fade the control in
            // as soon as frames run.
            fade->set_enabled(false);
            const Ref<TutorialStep> step = face->get_gameObject()->AddComponent<TutorialStep>();
            step->stepButton = face;
            // The control starts disabled, so a test that finds it enabled knows the controller
            // showed it.
            face->set_enabled(false);
            return step;
        }

        // The tutorial with its controls and steps, started by a frame.
        Ref<TutorialController> Tutorial(int stepCount)
        {
            // The controller sits on an object of its own while the buttons, the toggle and the
            // steps hang under the panel. Destroying the "Tutorial" object therefore leaves its
            // controls behind.
            const Ref<OrvanEngine::GameObject> go = UiTestScene::NewObject("Tutorial");
            const Ref<TutorialController> tutorial = go->AddComponent<TutorialController>();
            tutorial->startButton = Button("TutorialStart", -300, -250);
            tutorial->skipButton = Button("TutorialSkip", 300, -250)->get_gameObject();
            tutorial->nextButton = Button("TutorialNext", 300, 250)->get_gameObject();
            const Ref<UIWidget> toggleFace = Quad("ShowToggle", -300, 250, 60, 60, scene.panel->get_gameObject());
            tutorial->showToggle = toggleFace->get_gameObject()->AddComponent<UIToggle>();
            tutorial->showToggleButton =
                Button("ShowToggleButton", 0, 250)->get_gameObject()->AddComponent<TutorialShowToggle>();
            // Steps are 40 high and 60 apart, so they don't overlap: step 0 covers y -20 to 20,
            // step 1 covers 40 to 80. The numbered names let a test find them again.
            for (int i = 0; i < stepCount; ++i)
                tutorial->steps->Add(Step(("TutorialStep" + std::to_string(i)).c_str(), float(i * 60)));
            // The frame comes after the last field is set, so the controller starts with its
            // controls and steps in place.
            scene.StepFrame();
            return tutorial;
        }

        static std::int32_t Preference()
        {
            // The default of -1 tells a missing key from a stored 0 or 1.
            return OrvanEngine::PlayerPrefs::GetInt(Scripting::NewString(TutorialTexts::kShowKey), -1);
        }
    };
}

TEST_F(TutorialTest, WithoutThePreferenceItStartsAndTheToggleWritesOne)
{
    // Counted before the tutorial exists, so the later check is on the one entry it adds, whatever
    // was on the stack already.
    const std::int32_t before = BackKeyStack::GetCount();
    const Ref<TutorialController> tutorial = Tutorial(2);
    EXPECT_EQ(Preference(), 1);
    EXPECT_TRUE((*tutorial->steps)[0]->stepButton->get_enabled()) << "the first step shows";
    EXPECT_EQ(BackKeyStack::GetCount(), before + 1);
    EXPECT_TRUE(tutorial->nextButton->get_activeSelf());
}

TEST_F(TutorialTest, WithTwoStepsTheFirstNextHidesItsControlsAndHidingTheLastEndsIt)
{
    const std::int32_t before = BackKeyStack::GetCount();
    const Ref<TutorialController> tutorial = Tutorial(2);
    // With two steps the step after this tap is the last one, so the next button and the toggle go
    // at once, before the first step has faded out.
    Tap(tutorial->nextButton);
    EXPECT_FALSE(tutorial->nextButton->get_activeSelf());
    EXPECT_FALSE(tutorial->showToggle->get_gameObject()->get_activeSelf());
    // The step index and the controls are checked after these frames because the change waits for
    // the 0.1 s fade.
    Settle();
    EXPECT_EQ(tutorial->current, 1);
    EXPECT_FALSE((*tutorial->steps)[0]->stepButton->get_enabled());
    EXPECT_TRUE((*tutorial->steps)[1]->stepButton->get_enabled());

    // Called directly: the next button is inactive by now and could not be tapped.
    tutorial->next();
    Settle();
    EXPECT_TRUE(TutorialController::hasRun) << "hiding the last step closes it";
    EXPECT_EQ(BackKeyStack::GetCount(), before);
}

TEST_F(TutorialTest, TheBackKeyClosesAndPops)
{
    // The key needs a BackKeyStack component to read it. The count is taken after this, so it
    // includes what the main screen put there.
    MainScreen();
    const std::int32_t before = BackKeyStack::GetCount();
    Tutorial(2);
    Settle();
    SetBackKey(true);
    // The key must be held during a frame to be noticed; it is released before the settling
    // frames, so they see one press.
    fingers.Frame();
    SetBackKey(false);
    Settle();
    EXPECT_TRUE(TutorialController::hasRun);
    EXPECT_EQ(BackKeyStack::GetCount(), before);
}

TEST_F(TutorialTest, TheForgettingSkipWritesZeroAndTheNextStartShowsNothing)
{
    const Ref<TutorialController> tutorial = Tutorial(2);
    tutorial->skipAndForget();
    Settle();
    EXPECT_TRUE(TutorialController::hasRun);
    EXPECT_EQ(Preference(), 0);

    // The next start of the screen.
    for (const char* name : {"Tutorial", "TutorialStart", "TutorialSkip", "TutorialNext", "ShowToggle",
                             "ShowToggleButton", "TutorialStep0", "TutorialStep1"})
        OrvanEngine::Object::DestroyImmediate(OrvanEngine::GameObject::Find(Scripting::NewString(name)));
    // The old controls were destroyed by name and at once, as the second Tutorial(2) reuses the
    // same names. The preference is left alone, so this start meets the stored 0.
    const std::int32_t before = BackKeyStack::GetCount();
    const Ref<TutorialController> again = Tutorial(2);
    EXPECT_FALSE((*again->steps)[0]->stepButton->get_enabled());
    EXPECT_EQ(BackKeyStack::GetCount(), before);
    EXPECT_EQ(Preference(), 0);
}

TEST_F(TutorialTest, TheFaderShowsAFirstChildAtATenthAndHidesOneAbove)
{
    const Ref<UIWidget> panel = Quad("FaderPanel", 0, 0, 100, 100, scene.panel->get_gameObject());
    const Ref<UIWidget> child = Quad("FaderChild", 0, 0, 50, 50, panel->get_gameObject());
    const Ref<FirstChildFader> fader = panel->get_gameObject()->AddComponent<FirstChildFader>();
    // Exactly 0.1 is the edge case: it still counts as hidden, so the first toggle shows the child
    // at 1. From 1 the second toggle goes to 0. No frame runs between, so the change is immediate.
    child->set_alpha(0.1f);
    fader->toggle();
    EXPECT_EQ(child->get_alpha(), 1.0f);
    fader->toggle();
    EXPECT_EQ(child->get_alpha(), 0.0f);
}
