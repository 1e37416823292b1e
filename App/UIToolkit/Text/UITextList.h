#pragma once
// A scrolling list of text paragraphs (a log or a chat) shown on one label:
// it keeps the most recent paragraphs, wraps them into lines with the
// label's settings, and writes the visible window of lines into the label.
// Scrolled by an optional scroll bar, the pointer's wheel and dragging. A
// line height of 0 or less (font size 0, negative spacing) shows nothing
// and never scrolls. Main thread only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/Forward.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class UILabel;
class UIProgressBar;

class UITextList : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UITextList)
public:
    enum class Style : std::int32_t
    {
        // Newest text at the bottom of a list read from the top.
        Text = 0,
        // Anchored at the bottom left and scrolled to the end.
        Chat = 1,
    };

    class Paragraph final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Paragraph)
    public:
        Scripting::StringRef text;
        Scripting::ArrayRef<Scripting::StringRef> lines;
    };

    // Starts each visible line after the first.
    static constexpr char16_t kLineSeparator[] = u"\n";
    static constexpr std::int32_t kWrapHeight = 1000000;

    // The field initialisers.
    void Construct();

    bool get_isValid();
    float get_scrollValue() { return mScroll; }
    void set_scrollValue(float value);
    // Font size plus line spacing; 20 without a label.
    float get_lineHeight();
    // Lines that do not fit the label; 0 when not valid.
    std::int32_t get_scrollHeight();

    void Clear();
    void Add(Scripting::StringRef text);
    // The flag has no effect.
    void Add(Scripting::StringRef text, bool updateVisible);

    // Engine messages and notifications.
    void Start();
    void Update();
    void OnScroll(float val);
    void OnDrag(OrvanEngine::Vector2 delta);
    // The scroll bar's change handler.
    void OnScrollBar();

    void Rebuild();
    void UpdateVisibleText();

    // Settings, in stored order.
    Scripting::Ref<UILabel> textLabel;
    Scripting::Ref<UIProgressBar> scrollBar;
    Style style;
    std::int32_t paragraphHistory;

    // Run time.
    Scripting::ArrayRef<char16_t> mSeparator;
    Scripting::Ref<FastList<Scripting::Ref<Paragraph>>> mParagraphs;
    float mScroll;
    std::int32_t mTotalLines;
    std::int32_t mLastWidth;
    std::int32_t mLastHeight;

private:
    // Lines that fit the label's height; 0 when a line has no height.
    std::int32_t VisibleLineCount();
};

void RegisterUITextListClass(ScriptingImagePtr image);
