#include "Scripts/IMGUI/GUISkin.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Scripts/IMGUI/GUIStyle.h"

#include <string>

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        using StyleField = Ref<GUIStyle> GUISkin::*;
        // Field order, which is also the slot order.
        constexpr StyleField kSlotFields[GUISkin::kSlotCount] = {
            &GUISkin::boxStyle, &GUISkin::buttonStyle, &GUISkin::toggleStyle, &GUISkin::labelStyle,
            &GUISkin::textFieldStyle, &GUISkin::textAreaStyle, &GUISkin::windowStyle, &GUISkin::horizontalSliderStyle,
            &GUISkin::horizontalSliderThumbStyle, &GUISkin::verticalSliderStyle, &GUISkin::verticalSliderThumbStyle,
            &GUISkin::horizontalScrollbarStyle, &GUISkin::horizontalScrollbarThumbStyle,
            &GUISkin::horizontalScrollbarLeftButtonStyle, &GUISkin::horizontalScrollbarRightButtonStyle,
            &GUISkin::verticalScrollbarStyle, &GUISkin::verticalScrollbarThumbStyle,
            &GUISkin::verticalScrollbarUpButtonStyle, &GUISkin::verticalScrollbarDownButtonStyle,
            &GUISkin::scrollViewStyle,
        };
        // Box, button, toggle, label, window, then the rest in field order.
        constexpr int kLookupOrder[GUISkin::kSlotCount] = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9,
                                                           10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

        // Names compare ordinally ignoring case: the lookup keys are folded.
        Ref<System::Object> Key(StringRef name)
        {
            if (name == nullptr)
                return nullptr;
            std::u16string units(name->GetChars(), std::size_t(name->GetLength()));
            for (char16_t& c : units)
            {
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c - u'A' + u'a');
                else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
                    c = char16_t(c + 0x20);
            }
            return Ref<System::Object>(Scripting::NewString(std::u16string_view(units)).Get());
        }
    }

    const char* const GUISkin::kSlotNames[kSlotCount] = {
        "box", "button", "toggle", "label", "text field", "text area", "window", "slider h", "slider h knob",
        "slider v", "slider v knob", "scrollbar h", "scrollbar h knob", "scrollbar h back", "scrollbar h forward",
        "scrollbar v", "scrollbar v knob", "scrollbar v back", "scrollbar v forward", "scroll view",
    };

    // ---- GUISettings

    Ref<GUISettings> GUISettings::New()
    {
        Ref<GUISettings> made(static_cast<GUISettings*>(NewScriptingObject(s_ScriptingClass)));
        made->Construct();
        return made;
    }

    void GUISettings::Construct()
    {
        selectsWordOnDoubleClick = true;
        selectsLineOnTripleClick = true;
        cursorColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
        cursorFlashSpeed = -1.0f;
        selectionColor = Color(0.5f, 0.5f, 1.0f, 1.0f);
    }

    float GUISettings::get_cursorFlashSpeed()
    {
        if (cursorFlashSpeed >= 0.0f)
            return cursorFlashSpeed;
        return ORVAN_ENGINE_ICALL("OrvanEngine.GUISettings", "Internal_GetCursorFlashSpeed").Call<float>();
    }

    // ---- GUISkin

    void GUISkin::Construct()
    {
        settings = GUISettings::New();
        ScriptableObject::Construct();
        m_CustomStyles = Scripting::ArrayRef<Ref<GUIStyle>>::New(1);
    }

    void GUISkin::set_font(Ref<Font> value)
    {
        m_Font = value;
        if (current.Get() == this)
            GUIStyle::SetDefaultFont(value);
        Apply();
    }

    Ref<GUIStyle> GUISkin::GetSlot(int slot) const { return this->*kSlotFields[slot]; }

    void GUISkin::SetSlot(int slot, Ref<GUIStyle> value)
    {
        this->*kSlotFields[slot] = value;
        Apply();
    }

    void GUISkin::set_customStyles(Scripting::ArrayRef<Ref<GUIStyle>> value)
    {
        m_CustomStyles = value;
        Apply();
    }

    void GUISkin::Apply()
    {
        if (m_CustomStyles == nullptr)
            Debug::Log(Scripting::NewString("GUISkin: the custom styles are null; no custom style is found."));
        BuildStyleCache();
    }

    void GUISkin::BuildStyleCache()
    {
        for (int slot : kLookupOrder)
        {
            if (this->*kSlotFields[slot] == nullptr)
                this->*kSlotFields[slot] = GUIStyle::New();
        }
        m_Styles = Ref<System::Collections::Hashtable>(
            static_cast<System::Collections::Hashtable*>(NewScriptingObject(System::Collections::Hashtable::s_ScriptingClass)));
        for (int slot : kLookupOrder)
        {
            const StringRef name = Scripting::NewString(kSlotNames[slot]);
            const Ref<GUIStyle> style = this->*kSlotFields[slot];
            m_Styles->set_Item(Key(name), Ref<System::Object>(style.Get()));
            style->set_name(name);
        }
        if (m_CustomStyles != nullptr)
        {
            for (std::int32_t i = 0; i < m_CustomStyles.Length(); ++i)
            {
                const Ref<GUIStyle> style = m_CustomStyles[i];
                if (style != nullptr)
                    m_Styles->set_Item(Key(style->get_name()), Ref<System::Object>(style.Get()));
            }
        }
        const Ref<GUIStyle> error = get_error();
        error->set_stretchHeight(true);
        error->get_normal()->set_textColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    }

    Ref<GUIStyle> GUISkin::FindStyle(StringRef name)
    {
        if (!Object::IsAlive(this))
        {
            Debug::LogError(Scripting::NewString("GUISkin is destroyed: no style can be found in it."));
            return nullptr;
        }
        if (m_Styles == nullptr)
            BuildStyleCache();
        const Ref<System::Object> found = m_Styles->get_Item(Key(name));
        return Ref<GUIStyle>(static_cast<GUIStyle*>(found.Get()));
    }

    Ref<GUIStyle> GUISkin::GetStyle(StringRef name)
    {
        if (Ref<GUIStyle> style = FindStyle(name); style != nullptr)
            return style;
        const std::string wanted = ScriptingStringToUTF8(name.Get());
        const std::string skin = ScriptingStringToUTF8(get_name().Get());
        const Ref<Event> event = Event::get_current();
        if (event == nullptr)
            ThrowScriptingNullReference();
        const char* kind = EventTypeName(event->get_type());
        const std::string text = "Unable to find the style '" + wanted + "' in the skin '" + skin + "' during " +
                                 (kind != nullptr ? kind : "an unknown event");
        Debug::LogWarning(Scripting::NewString(text.c_str()));
        return get_error();
    }

    void GUISkin::MakeCurrent()
    {
        current = Ref<GUISkin>(this);
        GUIStyle::SetDefaultFont(m_Font);
    }

    Ref<GUIStyle> GUISkin::get_error()
    {
        if (s_Error == nullptr)
            s_Error = GUIStyle::New();
        return s_Error;
    }

    void RegisterGUISkinClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        {
            using S = GUISettings;
            Scripting::ClassBuilder<S> builder(image, kNamespace, "GUISettings", GetScriptingCorlibClasses().m_Object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable);
            builder.Field("selectsWordOnDoubleClick", &S::selectsWordOnDoubleClick, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("selectsLineOnTripleClick", &S::selectsLineOnTripleClick, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("cursorColor", &S::cursorColor, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("cursorFlashSpeed", &S::cursorFlashSpeed, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("selectionColor", &S::selectionColor, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Method<&S::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_METHOD(builder, get_cursorColor);
            ORVAN_SCRIPTING_METHOD(builder, get_selectionColor);
            ORVAN_SCRIPTING_METHOD(builder, get_cursorFlashSpeed);
            builder.Property("cursorColor", "get_cursorColor")
                .Property("selectionColor", "get_selectionColor")
                .Property("cursorFlashSpeed", "get_cursorFlashSpeed");
            builder.Register();
        }
        {
            using K = GUISkin;
            Scripting::ClassBuilder<K> builder(image, kNamespace, "GUISkin", ScriptableObject::s_ScriptingClass);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable);
            builder.Field("m_Font", &K::m_Font, kFieldAttributePrivate).Attribute<SerializeField>();
            static const char* const kFieldNames[K::kSlotCount] = {
                "boxStyle", "buttonStyle", "toggleStyle", "labelStyle", "textFieldStyle", "textAreaStyle",
                "windowStyle", "horizontalSliderStyle", "horizontalSliderThumbStyle", "verticalSliderStyle",
                "verticalSliderThumbStyle", "horizontalScrollbarStyle", "horizontalScrollbarThumbStyle",
                "horizontalScrollbarLeftButtonStyle", "horizontalScrollbarRightButtonStyle", "verticalScrollbarStyle",
                "verticalScrollbarThumbStyle", "verticalScrollbarUpButtonStyle", "verticalScrollbarDownButtonStyle",
                "scrollViewStyle",
            };
            for (int slot = 0; slot < K::kSlotCount; ++slot)
                builder.Field(kFieldNames[slot], kSlotFields[slot], kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_CustomStyles", &K::m_CustomStyles, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("settings", &K::settings, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Styles", &K::m_Styles, kFieldAttributePrivate | kFieldAttributeNotSerialized);
            builder.StaticField("current", &K::current, kFieldAttributePrivate);
            builder.StaticField("s_Error", &K::s_Error, kFieldAttributePrivate);
            builder.Method<&K::Construct>(".ctor", kConstructor);
            builder.Method<&K::OnEnable>("OnEnable", kMethodAttributePrivate);
            ORVAN_SCRIPTING_METHOD(builder, get_font);
            ORVAN_SCRIPTING_METHOD(builder, set_font);
            ORVAN_SCRIPTING_METHOD(builder, get_box);
            ORVAN_SCRIPTING_METHOD(builder, set_box);
            ORVAN_SCRIPTING_METHOD(builder, get_button);
            ORVAN_SCRIPTING_METHOD(builder, set_button);
            ORVAN_SCRIPTING_METHOD(builder, get_label);
            ORVAN_SCRIPTING_METHOD(builder, set_label);
            ORVAN_SCRIPTING_METHOD(builder, get_toggle);
            ORVAN_SCRIPTING_METHOD(builder, get_window);
            ORVAN_SCRIPTING_METHOD(builder, get_horizontalScrollbar);
            ORVAN_SCRIPTING_METHOD(builder, get_verticalScrollbar);
            ORVAN_SCRIPTING_METHOD(builder, get_scrollView);
            ORVAN_SCRIPTING_METHOD(builder, get_customStyles);
            ORVAN_SCRIPTING_METHOD(builder, set_customStyles);
            ORVAN_SCRIPTING_METHOD(builder, get_settings);
            ORVAN_SCRIPTING_METHOD(builder, FindStyle);
            ORVAN_SCRIPTING_METHOD(builder, GetStyle);
            builder.Method<&K::MakeCurrent>("MakeCurrent", kMethodAttributePublic);
            builder.Method<&K::Apply>("Apply", kMethodAttributePrivate);
            builder.Method<&K::get_error>("get_error", kStatic);
            builder.Property("font", "get_font", "set_font")
                .Property("box", "get_box", "set_box")
                .Property("button", "get_button", "set_button")
                .Property("label", "get_label", "set_label")
                .Property("toggle", "get_toggle")
                .Property("window", "get_window")
                .Property("horizontalScrollbar", "get_horizontalScrollbar")
                .Property("verticalScrollbar", "get_verticalScrollbar")
                .Property("scrollView", "get_scrollView")
                .Property("customStyles", "get_customStyles", "set_customStyles")
                .Property("settings", "get_settings")
                .Property("error", "get_error");
            builder.Register();
        }
    }
}
