/*
 * Turns paragraphs into lines and puts the window of lines picked by the scroll position into the
 * label. Adding text or resizing the label leads to Rebuild, which wraps every stored paragraph
 * again, counts the lines in mTotalLines and then redraws. Scrolling changes mScroll alone and
 * goes straight to UpdateVisibleText, which reuses the lines from the last Rebuild. With a scroll
 * bar set, a new position travels through the bar and comes back by way of OnScrollBar, so Start
 * has to hook that handler first.
 */
#include "App/UIToolkit/Text/UITextList.h"

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    // Asks the engine's own conversion to bool instead of comparing the reference with null.
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    // The text's pieces between separators, empty ones kept.
    Scripting::ArrayRef<StringRef> Split(const StringRef& text, Scripting::ArrayRef<char16_t> separators)
    {
        const std::u16string_view all(text->GetChars(), std::size_t(text->GetLength()));
        const std::u16string_view seps(separators.Data(), std::size_t(separators.Length()));
        std::vector<std::u16string_view> pieces;
        std::size_t start = 0;
        // Runs one step past the end so the last piece is stored too; the size test comes first
        // and keeps all[i] in range. "a\n\nb" gives "a", "" and "b", and an empty text gives one
        // empty piece, so a blank paragraph still takes up a line.
        for (std::size_t i = 0; i <= all.size(); ++i)
        {
            if (i == all.size() || seps.find(all[i]) != std::u16string_view::npos)
            {
                pieces.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        }
        auto lines = Scripting::ArrayRef<StringRef>::New(std::int32_t(pieces.size()));
        for (std::size_t i = 0; i < pieces.size(); ++i)
            lines[std::int32_t(i)] = Scripting::NewString(pieces[i]);
        return lines;
    }
}

void UITextList::Construct()
{
    style = Style::Text;
    paragraphHistory = 50;
    mSeparator = Scripting::ArrayRef<char16_t>::New(1);
    mSeparator[0] = u'\n';
    mParagraphs = FastList<Ref<Paragraph>>::New();
}

bool UITextList::get_isValid()
{
    return Exists(textLabel) && Exists(textLabel->get_anyFont());
}

float UITextList::get_lineHeight()
{
    return Exists(textLabel) ? float(textLabel->get_fontSize()) + textLabel->get_effectiveSpacingY() : 20.0f;
}

// Reads textLabel without a test of its own, because get_lineHeight answers 20 even without a
// label; callers must check get_isValid first. A height of 100 with lines of 16 gives 6: a line
// that fits only in part is not counted.
std::int32_t UITextList::VisibleLineCount()
{
    const float lineHeight = get_lineHeight();
    if (!(lineHeight > 0.0f))
        return 0;
    return Mathf::FloorToInt(float(textLabel->get_height()) / lineHeight);
}

std::int32_t UITextList::get_scrollHeight()
{
    // A line without height cannot be scrolled by.
    if (!get_isValid() || !(get_lineHeight() > 0.0f))
        return 0;
    // 40 lines with 10 visible leave 30 to scroll by; a text shorter than the label gives 0, not a
    // negative count.
    return std::max(0, mTotalLines - VisibleLineCount());
}

void UITextList::set_scrollValue(float value)
{
    value = Mathf::Clamp01(value);
    if (!get_isValid() || mScroll == value)
        return;
    // mScroll is not written here when there is a bar: OnScrollBar stores the value and redraws,
    // so the list and the bar hold the same position.
    if (Exists(scrollBar))
        scrollBar->set_value(value);
    else
    {
        mScroll = value;
        UpdateVisibleText();
    }
}

void UITextList::Clear()
{
    mParagraphs->Clear();
    UpdateVisibleText();
}

void UITextList::Add(StringRef text)
{
    Add(text, true);
}

void UITextList::Add(StringRef text, bool)
{
    // At the limit the oldest Paragraph is taken out and refilled as the newest: with a history of
    // 50, the 51st text reuses the first object. A history of 0 or less still keeps one paragraph.
    Ref<Paragraph> ce;
    // An empty list has no oldest paragraph to reuse, whatever the history.
    if (mParagraphs->size < paragraphHistory || mParagraphs->size == 0)
        ce = Ref<Paragraph>(static_cast<Paragraph*>(NewScriptingObject(Paragraph::s_ScriptingClass)));
    else
    {
        ce = mParagraphs->buffer[0];
        mParagraphs->RemoveAt(0);
    }
    ce->text = text;
    mParagraphs->Add(ce);
    Rebuild();
}

void UITextList::Start()
{
    if (!Exists(textLabel))
        textLabel = GetComponentInChildren<UILabel>();
    // Comes before the set_scrollValue calls below, which reach mScroll through this handler when
    // a bar is set.
    if (Exists(scrollBar))
        EventDelegate::Add(scrollBar->onChange, EventDelegate::MakeHandler<&UITextList::OnScrollBar>(Ref<UITextList>(this)));
    if (!Exists(textLabel))
        return;
    // Wrapping and the visible line count both depend on the label's size, so the label must not
    // resize itself to the text it is given.
    textLabel->set_overflowMethod(UILabel::Overflow::ClampContent);
    if (style == Style::Chat)
    {
        textLabel->set_pivot(UIWidget::Pivot::BottomLeft);
        set_scrollValue(1.0f);
    }
    else
    {
        textLabel->set_pivot(UIWidget::Pivot::TopLeft);
        set_scrollValue(0.0f);
    }
}

void UITextList::Update()
{
    if (!get_isValid())
        return;
    // The width decides where lines break and the height how many show, so either change needs a
    // full Rebuild. The size is recorded only while the list is valid.
    if (textLabel->get_width() != mLastWidth || textLabel->get_height() != mLastHeight)
    {
        mLastWidth = textLabel->get_width();
        mLastHeight = textLabel->get_height();
        Rebuild();
    }
}

void UITextList::OnScroll(float val)
{
    const std::int32_t sh = get_scrollHeight();
    // A non-zero scroll height also proves the line height is above zero, which OnDrag relies on
    // for its division. The step here is val times the line height, in lines: 0.1 at height 20
    // moves two lines, or 2/30 of the range when 30 are hidden.
    if (sh != 0)
        set_scrollValue(mScroll - val * get_lineHeight() / float(sh));
}

void UITextList::OnDrag(Vector2 delta)
{
    const std::int32_t sh = get_scrollHeight();
    // delta.y over the line height is the number of lines dragged: 40 at height 20 is two lines.
    // set_scrollValue clamps a drag past either end.
    if (sh != 0)
        set_scrollValue(mScroll + (delta.y / get_lineHeight()) / float(sh));
}

void UITextList::OnScrollBar()
{
    // UIProgressBar::current is the bar reporting a change, so this works only as a change
    // handler.
    mScroll = UIProgressBar::current->get_value();
    UpdateVisibleText();
}

void UITextList::Rebuild()
{
    if (!get_isValid())
        return;
    // The label's wrap takes the whole height as its region, so only the
    // width limits the lines.
    mTotalLines = 0;
    for (std::int32_t i = 0; i < mParagraphs->size; ++i)
    {
        const Ref<Paragraph> p = mParagraphs->buffer[i];
        StringRef wrapped;
        textLabel->Wrap(p->text, &wrapped, kWrapHeight);
        p->lines = Split(wrapped, mSeparator);
        mTotalLines += p->lines.Length();
    }
    // Only a UIScrollBar has a bar size; another kind of progress bar is left alone. The size is
    // the visible share: 40 lines with 30 hidden give 0.25.
    if (auto* bar = Exists(scrollBar) ? dynamic_cast<UIScrollBar*>(scrollBar.Get()) : nullptr)
        bar->set_barSize(mTotalLines == 0 ? 1.0f : 1.0f - float(get_scrollHeight()) / float(mTotalLines));
    UpdateVisibleText();
}

void UITextList::UpdateVisibleText()
{
    if (!get_isValid())
        return;
    if (mTotalLines == 0)
    {
        textLabel->set_text(Scripting::NewString(""));
        return;
    }
    std::int32_t maxLines = VisibleLineCount();
    const std::int32_t offset =
        std::max(0, Mathf::RoundToInt(mScroll * float(std::max(0, mTotalLines - maxLines))));
    std::u16string final;
    std::int32_t skipped = 0;
    for (std::int32_t i = 0; maxLines > 0 && i < mParagraphs->size; ++i)
    {
        const Ref<Paragraph> p = mParagraphs->buffer[i];
        for (std::int32_t b = 0; maxLines > 0 && b < p->lines.Length(); ++b)
        {
            if (skipped < offset)
            {
                ++skipped;
                continue;
            }
            if (!final.empty())
                final += kLineSeparator;
            final.append(p->lines[b]->GetChars(), std::size_t(p->lines[b]->GetLength()));
            // maxLines counts down the room left, and both loops stop once it reaches 0.
            --maxLines;
        }
    }
    textLabel->set_text(Scripting::NewString(std::u16string_view(final)));
}

void RegisterUITextListClass(ScriptingImagePtr image)
{
    using T = UITextList;
    constexpr std::uint32_t kRuntimeOnly = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    Scripting::ClassBuilder<T> builder(image, "", "UITextList", MonoBehaviour::s_ScriptingClass);
    builder.ClassAttribute<ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kTextListMenu));
    builder.Method<&T::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
    ORVAN_SCRIPTING_FIELD(builder, textLabel);
    ORVAN_SCRIPTING_FIELD(builder, scrollBar);
    ORVAN_SCRIPTING_FIELD(builder, style);
    ORVAN_SCRIPTING_FIELD(builder, paragraphHistory);
    builder.Field("mSeparator", &T::mSeparator, kRuntimeOnly);
    builder.Field("mParagraphs", &T::mParagraphs, kRuntimeOnly);
    builder.Field("mScroll", &T::mScroll, kRuntimeOnly);
    builder.Field("mTotalLines", &T::mTotalLines, kRuntimeOnly);
    builder.Field("mLastWidth", &T::mLastWidth, kRuntimeOnly);
    builder.Field("mLastHeight", &T::mLastHeight, kRuntimeOnly);
    ORVAN_SCRIPTING_METHOD(builder, get_isValid);
    ORVAN_SCRIPTING_METHOD(builder, get_scrollValue);
    ORVAN_SCRIPTING_METHOD(builder, set_scrollValue);
    ORVAN_SCRIPTING_METHOD(builder, get_lineHeight);
    ORVAN_SCRIPTING_METHOD(builder, get_scrollHeight);
    ORVAN_SCRIPTING_METHOD(builder, Clear);
    // Add is overloaded, so the cast picks which form is registered.
    builder.Method<static_cast<void (T::*)(StringRef)>(&T::Add)>("Add");
    builder.Method<static_cast<void (T::*)(StringRef, bool)>(&T::Add)>("Add");
    ORVAN_SCRIPTING_METHOD(builder, Start);
    ORVAN_SCRIPTING_METHOD(builder, Update);
    ORVAN_SCRIPTING_METHOD(builder, OnScroll);
    ORVAN_SCRIPTING_METHOD(builder, OnDrag);
    ORVAN_SCRIPTING_METHOD(builder, OnScrollBar);
    ORVAN_SCRIPTING_METHOD(builder, Rebuild);
    ORVAN_SCRIPTING_METHOD(builder, UpdateVisibleText);
    builder.Property("isValid", "get_isValid");
    builder.Property("scrollValue", "get_scrollValue", "set_scrollValue");
    builder.Property("lineHeight", "get_lineHeight");
    builder.Property("scrollHeight", "get_scrollHeight");
    const ScriptingClassPtr list = builder.Register();
    Scripting::RegisterEnum<T::Style>(image, "", "Style", list);
    // Registered after the list because it names the list's class as its declaring type.
    Scripting::ClassBuilder<T::Paragraph> paragraph(image, "", "Paragraph", GetScriptingCorlibClasses().m_Object);
    paragraph.DeclaringType(list);
    ORVAN_SCRIPTING_FIELD(paragraph, text);
    ORVAN_SCRIPTING_FIELD(paragraph, lines);
    paragraph.Register();
}
