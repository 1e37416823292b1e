#include "App/UIToolkit/Interaction/UIInput.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Text/UIFont.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UITexture.h"
#include "App/UIToolkit/Widgets/UIWidgetGeometry.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <algorithm>

using Scripting::Ref;
using namespace OrvanEngine;
using StringRef = UIInput::StringRef;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    std::u16string_view View(const StringRef& s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }
    bool IsEmpty(const StringRef& s) { return s == nullptr || s->GetLength() == 0; }
    StringRef Text(std::u16string_view units) { return Scripting::NewString(units); }
    bool Same(const StringRef& a, const StringRef& b) { return View(a) == View(b); }

    std::u16string ReplaceEscapes(std::u16string_view text)
    {
        const std::u16string_view escape = UIInput::kLineBreakEscape;
        std::u16string out;
        for (std::size_t i = 0; i < text.size();)
        {
            if (text.substr(i, escape.size()) == escape)
            {
                out += u'\n';
                i += escape.size();
            }
            else
                out += text[i++];
        }
        return out;
    }

    bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
    bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

    constexpr KeyCode kReturn = KeyCode(13);
    constexpr KeyCode kKeypadEnter = KeyCode(271);
}

void UIInput::Construct()
{
    selectAllTextOnFocus = true;
    activeTextColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    caretColor = Color(1.0f, 1.0f, 1.0f, 0.8f);
    selectionColor = Color(1.0f, 223.0f / 255.0f, 141.0f / 255.0f, 0.5f);
    onSubmit = Scripting::NewList<Ref<EventDelegate>>();
    onChange = Scripting::NewList<Ref<EventDelegate>>();
    mValue = Scripting::NewString("");
    mDefaultText = Scripting::NewString("");
    mDefaultColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    mDoInit = true;
    mLoadSavedValue = true;
    mCached = Scripting::NewString("");
    mSelectMe = -1;
}

void UIInput::ResetStatics()
{
    current = nullptr;
    selection = nullptr;
    mDrawStart = 0;
    mLastIME = nullptr;
    mKeyboard = nullptr;
    mWaitForKeyboard = false;
}

// ---- Initialisation and properties ----

void UIInput::Init()
{
    mDoInit = false;
    mDefaultText = label->get_text();
    mDefaultColor = label->get_color();
    if (label->get_encoding())
    {
        label->set_encoding(false);
        label->MarkAsChanged();
    }
    if (label->get_alignment() == LoomText::Alignment::Justified)
    {
        label->set_alignment(LoomText::Alignment::Left);
        label->ProcessText();
        Debug::LogWarning(Scripting::NewString("Input fields do not support justified labels: switched to left"),
                          Ref<Object>(this));
    }
    mPivot = label->get_pivot();
    UpdateLabel();
}

void UIInput::InitIfNeeded()
{
    if (mDoInit && Exists(label))
        Init();
}

StringRef UIInput::get_value()
{
    InitIfNeeded();
    return mValue;
}

void UIInput::set_value(StringRef text)
{
    InitIfNeeded();
    mDrawStart = 0;
    StringRef validated = Validate(text);
    if (get_isSelected() && mKeyboard != nullptr && !Same(mCached, validated))
    {
        mKeyboard->set_text(validated);
        mCached = validated;
    }
    if (Same(validated, mValue))
        return;
    mValue = validated;
    mLoadSavedValue = false;
    if (get_isSelected())
        mSelectionStart = mSelectionEnd = mValue->GetLength();
    else
        SaveToPlayerPrefs(validated);
    UpdateLabel();
    ExecuteOnChange();
}

bool UIInput::get_isSelected()
{
    return selection.Get() == this;
}

void UIInput::set_isSelected(bool value)
{
    if (value)
        UICamera::set_selectionTarget(get_gameObject());
    else if (get_isSelected())
        UICamera::set_selectionTarget(nullptr);
}

StringRef UIInput::get_defaultText()
{
    InitIfNeeded();
    return mDefaultText;
}

void UIInput::set_defaultText(StringRef text)
{
    InitIfNeeded();
    mDefaultText = text;
    UpdateLabel();
}

bool UIInput::get_inputShouldBeHidden()
{
    return hideInput && Exists(label) && label->get_maxLineCount() == 1 && inputType != InputType::Password;
}

std::int32_t UIInput::ClampedIndex(std::int32_t index)
{
    return std::clamp(index, 0, mValue == nullptr ? 0 : mValue->GetLength());
}

std::int32_t UIInput::get_cursorPosition()
{
    if (get_isSelected() && (mKeyboard == nullptr || get_inputShouldBeHidden()))
        return mSelectionEnd;
    return get_value()->GetLength();
}

void UIInput::set_cursorPosition(std::int32_t value)
{
    if (!get_isSelected() || !(mKeyboard == nullptr || get_inputShouldBeHidden()))
        return;
    mSelectionEnd = ClampedIndex(value);
    UpdateLabel();
}

std::int32_t UIInput::get_selectionStart()
{
    if (mKeyboard != nullptr && !get_inputShouldBeHidden())
        return 0;
    return get_isSelected() ? mSelectionStart : get_value()->GetLength();
}

void UIInput::set_selectionStart(std::int32_t value)
{
    if (!get_isSelected() || !(mKeyboard == nullptr || get_inputShouldBeHidden()))
        return;
    mSelectionStart = ClampedIndex(value);
    UpdateLabel();
}

// ---- Validation ----

StringRef UIInput::Validate(StringRef text)
{
    if (IsEmpty(text))
        return Scripting::NewString("");
    std::u16string built;
    for (char16_t ch : View(text))
    {
        const char16_t c = ValidateChar(built, ch);
        if (c != 0)
            built += c;
    }
    if (characterLimit > 0 && std::int32_t(built.size()) > characterLimit)
        built.resize(std::size_t(characterLimit));
    return Text(built);
}

char16_t UIInput::ValidateChar(std::u16string_view built, char16_t ch)
{
    if (onValidate != nullptr)
        return onValidate->Invoke(Text(built), std::int32_t(built.size()), ch);
    if (validation != Validation::None)
        return Validate(Text(built), std::int32_t(built.size()), ch);
    return ch;
}

char16_t UIInput::Validate(StringRef text, std::int32_t pos, char16_t ch)
{
    if (validation == Validation::None || !get_enabled())
        return ch;
    const std::u16string_view t = View(text);
    switch (validation)
    {
    case Validation::Integer:
    case Validation::Float:
        if (IsDigit(ch))
            return ch;
        if (ch == u'-' && pos == 0 && t.find(u'-') == std::u16string_view::npos)
            return ch;
        if (validation == Validation::Float && ch == u'.' && t.find(u'.') == std::u16string_view::npos)
            return ch;
        return 0;
    case Validation::Alphanumeric:
        return IsLower(ch) || IsUpper(ch) || IsDigit(ch) ? ch : char16_t(0);
    case Validation::Username:
        if (IsUpper(ch))
            return char16_t(ch - u'A' + u'a');
        return IsLower(ch) || IsDigit(ch) ? ch : char16_t(0);
    case Validation::Name:
    {
        const std::int32_t last = std::int32_t(t.size()) - 1;
        const char16_t previous = t.empty() ? u' ' : t[std::size_t(std::clamp(pos, 0, last))];
        const char16_t next = t.empty() ? u'\n' : t[std::size_t(std::clamp(pos + 1, 0, last))];
        if (IsLower(ch))
            return previous == u' ' ? char16_t(ch - u'a' + u'A') : ch;
        if (IsUpper(ch))
            return previous == u' ' || previous == u'\'' ? ch : char16_t(ch - u'A' + u'a');
        if (ch == u' ')
            return previous != u' ' && previous != u'\'' && next != u'\'' && next != u' ' ? ch : char16_t(0);
        if (ch == u'\'')
            return previous != u' ' && previous != u'\'' && next != u'\'' && t.find(u'\'') == std::u16string_view::npos
                       ? ch
                       : char16_t(0);
        return 0;
    }
    case Validation::None:
        break;
    }
    return ch;
}

// ---- Editing ----

StringRef UIInput::GetLeftText()
{
    const std::u16string_view v = View(mValue);
    const std::int32_t index = std::min(mSelectionStart, mSelectionEnd);
    if (v.empty() || index < 0)
        return Scripting::NewString("");
    return Text(v.substr(0, std::min(std::size_t(index), v.size())));
}

StringRef UIInput::GetRightText()
{
    const std::u16string_view v = View(mValue);
    const std::int32_t index = std::max(mSelectionStart, mSelectionEnd);
    if (v.empty() || index >= std::int32_t(v.size()))
        return Scripting::NewString("");
    return Text(v.substr(std::size_t(std::max(index, 0))));
}

StringRef UIInput::GetSelection()
{
    const std::u16string_view v = View(mValue);
    if (v.empty() || mSelectionStart == mSelectionEnd)
        return Scripting::NewString("");
    const std::size_t a = std::size_t(std::clamp(std::min(mSelectionStart, mSelectionEnd), 0, std::int32_t(v.size())));
    const std::size_t b = std::size_t(std::clamp(std::max(mSelectionStart, mSelectionEnd), 0, std::int32_t(v.size())));
    return Text(v.substr(a, b - a));
}

void UIInput::Insert(StringRef text)
{
    const StringRef left = GetLeftText();
    const StringRef right = GetRightText();
    const std::int32_t rightLength = right->GetLength();
    std::u16string built(View(left));
    for (char16_t ch : View(text))
    {
        if (ch == u'\b')
        {
            DoBackspace();
            continue;
        }
        if (characterLimit > 0 && std::int32_t(built.size()) + rightLength >= characterLimit)
            break;
        const char16_t c = ValidateChar(built, ch);
        if (c != 0)
            built += c;
    }
    mSelectionStart = mSelectionEnd = std::int32_t(built.size());
    for (char16_t ch : View(right))
    {
        const char16_t c = ValidateChar(built, ch);
        if (c != 0)
            built += c;
    }
    mValue = Text(built);
    UpdateLabel();
    ExecuteOnChange();
}

void UIInput::DoBackspace()
{
    if (IsEmpty(mValue))
        return;
    if (mSelectionStart == mSelectionEnd)
    {
        if (mSelectionStart < 1)
            return;
        --mSelectionEnd;
    }
    Insert(Scripting::NewString(""));
}

// ---- Events and preferences ----

void UIInput::ExecuteOnChange()
{
    if (current != nullptr || !EventDelegate::IsValid(onChange))
        return;
    current = Ref<UIInput>(this);
    EventDelegate::Execute(onChange);
    current = nullptr;
}

void UIInput::Submit()
{
    if (!LoomTools::GetActive(Ref<Behaviour>(this)))
        return;
    InitIfNeeded();
    if (current == nullptr)
    {
        current = Ref<UIInput>(this);
        EventDelegate::Execute(onSubmit);
        current = nullptr;
    }
    SaveToPlayerPrefs(mValue);
}

void UIInput::SaveToPlayerPrefs(StringRef text)
{
    if (IsEmpty(savedAs))
        return;
    if (IsEmpty(text))
        PlayerPrefs::DeleteKey(savedAs);
    else
        PlayerPrefs::SetString(savedAs, text);
}

void UIInput::LoadValue()
{
    if (IsEmpty(savedAs))
        return;
    StringRef candidate = Text(ReplaceEscapes(View(mValue)));
    mValue = Scripting::NewString("");
    if (PlayerPrefs::HasKey(savedAs))
        candidate = PlayerPrefs::GetString(savedAs);
    set_value(candidate);
}

// ---- Messages ----

void UIInput::Start()
{
    if (Exists(selectOnTab))
    {
        if (!Exists(GetComponent<UIKeyNavigation>()))
            get_gameObject()->AddComponent<UIKeyNavigation>()->onDown = selectOnTab;
        selectOnTab = nullptr;
    }
    if (mLoadSavedValue && !IsEmpty(savedAs))
        LoadValue();
    else
        set_value(Text(ReplaceEscapes(View(mValue))));
}

void UIInput::OnSelect(bool isSelected)
{
    const bool usable = Exists(label) && LoomTools::GetActive(Ref<Behaviour>(this));
    if (isSelected)
    {
        selection = Ref<UIInput>(this);
        InitIfNeeded();
        if (usable)
            mSelectMe = Time::get_frameCount();
        return;
    }
    InitIfNeeded();
    if (usable)
    {
        if (mKeyboard != nullptr)
        {
            mWaitForKeyboard = false;
            mKeyboard->set_active(false);
            mKeyboard = nullptr;
        }
        if (IsEmpty(mValue))
        {
            label->set_text(mDefaultText);
            label->set_color(mDefaultColor);
        }
        else
            label->set_text(mValue);
        Input::set_imeCompositionMode(IMECompositionMode::Auto);
        RestoreLabelPivot();
    }
    selection = nullptr;
    UpdateLabel();
}

void UIInput::Update()
{
    if (!get_isSelected())
        return;
    InitIfNeeded();
    if (mWaitForKeyboard)
    {
        if (mKeyboard != nullptr && !mKeyboard->get_active())
            return;
        mWaitForKeyboard = false;
    }

    if (mSelectMe != -1 && mSelectMe != Time::get_frameCount())
    {
        mSelectMe = -1;
        mSelectionEnd = IsEmpty(mValue) ? 0 : mValue->GetLength();
        mDrawStart = 0;
        mSelectionStart = selectAllTextOnFocus ? 0 : mSelectionEnd;
        if (Exists(label))
            label->set_color(activeTextColor);

        const auto kind = TouchScreenKeyboardType(keyboardType);
        if (get_inputShouldBeHidden())
        {
            TouchScreenKeyboard::set_hideInput(true);
            mKeyboard = TouchScreenKeyboard::Open(Scripting::NewString(kHiddenPlaceholder), kind, false, false, false,
                                                  false, mDefaultText);
        }
        else
        {
            TouchScreenKeyboard::set_hideInput(false);
            mSelectionStart = mSelectionEnd;
            if (inputType == InputType::Password)
                mKeyboard = TouchScreenKeyboard::Open(mValue, TouchScreenKeyboardType(0), false, false, true);
            else
                mKeyboard = TouchScreenKeyboard::Open(mValue, kind, inputType == InputType::AutoCorrect,
                                                      Exists(label) && label->get_multiLine() && !hideInput, false,
                                                      false, mDefaultText);
        }
        mWaitForKeyboard = true;
        UpdateLabel();
        if (IsEmpty(Input::get_inputString()))
            return;
    }

    if (mKeyboard != nullptr)
    {
        StringRef text = mKeyboard->get_text();
        if (get_inputShouldBeHidden())
        {
            if (!Same(text, Scripting::NewString(kHiddenPlaceholder)))
            {
                if (IsEmpty(text))
                    DoBackspace();
                else
                    Insert(Text(View(text).substr(1)));
                mKeyboard->set_text(Scripting::NewString(kHiddenPlaceholder));
            }
        }
        else if (!Same(text, mCached))
        {
            mCached = text;
            set_value(text);
        }
        if (mKeyboard != nullptr && (mKeyboard->get_done() || !mKeyboard->get_active()))
        {
            if (!mKeyboard->get_wasCanceled())
                Submit();
            mKeyboard = nullptr;
            set_isSelected(false);
            mCached = Scripting::NewString("");
        }
    }
    else
    {
        StringRef ime = Input::get_compositionString();
        StringRef typed = Input::get_inputString();
        if (IsEmpty(ime) && !IsEmpty(typed))
        {
            for (char16_t ch : std::u16string(View(typed)))
                if (ch >= 32 && !(ch >= 0xF700 && ch <= 0xF703))
                    Insert(Text(std::u16string_view(&ch, 1)));
        }
        if (!Same(mLastIME, ime))
        {
            mSelectionEnd = IsEmpty(ime) ? mSelectionStart : mValue->GetLength() + ime->GetLength();
            mLastIME = ime;
            UpdateLabel();
            ExecuteOnChange();
        }
    }

    if (Exists(mCaret) && mNextBlink < UnscaledClock::get_time())
    {
        mNextBlink = UnscaledClock::get_time() + kBlinkInterval;
        mCaret->set_enabled(!mCaret->get_enabled());
    }

    if (get_isSelected() && Exists(label) && label->finalAlpha != mLastAlpha)
        UpdateLabel();

    if (UICamera::KeyDown(kReturn) || UICamera::KeyDown(kKeypadEnter))
    {
        const bool ctrl = UICamera::KeyHeld(KeyCode(305)) || UICamera::KeyHeld(KeyCode(306));
        const bool newLine =
            onReturnKey == OnReturnKey::NewLine ||
            (onReturnKey == OnReturnKey::Default && Exists(label) && label->get_multiLine() && !ctrl &&
             label->get_overflowMethod() != UILabel::Overflow::ClampContent && validation == Validation::None);
        if (newLine)
            Insert(Scripting::NewString("\n"));
        else
        {
            UICamera::activeScheme = UICamera::InputScheme::Controller;
            UICamera::activeKey = kReturn;
            Submit();
            UICamera::activeKey = KeyCode::None;
        }
    }
}

void UIInput::OnPress(bool isPressed)
{
    if (!Exists(label) || UICamera::activeScheme == UICamera::InputScheme::Controller)
        return;
    if (isPressed && get_isSelected())
    {
        set_selectionEnd(GetCharUnderMouse());
        if (!UICamera::KeyHeld(KeyCode(303)) && !UICamera::KeyHeld(KeyCode(304)))
            set_selectionStart(mSelectionEnd);
    }
}

void UIInput::OnDrag(Vector2)
{
    if (!Exists(label) || UICamera::activeScheme == UICamera::InputScheme::Controller)
        return;
    set_selectionEnd(GetCharUnderMouse());
}

std::int32_t UIInput::GetCharUnderMouse()
{
    Scripting::ArrayRef<Vector3> corners = label->get_worldCorners();
    const Ray ray = UICamera::get_activePointerRay();
    Plane plane;
    plane.Set3Points(corners[0], corners[1], corners[2]);
    float distance = 0.0f;
    if (!plane.Raycast(ray, &distance))
        return 0;
    return mDrawStart + label->GetCharacterAtPosition(ray.GetPoint(distance), false);
}

// ---- Drawing ----

void UIInput::SetPivotToLeft()
{
    Vector2 offset = LoomMath::GetPivotOffset(mPivot);
    offset.x = 0.0f;
    label->set_pivot(LoomMath::PivotFromOffset(offset));
}

void UIInput::SetPivotToRight()
{
    Vector2 offset = LoomMath::GetPivotOffset(mPivot);
    offset.x = 1.0f;
    label->set_pivot(LoomMath::PivotFromOffset(offset));
}

void UIInput::RestoreLabelPivot()
{
    if (Exists(label) && label->get_pivot() != mPivot)
        label->set_pivot(mPivot);
}

char16_t UIInput::MaskCharacter()
{
    Ref<UIFont> font = label->get_bitmapFont();
    for (std::int32_t hops = 0; Exists(font) && hops < 16; ++hops)
    {
        Ref<UIFont> next = font->get_replacement();
        if (!Exists(next) || next == font)
            break;
        font = next;
    }
    if (Exists(font))
    {
        Ref<BitmapFontData> data = font->get_fontData();
        if (data != nullptr && data->FindGlyph(42) == nullptr)
            return kFallbackMask;
    }
    return u'*';
}

Ref<UITexture> UIInput::PrepareOverlay(Ref<UITexture> widget, const char* name)
{
    if (!Exists(widget))
    {
        widget = LoomTools::AddWidgetChild<UITexture>(label->get_gameObject());
        widget->get_gameObject()->set_name(Scripting::NewString(name));
        widget->set_mainTexture(mBlankTex);
        widget->fillGeometry = false;
        widget->set_pivot(label->get_pivot());
        widget->SetAnchor(label->get_transform());
        return widget;
    }
    widget->set_pivot(label->get_pivot());
    widget->set_mainTexture(mBlankTex);
    widget->MarkAsChanged();
    widget->set_enabled(true);
    return widget;
}

void UIInput::UpdateLabel()
{
    if (!Exists(label))
        return;
    InitIfNeeded();
    const bool selected = get_isSelected();
    std::u16string full(View(mValue));
    const StringRef ime = Input::get_compositionString();
    const bool empty = full.empty() && IsEmpty(ime);
    label->set_color(empty && !selected ? mDefaultColor : activeTextColor);

    std::u16string shown;
    if (empty)
    {
        if (!selected)
            shown = View(mDefaultText);
        RestoreLabelPivot();
    }
    else
    {
        if (inputType == InputType::Password)
            full.assign(full.size(), MaskCharacter());
        std::int32_t caretIndex = 0;
        if (selected)
        {
            caretIndex = std::min(std::int32_t(full.size()), get_cursorPosition());
            full.insert(std::size_t(std::max(caretIndex, 0)), View(ime));
        }
        if (selected && label->get_overflowMethod() == UILabel::Overflow::ClampContent && label->get_maxLineCount() == 1)
        {
            const std::int32_t offset = label->OffsetToFit(Text(full));
            if (offset == 0)
            {
                mDrawStart = 0;
                RestoreLabelPivot();
            }
            else if (caretIndex < mDrawStart)
            {
                mDrawStart = caretIndex;
                SetPivotToLeft();
            }
            else if (offset < mDrawStart)
            {
                mDrawStart = offset;
                SetPivotToLeft();
            }
            else
            {
                const std::int32_t upToCaret =
                    label->OffsetToFit(Text(std::u16string_view(full).substr(0, std::size_t(caretIndex))));
                if (upToCaret > mDrawStart)
                {
                    mDrawStart = upToCaret;
                    SetPivotToRight();
                }
            }
            shown = mDrawStart != 0 ? full.substr(std::min(std::size_t(mDrawStart), full.size())) : full;
        }
        else
        {
            mDrawStart = 0;
            RestoreLabelPivot();
            shown = full;
        }
    }
    label->set_text(Text(shown));

    if (!selected || (mKeyboard != nullptr && !get_inputShouldBeHidden()))
    {
        Cleanup();
        return;
    }

    if (!Exists(mBlankTex))
    {
        mBlankTex = Ref<Texture2D>(static_cast<Texture2D*>(NewScriptingObject(Texture2D::s_ScriptingClass)));
        mBlankTex->Construct(2, 2, Texture2D::kDefaultFormat, false);
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < 2; ++x)
                mBlankTex->SetPixel(x, y, Color(1.0f, 1.0f, 1.0f, 1.0f));
        mBlankTex->Apply();
    }

    if (mSelectionStart != mSelectionEnd)
        mHighlight = PrepareOverlay(mHighlight, kHighlightName);
    mCaret = PrepareOverlay(mCaret, kCaretName);

    const std::int32_t from = mSelectionStart - mDrawStart;
    const std::int32_t to = mSelectionEnd - mDrawStart;
    if (mSelectionStart == mSelectionEnd || !Exists(mHighlight))
    {
        label->FillCaretAndHighlight(from, to, mCaret->geometry, nullptr, caretColor, selectionColor);
        if (Exists(mHighlight))
            mHighlight->set_enabled(false);
    }
    else
    {
        label->FillCaretAndHighlight(from, to, mCaret->geometry, mHighlight->geometry, caretColor, selectionColor);
        mHighlight->set_enabled(mHighlight->geometry->get_hasVertices());
    }
    mNextBlink = UnscaledClock::get_time() + kBlinkInterval;
    mLastAlpha = label->finalAlpha;
}

void UIInput::Cleanup()
{
    if (Exists(mHighlight))
        mHighlight->set_enabled(false);
    if (Exists(mCaret))
        mCaret->set_enabled(false);
    if (Exists(mBlankTex))
    {
        LoomTools::DestroyDeferred(mBlankTex);
        mBlankTex = nullptr;
    }
}
