// Toggles: radio groups settled at start, clicks on the active member, the
// order of change events, validators, the sprite's fade or jump, and the
// objects and components switched with a toggle.

#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIToggle.h"

using namespace InteractionTests;
using CallList = std::vector<std::string>;

namespace
{
    // Fixture for toggles whose change events are logged as text. The tests compare whole call
    // lists, which checks the order and the number of events together.
    class ToggleTest : public EventCameraTest
    {
    protected:
        // The call list is static and shared between tests, so it is emptied before each one.
        void SetUp() override { HandlerBase::Calls().clear(); }

        // A toggle whose change events name its own object.
        Ref<UIToggle> MakeToggle(const char* name, std::int32_t group, bool startsActive)
        {
            GameObjectRef go = UiTestScene::NewObject(name);
            Ref<UIToggle> toggle = go->AddComponent<UIToggle>();
            // Group and start state are assigned before any frame runs, because the toggle settles
            // its start state on its first frame.
            toggle->group = group;
            toggle->startsActive = startsActive;
            Ref<HandlerScript> handler = go->AddComponent<HandlerScript>();
            // The handler is bound by method name and logs that name followed by its object's, so
            // toggle A reports "Named A".
            EventDelegate::Add(toggle->onChange, EventDelegate::New(handler, Scripting::NewString("Named")));
            return toggle;
        }

        // Returns a copy for comparing. Clearing the log has to go through HandlerBase::Calls().
        static CallList Calls() { return HandlerBase::Calls(); }
    };
}

TEST_F(ToggleTest, AGroupSettlesAtStartAndKeepsOneMemberOn)
{
    Ref<UIToggle> a = MakeToggle("A", 2, true);
    Ref<UIToggle> b = MakeToggle("B", 2, false);
    Ref<UIToggle> c = MakeToggle("C", 2, false);
    // The first frame settles the group: A comes up on, B and C off, and the off members report
    // their state too.
    scene.StepFrame();
    EXPECT_TRUE(a->get_value());
    EXPECT_FALSE(b->get_value());
    EXPECT_FALSE(c->get_value());
    EXPECT_EQ(Calls(), (CallList{"Named A", "Named B", "Named C"})) << "each start state reported once";
    EXPECT_EQ(UIToggle::GetActiveToggle(2).Get(), a.Get());

    HandlerBase::Calls().clear();
    // A click would flip the state, but optionCanBeNone is not set, so a click that would leave
    // the group empty is ignored and sends no event.
    a->OnClick();
    EXPECT_TRUE(a->get_value()) << "the active member cannot be clicked off";
    EXPECT_TRUE(Calls().empty());
    b->set_value(false);
    EXPECT_TRUE(Calls().empty()) << "setting the current state runs nothing";

    // Switching B on switches A off as part of the same call. A handler for A therefore runs
    // before B's own event.
    b->set_value(true);
    EXPECT_FALSE(a->get_value());
    EXPECT_TRUE(b->get_value());
    EXPECT_EQ(Calls(), (CallList{"Named A", "Named B"})) << "the old member's events run first";

    // With this set, the same click that did nothing on A turns B off, and the group is left with
    // no active toggle.
    b->optionCanBeNone = true;
    b->OnClick();
    EXPECT_FALSE(b->get_value());
    EXPECT_EQ(UIToggle::GetActiveToggle(2), nullptr);
}

TEST_F(ToggleTest, ARefusingValidatorChangesNothing)
{
    Ref<UIToggle> toggle = MakeToggle("T", 0, false);
    scene.StepFrame();
    // Drops the event for the start state, so the list below holds just what set_value causes.
    HandlerBase::Calls().clear();
    Ref<HandlerScript> judge = UiTestScene::NewObject("Judge")->AddComponent<HandlerScript>();
    // The validator is asked before the state changes. Its own log entry proves it ran, and the
    // absence of "Named T" proves that no change event followed.
    toggle->validator = Scripting::NewDelegate<UIToggle::Validate, &HandlerScript::Refuse>(judge);
    toggle->set_value(true);
    EXPECT_FALSE(toggle->get_value());
    EXPECT_EQ(Calls(), (CallList{"Refuse"}));
}

// Until the first frame has run, set_value writes startsActive and stays silent. The start then
// applies that value and reports it once, so setting a toggle early does not cause a second event.
TEST_F(ToggleTest, BeforeStartAValueOnlyChangesTheStartState)
{
    Ref<UIToggle> toggle = MakeToggle("T", 0, false);
    toggle->set_value(true);
    EXPECT_TRUE(toggle->startsActive);
    EXPECT_TRUE(Calls().empty());
    scene.StepFrame();
    EXPECT_TRUE(toggle->get_value());
    EXPECT_EQ(Calls(), (CallList{"Named T"}));
}

TEST_F(ToggleTest, AnActiveTogglesSpriteFadesAndAnInactiveOnesJumps)
{
    Ref<UIWidget> sprite = LoomTools::AddWidgetChild<SolidQuadWidget>(scene.panel->get_gameObject(), 1);
    Ref<UIToggle> toggle = MakeToggle("T", 0, false);
    toggle->activeSprite = sprite;
    scene.StepFrame();
    EXPECT_FLOAT_EQ(sprite->get_alpha(), 0.0f) << "the start state is set without fading";

    toggle->set_value(true);
    // One 0.05 s frame has to land strictly between the ends, which shows a fade rather than a
    // jump. Three more bring the total to 0.2 s, by which time the fade must be complete.
    scene.StepFrame(0.05);
    const float midway = sprite->get_alpha();
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 1.0f);
    scene.StepFrame(0.05);
    scene.StepFrame(0.05);
    scene.StepFrame(0.05);
    EXPECT_FLOAT_EQ(sprite->get_alpha(), 1.0f);

    // The object is deactivated before the value changes. No frame is stepped afterwards, so the
    // alpha must already be 0 when set_value returns.
    toggle->get_gameObject()->SetActive(false);
    toggle->set_value(false);
    EXPECT_FLOAT_EQ(sprite->get_alpha(), 0.0f) << "an inactive toggle does not animate";
}

TEST_F(ToggleTest, ToggledObjectsAndComponentsFollowTheToggleOnly)
{
    Ref<UIToggle> toggle = MakeToggle("T", 0, false);
    GameObjectRef shown = UiTestScene::NewObject("Shown");
    GameObjectRef hidden = UiTestScene::NewObject("Hidden");
    Ref<HandlerScript> component = UiTestScene::NewObject("Owner")->AddComponent<HandlerScript>();
    Ref<UIToggledObjects> objects = toggle->get_gameObject()->AddComponent<UIToggledObjects>();
    objects->activate->Add(shown);
    objects->deactivate->Add(hidden);
    Ref<UIToggledComponents> components = toggle->get_gameObject()->AddComponent<UIToggledComponents>();
    components->target = component;
    // Called by hand once the target is assigned, because AddComponent came before the assignment.
    components->Awake();
    // The start state is off, and its change event is what puts the followers in place: shown is
    // hidden, hidden stays active, and the component is disabled.
    scene.StepFrame();
    EXPECT_FALSE(shown->get_activeSelf());
    EXPECT_TRUE(hidden->get_activeSelf());
    EXPECT_FALSE(component->get_enabled());

    toggle->set_value(true);
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_FALSE(hidden->get_activeSelf());
    EXPECT_TRUE(component->get_enabled());

    // Outside a toggle's change events there is no state to follow.
    objects->Toggle();
    components->Toggle();
    // Both direct calls leave things as they were. Had they taken the lack of a current toggle for
    // an off state, the object would be hidden and the component disabled.
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_TRUE(component->get_enabled());
}
