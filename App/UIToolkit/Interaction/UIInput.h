#pragma once
// The text-entry control. It shows its text through a label, opens the
// on-screen keyboard when it gains focus (one frame after the selection),
// validates every character typed or set, limits the length, masks
// passwords, draws a blinking caret and a selection highlight over the
// label, scrolls a single-line clamped label to keep the caret in view, and
// keeps its value in the preferences under `savedAs`. Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"

#include <cstdint>
#include <string>
#include <string_view>

class UILabel;
class UITexture;
namespace OrvanEngine
{
    class Texture2D;
    class TouchScreenKeyboard;
}

class UIInput : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIInput)
public:
    using StringRef = Scripting::Ref<System::String>;

    enum class InputType : std::int32_t
    {
        Standard = 0,
        AutoCorrect = 1,
        Password = 2,
    };
    enum class OnReturnKey : std::int32_t
    {
        Default = 0,
        Submit = 1,
        NewLine = 2,
    };
    enum class Validation : std::int32_t
    {
        None = 0,
        Integer = 1,
        Float = 2,
        Alphanumeric = 3,
        Username = 4,
        Name = 5,
    };
    // The text so far, the index the character goes to, the character; 0
    // adds nothing.
    class OnValidate final : public Scripting::Delegate<char16_t(StringRef, std::int32_t, char16_t)>
    {
        ORVAN_SCRIPTING_CLASS(OnValidate)
    };

    // Stands in for a line break in the configured starting value.
    static constexpr char16_t kLineBreakEscape[] = u"\\n";
    // Shown in a hidden keyboard field so a backspace there is seen.
    static constexpr char16_t kHiddenPlaceholder[] = u"|";
    // The mask when the label's font has no asterisk.
    static constexpr char16_t kFallbackMask = u'\u2022';
    static constexpr char kCaretName[] = "Input Caret";
    static constexpr char kHighlightName[] = "Input Highlight";
    static constexpr float kBlinkInterval = 0.5f;

    void Construct();

    StringRef get_value();
    void set_value(StringRef text);
    bool get_isSelected();
    void set_isSelected(bool value);
    StringRef get_defaultText();
    void set_defaultText(StringRef text);
    bool get_inputShouldBeHidden();
    std::int32_t get_cursorPosition();
    void set_cursorPosition(std::int32_t value);
    std::int32_t get_selectionStart();
    void set_selectionStart(std::int32_t value);
    std::int32_t get_selectionEnd() { return get_cursorPosition(); }
    void set_selectionEnd(std::int32_t value) { set_cursorPosition(value); }
    Scripting::Ref<UITexture> get_caret() { return mCaret; }

    StringRef Validate(StringRef text);
    char16_t Validate(StringRef text, std::int32_t pos, char16_t ch);

    // Overridable, in slot order.
    virtual void Insert(StringRef text);
    virtual void Cleanup();

    void DoBackspace();
    void Submit();
    void UpdateLabel();
    void RemoveFocus() { set_isSelected(false); }
    void SaveValue() { SaveToPlayerPrefs(mValue); }
    void LoadValue();
    StringRef GetLeftText();
    StringRef GetRightText();
    StringRef GetSelection();
    std::int32_t GetCharUnderMouse();

    // Messages.
    void Start();
    void Update();
    void OnDisable() { Cleanup(); }
    void OnSelect(bool isSelected);
    void OnPress(bool isPressed);
    void OnDrag(OrvanEngine::Vector2 delta);

    static void ResetStatics();

    // Stored.
    Scripting::Ref<UILabel> label;
    InputType inputType;
    OnReturnKey onReturnKey;
    std::int32_t keyboardType;
    bool hideInput;
    bool selectAllTextOnFocus;
    Validation validation;
    std::int32_t characterLimit;
    StringRef savedAs;
    Scripting::Ref<OrvanEngine::GameObject> selectOnTab;
    OrvanEngine::Color activeTextColor;
    OrvanEngine::Color caretColor;
    OrvanEngine::Color selectionColor;
    EventDelegate::ListRef onSubmit;
    EventDelegate::ListRef onChange;
    Scripting::Ref<OnValidate> onValidate;
    StringRef mValue;
    // Run-time.
    StringRef mDefaultText;
    OrvanEngine::Color mDefaultColor;
    bool mDoInit;
    UIWidget::Pivot mPivot;
    bool mLoadSavedValue;
    std::int32_t mSelectionStart;
    std::int32_t mSelectionEnd;
    Scripting::Ref<UITexture> mHighlight;
    Scripting::Ref<UITexture> mCaret;
    Scripting::Ref<OrvanEngine::Texture2D> mBlankTex;
    float mNextBlink;
    float mLastAlpha;
    StringRef mCached;
    std::int32_t mSelectMe;

    inline static Scripting::Ref<UIInput> current;
    inline static Scripting::Ref<UIInput> selection;
    inline static std::int32_t mDrawStart;
    inline static StringRef mLastIME;
    inline static Scripting::Ref<OrvanEngine::TouchScreenKeyboard> mKeyboard;
    inline static bool mWaitForKeyboard;

protected:
    void Init();
    void InitIfNeeded();
    void ExecuteOnChange();
    void SaveToPlayerPrefs(StringRef text);
    // The stored indices, within 0..length of the value.
    std::int32_t ClampedIndex(std::int32_t index);
    char16_t ValidateChar(std::u16string_view built, char16_t ch);
    void SetPivotToLeft();
    void SetPivotToRight();
    void RestoreLabelPivot();
    Scripting::Ref<UITexture> PrepareOverlay(Scripting::Ref<UITexture> widget, const char* name);
    char16_t MaskCharacter();
};

void RegisterInputClasses(ScriptingImagePtr image);
