#pragma once
// The GUI skin asset ("OrvanEngine.dll"): a font, twenty built-in styles in
// fixed slots, any number of custom styles and the text-editing settings
// (GUISettings). Styles are found by name, ignoring letter case, through a
// lookup the skin rebuilds whenever a slot changes; a custom style shadows
// a slot of its name in the lookup, not in the slot's getter. A name no
// style has gives, with a warning, the one error style all skins share.
//
// Main thread only.

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"

#include <cstdint>

namespace OrvanEngine
{
    class Font;
    class GUIStyle;

    class GUISettings : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUISettings)
    public:
        static Scripting::Ref<GUISettings> New();
        void Construct();

        Color get_cursorColor() const { return cursorColor; }
        Color get_selectionColor() const { return selectionColor; }
        // The stored rate, or the platform's when it is negative.
        float get_cursorFlashSpeed();

        bool selectsWordOnDoubleClick;
        bool selectsLineOnTripleClick;
        Color cursorColor;
        float cursorFlashSpeed;
        Color selectionColor;
    };

    class GUISkin : public ScriptableObject
    {
        ORVAN_SCRIPTING_CLASS(GUISkin)
    public:
        static constexpr int kSlotCount = 20;
        // The registration names of the slots, in field order (slots 1 to
        // 20), and the suffixes a scrollbar's parts are found by.
        static const char* const kSlotNames[kSlotCount];
        static constexpr const char* kThumbSuffix = " knob";
        static constexpr const char* kLeftButtonSuffix = " back";
        static constexpr const char* kRightButtonSuffix = " forward";
        static constexpr const char* kUpButtonSuffix = " back";
        static constexpr const char* kDownButtonSuffix = " forward";

        void Construct();
        void OnEnable() { Apply(); }

        Scripting::Ref<Font> get_font() const { return m_Font; }
        void set_font(Scripting::Ref<Font> value);
        // Slot 0 to 19 (box to scroll view).
        Scripting::Ref<GUIStyle> GetSlot(int slot) const;
        void SetSlot(int slot, Scripting::Ref<GUIStyle> value);
        Scripting::Ref<GUIStyle> get_box() const { return GetSlot(0); }
        Scripting::Ref<GUIStyle> get_button() const { return GetSlot(1); }
        Scripting::Ref<GUIStyle> get_toggle() const { return GetSlot(2); }
        Scripting::Ref<GUIStyle> get_label() const { return GetSlot(3); }
        Scripting::Ref<GUIStyle> get_window() const { return GetSlot(6); }
        Scripting::Ref<GUIStyle> get_horizontalScrollbar() const { return GetSlot(11); }
        Scripting::Ref<GUIStyle> get_verticalScrollbar() const { return GetSlot(15); }
        Scripting::Ref<GUIStyle> get_scrollView() const { return GetSlot(19); }
        void set_box(Scripting::Ref<GUIStyle> value) { SetSlot(0, value); }
        void set_button(Scripting::Ref<GUIStyle> value) { SetSlot(1, value); }
        void set_label(Scripting::Ref<GUIStyle> value) { SetSlot(3, value); }
        Scripting::ArrayRef<Scripting::Ref<GUIStyle>> get_customStyles() const { return m_CustomStyles; }
        void set_customStyles(Scripting::ArrayRef<Scripting::Ref<GUIStyle>> value);
        Scripting::Ref<GUISettings> get_settings() const { return settings; }

        void Apply();
        void BuildStyleCache();
        // Null (with an error) on a destroyed skin.
        Scripting::Ref<GUIStyle> FindStyle(Scripting::StringRef name);
        // The error style, with a warning, when no style has the name.
        Scripting::Ref<GUIStyle> GetStyle(Scripting::StringRef name);
        void MakeCurrent();

        static Scripting::Ref<GUIStyle> get_error();
        static void ClearStatics()
        {
            current = nullptr;
            s_Error = nullptr;
        }

        Scripting::Ref<Font> m_Font;
        Scripting::Ref<GUIStyle> boxStyle;
        Scripting::Ref<GUIStyle> buttonStyle;
        Scripting::Ref<GUIStyle> toggleStyle;
        Scripting::Ref<GUIStyle> labelStyle;
        Scripting::Ref<GUIStyle> textFieldStyle;
        Scripting::Ref<GUIStyle> textAreaStyle;
        Scripting::Ref<GUIStyle> windowStyle;
        Scripting::Ref<GUIStyle> horizontalSliderStyle;
        Scripting::Ref<GUIStyle> horizontalSliderThumbStyle;
        Scripting::Ref<GUIStyle> verticalSliderStyle;
        Scripting::Ref<GUIStyle> verticalSliderThumbStyle;
        Scripting::Ref<GUIStyle> horizontalScrollbarStyle;
        Scripting::Ref<GUIStyle> horizontalScrollbarThumbStyle;
        Scripting::Ref<GUIStyle> horizontalScrollbarLeftButtonStyle;
        Scripting::Ref<GUIStyle> horizontalScrollbarRightButtonStyle;
        Scripting::Ref<GUIStyle> verticalScrollbarStyle;
        Scripting::Ref<GUIStyle> verticalScrollbarThumbStyle;
        Scripting::Ref<GUIStyle> verticalScrollbarUpButtonStyle;
        Scripting::Ref<GUIStyle> verticalScrollbarDownButtonStyle;
        Scripting::Ref<GUIStyle> scrollViewStyle;
        Scripting::ArrayRef<Scripting::Ref<GUIStyle>> m_CustomStyles;
        Scripting::Ref<GUISettings> settings;
        Scripting::Ref<System::Collections::Hashtable> m_Styles;

        inline static Scripting::Ref<GUISkin> current;
        inline static Scripting::Ref<GUIStyle> s_Error;
    };

    void RegisterGUISkinClasses(ScriptingImagePtr image);
}
