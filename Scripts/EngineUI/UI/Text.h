/*
 * Declares a text component that measures itself for layout, draws itself, and redraws when a
 * setting or its font texture changes. Its getters read straight from the FontData record, while
 * the setters also mark what has to be rebuilt. Enabling a text or giving it a font enters it in
 * the tracker, and disabling it takes it out. The tracker's state is static and shared by all
 * texts, with one subscription to the font event.
 */
#pragma once
// Text on a canvas ("OrvanEngine.UI.dll"): FontData, the stored font
// settings; Text, the graphic that lays its string out with the engine's
// text generator and draws the glyph quads; FontUpdateTracker, which tells
// the texts of a font when its glyph texture was rebuilt. Main thread only.

#include "Scripts/EngineApi/Text/Font.h"
#include "Scripts/EngineApi/Text/TextGenerator.h"
#include "Scripts/EngineUI/UI/Masking.h"

namespace OrvanEngine::UI
{
    // A plain record: writing a field checks nothing and notifies nobody. Changes to a live text
    // should go through the setters of Text, which mark it dirty.
    class FontData : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(FontData)
    public:
        // The defaulted record (a new one each call).
        static Scripting::Ref<FontData> get_defaultFontData();
        // Makes the bare object without filling in defaults; get_defaultFontData builds on it.
        static Scripting::Ref<FontData> New();

        // Sizes are kept within 0..300, the best-fit limits around the size.
        void OnAfterDeserialize();
        // The fields are stored as they are, so nothing has to be prepared.
        void OnBeforeSerialize() {}

        Scripting::Ref<Font> m_Font;
        std::int32_t m_FontSize;
        FontStyle m_FontStyle;
        Scripting::Bool m_BestFit;
        // After loading, minimum <= size <= maximum holds. The setters of Text do not enforce it.
        std::int32_t m_MinSize;
        std::int32_t m_MaxSize;
        TextAnchor m_Alignment;
        Scripting::Bool m_AlignByGeometry;
        Scripting::Bool m_RichText;
        HorizontalWrapMode m_HorizontalOverflow;
        VerticalWrapMode m_VerticalOverflow;
        float m_LineSpacing;
    };

    class Text : public MaskableGraphic
    {
        ORVAN_SCRIPTING_CLASS(Text)
    public:
        // Creates the font record, so it has to run before the getters, which read through
        // m_FontData unchecked.
        void Construct();

        Scripting::Ref<TextGenerator> get_cachedTextGenerator();
        Scripting::Ref<TextGenerator> get_cachedTextGeneratorForLayout();
        Scripting::Ref<Texture> get_mainTexture() override;
        Scripting::Ref<Font> get_font() const { return m_FontData->m_Font; }
        void set_font(Scripting::Ref<Font> value);
        // Virtual, and used for the mesh, so a derived class can decide which string is drawn.
        virtual Scripting::StringRef get_text() { return m_Text; }
        virtual void set_text(Scripting::StringRef value);

        bool get_supportRichText() const { return m_FontData->m_RichText; }
        void set_supportRichText(bool value);
        bool get_resizeTextForBestFit() const { return m_FontData->m_BestFit; }
        void set_resizeTextForBestFit(bool value);
        std::int32_t get_resizeTextMinSize() const { return m_FontData->m_MinSize; }
        void set_resizeTextMinSize(std::int32_t value);
        std::int32_t get_resizeTextMaxSize() const { return m_FontData->m_MaxSize; }
        void set_resizeTextMaxSize(std::int32_t value);
        TextAnchor get_alignment() const { return m_FontData->m_Alignment; }
        void set_alignment(TextAnchor value);
        bool get_alignByGeometry() const { return m_FontData->m_AlignByGeometry; }
        void set_alignByGeometry(bool value);
        std::int32_t get_fontSize() const { return m_FontData->m_FontSize; }
        void set_fontSize(std::int32_t value);
        HorizontalWrapMode get_horizontalOverflow() const { return m_FontData->m_HorizontalOverflow; }
        void set_horizontalOverflow(HorizontalWrapMode value);
        VerticalWrapMode get_verticalOverflow() const { return m_FontData->m_VerticalOverflow; }
        void set_verticalOverflow(VerticalWrapMode value);
        float get_lineSpacing() const { return m_FontData->m_LineSpacing; }
        void set_lineSpacing(float value);
        FontStyle get_fontStyle() const { return m_FontData->m_FontStyle; }
        void set_fontStyle(FontStyle value);
        // Depends on canvas, font and font size, so it is worked out on each call and not stored.
        float get_pixelsPerUnit();

        // Called by FontUpdateTracker for each text listed under the rebuilt font.
        void FontTextureChanged();
        void OnEnable() override;
        void OnDisable() override;
        void UpdateGeometry() override;
        // The built-in font the default controls start with.
        void AssignDefaultFont();
        TextGenerationSettings GetGenerationSettings(Vector2 extents);
        static Vector2 GetTextAnchorPivot(TextAnchor anchor);
        using MaskableGraphic::OnPopulateMesh;
        void OnPopulateMesh(Scripting::Ref<VertexHelper> toFill) override;

        // Nothing is computed ahead; the preferred sizes are measured when their getters are
        // called.
        void CalculateLayoutInputHorizontal() {}
        void CalculateLayoutInputVertical() {}
        float get_minWidth() const { return 0.0f; }
        float get_preferredWidth();
        float get_flexibleWidth() const { return -1.0f; }
        float get_minHeight() const { return 0.0f; }
        float get_preferredHeight();
        float get_flexibleHeight() const { return -1.0f; }
        std::int32_t get_layoutPriority() const { return 0; }

        Scripting::Ref<FontData> m_FontData;
        Scripting::StringRef m_Text;
        // The drawing generator. It holds the vertices OnPopulateMesh reads, and is invalidated
        // when the font texture changes.
        Scripting::Ref<TextGenerator> m_TextCache;
        // The measuring generator, used by the two preferred size getters.
        Scripting::Ref<TextGenerator> m_TextCacheForLayout;
        // True only while OnPopulateMesh is filling the mesh; FontTextureChanged then returns
        // without action.
        Scripting::Bool m_DisableFontTextureRebuiltCallback;
        // Holds exactly four vertices, the corners of the quad being built.
        Scripting::ArrayRef<UIVertex> m_TempVerts;

    private:
        void DirtyTextSetting(bool layout);
    };

    // Groups texts by font so that one event handler can serve them all. Entries are matched by
    // reference, and a text appears at most once under a font.
    class FontUpdateTracker : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(FontUpdateTracker)
    public:
        using TextList = System::Collections::Generic::List<Scripting::Ref<Text>>;
        using FontList = System::Collections::Generic::List<Scripting::Ref<Font>>;
        using ListList = System::Collections::Generic::List<Scripting::Ref<TextList>>;

        // Both calls use the font the text holds at that moment, so a font change needs
        // UntrackText before it and TrackText after it.
        static void TrackText(Scripting::Ref<Text> t);
        static void UntrackText(Scripting::Ref<Text> t);
        static void RebuildForFont(Scripting::Ref<Font> f);
        // Whether the tracker listens for font texture rebuilds.
        static bool IsSubscribed() { return s_Handler != nullptr; }
        // Drops the subscription together with the lists, so no handler is left that would look
        // into discarded state.
        static void ResetStatics();

        // The map from font to texts, as two parallel lists.
        inline static Scripting::Ref<FontList> s_Fonts;
        // Entry i holds the texts of s_Fonts entry i. Adding or removing in one list without the
        // other would send events to the wrong texts.
        inline static Scripting::Ref<ListList> s_Texts;
        // Set when the first font is added and cleared when the last one goes.
        inline static Scripting::Ref<Font::RebuiltHandler> s_Handler;

    private:
        // Returns -1 for an unknown font and also while there are no lists.
        static std::int32_t IndexOf(const Font* font);
    };

    void RegisterTextClasses(ScriptingImagePtr image);
}
