/*
 * Holds an editable string, its settings and two positions in it, the anchor and the focus of the
 * selection, and declares the operations that change and draw them. Key events enter through
 * ProcessEvent, which hands them to KeyPressed; the append, insert, delete and move methods work
 * on the same text and positions. The label, draw range and caret methods turn that state into
 * what is shown, with MarkGeometryAsDirty and Rebuild tying it to canvas updates. Short accessors
 * are inline and touch a single field or forward to another accessor, so they do no refresh of
 * their own.
 */
#pragma once
// The engine UI's editable text control ("OrvanEngine.UI.dll"): content
// types and their presets, character validation and the character limit,
// focus through the event system, text from the on-screen keyboard or, off
// platforms with one, from key events edited in place with the clipboard,
// caret and selection movement, the shown part of the text that keeps the
// caret in view, and one caret-and-selection mesh drawn on a hidden child's
// canvas renderer. Text from keyboards and the clipboard is outside input:
// every path validates and limits it. Main thread only.

#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/Text/TextGenerator.h"
#include "Scripts/EngineUI/UI/Selectable.h"
#include "Scripts/EngineUI/UI/Text.h"

#include <string>

namespace OrvanEngine::UI
{
    class InputField : public Selectable
    {
        ORVAN_SCRIPTING_CLASS(InputField)
    public:
        // The explicit numbers keep each value stable when entries are reordered. They do not line
        // up with the other enums, so never cast between them: ContentType::Alphanumeric is 4, but
        // 4 as a CharacterValidation is Name.
        enum class ContentType : std::int32_t
        {
            Standard = 0,
            Autocorrected = 1,
            IntegerNumber = 2,
            DecimalNumber = 3,
            Alphanumeric = 4,
            Name = 5,
            EmailAddress = 6,
            Password = 7,
            Pin = 8,
            Custom = 9,
        };
        // Shares some names with ContentType but not its numbers: Password is 2 here and 7 there.
        enum class InputType : std::int32_t
        {
            Standard = 0,
            AutoCorrect = 1,
            Password = 2,
        };
        enum class CharacterValidation : std::int32_t
        {
            None = 0,
            Integer = 1,
            Decimal = 2,
            Alphanumeric = 3,
            Name = 4,
            EmailAddress = 5,
        };
        // Two of the three values mean several lines, so a test against just one of them misses
        // the other; get_multiLine covers both.
        enum class LineType : std::int32_t
        {
            SingleLine = 0,
            MultiLineSubmit = 1,
            MultiLineNewline = 2,
        };
        // KeyPressed's answer to its caller: go on with the next event, or end the editing
        // session.
        enum class EditState : std::int32_t
        {
            Continue = 0,
            Finish = 1,
        };

        // Carries the same string argument as OnChangeEvent but is a separate type, so a reference
        // to one cannot be stored where the other is expected.
        class SubmitEvent final : public Events::OrvanEvent<Scripting::StringRef>
        {
            ORVAN_SCRIPTING_CLASS(SubmitEvent)
        public:
            static Scripting::Ref<SubmitEvent> New() { return NewOf<SubmitEvent>(s_ScriptingClass); }
        };
        class OnChangeEvent final : public Events::OrvanEvent<Scripting::StringRef>
        {
            ORVAN_SCRIPTING_CLASS(OnChangeEvent)
        public:
            static Scripting::Ref<OnChangeEvent> New() { return NewOf<OnChangeEvent>(s_ScriptingClass); }
        };
        // The arguments are the text, a position in it and the character being added. The result
        // is a character instead of a yes or no, so a handler can replace the input as well as let
        // it through.
        class OnValidateInput final : public Scripting::Delegate<char16_t(Scripting::StringRef, std::int32_t, char16_t)>
        {
            ORVAN_SCRIPTING_CLASS(OnValidateInput)
        };

        // The command that selects everything when sent as a validate or
        // execute command event.
        static constexpr const char* kSelectAllCommand = "SelectAll";
        // Begins with a space, so that a name joined in front stays separate: "Field" becomes
        // "Field Input Caret".
        static constexpr const char* kCaretSuffix = " Input Caret";

        void Construct();

        // ---- Content (text, presets, validation) ----
        Scripting::StringRef get_text() const { return m_Text; }
        void set_text(Scripting::StringRef value);
        Scripting::Ref<Text> get_textComponent() const { return m_TextComponent; }
        // Only the reference is changed here; no label update follows in this setter, so call
        // ForceLabelUpdate when the new component has to show the text at once.
        void set_textComponent(Scripting::Ref<Text> value) { SetPropertyUtility::SetClass(m_TextComponent, value); }
        Scripting::Ref<Graphic> get_placeholder() const { return m_Placeholder; }
        void set_placeholder(Scripting::Ref<Graphic> value) { SetPropertyUtility::SetClass(m_Placeholder, value); }
        ContentType get_contentType() const { return m_ContentType; }
        void set_contentType(ContentType value);
        LineType get_lineType() const { return m_LineType; }
        void set_lineType(LineType value);
        InputType get_inputType() const { return m_InputType; }
        void set_inputType(InputType value);
        TouchScreenKeyboardType get_keyboardType() const { return m_KeyboardType; }
        void set_keyboardType(TouchScreenKeyboardType value);
        CharacterValidation get_characterValidation() const { return m_CharacterValidation; }
        void set_characterValidation(CharacterValidation value);
        std::int32_t get_characterLimit() const { return m_CharacterLimit; }
        void set_characterLimit(std::int32_t value);
        // One UTF-16 unit, so a mask symbol must lie in the Basic Multilingual Plane: U+25CF fits,
        // while an emoji that needs a surrogate pair does not.
        char16_t get_asteriskChar() const { return m_AsteriskChar; }
        void set_asteriskChar(char16_t value);
        bool get_readOnly() const { return m_ReadOnly; }
        void set_readOnly(bool value) { m_ReadOnly = value; }
        bool get_shouldHideMobileInput() const;
        // Stores the wish as given. The getter is not a plain read of this field, so do not count
        // on reading back the value just set.
        void set_shouldHideMobileInput(bool value) { m_HideMobileInput = value; }
        float get_caretBlinkRate() const { return m_CaretBlinkRate; }
        void set_caretBlinkRate(float value);
        std::int32_t get_caretWidth() const { return m_CaretWidth; }
        void set_caretWidth(std::int32_t value);
        // Unlike get_selectionColor this is not an inline field read, and m_CustomCaretColor goes
        // with m_CaretColor. Take the colour from here instead of from the field.
        Color get_caretColor() const;
        void set_caretColor(Color value);
        bool get_customCaretColor() const { return m_CustomCaretColor; }
        void set_customCaretColor(bool value);
        Color get_selectionColor() const { return m_SelectionColor; }
        void set_selectionColor(Color value);
        Scripting::Ref<SubmitEvent> get_onEndEdit() const { return m_OnEndEdit; }
        void set_onEndEdit(Scripting::Ref<SubmitEvent> value) { SetPropertyUtility::SetClass(m_OnEndEdit, value); }
        Scripting::Ref<OnChangeEvent> get_onValueChanged() const { return m_OnValueChanged; }
        void set_onValueChanged(Scripting::Ref<OnChangeEvent> value) { SetPropertyUtility::SetClass(m_OnValueChanged, value); }
        Scripting::Ref<OnChangeEvent> get_onValueChange() const { return get_onValueChanged(); }
        // A second name for onValueChanged, not a second event: both pairs end at
        // m_OnValueChanged, so a replacement made through one name is seen through the other.
        void set_onValueChange(Scripting::Ref<OnChangeEvent> value) { set_onValueChanged(value); }
        Scripting::Ref<OnValidateInput> get_onValidateInput() const { return m_OnValidateInput; }
        void set_onValidateInput(Scripting::Ref<OnValidateInput> value) { SetPropertyUtility::SetClass(m_OnValidateInput, value); }
        // True for MultiLineSubmit and MultiLineNewline alike; code that cares what Enter does
        // must look at the line type itself.
        bool get_multiLine() const
        {
            return m_LineType == LineType::MultiLineSubmit || m_LineType == LineType::MultiLineNewline;
        }
        bool get_isFocused() const { return m_IsFocused; }
        bool get_wasCanceled() const { return m_WasCanceled; }

        void EnforceContentType();
        void SetToCustom();
        // The list names the content types that may stay. With {Standard, Autocorrected}, a field
        // set to Pin becomes Custom, while one set to Standard is left as it is.
        void SetToCustomIfContentTypeIsNot(std::initializer_list<ContentType> allowed);
        // Judges one UTF-16 unit at a time, so a character outside the Basic Multilingual Plane
        // arrives as two separate calls, one for each surrogate. Use the returned character, not
        // ch, since the two may differ.
        char16_t Validate(Scripting::StringRef text, std::int32_t pos, char16_t ch);
        void SendOnValueChanged();
        void SendOnSubmit();

        // ---- Focus, keyboard and editing ----
        static bool InPlaceEditing();
        // Off one platform selecting a field also starts editing it.
        static bool get_shouldActivateOnSelect();
        // This is the anchor end of the selection, in spite of its name; the end reported as
        // caretPosition is get_caretSelectPositionInternal.
        std::int32_t get_caretPositionInternal() const;
        void set_caretPositionInternal(std::int32_t value);
        std::int32_t get_caretSelectPositionInternal() const;
        void set_caretSelectPositionInternal(std::int32_t value);
        // Tests for inequality because the focus may lie on either side of the anchor: anchor 5
        // with focus 2 is as much a selection as anchor 2 with focus 5. Code that cuts out the
        // selected part must therefore order the two first.
        bool get_hasTextSelection() const { return get_caretPositionInternal() != get_caretSelectPositionInternal(); }
        // Reads the focus end, not get_caretPositionInternal. With the internal caret at 2 and the
        // select position at 7, this returns 7 and get_selectionAnchorPosition returns 2.
        std::int32_t get_caretPosition() const { return get_caretSelectPositionInternal(); }
        void set_caretPosition(std::int32_t value);
        std::int32_t get_selectionAnchorPosition() const { return get_caretPositionInternal(); }
        void set_selectionAnchorPosition(std::int32_t value);
        std::int32_t get_selectionFocusPosition() const { return get_caretSelectPositionInternal(); }
        void set_selectionFocusPosition(std::int32_t value);
        static Scripting::StringRef get_clipboard();
        static void set_clipboard(Scripting::StringRef value);

        void ActivateInputField();
        void DeactivateInputField();
        void OnSelect(Scripting::Ref<EventSystems::BaseEventData> eventData) override;
        void OnDeselect(Scripting::Ref<EventSystems::BaseEventData> eventData) override;
        virtual void OnPointerClick(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnSubmit(Scripting::Ref<EventSystems::BaseEventData> eventData);
        virtual void OnUpdateSelected(Scripting::Ref<EventSystems::BaseEventData> eventData);
        // Drops the EditState that KeyPressed returns, so a caller of this method cannot tell that
        // the event asked to finish editing. Call KeyPressed directly when that matters.
        void ProcessEvent(Scripting::Ref<Event> e) { KeyPressed(e); }
        void ApplyTransition(SelectionState state, bool instant) override;
        void LateUpdate();

        EditState KeyPressed(const Scripting::Ref<Event>& evt);
        // The two Append overloads are virtual separately. A derived class that overrides one
        // hides the other from calls made through the derived type, unless it adds a using
        // declaration.
        virtual void Append(Scripting::StringRef input);
        virtual void Append(char16_t input);
        void Insert(char16_t c);
        void Delete();
        void Backspace();
        void ForwardSpace();
        Scripting::StringRef GetSelectedString();
        void SelectAll();
        void MoveTextStart(bool shift);
        void MoveTextEnd(bool shift);
        void MoveLeft(bool shift, bool ctrl);
        void MoveRight(bool shift, bool ctrl);
        // Fixes goToFirstChar to true; use the two-argument form to choose otherwise.
        // MoveDown(shift) does the same with goToLastChar.
        void MoveUp(bool shift) { MoveUp(shift, true); }
        void MoveUp(bool shift, bool goToFirstChar);
        void MoveDown(bool shift) { MoveDown(shift, true); }
        void MoveDown(bool shift, bool goToLastChar);
        std::int32_t FindNextWordBegin();
        std::int32_t FindPrevWordBegin();
        std::int32_t LineUpCharacterPosition(std::int32_t originalPos, bool goToFirstChar);
        std::int32_t LineDownCharacterPosition(std::int32_t originalPos, bool goToLastChar);

        bool MayDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData);
        virtual void OnBeginDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnEndDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        void OnPointerDown(Scripting::Ref<EventSystems::PointerEventData> eventData) override;
        // Returns an enumerator that runs in steps as a coroutine, so state such as m_DragActive
        // can change between two steps and must be read again after each wait.
        Scripting::Enumerator MouseDragOutsideRect(Scripting::Ref<EventSystems::PointerEventData> eventData);
        std::int32_t GetCharacterIndexFromPosition(Vector2 pos);

        // ---- Label, caret and selection ----
        void OnEnable() override;
        void OnDisable() override;
        void MarkGeometryAsDirty();
        void Rebuild(CanvasUpdate update);
        // Neither this hook nor GraphicUpdateComplete has work to do; Rebuild is the one that
        // receives the update stage.
        void LayoutComplete() {}
        void GraphicUpdateComplete() {}
        // The qualified call is needed: a plain IsDestroyed() would find this same method and
        // recurse without end.
        bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }
        void UpdateLabel();
        void ForceLabelUpdate() { UpdateLabel(); }
        void SetCaretVisible();
        void SetCaretActive();
        Vector2 ScreenToLocal(Vector2 screen);
        void SetDrawRangeToContainCaretPosition(std::int32_t caretPos);
        Scripting::Enumerator CaretBlink();
        void UpdateGeometry();
        void AssignPositioningIfNeeded();
        void FillCaretMesh(Scripting::Ref<Mesh> mesh);
        void GenerateCaret(const Scripting::Ref<VertexHelper>& vbo, Vector2 offset);
        void GenerateHighlight(const Scripting::Ref<VertexHelper>& vbo, Vector2 offset);
        // This and the two line helpers below are static and work on the generator passed in, so
        // their answers hold only for the text that generator was last filled with. Refill it
        // after an edit before asking for lines.
        static std::int32_t DetermineCharacterLine(std::int32_t charPos, const Scripting::Ref<TextGenerator>& generator);
        static std::int32_t GetLineStartPosition(const Scripting::Ref<TextGenerator>& gen, std::int32_t line);
        static std::int32_t GetLineEndPosition(const Scripting::Ref<TextGenerator>& gen, std::int32_t line);
        Scripting::Ref<TextGenerator> get_cachedInputTextGenerator();

        // The data members are public, so a direct write compiles but skips whatever the matching
        // setter does, for example set_characterLimit or set_caretWidth. Prefer the setters
        // outside this class.
        Scripting::Ref<Text> m_TextComponent;
        Scripting::Ref<Graphic> m_Placeholder;
        ContentType m_ContentType;
        InputType m_InputType;
        char16_t m_AsteriskChar;
        TouchScreenKeyboardType m_KeyboardType;
        LineType m_LineType;
        Scripting::Bool m_HideMobileInput;
        CharacterValidation m_CharacterValidation;
        std::int32_t m_CharacterLimit;
        Scripting::Ref<SubmitEvent> m_OnEndEdit;
        Scripting::Ref<OnChangeEvent> m_OnValueChanged;
        Scripting::Ref<OnValidateInput> m_OnValidateInput;
        Color m_CaretColor;
        Scripting::Bool m_CustomCaretColor;
        Color m_SelectionColor;
        Scripting::StringRef m_Text;
        float m_CaretBlinkRate;
        std::int32_t m_CaretWidth;
        Scripting::Bool m_ReadOnly;

        Scripting::Ref<TouchScreenKeyboard> m_Keyboard;
        // Anchor and focus of the selection. Both index into the text, so a change that shortens
        // the text must bring both back within its new length.
        std::int32_t m_CaretPosition;
        std::int32_t m_CaretSelectPosition;
        Scripting::Ref<RectTransform> m_CaretRectTransform;
        Scripting::ArrayRef<UIVertex> m_CursorVertices;
        Scripting::Ref<TextGenerator> m_InputTextGenerator;
        Scripting::Ref<CanvasRenderer> m_CaretRenderer;
        Scripting::Bool m_UpdatingLabel;
        Scripting::Ref<Mesh> m_Mesh;
        Scripting::Bool m_IsFocused;
        Scripting::Bool m_ActivateNextUpdate;
        Scripting::Bool m_DragActive;
        Scripting::Bool m_DragOutOfBounds;
        Scripting::Bool m_CaretVisible;
        // Handle of the running CaretBlink coroutine, kept so that it can be stopped and not
        // started twice; m_DragCoroutine does the same for MouseDragOutsideRect.
        Scripting::Ref<Coroutine> m_BlinkCoroutine;
        float m_BlinkStartTime;
        // Start and end of the shown part of the text. They form a pair, so move them together, as
        // SetDrawRangeToContainCaretPosition does for a given caret position.
        std::int32_t m_DrawStart;
        std::int32_t m_DrawEnd;
        Scripting::Ref<Coroutine> m_DragCoroutine;
        Scripting::StringRef m_OriginalText;
        Scripting::Bool m_WasCanceled;
        Scripting::Bool m_FocusTransitionDone;
        Scripting::Ref<Event> m_ProcessingEvent;
        // A delegate object held in a field, so the same instance is at hand for both adding and
        // removing the callback. m_UpdateLabel below is likewise a delegate, not to be confused
        // with the flag m_UpdatingLabel.
        Scripting::Ref<OrvanAction<>> m_MarkGeometryDirty;
        Scripting::Ref<OrvanAction<>> m_UpdateLabel;

        // One array shared by all input fields, not one for each.
        inline static Scripting::ArrayRef<char16_t> s_WordSeparators;
        // Leaves the shared array null, so code that uses the separators must be ready to create
        // them again.
        static void ResetStatics() { s_WordSeparators = nullptr; }

    private:
        void ActivateInputFieldInternal();
        // The end of the text is a valid caret place: a string of 3 units has four of them, 0 to
        // 3. A position equal to the length is therefore fine for a caret but not for reading a
        // character.
        static std::int32_t ClampPos(std::int32_t pos, std::int32_t length);
        std::int32_t TextLength() const;
        // The view owns nothing, so the characters behind text must stay alive and unmoved until
        // the call returns; the same holds for ValidateUnits.
        char16_t ValidateWith(std::u16string_view text, std::int32_t pos, char16_t ch);
        char16_t ValidateUnits(std::u16string_view text, std::int32_t pos, char16_t ch);
        bool HasValidator() const;
        void KeyboardFrame();
        // The line is not limited to the lines that exist, since the point may lie above or below
        // the text. Check the range before using the result as a line index.
        std::int32_t GetUnclampedCharacterLineFromPosition(Vector2 pos, const Scripting::Ref<TextGenerator>& generator);
        void CreateCaretVertices();
    };

    // A free function, not a member: it takes the image the input field's scripting classes are
    // registered with, and must run before any of those classes is used from it.
    void RegisterInputFieldClasses(ScriptingImagePtr image);
}
