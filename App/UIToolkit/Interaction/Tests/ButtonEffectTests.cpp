// The button effects and the image button, driven by the mouse through the
// event camera where the scheme matters.

#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIButtonEffects.h"
#include "App/UIToolkit/Interaction/UIImageButton.h"
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Runtime/Objects/InputManager.h"
#include "Tests/Support/TestAtlas.h"

using namespace InteractionTests;
using OrvanEngine::Vector3;
using Lines_t = std::vector<std::string>;

namespace
{
    // The tolerance of 1e-4 absorbs float error from the tweens; the label tells which step of a
    // test failed, since one test compares several times.
    void ExpectVector(Vector3 actual, Vector3 expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

    // Fixture for effects on a mouse scheme. Tests either move the mouse and let the event camera
    // send the events, or call a component's handlers directly when the camera does not matter.
    class EffectTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            // The scheme is switched before the first frame, so that the camera already works with
            // the mouse when a test adds its objects.
            scene.eventCamera->touchInput = false;
            scene.eventCamera->mouseInput = true;
            scene.StepFrame();
            // Cleared after the step, so a test's record starts empty whatever that frame or an
            // earlier test wrote into it.
            NotificationRecorder::Clear();
        }

        // Takes screen coordinates, which is why tests pass an object's ScreenOf rather than its
        // panel position.
        void MouseAt(OrvanEngine::Vector2 p) { GetInputManager()->SetMousePosition(Vector2f(p.x, p.y)); }
        // This sets a held state, not a click: the button stays down over the following frames
        // until the call with false.
        static void Button0(bool pressed) { GetInputManager()->SetKeyState(UICamera::kMouseKeyBase, pressed); }
        void Frames(int n)
        {
            for (int i = 0; i < n; ++i)
                scene.StepFrame();
        }
    };
}

// The rest scale is 2 rather than 1, so an effect that wrote its hover or pressed scale without
// regard to the rest would end at a different value. The tween is also checked for its curve and
// its length of 0.2 s.
TEST_F(EffectTest, ScaleHoversAndPressesRelativeToItsRestScaleWithAnEasedTween)
{
    GameObjectRef go = Button("S", 0.0f, 0.0f, 1)->get_gameObject();
    // Set before the component is added, so that 2 is the scale the effect finds as its rest.
    go->get_transform()->set_localScale(Vector3(2.0f, 2.0f, 2.0f));
    go->AddComponent<UIButtonScale>();
    scene.StepFrame();

    MouseAt(ScreenOf(go));
    scene.StepFrame();
    // The tween is not added by the test; the hover creates it on the object.
    Ref<TweenScale> tween = go->GetComponent<TweenScale>();
    ASSERT_TRUE(OrvanEngine::Object::op_Implicit(tween));
    EXPECT_EQ(tween->method, TweenBase::Method::EaseInOut);
    EXPECT_FLOAT_EQ(tween->duration, 0.2f);
    // Twenty frames outlast the 0.2 s tween, so the comparison sees its end value and not a point
    // on the way.
    Frames(20);
    ExpectVector(go->get_transform()->get_localScale(), Vector3(2.2f, 2.2f, 2.2f), "hovered");

    Button0(true);
    Frames(20);
    ExpectVector(go->get_transform()->get_localScale(), Vector3(2.1f, 2.1f, 2.1f), "pressed");

    // A mouse release over the object comes back to the hover value.
    Button0(false);
    Frames(20);
    ExpectVector(go->get_transform()->get_localScale(), Vector3(2.2f, 2.2f, 2.2f), "released over it");

    // A point near the screen's corner, off the button, so the hover ends and the scale has to
    // return to the untouched rest.
    MouseAt(OrvanEngine::Vector2(1.0f, 1.0f));
    Frames(20);
    ExpectVector(go->get_transform()->get_localScale(), Vector3(2.0f, 2.0f, 2.0f), "left");
}

// Calls OnPress before a frame has run, so the component has to initialise itself inside the
// handler. Were the rest read later, it would be taken from a position the tween had already
// moved.
TEST_F(EffectTest, APressBeforeStartRecordsTheRestAndDisablingSnapsBackToIt)
{
    GameObjectRef go = UiTestScene::NewObject("O");
    go->get_transform()->set_localPosition(Vector3(10.0f, 20.0f, 0.0f));
    Ref<UIButtonOffset> offset = go->AddComponent<UIButtonOffset>();
    offset->OnPress(true);
    EXPECT_TRUE(offset->started);
    ExpectVector(offset->restPosition, Vector3(10.0f, 20.0f, 0.0f), "rest taken before the first move");

    // Three frames are too few to finish the tween: x lies between the rest at 10 and 12, which
    // proves that the disable below interrupts a motion.
    Frames(3);
    const Vector3 mid = go->get_transform()->get_localPosition();
    EXPECT_GT(mid.x, 10.0f) << "on its way";
    EXPECT_LT(mid.x, 12.0f);

    offset->set_enabled(false);
    ExpectVector(go->get_transform()->get_localPosition(), Vector3(10.0f, 20.0f, 0.0f), "snapped at once");
    // The tween must stop as well, or its next update would carry the object away from the rest
    // again. The twenty frames that follow would show that.
    EXPECT_FALSE(go->GetComponent<TweenPosition>()->get_enabled());
    Frames(20);
    ExpectVector(go->get_transform()->get_localPosition(), Vector3(10.0f, 20.0f, 0.0f), "and stays");
}

// The object rests at 30 degrees about z, so a press that tweened to an absolute rotation of zero
// would turn it visibly. No angles are set on the component, which leaves the rest as the place to
// end at.
TEST_F(EffectTest, RotationWithZeroAnglesStaysAtRest)
{
    GameObjectRef go = UiTestScene::NewObject("R");
    const auto rest = OrvanEngine::Quaternion::Euler(0.0f, 0.0f, 30.0f);
    go->get_transform()->set_localRotation(rest);
    Ref<UIButtonRotation> rotation = go->AddComponent<UIButtonRotation>();
    rotation->OnPress(true);
    Frames(20);
    const auto now = go->get_transform()->get_localRotation();
    // A quaternion and its negation describe the same rotation, so the absolute value of the dot
    // product is compared: it is 1 for equal rotations whichever sign comes out.
    EXPECT_NEAR(std::abs(OrvanEngine::Quaternion::Dot(now, rest)), 1.0f, 1e-5f);
}

// The click assigns activeValue instead of toggling. The switch sits on an object of its own, so
// hiding the target does not deactivate the component that is clicked.
TEST_F(EffectTest, ActivateWithFalseHidesOnEveryClick)
{
    GameObjectRef target = UiTestScene::NewObject("Target");
    Ref<UIButtonActivate> activate = UiTestScene::NewObject("Switch")->AddComponent<UIButtonActivate>();
    activate->activationTarget = target;
    activate->activeValue = false;
    activate->OnClick();
    EXPECT_FALSE(target->get_activeSelf());
    activate->OnClick();
    EXPECT_FALSE(target->get_activeSelf()) << "a second click does not show it again";
}

// Follows one sender through three conditions: a missing name, an event other than its trigger,
// and a matching one. Recorded lines read as receiver, message and sending object, so the lists
// show both who was reached and in which order.
TEST_F(EffectTest, MessageSendsOnItsTriggerOnlyWithANameAndReachesChildren)
{
    GameObjectRef parent = UiTestScene::NewObject("P");
    parent->AddComponent<NotificationRecorder>();
    GameObjectRef child = UiTestScene::NewObject("C");
    child->get_transform()->SetParent(parent->get_transform());
    child->AddComponent<NotificationRecorder>();

    GameObjectRef sender = UiTestScene::NewObject("Sender");
    Ref<UIButtonMessage> message = sender->AddComponent<UIButtonMessage>();
    message->messageTarget = parent;
    message->OnClick();
    EXPECT_TRUE(Lines().empty()) << "no name, no message";

    message->messageName = Scripting::NewString("OnDrop");
    // With the trigger left as created, a press sends nothing and the click below does.
    message->OnPress(true);
    EXPECT_TRUE(Lines().empty()) << "not its trigger";
    message->OnClick();
    EXPECT_EQ(Lines(), (Lines_t{"P OnDrop Sender"}));

    NotificationRecorder::Clear();
    message->sendToChildren = true;
    message->trigger = UIButtonMessage::Trigger::Release;
    message->OnPress(false);
    // The parent comes before its child, and a release counts as OnPress with false.
    EXPECT_EQ(Lines(), (Lines_t{"P OnDrop Sender", "C OnDrop Sender"}));
}

// Activation carries a legacy link over to its new field when that field is empty and then clears
// the legacy one. A field that is already set wins, and its legacy link stays as it was.
TEST_F(EffectTest, ButtonKeysMoveAnEmptyLegacyLinkOnceAndKeepASetOne)
{
    GameObjectRef up = UiTestScene::NewObject("Up");
    Ref<UIButtonKeys> upKeys = up->AddComponent<UIButtonKeys>();
    GameObjectRef right = UiTestScene::NewObject("Right");
    Ref<UIButtonKeys> rightKeys = right->AddComponent<UIButtonKeys>();
    GameObjectRef explicitRight = UiTestScene::NewObject("Explicit");

    GameObjectRef go = UiTestScene::NewObject("Keys");
    // Kept inactive while the fields are filled, so that the transfer on activation finds them
    // set.
    go->SetActive(false);
    Ref<UIButtonKeys> keys = go->AddComponent<UIButtonKeys>();
    keys->legacyUpTarget = upKeys;
    keys->legacyRightTarget = rightKeys;
    keys->onRight = explicitRight;
    go->SetActive(true);

    EXPECT_TRUE(OrvanEngine::Object::op_Equality(keys->onUp, up));
    EXPECT_EQ(keys->legacyUpTarget.Get(), nullptr);
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(keys->onRight, explicitRight));
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(keys->legacyRightTarget, rightKeys)) << "kept beside a set link";
    // Up, Right and Keys carry the component and make three; Explicit is a plain object and does
    // not count.
    EXPECT_EQ(UIKeyNavigation::get_list()->size, 3) << "and it joined the navigation list";
}

namespace
{
    // Adds a sprite with an image button on top of the mouse fixture. Both share one object, and
    // the test keeps its own reference to the sprite to compare with what the button finds.
    class ImageButtonTest : public EffectTest
    {
    protected:
        void SetUp() override
        {
            EffectTest::SetUp();
            // The four sprites differ in width (10, 20, 8 and 14), so a width tells which sprite
            // the widget was sized to.
            atlas = TestAtlas::New("Atlas", 64, 64,
                                   {{"normal", 0, 0, 10, 10}, {"hover", 16, 0, 20, 12}, {"pressed", 0, 16, 8, 8},
                                    {"disabled", 32, 32, 14, 6}});
            Ref<UISprite> sprite = LoomTools::AddWidgetChild<UISprite>(scene.panel->get_gameObject(), 1);
            sprite->set_atlas(atlas);
            sprite->set_spriteName(Scripting::NewString("normal"));
            // Deliberately unlike the sprite's own 10 x 10, so a width of 10 later proves that the
            // button resized the widget.
            sprite->SetDimensions(100, 100);
            go = sprite->get_gameObject();
            Collider(go, 100.0f, 100.0f);
            // The object is inactive until the names are set, so the button's first enable already
            // sees them.
            go->SetActive(false);
            button = go->AddComponent<UIImageButton>();
            button->normalSprite = Scripting::NewString("normal");
            button->hoverSprite = Scripting::NewString("hover");
            button->pressedSprite = Scripting::NewString("pressed");
            button->disabledSprite = Scripting::NewString("disabled");
            go->SetActive(true);
            scene.StepFrame();
            target = sprite;
        }

        std::string Shown() { return Scripting::ToUTF8(target->get_spriteName()); }

        Ref<UIAtlas> atlas;
        GameObjectRef go;
        Ref<UIImageButton> button;
        Ref<UISprite> target;
    };
}

// Walks through normal, hover, pressed, hover and disabled, stepping one frame for each mouse
// change. Disabling is checked without a frame, so the sprite and the collider have to change
// inside the setter.
TEST_F(ImageButtonTest, StatesShowTheirSpritesAtTheirPixelSize)
{
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(button->target, target)) << "found on enable";
    EXPECT_EQ(Shown(), "normal");
    EXPECT_EQ(target->get_width(), 10) << "pixel snap";

    MouseAt(ScreenOf(go));
    scene.StepFrame();
    EXPECT_EQ(Shown(), "hover");
    EXPECT_EQ(target->get_width(), 20);
    EXPECT_EQ(target->get_height(), 12);

    Button0(true);
    scene.StepFrame();
    EXPECT_EQ(Shown(), "pressed");
    Button0(false);
    scene.StepFrame();
    EXPECT_EQ(Shown(), "hover") << "released over it under the mouse";

    button->set_isEnabled(false);
    EXPECT_EQ(Shown(), "disabled");
    EXPECT_FALSE(go->GetComponent<OrvanEngine::Collider>()->get_enabled());
    // The name is changed behind the button's back: if the second call applied the state again,
    // the sprite would go back to "disabled".
    target->set_spriteName(Scripting::NewString("normal"));
    button->set_isEnabled(false);
    EXPECT_EQ(Shown(), "normal") << "setting the current value changes nothing";
}

// A name the atlas lacks, or null, must not blank the widget. The last step takes the same path
// through a state change instead of a direct SetSprite.
TEST_F(ImageButtonTest, AnUnknownOrEmptyNameKeepsTheShownSprite)
{
    button->SetSprite(Scripting::NewString("missing"));
    EXPECT_EQ(Shown(), "normal");
    button->SetSprite(nullptr);
    EXPECT_EQ(Shown(), "normal");
    button->disabledSprite = Scripting::NewString("missing");
    button->set_isEnabled(false);
    EXPECT_EQ(Shown(), "normal");
}

// A null hoverSprite takes "normal", the name the target shows at that moment, while pressedSprite
// is already set and keeps its own.
TEST_F(ImageButtonTest, ValidateFillsEmptyNamesFromTheTarget)
{
    button->hoverSprite = nullptr;
    button->disabledSprite = Scripting::NewString("");
    button->OnValidate();
    EXPECT_EQ(Scripting::ToUTF8(button->hoverSprite), "normal");
    EXPECT_EQ(Scripting::ToUTF8(button->disabledSprite), "normal");
    EXPECT_EQ(Scripting::ToUTF8(button->pressedSprite), "pressed");
}
