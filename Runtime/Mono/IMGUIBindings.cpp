// The immediate-mode GUI's internal calls: thin conversions between the
// script side's arguments and the native GUI on the current display's
// context.

#include "Runtime/Mono/InternalCallBindings.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/ClipStack.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIDrawArguments.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/GUIEventManager.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Text/Font.h"

#include <new>

namespace
{
    // The current display's context; made when the GUI module has not made
    // it (a script calling the GUI outside the player's start-up).
    DisplayGUIContext& Context()
    {
        // A context that exists is used as it is, so creation costs nothing after the first call
        // on a display. The returned reference is to the shared context, and changes made through
        // it are seen by later calls.
        if (DisplayGUIContext* context = GetCurrentGUIContextOrNull())
            return *context;
        // The context has to be created for the current display before the lookup below, which
        // returns a reference and so has no way to report that there is none.
        CreateGUIContext(GetCurrentGUIDisplay());
        return GetCurrentGUIContext();
    }

    // The returned reference is the native record behind the script object, not a copy, so a
    // setter that assigns through it changes the record itself. The result is dereferenced without
    // a test here: a missing record has to raise inside the resolver, with the message passed to
    // it.
    InputEvent& EventOf(ScriptingObjectPtr self) { return *ResolveScriptingCompanion<InputEvent>(self, kCompanionMissingGetRef); }
    GUIStyle& StyleOf(ScriptingObjectPtr self) { return *ResolveScriptingCompanion<GUIStyle>(self, kCompanionMissingGetRef); }
    GUIStyleState& StateOf(ScriptingObjectPtr self)
    {
        return *ResolveScriptingCompanion<GUIStyleState>(self, kCompanionMissingGetRef);
    }

    // The static style calls get the record itself; a null one raises as
    // the instance calls do instead of being read.
    GUIStyle& StylePointer(std::intptr_t style)
    {
        // The test comes before the cast because the address arrives as a plain integer. Zero is
        // the one bad value that can be recognised here; any other number is taken as the address
        // of a live GUIStyle, which the caller must keep alive during the call.
        if (style == 0)
            RaiseNullReferenceException("%s", kCompanionMissingGetRef);
        return *reinterpret_cast<GUIStyle*>(style);
    }

    // A control's content is copied out of the script object only where it
    // is drawn (or measured): a frame runs every control through its layout
    // and input passes too, and those never read it. A null content is
    // still converted, so its warning comes in every pass.
    const GUIContentData& ContentForDraw(const DisplayGUIContext& context, ScriptingObjectPtr content)
    {
        // With a real content, a layout event yields the shared empty record below and a repaint
        // event yields the converted text and image. With no current event the content also counts
        // as undrawn. A caller must therefore not use the result for anything that matters outside
        // repaint.
        if (content == nullptr || (context.currentEvent != nullptr && context.currentEvent->type == GUIEventKind::kRepaint))
            return ConvertGUIContent(content);
        // Returned by reference, so it has to outlive the call; being const, one instance can
        // serve every control.
        static const GUIContentData s_Undrawn;
        return s_Undrawn;
    }

    // The context of the event's display, else the current one.
    DisplayGUIContext& ContextOf(const InputEvent& event)
    {
        // The display index stored in the event decides, not the display being drawn. When that
        // display has no context, the fallback is the current display's context, and none is
        // created for the event's own display.
        if (DisplayGUIContext* context = GetGUIContext(event.displayIndex))
            return *context;
        return Context();
    }

    // Builds a record in memory labelled for the GUI. Whatever is made here must be given back
    // through FreeRecord, which uses the same label and runs the destructor by hand.
    template <class T, class... Args>
    T* NewRecord(Args&&... args)
    {
        void* memory = LabelledNew(sizeof(T), kMemEditorGui, alignof(T), __FILE__, __LINE__);
        return new (memory) T(std::forward<Args>(args)...);
    }

    // Counterpart of NewRecord. It reads the cached pointer directly instead of through the
    // raising resolver, so cleaning up an object that never got a record, or cleaning up twice,
    // does nothing.
    template <class T>
    void FreeRecord(ScriptingObjectPtr self)
    {
        auto* record = static_cast<T*>(GetCachedPtrFromScriptingObject(self));
        // The script object lets go of the record before it is destroyed, so no later call through
        // that object can reach freed memory and a second clean-up finds null.
        SetCachedPtrOnScriptingObject(self, nullptr);
        if (record == nullptr)
            return;
        // The record was constructed by placement new, so its destructor must be called explicitly
        // before the raw memory goes back under the label it was allocated with.
        record->~T();
        LabelledFree(record, kMemEditorGui);
    }

    // Turns an instance ID into its script wrapper by looking only among objects already loaded,
    // with the lookup's thread-safe mode. The getters used during loading and deserialization go
    // through here; ID 0 means no object and gives null.
    ScriptingObjectPtr LoadedWrapper(int instanceID)
    {
        if (instanceID == 0)
            return nullptr;
        return ScriptingWrapperOf(FindLoadedObject(instanceID, kFindLoadedThreadSafe));
    }
}

// ---- Event

std::int32_t Event_PopEvent(ScriptingObjectPtr outEvent)
{
    // Resolved before the queue is touched, so a script object without a record raises while the
    // pending event is still in the queue.
    InputEvent& record = EventOf(outEvent);
    GUIEventManager* queue = GetGUIEventManager();
    // The queue writes the next event straight into the script's record. Without a queue the call
    // is skipped and the script gets 0, the same answer as for an empty queue.
    const bool popped = queue != nullptr && queue->GetNextEvent(record);
    // Refreshed whether or not an event was popped. The other calls here that change an event's
    // type or display do the same after their write, so the pass state is derived from the new
    // values.
    RefreshGUIPassState();
    return popped ? 1 : 0;
}

// The script side's char is one UTF-16 unit, so only the low 16 bits of the stored character are
// passed on.
char16_t Event_get_character(ScriptingObjectPtr self) { return char16_t(EventOf(self).character); }

ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const char* name = EventOf(self).GetCommandName();
    // An event without a command name gives the script an empty string instead of null.
    return NewScriptingString(name != nullptr ? name : "");
}

void Event_Cleanup(ScriptingObjectPtr self) { FreeRecord<InputEvent>(self); }

void Event_Init(ScriptingObjectPtr self, std::int32_t displayIndex)
{
    // The cached pointer is overwritten without looking at the old one, so this belongs on an
    // object that holds no record yet. Event_Cleanup releases what is stored here.
    SetCachedPtrOnScriptingObject(self, NewRecord<InputEvent>(displayIndex));
}

void Event_Internal_GetMouseDelta(ScriptingObjectPtr self, Vector2f* result) { *result = EventOf(self).delta; }

void Event_Internal_GetMousePosition(ScriptingObjectPtr self, Vector2f* result)
{
    *result = EventOf(self).mousePosition;
}

void Event_Internal_SetNativeEvent(std::intptr_t record)
{
    auto* event = reinterpret_cast<InputEvent*>(record);
    // A zero address leaves the current event as it was; it does not clear it. The test also has
    // to precede the next call, which reads the event's display index.
    if (event == nullptr)
        return;
    SetNativeEvent(ContextOf(*event), event);
}

void Event_Use(ScriptingObjectPtr self)
{
    // The type is overwritten, not flagged beside the old one: from here on Event_get_rawType
    // reports kUsed too, and the original type is gone.
    EventOf(self).type = GUIEventKind::kUsed;
    RefreshGUIPassState();
}

void Event_set_displayIndex(ScriptingObjectPtr self, std::int32_t value)
{
    // The index also selects the context in ContextOf, so later type queries on this event are
    // answered against the new display.
    EventOf(self).displayIndex = value;
    RefreshGUIPassState();
}

std::int32_t Event_get_modifiers(ScriptingObjectPtr self) { return EventOf(self).modifiers; }

std::int32_t Event_GetTypeForControl(ScriptingObjectPtr self, std::int32_t controlId)
{
    const InputEvent& event = EventOf(self);
    // The answer depends on the control as well as the event, and is worked out in the context of
    // the event's display, which can differ from the current one.
    return GetTypeForControl(ContextOf(event), event, controlId);
}

// The stored type as it is. Event_get_type instead passes the event through its display's context,
// so the two can differ for the same event.
std::int32_t Event_get_rawType(ScriptingObjectPtr self) { return EventOf(self).type; }

std::int32_t Event_get_type(ScriptingObjectPtr self)
{
    const InputEvent& event = EventOf(self);
    return GetEventTypeForContext(ContextOf(event), event);
}

std::int32_t Event_get_keyCode(ScriptingObjectPtr self) { return EventOf(self).keyCode; }

// ---- GUI

std::int32_t GUI_INTERNAL_CALL_DoButton(Rectf* position, ScriptingObjectPtr content, std::intptr_t style)
{
    // Fetched first because the content conversion needs the context's current event to tell a
    // repaint from the other passes.
    DisplayGUIContext& context = Context();
    return NativeDoButton(context, *position, ContentForDraw(context, content), StylePointer(style)) ? 1 : 0;
}

std::int32_t GUI_INTERNAL_CALL_DoToggle(Rectf* position, std::int32_t id, std::int32_t value, ScriptingObjectPtr content,
                                        std::intptr_t style)
{
    DisplayGUIContext& context = Context();
    // The toggle converts its content in every pass, unlike the button and the label. Any nonzero
    // value counts as on.
    return NativeDoToggle(context, *position, id, value != 0, ConvertGUIContent(content), StylePointer(style)) ? 1 : 0;
}

std::int32_t GUI_get_enabled() { return Context().enabled; }

std::int32_t GUI_get_usePageScrollbars() { return 1; }

void GUI_INTERNAL_CALL_DoLabel(Rectf* position, ScriptingObjectPtr content, std::intptr_t style)
{
    DisplayGUIContext& context = Context();
    NativeDoLabel(context, *position, ContentForDraw(context, content), StylePointer(style));
}

// Style and skin arrive here as script objects, not as record addresses as in the button and label
// calls, and are handed on unresolved. The title is converted in every pass. The window's
// rectangle comes back through result, while clientRect is only read.
void GUI_INTERNAL_CALL_DoWindow(std::int32_t id, Rectf* clientRect, ScriptingObjectPtr function, ScriptingObjectPtr title,
                                ScriptingObjectPtr style, ScriptingObjectPtr skin, std::int32_t forceRect, Rectf* result)
{
    *result = NativeDoWindow(Context(), id, *clientRect, function, ConvertGUIContent(title), style, skin, forceRect != 0);
}

void GUI_INTERNAL_CALL_DragWindow(Rectf* position) { NativeDragWindow(Context(), *position); }

void GUI_INTERNAL_set_contentColor(ColorRGBAf* color) { Context().contentColor = *color; }

void GUI_InternalRepaintEditorWindow() {}

void GUI_Internal_SetTooltip(ScriptingStringPtr) {}

// Any nonzero value is stored as 1, so the field holds only 0 or 1 after this call.
void GUI_set_changed(std::int32_t value) { Context().changed = value != 0 ? 1 : 0; }

// ---- GUIClip, windows, settings

void GUIClip_INTERNAL_CALL_Push(Rectf* position, Vector2f* scrollOffset, Vector2f* renderOffset, std::int32_t resetOffset)
{
    DisplayGUIContext& context = Context();
    // Without a current event nothing is pushed. GUIClip_Pop makes the same test, so a push and
    // its pop stay paired as long as both run with an event or both without one.
    if (context.currentEvent == nullptr)
        return;
    // A local copy, so whatever Push does with its argument, the script's own vector keeps its
    // value.
    Vector2f scroll = *scrollOffset;
    const Vector2f render = *renderOffset;
    context.clipStack.Push(*context.currentEvent, *position, scroll, render, resetOffset != 0);
}

void GUIClip_Pop()
{
    DisplayGUIContext& context = Context();
    // Must mirror the test in the push: popping where the push was skipped would remove a clip
    // that belongs to an outer group.
    if (context.currentEvent != nullptr)
        context.clipStack.Pop(*context.currentEvent);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(std::int32_t id, Rectf* result)
{
    *result = GetWindowRect(Context(), id);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(std::int32_t id, Rectf* rect) { MoveWindow(Context(), id, *rect); }

float GUISettings_Internal_GetCursorFlashSpeed() { return 2.0f; }

// ---- GUIStyle

std::int32_t GUIStyle_get_richText(ScriptingObjectPtr self) { return StyleOf(self).m_RichText ? 1 : 0; }
void GUIStyle_set_richText(ScriptingObjectPtr self, std::int32_t value) { StyleOf(self).m_RichText = value != 0; }
std::int32_t GUIStyle_get_stretchHeight(ScriptingObjectPtr self) { return StyleOf(self).m_StretchHeight ? 1 : 0; }
void GUIStyle_set_stretchHeight(ScriptingObjectPtr self, std::int32_t value) { StyleOf(self).m_StretchHeight = value != 0; }
std::int32_t GUIStyle_get_stretchWidth(ScriptingObjectPtr self) { return StyleOf(self).m_StretchWidth ? 1 : 0; }
void GUIStyle_set_stretchWidth(ScriptingObjectPtr self, std::int32_t value) { StyleOf(self).m_StretchWidth = value != 0; }
std::int32_t GUIStyle_get_wordWrap(ScriptingObjectPtr self) { return StyleOf(self).m_WordWrap ? 1 : 0; }
void GUIStyle_set_wordWrap(ScriptingObjectPtr self, std::int32_t value) { StyleOf(self).m_WordWrap = value != 0; }
std::int32_t GUIStyle_get_fontSize(ScriptingObjectPtr self) { return StyleOf(self).m_FontSize; }
void GUIStyle_set_fontSize(ScriptingObjectPtr self, std::int32_t value) { StyleOf(self).m_FontSize = value; }
float GUIStyle_get_fixedHeight(ScriptingObjectPtr self) { return StyleOf(self).m_FixedHeight; }
void GUIStyle_set_fixedHeight(ScriptingObjectPtr self, float value) { StyleOf(self).m_FixedHeight = value; }
float GUIStyle_get_fixedWidth(ScriptingObjectPtr self) { return StyleOf(self).m_FixedWidth; }
void GUIStyle_set_fixedWidth(ScriptingObjectPtr self, float value) { StyleOf(self).m_FixedWidth = value; }
std::int32_t GUIStyle_get_fontStyle(ScriptingObjectPtr self) { return StyleOf(self).m_FontStyle; }
// The number is stored without a range check, as in the image position, alignment and clipping
// setters below; an unknown value goes into the record as given.
void GUIStyle_set_fontStyle(ScriptingObjectPtr self, std::int32_t value) { StyleOf(self).m_FontStyle = value; }
std::int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr self) { return StyleOf(self).m_ImagePosition; }
void GUIStyle_set_imagePosition(ScriptingObjectPtr self, std::int32_t value) { StyleOf(self).m_ImagePosition = value; }
std::int32_t GUIStyle_get_alignment(ScriptingObjectPtr self) { return StyleOf(self).m_Alignment; }
void GUIStyle_set_alignment(ScriptingObjectPtr self, std::int32_t value) { StyleOf(self).m_Alignment = value; }
std::int32_t GUIStyle_get_clipping(ScriptingObjectPtr self) { return StyleOf(self).m_TextClipping; }
void GUIStyle_set_clipping(ScriptingObjectPtr self, std::int32_t value) { StyleOf(self).m_TextClipping = value; }

std::int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(std::intptr_t style, Rectf* position,
                                                                   ScriptingObjectPtr content, Vector2f* point)
{
    // The style is resolved in its own statement so that a null one raises before the content is
    // converted. Inside a single call the order of the two arguments would be left to the
    // compiler.
    const GUIStyle& record = StylePointer(style);
    return record.GetCursorStringIndex(Context(), *position, ConvertGUIContent(content), *point);
}

std::int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(std::intptr_t style, ScriptingStringPtr text,
                                                                   float width)
{
    // The text is passed as UTF-16, the form in which script strings are indexed; a character
    // above U+FFFF takes two units there.
    return StylePointer(style).GetNumCharactersThatFitWithinWidth(ScriptingStringToUTF16(text), width);
}

float GUIStyle_Internal_CalcHeight(std::intptr_t style, ScriptingObjectPtr content, float width)
{
    const GUIStyle& record = StylePointer(style);
    return record.CalcHeight(Context(), ConvertGUIContent(content), width);
}

// The offset is the time of the last input on the current GUI display, so a cursor whose flashing
// is timed from it starts its cycle again with each input.
float GUIStyle_Internal_GetCursorFlashOffset() { return GetLastInputTime(GetCurrentGUIDisplay()); }

float GUIStyle_Internal_GetLineHeight(std::intptr_t style) { return StylePointer(style).GetLineHeight(); }

ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self) { return NewScriptingString(StyleOf(self).m_Name.c_str()); }

void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    // Names are kept as UTF-8 in the record and converted on each get and set, unlike text to be
    // measured, which is passed as UTF-16.
    StyleOf(self).m_Name = ScriptingStringToUTF8(value);
}

void GUIStyle_AssignRectOffset(ScriptingObjectPtr self, std::int32_t index, std::intptr_t source)
{
    RectOffset* offset = StyleOf(self).GetRectOffset(index);
    // An index that names no offset, or a zero source, leaves the style unchanged. Otherwise the
    // values are copied, so the style keeps no link to the source and later changes there do not
    // reach it.
    if (offset != nullptr && source != 0)
        *offset = *reinterpret_cast<const RectOffset*>(source);
}

void GUIStyle_AssignStyleState(ScriptingObjectPtr self, std::int32_t index, std::intptr_t source)
{
    GUIStyleState* state = StyleOf(self).GetStyleState(index);
    // Same rule as for the offsets: the whole state is copied, colour and background reference
    // included, and the source record stays with its owner.
    if (state != nullptr && source != 0)
        *state = *reinterpret_cast<const GUIStyleState*>(source);
}

// Hands out the address of the style's own offset, not of a copy: writes through it change the
// style, and it must not be used after the style's record is gone. An index without an offset
// gives 0.
void GUIStyle_INTERNAL_CALL_GetRectOffsetPtr(ScriptingObjectPtr self, std::int32_t index, std::intptr_t* result)
{
    *result = reinterpret_cast<std::intptr_t>(StyleOf(self).GetRectOffset(index));
}

void GUIStyle_INTERNAL_CALL_GetStyleStatePtr(ScriptingObjectPtr self, std::int32_t index, std::intptr_t* result)
{
    *result = reinterpret_cast<std::intptr_t>(StyleOf(self).GetStyleState(index));
}

void GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints(std::intptr_t style, ScriptingObjectPtr content,
                                                              Vector2f* constraints, Vector2f* result)
{
    const GUIStyle& record = StylePointer(style);
    // A style fixed in both directions measures nothing.
    static const GUIContentData s_Unmeasured;
    // A fixed size of 0 means that direction is not fixed. At 120 by 30 the content is not
    // converted and the empty record is passed; at 120 by 0 the height depends on the content, so
    // it is converted. Null content is converted in either case, which keeps its warning.
    const bool measures = content == nullptr || record.m_FixedWidth == 0.0f || record.m_FixedHeight == 0.0f;
    *result = record.CalcSizeWithConstraints(Context(), measures ? ConvertGUIContent(content) : s_Unmeasured, *constraints);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(std::intptr_t style, Rectf* position, ScriptingObjectPtr content,
                                           std::int32_t controlId, std::int32_t on)
{
    const GUIStyle& record = StylePointer(style);
    record.DrawWithControlId(Context(), *position, ConvertGUIContent(content), controlId, on != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(std::intptr_t style, Rectf* position, ScriptingObjectPtr content,
                                                std::int32_t cursor, ColorRGBAf* color)
{
    const GUIStyle& record = StylePointer(style);
    record.DrawCursor(Context(), *position, ConvertGUIContent(content), cursor, *color);
}

void GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(std::intptr_t style, Rectf* position, ScriptingObjectPtr content,
                                                     std::int32_t controlId, std::int32_t on)
{
    const GUIStyle& record = StylePointer(style);
    // Differs from Internal_Draw2 only in the conversion: prefix labels have their own, and the
    // drawing call is the same.
    record.DrawWithControlId(Context(), *position, ConvertGUIContentForPrefixLabel(content), controlId, on != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(std::intptr_t style, Rectf* position,
                                                            ScriptingObjectPtr content, std::int32_t index,
                                                            Vector2f* result)
{
    const GUIStyle& record = StylePointer(style);
    *result = record.GetCursorPixelPosition(Context(), *position, ConvertGUIContent(content), index);
}

void GUIStyle_INTERNAL_get_Internal_clipOffset(ScriptingObjectPtr self, Vector2f* result)
{
    *result = StyleOf(self).m_ClipOffset;
}
void GUIStyle_INTERNAL_get_contentOffset(ScriptingObjectPtr self, Vector2f* result)
{
    *result = StyleOf(self).m_ContentOffset;
}
void GUIStyle_INTERNAL_set_Internal_clipOffset(ScriptingObjectPtr self, Vector2f* value)
{
    StyleOf(self).m_ClipOffset = *value;
}
void GUIStyle_INTERNAL_set_contentOffset(ScriptingObjectPtr self, Vector2f* value)
{
    StyleOf(self).m_ContentOffset = *value;
}

void GUIStyle_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // The source is resolved before anything is allocated, so a source without a record raises
    // with nothing to release and self untouched.
    const GUIStyle& source = StyleOf(other);
    // Allocated with plain new and not through NewRecord, so FreeRecord, which returns memory
    // under the GUI label, is not its counterpart.
    auto* copy = new GUIStyle();
    copy->CopyFrom(source);
    // Attached last, so the script object never points at a style that is only partly copied.
    SetCachedPtrOnScriptingObject(self, copy);
}

void GUIStyle_Internal_CalcMinMaxWidth(std::intptr_t style, ScriptingObjectPtr content, float* minimum, float* maximum)
{
    const GUIStyle& record = StylePointer(style);
    // Both results are written through the caller's pointers, which must therefore be valid;
    // nothing is returned.
    record.CalcMinMaxWidth(Context(), ConvertGUIContent(content), *minimum, *maximum);
}

void GUIStyle_Internal_CalcSize(std::intptr_t style, ScriptingObjectPtr content, Vector2f* result)
{
    const GUIStyle& record = StylePointer(style);
    *result = record.CalcSize(Context(), ConvertGUIContent(content));
}

void GUIStyle_Internal_Draw(ScriptingObjectPtr content, GUIDrawArguments* arguments)
{
    // The style's address travels inside the argument block, and goes through the same null test
    // as a style passed directly.
    const GUIStyle& record = StylePointer(arguments->style);
    // Hover, active, on and focus come from the caller as integers, nonzero meaning true.
    // Internal_Draw2 passes a control ID and the on flag instead.
    record.Draw(Context(), arguments->position, ConvertGUIContent(content), arguments->isHover != 0,
                arguments->isActive != 0, arguments->on != 0, arguments->hasKeyboardFocus != 0);
}

void GUIStyle_Internal_DrawWithTextSelection(ScriptingObjectPtr content, GUIDrawWithTextSelectionArguments* arguments)
{
    const GUIStyle& record = StylePointer(arguments->style);
    // A reference used as a short name; the block is not copied.
    const GUIDrawWithTextSelectionArguments& a = *arguments;
    record.DrawWithTextSelection(Context(), a.position, ConvertGUIContent(content), a.isHover != 0, a.isActive != 0,
                                 a.on != 0, a.hasKeyboardFocus != 0, a.drawSelectionAsComposition != 0,
                                 a.firstPosition, a.lastPosition, a.cursorColor, a.selectionColor);
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // A static of the style class, so it sets one default shared by all styles and not the font of
    // a particular one.
    GUIStyle::SetDefaultFont(ResolveScriptingArgument<TextRenderingPrivate::Font>(font));
}

void GUIStyle_SetFontInternal(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    // The font is remembered by instance ID, not by address, so the style holds no pointer that
    // could dangle when the font is destroyed. The getters turn the ID back into a script object
    // each time.
    StyleOf(self).m_Font = PPtr<Object>(GetInstanceIDFromScriptingWrapper(font));
}

ScriptingObjectPtr GUIStyle_GetFontInternal(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(StyleOf(self).m_Font.GetInstanceID());
}

ScriptingObjectPtr GUIStyle_GetFontInternalDuringLoadingThread(ScriptingObjectPtr self)
{
    // Goes through the lookup of already loaded objects instead of InstanceIDToScriptingObject,
    // for use while loading is under way.
    return LoadedWrapper(StyleOf(self).m_Font.GetInstanceID());
}

// ---- GUIStyleState

void GUIStyleState_Cleanup(ScriptingObjectPtr self) { FreeRecord<GUIStyleState>(self); }

void GUIStyleState_INTERNAL_set_textColor(ScriptingObjectPtr self, ColorRGBAf* color) { StateOf(self).m_TextColor = *color; }

// Pairs with GUIStyleState_Cleanup and, like Event_Init, replaces the cached pointer without
// releasing an earlier record.
void GUIStyleState_Init(ScriptingObjectPtr self) { SetCachedPtrOnScriptingObject(self, NewRecord<GUIStyleState>()); }

void GUIStyleState_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // Kept by instance ID, as a style's font is, so copying a state copies the reference and not
    // the texture.
    StateOf(self).m_Background = PPtr<Object>(GetInstanceIDFromScriptingWrapper(texture));
}

ScriptingObjectPtr GUIStyleState_GetBackgroundInternal(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(StateOf(self).m_Background.GetInstanceID());
}

ScriptingObjectPtr GUIStyleState_GetBackgroundInternalFromDeserialization(ScriptingObjectPtr self)
{
    return LoadedWrapper(StateOf(self).m_Background.GetInstanceID());
}

// ---- GUIUtility

std::int32_t GUIUtility_get_mouseUsed() { return Context().mouseUsed; }

std::int32_t GUIUtility_GetControlID(std::int32_t hint, std::int32_t focusType)
{
    return GetControlID(Context(), hint, focusType);
}

std::int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(std::int32_t hint, std::int32_t focusType, Rectf* rect)
{
    // The same request as GUIUtility_GetControlID, with the control's rectangle passed along as
    // well.
    return GetControlID(Context(), hint, focusType, *rect);
}

std::int32_t GUIUtility_Internal_GetGUIDepth() { return Context().onGUIDepth; }

// The hot control is kept in one global state shared by all displays, while the keyboard control
// below is read from the current display's context.
std::int32_t GUIUtility_Internal_GetHotControl() { return GetGlobalControlState().hotControl; }

std::int32_t GUIUtility_get_keyboardControl() { return Context().keyboardControl; }

float GUIUtility_Internal_GetPixelsPerPoint() { return Context().pixelsPerPoint; }

void GUIUtility_Internal_ExitGUI() {}

void GUIUtility_Internal_SetHotControl(std::int32_t value) { GetGlobalControlState().hotControl = value; }

void GUIUtility_set_mouseUsed(std::int32_t value) { Context().mouseUsed = value != 0 ? 1 : 0; }

// The skin type is ignored: every value gives the wrapper of the same default skin.
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(std::int32_t)
{
    return ScriptingWrapperOf(GetDefaultGUISkin());
}
