#pragma once
// The toolkit's text widget: a string drawn with a bitmap font (UIFont) or
// an engine font whose glyphs are rasterised on demand. Setters only record
// changes; the text is wrapped to the widget (shrunk, clamped or resizing
// the widget by its overflow method) the next time its size or processed
// text is read, and filled into the widget's geometry with shadow or
// outline copies. It also answers where a character, word, link or caret
// position is.
//
// A label without a font is not valid: it processes and draws nothing and
// its queries answer 0 or none. Layout goes through LoomText's class-wide
// state, so it must not interleave with another layout. Main thread only.

#include "App/UIToolkit/Text/LoomText.h"
#include "App/UIToolkit/Text/UIFont.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Text/Font.h"

#include <cstdint>

class UILabel : public UIWidget
{
    ORVAN_SCRIPTING_CLASS(UILabel)
public:
    enum class Overflow : std::int32_t
    {
        ShrinkContent = 0,
        ClampContent = 1,
        ResizeFreely = 2,
        ResizeHeight = 3,
    };
    enum class Effect : std::int32_t
    {
        None = 0,
        Shadow = 1,
        Outline = 2,
        Outline8 = 3,
    };
    enum class Crispness : std::int32_t
    {
        Never = 0,
        Limited = 1,
        Always = 2,
    };

    static constexpr char kMenu[] = "Loom/UI/Loom Label";
    // Engine key codes the caret moves by.
    static constexpr std::int32_t kKeyUp = 273;
    static constexpr std::int32_t kKeyDown = 274;
    static constexpr std::int32_t kKeyHome = 278;
    static constexpr std::int32_t kKeyEnd = 279;

    void Construct();

    // Text and fonts.
    Scripting::StringRef get_text() { return mText; }
    void set_text(Scripting::StringRef value);
    Scripting::Ref<UIFont> get_bitmapFont() { return mBitmapFont; }
    void set_bitmapFont(Scripting::Ref<UIFont> value);
    Scripting::Ref<OrvanEngine::Font> get_engineFont();
    void set_engineFont(Scripting::Ref<OrvanEngine::Font> value);
    Scripting::Ref<OrvanEngine::Object> get_anyFont();
    void set_anyFont(Scripting::Ref<OrvanEngine::Object> value);
    Scripting::Ref<OrvanEngine::Material> get_material() override;
    void set_material(Scripting::Ref<OrvanEngine::Material> value) override;

    // Settings.
    std::int32_t get_fontSize() { return mFontSize; }
    // Clamped to 0..256.
    void set_fontSize(std::int32_t value);
    std::int32_t get_defaultFontSize();
    OrvanEngine::FontStyle get_fontStyle() { return mFontStyle; }
    void set_fontStyle(OrvanEngine::FontStyle value);
    LoomText::Alignment get_alignment() { return mAlignment; }
    void set_alignment(LoomText::Alignment value);
    bool get_applyGradient() { return mApplyGradient; }
    void set_applyGradient(bool value);
    OrvanEngine::Color get_gradientTop() { return mGradientTop; }
    void set_gradientTop(OrvanEngine::Color value);
    OrvanEngine::Color get_gradientBottom() { return mGradientBottom; }
    void set_gradientBottom(OrvanEngine::Color value);
    std::int32_t get_spacingX() { return mSpacingX; }
    void set_spacingX(std::int32_t value);
    std::int32_t get_spacingY() { return mSpacingY; }
    void set_spacingY(std::int32_t value);
    bool get_useFloatSpacing() { return mUseFloatSpacing; }
    void set_useFloatSpacing(bool value);
    float get_floatSpacingX() { return mFloatSpacingX; }
    void set_floatSpacingX(float value);
    float get_floatSpacingY() { return mFloatSpacingY; }
    void set_floatSpacingY(float value);
    float get_effectiveSpacingX() { return mUseFloatSpacing ? mFloatSpacingX : float(mSpacingX); }
    float get_effectiveSpacingY() { return mUseFloatSpacing ? mFloatSpacingY : float(mSpacingY); }
    bool get_encoding() { return mEncoding; }
    void set_encoding(bool value);
    LoomText::SymbolStyle get_symbolStyle() { return mSymbols; }
    void set_symbolStyle(LoomText::SymbolStyle value);
    Overflow get_overflowMethod() { return mOverflow; }
    void set_overflowMethod(Overflow value);

    // Older names of the font, the line size and shrinking, kept for scripts written
    // against them.
    static constexpr char kFontDeprecation[] = "Use UILabel.bitmapFont instead";
    static constexpr char kLineWidthDeprecation[] = "Use 'width' instead";
    static constexpr char kLineHeightDeprecation[] = "Use 'height' instead";
    static constexpr char kShrinkToFitDeprecation[] =
        "Use 'overflowMethod == UILabel.Overflow.ShrinkContent' instead";
    Scripting::Ref<UIFont> get_font() { return get_bitmapFont(); }
    void set_font(Scripting::Ref<UIFont> value) { set_bitmapFont(value); }
    std::int32_t get_lineWidth() { return get_width(); }
    void set_lineWidth(std::int32_t value) { set_width(value); }
    std::int32_t get_lineHeight() { return get_height(); }
    void set_lineHeight(std::int32_t value) { set_height(value); }
    bool get_shrinkToFit() { return mOverflow == Overflow::ShrinkContent; }
    // Writing false leaves the overflow method as it is.
    void set_shrinkToFit(bool value);
    bool get_multiLine() { return mMaxLineCount != 1; }
    void set_multiLine(bool value);
    std::int32_t get_maxLineCount() { return mMaxLineCount; }
    void set_maxLineCount(std::int32_t value);
    Effect get_effectStyle() { return mEffectStyle; }
    void set_effectStyle(Effect value);
    OrvanEngine::Color get_effectColor() { return mEffectColor; }
    void set_effectColor(OrvanEngine::Color value);
    Vector2 get_effectDistance() { return mEffectDistance; }
    void set_effectDistance(Vector2 value);
    bool get_isCrisp();
    bool get_isValid();

    // Processing.
    bool get_needsProcessing() { return mNeedsProcessing; }
    void set_needsProcessing(bool value);
    Scripting::StringRef get_processedText();
    Vector2 get_printedSize();
    Vector2 get_localSize() override;
    Corners get_localCorners() override;
    Corners get_worldCorners() override;
    Vector4 get_drawingDimensions() override;
    Corners GetSides(Scripting::Ref<OrvanEngine::Transform> relativeTo) override;
    bool get_isAnchoredHorizontally() override;
    bool get_isAnchoredVertically() override;
    void MarkAsChanged() override;
    void Reprocess();
    void ProcessText() { ProcessText(false, true); }
    void ProcessText(bool legacyMode, bool full);
    // Copies the settings into LoomText; the caller clears its fonts.
    void ApplyToLayout();
    void SetActiveEngineFont(Scripting::Ref<OrvanEngine::Font> font);
    void MakePixelPerfect() override;
    void FitToText();
    bool Wrap(Scripting::StringRef text, Scripting::StringRef* finalText) { return Wrap(text, finalText, 1000000); }
    bool Wrap(Scripting::StringRef text, Scripting::StringRef* finalText, std::int32_t height);

    // Geometry.
    void OnFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols) override;
    Vector2 ApplyPivotOffset(List<Vector3> verts, std::int32_t start);
    void AddShadowCopy(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols, std::int32_t start,
                       std::int32_t end, float x, float y);
    // Caret required; highlight may be null.
    void FillCaretAndHighlight(std::int32_t start, std::int32_t end, Scripting::Ref<UIWidgetGeometry> caret,
                               Scripting::Ref<UIWidgetGeometry> highlight, OrvanEngine::Color caretColor,
                               OrvanEngine::Color highlightColor);

    // Queries on the processed text; 0 or null when there is none.
    std::int32_t GetCharacterAtPosition(Vector2 localPos, bool precise);
    std::int32_t GetCharacterAtPosition(Vector3 worldPos, bool precise);
    // Obsolete forms: the nearest stop.
    std::int32_t CharacterAt(Vector3 worldPos) { return GetCharacterAtPosition(worldPos, false); }
    std::int32_t CharacterAt(Vector2 localPos) { return GetCharacterAtPosition(localPos, false); }
    Scripting::StringRef WordAtPosition(Vector3 worldPos);
    Scripting::StringRef WordAtPosition(Vector2 localPos);
    Scripting::StringRef WordAtCharacter(std::int32_t index);
    Scripting::StringRef LinkAtPosition(Vector3 worldPos);
    Scripting::StringRef LinkAtPosition(Vector2 localPos);
    Scripting::StringRef LinkAtCharacter(std::int32_t index);
    std::int32_t MoveCaretIndex(std::int32_t current, std::int32_t key);
    std::int32_t OffsetToFit(Scripting::StringRef text);

    // Handlers for event delegate lists of progress bars and popup lists.
    void ShowCurrentProgress();
    void ShowCurrentPercent();
    void ShowCurrentSelection();

    // Life cycle.
    void OnInit() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
    void OnAnchor() override;
    void UpgradeFromLegacyScale() override;

    static void OnFontTextureRebuilt(Scripting::Ref<OrvanEngine::Font> font);
    // The refresh registries of fonts and atlases: labels drawing from a
    // changed one take their font again.
    static void OnFontChanged(Scripting::Ref<UIFont> font);
    static void OnAtlasChanged(Scripting::Ref<UIAtlas> atlas);
    static void ResetStatics();

    // Stored with the scene.
    Crispness crispness;
    Scripting::Ref<OrvanEngine::Font> mEngineFont;
    Scripting::Ref<UIFont> mBitmapFont;
    Scripting::StringRef mText;
    std::int32_t mFontSize;
    OrvanEngine::FontStyle mFontStyle;
    LoomText::Alignment mAlignment;
    bool mEncoding;
    std::int32_t mMaxLineCount;
    Effect mEffectStyle;
    OrvanEngine::Color mEffectColor;
    LoomText::SymbolStyle mSymbols;
    Vector2 mEffectDistance;
    Overflow mOverflow;
    Scripting::Ref<OrvanEngine::Material> mMaterial;
    bool mApplyGradient;
    OrvanEngine::Color mGradientTop;
    OrvanEngine::Color mGradientBottom;
    std::int32_t mSpacingX;
    std::int32_t mSpacingY;
    bool mUseFloatSpacing;
    float mFloatSpacingX;
    float mFloatSpacingY;
    bool mLegacyShrinkToFit;
    std::int32_t mLegacyMaxLineWidth;
    std::int32_t mLegacyMaxLineHeight;
    float mLegacyLineWidth;
    bool mLegacyMultiLine;

    // Run time.
    Scripting::Ref<OrvanEngine::Font> mActiveEngineFont;
    float mDensity;
    bool mNeedsProcessing;
    Scripting::StringRef mProcessedText;
    bool mPremultiply;
    Vector2 mCalculatedSize;
    float mScale;
    std::int32_t mPrintedFontSize;
    std::int32_t mLastWidth;
    std::int32_t mLastHeight;

    // Class-wide.
    inline static Scripting::Ref<FastList<Scripting::Ref<UILabel>>> activeLabels;
    inline static bool fontEventRegistered = false;
    inline static Scripting::Ref<FastList<Vector3>> scratchPositions;
    inline static Scripting::Ref<FastList<std::int32_t>> scratchIndices;

private:
    bool HasEngineFont();
    bool HasBitmapFont();
    // fontSize over the bitmap font's default size; 1 for a size of 0.
    float BitmapScale();
    float RootPixelDensity();
    void ProcessIfNeeded();
    void ClearLayoutFonts();
    void PrepareScratch();
};

// What the ShowCurrent handlers need of controls built elsewhere: each
// hook is installed by the subsystem that owns the control and answers
// false when no such control is reporting a change.
namespace LabelControlHooks
{
    // The value of the progress bar whose change notification is running.
    inline bool (*currentProgress)(float& value) = nullptr;
    // The value of the popup list whose change notification is running,
    // and whether that list localises its items.
    inline bool (*currentSelection)(Scripting::StringRef& value, bool& localized) = nullptr;
    // The text of a key in the current language.
    inline Scripting::StringRef (*localize)(Scripting::StringRef key) = nullptr;
}

void RegisterUILabelClass(ScriptingImagePtr image);
