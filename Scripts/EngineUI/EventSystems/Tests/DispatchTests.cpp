// Dispatch of events to the handler interfaces over real game objects, and
// the event trigger.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineUI/EventSystems/EventTrigger.h"
#include "Scripts/EngineUI/EventSystems/Tests/EventSystemsTestSupport.h"

namespace EngineUITests
{
    namespace
    {
        using Strings = std::vector<std::string>;

        // Gives each test its own event system and one pointer record, which the tests reuse for
        // all their dispatches.
        class DispatchTest : public EngineUITest
        {
        protected:
            DispatchTest()
            {
                // The system must exist first, since the record is built on it.
                system = UiTestScene::NewObject("system")->AddComponent<EventSystem>();
                data = PointerEventData::New(system);
            }
            Ref<EventSystem> system;
            Ref<PointerEventData> data;
        };
    }

    TEST_F(DispatchTest, EveryReceiverRunsAndEachFailureIsLoggedAlone)
    {
        const GameObjectRef target = UiTestScene::NewObject("target");
        // Each call of Handler adds a further component, so the target ends up with two receivers,
        // and only the first throws.
        Handler(target)->throws = true;
        Handler(target);
        ScopedLogCapture log;
        // Still true: the result says that receivers were found, not that all of them succeeded.
        EXPECT_TRUE(ExecuteEvents::Execute<IPointerClickHandler>(target, data, ExecuteEvents::get_pointerClickHandler()));
        EXPECT_EQ(Received(), (Strings{"target:OnPointerClick", "target:OnPointerClick"}));
        // Two calls but one entry, so the failure of the first receiver neither stopped the second
        // nor was logged for it.
        ASSERT_EQ(log.GetEntries().size(), 1u);
        EXPECT_NE(log.GetMessages()[0].find("handler failed"), std::string::npos);
    }

    TEST_F(DispatchTest, DisabledAndInactiveReceiversGetNothing)
    {
        const GameObjectRef disabled = UiTestScene::NewObject("disabled");
        // Two separate ways to be switched off: here the component is disabled on an active
        // object, below the component stays enabled on an inactive one.
        Handler(disabled)->set_enabled(false);
        const GameObjectRef inactive = UiTestScene::NewObject("inactive");
        Handler(inactive);
        inactive->SetActive(false);
        EXPECT_FALSE(ExecuteEvents::Execute<IPointerClickHandler>(disabled, data, ExecuteEvents::get_pointerClickHandler()));
        EXPECT_FALSE(ExecuteEvents::Execute<IPointerClickHandler>(inactive, data, ExecuteEvents::get_pointerClickHandler()));
        // A null target counts as having no receiver and does not raise.
        EXPECT_FALSE(ExecuteEvents::Execute<IPointerClickHandler>(nullptr, data, ExecuteEvents::get_pointerClickHandler()));
        EXPECT_TRUE(Received().empty());
        // The query has to agree with Execute: a disabled receiver does not make its object able
        // to handle the event.
        EXPECT_FALSE(ExecuteEvents::CanHandleEvent<IPointerClickHandler>(disabled));
    }

    TEST_F(DispatchTest, AWrongRecordIsLoggedAndNoHandlerRuns)
    {
        const GameObjectRef target = UiTestScene::NewObject("target");
        Handler(target);
        ScopedLogCapture log;
        // The base record is not the AxisEventData a move handler needs. The target does have a
        // receiver, so the result is true although the handler body is never reached.
        EXPECT_TRUE(ExecuteEvents::Execute<IMoveHandler>(target, system->get_baseEventDataCache(),
                                                         ExecuteEvents::get_moveHandler()));
        EXPECT_TRUE(Received().empty());
        ASSERT_EQ(log.GetEntries().size(), 1u);
        // The message names both the type passed and the type expected.
        EXPECT_NE(log.GetMessages()[0].find("Invalid type: BaseEventData passed to event expecting AxisEventData"),
                  std::string::npos)
            << log.GetMessages()[0];
    }

    TEST_F(DispatchTest, HierarchyDispatchGoesToTheNearestReceiverOnly)
    {
        const GameObjectRef root = UiTestScene::NewObject("root");
        const GameObjectRef parent = Child("parent", root);
        const GameObjectRef child = Child("child", parent);
        // Root and parent can both take the click and the child cannot, so the walk has to pass
        // the child, stop at the parent and leave root without a call.
        Handler(root);
        Handler(parent);
        EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(child, data, ExecuteEvents::get_pointerClickHandler()),
                  parent);
        EXPECT_EQ(Received(), Strings{"parent:OnPointerClick"});
        EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerClickHandler>(child), parent);
        EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerClickHandler>(parent), parent);
        // The recording handlers do not receive submit, so the search runs past root and ends with
        // null, as does the dispatch below.
        EXPECT_EQ(ExecuteEvents::GetEventHandler<ISubmitHandler>(child), nullptr);
        EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<ISubmitHandler>(child, data, ExecuteEvents::get_submitHandler()), nullptr);

        // A click handled by a trigger without entries stops there.
        child->AddComponent<EventTrigger>();
        // Drops the parent's click from above; otherwise the empty check below could not show that
        // the parent was not reached this time.
        Received().clear();
        EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(child, data, ExecuteEvents::get_pointerClickHandler()),
                  child);
        EXPECT_TRUE(Received().empty());
    }

    TEST_F(DispatchTest, ADispatchFromAHandlerWalksItsOwnChain)
    {
        const GameObjectRef outerRoot = UiTestScene::NewObject("outerRoot");
        const GameObjectRef outer = Child("outer", outerRoot);
        const GameObjectRef inner = UiTestScene::NewObject("inner");
        Handler(inner);
        // Makes the handler on outerRoot send a click to inner while the outer dispatch is still
        // running.
        Handler(outerRoot)->nestedClick = inner;
        // The outer walk goes on over its own chain after the inner one.
        EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(outer, data, ExecuteEvents::get_pointerClickHandler()),
                  outerRoot);
        // The outer handler records itself before it dispatches, so its entry comes first.
        EXPECT_EQ(Received(), (Strings{"outerRoot:OnPointerClick", "inner:OnPointerClick"}));
        const auto chain = Scripting::NewList<Ref<OrvanEngine::Transform>>();
        ExecuteEvents::GetEventChain(outer, chain);
        // Outer and its parent, starting from the object itself; nothing of inner's chain is left
        // in it.
        ASSERT_EQ(chain->Count(), 2);
        EXPECT_EQ((*chain)[1], outerRoot->get_transform());
    }

    // The receivers found for a dispatch are kept for the next ones: every
    // change of who may receive shows at the next dispatch.
    TEST_F(DispatchTest, KeptReceiversFollowEachChange)
    {
        const GameObjectRef root = UiTestScene::NewObject("root");
        const GameObjectRef middle = Child("middle", root);
        const GameObjectRef leaf = Child("leaf", middle);
        const GameObjectRef other = UiTestScene::NewObject("other");
        Handler(root);
        Handler(other);
        // Repeats the very same dispatch from leaf after each change, so a receiver wrongly kept
        // from the call before would show in the result.
        const auto click = [&] {
            return ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(leaf, data,
                                                                         ExecuteEvents::get_pointerClickHandler());
        };
        EXPECT_EQ(click(), root);
        // Asks about the object alone: root above middle would take the click, yet the answer for
        // middle is false.
        EXPECT_FALSE(ExecuteEvents::CanHandleEvent<IPointerClickHandler>(middle));

        const Ref<RecordingHandler> added = Handler(middle);
        EXPECT_EQ(click(), middle);
        EXPECT_TRUE(ExecuteEvents::CanHandleEvent<IPointerClickHandler>(middle));
        // From here the receiver is switched off in two ways, by its own flag and then by its
        // object, and each time the click has to go on to root.
        added->set_enabled(false);
        EXPECT_EQ(click(), root);
        added->set_enabled(true);
        // This makes leaf inactive in the hierarchy as well, but the walk still starts there and
        // climbs to root.
        middle->SetActive(false);
        EXPECT_EQ(click(), root);
        middle->SetActive(true);
        EXPECT_EQ(click(), middle);

        // Destroyed at once, so that the next click already meets the object without its receiver.
        OrvanEngine::Object::DestroyImmediate(added);
        EXPECT_EQ(click(), root);
        EXPECT_FALSE(ExecuteEvents::CanHandleEvent<IPointerClickHandler>(middle));

        // Leaf leaves the chain of middle and root, so other becomes its nearest receiver although
        // neither handler was touched.
        leaf->get_transform()->SetParent(other->get_transform());
        EXPECT_EQ(click(), other);
        EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerClickHandler>(leaf), other);

        // The receiver's object destroyed, and the leaf with it.
        OrvanEngine::Object::DestroyImmediate(other);
        // The test still holds references to both destroyed objects; dispatching to them has to
        // yield null or false and not raise.
        EXPECT_EQ(click(), nullptr);
        EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerClickHandler>(leaf), nullptr);
        EXPECT_FALSE(ExecuteEvents::Execute<IPointerClickHandler>(other, data, ExecuteEvents::get_pointerClickHandler()));
        // Seven entries for the seven clicks that found a receiver, in order; the dispatches after
        // other was destroyed add none.
        EXPECT_EQ(Received(), (Strings{"root:OnPointerClick", "middle:OnPointerClick", "root:OnPointerClick",
                                       "root:OnPointerClick", "middle:OnPointerClick", "root:OnPointerClick",
                                       "other:OnPointerClick"}));
    }

    // Which of an object's receivers are active and enabled is kept between
    // dispatches too: each one turning on or off shows at the next.
    TEST_F(DispatchTest, AnObjectsReceiversAreChosenAfreshOnceOneTurnsOnOrOff)
    {
        const GameObjectRef root = UiTestScene::NewObject("root");
        const GameObjectRef target = Child("target", root);
        const Ref<RecordingHandler> first = Handler(target);
        const Ref<RecordingHandler> second = Handler(target);
        // A third receiver that stays enabled throughout, so the count falls to 0 only through the
        // parent.
        Handler(target);
        const auto clicks = [&] {
            // Cleared on each call, so the result counts the receivers of one dispatch and does
            // not add up.
            Received().clear();
            const bool taken =
                ExecuteEvents::Execute<IPointerClickHandler>(target, data, ExecuteEvents::get_pointerClickHandler());
            return taken ? Received().size() : std::size_t(0);
        };
        EXPECT_EQ(clicks(), 3u);
        // The same dispatch with nothing changed in between: the kept choice must give the same
        // three.
        EXPECT_EQ(clicks(), 3u);
        second->set_enabled(false);
        EXPECT_EQ(clicks(), 2u);
        first->set_enabled(false);
        EXPECT_EQ(clicks(), 1u);
        // Turned on again while first is still off, so the two receivers are second and the
        // unnamed third.
        second->set_enabled(true);
        EXPECT_EQ(clicks(), 2u);
        first->set_enabled(true);
        // Switching off the parent silences all three while their own enabled flags stay set,
        // which is why activating it again brings back 3 with no further call.
        root->SetActive(false);
        EXPECT_EQ(clicks(), 0u);
        root->SetActive(true);
        EXPECT_EQ(clicks(), 3u);
    }

    TEST_F(DispatchTest, ANullResultListIsRefused)
    {
        const GameObjectRef target = UiTestScene::NewObject("target");
        bool raised = false;
        try
        {
            // The list is where the results go, so null is refused with a scripting exception and
            // not taken as an empty result.
            ExecuteEvents::GetEventList<IPointerClickHandler>(target, nullptr);
        }
        catch (const ThrownScriptingException&)
        {
            // Only this exception type counts; another one would leave the test body and fail it.
            raised = true;
        }
        EXPECT_TRUE(raised);
    }

    TEST_F(DispatchTest, TriggerEntriesRunInOrderForTheirKind)
    {
        const GameObjectRef target = UiTestScene::NewObject("target");
        const Ref<EventTrigger> trigger = target->AddComponent<EventTrigger>();
        // The listeners capture this pointer by value and so all write to one vector, which has to
        // live until the last dispatch below.
        std::vector<std::int32_t>* const calls = new std::vector<std::int32_t>();
        const auto entries = trigger->get_triggers();
        for (std::int32_t i = 0; i < 3; ++i)
        {
            const Ref<EventTrigger::Entry> entry = EventTrigger::Entry::New();
            // A new entry starts as PointerClick, so entries 0 and 2 keep that kind and only entry
            // 1 becomes Submit.
            EXPECT_EQ(entry->eventID, EventTriggerType::PointerClick);
            if (i == 1)
                entry->eventID = EventTriggerType::Submit;
            // The index is captured by value, so each listener keeps the number of its own entry
            // after the loop has moved on.
            entry->callback->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<Ref<BaseEventData>>>(
                [calls, i](Ref<BaseEventData>) { calls->push_back(i); }));
            entries->Add(entry);
        }
        // Also of the default click kind, so the click below does meet this entry and has to pass
        // over its null callback.
        const Ref<EventTrigger::Entry> empty = EventTrigger::Entry::New();
        empty->callback = nullptr;
        entries->Add(empty);
        EXPECT_TRUE(ExecuteEvents::Execute<IPointerClickHandler>(target, data, ExecuteEvents::get_pointerClickHandler()));
        // Entries of the matching kind in list order; entry 1 waits for the submit, which then
        // appends it and gives {0, 2, 1}.
        EXPECT_EQ(*calls, (std::vector<std::int32_t>{0, 2}));
        ExecuteEvents::Execute<ISubmitHandler>(target, data, ExecuteEvents::get_submitHandler());
        EXPECT_EQ(*calls, (std::vector<std::int32_t>{0, 2, 1}));
        // Done only after the last dispatch, since the listeners still hold the pointer.
        delete calls;
    }
}
