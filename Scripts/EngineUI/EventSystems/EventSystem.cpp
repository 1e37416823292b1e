/*
 * Input modules and ray casters announce themselves when enabled: a module makes the event system
 * on its own game object rebuild its module list, and a ray caster joins a class-wide registry.
 * Each frame the current event system updates its modules, settles which one is in charge and, if
 * that did not change, lets it process input. RaycastAll collects hits from the registry and sorts
 * them with RaycastComparer, so that FindFirstRaycast can take the front one.
 * HandlePointerExitAndEnter turns a change of pointer target into exit and enter events. Selection
 * changes pass through SetSelectedGameObject, whose guard flag keeps handlers from nesting them.
 */
#include "Scripts/EngineUI/EventSystems/EventSystem.h"

#include "Platform/ManagedRuntime/ManagedSort.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"

#include <cmath>

namespace OrvanEngine::EventSystems
{
    namespace
    {
        // Gives the word null for an object that is not alive, so get_name is not called on it.
        std::string NameOf(const Scripting::Ref<Object>& object)
        {
            return OrvanEngine::Object::IsAlive(object.Get()) ? Scripting::ToUTF8(object->get_name()) : std::string("null");
        }
        // Sorts larger values first: Descending(2, 5) returns 1, which puts the 5 ahead. It
        // compares instead of subtracting because the ray casters' default priorities are
        // INT32_MIN, where a subtraction could overflow.
        template <class T>
        std::int32_t Descending(T lhs, T rhs)
        {
            return lhs < rhs ? 1 : (rhs < lhs ? -1 : 0);
        }
        // The base library's float order: NaN before every number, equal
        // to itself, so the sort sees a consistent order.
        std::int32_t CompareFloat(float lhs, float rhs)
        {
            if (lhs < rhs)
                return -1;
            if (lhs > rhs)
                return 1;
            if (lhs == rhs)
                return 0;
            // Reached only when at least one side is NaN, since all three comparisons above were
            // false. If lhs is a number, rhs must be the NaN and goes first.
            if (std::isnan(lhs))
                return std::isnan(rhs) ? 0 : -1;
            return 1;
        }
    }

    // ---- Ray casters ----

    Scripting::StringRef BaseRaycaster::ToString()
    {
        std::string text = "Name: " + NameOf(Scripting::Ref<OrvanEngine::Object>(get_gameObject())) + "\n";
        text += "eventCamera: " + NameOf(Scripting::Ref<OrvanEngine::Object>(get_eventCamera())) + "\n";
        text += "sortOrderPriority: " + std::to_string(get_sortOrderPriority()) + "\n";
        text += "renderOrderPriority: " + std::to_string(get_renderOrderPriority());
        return Scripting::NewString(text);
    }

    void BaseRaycaster::OnEnable()
    {
        UIBehaviour::OnEnable();
        RaycasterManager::AddRaycaster(Scripting::Ref<BaseRaycaster>(this));
    }

    void BaseRaycaster::OnDisable()
    {
        // Undoes OnEnable in reverse order: out of the registry first, then the base class's part.
        RaycasterManager::RemoveRaycasters(Scripting::Ref<BaseRaycaster>(this));
        UIBehaviour::OnDisable();
    }

    namespace
    {
        // Matches by reference alone and does not ask whether the entry is alive.
        std::int32_t IndexOfRaycaster(RaycasterManager::RaycasterList& list, const BaseRaycaster* raycaster)
        {
            for (std::int32_t i = 0; i < list.Count(); ++i)
            {
                if (list[i].Get() == raycaster)
                    return i;
            }
            return -1;
        }
    }

    void RaycasterManager::AddRaycaster(Scripting::Ref<BaseRaycaster> baseRaycaster)
    {
        const Scripting::Ref<RaycasterList> list = GetRaycasters();
        // Keeps each ray caster in the list at most once; a second entry would make RaycastAll ask
        // it twice and collect its hits twice.
        if (IndexOfRaycaster(*list, baseRaycaster.Get()) < 0)
            list->Add(baseRaycaster);
    }

    Scripting::Ref<RaycasterManager::RaycasterList> RaycasterManager::GetRaycasters()
    {
        // Made at the first use, and again at the first use after ResetStatics. Callers get the
        // shared list, not a copy, so a change made while one of them loops over it is seen by
        // that loop.
        if (s_Raycasters == nullptr)
            s_Raycasters = Scripting::NewList<Scripting::Ref<BaseRaycaster>>();
        return s_Raycasters;
    }

    void RaycasterManager::RemoveRaycasters(Scripting::Ref<BaseRaycaster> baseRaycaster)
    {
        const Scripting::Ref<RaycasterList> list = GetRaycasters();
        const std::int32_t index = IndexOfRaycaster(*list, baseRaycaster.Get());
        // Removing one entry is enough because AddRaycaster admits no duplicates. A ray caster
        // that is not registered is ignored.
        if (index >= 0)
            list->RemoveAt(index);
    }

    // ---- Event system ----

    void EventSystem::Construct()
    {
        m_SystemInputModules = Scripting::NewList<Scripting::Ref<BaseInputModule>>();
        m_SendNavigationEvents = true;
        m_DragThreshold = 5;
    }

    // The record is made once and then serves every selection change that comes without a record
    // of its own.
    Scripting::Ref<BaseEventData> EventSystem::get_baseEventDataCache()
    {
        if (m_BaseEventDataCache == nullptr)
            m_BaseEventDataCache = BaseEventData::New(Scripting::Ref<EventSystem>(this));
        return m_BaseEventDataCache;
    }

    void EventSystem::UpdateModules()
    {
        if (m_SystemInputModules == nullptr)
            m_SystemInputModules = Scripting::NewList<Scripting::Ref<BaseInputModule>>();
        GetComponents<BaseInputModule>(m_SystemInputModules);
        // Runs backwards because RemoveAt moves later entries down. With A, B, C and the first two
        // inactive, a forward loop would remove A at 0, go on to index 1, which is now C, and
        // leave B in the list.
        for (std::int32_t i = m_SystemInputModules->Count() - 1; i >= 0; --i)
        {
            const Scripting::Ref<BaseInputModule> module = (*m_SystemInputModules)[i];
            if (!OrvanEngine::Object::IsAlive(module.Get()) || !module->IsActive())
                m_SystemInputModules->RemoveAt(i);
        }
    }

    void EventSystem::SetSelectedGameObject(Scripting::Ref<GameObject> selected, Scripting::Ref<BaseEventData> pointer)
    {
        if (m_SelectionGuard)
        {
            const std::string message = "Attempting to select " + NameOf(Scripting::Ref<OrvanEngine::Object>(selected)) +
                                        " while already selecting an object.";
            Debug::LogError(Scripting::Ref<System::Object>(Scripting::NewString(message)));
            return;
        }
        // Set before any event goes out, so a select or deselect handler that asks for another
        // selection meets the check above. Each return from here on must clear it, or later
        // selections would be refused.
        m_SelectionGuard = true;
        if (OrvanEngine::Object::CompareEngineObjects(selected.Get(), m_CurrentSelected.Get()))
        {
            m_SelectionGuard = false;
            return;
        }
        // The field changes between the two events: a deselect handler that reads the current
        // selection still finds the old object, and a select handler finds the new one.
        ExecuteEvents::Execute<IDeselectHandler>(m_CurrentSelected, pointer, ExecuteEvents::get_deselectHandler());
        m_CurrentSelected = selected;
        ExecuteEvents::Execute<ISelectHandler>(m_CurrentSelected, pointer, ExecuteEvents::get_selectHandler());
        m_SelectionGuard = false;
    }

    void EventSystem::SetSelectedGameObject(Scripting::Ref<GameObject> selected)
    {
        SetSelectedGameObject(selected, get_baseEventDataCache());
    }

    // Tries the keys from strongest to weakest, and the first that differs decides. Hits from the
    // same ray caster skip the camera and priority keys, which belong to the ray caster and not to
    // the hit.
    std::int32_t EventSystem::RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs)
    {
        if (!OrvanEngine::Object::CompareEngineObjects(lhs.module.Get(), rhs.module.Get()))
        {
            const Scripting::Ref<Camera> lhsCamera = lhs.module->get_eventCamera();
            const Scripting::Ref<Camera> rhsCamera = rhs.module->get_eventCamera();
            // Camera depth counts only when both ray casters have a live camera; otherwise the
            // priorities decide. The greater depth goes first: 1 against 0 returns -1.
            if (OrvanEngine::Object::IsAlive(lhsCamera.Get()) && OrvanEngine::Object::IsAlive(rhsCamera.Get()))
            {
                const float lhsDepth = lhsCamera->get_depth();
                const float rhsDepth = rhsCamera->get_depth();
                if (lhsDepth != rhsDepth)
                    return lhsDepth < rhsDepth ? 1 : -1;
            }
            if (lhs.module->get_sortOrderPriority() != rhs.module->get_sortOrderPriority())
                return Descending(lhs.module->get_sortOrderPriority(), rhs.module->get_sortOrderPriority());
            if (lhs.module->get_renderOrderPriority() != rhs.module->get_renderOrderPriority())
                return Descending(lhs.module->get_renderOrderPriority(), rhs.module->get_renderOrderPriority());
        }
        // The fields hold layer IDs, which only tell whether the layers differ; the order comes
        // from the layer values looked up for them.
        if (lhs.sortingLayer != rhs.sortingLayer)
            return Descending(SortingLayer::GetLayerValueFromID(lhs.sortingLayer),
                              SortingLayer::GetLayerValueFromID(rhs.sortingLayer));
        if (lhs.sortingOrder != rhs.sortingOrder)
            return Descending(lhs.sortingOrder, rhs.sortingOrder);
        if (lhs.depth != rhs.depth)
            return Descending(lhs.depth, rhs.depth);
        // From here on the smaller value goes first, unlike the keys above: a distance of 2
        // against 5 returns -1, so the nearer hit leads. The index only breaks ties in distance.
        if (lhs.distance != rhs.distance)
            return CompareFloat(lhs.distance, rhs.distance);
        return CompareFloat(lhs.index, rhs.index);
    }

    void EventSystem::RaycastAll(Scripting::Ref<PointerEventData> eventData, Scripting::Ref<RaycastResultList> raycastResults)
    {
        // Drops whatever the caller's list held, so one list can be reused from call to call. The
        // ray casters below all receive this same list.
        raycastResults->Clear();
        const Scripting::Ref<RaycasterManager::RaycasterList> modules = RaycasterManager::GetRaycasters();
        // The count is read at every step: a ray caster may enable another.
        for (std::int32_t i = 0; i < modules->Count(); ++i)
        {
            const Scripting::Ref<BaseRaycaster> module = (*modules)[i];
            if (!OrvanEngine::Object::IsAlive(module.Get()) || !module->IsActive())
                continue;
            module->Raycast(eventData, raycastResults);
        }
        // An empty list may have no item array yet.
        if (raycastResults->Count() > 1)
            Scripting::SortRange(raycastResults->m_Items.Data(), raycastResults->Count(), &RaycastComparer);
    }

    bool EventSystem::IsPointerOverGameObject(std::int32_t pointerId)
    {
        if (m_CurrentInputModule == nullptr)
            return false;
        return m_CurrentInputModule->IsPointerOverGameObject(pointerId);
    }

    void EventSystem::OnEnable()
    {
        UIBehaviour::OnEnable();
        // The first event system to be enabled becomes the current one, and a later one does not
        // displace it. Update returns at once on those that are not current.
        if (s_Current == nullptr)
            s_Current = Scripting::Ref<EventSystem>(this);
    }

    void EventSystem::OnDisable()
    {
        if (m_CurrentInputModule != nullptr)
        {
            m_CurrentInputModule->DeactivateModule();
            m_CurrentInputModule = nullptr;
        }
        // Only the current event system clears the class-wide reference, so disabling another one
        // leaves the current one in place.
        if (s_Current.Get() == this)
            s_Current = nullptr;
        UIBehaviour::OnDisable();
    }

    // Updates every live module in the list, not just the current one, so a waiting module can
    // follow its input and decide whether to ask for activation.
    void EventSystem::TickModules()
    {
        for (std::int32_t i = 0; i < m_SystemInputModules->Count(); ++i)
        {
            const Scripting::Ref<BaseInputModule> module = (*m_SystemInputModules)[i];
            if (OrvanEngine::Object::IsAlive(module.Get()))
                module->UpdateModule();
        }
    }

    void EventSystem::Update()
    {
        if (s_Current.Get() != this)
            return;
        if (m_SystemInputModules == nullptr)
            m_SystemInputModules = Scripting::NewList<Scripting::Ref<BaseInputModule>>();
        // Comes before the choice below, so ShouldActivateModule is asked after this frame's
        // UpdateModule.
        TickModules();
        bool changedModule = false;
        for (std::int32_t i = 0; i < m_SystemInputModules->Count(); ++i)
        {
            const Scripting::Ref<BaseInputModule> module = (*m_SystemInputModules)[i];
            // List order is the priority: the first supported module that wants to be active wins.
            // With A before B, both willing and B current, control goes to A. The search also
            // stops when the winner is already current, so a later module cannot replace it.
            if (module->IsModuleSupported() && module->ShouldActivateModule())
            {
                if (!OrvanEngine::Object::CompareEngineObjects(m_CurrentInputModule.Get(), module.Get()))
                {
                    ChangeEventModule(module);
                    changedModule = true;
                }
                break;
            }
        }
        // With no current module and none asking for activation, the first supported one is taken
        // without consulting ShouldActivateModule.
        if (m_CurrentInputModule == nullptr)
        {
            for (std::int32_t i = 0; i < m_SystemInputModules->Count(); ++i)
            {
                const Scripting::Ref<BaseInputModule> module = (*m_SystemInputModules)[i];
                if (module->IsModuleSupported())
                {
                    ChangeEventModule(module);
                    changedModule = true;
                    break;
                }
            }
        }
        // A frame that switches modules processes no input; the new module gets its first Process
        // call in a later Update.
        if (!changedModule && m_CurrentInputModule != nullptr)
            m_CurrentInputModule->Process();
    }

    void EventSystem::ChangeEventModule(Scripting::Ref<BaseInputModule> module)
    {
        if (OrvanEngine::Object::CompareEngineObjects(m_CurrentInputModule.Get(), module.Get()))
            return;
        // The old module is deactivated before the new one is activated, and the field is set
        // last. During both calls get_currentInputModule therefore still returns the old module. A
        // null argument just leaves no module in charge.
        if (m_CurrentInputModule != nullptr)
            m_CurrentInputModule->DeactivateModule();
        if (module != nullptr)
            module->ActivateModule();
        m_CurrentInputModule = module;
    }

    Scripting::StringRef EventSystem::ToString()
    {
        std::string text = "<b>Selected:</b>" + NameOf(Scripting::Ref<OrvanEngine::Object>(m_CurrentSelected)) + "\n\n\n";
        if (m_CurrentInputModule != nullptr)
            text += Scripting::ToUTF8(m_CurrentInputModule->ToString());
        else
            text += "No module";
        return Scripting::NewString(text);
    }

    // ---- Input module base ----

    void BaseInputModule::Construct()
    {
        m_RaycastResultCache = Scripting::NewList<RaycastResult>();
    }

    void BaseInputModule::OnEnable()
    {
        UIBehaviour::OnEnable();
        // The module needs an EventSystem on its own game object; without one, enabling raises the
        // null-reference error.
        m_EventSystem = GetComponent<EventSystem>();
        if (m_EventSystem == nullptr)
            ThrowScriptingNullReference();
        m_EventSystem->UpdateModules();
    }

    void BaseInputModule::OnDisable()
    {
        if (m_EventSystem == nullptr)
            ThrowScriptingNullReference();
        // Rebuilds the list so that it drops modules whose IsActive is no longer true.
        m_EventSystem->UpdateModules();
        UIBehaviour::OnDisable();
    }

    // Returns the same record at each call, with the used mark cleared so that the last event's
    // mark does not carry over. A caller that keeps the record will see it change with the next
    // call.
    Scripting::Ref<BaseEventData> BaseInputModule::GetBaseEventData()
    {
        if (m_BaseEventData == nullptr)
            m_BaseEventData = BaseEventData::New(m_EventSystem);
        m_BaseEventData->Reset();
        return m_BaseEventData;
    }

    // Reuses one record as GetBaseEventData does, and overwrites both the vector and the
    // direction, so nothing of the previous move remains.
    Scripting::Ref<AxisEventData> BaseInputModule::GetAxisEventData(float x, float y, float moveDeadZone)
    {
        if (m_AxisEventData == nullptr)
            m_AxisEventData = AxisEventData::New(m_EventSystem);
        m_AxisEventData->Reset();
        m_AxisEventData->moveVector = Vector2(x, y);
        m_AxisEventData->moveDir = DetermineMoveDirection(x, y, moveDeadZone);
        return m_AxisEventData;
    }

    RaycastResult BaseInputModule::FindFirstRaycast(Scripting::Ref<RaycastResultList> candidates)
    {
        for (std::int32_t i = 0; i < candidates->Count(); ++i)
        {
            // Takes the candidates in the order given, so the result is the front hit only if the
            // list was sorted first, as RaycastAll does.
            if (OrvanEngine::Object::IsAlive((*candidates)[i].m_GameObject.Get()))
                return (*candidates)[i];
        }
        return RaycastResult{};
    }

    MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone)
    {
        // Compares squared lengths, which saves the square root. With a dead zone of 0.6, the
        // input (0.3, 0.4) gives 0.25 against 0.36 and counts as no move.
        if (x * x + y * y < deadZone * deadZone)
            return MoveDirection::None;
        // The longer axis wins: (0.8, -0.5) is Right. Equal lengths go to the vertical axis, so
        // (1, 1) is Up.
        if (std::fabs(x) > std::fabs(y))
            return x > 0.0f ? MoveDirection::Right : MoveDirection::Left;
        return y > 0.0f ? MoveDirection::Up : MoveDirection::Down;
    }

    // Climbs from g1 and, at each step, searches the whole parent chain of g2, so the first match
    // is the deepest shared object. Two children of one panel give the panel; an object and its
    // own child give the object itself. Objects in separate trees give null.
    Scripting::Ref<GameObject> BaseInputModule::FindCommonRoot(Scripting::Ref<GameObject> g1, Scripting::Ref<GameObject> g2)
    {
        if (!OrvanEngine::Object::IsAlive(g1.Get()) || !OrvanEngine::Object::IsAlive(g2.Get()))
            return nullptr;
        for (Scripting::Ref<Transform> t1 = g1->get_transform(); OrvanEngine::Object::IsAlive(t1.Get()); t1 = t1->get_parent())
        {
            for (Scripting::Ref<Transform> t2 = g2->get_transform(); OrvanEngine::Object::IsAlive(t2.Get()); t2 = t2->get_parent())
            {
                if (OrvanEngine::Object::CompareEngineObjects(t1.Get(), t2.Get()))
                    return t1->get_gameObject();
            }
        }
        return nullptr;
    }

    // Keeps hovered as the list of objects that were sent an enter and not yet an exit. Entering A
    // inside Panel inside Root fills it with A, Panel, Root. Moving on to A's sibling B sends an
    // exit to A and an enter to B only, and leaves Panel, Root, B.
    void BaseInputModule::HandlePointerExitAndEnter(Scripting::Ref<PointerEventData> currentPointerData,
                                                    Scripting::Ref<GameObject> newEnterTarget)
    {
        const auto hovered = currentPointerData->hovered;
        // With either target gone there are no two chains to compare, so every recorded object
        // gets its exit. The list is used instead of the hierarchy because a destroyed target has
        // no parents left to climb. If the new target lives, the code goes on and enters its whole
        // chain.
        if (!OrvanEngine::Object::IsAlive(newEnterTarget.Get()) || !OrvanEngine::Object::IsAlive(currentPointerData->pointerEnter.Get()))
        {
            for (std::int32_t i = 0; i < hovered->Count(); ++i)
                ExecuteEvents::Execute<IPointerExitHandler>((*hovered)[i], currentPointerData,
                                                            ExecuteEvents::get_pointerExitHandler());
            hovered->Clear();
            if (!OrvanEngine::Object::IsAlive(newEnterTarget.Get()))
            {
                currentPointerData->pointerEnter = nullptr;
                return;
            }
        }
        if (OrvanEngine::Object::CompareEngineObjects(currentPointerData->pointerEnter.Get(), newEnterTarget.Get()))
            return;
        const Scripting::Ref<GameObject> commonRoot = FindCommonRoot(currentPointerData->pointerEnter, newEnterTarget);
        if (OrvanEngine::Object::IsAlive(currentPointerData->pointerEnter.Get()))
        {
            for (Scripting::Ref<Transform> t = currentPointerData->pointerEnter->get_transform(); OrvanEngine::Object::IsAlive(t.Get());
                 t = t->get_parent())
            {
                // The common root holds both targets, so it and its parents stay hovered and get
                // no exit. Without a common root the climb goes on to the topmost parent.
                if (OrvanEngine::Object::IsAlive(commonRoot.Get()) && OrvanEngine::Object::CompareEngineObjects(commonRoot->get_transform().Get(), t.Get()))
                    break;
                const Scripting::Ref<GameObject> exited = t->get_gameObject();
                ExecuteEvents::Execute<IPointerExitHandler>(exited, currentPointerData, ExecuteEvents::get_pointerExitHandler());
                for (std::int32_t i = 0; i < hovered->Count(); ++i)
                {
                    // Breaks right after the removal, so the shifted indexes do not matter. An
                    // object that is not in the list still gets its exit event.
                    if ((*hovered)[i].Get() == exited.Get())
                    {
                        hovered->RemoveAt(i);
                        break;
                    }
                }
            }
        }
        // Set between the two rounds: exit handlers still see the old target in the record, and
        // enter handlers see the new one.
        currentPointerData->pointerEnter = newEnterTarget;
        for (Scripting::Ref<Transform> t = newEnterTarget->get_transform(); OrvanEngine::Object::IsAlive(t.Get()); t = t->get_parent())
        {
            const Scripting::Ref<GameObject> entered = t->get_gameObject();
            // When the pointer moves from a child to its own parent, the parent is the common
            // root, so the loop ends at once and sends no enter: the parent was hovered all along.
            if (OrvanEngine::Object::CompareEngineObjects(entered.Get(), commonRoot.Get()))
                break;
            ExecuteEvents::Execute<IPointerEnterHandler>(entered, currentPointerData, ExecuteEvents::get_pointerEnterHandler());
            hovered->Add(entered);
        }
    }
}
