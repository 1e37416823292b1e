// Animation events of legacy states reach the script methods of the
// component's game object: the parameter chosen by the handler's type,
// wrong signatures reported per handler, events of a looping clip at each
// wrap, handlers that move the state, and immediate destruction refused.

#include "Runtime/Animation/Tests/LegacyAnimationTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"

using namespace LegacyAnimationTests;
using Calls = std::vector<std::string>;

namespace
{
class AnimationEventTest : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        probe = root->AddComponent<EventProbe>();
    }
    void TearDown() override
    {
        probe = nullptr;
        LegacyAnimationTest::TearDown();
    }

    // A looping [0, 1] clip with the events, playing from now.
    AnimationState& PlayLoopWith(const std::vector<std::pair<float, const char*>>& events)
    {
        AnimationClip& clip = NewClip("Dance", AnimationState::kWrapLoop);
        AddPositionCurve(clip, "Child", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
        for (const auto& [time, function] : events)
            AddEvent(clip, time, function);
        AnimationState& state = AddClip(clip);
        animation->PlayNow(state, true);
        return state;
    }

    Scripting::Ref<EventProbe> probe;
};
} // namespace

// Each parameter type gets its value; a two-parameter handler is reported
// and the rest still run; a second script with the method gets it after the
// first, in component order.
TEST_F(AnimationEventTest, HandlersReceiveTheParameterOfTheirType)
{
    root->AddComponent<OtherProbe>();
    AnimationClip& clip = NewClip("Dance", AnimationState::kWrapOnce);
    AddPositionCurve(clip, "Child", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
    for (const char* function :
         {"Step", "OnFloat", "OnInt", "OnText", "OnMood", "OnEvent", "OnObject", "OnTwo", "OnObject"})
    {
        AnimationEvent& event = AddEvent(clip, 0.25f, function);
        event.data = "left";
        event.floatParameter = 1.5f;
        event.intParameter = 3;
    }
    // Equal times keep their order: the last OnObject names the child.
    clip.GetEvents().back().objectReferenceParameter =
        PPtr<Object>(static_cast<Object*>(GetCachedPtrFromScriptingObject(childObject.Get())));
    AnimationState& state = AddClip(clip);
    animation->PlayNow(state, true);

    ScopedLogCapture log;
    Frame(0.125);
    EXPECT_TRUE(EventProbe::Calls().empty());
    Frame(0.25);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Step", "other Step", "float 1.5", "int 3", "string left", "enum 3",
                                          "event OnEvent 0.25 left 1.5 3 legacy Dance", "object null",
                                          "object Child"}));
    EXPECT_TRUE(log.Contains("Failed to call AnimationEvent OnTwo of class EventProbe.\nThe function must have "
                             "either 0 or 1 parameters and the parameter can only be: string, float, int, enum, "
                             "Object and AnimationEvent."));
    EventProbe::Calls().clear();
    Frame(0.25);
    EXPECT_TRUE(EventProbe::Calls().empty()) << "each event fires once";
}

// An event at 0 of a looping clip fires on the first update and after each
// wrap; a handler that sets the time stops the rest of that update's events.
TEST_F(AnimationEventTest, LoopEventsFireAfterEachWrapAndSetTimeStopsThePass)
{
    PlayLoopWith({{0.0f, "Step"}, {0.5f, "OnInt"}});
    Frame(0.25);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Step"}));
    Frame(0.25);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Step", "int 0"})) << "an event at the limit fires";
    Frame(0.25);
    Frame(0.25);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Step", "int 0", "Step"})) << "the wrap at 1";
    Frame(0.3125);
    Frame(0.3125);
    Frame(0.3125);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Step", "int 0", "Step", "int 0"}));
    Frame(0.3125);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Step", "int 0", "Step", "int 0", "Step"})) << "a wrap inside a frame";
    EventProbe::Calls().clear();

    AnimationClip& clip = NewClip("Hop", AnimationState::kWrapLoop);
    AddPositionCurve(clip, "Child", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
    AddEvent(clip, 0.2f, "Rewind");
    AddEvent(clip, 0.3f, "Step");
    AnimationState& hop = AddClip(clip);
    animation->PlayNow(hop, true);
    Frame(0.3125);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Rewind"})) << "the later event waits";
    EXPECT_NEAR(hop.GetTime(), 0.0, 1e-6);
    EXPECT_NEAR(ChildPosition().x, 0.0f, 1e-5f) << "the handler's time is kept";
    Frame(0.25);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Rewind", "Rewind"})) << "looked up afresh from the new time";
}

// Speed 0 inside a handler parks the state on its event; a later speed
// goes on past it without firing it again.
TEST_F(AnimationEventTest, AHandlerThatStopsTheSpeedParksOnItsEvent)
{
    AnimationState& state = PlayLoopWith({{0.25f, "Halt"}, {0.5f, "Step"}});
    Frame(0.125);
    Frame(0.25);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Halt"}));
    EXPECT_EQ(state.GetCursor(), AnimationState::kCursorParked);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.25f) << "on the event";
    EXPECT_NEAR(state.GetTime(), 0.25, 1e-6);
    Frame(0.5);
    EXPECT_NEAR(state.GetTime(), 0.25, 1e-6);
    state.SetSpeed(1.0f);
    Frame(0.25);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"Halt", "Step"})) << "the parked event does not fire again";
}

// Destroying the game object at once is refused inside the event; the
// dispatch skips inactive objects.
TEST_F(AnimationEventTest, ImmediateDestructionIsRefusedDuringTheEvent)
{
    PlayLoopWith({{0.25f, "DestroyNow"}});
    ScopedLogCapture log;
    Frame(0.5);
    EXPECT_EQ(EventProbe::Calls(), (Calls{"DestroyNow"}));
    EXPECT_NE(FindObjectInIDMap(animation->GetGameObject().GetInstanceID()), nullptr) << "the game object survived";
    EXPECT_FALSE(IsDestroyImmediateDisallowed()) << "the setting is restored";
}
