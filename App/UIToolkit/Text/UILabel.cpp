/*
 * Turns a text and its settings into wrapped, measured and coloured glyph geometry for a widget,
 * and finds the character, word or link at a point. Setters store a value and flag it; ProcessText
 * then wraps the text, shrinking the print or resizing the widget as the overflow method asks, and
 * keeps the outcome in mProcessedText, mCalculatedSize and mScale. LoomText does the layout from
 * static, shared settings: ApplyToLayout loads them, the caller uses them at once, and
 * ClearLayoutFonts drops the fonts. Processed text must be fetched before ApplyToLayout, because
 * processing may clear those fonts. Font and atlas events reach labels through activeLabels.
 */
#include "App/UIToolkit/Text/UILabel.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    // Stands in for a side without a limit. A float holds this number exactly, so multiplying it
    // by a draw region share does not distort it before rounding.
    constexpr std::int32_t kUnbounded = 1000000;
    // What a link looks like in a text; they match the link code of the
    // layout's markup.
    constexpr std::u16string_view kLinkOpen = u"[url=";
    constexpr std::u16string_view kLinkTargetEnd = u"]";
    constexpr std::u16string_view kLinkClose = u"[/url]";
    // The characters that end a word.
    constexpr char16_t kWordDelimiters[] = {u' ', u'\n', u',', u'.'};
    constexpr char kPercentSuffix[] = "%";
    constexpr char kProgressFormat[] = "%.2f";

    // Asks the engine's own conversion whether the object exists. Setters compare raw pointers
    // instead, because they care whether the reference is the same one, not whether it is alive.
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    // The view borrows the string's characters, so it must not outlive the string. Null and an
    // empty string both give an empty view; set_text tells them apart itself.
    std::u16string_view View(const StringRef& s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }

    bool IsEmpty(const StringRef& s) { return s == nullptr || s->GetLength() == 0; }

    // The engine's approximate equality of colours and vectors.
    bool Differ(Color a, Color b)
    {
        // Compares the squared distance over the four channels with about 1e-10, so colours closer
        // than about 0.00001 count as equal. One byte step in a single channel (1/255, squared
        // about 0.000015) is already a difference.
        const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
        return dr * dr + dg * dg + db * db + da * da >= 9.99999944e-11f;
    }
    bool Differ(Vector2 a, Vector2 b) { return Vector2::op_Inequality(a, b); }

    Color32 ToBytes(Color c) { return Color32::op_Implicit(c); }

    // Makes a size even, 7 to 8 while 8 stays 8, so half of a widget's width or height is a whole
    // number for centred pivots.
    std::int32_t RaiseOdd(std::int32_t v) { return (v & 1) == 1 ? v + 1 : v; }
}

void UILabel::Construct()
{
    UIWidget::Construct();
    crispness = Crispness::Limited;
    mText = Scripting::NewString("");
    mFontSize = 16;
    mFontStyle = FontStyle::Normal;
    mAlignment = LoomText::Alignment::Automatic;
    mEncoding = true;
    mMaxLineCount = 0;
    mEffectStyle = Effect::None;
    mEffectColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    mSymbols = LoomText::SymbolStyle::Normal;
    mEffectDistance = Vector2(1.0f, 1.0f);
    mOverflow = Overflow::ShrinkContent;
    mApplyGradient = false;
    mGradientTop = Color(1.0f, 1.0f, 1.0f, 1.0f);
    mGradientBottom = Color(0.7f, 0.7f, 0.7f, 1.0f);
    // True means there is nothing to convert; OnStart acts on a stored false by limiting the label
    // to one line.
    mLegacyMultiLine = true;
    mDensity = 1.0f;
    // Nothing has been laid out yet, so the first read of the text or of a size must process.
    mNeedsProcessing = true;
    mScale = 1.0f;
    UIFont::AddChangeListener(&UILabel::OnFontChanged);
    UIAtlas::AddChangeListener(&UILabel::OnAtlasChanged);
}

// ---- Fonts ----

bool UILabel::HasBitmapFont() { return Exists(mBitmapFont); }

// Also true for a bitmap font asset that wraps an engine font, since get_engineFont looks through
// it. Such a label has both HasBitmapFont and HasEngineFont true.
bool UILabel::HasEngineFont() { return Exists(get_engineFont()); }

// Ratio of the wanted size to the size the font was made at: mFontSize 24 with a font of 16 draws
// at 1.5.
float UILabel::BitmapScale()
{
    const std::int32_t size = HasBitmapFont() ? mBitmapFont->get_defaultSize() : 0;
    // A font without a size draws at its own scale rather than dividing by 0.
    return size == 0 ? 1.0f : float(mFontSize) / float(size);
}

// A label outside any root gets 1, which leaves the density neutral.
float UILabel::RootPixelDensity()
{
    const Ref<UIRoot> r = get_root();
    return Exists(r) ? r->get_pixelSizeAdjustment() : 1.0f;
}

// The label's own engine font wins; otherwise the one wrapped by the bitmap font asset is used,
// which may be null.
Ref<Font> UILabel::get_engineFont()
{
    if (Exists(mEngineFont))
        return mEngineFont;
    return HasBitmapFont() ? mBitmapFont->get_dynamicFont() : nullptr;
}

void UILabel::set_engineFont(Ref<Font> value)
{
    if (mEngineFont.Get() == value.Get())
        return;
    // The label leaves its panel while the old font is still set; the fields change after that.
    // The two font fields exclude each other, so setting one clears the other.
    SetActiveEngineFont(nullptr);
    RemoveFromPanel();
    mEngineFont = value;
    mBitmapFont = nullptr;
    changed = true;
    mNeedsProcessing = true;
    SetActiveEngineFont(value);
    Reprocess();
    // The base version is called on purpose: the label's own MarkAsChanged would raise
    // mNeedsProcessing again and repeat the layout that Reprocess has just done.
    if (Exists(mActiveEngineFont))
        UIWidget::MarkAsChanged();
}

// Assigning the font already held does nothing, which is why the change handlers below go through
// null to force a refresh. MarkAsChanged only flags the text; it is laid out at the next read.
void UILabel::set_bitmapFont(Ref<UIFont> value)
{
    if (mBitmapFont.Get() == value.Get())
        return;
    RemoveFromPanel();
    mEngineFont = nullptr;
    mBitmapFont = value;
    MarkAsChanged();
}

Ref<Object> UILabel::get_anyFont()
{
    // A destroyed bitmap font is passed over here, so the engine font field is what is returned
    // then.
    if (HasBitmapFont())
        return Ref<Object>(mBitmapFont.Get());
    return Ref<Object>(mEngineFont.Get());
}

void UILabel::set_anyFont(Ref<Object> value)
{
    if (Ref<UIFont> font = Scripting::As<UIFont>(value); font != nullptr)
        set_bitmapFont(font);
    else if (Ref<Font> engine = Scripting::As<Font>(value); engine != nullptr)
        set_engineFont(engine);
    else
        set_engineFont(nullptr);
}

// Order of preference: a material set on the label, then the bitmap font's, then the engine
// font's. OnStart reads the shader of whichever wins to decide on premultiplied colours.
Ref<Material> UILabel::get_material()
{
    if (Exists(mMaterial))
        return mMaterial;
    if (HasBitmapFont())
        return mBitmapFont->get_material();
    if (Exists(mEngineFont))
        return mEngineFont->get_material();
    return nullptr;
}

void UILabel::set_material(Ref<Material> value)
{
    if (mMaterial.Get() == value.Get())
        return;
    RemoveFromPanel();
    mMaterial = value;
    MarkAsChanged();
}

void UILabel::SetActiveEngineFont(Ref<Font> font)
{
    if (mActiveEngineFont.Get() != font.Get())
        mActiveEngineFont = font;
}

// Only Crispness::Always counts. With the default, Limited, the text keeps its font size and
// shrinks through mScale.
bool UILabel::get_isCrisp() { return HasEngineFont() && crispness == Crispness::Always; }

// The engine font field is enough here, because a font wrapped by an asset is already covered by
// HasBitmapFont.
bool UILabel::get_isValid() { return HasBitmapFont() || Exists(mEngineFont); }

// For an engine font this is the label's own size, while a bitmap font reports the size it was
// made at and mFontSize enters through BitmapScale instead. ProcessText starts its shrinking from
// this number.
std::int32_t UILabel::get_defaultFontSize()
{
    if (HasEngineFont())
        return mFontSize;
    return HasBitmapFont() ? mBitmapFont->get_defaultSize() : 16;
}

// ---- Settings and their change rules ----

#define LABEL_RULE_M(field, value)                                                                                     \
    if (field != value)                                                                                                \
    {                                                                                                                  \
        field = value;                                                                                                 \
        MarkAsChanged();                                                                                               \
    }
// The three rules differ in when the text is laid out: M marks the whole widget and leaves
// processing for the next read, R processes at once, and F only raises the flags. The arguments
// are expanded several times, so pass plain names or constants without side effects.
#define LABEL_RULE_R(field, value)                                                                                     \
    if (field != value)                                                                                                \
    {                                                                                                                  \
        field = value;                                                                                                 \
        changed = true;                                                                                                \
        mNeedsProcessing = true;                                                                                       \
        Reprocess();                                                                                                   \
    }
// Unlike M, this does not call the base MarkAsChanged, and unlike R it does no layout; the next
// ProcessIfNeeded picks the change up.
#define LABEL_RULE_F(field, value)                                                                                     \
    if (field != value)                                                                                                \
    {                                                                                                                  \
        field = value;                                                                                                 \
        changed = true;                                                                                                \
        mNeedsProcessing = true;                                                                                       \
    }

void UILabel::set_text(StringRef value)
{
    // Null and "" look the same through View, so their nullness is compared too. Going from "" to
    // null passes this test but then changes nothing, because the old text is already empty.
    if (View(mText) == View(value) && (mText == nullptr) == (value == nullptr))
        return;
    if (IsEmpty(value))
    {
        if (!IsEmpty(mText))
        {
            // An empty string is stored rather than the null that may have been passed.
            mText = Scripting::NewString("");
            MarkAsChanged();
            Reprocess();
        }
    }
    else
    {
        mText = value;
        MarkAsChanged();
        Reprocess();
    }
    // Comes after Reprocess, so the collider is fitted to the size the new text produced.
    if (autoResizeBoxCollider)
        ResizeCollider();
}

void UILabel::set_fontSize(std::int32_t value)
{
    // The size must stay within 0 to 256: 300 is stored as 256 and -5 as 0. With an engine font, 0
    // makes ProcessText produce an empty text.
    value = std::clamp(value, 0, 256);
    LABEL_RULE_R(mFontSize, value)
}

void UILabel::set_fontStyle(FontStyle value) { LABEL_RULE_R(mFontStyle, value) }
void UILabel::set_alignment(LoomText::Alignment value) { LABEL_RULE_R(mAlignment, value) }
void UILabel::set_applyGradient(bool value) { LABEL_RULE_M(mApplyGradient, value) }
void UILabel::set_spacingX(std::int32_t value) { LABEL_RULE_M(mSpacingX, value) }
void UILabel::set_spacingY(std::int32_t value) { LABEL_RULE_M(mSpacingY, value) }
void UILabel::set_useFloatSpacing(bool value) { LABEL_RULE_F(mUseFloatSpacing, value) }

void UILabel::set_shrinkToFit(bool value)
{
    // Setting false leaves the current overflow method as it is, whatever that is; pick another
    // one through set_overflowMethod.
    if (!value)
        return;
    LABEL_RULE_F(mOverflow, Overflow::ShrinkContent)
}
void UILabel::set_encoding(bool value) { LABEL_RULE_F(mEncoding, value) }
void UILabel::set_symbolStyle(LoomText::SymbolStyle value) { LABEL_RULE_F(mSymbols, value) }
void UILabel::set_overflowMethod(Overflow value) { LABEL_RULE_F(mOverflow, value) }
void UILabel::set_effectStyle(Effect value) { LABEL_RULE_F(mEffectStyle, value) }

void UILabel::set_gradientTop(Color value)
{
    if (!Differ(mGradientTop, value))
        return;
    mGradientTop = value;
    // Without a gradient the colour is stored but nothing on screen depends on it. Turning the
    // gradient on marks the label, and the stored colour is used then.
    if (mApplyGradient)
        MarkAsChanged();
}

void UILabel::set_gradientBottom(Color value)
{
    if (!Differ(mGradientBottom, value))
        return;
    mGradientBottom = value;
    if (mApplyGradient)
        MarkAsChanged();
}

void UILabel::set_floatSpacingX(float value)
{
    // Tested before the comparison and the store, so a value turned down here leaves the old
    // spacing and the layout untouched.
    if (!LoomMath::AcceptFinite("UILabel.floatSpacingX", {value}))
        return;
    if (Mathf::Approximately(mFloatSpacingX, value))
        return;
    mFloatSpacingX = value;
    MarkAsChanged();
}

void UILabel::set_floatSpacingY(float value)
{
    if (!LoomMath::AcceptFinite("UILabel.floatSpacingY", {value}))
        return;
    if (Mathf::Approximately(mFloatSpacingY, value))
        return;
    mFloatSpacingY = value;
    MarkAsChanged();
}

void UILabel::set_multiLine(bool value)
{
    if (get_multiLine() == value)
        return;
    // A line count of 0 means no limit, so true maps to 0 and false to 1.
    const std::int32_t count = value ? 0 : 1;
    LABEL_RULE_F(mMaxLineCount, count)
}

void UILabel::set_maxLineCount(std::int32_t value)
{
    if (mMaxLineCount == value)
        return;
    // Negative counts become 0. A label that shrinks its content is also measured again, because
    // the room it needs depends on the number of lines.
    value = std::max(value, 0);
    LABEL_RULE_F(mMaxLineCount, value)
    if (mOverflow == Overflow::ShrinkContent)
        MakePixelPerfect();
}

void UILabel::set_effectColor(Color value)
{
    if (!Differ(mEffectColor, value))
        return;
    mEffectColor = value;
    // The colour is stored in either case, but geometry is flagged only while an effect uses it.
    if (mEffectStyle != Effect::None)
    {
        changed = true;
        mNeedsProcessing = true;
    }
}

void UILabel::set_effectDistance(Vector2 value)
{
    if (!Differ(mEffectDistance, value))
        return;
    mEffectDistance = value;
    changed = true;
    mNeedsProcessing = true;
}

// Raising the flag also marks the geometry as changed; lowering it leaves that mark alone, so a
// pending redraw is not lost.
void UILabel::set_needsProcessing(bool value)
{
    if (value)
        changed = true;
    mNeedsProcessing = value;
}

#undef LABEL_RULE_M
#undef LABEL_RULE_R
#undef LABEL_RULE_F

// ---- Processing ----

void UILabel::ProcessIfNeeded()
{
    if (mNeedsProcessing)
        ProcessText();
}

StringRef UILabel::get_processedText()
{
    // The widget can be resized without going through the label's setters, so the size is compared
    // with the one seen last time. A pass that resizes the label itself from 100 to 60 makes the
    // next call see 60 and process once more, after which the sizes agree.
    if (mLastWidth != mWidth || mLastHeight != mHeight)
    {
        mLastWidth = mWidth;
        mLastHeight = mHeight;
        mNeedsProcessing = true;
    }
    ProcessIfNeeded();
    return mProcessedText;
}

UIWidget::Vector2 UILabel::get_printedSize()
{
    ProcessIfNeeded();
    return mCalculatedSize;
}

// With the resizing overflow methods the text decides the widget's size, so pending text must be
// processed before the base class reads it. The corner, drawing dimension and side queries below
// follow the same rule.
UIWidget::Vector2 UILabel::get_localSize()
{
    ProcessIfNeeded();
    return UIWidget::get_localSize();
}

UIAnchoredRect::Corners UILabel::get_localCorners()
{
    ProcessIfNeeded();
    return UIWidget::get_localCorners();
}

UIAnchoredRect::Corners UILabel::get_worldCorners()
{
    ProcessIfNeeded();
    return UIWidget::get_worldCorners();
}

UIWidget::Vector4 UILabel::get_drawingDimensions()
{
    ProcessIfNeeded();
    return UIWidget::get_drawingDimensions();
}

UIAnchoredRect::Corners UILabel::GetSides(Ref<Transform> relativeTo)
{
    ProcessIfNeeded();
    return UIWidget::GetSides(relativeTo);
}

// With ResizeFreely the text drives the width, so the label reports it as fixed even when no
// anchor holds it.
bool UILabel::get_isAnchoredHorizontally()
{
    return UIWidget::get_isAnchoredHorizontally() || mOverflow == Overflow::ResizeFreely;
}

// The height is driven by the text in both resizing methods, the width only in ResizeFreely, hence
// the extra case here.
bool UILabel::get_isAnchoredVertically()
{
    return UIWidget::get_isAnchoredVertically() || mOverflow == Overflow::ResizeFreely ||
           mOverflow == Overflow::ResizeHeight;
}

// The flags are raised before the base call, so code it runs already sees the text as pending.
void UILabel::MarkAsChanged()
{
    mNeedsProcessing = true;
    changed = true;
    UIWidget::MarkAsChanged();
}

// Without a font nothing is processed and mNeedsProcessing stays as it was, so the work waits
// until a font arrives.
void UILabel::Reprocess()
{
    if (Exists(get_anyFont()))
        ProcessText();
}

// The layout's fonts are static; dropping them keeps one label's font from leaking into the next
// layout or being held longer than needed.
void UILabel::ClearLayoutFonts()
{
    LoomText::bitmapFont = nullptr;
    LoomText::dynamicFont = nullptr;
}

// Wraps mText and measures it. The flag full controls loading and clearing the shared layout
// settings: ApplyToLayout calls back here with false, which keeps the two methods from calling
// each other without end. With no valid font it returns before lowering mNeedsProcessing, so the
// text stays pending.
void UILabel::ProcessText(bool legacyMode, bool full)
{
    if (!get_isValid())
        return;
    changed = true;
    mNeedsProcessing = false;
    const float rx = mDrawRegion.z - mDrawRegion.x;
    const float ry = mDrawRegion.w - mDrawRegion.y;

    LoomText::rectWidth = legacyMode ? (mLegacyMaxLineWidth != 0 ? mLegacyMaxLineWidth : kUnbounded) : mWidth;
    LoomText::rectHeight = legacyMode ? (mLegacyMaxLineHeight != 0 ? mLegacyMaxLineHeight : kUnbounded) : mHeight;
    // The region is the part of the widget the text may use: a draw region from 0 to 0.5 on a
    // width of 200 gives 100. A share of exactly 1 skips the float arithmetic.
    LoomText::regionWidth =
        rx != 1.0f ? Mathf::RoundToInt(float(LoomText::rectWidth) * rx) : LoomText::rectWidth;
    LoomText::regionHeight =
        ry != 1.0f ? Mathf::RoundToInt(float(LoomText::rectHeight) * ry) : LoomText::rectHeight;

    // In legacy mode the font size was kept in the transform's scale, which may be negative on a
    // mirrored label; the absolute value gives a usable size.
    mPrintedFontSize =
        std::abs(legacyMode ? Mathf::RoundToInt(get_cachedTransform()->get_localScale().x) : get_defaultFontSize());
    mScale = 1.0f;
    // No room means an empty text. The return comes before ApplyToLayout, so there are no layout
    // fonts to clear, and mCalculatedSize keeps its former value.
    if (LoomText::regionWidth < 1 || LoomText::regionHeight < 0)
    {
        mProcessedText = Scripting::NewString("");
        return;
    }

    const bool isDynamic = HasEngineFont();
    const bool crisp = get_isCrisp();
    // Remembered so that ApplyToLayout can notice later that the root's pixel density has changed
    // since this pass.
    mDensity = isDynamic && crisp ? RootPixelDensity() : 1.0f;
    if (full)
        ApplyToLayout();
    // Must follow ApplyToLayout, which writes the widget's own size into these fields. A side the
    // text is to determine has to be unbounded while wrapping.
    if (mOverflow == Overflow::ResizeFreely)
        LoomText::rectWidth = LoomText::regionWidth = kUnbounded;
    if (mOverflow == Overflow::ResizeFreely || mOverflow == Overflow::ResizeHeight)
        LoomText::rectHeight = LoomText::regionHeight = kUnbounded;

    if (mPrintedFontSize > 0)
    {
        const std::int32_t startSize = mPrintedFontSize;
        // Tries ever smaller sizes in steps of 2 until the text fits. Only ShrinkContent repeats;
        // the other overflow methods leave after the first pass.
        for (std::int32_t ps = startSize;; ps -= 2)
        {
            if (crisp)
            {
                // Crisp text is laid out at a smaller font size, with mScale left at 1.
                mPrintedFontSize = ps;
                LoomText::fontSize = ps;
            }
            else
            {
                // Other text keeps its font size and is scaled: the second try from 16 uses 14/16
                // = 0.875. A bitmap font also multiplies in BitmapScale.
                mScale = float(ps) / float(startSize);
                LoomText::fontScale = isDynamic ? mScale : BitmapScale() * mScale;
            }
            // The metrics depend on the size or scale just set, so they are refreshed before each
            // wrap.
            LoomText::UpdateMetrics(false);
            const bool fits = LoomText::WrapToRegion(mText, &mProcessedText, true);
            if (mOverflow == Overflow::ShrinkContent && !fits)
            {
                // True while ps is above 2. From 16 the tries run 16, 14, down to 4 and 2; from 15
                // they end with 3 and 1, so ps never reaches 0.
                if (ps - 1 > 1)
                    continue;
                // The smallest attempt did not fit either: it is what will
                // be drawn, so it is what the size and pivot go by.
                mCalculatedSize = LoomText::MeasureText(mProcessedText);
                break;
            }
            mCalculatedSize = LoomText::MeasureText(mProcessedText);
            if (mOverflow == Overflow::ResizeFreely)
            {
                std::int32_t w = std::max(get_minWidth(), Mathf::RoundToInt(mCalculatedSize.x));
                // The text has to fit the region, so the widget must be larger by the inverse
                // share: text 100 wide in a region of 0.5 needs a width of 200.
                if (rx != 1.0f)
                    w = Mathf::RoundToInt(float(w) / rx);
                std::int32_t h = std::max(get_minHeight(), Mathf::RoundToInt(mCalculatedSize.y));
                if (ry != 1.0f)
                    h = Mathf::RoundToInt(float(h) / ry);
                mWidth = RaiseOdd(w);
                mHeight = RaiseOdd(h);
            }
            else if (mOverflow == Overflow::ResizeHeight)
            {
                std::int32_t h = std::max(get_minHeight(), Mathf::RoundToInt(mCalculatedSize.y));
                if (ry != 1.0f)
                    h = Mathf::RoundToInt(float(h) / ry);
                mHeight = RaiseOdd(h);
            }
            if (legacyMode)
            {
                // The measured size moves into the widget's width and height, so the scale that
                // used to carry the font size can go back to 1.
                set_width(Mathf::RoundToInt(mCalculatedSize.x));
                set_height(Mathf::RoundToInt(mCalculatedSize.y));
                get_cachedTransform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
            }
            break;
        }
    }
    else
    {
        // A font size of 0 draws nothing. The scale is reset here as well, so a legacy label with
        // a scale of 0 does not stay collapsed.
        get_cachedTransform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        mProcessedText = Scripting::NewString("");
        mScale = 1.0f;
    }
    if (full)
        ClearLayoutFonts();
}

// Copies this label's settings into the static LoomText fields. Nothing else may load a layout
// between this call and its use, and callers finish with ClearLayoutFonts.
void UILabel::ApplyToLayout()
{
    const float rx = mDrawRegion.z - mDrawRegion.x;
    const float ry = mDrawRegion.w - mDrawRegion.y;
    // Kept as a lambda because it is needed twice: ProcessText, called further down, may overwrite
    // these fields and also change mWidth and mHeight.
    const auto setRegion = [&] {
        LoomText::rectWidth = mWidth;
        LoomText::rectHeight = mHeight;
        LoomText::regionWidth = Mathf::RoundToInt(float(mWidth) * rx);
        LoomText::regionHeight = Mathf::RoundToInt(float(mHeight) * ry);
    };
    LoomText::fontSize = mPrintedFontSize;
    LoomText::fontStyle = mFontStyle;
    setRegion();
    // A gradient is not passed on for a font with a packed shader; OnFill leaves out the effects
    // for such a font too.
    LoomText::gradient = mApplyGradient && !(HasBitmapFont() && mBitmapFont->get_packedFontShader());
    LoomText::gradientTop = mGradientTop;
    LoomText::gradientBottom = mGradientBottom;
    LoomText::encoding = mEncoding;
    LoomText::premultiply = mPremultiply;
    LoomText::symbolStyle = mSymbols;
    LoomText::maxLines = mMaxLineCount;
    LoomText::spacingX = get_effectiveSpacingX();
    LoomText::spacingY = get_effectiveSpacingY();
    const bool isDynamic = HasEngineFont();
    LoomText::fontScale = isDynamic ? mScale : BitmapScale() * mScale;

    if (HasBitmapFont())
    {
        // Follows replacements to the font that really draws. The step limit ends the walk even if
        // stored data forms a cycle.
        Ref<UIFont> last = mBitmapFont;
        for (std::int32_t k = 0; k < UIFont::kMaxChain && Exists(last->get_replacement()); ++k)
            last = last->get_replacement();
        if (last->get_isDynamic())
        {
            // One of the two font fields is set and the other nulled, so a font from an earlier
            // layout cannot remain beside the new one.
            LoomText::dynamicFont = last->get_dynamicFont();
            LoomText::bitmapFont = nullptr;
        }
        else
        {
            LoomText::bitmapFont = last;
            LoomText::dynamicFont = nullptr;
        }
    }
    else
    {
        LoomText::dynamicFont = get_engineFont();
        LoomText::bitmapFont = nullptr;
    }

    const float density = isDynamic && get_isCrisp() ? RootPixelDensity() : 1.0f;
    LoomText::pixelDensity = density;
    // The root's density has changed since the text was last wrapped, so it is wrapped again with
    // the new value, which is already in LoomText. Right after ProcessText has stored mDensity the
    // two agree and this is skipped.
    if (mDensity != density)
    {
        ProcessText(false, false);
        setRegion();
    }

    if (mAlignment == LoomText::Alignment::Automatic)
    {
        // Automatic alignment follows the horizontal side of the pivot; the pivots in the middle
        // column, such as Top and Bottom, fall to the default and centre the lines.
        switch (mPivot)
        {
        case Pivot::TopLeft:
        case Pivot::Left:
        case Pivot::BottomLeft:
            LoomText::alignment = LoomText::Alignment::Left;
            break;
        case Pivot::TopRight:
        case Pivot::Right:
        case Pivot::BottomRight:
            LoomText::alignment = LoomText::Alignment::Right;
            break;
        default:
            LoomText::alignment = LoomText::Alignment::Center;
            break;
        }
    }
    else
        LoomText::alignment = mAlignment;
    // Runs last because it works from the settings written above.
    LoomText::UpdateMetrics();
}

// Moves the label to whole coordinates at scale 1 and enlarges it where the text needs more room.
// Without a font there is no text to measure, so the base widget's rule applies.
void UILabel::MakePixelPerfect()
{
    if (!Exists(get_anyFont()))
    {
        UIWidget::MakePixelPerfect();
        return;
    }
    const Ref<Transform> t = get_cachedTransform();
    Vector3 pos = t->get_localPosition();
    pos.x = Mathf::Round(pos.x);
    pos.y = Mathf::Round(pos.y);
    pos.z = Mathf::Round(pos.z);
    t->set_localPosition(pos);
    t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    if (mOverflow == Overflow::ResizeFreely)
    {
        FitToText();
        return;
    }
    const std::int32_t w = mWidth;
    const std::int32_t h = mHeight;
    const Overflow method = mOverflow;
    // The text is measured in a practically endless box, so ShrinkContent has no reason to shrink
    // it. ResizeHeight keeps its width, because that width decides where lines break.
    if (method != Overflow::ResizeHeight)
        mWidth = 100000;
    mHeight = 100000;
    mOverflow = Overflow::ShrinkContent;
    ProcessText();
    mOverflow = method;
    // The label grows but does not shrink: width 80 with text 120.4 wide becomes 120, width 200
    // stays 200. The floor of 2 keeps an empty label from collapsing.
    mWidth = std::max({w, Mathf::RoundToInt(mCalculatedSize.x), 2});
    mHeight = std::max({h, Mathf::RoundToInt(mCalculatedSize.y), 2});
    // The layout above was made for the temporary box, so it must be redone for the final size.
    MarkAsChanged();
}

// Measures the text in a huge box and takes over its size, raised to even numbers: 100.8 rounds to
// 101 and becomes 102. Unlike MakePixelPerfect, this can make the label smaller.
void UILabel::FitToText()
{
    if (!Exists(get_anyFont()))
        return;
    mWidth = 100000;
    mHeight = 100000;
    ProcessText();
    mWidth = RaiseOdd(Mathf::RoundToInt(mCalculatedSize.x));
    mHeight = RaiseOdd(Mathf::RoundToInt(mCalculatedSize.y));
    MarkAsChanged();
}

// Wraps any given text with this label's settings and width but the caller's height, without
// touching mProcessedText. The height is set after ApplyToLayout, which would otherwise overwrite
// it.
bool UILabel::Wrap(StringRef text, StringRef* finalText, std::int32_t height)
{
    ApplyToLayout();
    LoomText::rectHeight = height;
    LoomText::regionHeight = height;
    const bool fits = LoomText::WrapToRegion(text, finalText);
    ClearLayoutFonts();
    return fits;
}

// ---- Geometry ----

void UILabel::OnFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    if (!get_isValid())
        return;
    // The lists may already hold other vertices; this marks where the label's own begin, so
    // effects leave the earlier ones alone.
    std::int32_t offset = verts->size;
    Color col = mColor;
    col.a = finalAlpha;
    const bool pma = HasBitmapFont() && mBitmapFont->get_premultipliedAlphaShader();
    if (pma)
        col = LoomTools::ApplyPMA(col);
    // In a linear project the channels are converted from gamma, so 0.5 becomes about 0.22. Alpha
    // is a coverage value and is not converted.
    if (QualitySettings::get_activeColorSpace() == ColorSpace::Linear)
    {
        col.r = std::pow(col.r, 2.2f);
        col.g = std::pow(col.g, 2.2f);
        col.b = std::pow(col.b, 2.2f);
    }

    // Fetched before ApplyToLayout, because this may run ProcessText, which ends by clearing the
    // layout fonts PrintGlyphs needs.
    const StringRef text = get_processedText();
    const std::int32_t start = verts->size;
    ApplyToLayout();
    LoomText::tint = col;
    LoomText::PrintGlyphs(text, verts, uvs, cols);
    ClearLayoutFonts();
    // Done before the effects, so the shadow copies inherit the shifted positions.
    ApplyPivotOffset(verts, start);

    // A packed font ends here, so neither the effects nor onPostFill run for it.
    if (HasBitmapFont() && mBitmapFont->get_packedFontShader())
        return;

    if (mEffectStyle != Effect::None)
    {
        const float dx = mEffectDistance.x;
        const float dy = mEffectDistance.y;
        std::int32_t end = verts->size;
        AddShadowCopy(verts, uvs, cols, offset, end, dx, -dy);
        if (mEffectStyle == Effect::Outline || mEffectStyle == Effect::Outline8)
        {
            // The shadow call above covers the corner (dx, -dy). The first three entries add the
            // other corners for Outline; the last four add the sides for Outline8.
            const float passes[][2] = {{-dx, dy}, {dx, dy}, {-dx, -dy}, {-dx, 0.0f}, {dx, 0.0f}, {0.0f, dy},
                                       {0.0f, -dy}};
            const std::int32_t count = mEffectStyle == Effect::Outline8 ? 7 : 3;
            for (std::int32_t k = 0; k < count; ++k)
            {
                // The newest copy is the untouched text, so each pass works on that one. With 40
                // vertices the shadow leaves text at 40 to 80; the next pass recolours those and
                // puts the text at 80 to 120. Outline ends with 200 vertices, Outline8 with 360.
                offset = end;
                end = verts->size;
                AddShadowCopy(verts, uvs, cols, offset, end, passes[k][0], passes[k][1]);
            }
        }
        // The text itself is the last copy.
        offset = end;
    }
    else
        offset = verts->size;
    if (onPostFill != nullptr)
        onPostFill->Invoke(Ref<UIWidget>(this), offset, verts, uvs, cols);
}

// Shifts vertices from start onwards so the text sits correctly around the pivot, and returns the
// shift. With width 200, height 100, text height 40 and a pivot of (0.5, 0.5), x moves by -100 and
// y by 50 - 30 = 20. The top edge gives y 0, the bottom edge 40. Rounding keeps glyphs on whole
// units, and mCalculatedSize must be current.
UIWidget::Vector2 UILabel::ApplyPivotOffset(List<Vector3> verts, std::int32_t start)
{
    const Vector2 po = get_pivotOffset();
    const float w = float(mWidth);
    const float h = float(mHeight);
    const float c = mCalculatedSize.y;
    const float fx = Mathf::Round(Mathf::Lerp(0.0f, -w, po.x));
    const float fy = Mathf::Round(Mathf::Lerp(h, 0.0f, po.y) + Mathf::Lerp(c - h, 0.0f, po.y));
    for (std::int32_t i = start; i < verts->size; ++i)
    {
        verts->buffer[i].x += fx;
        verts->buffer[i].y += fy;
    }
    return Vector2(fx, fy);
}

// Appends an unchanged copy of the range, then moves and recolours the original in place. The
// shadow thus takes the earlier position in the lists and the text ends up behind it in order, to
// be drawn later.
void UILabel::AddShadowCopy(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols, std::int32_t start,
                            std::int32_t end, float x, float y)
{
    const bool pma = HasBitmapFont() && mBitmapFont->get_premultipliedAlphaShader();
    Color c = mEffectColor;
    c.a *= finalAlpha;
    if (pma)
        c = LoomTools::ApplyPMA(c);
    const Color32 k = ToBytes(c);
    for (std::int32_t i = start; i < end; ++i)
    {
        verts->Add(verts->buffer[i]);
        uvs->Add(uvs->buffer[i]);
        cols->Add(cols->buffer[i]);
        // Taken after the Add calls, since a growing list may replace its buffer and leave an
        // earlier reference pointing at old storage.
        Vector3& v = verts->buffer[i];
        v.x += x;
        v.y += y;
        Color32& uc = cols->buffer[i];
        // Opaque vertices share the colour worked out once above. Others scale the effect's alpha
        // by their own: a vertex alpha of 51 (0.2) with an effect alpha of 0.5 gives 0.1, so faded
        // text casts a faded shadow.
        if (uc.a == 255)
            uc = k;
        else
        {
            Color fc(mEffectColor.r, mEffectColor.g, mEffectColor.b, float(uc.a) / 255.0f * c.a);
            if (pma)
                fc = LoomTools::ApplyPMA(fc);
            uc = ToBytes(fc);
        }
    }
}

// Rebuilds the caret, and the selection when highlight is given and start differs from end. Both
// are cleared first, so an invalid label leaves no stale shapes behind.
void UILabel::FillCaretAndHighlight(std::int32_t start, std::int32_t end, Ref<UIWidgetGeometry> caret,
                                    Ref<UIWidgetGeometry> highlight, Color caretColor, Color highlightColor)
{
    caret->Clear();
    if (highlight != nullptr)
        highlight->Clear();
    if (!get_isValid())
        return;
    const StringRef text = get_processedText();
    ApplyToLayout();
    const std::int32_t caretStart = caret->verts->size;
    // All caret and highlight vertices share this one texture coordinate, so the shapes get a
    // single flat texel tinted by their colour.
    const Vector2 center(0.5f, 0.5f);
    const float a = finalAlpha;

    if (highlight != nullptr && start != end)
    {
        const std::int32_t highlightStart = highlight->verts->size;
        LoomText::PrintCaretAndHighlight(text, start, end, caret->verts, highlight->verts);
        // The selection may yield no shapes, and then there is nothing to shift or colour.
        if (highlight->verts->size > highlightStart)
        {
            ApplyPivotOffset(highlight->verts, highlightStart);
            const Color32 hc = ToBytes(Color(highlightColor.r, highlightColor.g, highlightColor.b, highlightColor.a * a));
            for (std::int32_t i = highlightStart; i < highlight->verts->size; ++i)
            {
                // PrintCaretAndHighlight is given only the vertex list, so one coordinate and one
                // colour are added per new vertex to keep the three lists equally long.
                highlight->uvs->Add(center);
                highlight->cols->Add(hc);
            }
        }
    }
    else
        LoomText::PrintCaretAndHighlight(text, start, end, caret->verts, nullptr);

    ApplyPivotOffset(caret->verts, caretStart);
    const Color32 cc = ToBytes(Color(caretColor.r, caretColor.g, caretColor.b, caretColor.a * a));
    for (std::int32_t i = caretStart; i < caret->verts->size; ++i)
    {
        caret->uvs->Add(center);
        caret->cols->Add(cc);
    }
    ClearLayoutFonts();
}

// ---- Queries ----

void UILabel::PrepareScratch()
{
    // Made on first use and then shared by all labels. Users must clear the lists when done,
    // because the next query appends to them.
    if (scratchPositions == nullptr)
        scratchPositions = FastList<Vector3>::New();
    if (scratchIndices == nullptr)
        scratchIndices = FastList<std::int32_t>::New();
}

// Finds the character at a point in the label's own coordinates. The result is 0 for an invalid
// label, an empty text or a text without printed positions, so 0 does not prove a hit.
std::int32_t UILabel::GetCharacterAtPosition(Vector2 localPos, bool precise)
{
    if (!get_isValid())
        return 0;
    const StringRef text = get_processedText();
    if (IsEmpty(text))
        return 0;
    PrepareScratch();
    ApplyToLayout();
    // The print call and the lookup below must be of the same kind: boxes go with the exact
    // search, stops with the nearest one.
    if (precise)
        LoomText::PrintCharacterBoxes(text, scratchPositions, scratchIndices);
    else
        LoomText::PrintCharacterStops(text, scratchPositions, scratchIndices);
    std::int32_t result = 0;
    if (scratchPositions->size > 0)
    {
        // The point is relative to the pivot, so the printed positions are shifted the same way as
        // the drawn glyphs before comparing.
        ApplyPivotOffset(scratchPositions, 0);
        result = precise ? LoomText::ExactCharacterIndex(scratchPositions, scratchIndices, localPos)
                         : LoomText::NearestCharacterIndex(scratchPositions, scratchIndices, localPos);
        scratchPositions->Clear();
        scratchIndices->Clear();
    }
    ClearLayoutFonts();
    return result;
}

std::int32_t UILabel::GetCharacterAtPosition(Vector3 worldPos, bool precise)
{
    const Vector3 local = get_cachedTransform()->InverseTransformPoint(worldPos);
    return GetCharacterAtPosition(Vector2(local.x, local.y), precise);
}

StringRef UILabel::WordAtPosition(Vector3 worldPos) { return WordAtCharacter(GetCharacterAtPosition(worldPos, true)); }

StringRef UILabel::WordAtPosition(Vector2 localPos) { return WordAtCharacter(GetCharacterAtPosition(localPos, true)); }

// Cuts out the word around an index of mText, or gives null when the index is outside the text or
// on a space. The search back stops only at a space or line break, the search forward also at a
// comma or full stop: in "foo,bar" index 1 gives "foo", index 5 gives "foo,bar".
StringRef UILabel::WordAtCharacter(std::int32_t index)
{
    const std::u16string_view text = View(mText);
    if (index == -1 || index < 0 || std::size_t(index) >= text.size())
        return nullptr;
    std::size_t wordStart = 0;
    // Counts down with an unsigned index: the test happens before the decrement, so the loop
    // visits 0 and ends without wrapping around.
    for (std::size_t i = std::size_t(index) + 1; i-- > 0;)
    {
        if (text[i] == u' ' || text[i] == u'\n')
        {
            wordStart = i + 1;
            break;
        }
    }
    std::size_t wordEnd = text.size();
    for (std::size_t i = std::size_t(index); i < text.size(); ++i)
    {
        if (std::find(std::begin(kWordDelimiters), std::end(kWordDelimiters), text[i]) != std::end(kWordDelimiters))
        {
            wordEnd = i;
            break;
        }
    }
    // On a space the start lies one past it and the end on it. In "ab cd" index 2 gives start 3
    // and end 2, hence no word.
    if (wordEnd <= wordStart)
        return nullptr;
    return LoomText::StripSymbols(Scripting::NewString(text.substr(wordStart, wordEnd - wordStart)));
}

StringRef UILabel::LinkAtPosition(Vector3 worldPos) { return LinkAtCharacter(GetCharacterAtPosition(worldPos, true)); }

StringRef UILabel::LinkAtPosition(Vector2 localPos) { return LinkAtCharacter(GetCharacterAtPosition(localPos, true)); }

// Returns the target of the link that covers an index of mText, or null. In "[url=a]b[/url]c"
// index 7, the b, finds the opening at 0, the target from 5 to 6 and the closing at 8, and gives
// "a".
StringRef UILabel::LinkAtCharacter(std::int32_t index)
{
    const std::u16string_view text = View(mText);
    // The length is made signed before subtracting; for a text of 3 characters the limit is -3 and
    // every index is refused, where an unsigned result would wrap to a huge number.
    if (index < 0 || index >= std::int32_t(text.size()) - 6)
        return nullptr;
    std::size_t linkStart;
    if (text.substr(std::size_t(index), kLinkOpen.size()) == kLinkOpen)
        linkStart = std::size_t(index);
    else
    {
        // Searches backwards for the nearest opening that starts at or before the index.
        linkStart = text.rfind(kLinkOpen, std::size_t(index));
        if (linkStart == std::u16string_view::npos)
            return nullptr;
    }
    linkStart += kLinkOpen.size();
    const std::size_t linkEnd = text.find(kLinkTargetEnd, linkStart);
    if (linkEnd == std::u16string_view::npos)
        return nullptr;
    // A closing before the index means the link ended earlier. Without any closing the link runs
    // to the end of the text.
    const std::size_t closing = text.find(kLinkClose, linkEnd);
    if (closing != std::u16string_view::npos && closing < std::size_t(index))
        return nullptr;
    return Scripting::NewString(text.substr(linkStart, linkEnd - linkStart));
}

// Moves the caret by geometry: it takes the caret's printed position, shifts that point as the key
// asks and picks the nearest character stop. An invalid label returns the index unchanged, an
// empty text gives 0.
std::int32_t UILabel::MoveCaretIndex(std::int32_t current, std::int32_t key)
{
    if (!get_isValid())
        return current;
    const StringRef text = get_processedText();
    if (IsEmpty(text))
        return 0;
    const float d = float(get_defaultFontSize());
    PrepareScratch();
    ApplyToLayout();
    LoomText::PrintCharacterStops(text, scratchPositions, scratchIndices);
    if (scratchPositions->size > 0)
    {
        ApplyPivotOffset(scratchPositions, 0);
        for (std::int32_t i = 0; i < scratchIndices->size; ++i)
        {
            if (scratchIndices->Get(i) != current)
                continue;
            Vector3 p = scratchPositions->Get(i);
            switch (key)
            {
            // y grows upwards, so Up adds one line, made of the font size and the line spacing.
            // Home and End push the point 1000 units sideways so that the stop at that end of the
            // line becomes the nearest.
            case kKeyUp: p.y += d + get_effectiveSpacingY(); break;
            case kKeyDown: p.y -= d + get_effectiveSpacingY(); break;
            case kKeyHome: p.x -= 1000.0f; break;
            case kKeyEnd: p.x += 1000.0f; break;
            default: break;
            }
            const std::int32_t r = LoomText::NearestCharacterIndex(scratchPositions, scratchIndices, Vector2(p.x, p.y));
            // The same index means there was nowhere to go in that direction, and the fallback
            // after the loop decides.
            if (r != current)
            {
                scratchPositions->Clear();
                scratchIndices->Clear();
                ClearLayoutFonts();
                return r;
            }
            break;
        }
        scratchPositions->Clear();
        scratchIndices->Clear();
    }
    ClearLayoutFonts();
    // Up on the first line or Home at a line's start jumps to the beginning of the text; Down and
    // End likewise go to its end. Also reached when the current index has no printed stop.
    if (key == kKeyUp || key == kKeyHome)
        return 0;
    if (key == kKeyDown || key == kKeyEnd)
        return text->GetLength();
    return current;
}

std::int32_t UILabel::OffsetToFit(StringRef text)
{
    ApplyToLayout();
    // Plain text: the end of a field being typed is measured as it shows.
    LoomText::encoding = false;
    // These overrides must come after ApplyToLayout, which writes encoding and symbolStyle from
    // the label's own settings.
    LoomText::symbolStyle = LoomText::SymbolStyle::None;
    LoomText::useSymbols = false;
    const std::int32_t offset = LoomText::OffsetToFit(text);
    ClearLayoutFonts();
    return offset;
}

void UILabel::ShowCurrentProgress()
{
    // When the hook is not set or reports failure, the label keeps its text.
    float value = 0.0f;
    if (LabelControlHooks::currentProgress != nullptr && LabelControlHooks::currentProgress(value))
    {
        char buffer[32];
        // Two decimals, so 0.5 shows as "0.50". snprintf cuts output that exceeds the buffer and
        // still terminates it.
        std::snprintf(buffer, sizeof buffer, kProgressFormat, double(value));
        set_text(Scripting::NewString(buffer));
    }
}

void UILabel::ShowCurrentPercent()
{
    float value = 0.0f;
    if (LabelControlHooks::currentProgress == nullptr || !LabelControlHooks::currentProgress(value))
        return;
    // The progress is a fraction: 0.256 becomes 26 and is shown as "26%".
    const std::int32_t percent = Mathf::RoundToInt(value * 100.0f);
    set_text(Scripting::NewString((std::to_string(percent) + kPercentSuffix).c_str()));
}

void UILabel::ShowCurrentSelection()
{
    StringRef value;
    bool localized = false;
    if (LabelControlHooks::currentSelection == nullptr || !LabelControlHooks::currentSelection(value, localized))
        return;
    // A value marked as localized is translated only when a localize hook is set; otherwise it is
    // shown as it came.
    if (localized && LabelControlHooks::localize != nullptr)
        value = LabelControlHooks::localize(value);
    set_text(value);
}

// ---- Life cycle ----

void UILabel::OnInit()
{
    UIWidget::OnInit();
    // The list is made on demand, also after ResetStatics has dropped it. Being listed is what
    // makes font and atlas changes reach this label.
    if (activeLabels == nullptr)
        activeLabels = FastList<Ref<UILabel>>::New();
    activeLabels->Add(Ref<UILabel>(this));
    SetActiveEngineFont(get_engineFont());
}

void UILabel::OnEnable()
{
    UIWidget::OnEnable();
    // One static handler serves all labels, so it is registered by the first one enabled and the
    // flag keeps later ones from adding it again.
    if (!fontEventRegistered)
    {
        fontEventRegistered = true;
        Font::add_textureRebuilt(Scripting::NewStaticDelegate<Font::RebuiltHandler, &UILabel::OnFontTextureRebuilt>());
    }
}

void UILabel::OnStart()
{
    UIWidget::OnStart();
    // Converts an older stored field once; zeroing it afterwards keeps a later start from
    // overwriting the newer value.
    if (mLegacyLineWidth > 0.0f)
    {
        mLegacyMaxLineWidth = Mathf::RoundToInt(mLegacyLineWidth);
        mLegacyLineWidth = 0.0f;
    }
    // A stored single-line setting becomes a limit of one line. The flag is then set to true so
    // the limit can be changed later without being put back.
    if (!mLegacyMultiLine)
    {
        mMaxLineCount = 1;
        mLegacyMultiLine = true;
    }
    const Ref<Material> mat = get_material();
    Ref<Shader> shader = Exists(mat) ? mat->get_shader() : nullptr;
    // Premultiplied colours are recognised by a marker in the shader's name. This is settled
    // before Reprocess, since the layout receives mPremultiply.
    mPremultiply = Exists(shader) &&
                   View(shader->get_name()).find(std::u16string_view(ToolkitNames::kPremultipliedMarker)) !=
                       std::u16string_view::npos;
    Reprocess();
}

void UILabel::OnDisable()
{
    SetActiveEngineFont(nullptr);
    if (activeLabels != nullptr)
        activeLabels->Remove(Ref<UILabel>(this));
    UIWidget::OnDisable();
}

// Anchors on opposite sides fix a size the text would otherwise choose, so the label switches to
// shrinking its content. ResizeHeight gives way to top and bottom targets, ResizeFreely only when
// all four sides have one. It is done before the base call, which then sees the new method, and
// the change stays.
void UILabel::OnAnchor()
{
    const auto targeted = [](const Ref<Edge>& edge) { return edge != nullptr && Exists(edge->target); };
    if (mOverflow == Overflow::ResizeHeight)
    {
        if (targeted(topAnchor) && targeted(bottomAnchor))
            mOverflow = Overflow::ShrinkContent;
    }
    else if (mOverflow == Overflow::ResizeFreely)
    {
        if (targeted(leftAnchor) && targeted(rightAnchor) && targeted(topAnchor) && targeted(bottomAnchor))
            mOverflow = Overflow::ShrinkContent;
    }
    UIWidget::OnAnchor();
}

// Converts a label that stored its font size in the transform's scale into one with an explicit
// width, height and overflow method. The legacy pass must come first, because it reads the scale
// and the old limits that are reset afterwards.
void UILabel::UpgradeFromLegacyScale()
{
    ProcessText(true, true);
    if (mLegacyShrinkToFit)
    {
        mOverflow = Overflow::ShrinkContent;
        mMaxLineCount = 0;
    }
    // An old line width becomes the widget's width. A label with a line limit then grows in
    // height; one without shrinks its content, which includes the shrink-to-fit case, as its line
    // count was just set to 0.
    if (mLegacyMaxLineWidth != 0)
    {
        set_width(mLegacyMaxLineWidth);
        mOverflow = mMaxLineCount > 0 ? Overflow::ResizeHeight : Overflow::ShrinkContent;
    }
    else
        mOverflow = Overflow::ResizeFreely;
    if (mLegacyMaxLineHeight != 0)
        set_height(mLegacyMaxLineHeight);
    // The label must be at least one line high. Taking over the font's own size makes BitmapScale
    // give 1, so the glyphs draw unscaled.
    if (HasBitmapFont())
    {
        const std::int32_t size = mBitmapFont->get_defaultSize();
        if (mHeight < size)
            set_height(size);
        mFontSize = size;
    }
    // Cleared once they have been carried over, so a second run does not apply the old limits
    // again.
    mLegacyMaxLineWidth = 0;
    mLegacyMaxLineHeight = 0;
    mLegacyShrinkToFit = false;
    LoomTools::UpdateWidgetCollider(get_gameObject(), true);
}

// The engine has rebuilt a font's texture, so glyph positions within it may have moved. Labels
// using that font ask for their characters again and then rebuild their geometry.
void UILabel::OnFontTextureRebuilt(Ref<Font> font)
{
    if (activeLabels == nullptr)
        return;
    std::vector<Ref<UILabel>> users;
    for (std::int32_t i = 0; i < activeLabels->size; ++i)
    {
        Ref<UILabel> label = activeLabels->Get(i);
        if (!Exists(label))
            continue;
        // Read through get_engineFont, so labels whose bitmap font asset wraps this font are found
        // as well.
        const Ref<Font> own = label->get_engineFont();
        if (!Exists(own) || own.Get() != font.Get())
            continue;
        own->RequestCharactersInTexture(label->mText, label->mPrintedFontSize, label->mFontStyle);
        users.push_back(label);
    }
    // Only after every label asked again: a request may rebuild the texture
    // once more and move the glyphs of labels refilled earlier.
    for (const Ref<UILabel>& label : users)
    {
        label->RemoveFromPanel();
        label->CreatePanel();
    }
}

// Refreshes active labels whose font is, or is linked by replacement to, the changed one.
void UILabel::OnFontChanged(Ref<UIFont> font)
{
    if (activeLabels == nullptr)
        return;
    std::vector<Ref<UILabel>> labels;
    // Works on a copy of the list, so the walk does not depend on activeLabels staying the same
    // while fonts are reassigned.
    for (std::int32_t i = 0; i < activeLabels->size; ++i)
        labels.push_back(activeLabels->Get(i));
    for (const Ref<UILabel>& label : labels)
    {
        if (!Exists(label) || !label->get_enabled() || !LoomTools::GetActive(label->get_gameObject()))
            continue;
        const Ref<UIFont> own = label->mBitmapFont;
        if (Exists(own) && UIFont::CheckIfRelated(font, own))
        {
            // set_bitmapFont ignores a font it already holds, so the label passes through null to
            // leave its panel and be marked for new layout.
            label->set_bitmapFont(nullptr);
            label->set_bitmapFont(own);
        }
    }
}

void UILabel::OnAtlasChanged(Ref<UIAtlas> atlas)
{
    if (activeLabels == nullptr)
        return;
    std::vector<Ref<UILabel>> labels;
    for (std::int32_t i = 0; i < activeLabels->size; ++i)
        labels.push_back(activeLabels->Get(i));
    for (const Ref<UILabel>& label : labels)
    {
        // Unlike OnFontChanged, this does not skip disabled or inactive labels that are still in
        // the list.
        if (!Exists(label))
            continue;
        const Ref<UIFont> own = label->mBitmapFont;
        if (Exists(own) && UIAtlas::CheckIfRelated(atlas, own->get_atlas()))
        {
            label->set_bitmapFont(nullptr);
            label->set_bitmapFont(own);
        }
    }
}

void UILabel::ResetStatics()
{
    // The handler is removed while the flag still tells whether it was added; the next label
    // enabled registers it anew.
    if (fontEventRegistered)
        Font::remove_textureRebuilt(Scripting::NewStaticDelegate<Font::RebuiltHandler, &UILabel::OnFontTextureRebuilt>());
    activeLabels = nullptr;
    fontEventRegistered = false;
    scratchPositions = nullptr;
    scratchIndices = nullptr;
}

// ---- Registration ----

void RegisterUILabelClass(ScriptingImagePtr image)
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
    // For state worked out at run time: it is not saved with the label, and processing fills it
    // again after loading.
    constexpr std::uint32_t kRuntimeOnly = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    using T = UILabel;
    Scripting::ClassBuilder<T> builder(image, "", "UILabel", UIWidget::s_ScriptingClass);
    builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(T::kMenu));
    builder.Method<&T::Construct>(".ctor", kConstructor);
    builder.Field("crispness", &T::crispness, kFieldAttributePublic);
    // Registers a private field that is still saved with the asset but does not appear in the
    // inspector, so outside the setters its value comes from stored data.
    const auto hidden = [&](const char* name, auto member) {
        builder.Field(name, member, kFieldAttributePrivate);
        builder.template Attribute<OrvanEngine::SerializeField>().template Attribute<OrvanEngine::HideInInspector>();
    };
    hidden("mEngineFont", &T::mEngineFont);
    hidden("mBitmapFont", &T::mBitmapFont);
    hidden("mText", &T::mText);
    hidden("mFontSize", &T::mFontSize);
    hidden("mFontStyle", &T::mFontStyle);
    hidden("mAlignment", &T::mAlignment);
    hidden("mEncoding", &T::mEncoding);
    hidden("mMaxLineCount", &T::mMaxLineCount);
    hidden("mEffectStyle", &T::mEffectStyle);
    hidden("mEffectColor", &T::mEffectColor);
    hidden("mSymbols", &T::mSymbols);
    hidden("mEffectDistance", &T::mEffectDistance);
    hidden("mOverflow", &T::mOverflow);
    hidden("mMaterial", &T::mMaterial);
    hidden("mApplyGradient", &T::mApplyGradient);
    hidden("mGradientTop", &T::mGradientTop);
    hidden("mGradientBottom", &T::mGradientBottom);
    hidden("mSpacingX", &T::mSpacingX);
    hidden("mSpacingY", &T::mSpacingY);
    hidden("mUseFloatSpacing", &T::mUseFloatSpacing);
    hidden("mFloatSpacingX", &T::mFloatSpacingX);
    hidden("mFloatSpacingY", &T::mFloatSpacingY);
    // The mLegacy fields stay registered so that older stored labels still load; OnStart and
    // UpgradeFromLegacyScale carry their values over.
    hidden("mLegacyShrinkToFit", &T::mLegacyShrinkToFit);
    hidden("mLegacyMaxLineWidth", &T::mLegacyMaxLineWidth);
    hidden("mLegacyMaxLineHeight", &T::mLegacyMaxLineHeight);
    hidden("mLegacyLineWidth", &T::mLegacyLineWidth);
    hidden("mLegacyMultiLine", &T::mLegacyMultiLine);
    builder.Field("mActiveEngineFont", &T::mActiveEngineFont, kRuntimeOnly);
    builder.Field("mDensity", &T::mDensity, kRuntimeOnly);
    builder.Field("mNeedsProcessing", &T::mNeedsProcessing, kRuntimeOnly);
    builder.Field("mProcessedText", &T::mProcessedText, kRuntimeOnly);
    builder.Field("mPremultiply", &T::mPremultiply, kRuntimeOnly);
    builder.Field("mCalculatedSize", &T::mCalculatedSize, kRuntimeOnly);
    builder.Field("mScale", &T::mScale, kRuntimeOnly);
    builder.Field("mPrintedFontSize", &T::mPrintedFontSize, kRuntimeOnly);
    builder.Field("mLastWidth", &T::mLastWidth, kRuntimeOnly);
    builder.Field("mLastHeight", &T::mLastHeight, kRuntimeOnly);
    builder.StaticField("activeLabels", &T::activeLabels, kFieldAttributePublic);
    builder.StaticField("fontEventRegistered", &T::fontEventRegistered, kFieldAttributePrivate);
    builder.StaticField("scratchPositions", &T::scratchPositions, kFieldAttributePrivate);
    builder.StaticField("scratchIndices", &T::scratchIndices, kFieldAttributePrivate);

    ORVAN_SCRIPTING_METHOD(builder, get_text);
    ORVAN_SCRIPTING_METHOD(builder, set_text);
    ORVAN_SCRIPTING_METHOD(builder, get_bitmapFont);
    ORVAN_SCRIPTING_METHOD(builder, set_bitmapFont);
    ORVAN_SCRIPTING_METHOD(builder, get_engineFont);
    ORVAN_SCRIPTING_METHOD(builder, set_engineFont);
    ORVAN_SCRIPTING_METHOD(builder, get_anyFont);
    ORVAN_SCRIPTING_METHOD(builder, set_anyFont);
    // The old accessors remain callable but are marked obsolete, with a message for those who
    // still use them.
    ORVAN_SCRIPTING_METHOD(builder, get_font).Attribute<System::ObsoleteAttribute>(T::kFontDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, set_font).Attribute<System::ObsoleteAttribute>(T::kFontDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, get_lineWidth).Attribute<System::ObsoleteAttribute>(T::kLineWidthDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, set_lineWidth).Attribute<System::ObsoleteAttribute>(T::kLineWidthDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, get_lineHeight).Attribute<System::ObsoleteAttribute>(T::kLineHeightDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, set_lineHeight).Attribute<System::ObsoleteAttribute>(T::kLineHeightDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, get_shrinkToFit).Attribute<System::ObsoleteAttribute>(T::kShrinkToFitDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, set_shrinkToFit).Attribute<System::ObsoleteAttribute>(T::kShrinkToFitDeprecation);
    // Overrides of the base widget are registered as virtual, so calls through the base class
    // reach the label's version.
    builder.Method<&T::get_material>("get_material", kVirtual);
    builder.Method<&T::set_material>("set_material", kVirtual);
    ORVAN_SCRIPTING_METHOD(builder, get_fontSize);
    ORVAN_SCRIPTING_METHOD(builder, set_fontSize);
    ORVAN_SCRIPTING_METHOD(builder, get_defaultFontSize);
    ORVAN_SCRIPTING_METHOD(builder, get_fontStyle);
    ORVAN_SCRIPTING_METHOD(builder, set_fontStyle);
    ORVAN_SCRIPTING_METHOD(builder, get_alignment);
    ORVAN_SCRIPTING_METHOD(builder, set_alignment);
    ORVAN_SCRIPTING_METHOD(builder, get_applyGradient);
    ORVAN_SCRIPTING_METHOD(builder, set_applyGradient);
    ORVAN_SCRIPTING_METHOD(builder, get_gradientTop);
    ORVAN_SCRIPTING_METHOD(builder, set_gradientTop);
    ORVAN_SCRIPTING_METHOD(builder, get_gradientBottom);
    ORVAN_SCRIPTING_METHOD(builder, set_gradientBottom);
    ORVAN_SCRIPTING_METHOD(builder, get_spacingX);
    ORVAN_SCRIPTING_METHOD(builder, set_spacingX);
    ORVAN_SCRIPTING_METHOD(builder, get_spacingY);
    ORVAN_SCRIPTING_METHOD(builder, set_spacingY);
    ORVAN_SCRIPTING_METHOD(builder, get_useFloatSpacing);
    ORVAN_SCRIPTING_METHOD(builder, set_useFloatSpacing);
    ORVAN_SCRIPTING_METHOD(builder, get_floatSpacingX);
    ORVAN_SCRIPTING_METHOD(builder, set_floatSpacingX);
    ORVAN_SCRIPTING_METHOD(builder, get_floatSpacingY);
    ORVAN_SCRIPTING_METHOD(builder, set_floatSpacingY);
    ORVAN_SCRIPTING_METHOD(builder, get_effectiveSpacingX);
    ORVAN_SCRIPTING_METHOD(builder, get_effectiveSpacingY);
    ORVAN_SCRIPTING_METHOD(builder, get_encoding);
    ORVAN_SCRIPTING_METHOD(builder, set_encoding);
    ORVAN_SCRIPTING_METHOD(builder, get_symbolStyle);
    ORVAN_SCRIPTING_METHOD(builder, set_symbolStyle);
    ORVAN_SCRIPTING_METHOD(builder, get_overflowMethod);
    ORVAN_SCRIPTING_METHOD(builder, set_overflowMethod);
    ORVAN_SCRIPTING_METHOD(builder, get_multiLine);
    ORVAN_SCRIPTING_METHOD(builder, set_multiLine);
    ORVAN_SCRIPTING_METHOD(builder, get_maxLineCount);
    ORVAN_SCRIPTING_METHOD(builder, set_maxLineCount);
    ORVAN_SCRIPTING_METHOD(builder, get_effectStyle);
    ORVAN_SCRIPTING_METHOD(builder, set_effectStyle);
    ORVAN_SCRIPTING_METHOD(builder, get_effectColor);
    ORVAN_SCRIPTING_METHOD(builder, set_effectColor);
    ORVAN_SCRIPTING_METHOD(builder, get_effectDistance);
    ORVAN_SCRIPTING_METHOD(builder, set_effectDistance);
    ORVAN_SCRIPTING_METHOD(builder, get_isCrisp);
    ORVAN_SCRIPTING_METHOD(builder, get_isValid);
    ORVAN_SCRIPTING_METHOD(builder, get_needsProcessing);
    ORVAN_SCRIPTING_METHOD(builder, set_needsProcessing);
    ORVAN_SCRIPTING_METHOD(builder, get_processedText);
    ORVAN_SCRIPTING_METHOD(builder, get_printedSize);
    builder.Method<&T::get_localSize>("get_localSize", kVirtual);
    builder.Method<&T::get_localCorners>("get_localCorners", kVirtual);
    builder.Method<&T::get_worldCorners>("get_worldCorners", kVirtual);
    builder.Method<&T::get_drawingDimensions>("get_drawingDimensions", kVirtual);
    builder.Method<&T::GetSides>("GetSides", kVirtual);
    builder.Method<&T::get_isAnchoredHorizontally>("get_isAnchoredHorizontally", kVirtual);
    builder.Method<&T::get_isAnchoredVertically>("get_isAnchoredVertically", kVirtual);
    builder.Method<&T::MarkAsChanged>("MarkAsChanged", kVirtual);
    builder.Method<&T::MakePixelPerfect>("MakePixelPerfect", kVirtual);
    builder.Method<&T::UpgradeFromLegacyScale>("UpgradeFromLegacyScale", kVirtual);
    builder.Method<&T::OnFill>("OnFill", kVirtual);
    builder.Method<&T::OnInit>("OnInit", kVirtual);
    builder.Method<&T::OnEnable>("OnEnable", kVirtual);
    builder.Method<&T::OnStart>("OnStart", kVirtual);
    builder.Method<&T::OnDisable>("OnDisable", kVirtual);
    builder.Method<&T::OnAnchor>("OnAnchor", kVirtual);
    ORVAN_SCRIPTING_METHOD(builder, Reprocess);
    // Both overloads share one name, so the cast is needed to say which function's address is
    // meant.
    builder.Method<static_cast<void (T::*)()>(&T::ProcessText)>("ProcessText");
    builder.Method<static_cast<void (T::*)(bool, bool)>(&T::ProcessText)>("ProcessText");
    ORVAN_SCRIPTING_METHOD(builder, ApplyToLayout);
    ORVAN_SCRIPTING_METHOD(builder, SetActiveEngineFont);
    ORVAN_SCRIPTING_METHOD(builder, FitToText);
    builder.Method<static_cast<bool (T::*)(StringRef, StringRef*)>(&T::Wrap)>("Wrap");
    builder.Method<static_cast<bool (T::*)(StringRef, StringRef*, std::int32_t)>(&T::Wrap)>("Wrap");
    ORVAN_SCRIPTING_METHOD(builder, ApplyPivotOffset);
    ORVAN_SCRIPTING_METHOD(builder, AddShadowCopy);
    ORVAN_SCRIPTING_METHOD(builder, FillCaretAndHighlight);
    builder.Method<static_cast<std::int32_t (T::*)(UIWidget::Vector2, bool)>(&T::GetCharacterAtPosition)>(
        "GetCharacterAtPosition");
    builder.Method<static_cast<std::int32_t (T::*)(Vector3, bool)>(&T::GetCharacterAtPosition)>(
        "GetCharacterAtPosition");
    builder.Method<static_cast<std::int32_t (T::*)(Vector3)>(&T::CharacterAt)>("CharacterAt");
    builder.Method<static_cast<std::int32_t (T::*)(UIWidget::Vector2)>(&T::CharacterAt)>("CharacterAt");
    builder.Method<static_cast<StringRef (T::*)(Vector3)>(&T::WordAtPosition)>("WordAtPosition");
    builder.Method<static_cast<StringRef (T::*)(UIWidget::Vector2)>(&T::WordAtPosition)>("WordAtPosition");
    ORVAN_SCRIPTING_METHOD(builder, WordAtCharacter);
    builder.Method<static_cast<StringRef (T::*)(Vector3)>(&T::LinkAtPosition)>("LinkAtPosition");
    builder.Method<static_cast<StringRef (T::*)(UIWidget::Vector2)>(&T::LinkAtPosition)>("LinkAtPosition");
    ORVAN_SCRIPTING_METHOD(builder, LinkAtCharacter);
    ORVAN_SCRIPTING_METHOD(builder, MoveCaretIndex);
    ORVAN_SCRIPTING_METHOD(builder, OffsetToFit);
    ORVAN_SCRIPTING_METHOD(builder, ShowCurrentProgress);
    ORVAN_SCRIPTING_METHOD(builder, ShowCurrentPercent);
    ORVAN_SCRIPTING_METHOD(builder, ShowCurrentSelection);
    builder.Method<&T::OnFontTextureRebuilt>("OnFontTextureRebuilt", kStatic);
    // Properties refer to their accessors by name, so these strings must match the methods
    // registered above. Those given a single name are read-only.
    builder.Property("text", "get_text", "set_text")
        .Property("bitmapFont", "get_bitmapFont", "set_bitmapFont")
        .Property("engineFont", "get_engineFont", "set_engineFont")
        .Property("anyFont", "get_anyFont", "set_anyFont")
        .Property("fontSize", "get_fontSize", "set_fontSize")
        .Property("defaultFontSize", "get_defaultFontSize")
        .Property("fontStyle", "get_fontStyle", "set_fontStyle")
        .Property("alignment", "get_alignment", "set_alignment")
        .Property("applyGradient", "get_applyGradient", "set_applyGradient")
        .Property("gradientTop", "get_gradientTop", "set_gradientTop")
        .Property("gradientBottom", "get_gradientBottom", "set_gradientBottom")
        .Property("spacingX", "get_spacingX", "set_spacingX")
        .Property("spacingY", "get_spacingY", "set_spacingY")
        .Property("useFloatSpacing", "get_useFloatSpacing", "set_useFloatSpacing")
        .Property("floatSpacingX", "get_floatSpacingX", "set_floatSpacingX")
        .Property("floatSpacingY", "get_floatSpacingY", "set_floatSpacingY")
        .Property("effectiveSpacingX", "get_effectiveSpacingX")
        .Property("effectiveSpacingY", "get_effectiveSpacingY")
        .Property("encoding", "get_encoding", "set_encoding")
        .Property("symbolStyle", "get_symbolStyle", "set_symbolStyle")
        .Property("overflowMethod", "get_overflowMethod", "set_overflowMethod")
        .Property("multiLine", "get_multiLine", "set_multiLine")
        .Property("maxLineCount", "get_maxLineCount", "set_maxLineCount")
        .Property("effectStyle", "get_effectStyle", "set_effectStyle")
        .Property("effectColor", "get_effectColor", "set_effectColor")
        .Property("effectDistance", "get_effectDistance", "set_effectDistance")
        .Property("isCrisp", "get_isCrisp")
        .Property("isValid", "get_isValid")
        .Property("needsProcessing", "get_needsProcessing", "set_needsProcessing")
        .Property("processedText", "get_processedText")
        .Property("printedSize", "get_printedSize")
        .Property("font", "get_font", "set_font")
        .Property("lineWidth", "get_lineWidth", "set_lineWidth")
        .Property("lineHeight", "get_lineHeight", "set_lineHeight")
        .Property("shrinkToFit", "get_shrinkToFit", "set_shrinkToFit");
    // The class has to be registered before the enums, because they are nested in it and need its
    // handle.
    const ScriptingClassPtr label = builder.Register();
    Scripting::RegisterEnum<T::Overflow>(image, "", "Overflow", label);
    Scripting::RegisterEnum<T::Effect>(image, "", "Effect", label);
    Scripting::RegisterEnum<T::Crispness>(image, "", "Crispness", label);
}
