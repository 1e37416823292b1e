// Buttons driven by injected touches through the event camera: the look of
// each state, interactivity from the collider, click events authored as a
// scene stores them, and nested clicks.

#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Widgets/UISprite.h"

using namespace InteractionTests;
using OrvanEngine::Color;
using CallList = std::vector<std::string>;
using State = UIButtonColor::VisualState;

namespace
{
    void ExpectColor(Color actual, Color expected, const char* what)
    {
        EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
        EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
        EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
        EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
    }

    // Fixture with one handler object whose methods log their calls. The log is shared between
    // tests, so it is cleared before each.
    class ButtonTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            handler = UiTestScene::NewObject("Handler")->AddComponent<HandlerScript>();
            HandlerBase::Calls().clear();
        }

        Ref<UIButton> MakeButton(const char* name, float x)
        {
            // The button is added to an object that already has a collider, and a frame runs so
            // that it has started before the test looks at it.
            Ref<UIButton> button = Button(name, x, 0.0f, 1)->get_gameObject()->AddComponent<UIButton>();
            scene.StepFrame();
            return button;
        }

        // Press and release fall in separate frames, so the camera handles two distinct changes.
        // The finger goes up where it came down, which makes the pair a click.
        void Tap(GameObjectRef go)
        {
            const auto p = ScreenOf(go);
            fingers.Down(1, p.x, p.y);
            fingers.Frame();
            fingers.Up(1, p.x, p.y);
            fingers.Frame();
        }

        static Ref<EventDelegate> Named(Ref<OrvanEngine::MonoBehaviour> target, const char* method)
        {
            return EventDelegate::New(target, Scripting::NewString(method));
        }

        Ref<HandlerScript> handler;
    };
}

// The state and the colour are checked apart: the state changes in the frame of the touch, while
// the widget's colour gets there through a transition that the 15 extra frames outlast.
TEST_F(ButtonTest, ATouchPressesAndItsReleaseRestoresTheNormalLook)
{
    Ref<UIButton> button = MakeButton("Btn", 0.0f);
    Ref<UIWidget> widget = button->GetComponent<UIWidget>();
    // Read before the touch, because the widget's colour is overwritten by the press.
    const Color normal = widget->get_color();
    EXPECT_EQ(button->get_visualState(), State::Normal);

    const auto p = ScreenOf(button->get_gameObject());
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    EXPECT_EQ(button->get_visualState(), State::Pressed);
    for (int i = 0; i < 15; ++i)
        fingers.Frame();
    ExpectColor(widget->get_color(), button->pressedColor, "held past the transition");

    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    EXPECT_EQ(button->get_visualState(), State::Normal) << "a touch release does not hover";
    for (int i = 0; i < 15; ++i)
        fingers.Frame();
    ExpectColor(widget->get_color(), normal, "released");

    button->set_isInteractive(false);
    EXPECT_EQ(button->get_visualState(), State::Disabled);
    // Interactivity goes through the collider, so switching the button off also takes it out of
    // the camera's reach.
    EXPECT_FALSE(button->GetComponent<OrvanEngine::Collider>()->get_enabled());
}

// The widget has no collider, and the button takes its interactivity from one. Its click list is
// filled, so an empty log after the direct OnClick shows that the button refused and not that it
// had nothing to run.
TEST_F(ButtonTest, WithoutAColliderAButtonStartsDisabledAndRunsNothing)
{
    Ref<UIWidget> widget = LoomTools::AddWidgetChild<SolidQuadWidget>(scene.panel->get_gameObject(), 1);
    Ref<UIButton> button = widget->get_gameObject()->AddComponent<UIButton>();
    EventDelegate::Add(button->clickEvents, Named(handler, "Count"));
    scene.StepFrame();

    EXPECT_FALSE(button->get_isInteractive());
    EXPECT_EQ(button->get_visualState(), State::Disabled);
    // Compared one frame after the start: the disabled colour is applied without a transition.
    ExpectColor(widget->get_color(), button->disabledColor, "disabled at once");
    button->OnClick();
    EXPECT_TRUE(HandlerBase::Calls().empty());
}

// The outer button's list clicks the inner one first and then logs. Were the nested click
// accepted, "Inherited" would appear in the log as well; "Count from Outer" after it shows that
// the refused click left the outer one in place.
TEST_F(ButtonTest, AClickArrivingWhileAnotherButtonsEventsRunDoesNothing)
{
    Ref<UIButton> outer = MakeButton("Outer", -150.0f);
    Ref<UIButton> inner = MakeButton("Inner", 150.0f);
    EventDelegate::Add(outer->clickEvents, Named(inner, "OnClick"));
    EventDelegate::Add(outer->clickEvents, Named(handler, "Count"));
    EventDelegate::Add(inner->clickEvents, Named(handler, "Inherited"));

    Tap(outer->get_gameObject());
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Count from Outer"}));
    // The marker that blocks nested clicks has to be cleared at the end, or later clicks on other
    // buttons would be refused too.
    EXPECT_EQ(UIButton::clickingButton.Get(), nullptr);
}

// The whole road: a button as a scene stores it (collider, sprite, button
// whose click list names a method and binds its argument to a property of
// another object), tapped through the event camera.
TEST_F(ButtonTest, ATapRunsTheSceneAuthoredHandlerOnceWithTheBoundValue)
{
    Ref<HandlerScript> source = UiTestScene::NewObject("Source")->AddComponent<HandlerScript>();
    source->level = 0.25f;

    Ref<UISprite> sprite = LoomTools::AddWidgetChild<UISprite>(scene.panel->get_gameObject(), 1);
    sprite->SetDimensions(100, 100);
    // Not white, so that a restored colour can be told from a reset one at the end of the test.
    sprite->set_color(Color(0.5f, 1.0f, 1.0f, 1.0f));
    GameObjectRef go = sprite->get_gameObject();
    go->set_name(Scripting::NewString("Play"));
    Collider(go, 100.0f, 100.0f);
    Ref<UIButton> button = go->AddComponent<UIButton>();

    // What loading the stored fields leaves: names only, nothing resolved.
    Ref<EventDelegate> stored = EventDelegate::New();
    stored->target = handler;
    stored->methodName = Scripting::NewString("Take");
    // One slot, for the single value that Take receives.
    stored->arguments = Scripting::ArrayRef<Ref<EventDelegate::Argument>>::New(1);
    stored->arguments[0] = EventDelegate::Argument::New();
    stored->arguments[0]->source = source;
    // Names the member to read on the source; its value of 0.25 is what the handler has to log.
    stored->arguments[0]->memberName = Scripting::NewString("level");
    button->clickEvents->Add(stored);
    scene.StepFrame();

    Tap(go);
    // One more frame gives a click that ran late or twice the chance to show up in the log.
    fingers.Frame();
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Take 0.25 from Play"}));

    const auto p = ScreenOf(go);
    // The second touch is held past the transition, to compare the colour at its end.
    fingers.Down(1, p.x, p.y);
    for (int i = 0; i < 15; ++i)
        fingers.Frame();
    const Color pressed = button->pressedColor;
    ExpectColor(sprite->get_color(), pressed, "the pressed colour replaces the sprite's");
    fingers.Up(1, p.x, p.y);
    for (int i = 0; i < 15; ++i)
        fingers.Frame();
    ExpectColor(sprite->get_color(), Color(0.5f, 1.0f, 1.0f, 1.0f), "a release restores the sprite's colour");
    EXPECT_EQ(HandlerBase::Calls().size(), 2u) << "the held tap clicks once more on release";
}

// Copying an object goes through its stored fields: the copy's click list
// holds only what scene data keeps (target, method name, arguments' source
// and member), and still runs the handler with the bound value.
TEST_F(ButtonTest, AButtonCopiedThroughItsStoredFieldsRunsTheSameHandler)
{
    Ref<HandlerScript> source = UiTestScene::NewObject("Source")->AddComponent<HandlerScript>();
    source->level = 0.5f;
    Ref<UIButton> original = MakeButton("Original", 0.0f);
    Ref<EventDelegate> del = EventDelegate::New(handler, Scripting::NewString("Take"));
    // The delegate supplies the argument slot for Take by itself here; the test fills it with the
    // source and the member.
    del->get_arguments()[0] = EventDelegate::Argument::New(source, Scripting::NewString("level"));
    // Set to prove that the flag survives the copy: it decides how often the copied entry runs.
    del->oneShot = true;
    EventDelegate::Add(original->clickEvents, del);

    // The copy gets the original's parent, so it lies in the same panel and can be reached by a
    // tap.
    const GameObjectRef copy = OrvanEngine::CastAs<OrvanEngine::GameObject>(OrvanEngine::Object::Instantiate(
        original->get_gameObject(), original->get_transform()->get_parent()));
    ASSERT_TRUE(OrvanEngine::Object::op_Implicit(copy));
    copy->set_name(Scripting::NewString("Copy"));
    // The copy lies where the original is, so the original is switched off to leave the copy as
    // the one under the finger.
    original->get_gameObject()->SetActive(false);
    Ref<UIButton> button = copy->GetComponent<UIButton>();
    ASSERT_EQ(button->clickEvents->Count(), 1);
    Ref<EventDelegate> stored = (*button->clickEvents)[0];
    // The copy must own its entry. With a shared one, the state of one button's delegate would
    // leak into the other.
    EXPECT_NE(stored.Get(), del.Get());
    EXPECT_TRUE(stored->oneShot);
    EXPECT_FALSE(stored->isResolved) << "run-time state is not stored";
    scene.StepFrame();

    // The first tap runs the entry and removes it from the list; the second finds nothing, which
    // leaves one logged call and a count of 0.
    Tap(copy);
    Tap(copy);
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Take 0.5 from Copy"})) << "the one-shot entry runs once";
    EXPECT_EQ(button->clickEvents->Count(), 0);
}
