#pragma once
// The engine UI's hub and its two kinds of helpers ("OrvanEngine.UI.dll",
// namespace OrvanEngine.EventSystems): EventSystem picks one input module a
// frame and runs it, owns the selection and sorts ray-cast hits front first;
// BaseRaycaster is the base of the ray casters, kept while enabled in
// RaycasterManager's list; BaseInputModule is the base of the input modules
// (reusable records, the first hit, move directions, hover tracking). Main
// thread only; the current event system and the registry are class-wide.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineUI/EventSystems/EventData.h"
#include "Scripts/EngineUI/EventSystems/UIBehaviour.h"

#include <climits>
#include <cstdint>

namespace OrvanEngine
{
    class Camera;
}

namespace OrvanEngine::EventSystems
{
    using RaycastResultList = System::Collections::Generic::List<RaycastResult>;

    class BaseRaycaster : public UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(BaseRaycaster)
    public:
        virtual void Raycast(Scripting::Ref<PointerEventData> eventData, Scripting::Ref<RaycastResultList> resultAppendList)
        {
            (void)eventData;
            (void)resultAppendList;
        }
        virtual Scripting::Ref<Camera> get_eventCamera() { return nullptr; }
        virtual std::int32_t get_priority() { return 0; }
        virtual std::int32_t get_sortOrderPriority() { return INT32_MIN; }
        virtual std::int32_t get_renderOrderPriority() { return INT32_MIN; }
        Scripting::StringRef ToString();

        void OnEnable() override;
        void OnDisable() override;
    };

    class RaycasterManager : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RaycasterManager)
    public:
        using RaycasterList = System::Collections::Generic::List<Scripting::Ref<BaseRaycaster>>;

        static void AddRaycaster(Scripting::Ref<BaseRaycaster> baseRaycaster);
        // The registry itself, in enabling order.
        static Scripting::Ref<RaycasterList> GetRaycasters();
        static void RemoveRaycasters(Scripting::Ref<BaseRaycaster> baseRaycaster);
        static void ResetStatics() { s_Raycasters = nullptr; }

        inline static Scripting::Ref<RaycasterList> s_Raycasters;
    };

    class BaseInputModule;

    class EventSystem : public UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(EventSystem)
    public:
        using ModuleList = System::Collections::Generic::List<Scripting::Ref<BaseInputModule>>;

        void Construct();

        static Scripting::Ref<EventSystem> get_current() { return s_Current; }
        static void set_current(Scripting::Ref<EventSystem> value) { s_Current = value; }

        bool get_sendNavigationEvents() const { return m_SendNavigationEvents; }
        void set_sendNavigationEvents(bool value) { m_SendNavigationEvents = value; }
        std::int32_t get_pixelDragThreshold() const { return m_DragThreshold; }
        void set_pixelDragThreshold(std::int32_t value) { m_DragThreshold = value; }
        Scripting::Ref<GameObject> get_firstSelectedGameObject() const { return m_FirstSelected; }
        void set_firstSelectedGameObject(Scripting::Ref<GameObject> value) { m_FirstSelected = value; }
        Scripting::Ref<BaseInputModule> get_currentInputModule() const { return m_CurrentInputModule; }
        Scripting::Ref<GameObject> get_currentSelectedGameObject() const { return m_CurrentSelected; }
        bool get_alreadySelecting() const { return m_SelectionGuard; }
        Scripting::Ref<BaseEventData> get_baseEventDataCache();
        // No longer kept: always null.
        Scripting::Ref<GameObject> get_lastSelectedGameObject() const { return nullptr; }

        void UpdateModules();
        // A change requested while another is in progress is logged and
        // dropped; reselecting the selected object sends nothing.
        void SetSelectedGameObject(Scripting::Ref<GameObject> selected, Scripting::Ref<BaseEventData> pointer);
        void SetSelectedGameObject(Scripting::Ref<GameObject> selected);
        void RaycastAll(Scripting::Ref<PointerEventData> eventData, Scripting::Ref<RaycastResultList> raycastResults);
        bool IsPointerOverGameObject() { return IsPointerOverGameObject(-1); }
        bool IsPointerOverGameObject(std::int32_t pointerId);

        // Negative when lhs goes first.
        static std::int32_t RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs);

        void OnEnable() override;
        void OnDisable() override;
        void Update();
        Scripting::StringRef ToString();

        static void ResetStatics() { s_Current = nullptr; }

        inline static Scripting::Ref<EventSystem> s_Current;

        Scripting::Ref<ModuleList> m_SystemInputModules;
        Scripting::Ref<BaseInputModule> m_CurrentInputModule;
        Scripting::Ref<GameObject> m_FirstSelected;
        Scripting::Bool m_SendNavigationEvents;
        std::int32_t m_DragThreshold;
        Scripting::Ref<GameObject> m_CurrentSelected;
        Scripting::Bool m_SelectionGuard;
        Scripting::Ref<BaseEventData> m_BaseEventDataCache;

    private:
        void TickModules();
        void ChangeEventModule(Scripting::Ref<BaseInputModule> module);
    };

    class BaseInputModule : public UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(BaseInputModule)
    public:
        void Construct();

        virtual void Process() {}
        virtual Scripting::Ref<AxisEventData> GetAxisEventData(float x, float y, float moveDeadZone);
        virtual Scripting::Ref<BaseEventData> GetBaseEventData();
        virtual bool IsPointerOverGameObject(std::int32_t pointerId)
        {
            (void)pointerId;
            return false;
        }
        virtual bool ShouldActivateModule() { return get_enabled() && get_gameObject()->get_activeInHierarchy(); }
        virtual void DeactivateModule() {}
        virtual void ActivateModule() {}
        virtual void UpdateModule() {}
        virtual bool IsModuleSupported() { return true; }

        // The first hit with a live object, else the zero-filled result.
        static RaycastResult FindFirstRaycast(Scripting::Ref<RaycastResultList> candidates);
        static MoveDirection DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, 0.6f); }
        static MoveDirection DetermineMoveDirection(float x, float y, float deadZone);
        static Scripting::Ref<GameObject> FindCommonRoot(Scripting::Ref<GameObject> g1, Scripting::Ref<GameObject> g2);

        Scripting::Ref<EventSystem> get_eventSystem() const { return m_EventSystem; }

        void OnEnable() override;
        void OnDisable() override;

        Scripting::Ref<RaycastResultList> m_RaycastResultCache;
        Scripting::Ref<AxisEventData> m_AxisEventData;
        Scripting::Ref<EventSystem> m_EventSystem;
        Scripting::Ref<BaseEventData> m_BaseEventData;

        // Exit to the old target and its parents below the common root,
        // deepest first, then enter to the new ones the same way.
        void HandlePointerExitAndEnter(Scripting::Ref<PointerEventData> currentPointerData,
                                       Scripting::Ref<GameObject> newEnterTarget);
    };

    void RegisterEventSystemClasses(ScriptingImagePtr image);
}
