/*
 * Turns each handler event into a search through a list of entries and invokes the callbacks bound
 * to that event. The handler methods differ only in the EventTriggerType they pass to Execute,
 * which does the matching. Both Execute and scripts reach the list through get_triggers, which
 * creates it when it is missing. The registration function at the end describes these classes to
 * the script runtime, and must run after the handler interfaces are registered because it reads
 * their class pointers.
 */
#include "Scripts/EngineUI/EventSystems/EventTrigger.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineUI/EventSystems/EventInterfaces.h"

namespace OrvanEngine::EventSystems
{
    Scripting::Ref<EventTrigger::Entry> EventTrigger::Entry::New()
    {
        Scripting::Ref<Entry> entry(static_cast<Entry*>(NewScriptingObject(s_ScriptingClass)));
        // A native allocation does not run the constructor by itself. A script's new reaches the
        // same Construct, which is registered as .ctor.
        entry->Construct();
        return entry;
    }

    void EventTrigger::Entry::Construct()
    {
        eventID = EventTriggerType::PointerClick;
        callback = TriggerEvent::New();
    }

    Scripting::Ref<EventTrigger::EntryList> EventTrigger::get_triggers()
    {
        // Also covers a script that assigned null through set_triggers: the next read makes a
        // fresh list.
        if (m_Delegates == nullptr)
            m_Delegates = Scripting::NewList<Scripting::Ref<Entry>>();
        return m_Delegates;
    }

    void EventTrigger::Execute(EventTriggerType id, Scripting::Ref<BaseEventData> eventData)
    {
        const Scripting::Ref<EntryList> entries = get_triggers();
        // The count is read once, so an entry added by a callback waits for the next event. With
        // two entries and a callback that adds a third, the loop still handles only indexes 0 and
        // 1.
        const std::int32_t count = entries->Count();
        for (std::int32_t i = 0; i < count; ++i)
        {
            const Scripting::Ref<Entry> entry = (*entries)[i];
            // Null entries and entries without a callback are passed over, and the rest of the
            // list still runs.
            if (entry != nullptr && entry->eventID == id && entry->callback != nullptr)
                entry->callback->Invoke(eventData);
        }
    }

// Each handler upcasts its data to BaseEventData, since all callbacks share that one parameter
// type. OnMove, for example, passes its AxisEventData on with Move, stored as 11.
#define ORVAN_TRIGGER_HANDLER(Method, Record, Kind)                              \
    void EventTrigger::Method(Scripting::Ref<Record> eventData)                 \
    {                                                                           \
        Execute(EventTriggerType::Kind, Scripting::Ref<BaseEventData>(eventData)); \
    }
    ORVAN_TRIGGER_HANDLER(OnPointerEnter, PointerEventData, PointerEnter)
    ORVAN_TRIGGER_HANDLER(OnPointerExit, PointerEventData, PointerExit)
    ORVAN_TRIGGER_HANDLER(OnDrag, PointerEventData, Drag)
    ORVAN_TRIGGER_HANDLER(OnDrop, PointerEventData, Drop)
    ORVAN_TRIGGER_HANDLER(OnPointerDown, PointerEventData, PointerDown)
    ORVAN_TRIGGER_HANDLER(OnPointerUp, PointerEventData, PointerUp)
    ORVAN_TRIGGER_HANDLER(OnPointerClick, PointerEventData, PointerClick)
    ORVAN_TRIGGER_HANDLER(OnSelect, BaseEventData, Select)
    ORVAN_TRIGGER_HANDLER(OnDeselect, BaseEventData, Deselect)
    ORVAN_TRIGGER_HANDLER(OnScroll, PointerEventData, Scroll)
    ORVAN_TRIGGER_HANDLER(OnMove, AxisEventData, Move)
    ORVAN_TRIGGER_HANDLER(OnUpdateSelected, BaseEventData, UpdateSelected)
    ORVAN_TRIGGER_HANDLER(OnInitializePotentialDrag, PointerEventData, InitializePotentialDrag)
    ORVAN_TRIGGER_HANDLER(OnBeginDrag, PointerEventData, BeginDrag)
    ORVAN_TRIGGER_HANDLER(OnEndDrag, PointerEventData, EndDrag)
    ORVAN_TRIGGER_HANDLER(OnSubmit, BaseEventData, Submit)
    ORVAN_TRIGGER_HANDLER(OnCancel, BaseEventData, Cancel)
#undef ORVAN_TRIGGER_HANDLER

    void RegisterEventTriggerClasses(ScriptingImagePtr image)
    {
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        const char* const ns = "OrvanEngine.EventSystems";
        Scripting::RegisterEnum<EventTriggerType>(image, ns, "EventTriggerType");
        Scripting::ClassBuilder<EventTrigger> builder(image, ns, "EventTrigger", MonoBehaviour::s_ScriptingClass);
// Adds the interface and its method together, so the class never claims a handler it has no method
// for.
#define ORVAN_TRIGGER_INTERFACE(I, H, R)  \
    builder.Interface(I::s_ScriptingClass); \
    builder.Method<&EventTrigger::H>(#H, kVirtual);
        ORVAN_EVENT_HANDLERS(ORVAN_TRIGGER_INTERFACE)
#undef ORVAN_TRIGGER_INTERFACE
        builder.Field("m_Delegates", &EventTrigger::m_Delegates, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, get_triggers);
        ORVAN_SCRIPTING_METHOD(builder, set_triggers);
        builder.Property("triggers", "get_triggers", "set_triggers");
        // Registered before TriggerEvent and Entry, which are nested in it and need its handle as
        // their declaring type.
        const ScriptingClassPtr trigger = builder.Register();
        {
            Scripting::ClassBuilder<EventTrigger::TriggerEvent> event(image, ns, "TriggerEvent",
                                                        Scripting::ClassOf<Events::OrvanEvent<Scripting::Ref<BaseEventData>>>::Get());
            event.Flags(kTypeAttributePublic | kTypeAttributeSerializable).DeclaringType(trigger);
            event.Register();
        }
        {
            Scripting::ClassBuilder<EventTrigger::Entry> entry(image, ns, "Entry", GetScriptingCorlibClasses().m_Object);
            entry.Flags(kTypeAttributePublic | kTypeAttributeSerializable).DeclaringType(trigger);
            ORVAN_SCRIPTING_FIELD(entry, eventID);
            ORVAN_SCRIPTING_FIELD(entry, callback);
            entry.Method<&EventTrigger::Entry::Construct>(".ctor");
            entry.Register();
        }
        // Data stored under the name delegates loads into m_Delegates.
        RegisterFieldRename("EventTrigger", "delegates", "m_Delegates");
    }
}
