#pragma once
// The immediate-mode GUI's content and style script classes
// ("OrvanEngine.dll"), as far as the engine API's slider and text editor use
// them: GUIContent holds a text, an image and a tooltip in the order the
// native module reads them; GUIStyle owns a native style record, draws with
// it and exposes its padding as a RectOffset over the record's own offsets.
// The rest of these classes (style states, measuring, the skin's styles)
// comes with the GUI layer. Main thread only, except the style's finaliser.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cstdint>

namespace OrvanEngine
{
    class RectOffset;
    class Texture;

    class GUIContent : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUIContent)
    public:
        static Scripting::Ref<GUIContent> New();
        static Scripting::Ref<GUIContent> New(Scripting::StringRef text);
        // Empty text and tooltip, no image.
        void Construct();
        void Construct(Scripting::StringRef text);

        Scripting::StringRef get_text() const { return m_Text; }
        void set_text(Scripting::StringRef value) { m_Text = value; }
        Scripting::StringRef get_tooltip() const { return m_Tooltip; }

        // The shared empty content of styles and controls; never modified.
        static Scripting::Ref<GUIContent> get_none();
        static void ResetStatics() { none = nullptr; }

        Scripting::StringRef m_Text;
        Scripting::Ref<Texture> m_Image;
        Scripting::StringRef m_Tooltip;

        inline static Scripting::Ref<GUIContent> none;
    };

    class GUIStyle : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUIStyle)
    public:
        // The index of the padding among the style's four offset records.
        static constexpr std::int32_t kPaddingOffset = 2;

        static Scripting::Ref<GUIStyle> New();
        // A native style with the defaults.
        void Construct();
        // Frees the native style; a second release does nothing.
        void Finalize();

        float get_fixedWidth();
        float get_fixedHeight();
        // Made on first use over the style's own record, then kept.
        Scripting::Ref<RectOffset> get_padding();
        // Draws content over position as the control id, "on" or not.
        void Draw(Rect position, Scripting::Ref<GUIContent> content, std::int32_t controlId, bool on);
        void Draw(Rect position, std::int32_t controlId) { Draw(position, GUIContent::get_none(), controlId, false); }

        // The shared style that draws nothing, made on first use.
        static Scripting::Ref<GUIStyle> get_none();
        static void ResetStatics() { s_None = nullptr; }

        Scripting::NativeInt m_Ptr;
        Scripting::Ref<RectOffset> m_Padding;

        inline static Scripting::Ref<GUIStyle> s_None;
    };

    void RegisterGUIStyleClasses(ScriptingImagePtr image);
}
