// The event system's frame, selection and hit order, the input module base
// and the ray caster registry, over real game objects.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineUI/EventSystems/Tests/EventSystemsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace EngineUITests
{
    namespace
    {
        using Strings = std::vector<std::string>;

        // Support is switched on for every module made here, so a test that needs an unsupported
        // one clears the flag afterwards. The wanted flag is only one half of the activation
        // condition: CountingModule also asks the base class.
        Ref<CountingModule> Module(const GameObjectRef& object, bool wanted)
        {
            const Ref<CountingModule> module = object->AddComponent<CountingModule>();
            module->supported = true;
            module->wanted = wanted;
            return module;
        }
    }

    // Both systems get a module that wants to run, so the second module's counter staying at 0
    // shows that its system never took a turn, neither beside the first nor after the first was
    // disabled.
    TEST_F(EngineUITest, OnlyTheFirstEventSystemRuns)
    {
        const GameObjectRef first = UiTestScene::NewObject("first");
        const Ref<EventSystem> a = first->AddComponent<EventSystem>();
        const Ref<CountingModule> firstModule = Module(first, true);
        const GameObjectRef second = UiTestScene::NewObject("second");
        second->AddComponent<EventSystem>();
        const Ref<CountingModule> secondModule = Module(second, true);
        EXPECT_EQ(EventSystem::get_current(), a);

        // The frame the module becomes current it does not process.
        scene.StepFrame();
        EXPECT_EQ(firstModule->processed, 0);
        EXPECT_EQ(a->get_currentInputModule(), firstModule);
        scene.StepFrame();
        EXPECT_EQ(firstModule->processed, 1);
        EXPECT_EQ(secondModule->processed, 0);

        // Disabling the running system deactivates its module and leaves no current system at all;
        // the role does not pass to the second one.
        a->set_enabled(false);
        EXPECT_EQ(EventSystem::get_current(), nullptr);
        // These entries carry no object name, and both modules write to the same log. Exactly one
        // pair therefore means that the second module was never activated either.
        EXPECT_EQ(Received(), (Strings{"activate", "deactivate"}));
        scene.StepFrame();
        EXPECT_EQ(secondModule->processed, 0) << "the second stays idle";
        // A disabled system must still answer queries: no pointer is over anything, and there is
        // no last selection.
        EXPECT_FALSE(a->IsPointerOverGameObject());
        EXPECT_EQ(a->get_lastSelectedGameObject(), nullptr);
    }

    // Three modules on one object are told apart by their flags and counters. The steps go from a
    // fallback choice, through one frame of processing, to a takeover by a module that starts to
    // want activation.
    TEST_F(EngineUITest, AModuleChangeSkipsThatFramesProcess)
    {
        const GameObjectRef object = UiTestScene::NewObject("system");
        const Ref<EventSystem> system = object->AddComponent<EventSystem>();
        const Ref<CountingModule> unsupported = Module(object, false);
        // The unsupported module is added first, so that picking the first module regardless of
        // support would give a different result from the one expected below.
        unsupported->supported = false;
        const Ref<CountingModule> fallback = Module(object, false);
        const Ref<CountingModule> wanted = Module(object, false);
        // Nothing wants to be active: the first supported module is taken.
        scene.StepFrame();
        EXPECT_EQ(system->get_currentInputModule(), fallback);
        scene.StepFrame();
        EXPECT_EQ(fallback->processed, 1);
        wanted->wanted = true;
        scene.StepFrame();
        EXPECT_EQ(system->get_currentInputModule(), wanted);
        // The fallback already counted 1 in the frame before. The sum staying at 1 (0 + 1) shows
        // that neither the old nor the new module was processed in the frame of the change.
        EXPECT_EQ(wanted->processed + fallback->processed, 1);
        scene.StepFrame();
        EXPECT_EQ(wanted->processed, 1);
        EXPECT_EQ(unsupported->processed, 0);
    }

    // All three objects carry a recording handler, so an event sent to any of them would show up
    // in the log, including one to c, which must never be selected.
    TEST_F(EngineUITest, SelectionSendsDeselectThenSelectOnce)
    {
        const Ref<EventSystem> system = UiTestScene::NewObject("system")->AddComponent<EventSystem>();
        const GameObjectRef a = UiTestScene::NewObject("a");
        const GameObjectRef b = UiTestScene::NewObject("b");
        const GameObjectRef c = UiTestScene::NewObject("c");
        Handler(a);
        // While b handles its own OnSelect it asks the system to select c, which produces the
        // nested request.
        Handler(b)->selectOnSelect = c;
        Handler(c);
        system->SetSelectedGameObject(a);
        system->SetSelectedGameObject(a);
        EXPECT_EQ(Received(), Strings{"a:OnSelect"}) << "reselecting sends nothing";

        // Selecting from inside the select handler is refused; the outer
        // request stands.
        ScopedLogCapture log;
        system->SetSelectedGameObject(b);
        EXPECT_EQ(Received(), (Strings{"a:OnSelect", "a:OnDeselect", "b:OnSelect"}));
        EXPECT_EQ(system->get_currentSelectedGameObject(), b);
        // The refusal is reported once, and the exact count also catches any other message logged
        // during the selection.
        ASSERT_EQ(log.GetEntries().size(), 1u);
        EXPECT_NE(log.GetMessages()[0].find("while already selecting"), std::string::npos);
        // The guard against nested selection has to be released when the outer call ends, or every
        // later selection would be refused, including the one to null below.
        EXPECT_FALSE(system->get_alreadySelecting());

        // The record's own selection goes through the same path.
        system->get_baseEventDataCache()->set_selectedObject(nullptr);
        EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
        // Selecting null deselects the old object and has nobody to send a select to, so the
        // deselect is the last entry.
        EXPECT_EQ(Received().back(), "b:OnDeselect");
    }

    // A negative comparison result puts the first hit ahead. In the table, the keys that rank
    // below the one being tested favour the second hit or are equal, so a comparer that looked at
    // them too early would fail.
    TEST_F(EngineUITest, HitsSortByCameraPriorityLayerOrderDepthDistanceAndIndex)
    {
        const GameObjectRef near = UiTestScene::NewObject("near camera");
        const Ref<OrvanEngine::Camera> front = near->AddComponent<OrvanEngine::Camera>();
        front->set_depth(1.0f);
        const Ref<OrvanEngine::Camera> back = UiTestScene::NewObject("far camera")->AddComponent<OrvanEngine::Camera>();
        back->set_depth(0.0f);
        const Ref<FixedRaycaster> r1 = UiTestScene::NewObject("r1")->AddComponent<FixedRaycaster>();
        const Ref<FixedRaycaster> r2 = UiTestScene::NewObject("r2")->AddComponent<FixedRaycaster>();
        r1->camera = front;
        r2->camera = back;
        // The index is a float and is passed last; sortingOrder is left at zero, so it ties
        // between hits unless a test sets it.
        auto hit = [](const Ref<FixedRaycaster>& module, std::int32_t depth, float distance, float index) {
            RaycastResult result{};
            result.module = module;
            result.m_GameObject = module->get_gameObject();
            result.depth = depth;
            result.distance = distance;
            result.index = index;
            return result;
        };
        struct Case
        {
            const char* what;
            RaycastResult first;
            RaycastResult second;
        };
        // In the first row the first hit loses on depth (0 against 5), distance (100 against 1)
        // and index (1 against 0), yet wins because its camera's depth is 1 against 0.
        const Case cases[] = {
            {"higher camera depth, whatever the distance", hit(r1, 0, 100.0f, 1.0f), hit(r2, 5, 1.0f, 0.0f)},
            {"higher depth", hit(r2, 2, 50.0f, 1.0f), hit(r2, 1, 1.0f, 0.0f)},
            {"smaller distance", hit(r2, 1, 1.0f, 1.0f), hit(r2, 1, 2.0f, 0.0f)},
            {"smaller index", hit(r2, 1, 1.0f, 0.0f), hit(r2, 1, 1.0f, 1.0f)},
        };
        for (const Case& c : cases)
        {
            EXPECT_LT(EventSystem::RaycastComparer(c.first, c.second), 0) << c.what;
            // Swapping the arguments must flip the sign; a sort relies on both directions
            // agreeing.
            EXPECT_GT(EventSystem::RaycastComparer(c.second, c.first), 0) << c.what;
        }
        // The two hits are copies that differ in sortingOrder alone, 3 against -1, so no other key
        // can decide.
        RaycastResult ordered = hit(r2, 1, 1.0f, 0.0f);
        RaycastResult later = ordered;
        later.sortingOrder = -1;
        ordered.sortingOrder = 3;
        EXPECT_LT(EventSystem::RaycastComparer(ordered, later), 0) << "higher sorting order";
        // Without cameras the ray casters' priorities decide.
        r1->camera = nullptr;
        // Only r1 gives up its camera while r2 keeps its own, and that is enough for the
        // priorities to count. The hit of r1 then wins on sort order 1 against 0, despite its
        // lower depth and greater distance.
        r1->sortOrder = 1;
        r2->sortOrder = 0;
        EXPECT_LT(EventSystem::RaycastComparer(hit(r1, 0, 9.0f, 1.0f), hit(r2, 9, 0.0f, 0.0f)), 0);
        r2->sortOrder = 1;
        r2->renderOrder = 1;
        EXPECT_GT(EventSystem::RaycastComparer(hit(r1, 0, 9.0f, 1.0f), hit(r2, 0, 0.0f, 0.0f)), 0);

        // NaN distances still leave every hit in the list exactly once.
        const auto results = Scripting::NewList<RaycastResult>();
        // The index doubles as a unique tag for each hit. Every fourth distance is NaN: i = 4
        // gives depth 1 and NaN, while i = 7 gives depth 1 and distance 2. Comparisons with NaN
        // are false both ways, so no particular order is expected of the result.
        for (std::int32_t i = 0; i < 40; ++i)
            results->Add(hit(r2, i % 3, i % 4 == 0 ? std::numeric_limits<float>::quiet_NaN() : float(i % 5), float(i)));
        Scripting::SortRange(results->m_Items.Data(), results->Count(), &EventSystem::RaycastComparer);
        std::vector<float> indices;
        for (std::int32_t i = 0; i < results->Count(); ++i)
            indices.push_back((*results)[i].index);
        // Sorting the tags makes the check independent of the hit order: position i must hold i,
        // and a lost or doubled hit would break the run from 0 to 39.
        std::sort(indices.begin(), indices.end());
        for (std::int32_t i = 0; i < 40; ++i)
            EXPECT_EQ(indices[std::size_t(i)], float(i));
    }

    // Enabling a component registers it and disabling removes it, so switching a off and on moves
    // it behind b even though it was created first.
    TEST_F(EngineUITest, RaycastersRegisterInEnablingOrder)
    {
        const Ref<FixedRaycaster> a = UiTestScene::NewObject("a")->AddComponent<FixedRaycaster>();
        const Ref<FixedRaycaster> b = UiTestScene::NewObject("b")->AddComponent<FixedRaycaster>();
        a->set_enabled(false);
        a->set_enabled(true);
        const auto list = RaycasterManager::GetRaycasters();
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ((*list)[0], Ref<BaseRaycaster>(b));
        EXPECT_EQ((*list)[1], Ref<BaseRaycaster>(a));
        // Adding a caster that is already registered changes nothing. The list fetched earlier is
        // the live one, as its count follows the changes made below.
        RaycasterManager::AddRaycaster(a);
        EXPECT_EQ(list->Count(), 2);
        b->set_enabled(false);
        // Disabling has already taken b out, so this second removal must be harmless and leave a
        // in place.
        RaycasterManager::RemoveRaycasters(b);
        EXPECT_EQ(list->Count(), 1);
        EXPECT_EQ(a->get_priority(), 0);
        // The qualified call bypasses the override in FixedRaycaster, which would return its
        // field. The minimum is written as a subtraction because 2147483648 does not fit in an int
        // before the sign is applied.
        EXPECT_EQ(a->BaseRaycaster::get_sortOrderPriority(), -2147483647 - 1);
        EXPECT_EQ(a->BaseRaycaster::get_renderOrderPriority(), -2147483647 - 1);
    }

    TEST_F(EngineUITest, MoveDirectionsKeepTheDeadZone)
    {
        struct Case
        {
            float x, y, deadZone;
            MoveDirection expected;
        };
        // The vector (0.5, 0.3) is about 0.58 long and falls inside 0.6. At (0.7, 0.7) the axes
        // tie and the vertical one wins. A zero vector with a zero dead zone is not None but Down.
        const Case cases[] = {
            {0.5f, 0.3f, 0.6f, MoveDirection::None}, {0.7f, 0.7f, 0.6f, MoveDirection::Up},
            {-0.9f, 0.2f, 0.6f, MoveDirection::Left}, {0.0f, -1.0f, 0.6f, MoveDirection::Down},
            {0.0f, 0.0f, 0.0f, MoveDirection::Down}, {0.9f, -0.1f, 0.6f, MoveDirection::Right},
        };
        for (const Case& c : cases)
            EXPECT_EQ(BaseInputModule::DetermineMoveDirection(c.x, c.y, c.deadZone), c.expected) << c.x << ", " << c.y;
        // The overload without a dead zone applies one of its own, which also covers a length of
        // 0.58.
        EXPECT_EQ(BaseInputModule::DetermineMoveDirection(0.5f, 0.3f), MoveDirection::None);
    }

    // The module is called directly and no frame is stepped, so it logs no activation and the
    // record holds pointer events only.
    TEST_F(EngineUITest, HoverMovesSendExitAndEnterBelowTheCommonRoot)
    {
        const GameObjectRef object = UiTestScene::NewObject("system");
        const Ref<EventSystem> system = object->AddComponent<EventSystem>();
        const Ref<CountingModule> module = Module(object, true);
        const GameObjectRef parent = UiTestScene::NewObject("parent");
        const GameObjectRef first = Child("first", parent);
        const GameObjectRef sibling = Child("sibling", parent);
        for (const GameObjectRef& o : {parent, first, sibling})
            Handler(o);
        const Ref<PointerEventData> pointer = PointerEventData::New(system);
        module->HandlePointerExitAndEnter(pointer, first);
        // Enter events climb from the hit object to its ancestors.
        EXPECT_EQ(Received(), (Strings{"first:OnPointerEnter", "parent:OnPointerEnter"}));
        Received().clear();
        module->HandlePointerExitAndEnter(pointer, sibling);
        // The parent is common to both siblings, so it gets neither an exit nor a second enter.
        EXPECT_EQ(Received(), (Strings{"first:OnPointerExit", "sibling:OnPointerEnter"}));
        ASSERT_EQ(pointer->hovered->Count(), 2);
        // The parent stays from the first move, the first child is dropped and the sibling is
        // appended behind it.
        EXPECT_EQ((*pointer->hovered)[0], parent);
        EXPECT_EQ((*pointer->hovered)[1], sibling);
        Received().clear();
        module->HandlePointerExitAndEnter(pointer, sibling);
        EXPECT_TRUE(Received().empty()) << "the same object again";
        module->HandlePointerExitAndEnter(pointer, nullptr);
        // Leaving everything sends the exits in the order of the hovered list, so the parent comes
        // before the child here.
        EXPECT_EQ(Received(), (Strings{"parent:OnPointerExit", "sibling:OnPointerExit"}));
        EXPECT_EQ(pointer->hovered->Count(), 0);
        EXPECT_EQ(pointer->pointerEnter, nullptr);
        EXPECT_EQ(BaseInputModule::FindCommonRoot(first, sibling), parent);
        // Objects in separate hierarchies share no root, and the answer is null.
        EXPECT_EQ(BaseInputModule::FindCommonRoot(first, object), nullptr);
    }

    TEST_F(EngineUITest, RecordsStartAndMoveAsTheirFieldsSay)
    {
        const Ref<EventSystem> system = UiTestScene::NewObject("system")->AddComponent<EventSystem>();
        EXPECT_EQ(system->get_pixelDragThreshold(), 5);
        EXPECT_TRUE(system->get_sendNavigationEvents());
        const Ref<PointerEventData> pointer = PointerEventData::New(system);
        EXPECT_EQ(pointer->pointerId, -1);
        EXPECT_TRUE(pointer->useDragThreshold);
        EXPECT_EQ(pointer->button, PointerEventData::InputButton::Left);
        EXPECT_EQ(pointer->hovered->Count(), 0);
        EXPECT_EQ(pointer->get_enterEventCamera(), nullptr);
        EXPECT_EQ(pointer->get_pressEventCamera(), nullptr);

        const GameObjectRef a = UiTestScene::NewObject("a");
        pointer->set_pointerPress(a);
        pointer->set_pointerPress(a);
        EXPECT_EQ(pointer->lastPress, nullptr) << "the same object leaves the last press";
        // Only a real change moves the old press into lastPress; replacing a with null does so.
        pointer->set_pointerPress(nullptr);
        EXPECT_EQ(pointer->lastPress, a);

        RaycastResult zero{};
        EXPECT_FALSE(zero.get_isValid());
        // A value-initialised result is not the same as a cleared one: its normal is all zero,
        // while Clear sets the normal's y to 1.
        EXPECT_EQ(zero.worldNormal.y, 0.0f);
        RaycastResult cleared{};
        cleared.distance = 3.0f;
        cleared.Clear();
        EXPECT_EQ(cleared.distance, 0.0f);
        EXPECT_EQ(cleared.worldNormal.y, 1.0f);
        EXPECT_EQ(Scripting::ToUTF8(cleared.ToString()), "");

        const auto list = Scripting::NewList<RaycastResult>();
        // An empty list yields an invalid result instead of failing.
        EXPECT_FALSE(BaseInputModule::FindFirstRaycast(list).get_isValid());
        const Ref<FixedRaycaster> caster = a->AddComponent<FixedRaycaster>();
        // This entry has a module but no object, so the search must pass over it and return the
        // live one behind it.
        RaycastResult dead{};
        dead.module = caster;
        list->Add(dead);
        RaycastResult live = dead;
        live.m_GameObject = a;
        list->Add(live);
        EXPECT_EQ(BaseInputModule::FindFirstRaycast(list).m_GameObject, a);
        // The caster sits on the same object and goes with it. The result still holds its
        // references, so validity has to depend on whether the objects are alive, not just on the
        // references being set.
        OrvanEngine::Object::DestroyImmediate(a);
        EXPECT_FALSE(live.get_isValid()) << "a destroyed object";
    }
}
