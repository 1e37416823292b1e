#pragma once
// OrvanEngine.Event ("OrvanEngine.dll"): the script view of one input event
// of the immediate-mode GUI. Each event owns a native event record (made by
// the constructor, freed by the finaliser) and reads every property from it
// through an internal call. The class keeps one master event for the
// process: native code switches it to each input event it hands to the GUI
// of scripts by calling Internal_MakeMasterEventCurrent by name, and scripts
// read it as Event.current. Main thread only, except the finaliser.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/IMGUI/GUIPassState.h"
#include "Runtime/Objects/InputEvent.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    // Numbers as the native record holds them; others pass through.
    enum class EventType : std::int32_t
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
        ValidateCommand = 13,
        ExecuteCommand = 14,
        DragExited = 15,
        ContextClick = 16,
    };

    // Flags; other bits pass through.
    enum class EventModifiers : std::int32_t
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Numeric = 16,
        CapsLock = 32,
        FunctionKey = 64,
    };

    class Event : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Event)
    public:
        static Scripting::Ref<Event> New(std::int32_t displayIndex);
        void Construct() { Construct(0); }
        void Construct(std::int32_t displayIndex);
        void Finalize();

        EventType get_rawType();
        EventType get_type()
        {
            // Every control asks this first; the native side keeps the
            // answer for the current display's event, valid while its kind
            // is unchanged.
            const GUIPassState& pass = GetGUIPassState();
            const auto* record = reinterpret_cast<const InputEvent*>(m_Ptr.m_Value);
            if (record != nullptr && record == pass.event && record->type == pass.rawType)
                return EventType(pass.eventType);
            return GetTypeByCall();
        }
        EventType GetTypeForControl(std::int32_t controlId);
        Vector2 get_mousePosition();
        Vector2 get_delta();
        EventModifiers get_modifiers();
        char16_t get_character();
        // The empty text when the event has none.
        Scripting::StringRef get_commandName();
        KeyCode get_keyCode();
        void set_displayIndex(std::int32_t value);
        // Marks the event used (type 12).
        void Use();
        static void Internal_SetNativeEvent(Scripting::NativeInt nativeEvent);
        // Takes the next queued input event into outEvent; false when none.
        static bool PopEvent(Scripting::Ref<Event> outEvent);

        // Null until native code first hands an event to the GUI of scripts.
        static Scripting::Ref<Event> get_current() { return s_Current; }
        // Called by native code by name for each input event it dispatches.
        static void Internal_MakeMasterEventCurrent(std::int32_t displayIndex);

        bool get_isKey();
        bool get_isMouse();
        // Caps lock takes part in the hash but not in equality, so two
        // equal events may hash differently.
        std::int32_t GetHashCode();
        bool Equals(Scripting::Ref<System::Object> other);
        Scripting::StringRef ToString();

        static void ResetStatics()
        {
            s_Current = nullptr;
            s_MasterEvent = nullptr;
        }

        Scripting::NativeInt m_Ptr;

        inline static Scripting::Ref<Event> s_Current;
        inline static Scripting::Ref<Event> s_MasterEvent;

    private:
        EventType GetTypeByCall();
    };

    // The names that event texts show.
    const char* EventTypeName(EventType type);
    std::string EventModifiersText(EventModifiers modifiers);
    std::string KeyCodeText(KeyCode key);

    void RegisterEventClass(ScriptingImagePtr image);
}
