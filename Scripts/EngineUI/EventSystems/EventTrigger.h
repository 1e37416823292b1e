#pragma once
// EventTrigger ("OrvanEngine.UI.dll", namespace OrvanEngine.EventSystems):
// binds stored callbacks to any of the seventeen handler events. It
// implements every handler interface, so hierarchy dispatch stops at it
// even without entries. Main thread only.

#include "Scripts/EngineApi/Events/Events.h"
#include "Scripts/EngineUI/EventSystems/EventData.h"

#include <cstdint>

namespace OrvanEngine::EventSystems
{
    // The stored values: fixed, since entries keep them.
    enum class EventTriggerType : std::int32_t
    {
        PointerEnter = 0,
        PointerExit = 1,
        PointerDown = 2,
        PointerUp = 3,
        PointerClick = 4,
        Drag = 5,
        Drop = 6,
        Scroll = 7,
        UpdateSelected = 8,
        Select = 9,
        Deselect = 10,
        Move = 11,
        InitializePotentialDrag = 12,
        BeginDrag = 13,
        EndDrag = 14,
        Submit = 15,
        Cancel = 16,
    };

    class EventTrigger : public MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(EventTrigger)
    public:
        class TriggerEvent final : public Events::OrvanEvent<Scripting::Ref<BaseEventData>>
        {
            ORVAN_SCRIPTING_CLASS(TriggerEvent)
        public:
            static Scripting::Ref<TriggerEvent> New() { return NewOf<TriggerEvent>(s_ScriptingClass); }
        };

        class Entry final : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(Entry)
        public:
            static Scripting::Ref<Entry> New();
            // Answers a pointer click until changed.
            void Construct();

            EventTriggerType eventID;
            Scripting::Ref<TriggerEvent> callback;
        };
        using EntryList = System::Collections::Generic::List<Scripting::Ref<Entry>>;

        // Made empty on first read.
        Scripting::Ref<EntryList> get_triggers();
        void set_triggers(Scripting::Ref<EntryList> value) { m_Delegates = value; }

        virtual void OnPointerEnter(Scripting::Ref<PointerEventData> eventData);
        virtual void OnPointerExit(Scripting::Ref<PointerEventData> eventData);
        virtual void OnDrag(Scripting::Ref<PointerEventData> eventData);
        virtual void OnDrop(Scripting::Ref<PointerEventData> eventData);
        virtual void OnPointerDown(Scripting::Ref<PointerEventData> eventData);
        virtual void OnPointerUp(Scripting::Ref<PointerEventData> eventData);
        virtual void OnPointerClick(Scripting::Ref<PointerEventData> eventData);
        virtual void OnSelect(Scripting::Ref<BaseEventData> eventData);
        virtual void OnDeselect(Scripting::Ref<BaseEventData> eventData);
        virtual void OnScroll(Scripting::Ref<PointerEventData> eventData);
        virtual void OnMove(Scripting::Ref<AxisEventData> eventData);
        virtual void OnUpdateSelected(Scripting::Ref<BaseEventData> eventData);
        virtual void OnInitializePotentialDrag(Scripting::Ref<PointerEventData> eventData);
        virtual void OnBeginDrag(Scripting::Ref<PointerEventData> eventData);
        virtual void OnEndDrag(Scripting::Ref<PointerEventData> eventData);
        virtual void OnSubmit(Scripting::Ref<BaseEventData> eventData);
        virtual void OnCancel(Scripting::Ref<BaseEventData> eventData);

        Scripting::Ref<EntryList> m_Delegates;

    private:
        // Every matching entry, in list order; a callback's exception ends
        // the run and reaches the dispatcher.
        void Execute(EventTriggerType id, Scripting::Ref<BaseEventData> eventData);
    };

    void RegisterEventTriggerClasses(ScriptingImagePtr image);
}
