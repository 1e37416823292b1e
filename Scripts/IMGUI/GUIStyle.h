#pragma once
// The immediate-mode GUI's content, style state and style script classes
// ("OrvanEngine.dll").
//
// GUIContent holds a text, an image and a tooltip in the order the native
// module reads them, plus the shared temporaries controls wrap plain texts
// and images in (reset after every GUI pass). GUIStyle owns a native style
// record, made and freed by its constructors and finaliser, and gives its
// states and offsets as script objects made on first read over the
// record's own slots (they keep the style alive and never free the slot).
// A GUIStyleState made by its own constructor owns its record. Every value
// lives in the native record and is read and written through internal
// calls.
//
// Setting a state or offset to null raises the runtime's null-reference
// error. Main thread only, except the finalisers and the deserialization
// hook, which use only the loading-safe getters.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class Font;
    class RectOffset;
    class Texture;
    class Texture2D;

    class GUIContent : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUIContent)
    public:
        static Scripting::Ref<GUIContent> New();
        static Scripting::Ref<GUIContent> New(Scripting::StringRef text);
        static Scripting::Ref<GUIContent> New(Scripting::StringRef text, Scripting::StringRef tooltip);
        static Scripting::Ref<GUIContent> New(Scripting::Ref<GUIContent> source);
        // Empty text and tooltip, no image.
        void Construct();
        void Construct(Scripting::StringRef text);
        void Construct(Scripting::StringRef text, Scripting::StringRef tooltip);
        void Construct(Scripting::StringRef text, Scripting::Ref<Texture> image, Scripting::StringRef tooltip);
        void Construct(Scripting::Ref<GUIContent> source);

        Scripting::StringRef get_text() const { return m_Text; }
        void set_text(Scripting::StringRef value) { m_Text = value; }
        Scripting::StringRef get_tooltip() const { return m_Tooltip; }

        // The shared temporaries: valid until the next call of the same
        // operation.
        static Scripting::Ref<GUIContent> TempText(Scripting::StringRef text);
        static Scripting::Ref<GUIContent> TempImage(Scripting::Ref<Texture> image);
        // After a GUI pass: texts and images let go (the text becomes null).
        static void ResetTemporaries();

        // The shared empty content of styles and controls; never modified.
        static Scripting::Ref<GUIContent> get_none();
        static void ResetStatics()
        {
            none = nullptr;
            s_Text = s_Image = s_TextImage = nullptr;
        }

        Scripting::StringRef m_Text;
        Scripting::Ref<Texture> m_Image;
        Scripting::StringRef m_Tooltip;

        inline static Scripting::Ref<GUIContent> s_Text;
        inline static Scripting::Ref<GUIContent> s_Image;
        inline static Scripting::Ref<GUIContent> s_TextImage;
        inline static Scripting::Ref<GUIContent> none;

    private:
        static void MakeTemporaries();
    };

    class GUIStyle;

    // What automatic layout reads of a style: offsets as left, right, top,
    // bottom.
    struct GUILayoutMetrics
    {
        std::int32_t margin[4];
        std::int32_t padding[4];
        float fixedWidth;
        float fixedHeight;
        bool stretchWidth;
        bool stretchHeight;
        bool heightDependsOnWidth;
    };

    class GUIStyleState : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUIStyleState)
    public:
        // A state owning a record: no background, black text.
        static Scripting::Ref<GUIStyleState> New();
        void Construct();
        // Over a slot of a style's record; the style keeps ownership.
        void Construct(Scripting::Ref<GUIStyle> sourceStyle, Scripting::NativeInt source);
        static Scripting::Ref<GUIStyleState> ForStyle(Scripting::Ref<GUIStyle> style, Scripting::NativeInt source);
        // As ForStyle with the getter that is safe where loading happens.
        static Scripting::Ref<GUIStyleState> FromDeserializedStyle(Scripting::Ref<GUIStyle> style,
                                                                   Scripting::NativeInt source);
        void Finalize();

        Scripting::Ref<Texture2D> get_background() const { return m_Background; }
        void set_background(Scripting::Ref<Texture2D> value);
        void set_textColor(Color value);

        Scripting::NativeInt m_Ptr;
        Scripting::Ref<GUIStyle> m_SourceStyle;
        Scripting::Ref<Texture2D> m_Background;
    };

    class GUIStyle : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUIStyle)
    public:
        // Offset slots of the native record.
        static constexpr std::int32_t kBorderOffset = 0;
        static constexpr std::int32_t kMarginOffset = 1;
        static constexpr std::int32_t kPaddingOffset = 2;
        static constexpr std::int32_t kOverflowOffset = 3;

        static Scripting::Ref<GUIStyle> New();
        // Its own copy of other's record; no script sub-object is taken over.
        static Scripting::Ref<GUIStyle> New(Scripting::Ref<GUIStyle> other);
        void Construct();
        void Construct(Scripting::Ref<GUIStyle> other);
        // Frees the native style; a second release does nothing.
        void Finalize();

        // The eight states (slot 0 normal to 7 on-focused) and four offsets.
        Scripting::Ref<GUIStyleState> GetState(std::int32_t slot);
        void SetState(std::int32_t slot, Scripting::Ref<GUIStyleState> value);
        Scripting::Ref<GUIStyleState> get_normal() { return GetState(0); }
        void set_normal(Scripting::Ref<GUIStyleState> value) { SetState(0, value); }
        Scripting::Ref<GUIStyleState> get_hover() { return GetState(1); }
        void set_hover(Scripting::Ref<GUIStyleState> value) { SetState(1, value); }
        Scripting::Ref<GUIStyleState> get_active() { return GetState(2); }
        void set_active(Scripting::Ref<GUIStyleState> value) { SetState(2, value); }
        Scripting::Ref<GUIStyleState> get_focused() { return GetState(3); }
        void set_focused(Scripting::Ref<GUIStyleState> value) { SetState(3, value); }
        Scripting::Ref<GUIStyleState> get_onNormal() { return GetState(4); }
        void set_onNormal(Scripting::Ref<GUIStyleState> value) { SetState(4, value); }
        Scripting::Ref<GUIStyleState> get_onHover() { return GetState(5); }
        void set_onHover(Scripting::Ref<GUIStyleState> value) { SetState(5, value); }
        Scripting::Ref<GUIStyleState> get_onActive() { return GetState(6); }
        void set_onActive(Scripting::Ref<GUIStyleState> value) { SetState(6, value); }
        Scripting::Ref<GUIStyleState> get_onFocused() { return GetState(7); }
        void set_onFocused(Scripting::Ref<GUIStyleState> value) { SetState(7, value); }
        Scripting::Ref<RectOffset> GetOffset(std::int32_t slot);
        void SetOffset(std::int32_t slot, Scripting::Ref<RectOffset> value);
        Scripting::Ref<RectOffset> get_border() { return GetOffset(kBorderOffset); }
        void set_border(Scripting::Ref<RectOffset> value) { SetOffset(kBorderOffset, value); }
        Scripting::Ref<RectOffset> get_margin() { return GetOffset(kMarginOffset); }
        void set_margin(Scripting::Ref<RectOffset> value) { SetOffset(kMarginOffset, value); }
        Scripting::Ref<RectOffset> get_padding() { return GetOffset(kPaddingOffset); }
        void set_padding(Scripting::Ref<RectOffset> value) { SetOffset(kPaddingOffset, value); }
        Scripting::Ref<RectOffset> get_overflow() { return GetOffset(kOverflowOffset); }
        void set_overflow(Scripting::Ref<RectOffset> value) { SetOffset(kOverflowOffset, value); }
        Scripting::NativeInt GetStyleStatePtr(std::int32_t slot);
        Scripting::NativeInt GetRectOffsetPtr(std::int32_t slot);

        Scripting::Ref<Font> get_font();
        void set_font(Scripting::Ref<Font> value);
        // The native line height rounded half to even.
        float get_lineHeight();

        Scripting::StringRef get_name();
        void set_name(Scripting::StringRef value);
        std::int32_t get_imagePosition();
        void set_imagePosition(std::int32_t value);
        std::int32_t get_alignment();
        void set_alignment(std::int32_t value);
        bool get_wordWrap();
        void set_wordWrap(bool value);
        std::int32_t get_clipping();
        void set_clipping(std::int32_t value);
        Vector2 get_contentOffset();
        void set_contentOffset(Vector2 value);
        Vector2 get_Internal_clipOffset();
        void set_Internal_clipOffset(Vector2 value);
        float get_fixedWidth();
        void set_fixedWidth(float value);
        float get_fixedHeight();
        void set_fixedHeight(float value);
        bool get_stretchWidth();
        void set_stretchWidth(bool value);
        bool get_stretchHeight();
        void set_stretchHeight(bool value);
        std::int32_t get_fontSize();
        void set_fontSize(std::int32_t value);
        std::int32_t get_fontStyle();
        void set_fontStyle(std::int32_t value);
        bool get_richText();
        void set_richText(bool value);
        static void SetDefaultFont(Scripting::Ref<Font> font);

        // Drawing.
        void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
        void Draw(Rect position, Scripting::StringRef text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
        void Draw(Rect position, Scripting::Ref<Texture> image, bool isHover, bool isActive, bool on,
                  bool hasKeyboardFocus);
        void Draw(Rect position, Scripting::Ref<GUIContent> content, bool isHover, bool isActive, bool on,
                  bool hasKeyboardFocus);
        // Null content logs an error and draws nothing.
        void Draw(Rect position, Scripting::Ref<GUIContent> content, std::int32_t controlId, bool on);
        void Draw(Rect position, Scripting::Ref<GUIContent> content, std::int32_t controlId)
        {
            Draw(position, content, controlId, false);
        }
        void Draw(Rect position, std::int32_t controlId) { Draw(position, GUIContent::get_none(), controlId, false); }
        void DrawPrefixLabel(Rect position, Scripting::Ref<GUIContent> content, std::int32_t controlId);
        // The text cursor at a character, blinking by the skin's settings;
        // only on repaint.
        void DrawCursor(Rect position, Scripting::Ref<GUIContent> content, std::int32_t controlId,
                        std::int32_t characterIndex);
        void DrawWithTextSelection(Rect position, Scripting::Ref<GUIContent> content, std::int32_t controlId,
                                   std::int32_t firstSelected, std::int32_t lastSelected,
                                   bool drawSelectionAsComposition = false);

        // Measuring.
        Vector2 CalcSize(Scripting::Ref<GUIContent> content);
        Vector2 CalcSizeWithConstraints(Scripting::Ref<GUIContent> content, Vector2 constraints);
        float CalcHeight(Scripting::Ref<GUIContent> content, float width);
        void CalcMinMaxWidth(Scripting::Ref<GUIContent> content, float* minimum, float* maximum);
        // The size a content of that size takes with the padding, ceiled.
        Vector2 CalcScreenSize(Vector2 contentSize);
        bool get_heightDependsOnWidth();
        // The layout values, read through the internal calls again only
        // after a style edit anywhere (RectOffset::GetStyleEditCount).
        const GUILayoutMetrics& GetLayoutMetrics();
        Vector2 GetCursorPixelPosition(Rect position, Scripting::Ref<GUIContent> content, std::int32_t cursorStringIndex);
        std::int32_t GetCursorStringIndex(Rect position, Scripting::Ref<GUIContent> content, Vector2 cursorPixelPosition);
        std::int32_t GetNumCharactersThatFitWithinWidth(Scripting::StringRef text, float width);

        Scripting::Ref<System::String> ToString();
        // The current skin's style of that name (its error style without a
        // current skin, with an error).
        static Scripting::Ref<GUIStyle> FromName(Scripting::StringRef name);
        // The serializer's hook after a style's fields were read.
        void InternalOnAfterDeserialize();

        // The shared style that draws nothing, made on first use.
        static Scripting::Ref<GUIStyle> get_none();
        static void ClearNone() { s_None = nullptr; }
        static void ResetStatics()
        {
            s_None = nullptr;
            drawKeyboardFocus = true;
        }

        Scripting::NativeInt m_Ptr;
        Scripting::Ref<GUIStyleState> m_Normal;
        Scripting::Ref<GUIStyleState> m_Hover;
        Scripting::Ref<GUIStyleState> m_Active;
        Scripting::Ref<GUIStyleState> m_Focused;
        Scripting::Ref<GUIStyleState> m_OnNormal;
        Scripting::Ref<GUIStyleState> m_OnHover;
        Scripting::Ref<GUIStyleState> m_OnActive;
        Scripting::Ref<GUIStyleState> m_OnFocused;
        Scripting::Ref<RectOffset> m_Border;
        Scripting::Ref<RectOffset> m_Padding;
        Scripting::Ref<RectOffset> m_Margin;
        Scripting::Ref<RectOffset> m_Overflow;
        Scripting::Ref<Font> m_Font;

        inline static Scripting::Ref<GUIStyle> s_None;
        inline static bool drawKeyboardFocus = true;

    private:
        // Not script fields: 0 while nothing was read.
        GUILayoutMetrics m_LayoutMetrics;
        std::uint32_t m_LayoutMetricsEdit;

        Scripting::Ref<GUIStyleState>& StateField(std::int32_t slot);
        Scripting::Ref<RectOffset>& OffsetField(std::int32_t slot);
    };

    void RegisterGUIStyleClasses(ScriptingImagePtr image);
}
