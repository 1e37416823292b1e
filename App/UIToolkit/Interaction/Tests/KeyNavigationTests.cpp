// Key navigation and key binding driven by keys through the event camera.

#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"
#include "Runtime/Objects/InputManager.h"

using namespace InteractionTests;
using Lines_t = std::vector<std::string>;
using EngineObject = OrvanEngine::Object;

namespace
{
    // The numbers go to the input manager as they stand, and Bind below casts the same numbering
    // to KeyCode.
    constexpr int kLeft = 276;
    constexpr int kRight = 275;
    constexpr int kUp = 273;
    constexpr int kDown = 274;
    constexpr int kTab = 9;
    constexpr int kLeftShift = 304;
    constexpr int kLeftControl = 306;

    class NavigationTest : public EventCameraTest
    {
    protected:
        // Runs after the base constructor's long first frame, so one ordinary frame passes with
        // keyboard input on before a test presses a key.
        void SetUp() override
        {
            scene.eventCamera->keyboardInput = true;
            scene.StepFrame();
        }

        Ref<UIKeyNavigation> Nav(const char* name, float x, float y)
        {
            Ref<UIKeyNavigation> nav = Button(name, x, y, 1)->get_gameObject()->AddComponent<UIKeyNavigation>();
            return nav;
        }

        // The recorder is cleared after the frame, so notifications from this first selection stay
        // out of the lines a test reads.
        void Select(GameObjectRef go)
        {
            UICamera::set_selectionTarget(go);
            scene.StepFrame();
            NotificationRecorder::Clear();
        }

        // The state holds until it is written again, across frames, so a test that keeps a
        // modifier down has to release it itself.
        static void Key(int code, bool pressed) { GetInputManager()->SetKeyState(code, pressed); }

        // Each state gets a frame of its own. Without the frame in between, the release would
        // overwrite the press before the event camera could see it.
        void Press(int code)
        {
            Key(code, true);
            scene.StepFrame();
            Key(code, false);
            scene.StepFrame();
        }

        // The object is tested before its name is read, so having no selection gives "none"
        // instead of a call on null. No test may name a widget "none".
        static std::string Selected()
        {
            GameObjectRef go = UICamera::get_selectionTarget();
            return EngineObject::op_Implicit(go) ? Scripting::ToUTF8(go->get_name()) : "none";
        }
    };
}

TEST_F(NavigationTest, ArrowsSelectTheNearestInTheirDirection)
{
    Ref<UIKeyNavigation> a = Nav("A", -200.0f, 0.0f);
    Nav("B", 0.0f, 0.0f);
    Nav("C", 200.0f, 0.0f);
    Select(a->get_gameObject());

    Press(kRight);
    EXPECT_EQ(Selected(), "B") << "the nearer wins";
    Press(kRight);
    EXPECT_EQ(Selected(), "C");
    // The selection stays where it is at the end of the row; it does not wrap round to A.
    Press(kRight);
    EXPECT_EQ(Selected(), "C") << "nothing further right";
    Press(kLeft);
    EXPECT_EQ(Selected(), "B");
    Press(kUp);
    EXPECT_EQ(Selected(), "B") << "nothing above";
}

TEST_F(NavigationTest, OnlyCandidatesWithinAboutFortyFiveDegreesCount)
{
    Ref<UIKeyNavigation> me = Nav("Me", 0.0f, 0.0f);
    // 60 degrees off to the upper right, then 40 degrees off.
    Nav("Steep", 100.0f, 173.2f);
    // Steep is 200 away and 100 of that is to the right, a share of 0.5. Shallow is farther, about
    // 261, but 200 to the right gives 0.77. The direction filter therefore comes before any
    // comparison of distance.
    EXPECT_EQ(me->GetRight().Get(), nullptr);
    Nav("Shallow", 200.0f, 167.8f);
    EXPECT_EQ(Scripting::ToUTF8(me->GetRight()->get_name()), "Shallow");
}

TEST_F(NavigationTest, SidewaysDistanceCountsDoubleAndTiesGoToTheLater)
{
    Ref<UIKeyNavigation> me = Nav("Me", 0.0f, 100.0f);
    // 10 below and 8 aside scores 356; 15 below and 3 aside 261.
    Nav("Near", 80.0f, 0.0f);
    // In tens of units the sideways part is doubled before squaring: Near gives 10² + 16² = 356
    // and this one 15² + 6² = 261, and the lower score wins. By plain squared distance Near would
    // win, with 164 against 234.
    Nav("Straight", 30.0f, -50.0f);
    EXPECT_EQ(Scripting::ToUTF8(me->GetDown()->get_name()), "Straight");

    // Mirrors Straight across the column of Me, so it scores the same 261 and only the order of
    // creation can decide.
    Nav("Twin", -30.0f, -50.0f);
    EXPECT_EQ(Scripting::ToUTF8(me->GetDown()->get_name()), "Twin") << "a tie goes to the later";
}

TEST_F(NavigationTest, ADisabledButtonIsNeverChosen)
{
    Ref<UIKeyNavigation> me = Nav("Me", 0.0f, 0.0f);
    Ref<UIKeyNavigation> near = Nav("Near", 150.0f, 0.0f);
    Nav("Far", 300.0f, 0.0f);
    Ref<UIButton> button = near->get_gameObject()->AddComponent<UIButton>();
    scene.StepFrame();
    // Near stays active and keeps its navigation component. At 150 against 300 it would win, so
    // only the state of its button rules it out.
    button->set_isInteractive(false);
    EXPECT_EQ(Scripting::ToUTF8(me->GetRight()->get_name()), "Far");
}

TEST_F(NavigationTest, TabWalksAColumnDownThenUpAndShiftTabTheOtherWay)
{
    Nav("Top", 0.0f, 150.0f);
    Ref<UIKeyNavigation> middle = Nav("Middle", 0.0f, 0.0f);
    Nav("Bottom", 0.0f, -150.0f);

    Select(middle->get_gameObject());
    Press(kTab);
    EXPECT_EQ(Selected(), "Bottom");
    // Nothing lies below Bottom, so Tab looks upwards and takes the nearest, 150 away. It does not
    // wrap to Top, which is 300 away.
    Press(kTab);
    EXPECT_EQ(Selected(), "Middle") << "the last of the column goes up";

    // Shift stays down over both presses, which reverses the search: up first, and down only from
    // Top, where nothing is above.
    Key(kLeftShift, true);
    Press(kTab);
    EXPECT_EQ(Selected(), "Top");
    Press(kTab);
    EXPECT_EQ(Selected(), "Middle") << "the first of the column goes down";
    Key(kLeftShift, false);
}

TEST_F(NavigationTest, AConstraintStopsAutomaticNeighboursButNotExplicitOnes)
{
    Ref<UIKeyNavigation> me = Nav("Me", 0.0f, 0.0f);
    Ref<UIKeyNavigation> right = Nav("Right", 150.0f, 0.0f);
    Ref<UIKeyNavigation> below = Nav("Below", 0.0f, -150.0f);
    GameObjectRef far = Nav("FarLeft", -400.0f, 300.0f)->get_gameObject();

    // Right would be found without the constraint. Vertical closes the sideways searches and
    // leaves the one downwards open.
    me->constraint = UIKeyNavigation::Constraint::Vertical;
    EXPECT_EQ(me->GetRight().Get(), nullptr);
    EXPECT_TRUE(EngineObject::op_Equality(me->GetDown(), below->get_gameObject()));
    me->onLeft = far;
    EXPECT_TRUE(EngineObject::op_Equality(me->GetLeft(), far)) << "an explicit link holds";

    me->constraint = UIKeyNavigation::Constraint::Explicit;
    EXPECT_EQ(me->GetDown().Get(), nullptr);
    // Right lies beside Me, not below it: an explicit link is followed whatever the direction of
    // its target.
    me->onDown = right->get_gameObject();
    EXPECT_TRUE(EngineObject::op_Equality(me->GetDown(), right->get_gameObject()));
    // The link is passed over because its target is inactive, and the automatic search that would
    // come next is closed by the Explicit constraint, so Below is not found either.
    right->get_gameObject()->SetActive(false);
    EXPECT_EQ(me->GetDown().Get(), nullptr) << "an inactive link falls back, here to nothing";
    EXPECT_EQ(UIKeyNavigation::get_list()->size, 3) << "the inactive one left the list";
}

TEST_F(NavigationTest, StartsSelectedYieldsToAUsableSelection)
{
    GameObjectRef first = Button("First", -150.0f, 0.0f, 1)->get_gameObject();
    // The object is off while the component is added, so startsSelected is already set when the
    // component is first enabled.
    first->SetActive(false);
    Ref<UIKeyNavigation> nav = first->AddComponent<UIKeyNavigation>();
    nav->startsSelected = true;
    first->SetActive(true);
    // Set to Mouse beforehand, so that finding Controller afterwards proves the starting selection
    // changed the scheme.
    UICamera::activeScheme = UICamera::InputScheme::Mouse;
    scene.StepFrame();
    EXPECT_EQ(Selected(), "First");
    EXPECT_EQ(UICamera::activeScheme, UICamera::InputScheme::Controller);

    GameObjectRef second = Button("Second", 150.0f, 0.0f, 1)->get_gameObject();
    second->SetActive(false);
    second->AddComponent<UIKeyNavigation>()->startsSelected = true;
    second->SetActive(true);
    scene.StepFrame();
    EXPECT_EQ(Selected(), "First") << "an active selection stands";

    // First goes off before Second is switched off and on again. Second was already active, and
    // enabling it anew makes it try for the selection a second time.
    first->SetActive(false);
    second->SetActive(false);
    second->SetActive(true);
    scene.StepFrame();
    EXPECT_EQ(Selected(), "Second") << "an inactive selection does not";
}

TEST_F(NavigationTest, ClickSelectsTheClickTarget)
{
    Ref<UIKeyNavigation> me = Nav("Me", 0.0f, 0.0f);
    Ref<UIKeyNavigation> other = Nav("Other", 150.0f, 0.0f);
    me->onClick = other->get_gameObject();
    const auto p = ScreenOf(me->get_gameObject());
    // Down and up on the same pixel, a frame apart, make a click. The extra frame at the end
    // passes before the selection is read.
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    scene.StepFrame();
    EXPECT_EQ(Selected(), "Other");
}

namespace
{
    class KeyBindingTest : public NavigationTest
    {
    protected:
        // The fields are set before the first frame the binding sees, and the recorder is cleared
        // after it, so Lines() holds only what the keys cause.
        Ref<UIKeyBinding> Bind(const char* name, int key, UIKeyBinding::Action action,
                               UIKeyBinding::Modifier modifier = UIKeyBinding::Modifier::None)
        {
            GameObjectRef go = Button(name, 0.0f, 0.0f, 1)->get_gameObject();
            Ref<UIKeyBinding> binding = go->AddComponent<UIKeyBinding>();
            binding->keyCode = OrvanEngine::KeyCode(key);
            binding->action = action;
            binding->modifier = modifier;
            scene.StepFrame();
            NotificationRecorder::Clear();
            return binding;
        }
    };
}

TEST_F(KeyBindingTest, PressAndClickActsLikeAPointerOnItsObject)
{
    Bind("K", 98, UIKeyBinding::Action::PressAndClick);
    Press(98);
    EXPECT_EQ(Lines(), (Lines_t{"K OnPress true", "K OnPress false", "K OnClick"}));
    EXPECT_EQ(Selected(), "none") << "pressing does not select";
}

TEST_F(KeyBindingTest, AModifierMustBeHeldFromTheKeyGoingDown)
{
    Bind("K", 98, UIKeyBinding::Action::All, UIKeyBinding::Modifier::Control);
    Press(98);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(Selected(), "none");

    // Control goes down before the key and up after it, so it is held at both edges. All then
    // sends what PressAndClick sends and selects the object last.
    Key(kLeftControl, true);
    Press(98);
    Key(kLeftControl, false);
    EXPECT_EQ(Lines(), (Lines_t{"K OnPress true", "K OnPress false", "K OnClick", "K OnSelect true"}));
    EXPECT_EQ(Selected(), "K");
}

TEST_F(KeyBindingTest, SelectNeedsTheKeyToHaveGoneDownWhileBound)
{
    Ref<UIKeyBinding> binding = Bind("K", 98, UIKeyBinding::Action::Select);
    // The binding is off when the key goes down and on again before it comes up, so it meets a
    // release whose press it never saw. Two frames follow, to catch a selection that arrives late.
    binding->set_enabled(false);
    Key(98, true);
    scene.StepFrame();
    binding->set_enabled(true);
    Key(98, false);
    scene.StepFrame();
    scene.StepFrame();
    EXPECT_EQ(Selected(), "none") << "a release without its press";

    Press(98);
    scene.StepFrame();
    EXPECT_EQ(Selected(), "K");
    // The recorder was not cleared since Bind, so this covers the stray release too. Select sends
    // neither OnPress nor OnClick.
    EXPECT_EQ(Lines(), (Lines_t{"K OnSelect true"}));
}
