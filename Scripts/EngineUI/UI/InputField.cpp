/*
 * Lets the user edit one string, m_Text, shown through a separate text component with a caret or
 * selection mesh drawn beside it. Activation is only requested by clicks, selection and submit;
 * LateUpdate carries it out. Editing then arrives either as key events through OnUpdateSelected
 * and KeyPressed or, where a screen keyboard exists, by polling it in KeyboardFrame. Edits change
 * m_Text and the two caret positions, UpdateLabel picks the part that fits, from m_DrawStart to
 * m_DrawEnd, and UpdateGeometry builds the mesh. Deactivation restores cancelled text and reports
 * the end of the edit.
 */
#include "Scripts/EngineUI/UI/InputField.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Display.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/UI/CanvasUpdateRegistry.h"
#include "Scripts/EngineUI/UI/LayoutElements.h"
#include "Scripts/EngineUI/UI/VertexHelper.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <clocale>
#include <cmath>
#include <cwctype>
#include <locale.h>

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }

        // The view borrows the string's own characters, so it must not outlive the string. Methods
        // that change m_Text copy the units into a u16string first. Null reads as empty.
        std::u16string_view Units(const Scripting::StringRef& text)
        {
            if (text == nullptr)
                return {};
            return std::u16string_view(text->GetChars(), std::size_t(text->GetLength()));
        }
        bool IsEmpty(const Scripting::StringRef& text) { return text == nullptr || text->GetLength() == 0; }
        // Null and empty count as the same text here; a caller to whom the difference matters has
        // to test for null itself.
        bool SameText(const Scripting::StringRef& a, const Scripting::StringRef& b) { return Units(a) == Units(b); }

        // Letters and case by Unicode's categories, as the culture-aware
        // character tests of scripts see them.
        locale_t UnicodeLocale()
        {
            // Created once on first use and kept for the life of the process. Naming the locale
            // makes the result independent of the one the process runs under. newlocale returns 0
            // on failure, and the tests below then fall back to ASCII.
            static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
            return locale;
        }
        bool IsLetter(char16_t c)
        {
            // Half of a surrogate pair is no character of its own. Name validation therefore
            // refuses letters outside the 16-bit range, which arrive here as two halves.
            if (c >= 0xD800 && c <= 0xDFFF)
                return false;
            const locale_t locale = UnicodeLocale();
            return locale != locale_t(0) ? iswalpha_l(wint_t(c), locale) != 0
                                         : ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
        }
        bool IsLower(char16_t c)
        {
            const locale_t locale = UnicodeLocale();
            return locale != locale_t(0) ? iswlower_l(wint_t(c), locale) != 0 : (c >= u'a' && c <= u'z');
        }
        bool IsUpper(char16_t c)
        {
            const locale_t locale = UnicodeLocale();
            return locale != locale_t(0) ? iswupper_l(wint_t(c), locale) != 0 : (c >= u'A' && c <= u'Z');
        }
        char16_t ToUpper(char16_t c)
        {
            const locale_t locale = UnicodeLocale();
            const wint_t upper = locale != locale_t(0) ? towupper_l(wint_t(c), locale) : wint_t(c >= u'a' && c <= u'z' ? c - 32 : c);
            // An upper-case form that does not fit one 16-bit unit would be cut to another
            // character, so the input is kept unchanged instead.
            return upper <= 0xFFFF ? char16_t(upper) : c;
        }
        char16_t ToLower(char16_t c)
        {
            const locale_t locale = UnicodeLocale();
            const wint_t lower = locale != locale_t(0) ? towlower_l(wint_t(c), locale) : wint_t(c >= u'A' && c <= u'Z' ? c + 32 : c);
            return lower <= 0xFFFF ? char16_t(lower) : c;
        }
        bool IsAsciiLetterOrDigit(char16_t c)
        {
            return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        }

        // Further characters an e-mail address may hold.
        constexpr std::u16string_view kEmailSpecialCharacters = u"!#$%&'*+-/=?^_`{|}~";

        // A copy of the text an input method is still composing, empty when there is none. It is
        // not part of m_Text, which is why the caret getters and UpdateLabel add it in.
        std::u16string CompositionString()
        {
            const Scripting::StringRef composition = Input::get_compositionString();
            return std::u16string(Units(composition));
        }

        bool IsModifier(EventModifiers modifiers, EventModifiers bit)
        {
            return (std::int32_t(modifiers) & std::int32_t(bit)) != 0;
        }
    }

    // ---- Construction ----

    void InputField::Construct()
    {
        m_ContentType = ContentType::Standard;
        m_InputType = InputType::Standard;
        m_AsteriskChar = u'*';
        m_KeyboardType = TouchScreenKeyboardType(0);
        m_LineType = LineType::SingleLine;
        m_CharacterValidation = CharacterValidation::None;
        m_CharacterLimit = 0;
        m_OnEndEdit = SubmitEvent::New();
        m_OnValueChanged = OnChangeEvent::New();
        // Used only once m_CustomCaretColor is set; until then the caret takes the text
        // component's colour.
        m_CaretColor = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
        m_SelectionColor = Color(168.0f / 255.0f, 206.0f / 255.0f, 255.0f / 255.0f, 192.0f / 255.0f);
        m_Text = Scripting::NewString("");
        // Blinks per second: CaretBlink turns it into a period of 1 / 0.85, about 1.18 seconds.
        m_CaretBlinkRate = 0.85f;
        m_CaretWidth = 1;
        m_OriginalText = Scripting::NewString("");
        // One event object for the field's lifetime, which OnUpdateSelected has refilled for each
        // event it pops.
        m_ProcessingEvent = Event::New(0);
        // The separators are shared by all fields and built by the first one constructed.
        // FindNextWordBegin and FindPrevWordBegin read them.
        if (s_WordSeparators.IsNull())
        {
            static constexpr char16_t kSeparators[] = {u' ', u'.', u',', u'\t', u'\r', u'\n'};
            s_WordSeparators = Scripting::ArrayRef<char16_t>::New(6);
            for (std::int32_t i = 0; i < 6; ++i)
                s_WordSeparators[i] = kSeparators[i];
        }
        Selectable::Construct();
    }

    // ---- Properties ----

    void InputField::set_contentType(ContentType value)
    {
        // A content type is a preset over the other settings, so a real change rewrites them.
        if (SetPropertyUtility::SetStruct(m_ContentType, value))
            EnforceContentType();
    }

    void InputField::set_lineType(LineType value)
    {
        // Standard and Autocorrected leave the line type open, so they survive the change. The
        // other presets fix a single line; a different line type no longer fits them, and the
        // field becomes Custom.
        if (SetPropertyUtility::SetStruct(m_LineType, value))
            SetToCustomIfContentTypeIsNot({ContentType::Standard, ContentType::Autocorrected});
    }

    void InputField::set_inputType(InputType value)
    {
        // SetToCustom goes through set_contentType, but the Custom preset touches nothing, so the
        // value stored here is kept.
        if (SetPropertyUtility::SetStruct(m_InputType, value))
            SetToCustom();
    }

    void InputField::set_keyboardType(TouchScreenKeyboardType value)
    {
        if (SetPropertyUtility::SetStruct(m_KeyboardType, value))
            SetToCustom();
    }

    void InputField::set_characterValidation(CharacterValidation value)
    {
        if (SetPropertyUtility::SetStruct(m_CharacterValidation, value))
            SetToCustom();
    }

    void InputField::set_characterLimit(std::int32_t value)
    {
        // Negative limits become 0, which means no limit. Text that is already longer stays; the
        // limit applies to later edits.
        if (SetPropertyUtility::SetStruct(m_CharacterLimit, value < 0 ? 0 : value))
            UpdateLabel();
    }

    void InputField::set_asteriskChar(char16_t value)
    {
        if (SetPropertyUtility::SetStruct(m_AsteriskChar, value))
            UpdateLabel();
    }

    // On the four listed platforms the stored choice decides, elsewhere the answer is true. It
    // also governs drawing: UpdateGeometry makes no caret or highlight while this is false.
    bool InputField::get_shouldHideMobileInput() const
    {
        switch (Application::get_platform())
        {
        case 8:
        case 11:
        case 23:
        case 31:
            return m_HideMobileInput;
        default:
            return true;
        }
    }

    void InputField::set_caretBlinkRate(float value)
    {
        // A running CaretBlink reads the rate each frame and needs no restart. The call matters
        // when the rate leaves 0, where no blink is running, and when it becomes 0, where the
        // caret has to be left visible.
        if (SetPropertyUtility::SetStruct(m_CaretBlinkRate, value) && m_IsFocused)
            SetCaretActive();
    }

    void InputField::set_caretWidth(std::int32_t value)
    {
        if (SetPropertyUtility::SetStruct(m_CaretWidth, value))
            MarkGeometryAsDirty();
    }

    Color InputField::get_caretColor() const
    {
        // Without a custom colour this reads the text component, which then has to be assigned.
        return m_CustomCaretColor ? m_CaretColor : m_TextComponent->get_color();
    }

    void InputField::set_caretColor(Color value)
    {
        if (SetPropertyUtility::SetColor(m_CaretColor, value))
            MarkGeometryAsDirty();
    }

    void InputField::set_customCaretColor(bool value)
    {
        if (bool(m_CustomCaretColor) == value)
            return;
        m_CustomCaretColor = value;
        MarkGeometryAsDirty();
    }

    void InputField::set_selectionColor(Color value)
    {
        if (SetPropertyUtility::SetColor(m_SelectionColor, value))
            MarkGeometryAsDirty();
    }

    // ---- Content types and validation ----

    void InputField::EnforceContentType()
    {
        // Writes the fields directly. Going through the setters would call SetToCustom and undo
        // the content type that is just being applied. A null line leaves the current line type
        // alone.
        const auto preset = [this](LineType* line, InputType input, std::int32_t keyboard, CharacterValidation validation) {
            if (line != nullptr)
                m_LineType = *line;
            m_InputType = input;
            m_KeyboardType = TouchScreenKeyboardType(keyboard);
            m_CharacterValidation = validation;
        };
        LineType single = LineType::SingleLine;
        switch (m_ContentType)
        {
        case ContentType::Standard:
            preset(nullptr, InputType::Standard, 0, CharacterValidation::None);
            break;
        case ContentType::Autocorrected:
            preset(nullptr, InputType::AutoCorrect, 0, CharacterValidation::None);
            break;
        case ContentType::IntegerNumber:
            preset(&single, InputType::Standard, 4, CharacterValidation::Integer);
            break;
        case ContentType::DecimalNumber:
            preset(&single, InputType::Standard, 2, CharacterValidation::Decimal);
            break;
        case ContentType::Alphanumeric:
            preset(&single, InputType::Standard, 1, CharacterValidation::Alphanumeric);
            break;
        case ContentType::Name:
            preset(&single, InputType::Standard, 0, CharacterValidation::Name);
            break;
        case ContentType::EmailAddress:
            preset(&single, InputType::Standard, 7, CharacterValidation::EmailAddress);
            break;
        case ContentType::Password:
            preset(&single, InputType::Password, 0, CharacterValidation::None);
            break;
        case ContentType::Pin:
            preset(&single, InputType::Password, 4, CharacterValidation::Integer);
            break;
        // Custom has no preset: whatever the settings are, they stay.
        default:
            break;
        }
    }

    void InputField::SetToCustom()
    {
        if (m_ContentType != ContentType::Custom)
            set_contentType(ContentType::Custom);
    }

    void InputField::SetToCustomIfContentTypeIsNot(std::initializer_list<ContentType> allowed)
    {
        // Nothing is left to do for a field that is Custom already.
        if (m_ContentType == ContentType::Custom)
            return;
        for (ContentType type : allowed)
        {
            if (m_ContentType == type)
                return;
        }
        SetToCustom();
    }

    char16_t InputField::Validate(Scripting::StringRef text, std::int32_t pos, char16_t ch)
    {
        // Takes the text as a script string; the editing code calls ValidateUnits directly and
        // saves building one.
        return ValidateUnits(Units(text), pos, ch);
    }

    // Decides on one character meant for position pos in units. The result is the character to
    // insert, perhaps in another case, or 0 to refuse it. A disabled component lets everything
    // through.
    char16_t InputField::ValidateUnits(std::u16string_view units, std::int32_t pos, char16_t ch)
    {
        if (m_CharacterValidation == CharacterValidation::None || !get_enabled())
            return ch;
        const std::int32_t length = std::int32_t(units.size());
        // Clamps to the last index, so at() needs a text that is not empty; its callers test the
        // length first.
        const auto at = [&](std::int32_t index) { return units[std::size_t(Mathf::Clamp(index, 0, length - 1))]; };
        switch (m_CharacterValidation)
        {
        case CharacterValidation::Integer:
        case CharacterValidation::Decimal:
        {
            // Nothing may go in front of a leading minus: with "-5", a 3 typed at position 0 is
            // refused.
            if (pos == 0 && length > 0 && units[0] == u'-')
                return 0;
            if (ch >= u'0' && ch <= u'9')
                return ch;
            if (ch == u'-')
                return pos == 0 || get_caretPositionInternal() == 0 || get_caretSelectPositionInternal() == 0 ? ch : 0;
            if (ch == u'.' && m_CharacterValidation == CharacterValidation::Decimal)
                return units.find(u'.') == std::u16string_view::npos ? ch : 0;
            return 0;
        }
        case CharacterValidation::Alphanumeric:
            return IsAsciiLetterOrDigit(ch) ? ch : 0;
        case CharacterValidation::Name:
        {
            // When appending, pos is one past the last index and is pulled back: for "Jo" and pos
            // 2 both values are 'o'. An empty text counts as following a space, so its first
            // letter becomes a capital and a leading space is refused.
            const char16_t before = length > 0 ? at(pos) : u' ';
            const char16_t after = length > 0 ? at(pos + 1) : u'\n';
            if (IsLetter(ch))
            {
                // A lower-case letter after a space starts a word and is raised. After an
                // apostrophe it is left as typed.
                if (IsLower(ch) && before == u' ')
                    return ToUpper(ch);
                // A capital inside a word is lowered, so D after "Mac" becomes d. After an
                // apostrophe it stays, which lets "O'B" through.
                if (IsUpper(ch) && before != u' ' && before != u'\'')
                    return ToLower(ch);
                return ch;
            }
            if (ch == u' ')
                return before != u' ' && before != u'\'' && after != u' ' && after != u'\'' ? ch : 0;
            // One apostrophe in the whole text, and not right after a space.
            if (ch == u'\'')
                return before != u' ' && before != u'\'' && after != u'\'' && units.find(u'\'') == std::u16string_view::npos
                           ? ch
                           : 0;
            return 0;
        }
        case CharacterValidation::EmailAddress:
        {
            if (IsAsciiLetterOrDigit(ch))
                return ch;
            // A second @ falls through the tests below and ends at the refusal.
            if (ch == u'@' && units.find(u'@') == std::u16string_view::npos)
                return ch;
            if (kEmailSpecialCharacters.find(ch) != std::u16string_view::npos)
                return ch;
            if (ch == u'.')
            {
                // Keeps dots from standing in a row: appending one to "a." looks at index 1, finds
                // the dot and refuses.
                const bool dotHere = length > 0 && at(pos) == u'.';
                const bool dotNext = length > 0 && at(pos + 1) == u'.';
                return dotHere || dotNext ? 0 : ch;
            }
            return 0;
        }
        default:
            return 0;
        }
    }

    bool InputField::HasValidator() const
    {
        // A script's delegate or a built-in rule. set_text and KeyboardFrame use this to decide
        // whether characters must be examined one by one.
        return m_OnValidateInput != nullptr || m_CharacterValidation != CharacterValidation::None;
    }

    // The delegate replaces the built-in rule and is not combined with it. As in ValidateUnits, 0
    // means the character is dropped.
    char16_t InputField::ValidateWith(std::u16string_view text, std::int32_t pos, char16_t ch)
    {
        // Only a script's validator needs the text as a string of its own.
        if (m_OnValidateInput != nullptr)
            return m_OnValidateInput->Invoke(Scripting::NewString(text), pos, ch);
        if (m_CharacterValidation != CharacterValidation::None)
            return ValidateUnits(text, pos, ch);
        return ch;
    }

    void InputField::SendOnValueChanged()
    {
        if (m_OnValueChanged != nullptr)
            m_OnValueChanged->Invoke(m_Text);
    }

    void InputField::SendOnSubmit()
    {
        if (m_OnEndEdit != nullptr)
            m_OnEndEdit->Invoke(m_Text);
    }

    std::int32_t InputField::TextLength() const { return m_Text == nullptr ? 0 : m_Text->GetLength(); }

    void InputField::set_text(Scripting::StringRef value)
    {
        // SameText treats null as empty, hence the extra tests: a null on either side goes on, so
        // that m_Text ends up as a real string.
        if (SameText(value, m_Text) && value != nullptr && m_Text != nullptr)
            return;
        std::u16string incoming(Units(value));
        if (m_LineType == LineType::SingleLine)
            std::erase_if(incoming, [](char16_t c) { return c == u'\n' || c == u'\t'; });
        if (HasValidator())
        {
            // While validators run, m_Text is empty; what has been accepted so far is handed to
            // them as built.
            m_Text = Scripting::NewString("");
            // Puts both carets away from 0 before validating. The minus rule accepts a minus
            // whenever a caret is at 0, so with carets left there "1-2" would keep its minus; at 3
            // it becomes "12".
            m_CaretPosition = m_CaretSelectPosition = std::int32_t(incoming.size());
            // The limit counts characters examined and not those accepted: with limit 3 and
            // integer validation, "a1b2" is read as far as b and gives "1".
            const std::size_t examined =
                m_CharacterLimit > 0 ? std::min(incoming.size(), std::size_t(m_CharacterLimit)) : incoming.size();
            std::u16string built;
            for (std::size_t i = 0; i < examined; ++i)
            {
                const char16_t c = ValidateWith(built, std::int32_t(built.size()), incoming[i]);
                if (c != 0)
                    built.push_back(c);
            }
            m_Text = Scripting::NewString(built);
        }
        else
        {
            if (m_CharacterLimit > 0 && incoming.size() > std::size_t(m_CharacterLimit))
                incoming.resize(std::size_t(m_CharacterLimit));
            m_Text = Scripting::NewString(incoming);
        }
        // Keeps an open screen keyboard in step; otherwise the next KeyboardFrame would see a
        // difference and put the keyboard's text back.
        if (m_Keyboard != nullptr)
            m_Keyboard->set_text(m_Text);
        // The new text may be shorter than the old one. A caret past its end pulls both ends
        // there, so no selection is left; otherwise only the far end is brought in.
        const std::int32_t length = TextLength();
        if (m_CaretPosition > length)
            m_CaretPosition = m_CaretSelectPosition = length;
        else if (m_CaretSelectPosition > length)
            m_CaretSelectPosition = length;
        // Listeners run before the label is rebuilt. One that sets the text again nests a whole
        // set_text here, which ends once the text no longer changes.
        SendOnValueChanged();
        UpdateLabel();
    }

    // ---- Positions ----

    bool InputField::InPlaceEditing() { return !TouchScreenKeyboard::get_isSupported(); }
    // Where this is false, OnSelect does not start editing. OnPointerClick and OnSubmit do not ask
    // and still do.
    bool InputField::get_shouldActivateOnSelect() { return Application::get_platform() != 31; }

    std::int32_t InputField::ClampPos(std::int32_t pos, std::int32_t length)
    {
        // Positions lie between characters, so length itself is valid: "abc" has the four
        // positions 0 to 3.
        return pos < 0 ? 0 : (pos > length ? length : pos);
    }

    std::int32_t InputField::get_caretPositionInternal() const
    {
        // The composition is shown at the caret, so the visible caret comes after it: stored 3
        // with two composed units reads as 5.
        return m_CaretPosition + std::int32_t(CompositionString().size());
    }

    void InputField::set_caretPositionInternal(std::int32_t value)
    {
        // Clamps against m_Text without the composition, so reading a position and writing it back
        // is not neutral while something is being composed. m_Text has to be updated before a
        // caret is set, or the old length limits it.
        m_CaretPosition = ClampPos(value, TextLength());
    }

    std::int32_t InputField::get_caretSelectPositionInternal() const
    {
        return m_CaretSelectPosition + std::int32_t(CompositionString().size());
    }

    void InputField::set_caretSelectPositionInternal(std::int32_t value)
    {
        m_CaretSelectPosition = ClampPos(value, TextLength());
    }

    void InputField::set_caretPosition(std::int32_t value)
    {
        set_selectionAnchorPosition(value);
        set_selectionFocusPosition(value);
    }

    void InputField::set_selectionAnchorPosition(std::int32_t value)
    {
        // Scripts cannot move the carets during a composition; the stored caret is where the
        // composed text is displayed.
        if (!CompositionString().empty())
            return;
        set_caretPositionInternal(value);
    }

    void InputField::set_selectionFocusPosition(std::int32_t value)
    {
        if (!CompositionString().empty())
            return;
        set_caretSelectPositionInternal(value);
    }

    Scripting::StringRef InputField::get_clipboard() { return GUIUtility::get_systemCopyBuffer(); }
    void InputField::set_clipboard(Scripting::StringRef value) { GUIUtility::set_systemCopyBuffer(value); }

    // ---- Focus ----

    void InputField::ActivateInputField()
    {
        // Without a font nothing could be laid out, and an inactive or disabled field takes no
        // input; the request is then dropped.
        if (m_TextComponent == nullptr || m_TextComponent->get_font() == nullptr || !IsActive() || !IsInteractable())
            return;
        // The field still has focus but its keyboard was closed. It is opened again here, because
        // LateUpdate merely clears the request for a focused field.
        if (m_IsFocused && m_Keyboard != nullptr && !m_Keyboard->get_active())
        {
            m_Keyboard->set_active(true);
            m_Keyboard->set_text(m_Text);
        }
        // Only a request: LateUpdate does the focusing, after this frame's pointer and selection
        // events have been handled.
        m_ActivateNextUpdate = true;
    }

    void InputField::ActivateInputFieldInternal()
    {
        const Scripting::Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
        // Without an event system no key events would reach the field, so it does not take focus.
        if (!Alive(system.Get()))
            return;
        // Selecting may bring OnSelect back here and set the activation request again; LateUpdate
        // clears it after this method returns.
        if (!OrvanEngine::Object::CompareEngineObjects(system->get_currentSelectedGameObject().Get(), get_gameObject().Get()))
            system->SetSelectedGameObject(get_gameObject());
        if (TouchScreenKeyboard::get_isSupported())
        {
            if (Input::get_touchSupported())
                TouchScreenKeyboard::set_hideInput(get_shouldHideMobileInput());
            // A password field passes false where the other call passes on the AutoCorrect
            // setting, so its text is not offered for correction.
            m_Keyboard = m_InputType == InputType::Password
                             ? TouchScreenKeyboard::Open(m_Text, m_KeyboardType, false, get_multiLine(), true)
                             : TouchScreenKeyboard::Open(m_Text, m_KeyboardType, m_InputType == InputType::AutoCorrect,
                                                         get_multiLine());
            MoveTextEnd(false);
        }
        else
        {
            // Mode 1 lasts for the edit and DeactivateInputField puts mode 0 back. Everything is
            // then selected, so the first key typed replaces the old text.
            Input::set_imeCompositionMode(IMECompositionMode(1));
            SelectAll();
        }
        // Has to be set before SetCaretVisible, which does nothing for an unfocused field.
        m_IsFocused = true;
        // Kept for a cancelled edit, when DeactivateInputField puts this text back.
        m_OriginalText = m_Text;
        m_WasCanceled = false;
        SetCaretVisible();
        UpdateLabel();
    }

    void InputField::OnSelect(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        Selectable::OnSelect(eventData);
        if (get_shouldActivateOnSelect())
            ActivateInputField();
    }

    void InputField::OnPointerClick(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (eventData->button != EventSystems::PointerEventData::InputButton::Left)
            return;
        ActivateInputField();
    }

    void InputField::OnSubmit(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        (void)eventData;
        if (!IsActive() || !IsInteractable())
            return;
        // Sets the request directly; a focused field ignores submit.
        if (!m_IsFocused)
            m_ActivateNextUpdate = true;
    }

    void InputField::DeactivateInputField()
    {
        // Makes repeated calls harmless. Several paths lead here for one and the same end of an
        // edit, and only the first reports it.
        if (!m_IsFocused)
            return;
        m_FocusTransitionDone = false;
        // Cleared before any listener runs, so a listener that deactivates the field again returns
        // at the test above.
        m_IsFocused = false;
        if (m_Placeholder != nullptr)
            m_Placeholder->set_enabled(IsEmpty(m_Text));
        // A field without a text component, or one that is not interactable, gives up focus
        // without restoring text or reporting the end of the edit.
        if (m_TextComponent != nullptr && IsInteractable())
        {
            // Comes before the event, so listeners receive the restored text. It also comes before
            // the keyboard is dropped, because set_text writes to it.
            if (m_WasCanceled)
                set_text(m_OriginalText);
            if (m_Keyboard != nullptr)
            {
                m_Keyboard->set_active(false);
                // MayDrag tests for null, so dragging and clicking work again from here on.
                m_Keyboard = nullptr;
            }
            m_CaretPosition = m_CaretSelectPosition = 0;
            SendOnSubmit();
            Input::set_imeCompositionMode(IMECompositionMode(0));
        }
        MarkGeometryAsDirty();
    }

    void InputField::OnDeselect(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        DeactivateInputField();
        Selectable::OnDeselect(eventData);
    }

    void InputField::ApplyTransition(SelectionState state, bool instant)
    {
        // Once pressed has been shown, the field keeps the highlighted look whatever state is
        // asked for, until DeactivateInputField clears the flag. It thus stays marked while it is
        // edited.
        if (m_FocusTransitionDone)
            state = SelectionState::Highlighted;
        else if (state == SelectionState::Pressed)
            m_FocusTransitionDone = true;
        Selectable::ApplyTransition(state, instant);
    }

    // ---- The frame ----

    void InputField::LateUpdate()
    {
        if (m_ActivateNextUpdate)
        {
            if (!m_IsFocused)
            {
                // The request is cleared after the call, which may have raised it again. Returning
                // leaves the first look at the keyboard to the next frame.
                ActivateInputFieldInternal();
                m_ActivateNextUpdate = false;
                return;
            }
            m_ActivateNextUpdate = false;
        }
        // With a physical keyboard the work of the frame is done by OnUpdateSelected.
        if (InPlaceEditing() || !m_IsFocused)
            return;
        AssignPositioningIfNeeded();
        KeyboardFrame();
    }

    void InputField::KeyboardFrame()
    {
        // Focus without a keyboard cannot go on, so the edit ends.
        if (m_Keyboard == nullptr)
        {
            OnDeselect(nullptr);
            return;
        }
        if (!m_Keyboard->get_active())
        {
            // The keyboard was closed from outside. Its last text is taken over through set_text,
            // with validation and limit, unless the field is read-only.
            if (!m_ReadOnly)
                set_text(m_Keyboard->get_text());
            // Must be set before OnDeselect, whose deactivation reads it to decide whether the
            // original text comes back.
            if (m_Keyboard->get_wasCanceled())
                m_WasCanceled = true;
            OnDeselect(nullptr);
            return;
        }
        const Scripting::StringRef keyboardText = m_Keyboard->get_text();
        if (!SameText(keyboardText, m_Text))
        {
            // A read-only field overrules the keyboard: what was typed is replaced by the field's
            // own text.
            if (m_ReadOnly)
                m_Keyboard->set_text(m_Text);
            else
            {
                // The keyboard's text is outside input: each character goes
                // through the validator and the limit, as typing does.
                std::u16string built;
                for (char16_t c : Units(keyboardText))
                {
                    // Both codes stand for a line break from here on, so the validator and the
                    // submit test see one form of it.
                    if (c == u'\r' || c == 3)
                        c = u'\n';
                    if (HasValidator())
                        c = ValidateWith(built, std::int32_t(built.size()), c);
                    // In this mode a line break submits. The text before it is kept, the rest of
                    // the keyboard's text is dropped, and the deactivation reports the end of the
                    // edit.
                    if (c == u'\n' && m_LineType == LineType::MultiLineSubmit)
                    {
                        m_Text = Scripting::NewString(built);
                        m_Keyboard->set_text(m_Text);
                        OnDeselect(nullptr);
                        return;
                    }
                    if (c != 0)
                        built.push_back(c);
                }
                // Cuts after validation, so here the limit counts accepted characters, unlike in
                // set_text.
                if (m_CharacterLimit > 0 && built.size() > std::size_t(m_CharacterLimit))
                    built.resize(std::size_t(m_CharacterLimit));
                m_Text = Scripting::NewString(built);
                m_CaretPosition = m_CaretSelectPosition = TextLength();
                // Writes back only when validation or the limit changed something. Keyboard and
                // field then agree, and the next frame finds no difference.
                if (!SameText(m_Keyboard->get_text(), m_Text))
                    m_Keyboard->set_text(m_Text);
                SendOnValueChanged();
                UpdateLabel();
            }
        }
        // Checked last, so text that changed in the same frame as the closing key is taken over
        // first.
        if (m_Keyboard->get_done())
        {
            if (m_Keyboard->get_wasCanceled())
                m_WasCanceled = true;
            OnDeselect(nullptr);
        }
    }

    void InputField::OnUpdateSelected(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        if (!m_IsFocused)
            return;
        bool consumedEvent = false;
        // Empties the queue in one frame, so fast typing is not spread over several.
        while (Event::PopEvent(m_ProcessingEvent))
        {
            if (m_ProcessingEvent->get_rawType() == EventType::KeyDown)
            {
                consumedEvent = true;
                if (KeyPressed(m_ProcessingEvent) == EditState::Finish)
                {
                    // Leaves the remaining events in the queue, as they no longer belong to this
                    // edit.
                    DeactivateInputField();
                    UpdateLabel();
                    eventData->Use();
                    return;
                }
            }
            const EventType type = m_ProcessingEvent->get_type();
            // Select-all can also arrive as a command and not as a key; the validating and the
            // executing form are treated alike.
            if ((type == EventType::ValidateCommand || type == EventType::ExecuteCommand) &&
                Units(m_ProcessingEvent->get_commandName()) == u"SelectAll")
            {
                SelectAll();
                consumedEvent = true;
            }
        }
        // One label update for all the keys of the frame. Insert, MoveLeft and MoveRight rely on
        // it and do not refresh the label themselves.
        if (consumedEvent)
            UpdateLabel();
        eventData->Use();
    }

    // ---- Keys ----

    InputField::EditState InputField::KeyPressed(const Scripting::Ref<Event>& evt)
    {
        const EventModifiers modifiers = evt->get_modifiers();
        const std::int32_t platform = Application::get_platform();
        const bool isMac = platform == 0 || platform == 1;
        // Shortcuts use Command on the Mac platforms and Control elsewhere. ctrlOnly also shuts
        // out Alt and Shift, since Control with Alt types characters on some keyboard layouts.
        const bool ctrl = IsModifier(modifiers, isMac ? EventModifiers::Command : EventModifiers::Control);
        const bool shift = IsModifier(modifiers, EventModifiers::Shift);
        const bool alt = IsModifier(modifiers, EventModifiers::Alt);
        const bool ctrlOnly = ctrl && !alt && !shift;
        switch (std::int32_t(evt->get_keyCode()))
        {
        case 8:
            Backspace();
            return EditState::Continue;
        case 127:
            ForwardSpace();
            return EditState::Continue;
        case 278:
            MoveTextStart(shift);
            return EditState::Continue;
        case 279:
            MoveTextEnd(shift);
            return EditState::Continue;
        case 97:
            // The letter cases act only with the bare shortcut modifier. Otherwise they break out
            // of the switch and the key is typed as a character below.
            if (ctrlOnly)
            {
                SelectAll();
                return EditState::Continue;
            }
            break;
        case 99:
            if (ctrlOnly)
            {
                // A password is not copied out: the clipboard receives an empty string, which also
                // replaces what was there.
                set_clipboard(m_InputType != InputType::Password ? GetSelectedString() : Scripting::NewString(""));
                return EditState::Continue;
            }
            break;
        case 118:
            if (ctrlOnly)
            {
                Append(get_clipboard());
                return EditState::Continue;
            }
            break;
        case 120:
            if (ctrlOnly)
            {
                set_clipboard(m_InputType != InputType::Password ? GetSelectedString() : Scripting::NewString(""));
                // Delete neither reports the change nor refreshes the label, so both follow here.
                Delete();
                SendOnValueChanged();
                UpdateLabel();
                return EditState::Continue;
            }
            break;
        case 276:
            MoveLeft(shift, ctrl);
            return EditState::Continue;
        case 275:
            MoveRight(shift, ctrl);
            return EditState::Continue;
        case 273:
            MoveUp(shift);
            return EditState::Continue;
        case 274:
            MoveDown(shift);
            return EditState::Continue;
        case 271:
        case 13:
            // A single line and MultiLineSubmit end the edit here; MultiLineNewline goes on and
            // inserts the break as a character.
            if (m_LineType != LineType::MultiLineNewline)
                return EditState::Finish;
            break;
        case 27:
            // Makes the deactivation that follows Finish put m_OriginalText back.
            m_WasCanceled = true;
            return EditState::Finish;
        default:
            break;
        }
        char16_t c = evt->get_character();
        // An end-of-text would become a line feed, which a single line never
        // holds (its text setter drops them too).
        if (!get_multiLine() && (c == u'\t' || c == u'\r' || c == u'\n' || c == 3))
            return EditState::Continue;
        if (c == u'\r' || c == 3)
            c = u'\n';
        // Tabs and line breaks need no glyph; any other character is taken only if the font has
        // one for it.
        const bool valid = c != 127 && (c == u'\t' || c == u'\n' ||
                                        (Alive(m_TextComponent->get_font().Get()) && m_TextComponent->get_font()->HasCharacter(c)));
        if (valid)
            Append(c);
        // A key that yields no character may still have changed the composition, which the label
        // displays.
        if (c == 0 && !CompositionString().empty())
            UpdateLabel();
        return EditState::Continue;
    }

    // ---- Editing ----

    void InputField::Append(Scripting::StringRef input)
    {
        if (m_ReadOnly || !InPlaceEditing())
            return;
        const std::u16string pasted(Units(input));
        // A single line takes no line breaks or tabs from a paste either, as
        // it takes none from its text setter or its keys.
        const bool multiLine = get_multiLine();
        const auto kept = [multiLine](char16_t c) {
            return c >= u' ' || (multiLine && (c == u'\t' || c == u'\r' || c == u'\n'));
        };
        // A script's validator or a script's own character append sees
        // every character on its own.
        if (m_OnValidateInput != nullptr || GetScriptingClass() != s_ScriptingClass)
        {
            // Each accepted character is inserted and reported on its own, so pasting three raises
            // three change events, against one on the path below.
            for (char16_t c : pasted)
            {
                if (kept(c))
                    Append(c);
            }
            return;
        }
        // A paste is outside input of any size: the characters go through
        // the same validation, selection removal and limit as typed ones,
        // into one buffer, and the change is reported once.
        std::u16string text(Units(m_Text));
        bool changed = false;
        // Clamps to the working buffer. The ordinary caret setters would use m_Text, which keeps
        // its old length until the end and would hold the caret back.
        const auto clamp = [&text](std::int32_t pos) { return ClampPos(pos, std::int32_t(text.size())); };
        for (char16_t c : pasted)
        {
            if (!kept(c))
                continue;
            // Validated while the selection is still in the text, as for typed characters, so a
            // minus pasted over a selection that begins at 0 is accepted.
            if (m_CharacterValidation != CharacterValidation::None)
                c = ValidateUnits(text, get_caretPositionInternal(), c);
            if (c == 0)
                continue;
            // Happens at the first accepted character, so a paste that is refused altogether
            // leaves the selection alone. Later characters find both carets equal and skip this.
            if (m_CaretPosition != m_CaretSelectPosition)
            {
                const std::int32_t a = clamp(m_CaretPosition);
                const std::int32_t b = clamp(m_CaretSelectPosition);
                text.erase(std::size_t(std::min(a, b)), std::size_t(std::abs(a - b)));
                m_CaretPosition = m_CaretSelectPosition = std::min(a, b);
                changed = true;
            }
            // With limit 5 and "bc" selected in "abcde", pasting "XYZ" first leaves "ade", then
            // gives "aXde" and "aXYde"; at Z the length is 5 and the loop stops.
            if (m_CharacterLimit > 0 && text.size() >= std::size_t(m_CharacterLimit))
                break;
            text.insert(std::size_t(clamp(m_CaretPosition)), 1, c);
            m_CaretPosition = m_CaretSelectPosition = clamp(get_caretPositionInternal() + 1);
            changed = true;
        }
        // Nothing accepted means no new string and no event.
        if (!changed)
            return;
        m_Text = Scripting::NewString(text);
        SendOnValueChanged();
    }

    void InputField::Append(char16_t input)
    {
        if (m_ReadOnly || !InPlaceEditing())
            return;
        // The validator sees the text with the selection still in it, and may return a different
        // character or 0.
        if (HasValidator())
            input = ValidateWith(Units(m_Text), get_caretPositionInternal(), input);
        if (input == 0)
            return;
        Insert(input);
    }

    void InputField::Insert(char16_t c)
    {
        if (m_ReadOnly)
            return;
        // The selection goes first: it makes room under the limit, and leaves one caret position
        // to insert at.
        Delete();
        if (m_CharacterLimit > 0 && TextLength() >= m_CharacterLimit)
            return;
        std::u16string text(Units(m_Text));
        // Uses the stored caret, without the composition, because text holds only committed
        // characters.
        const std::size_t at = std::size_t(ClampPos(m_CaretPosition, std::int32_t(text.size())));
        text.insert(text.begin() + std::ptrdiff_t(at), c);
        m_Text = Scripting::NewString(text);
        // Set after m_Text, since the setters clamp to its length: behind "ab" the new position 3
        // is valid only once the third character is there.
        const std::int32_t next = get_caretPositionInternal() + 1;
        set_caretSelectPositionInternal(next);
        set_caretPositionInternal(next);
        SendOnValueChanged();
    }

    // Removes the selected characters, whichever end is the caret. It reports nothing, because its
    // callers have more to change or send one event for the whole step.
    void InputField::Delete()
    {
        if (m_ReadOnly || m_CaretPosition == m_CaretSelectPosition)
            return;
        std::u16string text(Units(m_Text));
        const std::int32_t length = std::int32_t(text.size());
        const std::int32_t a = ClampPos(m_CaretPosition, length);
        const std::int32_t b = ClampPos(m_CaretSelectPosition, length);
        const std::int32_t low = std::min(a, b);
        text.erase(std::size_t(low), std::size_t(std::max(a, b) - low));
        m_Text = Scripting::NewString(text);
        // Both carets meet at the lower end, where the removed text began.
        if (m_CaretPosition < m_CaretSelectPosition)
            m_CaretSelectPosition = m_CaretPosition;
        else
            m_CaretPosition = m_CaretSelectPosition;
        m_CaretPosition = ClampPos(m_CaretPosition, TextLength());
        m_CaretSelectPosition = ClampPos(m_CaretSelectPosition, TextLength());
    }

    void InputField::Backspace()
    {
        if (m_ReadOnly)
            return;
        if (get_hasTextSelection())
            Delete();
        else
        {
            const std::int32_t position = get_caretPositionInternal();
            // Nothing stands before position 0. A caret pushed past the text by a composition is
            // refused as well.
            if (position <= 0 || position > TextLength())
                return;
            std::u16string text(Units(m_Text));
            text.erase(std::size_t(position - 1), 1);
            m_Text = Scripting::NewString(text);
            // Erasing in "abc" at position 2 removes index 1 and leaves "ac" with both carets at
            // 1.
            set_caretSelectPositionInternal(position - 1);
            set_caretPositionInternal(position - 1);
        }
        SendOnValueChanged();
        UpdateLabel();
    }

    void InputField::ForwardSpace()
    {
        if (m_ReadOnly)
            return;
        if (get_hasTextSelection())
            Delete();
        else
        {
            const std::int32_t position = get_caretPositionInternal();
            // At the end of the text there is nothing to the right to remove.
            if (position >= TextLength() || position < 0)
                return;
            std::u16string text(Units(m_Text));
            // Takes the character right of the caret, which therefore stays put: "abc" at 1
            // becomes "ac", still at 1.
            text.erase(std::size_t(position), 1);
            m_Text = Scripting::NewString(text);
        }
        SendOnValueChanged();
        UpdateLabel();
    }

    Scripting::StringRef InputField::GetSelectedString()
    {
        if (!get_hasTextSelection())
            return Scripting::NewString("");
        const std::u16string_view text = Units(m_Text);
        const std::int32_t length = std::int32_t(text.size());
        const std::int32_t a = ClampPos(get_caretPositionInternal(), length);
        const std::int32_t b = ClampPos(get_caretSelectPositionInternal(), length);
        // The selection may have been made in either direction, so the lower end is found first:
        // ends 3 and 1 in "abcd" give "bc".
        const std::int32_t low = std::min(a, b);
        return Scripting::NewString(text.substr(std::size_t(low), std::size_t(std::max(a, b) - low)));
    }

    void InputField::SelectAll()
    {
        // The fixed end goes to the end of the text and the moving end to the start. UpdateLabel
        // keeps the moving end in view, so a long text shows its beginning.
        set_caretPositionInternal(TextLength());
        set_caretSelectPositionInternal(0);
    }

    void InputField::MoveTextStart(bool shift)
    {
        // With shift only the moving end changes, which grows or shrinks the selection; without it
        // both ends go to the same place.
        if (shift)
            set_caretSelectPositionInternal(0);
        else
        {
            set_caretPositionInternal(0);
            set_caretSelectPositionInternal(get_caretPositionInternal());
        }
        UpdateLabel();
    }

    void InputField::MoveTextEnd(bool shift)
    {
        const std::int32_t position = TextLength();
        if (shift)
            set_caretSelectPositionInternal(position);
        else
        {
            // Calls for the end of the text, and copies the caret back so that both ends agree
            // after clamping.
            set_caretPositionInternal(position);
            set_caretSelectPositionInternal(get_caretPositionInternal());
        }
        UpdateLabel();
    }

    std::int32_t InputField::FindNextWordBegin()
    {
        const std::u16string_view text = Units(m_Text);
        // Starts one past the moving end, so a separator right at it is passed over. In "ab cd"
        // from 0 the space is found at index 2 and the result is 3, the start of "cd".
        const std::int32_t from = get_caretSelectPositionInternal() + 1;
        if (from >= std::int32_t(text.size()))
            return std::int32_t(text.size());
        for (std::int32_t i = from; i < std::int32_t(text.size()); ++i)
        {
            for (std::int32_t s = 0; s < s_WordSeparators.Length(); ++s)
            {
                if (text[std::size_t(i)] == s_WordSeparators[s])
                    return i + 1;
            }
        }
        return std::int32_t(text.size());
    }

    std::int32_t InputField::FindPrevWordBegin()
    {
        const std::u16string_view text = Units(m_Text);
        // Starts two back, to step over the separator just before a word's start: in "ab cd"
        // position 5 leads to 3, and 3 leads to 0. The minimum keeps the index inside the text
        // when a composition has pushed the caret past it.
        const std::int32_t from = std::min(get_caretSelectPositionInternal() - 2, std::int32_t(text.size()) - 1);
        if (get_caretSelectPositionInternal() - 2 < 0)
            return 0;
        for (std::int32_t i = from; i >= 0; --i)
        {
            for (std::int32_t s = 0; s < s_WordSeparators.Length(); ++s)
            {
                if (text[std::size_t(i)] == s_WordSeparators[s])
                    return i + 1;
            }
        }
        return 0;
    }

    void InputField::MoveLeft(bool shift, bool ctrl)
    {
        // Without shift a selection is merely collapsed to its left end; the key moves no further.
        if (get_hasTextSelection() && !shift)
        {
            const std::int32_t low = std::min(get_caretPositionInternal(), get_caretSelectPositionInternal());
            set_caretPositionInternal(low);
            set_caretSelectPositionInternal(low);
            return;
        }
        // May be -1 at the start of the text; the setters bring it back to 0.
        const std::int32_t position = ctrl ? FindPrevWordBegin() : get_caretSelectPositionInternal() - 1;
        set_caretSelectPositionInternal(position);
        if (!shift)
            set_caretPositionInternal(position);
    }

    void InputField::MoveRight(bool shift, bool ctrl)
    {
        // The mirror of MoveLeft: the selection collapses to its right end.
        if (get_hasTextSelection() && !shift)
        {
            const std::int32_t high = std::max(get_caretPositionInternal(), get_caretSelectPositionInternal());
            set_caretPositionInternal(high);
            set_caretSelectPositionInternal(high);
            return;
        }
        // May be one past the end, where the setters stop it.
        const std::int32_t position = ctrl ? FindNextWordBegin() : get_caretSelectPositionInternal() + 1;
        set_caretSelectPositionInternal(position);
        if (!shift)
            set_caretPositionInternal(position);
    }

    void InputField::MoveUp(bool shift, bool goToFirstChar)
    {
        // Unlike MoveLeft, the collapse is followed by the move itself, so the line above is
        // counted from the upper end of the selection.
        if (get_hasTextSelection() && !shift)
        {
            const std::int32_t low = std::min(get_caretPositionInternal(), get_caretSelectPositionInternal());
            set_caretPositionInternal(low);
            set_caretSelectPositionInternal(low);
        }
        // A single line has none above it, so the key goes to the start of the text.
        const std::int32_t position =
            get_multiLine() ? LineUpCharacterPosition(get_caretSelectPositionInternal(), goToFirstChar) : 0;
        set_caretSelectPositionInternal(position);
        // Reads the position back, so the caret gets the clamped value.
        if (!shift)
            set_caretPositionInternal(get_caretSelectPositionInternal());
    }

    void InputField::MoveDown(bool shift, bool goToLastChar)
    {
        // Collapses to the lower end of the selection, then moves on from there.
        if (get_hasTextSelection() && !shift)
        {
            const std::int32_t high = std::max(get_caretPositionInternal(), get_caretSelectPositionInternal());
            set_caretPositionInternal(high);
            set_caretSelectPositionInternal(high);
        }
        // For a single line the key goes to the end of the text.
        const std::int32_t position =
            get_multiLine() ? LineDownCharacterPosition(get_caretSelectPositionInternal(), goToLastChar) : TextLength();
        set_caretSelectPositionInternal(position);
        if (!shift)
            set_caretPositionInternal(get_caretSelectPositionInternal());
    }

    std::int32_t InputField::LineUpCharacterPosition(std::int32_t originalPos, bool goToFirstChar)
    {
        const Scripting::Ref<TextGenerator> gen = get_cachedInputTextGenerator();
        // A very long text may not be laid out completely; a position without layout data has no
        // line to start from.
        if (originalPos >= gen->get_characterCount())
            return 0;
        const auto characters = gen->get_characters();
        const auto lines = gen->get_lines();
        const UICharInfo original = (*characters)[originalPos];
        const std::int32_t originLine = DetermineCharacterLine(originalPos, gen);
        // On the first line goToFirstChar decides between the start of the text and staying put.
        if (originLine <= 0)
            return goToFirstChar ? 0 : originalPos;
        // The last position of the line above, one before this line begins. It is the answer when
        // that line is too short to reach the caret's x.
        const std::int32_t endCharIdx = (*lines)[originLine].startCharIdx - 1;
        for (std::int32_t i = (*lines)[originLine - 1].startCharIdx; i < endCharIdx; ++i)
        {
            // Takes the first character at or to the right of the old x: with characters at 0, 10
            // and 20, a caret at 15 lands before the one at 20.
            if ((*characters)[i].cursorPos.x >= original.cursorPos.x)
                return i;
        }
        return endCharIdx;
    }

    std::int32_t InputField::LineDownCharacterPosition(std::int32_t originalPos, bool goToLastChar)
    {
        const Scripting::Ref<TextGenerator> gen = get_cachedInputTextGenerator();
        // Past the laid-out characters, down means the end of the text.
        if (originalPos >= gen->get_characterCountVisible())
            return TextLength();
        const auto characters = gen->get_characters();
        const UICharInfo original = (*characters)[originalPos];
        const std::int32_t originLine = DetermineCharacterLine(originalPos, gen);
        // On the last line goToLastChar decides between the end of the text and staying put.
        if (originLine + 1 >= gen->get_lineCount())
            return goToLastChar ? TextLength() : originalPos;
        const std::int32_t endCharIdx = GetLineEndPosition(gen, originLine + 1);
        const auto lines = gen->get_lines();
        for (std::int32_t i = (*lines)[originLine + 1].startCharIdx; i < endCharIdx; ++i)
        {
            if ((*characters)[i].cursorPos.x >= original.cursorPos.x)
                return i;
        }
        return endCharIdx;
    }

    // ---- Pointer ----

    bool InputField::MayDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData)
    {
        // Shared by the pointer handlers. While a screen keyboard is open, clicks and drags do not
        // move the caret.
        return IsActive() && IsInteractable() && eventData->button == EventSystems::PointerEventData::InputButton::Left &&
               m_TextComponent != nullptr && m_Keyboard == nullptr;
    }

    void InputField::OnBeginDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (MayDrag(eventData))
            m_DragActive = true;
    }

    void InputField::OnEndDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (MayDrag(eventData))
            m_DragActive = false;
    }

    void InputField::OnDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (!MayDrag(eventData))
            return;
        const Scripting::Ref<RectTransform> textRect = m_TextComponent->get_rectTransform();
        Vector2 localMousePos;
        RectTransformUtility::ScreenPointToLocalPointInRectangle(textRect, eventData->position,
                                                                 eventData->get_pressEventCamera(), &localMousePos);
        // The hit test works on the displayed part, so the part scrolled off on the left is added:
        // index 2 with m_DrawStart 4 is position 6. Only the moving end is set; the fixed end
        // stays where the press put it.
        set_caretSelectPositionInternal(GetCharacterIndexFromPosition(localMousePos) + m_DrawStart);
        MarkGeometryAsDirty();
        m_DragOutOfBounds = !RectTransformUtility::RectangleContainsScreenPoint(textRect, eventData->position,
                                                                                eventData->get_pressEventCamera());
        // At most one scrolling coroutine runs; it clears the handle itself when it ends.
        if (m_DragOutOfBounds && m_DragCoroutine == nullptr)
            m_DragCoroutine = StartCoroutine(MouseDragOutsideRect(eventData));
        eventData->Use();
    }

    Scripting::Enumerator InputField::MouseDragOutsideRect(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        // Holds the field for as long as the coroutine is suspended, since this alone would not.
        const Scripting::Ref<InputField> self(this);
        while (self->m_DragActive && self->m_DragOutOfBounds)
        {
            // The position is read anew on each pass, so the pointer can change side while the
            // coroutine runs.
            Vector2 localMousePos;
            const Scripting::Ref<RectTransform> textRect = self->m_TextComponent->get_rectTransform();
            RectTransformUtility::ScreenPointToLocalPointInRectangle(textRect, eventData->position,
                                                                     eventData->get_pressEventCamera(), &localMousePos);
            const Rect rect = textRect->get_rect();
            // Several lines scroll up and down, a single line left and right. Shift is passed as
            // true throughout, so the selection grows with the movement.
            if (self->get_multiLine())
            {
                if (localMousePos.y > rect.get_yMax())
                    self->MoveUp(true, true);
                else if (localMousePos.y < rect.get_yMin())
                    self->MoveDown(true, true);
            }
            else
            {
                if (localMousePos.x < rect.get_xMin())
                    self->MoveLeft(true, false);
                else if (localMousePos.x > rect.get_xMax())
                    self->MoveRight(true, false);
            }
            self->UpdateLabel();
            // At most about ten lines a second, or twenty characters in a single line, in real
            // time and thus unaffected by the time scale.
            co_yield WaitForSecondsRealtime::New(self->get_multiLine() ? 0.1f : 0.05f);
        }
        self->m_DragCoroutine = nullptr;
    }

    void InputField::OnPointerDown(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (!MayDrag(eventData))
            return;
        const Scripting::Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
        if (Alive(system.Get()))
            system->SetSelectedGameObject(get_gameObject(), Scripting::Ref<EventSystems::BaseEventData>(eventData));
        // Remembered because the click that gives focus must not place the caret: the activation
        // that follows selects the whole text.
        const bool hadFocusBefore = m_IsFocused;
        Selectable::OnPointerDown(eventData);
        // With a screen keyboard the press just asks for activation.
        if (!InPlaceEditing() && (m_Keyboard == nullptr || !m_Keyboard->get_active()))
        {
            OnSelect(Scripting::Ref<EventSystems::BaseEventData>(eventData));
            return;
        }
        if (hadFocusBefore)
        {
            Vector2 localMousePos;
            RectTransformUtility::ScreenPointToLocalPointInRectangle(m_TextComponent->get_rectTransform(), eventData->position,
                                                                     eventData->get_pressEventCamera(), &localMousePos);
            const std::int32_t position = GetCharacterIndexFromPosition(localMousePos) + m_DrawStart;
            // Both ends go to the clicked position, which starts an empty selection for a drag to
            // extend.
            set_caretSelectPositionInternal(position);
            set_caretPositionInternal(position);
        }
        UpdateLabel();
        eventData->Use();
    }

    std::int32_t InputField::GetUnclampedCharacterLineFromPosition(Vector2 pos, const Scripting::Ref<TextGenerator>& generator)
    {
        // A single line is hit at any height.
        if (!get_multiLine())
            return 0;
        // The generator measures in pixels and the position is in local units, so it is scaled
        // first.
        const float y = pos.y * m_TextComponent->get_pixelsPerUnit();
        float lastBottomY = 0.0f;
        const auto lines = generator->get_lines();
        for (std::int32_t i = 0; i < lines->Count(); ++i)
        {
            const float topY = (*lines)[i].topY;
            const float bottomY = topY - float((*lines)[i].height);
            if (y > topY)
            {
                // A point in the gap between two lines goes to the nearer one. With a bottom at
                // -20 and the next top at -24, leading is -4 and the middle -22: -21 belongs to
                // the upper line, -23 to the lower.
                const float leading = topY - lastBottomY;
                return y > topY - 0.5f * leading ? i - 1 : i;
            }
            if (y > bottomY)
                return i;
            lastBottomY = bottomY;
        }
        // One past the last line stands for a point below the text, as -1 can stand for one above
        // it; the caller turns both into text positions.
        return lines->Count();
    }

    std::int32_t InputField::GetCharacterIndexFromPosition(Vector2 pos)
    {
        const Scripting::Ref<TextGenerator> gen = m_TextComponent->get_cachedTextGenerator();
        if (gen->get_lineCount() == 0)
            return 0;
        const std::int32_t line = GetUnclampedCharacterLineFromPosition(pos, gen);
        if (line < 0)
            return 0;
        if (line >= gen->get_lineCount())
            return gen->get_characterCountVisible();
        const auto lines = gen->get_lines();
        const auto characters = gen->get_characters();
        const std::int32_t startCharIndex = (*lines)[line].startCharIdx;
        const std::int32_t endCharIndex = GetLineEndPosition(gen, line);
        const float ppu = m_TextComponent->get_pixelsPerUnit();
        for (std::int32_t i = startCharIndex; i < endCharIndex && i < gen->get_characterCountVisible(); ++i)
        {
            const UICharInfo charInfo = (*characters)[i];
            const float cx = charInfo.cursorPos.x / ppu;
            const float w = charInfo.charWidth / ppu;
            // Compares the distances to the character's two edges. For one at 10 with width 8, x
            // 13 is nearer the left edge and gives this position; x 15 is not, and the next
            // character is tried.
            if (pos.x - cx < cx + w - pos.x)
                return i;
        }
        // Right of all characters on the line, the caret goes to the line's end.
        return endCharIndex;
    }

    // ---- Label and geometry ----

    void InputField::OnEnable()
    {
        Selectable::OnEnable();
        if (m_Text == nullptr)
            m_Text = Scripting::NewString("");
        m_DrawStart = 0;
        m_DrawEnd = TextLength();
        // OnDisable cleared the renderer, so one left from an earlier activation needs its
        // material again.
        if (m_CaretRenderer != nullptr)
            m_CaretRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), Scripting::Ref<Texture>(Texture2D::get_whiteTexture()));
        if (m_TextComponent != nullptr)
        {
            const Scripting::Ref<InputField> self(this);
            // The delegates are made once and kept, so that OnDisable can unregister the same
            // ones.
            if (m_MarkGeometryDirty == nullptr)
                m_MarkGeometryDirty = Scripting::NewDelegate<OrvanAction<>, &InputField::MarkGeometryAsDirty>(self);
            if (m_UpdateLabel == nullptr)
                m_UpdateLabel = Scripting::NewDelegate<OrvanAction<>, &InputField::UpdateLabel>(self);
            m_TextComponent->RegisterDirtyVerticesCallback(m_MarkGeometryDirty);
            // A change to the text component from elsewhere rebuilds the label as well;
            // m_UpdatingLabel stops the loop that UpdateLabel's own change would cause.
            m_TextComponent->RegisterDirtyVerticesCallback(m_UpdateLabel);
            UpdateLabel();
        }
    }

    void InputField::OnDisable()
    {
        // With the handle dropped, SetCaretActive can start a new blink when the field is next
        // focused.
        m_BlinkCoroutine = nullptr;
        // A field disabled in the middle of an edit still finishes it, before its callbacks are
        // detached.
        DeactivateInputField();
        if (m_TextComponent != nullptr)
        {
            m_TextComponent->UnregisterDirtyVerticesCallback(m_MarkGeometryDirty);
            m_TextComponent->UnregisterDirtyVerticesCallback(m_UpdateLabel);
        }
        // A rebuild still queued would draw for a field that is no longer enabled.
        CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(CanvasUpdateRegistry::AsElement(this));
        if (m_CaretRenderer != nullptr)
            m_CaretRenderer->Clear();
        if (m_Mesh != nullptr)
            OrvanEngine::Object::DestroyImmediate(m_Mesh);
        // UpdateGeometry tests for null and makes a new mesh when one is needed.
        m_Mesh = nullptr;
        Selectable::OnDisable();
    }

    void InputField::MarkGeometryAsDirty()
    {
        // Only queues the field; the mesh is made later in Rebuild, so many changes in a frame
        // cost one build.
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(CanvasUpdateRegistry::AsElement(this));
    }

    void InputField::Rebuild(CanvasUpdate update)
    {
        // The other stages are ignored, since the caret is placed from the text component's
        // layout.
        if (update == CanvasUpdate::LatePreRender)
            UpdateGeometry();
    }

    // A layout of the whole text, apart from the text component's own generator, which holds just
    // the displayed part. Text positions index this one directly; for the other m_DrawStart has to
    // be subtracted.
    Scripting::Ref<TextGenerator> InputField::get_cachedInputTextGenerator()
    {
        if (m_InputTextGenerator == nullptr)
            m_InputTextGenerator = TextGenerator::New();
        return m_InputTextGenerator;
    }

    void InputField::UpdateLabel()
    {
        // The flag catches the call that set_text on the text component sends back here through
        // the dirty-vertices callback.
        if (m_TextComponent == nullptr || !Alive(m_TextComponent->get_font().Get()) || m_UpdatingLabel)
            return;
        m_UpdatingLabel = true;
        std::u16string full(Units(m_Text));
        const std::u16string composition = CompositionString();
        if (!composition.empty())
        {
            // The composition is inserted for display only, at the stored caret; m_Text stays as
            // it is until the characters are committed.
            const std::size_t at = std::size_t(ClampPos(m_CaretPosition, std::int32_t(full.size())));
            full.insert(at, composition);
        }
        // One asterisk for each 16-bit unit keeps the length, so caret positions mean the same in
        // the masked text.
        std::u16string shown = m_InputType == InputType::Password ? std::u16string(full.size(), m_AsteriskChar) : full;
        const bool empty = full.empty();
        if (m_Placeholder != nullptr)
            m_Placeholder->set_enabled(empty);
        // An unfocused field starts from the beginning again, whatever part was scrolled into view
        // while editing.
        if (!m_IsFocused)
        {
            m_DrawStart = 0;
            m_DrawEnd = TextLength();
        }
        if (!empty)
        {
            const Vector2 extents = m_TextComponent->get_rectTransform()->get_rect().get_size();
            TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(extents);
            // Without this the layout would stop at the rectangle, and there would be no widths or
            // lines to scroll to.
            settings.generateOutOfBounds = true;
            // Must come before SetDrawRangeToContainCaretPosition, which reads this layout.
            get_cachedInputTextGenerator()->Populate(Scripting::NewString(shown), settings);
            SetDrawRangeToContainCaretPosition(get_caretSelectPositionInternal());
            // The range may stem from an earlier, longer text. substr throws when its start lies
            // past the end, so both ends are clamped first.
            const std::size_t start = std::size_t(std::clamp(m_DrawStart, 0, std::int32_t(shown.size())));
            const std::size_t end = std::size_t(std::clamp(std::min(m_DrawEnd, std::int32_t(shown.size())), std::int32_t(start),
                                                           std::int32_t(shown.size())));
            shown = shown.substr(start, end - start);
            SetCaretVisible();
        }
        m_TextComponent->set_text(Scripting::NewString(shown));
        MarkGeometryAsDirty();
        m_UpdatingLabel = false;
    }

    std::int32_t InputField::DetermineCharacterLine(std::int32_t charPos, const Scripting::Ref<TextGenerator>& generator)
    {
        const auto lines = generator->get_lines();
        const std::int32_t count = lines->Count();
        for (std::int32_t i = 0; i < count - 1; ++i)
        {
            if ((*lines)[i + 1].startCharIdx > charPos)
                return i;
        }
        return count - 1;
    }

    std::int32_t InputField::GetLineStartPosition(const Scripting::Ref<TextGenerator>& gen, std::int32_t line)
    {
        const auto lines = gen->get_lines();
        // Keeps a line number outside the layout from reading past the list.
        line = Mathf::Clamp(line, 0, lines->Count() - 1);
        return (*lines)[line].startCharIdx;
    }

    std::int32_t InputField::GetLineEndPosition(const Scripting::Ref<TextGenerator>& gen, std::int32_t line)
    {
        line = std::max(line, 0);
        const auto lines = gen->get_lines();
        if (line + 1 < lines->Count())
            return (*lines)[line + 1].startCharIdx - 1;
        return gen->get_characterCountVisible();
    }

    void InputField::SetDrawRangeToContainCaretPosition(std::int32_t caretPos)
    {
        const Scripting::Ref<TextGenerator> gen = get_cachedInputTextGenerator();
        if (gen->get_lineCount() <= 0)
            return;
        const Rect extents = gen->get_rectExtents();
        const Vector2 size = extents.get_size();
        // The generator lays out only so many characters of a very long
        // text: a caret past them counts as at the last one laid out.
        caretPos = std::min(caretPos, gen->get_characterCountVisible());
        if (!get_multiLine())
        {
            const auto characters = gen->get_characters();
            const std::int32_t visible = gen->get_characterCountVisible();
            if (m_DrawEnd > visible)
                m_DrawEnd = visible;
            float width = 0.0f;
            // The caret has left the window on the right, or sits at its edge with text hidden on
            // the left. The window is then filled backwards from the caret, so deleting at the end
            // brings hidden text back.
            if (caretPos > m_DrawEnd || (caretPos == m_DrawEnd && m_DrawStart > 0))
            {
                m_DrawEnd = caretPos;
                // With characters 10 wide and room for 35, a caret at 8 takes in 7, 6 and 5; 4
                // would make 40. The loop stops on the one that did not fit, or at -1, hence the
                // increment after it.
                for (m_DrawStart = m_DrawEnd - 1; m_DrawStart >= 0; --m_DrawStart)
                {
                    if (width + (*characters)[m_DrawStart].charWidth > size.x)
                        break;
                    width += (*characters)[m_DrawStart].charWidth;
                }
                ++m_DrawStart;
            }
            else
            {
                // A caret left of the window becomes its new start; the loop below then finds the
                // end.
                if (caretPos < m_DrawStart)
                    m_DrawStart = caretPos;
                m_DrawEnd = m_DrawStart;
            }
            // Fills what room is left to the right, going on from the width already counted.
            while (m_DrawEnd < visible)
            {
                width += (*characters)[m_DrawEnd].charWidth;
                if (width > size.x)
                    break;
                ++m_DrawEnd;
            }
            return;
        }
        const auto lines = gen->get_lines();
        const std::int32_t caretLine = DetermineCharacterLine(caretPos, gen);
        // The caret is below the window, so its line becomes the last one shown.
        if (caretPos > m_DrawEnd)
        {
            m_DrawEnd = GetLineEndPosition(gen, caretLine);
            const float bottomY = (*lines)[caretLine].topY - float((*lines)[caretLine].height);
            std::int32_t startLine = caretLine;
            while (startLine > 0 && (*lines)[startLine - 1].topY - bottomY <= size.y)
                --startLine;
            m_DrawStart = GetLineStartPosition(gen, startLine);
            return;
        }
        // The caret is above the window, so its line becomes the first.
        if (caretPos < m_DrawStart)
            m_DrawStart = GetLineStartPosition(gen, caretLine);
        std::int32_t startLine = DetermineCharacterLine(m_DrawStart, gen);
        std::int32_t endLine = startLine;
        const float topY = (*lines)[startLine].topY;
        float bottomY = (*lines)[endLine].topY - float((*lines)[endLine].height);
        // Extends the window downwards by whole lines for as long as they fit.
        while (endLine < lines->Count() - 1)
        {
            bottomY = (*lines)[endLine + 1].topY - float((*lines)[endLine + 1].height);
            if (topY - bottomY > size.y)
                break;
            ++endLine;
        }
        m_DrawEnd = GetLineEndPosition(gen, endLine);
        // Acts only when the last line was reached with room to spare, as after deleting lines at
        // the end. If the loop above stopped for lack of room, bottomY belongs to the line that
        // did not fit and this test fails at once.
        while (startLine > 0 && (*lines)[startLine - 1].topY - bottomY <= size.y)
            --startLine;
        m_DrawStart = GetLineStartPosition(gen, startLine);
    }

    void InputField::SetCaretVisible()
    {
        if (!m_IsFocused)
            return;
        m_CaretVisible = true;
        // Restarts the blink cycle, so the caret is visible right after each edit or move.
        m_BlinkStartTime = Time::get_unscaledTime();
        SetCaretActive();
    }

    void InputField::SetCaretActive()
    {
        if (!m_IsFocused)
            return;
        if (m_CaretBlinkRate > 0.0f)
        {
            // A blink that is already running picks up the new start time by itself.
            if (m_BlinkCoroutine == nullptr)
                m_BlinkCoroutine = StartCoroutine(CaretBlink());
        }
        else
            m_CaretVisible = true;
    }

    Scripting::Enumerator InputField::CaretBlink()
    {
        // Keeps the field referenced while the coroutine is suspended.
        const Scripting::Ref<InputField> self(this);
        self->m_CaretVisible = true;
        co_yield nullptr;
        while (self->m_IsFocused && self->m_CaretBlinkRate > 0.0f)
        {
            const float blinkPeriod = 1.0f / self->m_CaretBlinkRate;
            // Visible for the first half of each period. At the default rate that is about 0.59 of
            // 1.18 seconds, counted from m_BlinkStartTime in unscaled time, so a paused game still
            // blinks.
            const bool blinkState = std::fmod(Time::get_unscaledTime() - self->m_BlinkStartTime, blinkPeriod) < blinkPeriod * 0.5f;
            if (bool(self->m_CaretVisible) != blinkState)
            {
                self->m_CaretVisible = blinkState;
                // With a selection FillCaretMesh draws the highlight and no caret, so a rebuild
                // would change nothing.
                if (!self->get_hasTextSelection())
                    self->MarkGeometryAsDirty();
            }
            co_yield nullptr;
        }
        // Lets SetCaretActive start a new blink after focus or rate has ended this one.
        self->m_BlinkCoroutine = nullptr;
    }

    Vector2 InputField::ScreenToLocal(Vector2 screen)
    {
        const Scripting::Ref<Canvas> canvas = m_TextComponent->get_canvas();
        if (!Alive(canvas.Get()))
            return screen;
        const Scripting::Ref<Transform> textTransform = m_TextComponent->get_transform();
        if (canvas->get_renderMode() == RenderMode(0))
        {
            // In this render mode screen coordinates serve directly as world positions.
            const Vector3 local = textTransform->InverseTransformPoint(Vector3(screen.x, screen.y, 0.0f));
            return Vector2(local.x, local.y);
        }
        const Scripting::Ref<Camera> camera = canvas->get_worldCamera();
        if (!Alive(camera.Get()))
            return Vector2(0.0f, 0.0f);
        const Ray ray = camera->ScreenPointToRay(Vector3(screen.x, screen.y, 0.0f));
        // Otherwise the point is cast through the camera onto the plane in which the text lies,
        // and the hit is taken into the text's space.
        const Plane plane(textTransform->get_forward(), textTransform->get_position());
        float distance = 0.0f;
        plane.Raycast(ray, &distance);
        const Vector3 local = textTransform->InverseTransformPoint(ray.GetPoint(distance));
        return Vector2(local.x, local.y);
    }

    void InputField::UpdateGeometry()
    {
        if (!get_shouldHideMobileInput())
            return;
        // The caret object is made when geometry is first built, and kept afterwards.
        if (m_CaretRenderer == nullptr && m_TextComponent != nullptr)
        {
            const std::string name = Scripting::ToUTF8(get_gameObject()->get_name()) + kCaretSuffix;
            const Scripting::Ref<GameObject> caret = GameObject::New(Scripting::NewString(name));
            caret->set_hideFlags(HideFlags(52));
            // Sharing the text's parent makes the copied local position, anchors and size mean the
            // same for both. Being first among the siblings puts the caret and highlight before
            // the text.
            caret->get_transform()->SetParent(m_TextComponent->get_transform()->get_parent());
            caret->get_transform()->SetAsFirstSibling();
            caret->set_layer(get_gameObject()->get_layer());
            m_CaretRectTransform = caret->AddComponent<RectTransform>();
            m_CaretRenderer = caret->AddComponent<CanvasRenderer>();
            m_CaretRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), Scripting::Ref<Texture>(Texture2D::get_whiteTexture()));
            // A layout group on the parent would otherwise make room for the caret as for any
            // other child.
            caret->AddComponent<LayoutElement>()->set_ignoreLayout(true);
            AssignPositioningIfNeeded();
        }
        if (m_CaretRenderer == nullptr)
            return;
        if (m_Mesh == nullptr)
            m_Mesh = Mesh::New();
        // The same mesh is refilled on each build, then handed to the renderer again.
        FillCaretMesh(m_Mesh);
        m_CaretRenderer->SetMesh(m_Mesh);
    }

    void InputField::AssignPositioningIfNeeded()
    {
        if (m_TextComponent == nullptr || m_CaretRectTransform == nullptr)
            return;
        const Scripting::Ref<RectTransform> text = m_TextComponent->get_rectTransform();
        const Scripting::Ref<RectTransform> caret = m_CaretRectTransform;
        // Almost equal rotations count as equal, so rounding does not cause a write each frame.
        const bool rotationDiffers = Quaternion::Dot(caret->get_localRotation(), text->get_localRotation()) <= 0.999999f;
        // Compares before writing, because setting a transform marks it as changed even when the
        // values are the same.
        if (caret->get_localPosition() != text->get_localPosition() || rotationDiffers ||
            caret->get_localScale() != text->get_localScale() || caret->get_anchorMin() != text->get_anchorMin() ||
            caret->get_anchorMax() != text->get_anchorMax() || caret->get_anchoredPosition() != text->get_anchoredPosition() ||
            caret->get_sizeDelta() != text->get_sizeDelta() || caret->get_pivot() != text->get_pivot())
        {
            caret->set_localPosition(text->get_localPosition());
            caret->set_localRotation(text->get_localRotation());
            caret->set_localScale(text->get_localScale());
            caret->set_anchorMin(text->get_anchorMin());
            caret->set_anchorMax(text->get_anchorMax());
            caret->set_anchoredPosition(text->get_anchoredPosition());
            caret->set_sizeDelta(text->get_sizeDelta());
            caret->set_pivot(text->get_pivot());
        }
    }

    void InputField::FillCaretMesh(Scripting::Ref<Mesh> mesh)
    {
        const Scripting::Ref<VertexHelper> helper = VertexHelper::New();
        // Without focus the helper stays empty, and filling the mesh from it removes the old caret
        // or highlight.
        if (m_IsFocused)
        {
            const Rect r = m_TextComponent->get_rectTransform()->get_rect();
            const Vector2 pivot = Text::GetTextAnchorPivot(m_TextComponent->get_alignment());
            const Vector2 reference(Mathf::Lerp(r.get_xMin(), r.get_xMax(), pivot.x),
                                    Mathf::Lerp(r.get_yMin(), r.get_yMax(), pivot.y));
            Vector2 offset = RectTransformUtility::PixelAdjustPoint(reference, m_TextComponent->get_transform(),
                                                                    Scripting::Ref<OrvanEngine::Object>(m_TextComponent->get_canvas())) -
                             reference + Vector2(r.width * pivot.x, r.height * pivot.y);
            // Keeps the distance to the nearest whole number: 12.3 gives 0.3 and 12.7 gives -0.3.
            // The mesh is thus shifted by half a unit at most, following the pixel adjustment of
            // the text.
            offset.x = offset.x - std::floor(0.5f + offset.x);
            offset.y = offset.y - std::floor(0.5f + offset.y);
            if (!get_hasTextSelection())
                GenerateCaret(helper, offset);
            else
                GenerateHighlight(helper, offset);
        }
        helper->FillMesh(mesh);
        // Only after FillMesh, as the helper's lists are still read there.
        helper->Dispose();
    }

    void InputField::CreateCaretVertices()
    {
        m_CursorVertices = Scripting::ArrayRef<UIVertex>::New(4);
        for (std::int32_t i = 0; i < 4; ++i)
        {
            // The array is kept for later builds; GenerateCaret changes only colour and position.
            m_CursorVertices[i] = UIVertex::simpleVert;
            m_CursorVertices[i].uv0 = Vector2(0.0f, 0.0f);
        }
    }

    void InputField::GenerateCaret(const Scripting::Ref<VertexHelper>& vbo, Vector2 offset)
    {
        // The hidden half of a blink leaves the mesh empty.
        if (!m_CaretVisible)
            return;
        if (m_CursorVertices.IsNull())
            CreateCaretVertices();
        const Scripting::Ref<TextGenerator> gen = m_TextComponent->get_cachedTextGenerator();
        // The component's generator knows only the displayed part: caret 9 with m_DrawStart 5 is
        // its character 4.
        const std::int32_t adjustedPos = std::max(0, get_caretPositionInternal() - m_DrawStart);
        if (gen->get_lineCount() == 0)
            return;
        const float ppu = m_TextComponent->get_pixelsPerUnit();
        const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
        float x = 0.0f;
        if (adjustedPos < gen->get_characterCount())
            x = (*gen->get_characters())[adjustedPos].cursorPos.x;
        // Back from the generator's pixels to local units; the caret is then held at the right
        // edge if the text runs past it.
        x /= ppu;
        if (x > rect.get_xMax())
            x = rect.get_xMax();
        const auto lines = gen->get_lines();
        const std::int32_t characterLine = DetermineCharacterLine(adjustedPos, gen);
        const float startY = (*lines)[characterLine].topY / ppu;
        const float height = float((*lines)[characterLine].height) / ppu;
        const float width = float(m_CaretWidth);
        const Color32 color = Color32::op_Implicit(get_caretColor());
        // Counter-clockwise from the bottom left. Only the width comes from m_CaretWidth; the
        // height is that of the caret's line.
        const Vector3 positions[4] = {Vector3(x, startY - height, 0.0f), Vector3(x + width, startY - height, 0.0f),
                                      Vector3(x + width, startY, 0.0f), Vector3(x, startY, 0.0f)};
        for (std::int32_t i = 0; i < 4; ++i)
        {
            m_CursorVertices[i].color = color;
            m_CursorVertices[i].position = positions[i];
            if (offset != Vector2(0.0f, 0.0f))
                m_CursorVertices[i].position = positions[i] + Vector3(offset.x, offset.y, 0.0f);
        }
        vbo->AddUIVertexQuad(m_CursorVertices);
        std::int32_t screenHeight = Screen::get_height();
        const Scripting::Ref<Canvas> canvas = m_TextComponent->get_canvas();
        if (Alive(canvas.Get()))
        {
            const std::int32_t displayIndex = canvas->get_targetDisplay();
            const Display::DisplayArray displays = Display::get_displays();
            // A canvas on a further display is measured by that display's height, the first one by
            // the screen's.
            if (displayIndex > 0 && !displays.IsNull() && displayIndex < displays.Length())
                screenHeight = displays[displayIndex]->get_renderingHeight();
        }
        // Tells the input method where composed text is being entered, with y counted from the
        // opposite edge.
        Input::set_compositionCursorPos(Vector2(x, float(screenHeight) - startY));
    }

    void InputField::GenerateHighlight(const Scripting::Ref<VertexHelper>& vbo, Vector2 offset)
    {
        // An end that is scrolled out on the left is held at the first displayed character.
        std::int32_t startChar = std::max(0, get_caretPositionInternal() - m_DrawStart);
        std::int32_t endChar = std::max(0, get_caretSelectPositionInternal() - m_DrawStart);
        if (startChar > endChar)
            std::swap(startChar, endChar);
        // Turns the end into the last character included: positions 2 to 5 cover the characters 2,
        // 3 and 4.
        endChar -= 1;
        const Scripting::Ref<TextGenerator> gen = m_TextComponent->get_cachedTextGenerator();
        if (gen->get_lineCount() <= 0)
            return;
        std::int32_t currentLineIndex = DetermineCharacterLine(startChar, gen);
        std::int32_t lastCharInLineIndex = GetLineEndPosition(gen, currentLineIndex);
        UIVertex vert = UIVertex::simpleVert;
        vert.uv0 = Vector2(0.0f, 0.0f);
        vert.color = Color32::op_Implicit(m_SelectionColor);
        const float ppu = m_TextComponent->get_pixelsPerUnit();
        const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
        const auto characters = gen->get_characters();
        const auto lines = gen->get_lines();
        const std::int32_t characterCount = gen->get_characterCount();
        for (std::int32_t currentChar = startChar; currentChar <= endChar && currentChar < characterCount; ++currentChar)
        {
            // A quad is added at the end of a line or of the selection. With lines starting at 0
            // and 6 and positions 3 to 8 selected, the first quad covers 3 to 5 and the second 6
            // and 7.
            if (currentChar != lastCharInLineIndex && currentChar != endChar)
                continue;
            const UICharInfo startCharInfo = (*characters)[startChar];
            const UICharInfo endCharInfo = (*characters)[currentChar];
            const UILineInfo line = (*lines)[Mathf::Clamp(currentLineIndex, 0, lines->Count() - 1)];
            const Vector2 startPosition(startCharInfo.cursorPos.x / ppu, line.topY / ppu);
            Vector2 endPosition((endCharInfo.cursorPos.x + endCharInfo.charWidth) / ppu, startPosition.y - float(line.height) / ppu);
            // An end outside the rectangle, as a line break or trailing space may have, is drawn
            // to the right edge.
            if (endPosition.x > rect.get_xMax() || endPosition.x < rect.get_xMin())
                endPosition.x = rect.get_xMax();
            // Indices count from the vertices already in the helper, as there is one quad for each
            // line.
            const std::int32_t startIndex = vbo->get_currentVertCount();
            const Vector3 shift(offset.x, offset.y, 0.0f);
            vert.position = Vector3(startPosition.x, endPosition.y, 0.0f) + shift;
            vbo->AddVert(vert);
            vert.position = Vector3(endPosition.x, endPosition.y, 0.0f) + shift;
            vbo->AddVert(vert);
            vert.position = Vector3(endPosition.x, startPosition.y, 0.0f) + shift;
            vbo->AddVert(vert);
            vert.position = Vector3(startPosition.x, startPosition.y, 0.0f) + shift;
            vbo->AddVert(vert);
            // Two triangles that share the diagonal from the first corner to the third.
            vbo->AddTriangle(startIndex, startIndex + 1, startIndex + 2);
            vbo->AddTriangle(startIndex + 2, startIndex + 3, startIndex);
            // The next quad begins with the next character, on the line below.
            startChar = currentChar + 1;
            ++currentLineIndex;
            lastCharInLineIndex = GetLineEndPosition(gen, currentLineIndex);
        }
    }
}
