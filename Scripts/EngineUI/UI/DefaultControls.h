#pragma once
// Ready-made engine UI control hierarchies ("OrvanEngine.UI.dll"): panel,
// button, text, image, raw image, slider, scroll bar, toggle, input field,
// dropdown and scroll view, each built from game objects and the UI's
// components with a fixed look and the sprites of a Resources record, and
// returned unparented. The dropdown built here is a valid dropdown template.
// Main thread only.

#include "Scripts/EngineUI/UI/Selectable.h"
#include "Scripts/EngineUI/UI/Text.h"

namespace OrvanEngine::UI
{
    class DefaultControls final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(DefaultControls)
    public:
        struct Resources
        {
            inline static ScriptingClassPtr s_ScriptingClass = nullptr;

            Scripting::Ref<Sprite> standard;
            Scripting::Ref<Sprite> background;
            Scripting::Ref<Sprite> inputField;
            Scripting::Ref<Sprite> knob;
            Scripting::Ref<Sprite> checkmark;
            Scripting::Ref<Sprite> dropdown;
            Scripting::Ref<Sprite> mask;
        };

        inline static const Vector2 s_ThickElementSize{160.0f, 30.0f};
        inline static const Vector2 s_ThinElementSize{160.0f, 20.0f};
        inline static const Vector2 s_ImageElementSize{100.0f, 100.0f};
        inline static const Color s_DefaultSelectableColor{1.0f, 1.0f, 1.0f, 1.0f};
        inline static const Color s_PanelColor{1.0f, 1.0f, 1.0f, 0.392f};
        inline static const Color s_TextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};

        static Scripting::Ref<GameObject> CreateUIElementRoot(Scripting::StringRef name, Vector2 size);
        static Scripting::Ref<GameObject> CreateUIObject(Scripting::StringRef name, Scripting::Ref<GameObject> parent);
        static void SetParentAndAlign(Scripting::Ref<GameObject> child, Scripting::Ref<GameObject> parent);
        static void SetLayerRecursively(Scripting::Ref<GameObject> go, std::int32_t layer);
        static void SetDefaultTextValues(Scripting::Ref<Text> lbl);
        static void SetDefaultColorTransitionValues(Scripting::Ref<Selectable> slider);

        static Scripting::Ref<GameObject> CreatePanel(Resources resources);
        static Scripting::Ref<GameObject> CreateButton(Resources resources);
        static Scripting::Ref<GameObject> CreateText(Resources resources);
        static Scripting::Ref<GameObject> CreateImage(Resources resources);
        static Scripting::Ref<GameObject> CreateRawImage(Resources resources);
        static Scripting::Ref<GameObject> CreateSlider(Resources resources);
        static Scripting::Ref<GameObject> CreateScrollbar(Resources resources);
        static Scripting::Ref<GameObject> CreateToggle(Resources resources);
        static Scripting::Ref<GameObject> CreateInputField(Resources resources);
        static Scripting::Ref<GameObject> CreateDropdown(Resources resources);
        static Scripting::Ref<GameObject> CreateScrollView(Resources resources);
    };

    void RegisterDefaultControls(ScriptingImagePtr image);
}
