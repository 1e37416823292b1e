/*
 * Implements the scripting-side GUI content, style state and style objects, most of whose data
 * lives in engine memory reached through named engine calls. A style hands out state and offset
 * wrappers that borrow memory inside it, building them on first read and keeping them in its
 * fields. The Draw overloads that take text or an image wrap it in a shared temporary content
 * object and end in one engine draw call. Setters for values that affect layout bump an edit
 * counter shared by all styles, which GetLayoutMetrics compares to decide whether its cached
 * numbers still hold. The last function registers the three classes with the scripting runtime.
 */
#include "Scripts/IMGUI/GUIStyle.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <cmath>
#include <cstddef>

// Fixes the class name so that a call site gives just the entry name. Entries differ in what they
// take as their target: some get the wrapper through Raw(this), others the bare m_Ptr, so copy the
// form used for the same entry when adding a call.
#define STYLE_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.GUIStyle", method)
#define STATE_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.GUIStyleState", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // The record Internal_Draw reads, in its order.
        struct Internal_DrawArguments
        {
            // The engine receives this struct by address, so field order and widths are a
            // contract: reordering a field here means changing the brace initialiser in Draw as
            // well.
            Scripting::NativeInt target;
            Rect position;
            // Flags are 32-bit integers rather than bool, which keeps every field after the
            // rectangle at a fixed four-byte step.
            std::int32_t isHover;
            std::int32_t isActive;
            std::int32_t on;
            std::int32_t hasKeyboardFocus;
        };
        static_assert(offsetof(Internal_DrawArguments, position) == sizeof(void*));
        // Pins the tail of the record: 16 bytes of rectangle plus three four-byte flags make 28.
        // With 8-byte pointers, position starts at byte 8 and hasKeyboardFocus at byte 36.
        static_assert(offsetof(Internal_DrawArguments, hasKeyboardFocus) == sizeof(void*) + 28);

        // Widens a bool to the 32-bit 0 or 1 that the draw records and the bool setters pass to
        // the engine. The getters do the reverse with a comparison against zero.
        std::int32_t Flag(bool value) { return value ? 1 : 0; }
    }

    // ---- GUIContent

    Ref<GUIContent> GUIContent::New()
    {
        // Allocation and construction are separate steps in every New here: the object comes from
        // the class handle first, then Construct fills it. The class therefore has to be
        // registered before New is called.
        Ref<GUIContent> content(static_cast<GUIContent*>(NewScriptingObject(s_ScriptingClass)));
        content->Construct();
        return content;
    }

    Ref<GUIContent> GUIContent::New(StringRef text)
    {
        // Starting from the plain New leaves the tooltip as an empty string rather than null.
        Ref<GUIContent> content = New();
        content->m_Text = text;
        return content;
    }

    Ref<GUIContent> GUIContent::New(StringRef text, StringRef tooltip)
    {
        Ref<GUIContent> content = New();
        content->Construct(text, tooltip);
        return content;
    }

    // Makes a separate object holding the source's text, image and tooltip references. Changing a
    // field of the copy leaves the source alone, but the texture itself is shared. A null source
    // throws from Construct.
    Ref<GUIContent> GUIContent::New(Ref<GUIContent> source)
    {
        Ref<GUIContent> content(static_cast<GUIContent*>(NewScriptingObject(s_ScriptingClass)));
        content->Construct(source);
        return content;
    }

    void GUIContent::Construct()
    {
        // One empty string serves both fields, so a fresh content object has non-null text and
        // tooltip. The other Construct overloads call this first and then overwrite what they were
        // given.
        m_Text = Scripting::NewString("");
        m_Tooltip = m_Text;
    }

    void GUIContent::Construct(StringRef text)
    {
        Construct();
        m_Text = text;
    }

    void GUIContent::Construct(StringRef text, StringRef tooltip)
    {
        Construct();
        m_Text = text;
        m_Tooltip = tooltip;
    }

    void GUIContent::Construct(StringRef text, Ref<Texture> image, StringRef tooltip)
    {
        Construct();
        m_Text = text;
        m_Image = image;
        m_Tooltip = tooltip;
    }

    void GUIContent::Construct(Ref<GUIContent> source)
    {
        Construct();
        // The check has to come before the reads below, which go straight through the pointer. It
        // turns a null source into a scripting exception that managed callers can catch.
        if (source == nullptr)
            ThrowScriptingNullReference();
        m_Text = source->m_Text;
        m_Image = source->m_Image;
        m_Tooltip = source->m_Tooltip;
    }

    void GUIContent::MakeTemporaries()
    {
        // s_Text stands for all three temporaries, as they are created together. Once it is set,
        // the function returns without looking at the other two.
        if (s_Text != nullptr)
            return;
        s_Text = New();
        s_Image = New();
        s_TextImage = New();
    }

    // Returns one shared object, not a new one, so the result is good until the next TempText
    // call. After a = TempText("A") and b = TempText("B"), a and b are the same object and both
    // read "B". Use it at once and don't store it; copy it with New(source) if it must last.
    Ref<GUIContent> GUIContent::TempText(StringRef text)
    {
        MakeTemporaries();
        s_Text->m_Text = text;
        // Clears a tooltip that an earlier user of the shared object may have left behind.
        s_Text->m_Tooltip = Scripting::NewString("");
        return s_Text;
    }

    // Works like TempText but on its own object, so a text temporary and an image temporary can be
    // in use at the same time. Its text is not touched here and stays as Construct left it unless
    // a caller changed it.
    Ref<GUIContent> GUIContent::TempImage(Ref<Texture> image)
    {
        MakeTemporaries();
        s_Image->m_Image = image;
        s_Image->m_Tooltip = Scripting::NewString("");
        return s_Image;
    }

    void GUIContent::ResetTemporaries()
    {
        // Creates the temporaries if nothing has used them yet, so the writes below have objects
        // to work on.
        MakeTemporaries();
        s_Text->m_Text = nullptr;
        s_Text->m_Tooltip = Scripting::NewString("");
        // Dropping the reference stops the long-lived static object from keeping the last drawn
        // texture reachable.
        s_Image->m_Image = nullptr;
        s_Image->m_Tooltip = Scripting::NewString("");
        s_TextImage->m_Text = nullptr;
        s_TextImage->m_Image = nullptr;
    }

    Ref<GUIContent> GUIContent::get_none()
    {
        // Created on first use and then shared by every caller, including the Draw overload that
        // takes no content. Treat it as read-only: text written into it would appear wherever
        // empty content is drawn.
        if (none == nullptr)
            none = New(Scripting::NewString(""));
        return none;
    }

    // ---- GUIStyleState

    Ref<GUIStyleState> GUIStyleState::New()
    {
        Ref<GUIStyleState> state(static_cast<GUIStyleState*>(NewScriptingObject(s_ScriptingClass)));
        state->Construct();
        return state;
    }

    // This form leaves m_SourceStyle null, which marks the state as the owner of its engine
    // memory. Finalize relies on that mark.
    void GUIStyleState::Construct() { STATE_ICALL("Init").Call<void>(Raw(this)); }

    void GUIStyleState::Construct(Ref<GUIStyle> sourceStyle, Scripting::NativeInt source)
    {
        // A non-null source style marks m_Ptr as borrowed from that style. The reference also
        // keeps the style reachable while this wrapper is, so the memory behind m_Ptr is not
        // finalized under a wrapper still in use.
        m_SourceStyle = sourceStyle;
        m_Ptr = source;
    }

    // Wraps a state that lives inside a style's engine memory. Construct has to run before the
    // background is fetched, because the engine call is given just the wrapper and needs m_Ptr
    // already in place.
    Ref<GUIStyleState> GUIStyleState::ForStyle(Ref<GUIStyle> style, Scripting::NativeInt source)
    {
        Ref<GUIStyleState> state(static_cast<GUIStyleState*>(NewScriptingObject(s_ScriptingClass)));
        state->Construct(style, source);
        state->m_Background = As<Texture2D>(STATE_ICALL("GetBackgroundInternal").Call<ScriptingObjectPtr>(Raw(state.Get())));
        return state;
    }

    // Same steps as ForStyle, but with the engine entry meant for deserialization.
    // InternalOnAfterDeserialize uses this one; ordinary reads through GetState use ForStyle.
    Ref<GUIStyleState> GUIStyleState::FromDeserializedStyle(Ref<GUIStyle> style, Scripting::NativeInt source)
    {
        Ref<GUIStyleState> state(static_cast<GUIStyleState*>(NewScriptingObject(s_ScriptingClass)));
        state->Construct(style, source);
        state->m_Background = As<Texture2D>(
            STATE_ICALL("GetBackgroundInternalFromDeserialization").Call<ScriptingObjectPtr>(Raw(state.Get())));
        return state;
    }

    void GUIStyleState::Finalize()
    {
        // Frees the engine memory only when this state made it through Init. A state borrowed from
        // a style skips the call, since the style's own Cleanup covers that memory and a second
        // release would hit it twice.
        if (m_SourceStyle == nullptr)
            WrapperCalls::FinalizeAfter([this] { STATE_ICALL("Cleanup").Call<void>(Raw(this)); });
    }

    void GUIStyleState::set_background(Ref<Texture2D> value)
    {
        STATE_ICALL("SetBackgroundInternal").Call<void>(Raw(this), Raw(value.Get()));
        // Keeps the wrapper's reference in step with what the engine was just told, so the texture
        // stays reachable from the scripting side too.
        m_Background = value;
    }

    void GUIStyleState::set_textColor(Color value)
    {
        // The colour goes by address, as do the other structs handed to engine entries here. It
        // points at the parameter, so it is valid just for the duration of the call.
        STATE_ICALL("INTERNAL_set_textColor").Call<void>(Raw(this), &value);
    }

    // ---- GUIStyle: life and sub-objects

    Ref<GUIStyle> GUIStyle::New()
    {
        Ref<GUIStyle> style(static_cast<GUIStyle*>(NewScriptingObject(s_ScriptingClass)));
        style->Construct();
        return style;
    }

    Ref<GUIStyle> GUIStyle::New(Ref<GUIStyle> other)
    {
        Ref<GUIStyle> style(static_cast<GUIStyle*>(NewScriptingObject(s_ScriptingClass)));
        style->Construct(other);
        return style;
    }

    void GUIStyle::Construct() { STYLE_ICALL("Init").Call<void>(Raw(this)); }

    // Passes both wrappers so the engine can fill the new style from the other one. The cached
    // state and offset fields are not copied, so the new style builds its own wrappers over its
    // own memory when they are first read.
    void GUIStyle::Construct(Ref<GUIStyle> other) { STYLE_ICALL("InitCopy").Call<void>(Raw(this), Raw(other.Get())); }

    void GUIStyle::Finalize()
    {
        // Unlike a style state, a style has no borrowed form: both constructors create engine
        // memory, so the cleanup is unconditional.
        WrapperCalls::FinalizeAfter([this] { STYLE_ICALL("Cleanup").Call<void>(Raw(this)); });
    }

    Ref<GUIStyleState>& GUIStyle::StateField(std::int32_t slot)
    {
        // Slot numbers follow this array: 0 to 3 are normal, hover, active and focused, and adding
        // 4 gives the matching "on" state, so slot 5 is m_OnHover. The same number goes to the
        // engine in GetStyleStatePtr and AssignStyleState, so the order can't change on this side
        // alone.
        Ref<GUIStyleState>* fields[] = {&m_Normal, &m_Hover, &m_Active, &m_Focused,
                                        &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
        // The mask keeps the index inside the array for any input; slot 9, for example, lands on
        // 1. The engine calls receive the slot unmasked, so callers should stay within 0 to 7.
        return *fields[slot & 7];
    }

    Ref<RectOffset>& GUIStyle::OffsetField(std::int32_t slot)
    {
        // The order is border, margin, padding, overflow, so padding is slot 2. The class
        // registration lists padding before margin; take slot numbers from here, not from there.
        Ref<RectOffset>* fields[] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
        return *fields[slot & 3];
    }

    Scripting::NativeInt GUIStyle::GetStyleStatePtr(std::int32_t slot)
    {
        // The engine writes the address through the pointer argument instead of returning it. The
        // result points into memory belonging to this style and must not be released by the
        // receiver.
        Scripting::NativeInt address{};
        STYLE_ICALL("INTERNAL_CALL_GetStyleStatePtr").Call<void>(Raw(this), slot, &address);
        return address;
    }

    Scripting::NativeInt GUIStyle::GetRectOffsetPtr(std::int32_t slot)
    {
        Scripting::NativeInt address{};
        STYLE_ICALL("INTERNAL_CALL_GetRectOffsetPtr").Call<void>(Raw(this), slot, &address);
        return address;
    }

    Ref<GUIStyleState> GUIStyle::GetState(std::int32_t slot)
    {
        // Taken by reference so that the assignment below fills the member itself. Later reads of
        // the same slot then return the same wrapper object.
        Ref<GUIStyleState>& field = StateField(slot);
        if (field == nullptr)
            field = GUIStyleState::ForStyle(Ref<GUIStyle>(this), GetStyleStatePtr(slot));
        return field;
    }

    void GUIStyle::SetState(std::int32_t slot, Ref<GUIStyleState> value)
    {
        // Needed because m_Ptr is read from the value on the next step. No layout edit is noted
        // afterwards, as GetLayoutMetrics reads nothing from the style states.
        if (value == nullptr)
            ThrowScriptingNullReference();
        STYLE_ICALL("AssignStyleState").Call<void>(Raw(this), slot, value->m_Ptr);
    }

    // Same lazy scheme as GetState. The style is passed along as the owner of the new offset
    // wrapper, whose pointer refers to memory inside this style.
    Ref<RectOffset> GUIStyle::GetOffset(std::int32_t slot)
    {
        Ref<RectOffset>& field = OffsetField(slot);
        if (field == nullptr)
            field = RectOffset::New(Ref<System::Object>(this), GetRectOffsetPtr(slot));
        return field;
    }

    void GUIStyle::SetOffset(std::int32_t slot, Ref<RectOffset> value)
    {
        if (value == nullptr)
            ThrowScriptingNullReference();
        STYLE_ICALL("AssignRectOffset").Call<void>(Raw(this), slot, value->m_Ptr);
        // Margin and padding are copied into the layout metrics, so cached metrics must be
        // refreshed. Border and overflow are not, yet they bump the counter too, which costs no
        // more than an extra refresh.
        RectOffset::NoteStyleEdit();
    }

    // Asks the engine on each read and does not use m_Font, which holds a managed reference to the
    // font assigned last.
    Ref<Font> GUIStyle::get_font() { return As<Font>(STYLE_ICALL("GetFontInternal").Call<ScriptingObjectPtr>(Raw(this))); }

    void GUIStyle::set_font(Ref<Font> value)
    {
        STYLE_ICALL("SetFontInternal").Call<void>(Raw(this), Raw(value.Get()));
        m_Font = value;
    }

    float GUIStyle::get_lineHeight()
    {
        // Rounds to a whole number using the current rounding mode. Under the default mode ties go
        // to the even neighbour: 15.5 gives 16, while 14.5 gives 14.
        return std::nearbyint(STYLE_ICALL("Internal_GetLineHeight").Call<float>(m_Ptr));
    }

    // ---- GUIStyle: plain properties

    StringRef GUIStyle::get_name() { return StringRef(STYLE_ICALL("get_name").Call<ScriptingStringPtr>(Raw(this))); }
    void GUIStyle::set_name(StringRef value) { STYLE_ICALL("set_name").Call<void>(Raw(this), value.Get()); }
    std::int32_t GUIStyle::get_imagePosition() { return STYLE_ICALL("get_imagePosition").Call<std::int32_t>(Raw(this)); }
    void GUIStyle::set_imagePosition(std::int32_t value)
    {
        STYLE_ICALL("set_imagePosition").Call<void>(Raw(this), value);
        // The image position is an input to get_heightDependsOnWidth, whose result is cached in
        // the layout metrics.
        RectOffset::NoteStyleEdit();
    }
    std::int32_t GUIStyle::get_alignment() { return STYLE_ICALL("get_alignment").Call<std::int32_t>(Raw(this)); }
    // Notes no edit, because alignment is not among the values GetLayoutMetrics copies. The same
    // holds for clipping, font size, font style, rich text and the offsets below. If one of them
    // is ever added to the metrics, its setter has to call NoteStyleEdit.
    void GUIStyle::set_alignment(std::int32_t value) { STYLE_ICALL("set_alignment").Call<void>(Raw(this), value); }
    bool GUIStyle::get_wordWrap() { return STYLE_ICALL("get_wordWrap").Call<std::int32_t>(Raw(this)) != 0; }
    void GUIStyle::set_wordWrap(bool value)
    {
        STYLE_ICALL("set_wordWrap").Call<void>(Raw(this), Flag(value));
        // Word wrap decides heightDependsOnWidth, so a style switched to wrapping would keep its
        // old layout answer without this.
        RectOffset::NoteStyleEdit();
    }
    std::int32_t GUIStyle::get_clipping() { return STYLE_ICALL("get_clipping").Call<std::int32_t>(Raw(this)); }
    void GUIStyle::set_clipping(std::int32_t value) { STYLE_ICALL("set_clipping").Call<void>(Raw(this), value); }
    float GUIStyle::get_fixedWidth() { return STYLE_ICALL("get_fixedWidth").Call<float>(Raw(this)); }
    void GUIStyle::set_fixedWidth(float value)
    {
        STYLE_ICALL("set_fixedWidth").Call<void>(Raw(this), value);
        // The counter has to move after the engine holds the new value. Bumped earlier, it could
        // let a metrics read store the old width under the new count.
        RectOffset::NoteStyleEdit();
    }
    float GUIStyle::get_fixedHeight() { return STYLE_ICALL("get_fixedHeight").Call<float>(Raw(this)); }
    void GUIStyle::set_fixedHeight(float value)
    {
        STYLE_ICALL("set_fixedHeight").Call<void>(Raw(this), value);
        RectOffset::NoteStyleEdit();
    }
    bool GUIStyle::get_stretchWidth() { return STYLE_ICALL("get_stretchWidth").Call<std::int32_t>(Raw(this)) != 0; }
    void GUIStyle::set_stretchWidth(bool value)
    {
        STYLE_ICALL("set_stretchWidth").Call<void>(Raw(this), Flag(value));
        RectOffset::NoteStyleEdit();
    }
    bool GUIStyle::get_stretchHeight() { return STYLE_ICALL("get_stretchHeight").Call<std::int32_t>(Raw(this)) != 0; }
    void GUIStyle::set_stretchHeight(bool value)
    {
        STYLE_ICALL("set_stretchHeight").Call<void>(Raw(this), Flag(value));
        RectOffset::NoteStyleEdit();
    }
    std::int32_t GUIStyle::get_fontSize() { return STYLE_ICALL("get_fontSize").Call<std::int32_t>(Raw(this)); }
    void GUIStyle::set_fontSize(std::int32_t value) { STYLE_ICALL("set_fontSize").Call<void>(Raw(this), value); }
    std::int32_t GUIStyle::get_fontStyle() { return STYLE_ICALL("get_fontStyle").Call<std::int32_t>(Raw(this)); }
    void GUIStyle::set_fontStyle(std::int32_t value) { STYLE_ICALL("set_fontStyle").Call<void>(Raw(this), value); }
    bool GUIStyle::get_richText() { return STYLE_ICALL("get_richText").Call<std::int32_t>(Raw(this)) != 0; }
    void GUIStyle::set_richText(bool value) { STYLE_ICALL("set_richText").Call<void>(Raw(this), Flag(value)); }

    Vector2 GUIStyle::get_contentOffset()
    {
        // Starts at zero and is filled by the engine through its address, the way struct results
        // are fetched throughout these methods.
        Vector2 value{};
        STYLE_ICALL("INTERNAL_get_contentOffset").Call<void>(Raw(this), &value);
        return value;
    }
    void GUIStyle::set_contentOffset(Vector2 value) { STYLE_ICALL("INTERNAL_set_contentOffset").Call<void>(Raw(this), &value); }
    Vector2 GUIStyle::get_Internal_clipOffset()
    {
        Vector2 value{};
        STYLE_ICALL("INTERNAL_get_Internal_clipOffset").Call<void>(Raw(this), &value);
        return value;
    }
    void GUIStyle::set_Internal_clipOffset(Vector2 value)
    {
        STYLE_ICALL("INTERNAL_set_Internal_clipOffset").Call<void>(Raw(this), &value);
    }

    // Static: the engine call gets the font alone and no style, so this is not a setting of one
    // particular style.
    void GUIStyle::SetDefaultFont(Ref<Font> font) { STYLE_ICALL("SetDefaultFont").Call<void>(Raw(font.Get())); }

    // ---- GUIStyle: drawing and measuring

    void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        Draw(position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
    }

    void GUIStyle::Draw(Rect position, StringRef text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        // The shared temporary is safe to reuse here because the engine call finishes before Draw
        // returns, and nothing in this path keeps the content object.
        Draw(position, GUIContent::TempText(text), isHover, isActive, on, hasKeyboardFocus);
    }

    void GUIStyle::Draw(Rect position, Ref<Texture> image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        Draw(position, GUIContent::TempImage(image), isHover, isActive, on, hasKeyboardFocus);
    }

    void GUIStyle::Draw(Rect position, Ref<GUIContent> content, bool isHover, bool isActive, bool on,
                        bool hasKeyboardFocus)
    {
        // Filled by position, so the values must stay in the order the struct declares. The style
        // travels inside the record as target, while the content is a separate argument.
        Internal_DrawArguments arguments{m_Ptr, position, Flag(isHover), Flag(isActive), Flag(on), Flag(hasKeyboardFocus)};
        STYLE_ICALL("Internal_Draw").Call<void>(Raw(content.Get()), &arguments);
    }

    // Gives the engine a control id instead of ready-made hover, active and focus flags. Null
    // content is reported to the log and nothing is drawn; no exception is thrown.
    void GUIStyle::Draw(Rect position, Ref<GUIContent> content, std::int32_t controlId, bool on)
    {
        if (content == nullptr)
        {
            Debug::LogError(Scripting::NewString("Style.Draw may not be called with GUIContent that is null."));
            return;
        }
        STYLE_ICALL("INTERNAL_CALL_Internal_Draw2").Call<void>(m_Ptr, &position, Raw(content.Get()), controlId, Flag(on));
    }

    void GUIStyle::DrawPrefixLabel(Rect position, Ref<GUIContent> content, std::int32_t controlId)
    {
        STYLE_ICALL("INTERNAL_CALL_Internal_DrawPrefixLabel")
            .Call<void>(m_Ptr, &position, Raw(content.Get()), controlId, std::int32_t(0));
    }

    namespace
    {
        // The record Internal_DrawWithTextSelection reads, zero-filled.
        struct Internal_DrawWithTextSelectionArguments
        {
            // Passed to the engine by address like the smaller draw record, so the layout is a
            // contract here too. With 8-byte pointers, firstPos falls at byte 24 and cursorColor
            // at byte 32.
            Scripting::NativeInt target;
            Rect position;
            std::int32_t firstPos;
            std::int32_t lastPos;
            Color cursorColor;
            Color selectionColor;
            std::int32_t isHover;
            std::int32_t isActive;
            std::int32_t on;
            std::int32_t hasKeyboardFocus;
            std::int32_t drawSelectionAsComposition;
        };

        // The skin's cursor colour in the visible half of the blink, else
        // transparent.
        Color BlinkingCursorColor()
        {
            // Settings end up null both when there is no skin and when the skin has none. Either
            // way the result is a fully transparent colour, so callers can draw without a check of
            // their own.
            const Ref<GUISettings> settings = GUI::get_skin() != nullptr ? GUI::get_skin()->get_settings() : nullptr;
            if (settings == nullptr)
                return Color(0.0f, 0.0f, 0.0f, 0.0f);
            float speed = settings->cursorFlashSpeed;
            // A negative speed selects the engine's own flash speed. Writing the test as a negated
            // comparison sends NaN down the same path, which a plain "less than zero" would miss.
            if (!(speed >= 0.0f))
                speed = ORVAN_ENGINE_ICALL("OrvanEngine.GUISettings", "Internal_GetCursorFlashSpeed").Call<float>();
            const float t = Time::get_realtimeSinceStartup() - STYLE_ICALL("Internal_GetCursorFlashOffset").Call<float>();
            // The speed acts as the length of one blink cycle in seconds, with the cursor shown in
            // the first half. For a speed of 2, t = 4.5 gives 0.5 / 2 = 0.25 and the cursor shows;
            // t = 5 gives 1 / 2 = 0.5 and it is hidden. Zero means a steady cursor and is tested
            // first, so the division never sees it.
            if (speed == 0.0f || std::fmod(t, speed) / speed < 0.5f)
                return settings->cursorColor;
            return Color(0.0f, 0.0f, 0.0f, 0.0f);
        }
    }

    void GUIStyle::DrawCursor(Rect position, Ref<GUIContent> content, std::int32_t, std::int32_t characterIndex)
    {
        // Leaves early when there is no current event or the event is not a repaint, so layout and
        // input passes neither work out the blink nor reach the engine.
        const Ref<Event> event = Event::get_current();
        if (event == nullptr || event->get_type() != EventType::Repaint)
            return;
        Color color = BlinkingCursorColor();
        STYLE_ICALL("INTERNAL_CALL_Internal_DrawCursor")
            .Call<void>(m_Ptr, &position, Raw(content.Get()), characterIndex, &color);
    }

    // Works out the interaction flags itself instead of taking them from the caller: hover from
    // the mouse position, active from the hot control and focus from the keyboard control. The
    // cursor colour follows the same blink as DrawCursor.
    void GUIStyle::DrawWithTextSelection(Rect position, Ref<GUIContent> content, std::int32_t controlId,
                                         std::int32_t firstSelected, std::int32_t lastSelected,
                                         bool drawSelectionAsComposition)
    {
        Internal_DrawWithTextSelectionArguments arguments{};
        arguments.target = m_Ptr;
        arguments.position = position;
        arguments.firstPos = firstSelected;
        arguments.lastPos = lastSelected;
        arguments.cursorColor = BlinkingCursorColor();
        const Ref<GUISkin> skin = GUI::get_skin();
        // Without a skin the selection falls back to an opaque light blue, so selected text can
        // still be told apart.
        arguments.selectionColor =
            skin != nullptr ? skin->get_settings()->selectionColor : Color(0.5f, 0.5f, 1.0f, 1.0f);
        const Ref<Event> event = Event::get_current();
        // With no current event there is no mouse position to test, so the control counts as not
        // hovered.
        arguments.isHover = Flag(event != nullptr && position.Contains(event->get_mousePosition()));
        arguments.isActive = Flag(controlId == GUIUtility::get_hotControl());
        arguments.on = 0;
        // Holding keyboard control is not enough: the static drawKeyboardFocus switch must be on
        // as well. Turning it off hides the focused look without moving the focus.
        arguments.hasKeyboardFocus = Flag(controlId == GUIUtility::get_keyboardControl() && drawKeyboardFocus);
        arguments.drawSelectionAsComposition = Flag(drawSelectionAsComposition);
        STYLE_ICALL("Internal_DrawWithTextSelection").Call<void>(Raw(content.Get()), &arguments);
    }

    Vector2 GUIStyle::CalcSize(Ref<GUIContent> content)
    {
        Vector2 result{};
        STYLE_ICALL("Internal_CalcSize").Call<void>(m_Ptr, Raw(content.Get()), &result);
        return result;
    }

    // The constraints go in and the size comes back through two separate addresses; swapping them
    // would compile, as both are Vector2 pointers.
    Vector2 GUIStyle::CalcSizeWithConstraints(Ref<GUIContent> content, Vector2 constraints)
    {
        Vector2 result{};
        STYLE_ICALL("INTERNAL_CALL_Internal_CalcSizeWithConstraints")
            .Call<void>(m_Ptr, Raw(content.Get()), &constraints, &result);
        return result;
    }

    float GUIStyle::CalcHeight(Ref<GUIContent> content, float width)
    {
        return STYLE_ICALL("Internal_CalcHeight").Call<float>(m_Ptr, Raw(content.Get()), width);
    }

    // Hands the caller's pointers straight to the engine, which writes both widths; nothing is
    // stored or checked in between.
    void GUIStyle::CalcMinMaxWidth(Ref<GUIContent> content, float* minimum, float* maximum)
    {
        STYLE_ICALL("Internal_CalcMinMaxWidth").Call<void>(m_Ptr, Raw(content.Get()), minimum, maximum);
    }

    // Turns a content size into the outer size of the control. The axes are handled separately: a
    // non-zero fixed size is taken exactly as it is, otherwise padding is added and the sum
    // rounded up. Content 50.25 wide with 4 of padding on both sides gives 58.25, so 59; with a
    // fixed width of 100 the answer is 100 whatever the content.
    Vector2 GUIStyle::CalcScreenSize(Vector2 contentSize)
    {
        const Ref<RectOffset> padding = get_padding();
        const float fixedWidth = get_fixedWidth();
        const float fixedHeight = get_fixedHeight();
        const float width = fixedWidth != 0.0f
                                ? fixedWidth
                                : std::ceil(contentSize.x + float(padding->get_left()) + float(padding->get_right()));
        const float height = fixedHeight != 0.0f
                                 ? fixedHeight
                                 : std::ceil(contentSize.y + float(padding->get_top()) + float(padding->get_bottom()));
        return Vector2(width, height);
    }

    bool GUIStyle::get_heightDependsOnWidth()
    {
        // True when the height must be worked out from the final width. A non-zero fixed height
        // settles the matter at once, so the later getters are not called: a fixed height of 20
        // gives false even with word wrap on.
        return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2;
    }

    // Copies the values layout needs into one struct, so repeated reads avoid an engine call per
    // property. The counter is shared, so an edit to one style makes the others refresh too. If it
    // stood at 7 when the copy was made, calls return that copy until an edit makes it 8. The
    // result refers to the member, so its contents can change on a later call.
    const GUILayoutMetrics& GUIStyle::GetLayoutMetrics()
    {
        const std::uint32_t edits = RectOffset::GetStyleEditCount();
        if (m_LayoutMetricsEdit == edits)
            return m_LayoutMetrics;
        GUILayoutMetrics& m = m_LayoutMetrics;
        const Ref<RectOffset> margin = get_margin();
        const Ref<RectOffset> padding = get_padding();
        // Both arrays use the order left, right, top, bottom. Code that indexes them depends on
        // it.
        m.margin[0] = margin->get_left();
        m.margin[1] = margin->get_right();
        m.margin[2] = margin->get_top();
        m.margin[3] = margin->get_bottom();
        m.padding[0] = padding->get_left();
        m.padding[1] = padding->get_right();
        m.padding[2] = padding->get_top();
        m.padding[3] = padding->get_bottom();
        m.fixedWidth = get_fixedWidth();
        m.fixedHeight = get_fixedHeight();
        m.stretchWidth = get_stretchWidth();
        m.stretchHeight = get_stretchHeight();
        m.heightDependsOnWidth = get_heightDependsOnWidth();
        // Stores the count read at the start, not a fresh one. If an edit slips in while the
        // values are being read, the counts differ and the next call reads everything again.
        m_LayoutMetricsEdit = edits;
        return m;
    }

    // Maps a character index to a pixel position; GetCursorStringIndex goes the other way, from a
    // pixel to an index. Pass both the same rectangle and content for their answers to correspond.
    Vector2 GUIStyle::GetCursorPixelPosition(Rect position, Ref<GUIContent> content, std::int32_t cursorStringIndex)
    {
        Vector2 result{};
        STYLE_ICALL("INTERNAL_CALL_Internal_GetCursorPixelPosition")
            .Call<void>(m_Ptr, &position, Raw(content.Get()), cursorStringIndex, &result);
        return result;
    }

    std::int32_t GUIStyle::GetCursorStringIndex(Rect position, Ref<GUIContent> content, Vector2 cursorPixelPosition)
    {
        return STYLE_ICALL("INTERNAL_CALL_Internal_GetCursorStringIndex")
            .Call<std::int32_t>(m_Ptr, &position, Raw(content.Get()), &cursorPixelPosition);
    }

    std::int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(StringRef text, float width)
    {
        return STYLE_ICALL("Internal_GetNumCharactersThatFitWithinWidth").Call<std::int32_t>(m_Ptr, text.Get(), width);
    }

    Ref<System::String> GUIStyle::ToString()
    {
        // The name goes through UTF-8 because the quoted text is assembled in a std::string. A
        // style named box yields GUIStyle 'box'.
        const std::string name = ScriptingStringToUTF8(get_name().Get());
        return Ref<System::String>(Scripting::NewString(("GUIStyle '" + name + "'").c_str()).Get());
    }

    // Registered below as op_Implicit, which lets managed code pass a string where a style is
    // expected. The lookup uses GUISkin::current; without a live skin it logs an error and returns
    // the skin class's error style.
    Ref<GUIStyle> GUIStyle::FromName(StringRef name)
    {
        const Ref<GUISkin> skin = GUISkin::current;
        if (!OrvanEngine::Object::IsAlive(skin.Get()))
        {
            Debug::LogError(Scripting::NewString("There is no GUISkin to look a style up by its name in."));
            return GUISkin::get_error();
        }
        return skin->GetStyle(name);
    }

    void GUIStyle::InternalOnAfterDeserialize()
    {
        // Loaded values reach the engine's memory without passing through the setters here, so the
        // cached layout metrics have to be invalidated by hand.
        RectOffset::NoteStyleEdit();
        m_Font = As<Font>(STYLE_ICALL("GetFontInternalDuringLoadingThread").Call<ScriptingObjectPtr>(Raw(this)));
        // Replaces all eight state wrappers at once, overwriting what was cached, so that later
        // GetState calls find them filled. Going through GetState would use the ordinary
        // background entry instead of the deserialization one.
        for (std::int32_t slot = 0; slot < 8; ++slot)
            StateField(slot) = GUIStyleState::FromDeserializedStyle(Ref<GUIStyle>(this), GetStyleStatePtr(slot));
    }

    Ref<GUIStyle> GUIStyle::get_none()
    {
        // One shared style, built on first request. It is an ordinary mutable object, so a change
        // made through one reference is seen by everyone who asks for it.
        if (s_None == nullptr)
            s_None = New();
        return s_None;
    }

    // Describes the three classes to the scripting runtime, one block per class so the short alias
    // and the builder stay local. Names given as strings are what managed code sees and may differ
    // from the C++ names, as with ResetTemporaries, which appears as ClearStaticCache.
    void RegisterGUIStyleClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        // For engine pointers and cached wrappers: an address means nothing once saved, and the
        // wrappers can be rebuilt from the engine's data.
        constexpr std::uint32_t kHidden = kFieldAttributePrivate | kFieldAttributeNotSerialized;
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        {
            using C = GUIContent;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "GUIContent", object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
            // Registered without the not-serialized flag, unlike the fields of the two style
            // classes, because text, image and tooltip are the object's real data and live nowhere
            // else.
            builder.Field("m_Text", &C::m_Text, kFieldAttributePrivate);
            builder.Field("m_Image", &C::m_Image, kFieldAttributePrivate);
            builder.Field("m_Tooltip", &C::m_Tooltip, kFieldAttributePrivate);
            builder.StaticField("s_Text", &C::s_Text, kFieldAttributePrivate);
            builder.StaticField("s_Image", &C::s_Image, kFieldAttributePrivate);
            builder.StaticField("s_TextImage", &C::s_TextImage, kFieldAttributePrivate);
            builder.StaticField("none", &C::none);
            // Construct is overloaded, so each cast picks one signature. All are named .ctor and
            // are told apart by their parameter types.
            builder.Method<static_cast<void (C::*)()>(&C::Construct)>(".ctor", kConstructor);
            builder.Method<static_cast<void (C::*)(StringRef)>(&C::Construct)>(".ctor", kConstructor);
            builder.Method<static_cast<void (C::*)(StringRef, StringRef)>(&C::Construct)>(".ctor", kConstructor);
            builder.Method<static_cast<void (C::*)(StringRef, Ref<Texture>, StringRef)>(&C::Construct)>(".ctor",
                                                                                                      kConstructor);
            builder.Method<static_cast<void (C::*)(Ref<GUIContent>)>(&C::Construct)>(".ctor", kConstructor);
            ORVAN_SCRIPTING_METHOD(builder, get_text);
            ORVAN_SCRIPTING_METHOD(builder, set_text);
            ORVAN_SCRIPTING_METHOD(builder, get_tooltip);
            // TempText and TempImage share the managed name Temp, with the argument type choosing
            // between them.
            builder.Method<&C::TempText>("Temp", kMethodAttributePublic | kMethodAttributeStatic);
            builder.Method<&C::TempImage>("Temp", kMethodAttributePublic | kMethodAttributeStatic);
            builder.Method<&C::ResetTemporaries>("ClearStaticCache", kMethodAttributePublic | kMethodAttributeStatic);
            builder.Method<&C::get_none>("get_none", kStatic);
            builder.Property("text", "get_text", "set_text").Property("tooltip", "get_tooltip");
            builder.Register();
        }
        {
            using T = GUIStyleState;
            Scripting::ClassBuilder<T> builder(image, kNamespace, "GUIStyleState", object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
            builder.Field("m_Ptr", &T::m_Ptr, kHidden);
            builder.Field("m_SourceStyle", &T::m_SourceStyle, kHidden);
            builder.Field("m_Background", &T::m_Background, kHidden);
            builder.Method<static_cast<void (T::*)()>(&T::Construct)>(".ctor", kConstructor);
            builder.Method<static_cast<void (T::*)(Ref<GUIStyle>, Scripting::NativeInt)>(&T::Construct)>(
                ".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
            ORVAN_SCRIPTING_METHOD(builder, get_background);
            ORVAN_SCRIPTING_METHOD(builder, set_background);
            ORVAN_SCRIPTING_METHOD(builder, set_textColor);
            // textColor gets an empty getter name, since no getter for it is registered; from
            // managed code the property can be set but not read.
            builder.Property("background", "get_background", "set_background").Property("textColor", "", "set_textColor");
            builder.Register();
        }
        {
            using S = GUIStyle;
            Scripting::ClassBuilder<S> builder(image, kNamespace, "GUIStyle", object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable);
            builder.Field("m_Ptr", &S::m_Ptr, kHidden);
            builder.Field("m_Normal", &S::m_Normal, kHidden);
            builder.Field("m_Hover", &S::m_Hover, kHidden);
            builder.Field("m_Active", &S::m_Active, kHidden);
            builder.Field("m_Focused", &S::m_Focused, kHidden);
            builder.Field("m_OnNormal", &S::m_OnNormal, kHidden);
            builder.Field("m_OnHover", &S::m_OnHover, kHidden);
            builder.Field("m_OnActive", &S::m_OnActive, kHidden);
            builder.Field("m_OnFocused", &S::m_OnFocused, kHidden);
            builder.Field("m_Border", &S::m_Border, kHidden);
            builder.Field("m_Padding", &S::m_Padding, kHidden);
            builder.Field("m_Margin", &S::m_Margin, kHidden);
            builder.Field("m_Overflow", &S::m_Overflow, kHidden);
            builder.Field("m_Font", &S::m_Font, kHidden);
            builder.StaticField("s_None", &S::s_None, kFieldAttributePrivate);
            builder.StaticField("drawKeyboardFocus", &S::drawKeyboardFocus);
            builder.Method<static_cast<void (S::*)()>(&S::Construct)>(".ctor", kConstructor);
            builder.Method<static_cast<void (S::*)(Ref<GUIStyle>)>(&S::Construct)>(".ctor", kConstructor);
// Registers a getter, a setter and the property joining them, with all three names built from one
// word. Both accessors must exist in C++ under exactly those names. It expands to several
// statements, so it must not be the body of an unbraced if.
#define STYLE_PROPERTY(name)                                                                                         \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);                                                                      \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);                                                                      \
    builder.Property(#name, "get_" #name, "set_" #name)
            STYLE_PROPERTY(normal);
            STYLE_PROPERTY(hover);
            STYLE_PROPERTY(active);
            STYLE_PROPERTY(focused);
            STYLE_PROPERTY(onNormal);
            STYLE_PROPERTY(onHover);
            STYLE_PROPERTY(onActive);
            STYLE_PROPERTY(onFocused);
            STYLE_PROPERTY(border);
            STYLE_PROPERTY(margin);
            STYLE_PROPERTY(padding);
            STYLE_PROPERTY(overflow);
            STYLE_PROPERTY(font);
            STYLE_PROPERTY(name);
            STYLE_PROPERTY(imagePosition);
            STYLE_PROPERTY(alignment);
            STYLE_PROPERTY(wordWrap);
            STYLE_PROPERTY(clipping);
            STYLE_PROPERTY(contentOffset);
            STYLE_PROPERTY(Internal_clipOffset);
            STYLE_PROPERTY(fixedWidth);
            STYLE_PROPERTY(fixedHeight);
            STYLE_PROPERTY(stretchWidth);
            STYLE_PROPERTY(stretchHeight);
            STYLE_PROPERTY(fontSize);
            STYLE_PROPERTY(fontStyle);
            STYLE_PROPERTY(richText);
#undef STYLE_PROPERTY
            // A second property over accessors already registered by the macro, so clipOffset and
            // Internal_clipOffset read and write the same value.
            builder.Property("clipOffset", "get_Internal_clipOffset", "set_Internal_clipOffset");
            ORVAN_SCRIPTING_METHOD(builder, get_lineHeight);
            ORVAN_SCRIPTING_METHOD(builder, get_heightDependsOnWidth);
            builder.Property("lineHeight", "get_lineHeight").Property("heightDependsOnWidth", "get_heightDependsOnWidth");
            builder.Method<&S::SetDefaultFont>("SetDefaultFont", kMethodAttributePublic | kMethodAttributeStatic);
            builder.Method<static_cast<void (S::*)(Rect, bool, bool, bool, bool)>(&S::Draw)>("Draw");
            builder.Method<static_cast<void (S::*)(Rect, StringRef, bool, bool, bool, bool)>(&S::Draw)>("Draw");
            builder.Method<static_cast<void (S::*)(Rect, Ref<Texture>, bool, bool, bool, bool)>(&S::Draw)>("Draw");
            builder.Method<static_cast<void (S::*)(Rect, Ref<GUIContent>, bool, bool, bool, bool)>(&S::Draw)>("Draw");
            builder.Method<static_cast<void (S::*)(Rect, Ref<GUIContent>, std::int32_t, bool)>(&S::Draw)>("Draw");
            builder.Method<static_cast<void (S::*)(Rect, Ref<GUIContent>, std::int32_t)>(&S::Draw)>("Draw");
            ORVAN_SCRIPTING_METHOD(builder, CalcSize);
            ORVAN_SCRIPTING_METHOD(builder, CalcSizeWithConstraints);
            ORVAN_SCRIPTING_METHOD(builder, CalcHeight);
            ORVAN_SCRIPTING_METHOD(builder, CalcMinMaxWidth);
            ORVAN_SCRIPTING_METHOD(builder, CalcScreenSize);
            ORVAN_SCRIPTING_METHOD(builder, GetCursorPixelPosition);
            ORVAN_SCRIPTING_METHOD(builder, GetCursorStringIndex);
            builder.Method<&S::GetNumCharactersThatFitWithinWidth>("GetNumCharactersThatFitWithinWidth",
                                                                   kMethodAttributePublic);
            // The virtual flag lets this take the place of the base object's ToString when it is
            // called through a base reference.
            builder.Method<&S::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
            builder.Method<&S::FromName>("op_Implicit", kStatic | kMethodAttributeSpecialName);
            builder.Method<&S::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", kMethodAttributePublic);
            builder.Method<&S::get_none>("get_none", kStatic);
            builder.Method<&S::ClearNone>("ClearNone", kStatic);
            builder.Method<&S::DrawCursor>("DrawCursor");
            builder.Method<static_cast<void (S::*)(Rect, Ref<GUIContent>, std::int32_t, std::int32_t, std::int32_t, bool)>(
                &S::DrawWithTextSelection)>("DrawWithTextSelection");
            builder.Property("none", "get_none");
            builder.Register();
        }
    }
}
