/*
 * Turns a string and its font settings into glyph quads on a canvas, and keeps them current.
 * Setters store a changed value and mark vertices or layout dirty; the later rebuild reaches
 * OnPopulateMesh, which runs the generator and scales its quads back to canvas units. Layout
 * measures through a second generator with the same settings. The tracker keeps static lists of
 * fonts and their texts, and passes a font texture rebuild on to FontTextureChanged. It finds a
 * text by its current font, so a text has to be untracked before its font is replaced.
 */
#include "Scripts/EngineUI/UI/Text.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"
#include "Scripts/EngineUI/UI/CanvasUpdateRegistry.h"

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        std::int32_t Clamp(std::int32_t value, std::int32_t lower, std::int32_t upper)
        {
            return value < lower ? lower : (value > upper ? upper : value);
        }
        // Null and zero length count as the same text throughout this code.
        bool IsNullOrEmpty(const Scripting::StringRef& text) { return text == nullptr || text->GetLength() == 0; }
        // The built-in font's lookup name.
        constexpr const char* kDefaultFontName = "Arial.ttf";
    }

    // ---- Font data ----

    Scripting::Ref<FontData> FontData::New()
    {
        return Scripting::Ref<FontData>(static_cast<FontData*>(NewScriptingObject(s_ScriptingClass)));
    }

    // The font itself is not set here; it comes later through set_font or AssignDefaultFont.
    Scripting::Ref<FontData> FontData::get_defaultFontData()
    {
        const Scripting::Ref<FontData> data = New();
        data->m_FontSize = 14;
        data->m_LineSpacing = 1.0f;
        data->m_FontStyle = FontStyle::Normal;
        data->m_BestFit = false;
        data->m_MinSize = 10;
        data->m_MaxSize = 40;
        data->m_Alignment = TextAnchor::UpperLeft;
        data->m_HorizontalOverflow = HorizontalWrapMode::Wrap;
        data->m_VerticalOverflow = VerticalWrapMode::Truncate;
        data->m_RichText = true;
        data->m_AlignByGeometry = false;
        return data;
    }

    // The font size has to be clamped first, because it is the upper bound of the minimum and the
    // lower bound of the maximum. Size 20 with limits 30 and 10 ends with both limits at 20. A
    // size of 0 passes, so code that divides by it has to test for that.
    void FontData::OnAfterDeserialize()
    {
        m_FontSize = Clamp(m_FontSize, 0, 300);
        m_MinSize = Clamp(m_MinSize, 0, m_FontSize);
        m_MaxSize = Clamp(m_MaxSize, m_FontSize, 300);
    }

    // ---- Text ----

    void Text::Construct()
    {
        // The getters read through this record without a null check, so it has to exist before
        // they are used.
        m_FontData = FontData::get_defaultFontData();
        m_Text = Scripting::NewString("");
        // One quad of scratch space, reused by OnPopulateMesh for each glyph.
        m_TempVerts = Scripting::ArrayRef<UIVertex>::New(4);
        MaskableGraphic::Construct();
        useLegacyMeshGeneration = false;
    }

    // Made on first use and then kept. The length handed over is that of the text at that moment;
    // longer texts set later use the same generator.
    Scripting::Ref<TextGenerator> Text::get_cachedTextGenerator()
    {
        if (m_TextCache == nullptr)
            m_TextCache = IsNullOrEmpty(m_Text) ? TextGenerator::New() : TextGenerator::New(m_Text->GetLength());
        return m_TextCache;
    }

    // Measuring runs with other extents than drawing. A generator of its own keeps those results
    // away from the vertices in the drawing cache.
    Scripting::Ref<TextGenerator> Text::get_cachedTextGeneratorForLayout()
    {
        if (m_TextCacheForLayout == nullptr)
            m_TextCacheForLayout = TextGenerator::New();
        return m_TextCacheForLayout;
    }

    // The glyph texture of the font comes first, then the texture of the graphic's own material,
    // then the base class's choice. Each link is tested before the next is read through it, so a
    // destroyed font or material falls through to the next source.
    Scripting::Ref<Texture> Text::get_mainTexture()
    {
        const Scripting::Ref<Font> font = get_font();
        if (Alive(font.Get()) && Alive(font->get_material().Get()) && Alive(font->get_material()->get_mainTexture().Get()))
            return font->get_material()->get_mainTexture();
        if (Alive(m_Material.Get()))
            return m_Material->get_mainTexture();
        return Graphic::get_mainTexture();
    }

    void Text::set_font(Scripting::Ref<Font> value)
    {
        if (OrvanEngine::Object::CompareEngineObjects(m_FontData->m_Font.Get(), value.Get()))
            return;
        // This has to come before the assignment: the tracker looks the text up under the font it
        // holds now, and after the change the entry under the old font would not be found.
        FontUpdateTracker::UntrackText(Scripting::Ref<Text>(this));
        m_FontData->m_Font = value;
        FontUpdateTracker::TrackText(Scripting::Ref<Text>(this));
        SetAllDirty();
    }

    // Empty input dirties the vertices alone, while other new text dirties the layout too, as its
    // preferred size may differ.
    void Text::set_text(Scripting::StringRef value)
    {
        if (IsNullOrEmpty(value))
        {
            // Null over an empty text changes nothing, so it queues no rebuild.
            if (IsNullOrEmpty(m_Text))
                return;
            m_Text = Scripting::NewString("");
            SetVerticesDirty();
            return;
        }
        // Compares the characters, so an equal string in another object causes no rebuild either.
        if (System::String::Equals(m_Text.Get(), value.Get()))
            return;
        m_Text = value;
        SetVerticesDirty();
        SetLayoutDirty();
    }

    // The vertices are marked in either case; the flag adds the layout for settings that can
    // affect measured size.
    void Text::DirtyTextSetting(bool layout)
    {
        SetVerticesDirty();
        if (layout)
            SetLayoutDirty();
    }

// Each setter returns early on an equal value, which avoids needless rebuilds. The value is stored
// as given: the 0 to 300 range is applied on load by OnAfterDeserialize, not here.
#define ORVAN_TEXT_SETTING(Name, Field, Type, Layout) \
    void Text::set_##Name(Type value)                 \
    {                                                 \
        if (m_FontData->Field == value)               \
            return;                                   \
        m_FontData->Field = value;                    \
        DirtyTextSetting(Layout);                     \
    }
    ORVAN_TEXT_SETTING(resizeTextMinSize, m_MinSize, std::int32_t, true)
    ORVAN_TEXT_SETTING(resizeTextMaxSize, m_MaxSize, std::int32_t, true)
    ORVAN_TEXT_SETTING(alignment, m_Alignment, TextAnchor, true)
    ORVAN_TEXT_SETTING(fontSize, m_FontSize, std::int32_t, true)
    ORVAN_TEXT_SETTING(horizontalOverflow, m_HorizontalOverflow, HorizontalWrapMode, true)
    ORVAN_TEXT_SETTING(verticalOverflow, m_VerticalOverflow, VerticalWrapMode, true)
    ORVAN_TEXT_SETTING(lineSpacing, m_LineSpacing, float, true)
    ORVAN_TEXT_SETTING(fontStyle, m_FontStyle, FontStyle, true)
#undef ORVAN_TEXT_SETTING

    void Text::set_supportRichText(bool value)
    {
        if (bool(m_FontData->m_RichText) == value)
            return;
        m_FontData->m_RichText = value;
        DirtyTextSetting(true);
    }

    void Text::set_resizeTextForBestFit(bool value)
    {
        if (bool(m_FontData->m_BestFit) == value)
            return;
        m_FontData->m_BestFit = value;
        DirtyTextSetting(true);
    }

    // Passes false, so a change redraws the glyphs and leaves the layout as it is.
    void Text::set_alignByGeometry(bool value)
    {
        if (bool(m_FontData->m_AlignByGeometry) == value)
            return;
        m_FontData->m_AlignByGeometry = value;
        DirtyTextSetting(false);
    }

    // Gives the factor between generator pixels and canvas units. A dynamic font makes glyphs at
    // the size asked for, so the canvas scale is used. A fixed font has glyphs of one size, so the
    // ratio of sizes is used: a font of 32 shown at 16 gives 2, and its positions are later
    // halved.
    float Text::get_pixelsPerUnit()
    {
        const Scripting::Ref<Canvas> canvas = get_canvas();
        if (!Alive(canvas.Get()))
            return 1.0f;
        const Scripting::Ref<Font> font = get_font();
        if (!Alive(font.Get()) || font->get_dynamic())
            return canvas->get_scaleFactor();
        // Keeps the division below from a zero divisor, and keeps the result above zero because
        // callers divide by it.
        if (m_FontData->m_FontSize <= 0 || font->get_fontSize() <= 0)
            return 1.0f;
        return float(font->get_fontSize()) / float(m_FontData->m_FontSize);
    }

    // Reached from the tracker after the font's texture was rebuilt. Glyphs may have moved in it,
    // so texture coordinates generated earlier can no longer be used.
    void Text::FontTextureChanged()
    {
        if (!Alive(this))
        {
            FontUpdateTracker::UntrackText(Scripting::Ref<Text>(this));
            return;
        }
        // Set while OnPopulateMesh runs. Generating text can itself cause a texture rebuild, and
        // this text is already being filled at that moment.
        if (m_DisableFontTextureRebuiltCallback)
            return;
        // Done before the activity test, so an inactive text also drops its old glyph data.
        get_cachedTextGenerator()->Invalidate();
        if (!IsActive())
            return;
        // During a rebuild pass the registry is working through its queues, so the geometry is
        // redone at once; otherwise the normal dirty path queues it.
        if (CanvasUpdateRegistry::IsRebuildingGraphics() || CanvasUpdateRegistry::IsRebuildingLayout())
            UpdateGeometry();
        else
            SetAllDirty();
    }

    void Text::OnEnable()
    {
        MaskableGraphic::OnEnable();
        // A disabled text is untracked and misses texture rebuilds, so its cached glyphs cannot be
        // relied on when it returns.
        get_cachedTextGenerator()->Invalidate();
        FontUpdateTracker::TrackText(Scripting::Ref<Text>(this));
    }

    void Text::OnDisable()
    {
        FontUpdateTracker::UntrackText(Scripting::Ref<Text>(this));
        MaskableGraphic::OnDisable();
    }

    // Without a live font OnPopulateMesh would fill nothing, so the base update is skipped and the
    // present mesh stays.
    void Text::UpdateGeometry()
    {
        if (Alive(get_font().Get()))
            MaskableGraphic::UpdateGeometry();
    }

    // Goes through set_font, so the tracking and the dirtying happen as for any other font.
    void Text::AssignDefaultFont()
    {
        set_font(Resources::GetBuiltinResource<Font>(Scripting::NewString(kDefaultFontName)));
    }

    // Collects everything the generator needs for one run, for drawing as well as measuring. The
    // extents are the caller's: the rect size for drawing, or zero on the axes to be measured.
    TextGenerationSettings Text::GetGenerationSettings(Vector2 extents)
    {
        TextGenerationSettings settings{};
        settings.generationExtents = extents;
        const Scripting::Ref<Font> font = get_font();
        // Only a dynamic font can make glyphs at a requested size. For a fixed font the three
        // sizes stay 0 from the initialiser and the scale factor does the sizing.
        if (Alive(font.Get()) && font->get_dynamic())
        {
            settings.fontSize = m_FontData->m_FontSize;
            settings.resizeTextMinSize = m_FontData->m_MinSize;
            settings.resizeTextMaxSize = m_FontData->m_MaxSize;
        }
        settings.textAnchor = m_FontData->m_Alignment;
        settings.alignByGeometry = m_FontData->m_AlignByGeometry;
        // Callers divide the results by this same value to come back to canvas units.
        settings.scaleFactor = get_pixelsPerUnit();
        settings.color = get_color();
        settings.font = font;
        settings.pivot = get_rectTransform()->get_pivot();
        settings.richText = m_FontData->m_RichText;
        settings.lineSpacing = m_FontData->m_LineSpacing;
        settings.fontStyle = m_FontData->m_FontStyle;
        settings.resizeTextForBestFit = m_FontData->m_BestFit;
        settings.updateBounds = false;
        settings.horizontalOverflow = m_FontData->m_HorizontalOverflow;
        settings.verticalOverflow = m_FontData->m_VerticalOverflow;
        settings.generateOutOfBounds = false;
        return settings;
    }

    // Gives the anchor as fractions of the rect, with y growing upwards: LowerCenter is (0.5, 0)
    // and UpperRight is (1, 1).
    Vector2 Text::GetTextAnchorPivot(TextAnchor anchor)
    {
        switch (anchor)
        {
        case TextAnchor::LowerLeft: return Vector2(0.0f, 0.0f);
        case TextAnchor::LowerCenter: return Vector2(0.5f, 0.0f);
        case TextAnchor::LowerRight: return Vector2(1.0f, 0.0f);
        case TextAnchor::MiddleLeft: return Vector2(0.0f, 0.5f);
        case TextAnchor::MiddleCenter: return Vector2(0.5f, 0.5f);
        case TextAnchor::MiddleRight: return Vector2(1.0f, 0.5f);
        case TextAnchor::UpperLeft: return Vector2(0.0f, 1.0f);
        case TextAnchor::UpperCenter: return Vector2(0.5f, 1.0f);
        case TextAnchor::UpperRight: return Vector2(1.0f, 1.0f);
        default: return Vector2(0.0f, 0.0f);
        }
    }

    // Generates the text for the current rect and rewrites the mesh. Without a live font it
    // returns before touching the mesh, so the earlier content remains.
    void Text::OnPopulateMesh(Scripting::Ref<VertexHelper> toFill)
    {
        if (!Alive(get_font().Get()))
            return;
        m_DisableFontTextureRebuiltCallback = true;
        const Rect rect = get_rectTransform()->get_rect();
        const TextGenerationSettings settings = GetGenerationSettings(Vector2(rect.width, rect.height));
        get_cachedTextGenerator()->Populate(get_text(), settings);
        const Vector2 textAnchorPivot = GetTextAnchorPivot(m_FontData->m_Alignment);
        auto lerp = [](float a, float b, float t) { return a + (b - a) * (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t)); };
        // The point of the rect that the anchor names. A rect from (-50, -10) with size 100 by 20
        // and an UpperRight anchor gives (50, 10).
        const Vector2 refPoint(lerp(rect.x, rect.x + rect.width, textAnchorPivot.x),
                               lerp(rect.y, rect.y + rect.height, textAnchorPivot.y));
        const Vector2 adjusted = PixelAdjustPoint(refPoint);
        // The shift that pixel adjustment asks for at the anchor, applied to all vertices alike so
        // that glyph shapes and spacing stay the same. If x 10.25 became 10, each vertex moves by
        // -0.25.
        const Vector2 roundingOffset(adjusted.x - refPoint.x, adjusted.y - refPoint.y);
        const auto verts = get_cachedTextGenerator()->get_verts();
        const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
        // The generator's last quad stands for the end of the text.
        const std::int32_t vertCount = verts->Count() - 4;
        const bool offset = Vector2::op_Inequality(roundingOffset, Vector2(0.0f, 0.0f));
        toFill->Clear();
        // Twelve generated vertices leave eight, which is two quads. With four or fewer the bound
        // is zero or negative and the loop does not run.
        for (std::int32_t i = 0; i < vertCount; ++i)
        {
            // The remainder of i by 4 gives the corner within the quad. The quad is passed on once
            // corner 3 is stored, so the scratch array can be overwritten by the next one.
            const std::int32_t tempVertsIndex = i & 3;
            UIVertex vertex = (*verts)[i];
            vertex.position = Vector3(vertex.position.x * unitsPerPixel, vertex.position.y * unitsPerPixel,
                                      vertex.position.z * unitsPerPixel);
            if (offset)
            {
                vertex.position.x += roundingOffset.x;
                vertex.position.y += roundingOffset.y;
            }
            m_TempVerts[tempVertsIndex] = vertex;
            if (tempVertsIndex == 3)
                toFill->AddUIVertexQuad(m_TempVerts);
        }
        // From here on texture rebuilds are answered again.
        m_DisableFontTextureRebuiltCallback = false;
    }

    // Measures with zero extents, so the current width of the rect has no influence on the result.
    float Text::get_preferredWidth()
    {
        const TextGenerationSettings settings = GetGenerationSettings(Vector2(0.0f, 0.0f));
        return get_cachedTextGeneratorForLayout()->GetPreferredWidth(m_Text, settings) / get_pixelsPerUnit();
    }

    // The height depends on where lines wrap, so the current width goes in. The width has to be
    // settled before this is asked.
    float Text::get_preferredHeight()
    {
        const TextGenerationSettings settings =
            GetGenerationSettings(Vector2(get_rectTransform()->get_rect().width, 0.0f));
        return get_cachedTextGeneratorForLayout()->GetPreferredHeight(m_Text, settings) / get_pixelsPerUnit();
    }

    // ---- Tracker ----

    std::int32_t FontUpdateTracker::IndexOf(const Font* font)
    {
        // The lists do not exist before the first text is tracked, nor after ResetStatics.
        if (s_Fonts == nullptr)
            return -1;
        for (std::int32_t i = 0; i < s_Fonts->Count(); ++i)
        {
            if ((*s_Fonts)[i].Get() == font)
                return i;
        }
        return -1;
    }

    // Adds the text under its current font. A text without a live font is left out and joins when
    // set_font gives it one.
    void FontUpdateTracker::TrackText(Scripting::Ref<Text> t)
    {
        if (t == nullptr)
            ThrowScriptingNullReference();
        const Scripting::Ref<Font> font = t->get_font();
        if (!Alive(font.Get()))
            return;
        if (s_Fonts == nullptr)
        {
            s_Fonts = Scripting::NewList<Scripting::Ref<Font>>();
            s_Texts = Scripting::NewList<Scripting::Ref<TextList>>();
        }
        std::int32_t index = IndexOf(font.Get());
        if (index < 0)
        {
            // The first font starts the one subscription that serves all fonts; RebuildForFont
            // picks the right list from the font it receives.
            if (s_Fonts->Count() == 0)
            {
                s_Handler = Scripting::NewStaticDelegate<Font::RebuiltHandler, &FontUpdateTracker::RebuildForFont>();
                Font::add_textureRebuilt(s_Handler);
            }
            // Both lists grow together, so the same index keeps naming a font and its texts.
            s_Fonts->Add(font);
            s_Texts->Add(Scripting::NewList<Scripting::Ref<Text>>());
            index = s_Fonts->Count() - 1;
        }
        const Scripting::Ref<TextList> texts = (*s_Texts)[index];
        // set_font and OnEnable can both track the same text. A second entry would notify it twice
        // and outlive a single untrack.
        for (std::int32_t i = 0; i < texts->Count(); ++i)
        {
            if ((*texts)[i].Get() == t.Get())
                return;
        }
        texts->Add(t);
    }

    void FontUpdateTracker::UntrackText(Scripting::Ref<Text> t)
    {
        if (t == nullptr)
            ThrowScriptingNullReference();
        const Scripting::Ref<Font> font = t->get_font();
        if (!Alive(font.Get()))
            return;
        const std::int32_t index = IndexOf(font.Get());
        if (index < 0)
            return;
        const Scripting::Ref<TextList> texts = (*s_Texts)[index];
        for (std::int32_t i = 0; i < texts->Count(); ++i)
        {
            if ((*texts)[i].Get() == t.Get())
            {
                texts->RemoveAt(i);
                break;
            }
        }
        // The font's row goes only with its last text, and from both lists at the same index to
        // keep them paired.
        if (texts->Count() > 0)
            return;
        s_Fonts->RemoveAt(index);
        s_Texts->RemoveAt(index);
        // With no fonts left the handler is removed. The empty lists stay, and the next TrackText
        // sees a count of zero and subscribes again.
        if (s_Fonts->Count() == 0 && s_Handler != nullptr)
        {
            Font::remove_textureRebuilt(s_Handler);
            s_Handler = nullptr;
        }
    }

    void FontUpdateTracker::RebuildForFont(Scripting::Ref<Font> f)
    {
        // The event covers fonts that no tracked text uses, and those are ignored.
        const std::int32_t index = IndexOf(f.Get());
        if (index < 0)
            return;
        const Scripting::Ref<TextList> texts = (*s_Texts)[index];
        for (std::int32_t i = 0; i < texts->Count(); ++i)
            (*texts)[i]->FontTextureChanged();
    }

    // The handler is detached before its reference is dropped, since that reference is what the
    // removal needs. The next TrackText builds lists and handler anew.
    void FontUpdateTracker::ResetStatics()
    {
        if (s_Handler != nullptr)
            Font::remove_textureRebuilt(s_Handler);
        s_Handler = nullptr;
        s_Fonts = nullptr;
        s_Texts = nullptr;
    }
}
