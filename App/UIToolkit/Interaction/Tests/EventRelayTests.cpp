// Event listeners, triggers, forwarders and value relays: callbacks reached
// through the event camera, the trigger's shared guard, forwarded arguments
// and relays that run on every setting.

#include "App/UIToolkit/Interaction/EventRelays.h"
#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"

using namespace InteractionTests;
using CallList = std::vector<std::string>;

namespace
{
    class EventRelayTest : public EventCameraTest
    {
    protected:
        // Empties the program-wide call list so that each test compares only its own lines.
        void SetUp() override { HandlerBase::Calls().clear(); }

        // Takes the general component type, so a trigger can be a target as well as a handler
        // script.
        static Ref<EventDelegate> Named(Ref<OrvanEngine::MonoBehaviour> target, const char* method)
        {
            return EventDelegate::New(target, Scripting::NewString(method));
        }
    };
}

TEST_F(EventRelayTest, AListenerIsAddedOnceAndRunsCombinedCallbacksInOrder)
{
    Ref<UIWidget> widget = Button("Target", 0.0f, 0.0f, 1);
    GameObjectRef go = widget->get_gameObject();
    Ref<UIEventListener> listener = UIEventListener::Get(go);
    // A second Get on the same object has to return the existing listener, or callbacks assigned
    // to the first would be split over two components.
    EXPECT_EQ(UIEventListener::Get(go).Get(), listener.Get());

    Ref<HandlerScript> first = UiTestScene::NewObject("First")->AddComponent<HandlerScript>();
    Ref<HandlerScript> second = UiTestScene::NewObject("Second")->AddComponent<HandlerScript>();
    listener->onPress = Scripting::NewDelegate<UIEventListener::BoolDelegate, &HandlerScript::Pressed>(first);
    // Combine returns the joined delegate, so the result must be assigned back; the callbacks run
    // in the order they were joined.
    listener->onPress = Scripting::Combine(
        listener->onPress, Scripting::NewDelegate<UIEventListener::BoolDelegate, &HandlerScript::Pressed>(second));
    scene.StepFrame();

    const auto p = ScreenOf(go);
    // Press and release each get a frame of their own, so the callbacks see state true first and
    // false afterwards.
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Pressed First Target true", "Pressed Second Target true",
                                              "Pressed First Target false", "Pressed Second Target false"}))
        << "the empty click field ignores the click";
}

TEST_F(EventRelayTest, ATriggerRunsThePhasesListAndDropsEventsFromInsideAList)
{
    Ref<HandlerScript> handler = UiTestScene::NewObject("Handler")->AddComponent<HandlerScript>();
    Ref<UIEventTrigger> outer = UiTestScene::NewObject("Outer")->AddComponent<UIEventTrigger>();
    Ref<UIEventTrigger> inner = UiTestScene::NewObject("Inner")->AddComponent<UIEventTrigger>();
    // While outer's list runs, this entry raises a click on inner. The guard is shared by the
    // triggers, so inner drops the event and its "Inherited" line is missing.
    EventDelegate::Add(outer->onClick, Named(inner, "OnClick"));
    EventDelegate::Add(outer->onClick, Named(handler, "Count"));
    EventDelegate::Add(inner->onClick, Named(handler, "Inherited"));
    EventDelegate::Add(inner->onHoverOut, Named(handler, "Twice"));

    outer->OnClick();
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Count"}));
    // The guard has to be empty again once the list ends; otherwise the direct calls on inner
    // below would be dropped as well.
    EXPECT_EQ(UIEventTrigger::current, nullptr);
    inner->OnHover(true);
    // Only the leaving phase has an entry: hovering in records nothing, hovering out runs Twice,
    // which resolves to the base method.
    inner->OnHover(false);
    // The same call that was dropped inside outer's list now runs, as no list is active.
    inner->OnClick();
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Count", "base Twice", "Inherited"}));
}

TEST_F(EventRelayTest, AForwarderResendsFlaggedEventsWithTheirArguments)
{
    GameObjectRef target = UiTestScene::NewObject("Target");
    target->AddComponent<NotificationRecorder>();
    Ref<UIForwardEvents> forward = UiTestScene::NewObject("Source")->AddComponent<UIForwardEvents>();
    forward->target = target;
    forward->onDrag = true;
    forward->OnDrag(OrvanEngine::Vector2(3.0f, -2.0f));
    // The press flag was not set, so this event is swallowed and the log keeps its single drag
    // entry.
    forward->OnPress(true);
    ASSERT_EQ(NotificationRecorder::Log().size(), 1u);
    EXPECT_EQ(NotificationRecorder::Log()[0].message, "OnDrag");
    EXPECT_EQ(NotificationRecorder::Log()[0].argument, "(3, -2)");
}

TEST_F(EventRelayTest, ARelayRunsOnEverySettingAndResetRunsNothing)
{
    Ref<HandlerScript> handler = UiTestScene::NewObject("Handler")->AddComponent<HandlerScript>();
    Ref<ValueEventRelay> relay = UiTestScene::NewObject("Relay")->AddComponent<ValueEventRelay>();
    // The lists are still null at this point; storing a value must work without them.
    relay->SetInt(4);
    EXPECT_EQ(relay->intValue, 4) << "without a list the value is still stored";
    relay->onIntChanged = Scripting::NewList<Ref<EventDelegate>>();
    relay->onVectorChanged = Scripting::NewList<Ref<EventDelegate>>();
    EventDelegate::Add(relay->onIntChanged, Named(handler, "Count"));
    EventDelegate::Add(relay->onVectorChanged, Named(handler, "Inherited"));

    // The relay already holds 4, and both calls still run the list: there is no comparison with
    // the old value.
    relay->SetInt(4);
    relay->SetInt(4);
    relay->SetVector(OrvanEngine::Vector2(1.0f, 2.0f));
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Count", "Count", "Inherited"}));
    // The values go back to zero by a path that runs no list, so the call count stays at three.
    relay->ResetValues();
    EXPECT_EQ(relay->intValue, 0);
    EXPECT_EQ(relay->vectorValue.y, 0.0f);
    EXPECT_EQ(HandlerBase::Calls().size(), 3u);
}
