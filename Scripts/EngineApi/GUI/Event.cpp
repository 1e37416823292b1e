/*
 * Wraps a native input event for scripts and describes the class to the scripting runtime. State
 * such as the type, position and modifiers stays on the native side: the accessors fetch it
 * through internal calls, passing the wrapper itself. Hashing, comparison and text output are
 * built on those accessors and first ask whether the event is a key or a mouse event. One shared
 * master event is created on demand, made current for a display and handed to the native side
 * through its m_Ptr.
 */
#include "Scripts/EngineApi/GUI/Event.h"

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Objects/InputEvent.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/Math/FormatHelper.h"

#include <string>

// Binds the class name once, so each call site gives just the method. The method is plain text,
// and the compiler cannot notice a misspelled one.
#define EVENT_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Event", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::Raw;

    namespace
    {
        // Masked out by Equals, so two events that differ only in caps lock still match.
        constexpr std::int32_t kCapsLock = std::int32_t(EventModifiers::CapsLock);

        // FormatHelper takes object references, so native text has to become a managed string
        // first.
        Ref<System::Object> Text(const std::string& text) { return Ref<System::Object>(Scripting::NewString(text)); }

        // Copies the values into a managed array in list order, so {0} in the format refers to the
        // first value, {1} to the second.
        StringRef Format(const char* format, std::initializer_list<Ref<System::Object>> values)
        {
            auto arguments = Scripting::ArrayRef<Ref<System::Object>>::New(std::int32_t(values.size()));
            std::int32_t i = 0;
            for (const Ref<System::Object>& value : values)
                arguments[i++] = value;
            return Scripting::NewString(FormatHelper::FormatUTF8(format, arguments));
        }
    }

    // The table is indexed by the enum's number, so its order must follow the enum: 0 gives
    // "MouseDown", 16 gives "ContextClick". Numbers outside it give null, and the caller has to
    // supply a text.
    const char* EventTypeName(EventType type)
    {
        static constexpr const char* kNames[] = {
            "MouseDown",  "MouseUp",     "MouseMove", "MouseDrag",       "KeyDown",         "KeyUp",
            "ScrollWheel", "Repaint",    "Layout",    "DragUpdated",     "DragPerform",     "Ignore",
            "Used",        "ValidateCommand", "ExecuteCommand", "DragExited", "ContextClick",
        };
        // As unsigned, a negative value becomes very large, so the single comparison below rejects
        // both ends.
        const auto index = static_cast<std::uint32_t>(type);
        return index < std::size(kNames) ? kNames[index] : nullptr;
    }

    // Entry i of the table names bit i, so a value of 5 (bits 0 and 2) gives "Shift, Alt". A new
    // flag needs its name in the table and its bit in the 0x7F mask.
    std::string EventModifiersText(EventModifiers modifiers)
    {
        static constexpr const char* kFlags[] = {"Shift", "Control", "Alt", "Command", "Numeric", "CapsLock", "FunctionKey"};
        const auto bits = static_cast<std::uint32_t>(modifiers);
        if (bits == 0)
            return "None";
        // Bits without a name make the whole value show as its number.
        if ((bits & ~0x7Fu) != 0)
            return std::to_string(std::int32_t(bits));
        // From here on at least one bit is set and each set bit has a name, so the text cannot end
        // up empty. A value of 129 has already left as "129", although its lowest bit is Shift.
        std::string text;
        for (std::uint32_t i = 0; i < std::size(kFlags); ++i)
        {
            if ((bits & (1u << i)) == 0)
                continue;
            if (!text.empty())
                text += ", ";
            text += kFlags[i];
        }
        return text;
    }

    // Tries the named keys first, then letters and digits by their character codes. Any other key
    // is shown as its number.
    std::string KeyCodeText(KeyCode key)
    {
        switch (key)
        {
        case KeyCode::None: return "None";
        case KeyCode::Backspace: return "Backspace";
        case KeyCode::Tab: return "Tab";
        case KeyCode::Return: return "Return";
        case KeyCode::Escape: return "Escape";
        case KeyCode::Space: return "Space";
        case KeyCode::UpArrow: return "UpArrow";
        case KeyCode::DownArrow: return "DownArrow";
        case KeyCode::RightArrow: return "RightArrow";
        case KeyCode::LeftArrow: return "LeftArrow";
        default: break;
        }
        const auto code = std::int32_t(key);
        // Letter keys carry lowercase codes but are named in uppercase: 97 ('a') gives "A".
        if ((code >= 'a' && code <= 'z'))
            return std::string(1, char(code - 'a' + 'A'));
        // Digits get a prefix, so 48 ('0') gives "Alpha0" and cannot be mistaken for a key shown
        // as its number.
        if (code >= '0' && code <= '9')
            return std::string("Alpha") + char(code);
        return std::to_string(code);
    }

    // Allocation and construction are separate steps, because Construct is also what the runtime
    // calls as the constructor when a script creates an event.
    Ref<Event> Event::New(std::int32_t displayIndex)
    {
        Ref<Event> made(static_cast<Event*>(NewScriptingObject(s_ScriptingClass)));
        made->Construct(displayIndex);
        return made;
    }

    void Event::Construct(std::int32_t displayIndex) { EVENT_ICALL("Init").Call<void>(Raw(this), displayIndex); }

    void Event::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] { EVENT_ICALL("Cleanup").Call<void>(Raw(this)); });
    }

    // Enums cross the call as 32-bit integers and are cast back unchecked. A number without an
    // enumerator can therefore come through, and ToString allows for it.
    EventType Event::get_rawType() { return EventType(EVENT_ICALL("get_rawType").Call<std::int32_t>(Raw(this))); }
    EventType Event::GetTypeByCall() { return EventType(EVENT_ICALL("get_type").Call<std::int32_t>(Raw(this))); }

    EventType Event::GetTypeForControl(std::int32_t controlId)
    {
        return EventType(EVENT_ICALL("GetTypeForControl").Call<std::int32_t>(Raw(this), controlId));
    }

    Vector2 Event::get_mousePosition()
    {
        // The native call writes through the pointer instead of returning the struct. Starting
        // from zero keeps the result defined even if nothing is written.
        Vector2 position{};
        EVENT_ICALL("Internal_GetMousePosition").Call<void>(Raw(this), &position);
        return position;
    }

    Vector2 Event::get_delta()
    {
        Vector2 delta{};
        EVENT_ICALL("Internal_GetMouseDelta").Call<void>(Raw(this), &delta);
        return delta;
    }

    EventModifiers Event::get_modifiers()
    {
        return EventModifiers(EVENT_ICALL("get_modifiers").Call<std::int32_t>(Raw(this)));
    }

    char16_t Event::get_character() { return EVENT_ICALL("get_character").Call<char16_t>(Raw(this)); }

    StringRef Event::get_commandName()
    {
        return StringRef(EVENT_ICALL("get_commandName").Call<ScriptingStringPtr>(Raw(this)));
    }

    KeyCode Event::get_keyCode() { return KeyCode(EVENT_ICALL("get_keyCode").Call<std::int32_t>(Raw(this))); }
    void Event::set_displayIndex(std::int32_t value) { EVENT_ICALL("set_displayIndex").Call<void>(Raw(this), value); }
    void Event::Use() { EVENT_ICALL("Use").Call<void>(Raw(this)); }

    // Static, so the native pointer is passed on its own and no wrapper goes with it.
    void Event::Internal_SetNativeEvent(Scripting::NativeInt nativeEvent)
    {
        EVENT_ICALL("Internal_SetNativeEvent").Call<void>(nativeEvent);
    }

    bool Event::PopEvent(Ref<Event> outEvent)
    {
        // The native result arrives as an integer, and anything but zero counts as true.
        return EVENT_ICALL("PopEvent").Call<std::int32_t>(Raw(outEvent.Get())) != 0;
    }

    void Event::Internal_MakeMasterEventCurrent(std::int32_t displayIndex)
    {
        // Created at the first call and reused afterwards. The index is set again below because a
        // later call may name another display than the one it was created for.
        if (s_MasterEvent == nullptr)
            s_MasterEvent = New(displayIndex);
        s_MasterEvent->set_displayIndex(displayIndex);
        s_Current = s_MasterEvent;
        // Updates the native side along with s_Current, so that both refer to the same event.
        Internal_SetNativeEvent(s_MasterEvent->m_Ptr);
    }

    bool Event::get_isKey()
    {
        const auto type = std::int32_t(get_type());
        // True for 4 (KeyDown) and 5 (KeyUp), which both shift down to 2; ScrollWheel at 6 gives
        // 3. This depends on the two key types staying next to each other at these numbers.
        return (type >> 1) == 2;
    }

    // Covers 0 to 3, MouseDown to MouseDrag. ScrollWheel and ContextClick have higher numbers and
    // do not count as mouse events here.
    bool Event::get_isMouse() { return static_cast<std::uint32_t>(get_type()) < 4u; }

    std::int32_t Event::GetHashCode()
    {
        // Kept by events that are neither key nor mouse events, whose hash is then 37 combined
        // with the modifier bits.
        std::int32_t hash = 1;
        if (get_isKey())
            hash = std::int32_t(static_cast<std::uint16_t>(get_keyCode()));
        if (get_isMouse())
            hash = get_mousePosition().GetHashCode();
        // Multiplied as unsigned so that a large hash wraps, where signed overflow would be
        // undefined. Key 97 with Control (2) gives 3589 | 2 = 3591.
        return std::int32_t(static_cast<std::uint32_t>(hash) * 37u) | std::int32_t(get_modifiers());
    }

    bool Event::Equals(Ref<System::Object> other)
    {
        if (other == nullptr)
            return false;
        if (other.Get() == this)
            return true;
        // The cast further down relies on this check, since other may be any object.
        if (other->GetScriptingClass() != GetScriptingClass())
            return false;
        Event* that = static_cast<Event*>(other.Get());
        if (get_type() != that->get_type())
            return false;
        // The XOR leaves the bits in which the two differ. Shift with CapsLock (33) against Shift
        // alone (1) leaves 32, which the mask removes, so they match.
        if (((std::int32_t(get_modifiers()) ^ std::int32_t(that->get_modifiers())) & ~kCapsLock) != 0)
            return false;
        if (get_isKey())
            return get_keyCode() == that->get_keyCode();
        if (get_isMouse())
            return Vector2::op_Equality(get_mousePosition(), that->get_mousePosition());
        // Other types carry nothing that is compared here, so two separate Repaint events are
        // unequal; such an event equals only itself, through the identity test above.
        return false;
    }

    StringRef Event::ToString()
    {
        const EventType type = get_type();
        const char* name = EventTypeName(type);
        // A type without a name is shown as its number, so the text always begins with something
        // readable.
        const std::string typeText = name != nullptr ? name : std::to_string(std::int32_t(type));
        if (get_isKey())
        {
            const std::string modifiers = EventModifiersText(get_modifiers());
            const std::string key = KeyCodeText(get_keyCode());
            const char16_t character = get_character();
            // Keys that produce no character leave that part out of the text.
            if (character == 0)
                return Format("Event:{0} Modifiers:{1} KeyCode:{2}", {Text(typeText), Text(modifiers), Text(key)});
            // The character is written as its code, so control characters cannot break the text.
            // Pressing a without modifiers gives "Event:KeyDown Character:97 Modifiers:None
            // KeyCode:A".
            return Scripting::NewString("Event:" + typeText + " Character:" + std::to_string(std::int32_t(character)) +
                                        " Modifiers:" + modifiers + " KeyCode:" + key);
        }
        if (get_isMouse())
        {
            Vector2 position = get_mousePosition();
            // The vector is boxed so that it can sit in the object array and be formatted as a
            // value.
            const Ref<System::Object> boxed(BoxScriptingValue(Vector2::s_ScriptingClass, &position));
            return Format("Event:{0} Position:{1} Modifiers:{2}",
                          {Text(typeText), boxed, Text(EventModifiersText(get_modifiers()))});
        }
        if (type == EventType::ValidateCommand || type == EventType::ExecuteCommand)
            return Format("Event:{0} \"{1}\"", {Text(typeText), Ref<System::Object>(get_commandName())});
        return Scripting::NewString(typeText);
    }

    void RegisterEventClass(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        Scripting::RegisterEnum<EventType>(image, kNamespace, "EventType");
        Scripting::RegisterEnum<EventModifiers>(image, kNamespace, "EventModifiers");
        using E = Event;
        Scripting::ClassBuilder<E> builder(image, kNamespace, "Event", GetScriptingCorlibClasses().m_Object);
        // Being sealed, the class has no subclasses, which fits the exact class comparison in
        // Equals.
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
        builder.Field("m_Ptr", &E::m_Ptr, kFieldAttributePrivate);
        builder.StaticField("s_Current", &E::s_Current, kFieldAttributePrivate);
        builder.StaticField("s_MasterEvent", &E::s_MasterEvent, kFieldAttributePrivate);
        // Construct is overloaded, so the cast picks which version each constructor entry stands
        // for.
        builder.Method<static_cast<void (E::*)()>(&E::Construct)>(".ctor", kConstructor);
        builder.Method<static_cast<void (E::*)(std::int32_t)>(&E::Construct)>(".ctor", kConstructor);
        ORVAN_SCRIPTING_METHOD(builder, get_rawType);
        ORVAN_SCRIPTING_METHOD(builder, get_type);
        ORVAN_SCRIPTING_METHOD(builder, GetTypeForControl);
        ORVAN_SCRIPTING_METHOD(builder, get_mousePosition);
        ORVAN_SCRIPTING_METHOD(builder, get_delta);
        ORVAN_SCRIPTING_METHOD(builder, get_modifiers);
        ORVAN_SCRIPTING_METHOD(builder, get_character);
        ORVAN_SCRIPTING_METHOD(builder, get_commandName);
        ORVAN_SCRIPTING_METHOD(builder, get_keyCode);
        ORVAN_SCRIPTING_METHOD(builder, set_displayIndex);
        ORVAN_SCRIPTING_METHOD(builder, Use);
        builder.Method<&E::Internal_SetNativeEvent>("Internal_SetNativeEvent", kMethodAttributePrivate | kMethodAttributeStatic);
        builder.Method<&E::PopEvent>("PopEvent", kStatic);
        builder.Method<&E::get_current>("get_current", kStatic);
        builder.Method<&E::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent",
                                                            kMethodAttributePrivate | kMethodAttributeStatic);
        ORVAN_SCRIPTING_METHOD(builder, get_isKey);
        ORVAN_SCRIPTING_METHOD(builder, get_isMouse);
        // Registered as virtual so that calls made through System.Object reach these versions.
        builder.Method<&E::GetHashCode>("GetHashCode", kVirtual);
        builder.Method<&E::Equals>("Equals", kVirtual);
        builder.Method<&E::ToString>("ToString", kVirtual);
        // Properties refer to their accessors by name, so the names must match methods registered
        // above. displayIndex has an empty getter name, which makes it write-only for scripts.
        builder.Property("rawType", "get_rawType")
            .Property("type", "get_type")
            .Property("mousePosition", "get_mousePosition")
            .Property("delta", "get_delta")
            .Property("modifiers", "get_modifiers")
            .Property("character", "get_character")
            .Property("commandName", "get_commandName")
            .Property("keyCode", "get_keyCode")
            .Property("displayIndex", "", "set_displayIndex")
            .Property("current", "get_current")
            .Property("isKey", "get_isKey")
            .Property("isMouse", "get_isMouse");
        // Comes last, once the fields, methods and properties have been described.
        builder.Register();
    }
}
