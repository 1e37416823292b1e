/*
 * Draws and measures controls in one style: a background picked by control state, then an image
 * and text placed inside the padding. Draw and its variants choose a GUIStyleState, paint the
 * background and pass the rest to DrawContent, which asks LayOutContent for the places. Text goes
 * through GetTextGenerator, whose cached mesh serves drawing, cursor lookup and the size
 * calculations, and whose null result callers have to handle. The clip rectangle is shared drawing
 * state: code that narrows it puts the visible rectangle of the context's clip stack back before
 * returning.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/ClipStack.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/RenderLoops/GUILayer/GUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Text/CachedTextMesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>

using TextRenderingPrivate::Font;

namespace
{
    constexpr int kImageLeft = 0;
    constexpr int kImageAbove = 1;
    constexpr int kImageOnly = 2;
    constexpr int kTextOnly = 3;

    // Null for an id that no longer resolves as well as for an object that is not a texture, so
    // callers need a single check.
    Texture* ResolveTexture(std::int32_t id) { return dynamic_cast<Texture*>(DereferenceInstanceID(id)); }

    bool HasBackground(const GUIStyleState& state) { return ResolveTexture(state.m_Background.GetInstanceID()) != nullptr; }

    bool TextServicesPresent() { return GetITextRendering() != nullptr; }

    Vector2f TextureSize(std::int32_t id)
    {
        const Texture* texture = ResolveTexture(id);
        return texture != nullptr ? Vector2f(float(texture->GetDataWidth()), float(texture->GetDataHeight()))
                                  : Vector2f(0.0f, 0.0f);
    }

    std::uint32_t Packed(const ColorRGBAf& color) { return ConvertToColorRGBA32(color).GetUInt32(); }

    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. Positions half a pixel apart
    // from whole ones therefore shift the same way on both sides of zero.
    float Round(float value) { return std::floor(value + 0.5f); }

    ColorRGBAf HalvedWhenDisabled(const DisplayGUIContext& context, ColorRGBAf color)
    {
        if (context.enabled == 0)
            color.a *= 0.5f;
        return color;
    }

    // The right and bottom edges are excluded, so a point on the border between two touching
    // rectangles belongs to one of them.
    bool RectContains(const Rectf& r, const Vector2f& p)
    {
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    }

    // Indexed by alignment, three columns to a row; the factor is the share of free space placed
    // before the content. Alignment 5 gives 1.0 and 0.5: right edge, vertically centred.
    const float kHorizontalFactor[9] = {0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f};
    const float kVerticalFactor[9] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};

    std::int32_t PropertyID(std::int32_t& cache, const char* name)
    {
        // A negative cache value means the name has not been looked up yet; later calls reuse the
        // stored id.
        if (cache < 0)
            ShaderPropertyID::Init(cache, name);
        return cache;
    }
    std::int32_t s_ColorID = -1;
    std::int32_t s_MainTexID = -1;

    struct ContentLayout
    {
        Rectf imageRect;
        Rectf textRect;
        Vector2f total;
    };

    // Places image and text inside the content rect by the alignment; the
    // image shrinks to fit.
    ContentLayout LayOutContent(const Rectf& c, Vector2f image, const Vector2f& text, int imagePosition, int alignment,
                                const Vector2f& offset)
    {
        ContentLayout out;
        auto scaleImage = [&image](float k) {
            // The clamp means images shrink but never grow, and a negative scale, which arises
            // when the text alone is wider than the content, becomes 0 and drops the image.
            k = std::clamp(k, 0.0f, 1.0f);
            image = Vector2f(Round(image.x * k), Round(image.y * k));
        };
        switch (imagePosition)
        {
            case kImageLeft:
                // Text keeps its size and the image takes what is left. Content 100x20, text 60x16
                // and image 32x32 give min(40/32, 20/32) = 0.625, so the image becomes 20x20 and
                // the total 80x20. The test on image.x also avoids a division by zero when there
                // is no image.
                if (image.x > 0.0f)
                    scaleImage(std::min((c.width - text.x) / image.x, c.height / image.y));
                out.total = Vector2f(image.x + text.x, std::max(image.y, text.y));
                break;
            case kImageAbove:
                // Here the text takes height instead: content 100x50, text 40x14 and image 64x64
                // give min(100/64, 36/64) = 0.5625, an image of 36x36 and a total of 40x50.
                if (image.x > 0.0f)
                    scaleImage(std::min(c.width / image.x, (c.height - text.y) / image.y));
                out.total = Vector2f(std::max(image.x, text.x), image.y + text.y);
                break;
            case kImageOnly:
                if (image.x > 0.0f)
                    scaleImage(std::min({c.width / image.x, c.height / image.y, 1.0f}));
                out.total = image;
                break;
            case kTextOnly:
                out.total = text;
                break;
            default:
                // Leaving here for unknown positions means that the default branch of the second
                // switch is reached by text-only content alone.
                return out;
        }
        const bool known = alignment >= 0 && alignment <= 8;
        const float h = known ? kHorizontalFactor[alignment] : 0.0f;
        const float v = known ? kVerticalFactor[alignment] : 0.0f;
        // Content larger than its rectangle makes the free space negative: left-aligned content
        // then spills to the right, centred content to both sides.
        const float x = Round(c.x + h * (c.width - out.total.x) + offset.x);
        const float y = Round(c.y + v * (c.height - out.total.y) + offset.y);
        switch (imagePosition)
        {
            case kImageLeft:
                if (image.x > 0.0f && image.y > 0.0f)
                    out.imageRect = Rectf(x, y + (out.total.y - image.y) * 0.5f, image.x, image.y);
                // The text starts one pixel after the image, a gap that is not part of total. In
                // the 100x20 example with centred alignment, x is 10, the image covers 10 to 30
                // and the text starts at 31, 2 pixels down.
                if (text.x > 0.0f && text.y > 0.0f)
                    out.textRect = Rectf(image.x > 0.0f ? x + image.x + 1.0f : x, y + (out.total.y - text.y) * 0.5f,
                                         text.x, text.y);
                break;
            case kImageAbove:
                if (image.x > 0.0f && image.y > 0.0f)
                    out.imageRect = Rectf(Round(x + (out.total.x - image.x) * 0.5f), y, image.x, image.y);
                if (text.x > 0.0f && text.y > 0.0f)
                    out.textRect = Rectf(Round(x + (out.total.x - text.x) * 0.5f), y + image.y, text.x, text.y);
                break;
            case kImageOnly:
                if (image.x > 0.0f && image.y > 0.0f)
                    out.imageRect = Rectf(Round(x + (out.total.x - image.x) * 0.5f), y, image.x, image.y);
                break;
            default:
                if (text.x > 0.0f && text.y > 0.0f)
                    out.textRect = Rectf(x, y, text.x, text.y);
                break;
        }
        return out;
    }

    // Draws the text mesh by moving the view matrix to the text's anchor, so one cached mesh can
    // be used at different positions without being rebuilt.
    void DrawText(CachedTextMesh& generator, const Rectf& textRect, const ColorRGBAf& color, Font* font)
    {
        Material* material = GetGUIClipTextMaterial();
        GfxDevice* device = GetGfxDevice();
        if (material == nullptr || device == nullptr || generator.mesh == nullptr)
            return;
        // Colour and glyph texture have to be set before SetPass below, which applies the material
        // for drawing.
        material->SetColor(PropertyID(s_ColorID, "_Color"), color);
        if (font != nullptr)
        {
            if (auto* glyphs = dynamic_cast<Texture*>(DereferenceInstanceID(font->GetTexture())))
                material->SetTexture(PropertyID(s_MainTexID, "_MainTex"), glyphs);
        }
        const Matrix4x4f savedView = device->GetViewMatrix();
        const Matrix4x4f savedWorld = device->GetWorldMatrix();
        const Vector2f at = GetTextAnchorPosition(generator, textRect);
        Matrix4x4f view;
        view.SetTranslate(Vector3f(at.x, at.y, 0.0f));
        device->SetViewMatrix(view);
        device->SetWorldMatrix(Matrix4x4f());
        ShaderPassContext* passContext = GetGlobalShaderPassContext();
        const Shader* shader = material->GetShader();
        if (passContext != nullptr && shader != nullptr)
        {
            const int subShader = shader->GetActiveSubShaderIndex();
            for (int pass = 0; pass < material->GetPassCount(); ++pass)
            {
                const ChannelAssignments* channels = material->SetPass(pass, *passContext, subShader);
                if (channels == nullptr)
                    continue;
                for (int sub = 0; sub < int(generator.mesh->GetSubMeshCount()); ++sub)
                    DrawMeshSubmesh(*channels, *generator.mesh, sub, nullptr);
            }
        }
        // Both matrices go back to what they were, since later drawing on this device would
        // otherwise be shifted by the text position.
        device->SetViewMatrix(savedView);
        device->SetWorldMatrix(savedWorld);
    }

    // A white texture without borders, tinted by the colour, gives a plain filled rectangle under
    // the same clip material as other GUI drawing.
    void DrawSolidRect(const Rectf& rect, const ColorRGBAf& color)
    {
        DrawGUITexture(rect, GetWhiteTexture(), 0, 0, 0, 0, Packed(color), GetGUIClipMaterial());
    }
}

GUIStyleState* GUIStyle::GetStyleState(int index)
{
    // The order is fixed by the callers' index: the four "on" states follow their plain
    // counterparts, so adding 4 to an index from 0 to 3 gives its "on" version. The pointer leads
    // into this style and lives as long as it does.
    GUIStyleState* states[] = {&m_Normal, &m_Hover, &m_Active, &m_Focused, &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    return index >= 0 && index < 8 ? states[index] : nullptr;
}

RectOffset* GUIStyle::GetRectOffset(int index)
{
    RectOffset* offsets[] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}

Font* GUIStyle::GetCurrentFont() const
{
    // Tries the style's own font, then the GUI default, then the built-in one. A font id that no
    // longer resolves simply falls through to the next. Callers still check for null.
    if (auto* own = dynamic_cast<Font*>(DereferenceInstanceID(m_Font.GetInstanceID())))
        return own;
    if (auto* fallback = dynamic_cast<Font*>(DereferenceInstanceID(GetGUIDefaultFont())))
        return fallback;
    return GetBuiltinGUIFont();
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetCurrentFont();
    if (font == nullptr)
        return 0.0f;
    // Scales the spacing from the font's own size to the style's: spacing 14 at font size 12 gives
    // 28 for a style size of 24. Style sizes above 500 count as 500.
    if (m_FontSize != 0 && font->GetFontSize() != 0)
        return float(std::min(m_FontSize, 500)) * font->GetLineSpacing() / float(font->GetFontSize());
    return font->GetLineSpacing();
}

// Gets the cached mesh for the content's text. The rectangle matters just for word wrap, where it
// sets the line width; without wrapping its size has no influence.
CachedTextMesh* GUIStyle::GetTextGenerator(const DisplayGUIContext& context, const Rectf& rect,
                                           const GUIContentData& content, std::uint32_t color) const
{
    if (!TextServicesPresent())
        return nullptr;
    const Rectf padded = m_Padding.Remove(rect);
    float wrapWidth = 0.0f;
    if (m_WordWrap)
    {
        if (m_ImagePosition == kImageOnly)
            return nullptr;
        wrapWidth = padded.width;
        // An image on the left takes width from the lines. With a padded rectangle of 100x20 and a
        // 32x32 image, k is 0.625, the image takes 20 and the text wraps at 80.
        if (m_ImagePosition == kImageLeft && content.image != 0)
        {
            const Vector2f image = TextureSize(content.image);
            if (image.x > 0.0f && image.y > 0.0f)
            {
                const float k = std::clamp(std::min(padded.width / image.x, padded.height / image.y), 0.0f, 1.0f);
                wrapWidth -= Round(image.x * k);
            }
        }
    }
    const auto* units = reinterpret_cast<const std::uint16_t*>(content.text.data());
    return GetCachedTextMesh(units, int(content.text.size()), GetCurrentFont(), m_Alignment, 3, m_RichText, true, color,
                             m_FontSize, wrapWidth, 16.0f, 1.0f, context.pixelsPerPoint, m_FontStyle);
}

namespace
{
    // Picks by priority: active, focused, hovered, then the resting state. A state without a
    // background is passed over even if it sets a text colour, except m_Normal, which is the last
    // resort.
    const GUIStyleState& ChooseState(const GUIStyle& style, const DisplayGUIContext& context, bool hover, bool isActive,
                                     bool on, bool hasKeyboardFocus)
    {
        const GUIStyleState* active = on ? &style.m_OnActive : &style.m_Active;
        const GUIStyleState* focused = on ? &style.m_OnFocused : &style.m_Focused;
        const GUIStyleState* hovered = on ? &style.m_OnHover : &style.m_Hover;
        if (context.enabled != 0)
        {
            if (hover && isActive && HasBackground(*active))
                return *active;
            if (hasKeyboardFocus && HasBackground(*focused))
                return *focused;
            // A focused control whose focused state has no background falls back to the hover
            // look, even when the mouse is elsewhere.
            if ((hover || hasKeyboardFocus) && HasBackground(*hovered))
                return *hovered;
        }
        // Disabled controls come straight here. An "on" control that lacks its hover background
        // also lands here and does not borrow the plain hover state.
        if (on && HasBackground(style.m_OnNormal))
            return style.m_OnNormal;
        return style.m_Normal;
    }

    void DrawBackground(const GUIStyle& style, const DisplayGUIContext& context, const Rectf& rect,
                        const GUIStyleState& state)
    {
        // The clip is set before the background test on purpose of order: DrawWithTextSelection
        // draws its cursor and selection under this clip when the style does not clip text, even
        // if there is no background.
        SetGUIClipRect(context.clipStack.GetTopVisibleRect());
        Texture* background = ResolveTexture(state.m_Background.GetInstanceID());
        if (background == nullptr)
            return;
        const ColorRGBAf color = HalvedWhenDisabled(context, context.color * context.backgroundColor);
        const RectOffset& border = style.m_Border;
        // Overflow widens the drawn area beyond the control, while layout and content keep using
        // the original rectangle.
        DrawGUITexture(style.m_Overflow.Add(rect), background, border.m_Left, border.m_Right, border.m_Top,
                       border.m_Bottom, Packed(color), GetGUIClipMaterial());
    }

    void DrawContent(const GUIStyle& style, const DisplayGUIContext& context, const Rectf& rect,
                     const GUIContentData& content, const GUIStyleState& state)
    {
        const Rectf& visible = context.clipStack.GetTopVisibleRect();
        const ColorRGBAf imageColor = HalvedWhenDisabled(context, context.color * context.contentColor);
        const ColorRGBAf textColor =
            HalvedWhenDisabled(context, state.m_TextColor * (context.color * context.contentColor));
        CachedTextMesh* generator = nullptr;
        Vector2f textSize(0.0f, 0.0f);
        if (style.m_ImagePosition != kImageOnly && !content.text.empty())
        {
            generator = style.GetTextGenerator(context, rect, content, Packed(textColor));
            if (generator != nullptr)
                textSize = Vector2f(generator->rect.width, generator->rect.height);
        }
        // An image hidden by a text-only style counts as zero size here, so layout leaves no room
        // for it.
        const Vector2f imageSize = content.image != 0 && style.m_ImagePosition != kTextOnly
                                       ? TextureSize(content.image)
                                       : Vector2f(0.0f, 0.0f);
        const Rectf contentRect = style.m_Padding.Remove(rect);
        const ContentLayout layout = LayOutContent(contentRect, imageSize, textSize, style.m_ImagePosition,
                                                   style.m_Alignment, style.m_ContentOffset);

        bool narrowed = false;
        // Narrowing happens just when the content is too big for the padded rectangle; content
        // that fits is drawn under the full visible area.
        if (style.m_TextClipping == 1 && (layout.total.x > contentRect.width || layout.total.y > contentRect.height))
        {
            Rectf clip = contentRect;
            clip.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
            clip.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
            clip = Intersection(clip, visible);
            // Nothing of the content would show, so it stops before touching the clip. Written as
            // a negated test, it also rejects NaN sizes.
            if (!(clip.width > 0.0f && clip.height > 0.0f))
                return;
            SetGUIClipRect(clip);
            narrowed = true;
        }
        else
            SetGUIClipRect(visible);
        if (generator != nullptr && layout.textRect.width != 0.0f)
            DrawText(*generator, layout.textRect, textColor, style.GetCurrentFont());
        // A nonzero width means TextureSize resolved this same id above, so the texture exists
        // here.
        if (layout.imageRect.width != 0.0f)
            DrawGUITexture(layout.imageRect, ResolveTexture(content.image), Packed(imageColor), GetGUIClipMaterial());
        if (narrowed)
            SetGUIClipRect(visible);
    }
}

void GUIStyle::Draw(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content, bool isHover,
                    bool isActive, bool on, bool hasKeyboardFocus) const
{
    Rectf r = rect;
    if (m_FixedWidth != 0.0f)
        r.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        r.height = m_FixedHeight;
    // Rounds the edges and derives the size from them, so neighbours meet without gaps: x 10.4 and
    // width 20.3 give edges 10 and 31, and a control starting at 30.7 also starts at 31.
    const float left = Round(r.x);
    const float top = Round(r.y);
    const float right = Round(r.x + r.width);
    const float bottom = Round(r.y + r.height);
    const Rectf& visible = context.clipStack.GetTopVisibleRect();
    // Skips controls wholly above or below the visible area before any text is built; one that
    // just touches the edge is still drawn. There is no such test to the left and right.
    if (bottom < visible.y || top > visible.y + visible.height)
        return;
    const Rectf snapped(left, top, right - left, bottom - top);
    // Hover is dropped while the shared state forbids it, which happens when a window lies over
    // the control.
    const GUIStyleState& state =
        ChooseState(*this, context, isHover && context.shared->hoverEnabled, isActive, on, hasKeyboardFocus);
    DrawBackground(*this, context, snapped, state);
    DrawContent(*this, context, snapped, content, state);
}

void GUIStyle::DrawWithControlId(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                                 int controlId, bool on) const
{
    const int hot = context.shared->hotControl;
    const bool inside = context.currentEvent != nullptr && RectContains(rect, context.currentEvent->mousePosition);
    bool hover = false;
    if (inside && context.clipStack.IsMouseInside())
    {
        // While another control is hot, this one shows no hover, yet the mouse still counts as
        // used because it is over the control.
        hover = hot == controlId || hot == 0;
        context.mouseUsed = 1;
    }
    // A held control looks pressed while the mouse is over it and loses the look when the mouse is
    // dragged off, although it stays hot.
    const bool active = hot == controlId && context.enabled != 0 && inside;
    const bool focus = context.keyboardControl == controlId && context.enabled != 0 && context.keyboardFocusShown != 0;
    Draw(context, rect, content, hover, active, on, focus);
}

namespace
{
    // The text colour of cursor and measuring calls.
    std::uint32_t MeasuringColor(const DisplayGUIContext& context, const GUIStyleState& normal)
    {
        ColorRGBAf color = context.color * context.contentColor * normal.m_TextColor;
        if (context.enabled == 0)
            color.a *= 0.5f;
        return Packed(color);
    }

    // The rectangle selections and cursors draw in: the padded rect, with
    // clipping first cut to the visible area and then moved by the offsets.
    Rectf SelectionArea(const GUIStyle& style, const DisplayGUIContext& context, const Rectf& rect, bool& clipped)
    {
        Rectf area = style.m_Padding.Remove(rect);
        clipped = style.m_TextClipping == 1;
        if (clipped)
        {
            area = Intersection(area, context.clipStack.GetTopVisibleRect());
            area.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
            area.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
            SetGUIClipRect(area);
        }
        return area;
    }
}

// Returns the position including both content and clip offset; the drawing code below subtracts
// the clip offset again. Without a text mesh the result is (0, 0).
Vector2f GUIStyle::GetCursorPixelPosition(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                                          int index) const
{
    CachedTextMesh* generator = GetTextGenerator(context, rect, content, MeasuringColor(context, m_Normal));
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector2f p = generator->GetCursorPosition(m_Padding.Remove(rect), index);
    return Vector2f(p.x + m_ContentOffset.x + m_ClipOffset.x, p.y + m_ContentOffset.y + m_ClipOffset.y);
}

int GUIStyle::GetCursorStringIndex(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                                   const Vector2f& point) const
{
    CachedTextMesh* generator = GetTextGenerator(context, rect, content, MeasuringColor(context, m_Normal));
    if (generator == nullptr)
        return 0;
    // Undoes the offsets that GetCursorPixelPosition adds. With a content offset of 4 and a clip
    // offset of -10, text position 50 is shown at 44, and a click at 44 is looked up at 50.
    const Vector2f local(point.x - m_ContentOffset.x - m_ClipOffset.x, point.y - m_ContentOffset.y - m_ClipOffset.y);
    return generator->GetCharacterIndexAtPoint(m_Padding.Remove(rect), local);
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const std::u16string& text, float width) const
{
    Font* font = GetCurrentFont();
    if (!TextServicesPresent() || font == nullptr)
        return 0;
    // The count is in UTF-16 code units, so a character outside the basic plane counts as two.
    // Padding is taken off first because width is that of the whole control.
    return GetCharacterIndexForWidth(*font, reinterpret_cast<const std::uint16_t*>(text.data()), int(text.size()),
                                     m_FontSize, m_FontStyle, width - float(m_Padding.GetHorizontal()));
}

void GUIStyle::DrawCursor(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content, int position,
                          const ColorRGBAf& color) const
{
    if (context.enabled == 0)
        return;
    bool clipped = false;
    // Called for the clip it sets; the area itself is not needed for a single cursor.
    SelectionArea(*this, context, rect, clipped);
    const Vector2f p = GetCursorPixelPosition(context, rect, content, position) - m_ClipOffset;
    DrawSolidRect(Rectf(p.x, p.y, 1.0f, GetLineHeight()), color * context.color);
    if (clipped)
        SetGUIClipRect(context.clipStack.GetTopVisibleRect());
}

// Draws in layers: background, then selection or cursor, then the content on top, so that the text
// stays readable over the selection colour.
void GUIStyle::DrawWithTextSelection(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                                     bool isHover, bool isActive, bool on, bool hasKeyboardFocus,
                                     bool drawAsComposition, int firstPosition, int lastPosition,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    const Rectf r(Round(rect.x), Round(rect.y), Round(rect.width), Round(rect.height));
    const GUIStyleState& state = ChooseState(*this, context, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(*this, context, r, state);

    if (hasKeyboardFocus && context.enabled != 0)
    {
        const float lineHeight = GetLineHeight();
        bool clipped = false;
        const Rectf area = SelectionArea(*this, context, r, clipped);
        auto at = [&](int index) { return GetCursorPixelPosition(context, r, content, index) - m_ClipOffset; };
        if (drawAsComposition)
        {
            const int lo = std::min(firstPosition, lastPosition);
            const int hi = std::max(firstPosition, lastPosition);
            const Vector2f a = at(lo);
            const Vector2f b = at(hi);
            // The underline is 3 percent of the line height but at least one pixel, and ends at 95
            // percent of it. For a line height of 20 it is 1 thick and starts 18 pixels down.
            const float thickness = std::max(0.03f * lineHeight, 1.0f);
            const float down = 0.95f * lineHeight - thickness;
            const ColorRGBAf color = state.m_TextColor * context.color * context.contentColor;
            float x = a.x;
            float lineY = a.y;
            // Underlines whole lines until the one holding the end is reached. Height 14.5 steps
            // by 15, so from y 10 to 40 it draws lines at 10 and 25 here and the last one at 40
            // below. The 0.01 absorbs rounding errors in the comparison.
            while (b.y - 0.01f > lineY)
            {
                DrawSolidRect(Rectf(x, lineY + down, area.x + area.width - x + 1.0f, thickness), color);
                lineY += std::ceil(lineHeight);
                x = area.x;
            }
            DrawSolidRect(Rectf(x, lineY + down, b.x - x + 1.0f, thickness), color);
            // Collapses the range so that the next branch draws a cursor in place of a selection
            // over the composed text.
            lastPosition = firstPosition;
        }
        if (firstPosition == lastPosition)
        {
            Vector2f p = at(firstPosition);
            // A cursor after the last character can sit on the right edge: with x 10 and width 100
            // it moves from 110 to 109, back inside the control.
            if (firstPosition == int(content.text.size()) && p.x >= r.x + r.width)
                p.x -= 1.0f;
            DrawSolidRect(Rectf(p.x, p.y, 1.0f, lineHeight), cursorColor * context.color);
        }
        else
        {
            const ColorRGBAf color = selectionColor * context.color;
            const Vector2f a = at(std::min(firstPosition, lastPosition));
            const Vector2f b = at(std::max(firstPosition, lastPosition));
            if (a.y == b.y)
                DrawSolidRect(Rectf(a.x, a.y, b.x - a.x + 1.0f, lineHeight), color);
            else
            {
                DrawSolidRect(Rectf(a.x, a.y, area.x + area.width - a.x, lineHeight), color);
                // Fills the full lines between the first and the last. With line height 15, a.y 10
                // and b.y 55 it starts at 25 and is 30 high, two lines; for two adjacent lines the
                // height is 0.
                DrawSolidRect(Rectf(area.x, a.y + lineHeight, area.width, b.y - a.y - lineHeight), color);
                // A selection that ends at the very start of a line has nothing to mark there, and
                // the extra pixel of width would otherwise show as a sliver.
                if (b.x != area.x)
                    DrawSolidRect(Rectf(area.x, b.y, b.x - area.x + 1.0f, lineHeight), color);
            }
        }
        if (clipped)
            SetGUIClipRect(context.clipStack.GetTopVisibleRect());
    }
    DrawContent(*this, context, r, content, state);
}

// Computes the preferred size, with m as an upper limit for the image; a component of 0 or less
// means no limit on that axis. Limits shrink the image, not the text.
Vector2f GUIStyle::CalcSizeWithConstraints(DisplayGUIContext& context, const GUIContentData& content,
                                           const Vector2f& m) const
{
    // With both sides fixed the answer needs no text, so no mesh is requested.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f t(0.0f, 0.0f);
    if (!content.text.empty() && m_ImagePosition != kImageOnly)
    {
        if (CachedTextMesh* generator = GetTextGenerator(context, Rectf(), content, MeasuringColor(context, m_Normal)))
            t = Vector2f(generator->rect.width, generator->rect.height);
    }
    Vector2f i = content.image != 0 && m_ImagePosition != kTextOnly ? TextureSize(content.image) : Vector2f(0.0f, 0.0f);
    Vector2f total(0.0f, 0.0f);
    switch (m_ImagePosition)
    {
        case kImageLeft:
        {
            if (i.x > 0.0f)
            {
                auto heightLimited = [&] { i = Vector2f(i.x * m.y / i.y, m.y); };
                auto widthLimited = [&] {
                    const float w = m.x - t.x;
                    // The height is scaled before i.x is overwritten, because the ratio needs the
                    // old width. With m.x 72, text 40 wide and a 64x64 image, w is 32 and the
                    // image becomes 32x32.
                    i.y *= w / i.x;
                    i.x = w;
                };
                if (m.y > 0.0f && i.y > m.y && m.x > 0.0f && t.x + i.x > m.x)
                {
                    if (m.y / i.y < m.x / i.x)
                        heightLimited();
                    else
                        widthLimited();
                }
                else if (m.y > 0.0f && i.y > m.y)
                    heightLimited();
                else if (m.x > 0.0f && t.x + i.x > m.x)
                    widthLimited();
            }
            total = Vector2f(t.x + i.x, std::max(t.y, i.y));
            break;
        }
        case kImageAbove:
        {
            if (i.y > 0.0f)
            {
                auto heightLimited = [&] {
                    const float h = m.y - t.y;
                    // As above with the axes swapped: the width is scaled while i.y is still old.
                    // With m.y 50, text 14 high and a 72x72 image, h is 36 and the image becomes
                    // 36x36.
                    i.x *= h / i.y;
                    i.y = h;
                };
                auto widthLimited = [&] {
                    i.y *= m.x / i.x;
                    i.x = m.x;
                };
                if (m.y > 0.0f && t.y + i.y > m.y && m.x > 0.0f && i.x > m.x)
                {
                    if (m.y / i.y < m.x / i.x)
                        heightLimited();
                    else
                        widthLimited();
                }
                else if (m.y > 0.0f && t.y + i.y > m.y)
                    heightLimited();
                else if (m.x > 0.0f && i.x > m.x)
                    widthLimited();
            }
            total = Vector2f(std::max(t.x, i.x), t.y + i.y);
            break;
        }
        case kImageOnly:
            total = i;
            break;
        case kTextOnly:
            total = t;
            break;
        default:
            break;
    }
    if (m_ImagePosition != kImageOnly && content.image == 0 && content.text.empty())
        total.y = GetLineHeight();
    // Each axis is decided alone. A fixed size already stands for the whole control, so padding is
    // added to computed sizes and not to fixed ones.
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : total.x + float(m_Padding.GetHorizontal()),
                    m_FixedHeight != 0.0f ? m_FixedHeight : total.y + float(m_Padding.GetVertical()));
}

Vector2f GUIStyle::CalcSize(DisplayGUIContext& context, const GUIContentData& content) const
{
    return CalcSizeWithConstraints(context, content, Vector2f(0.0f, 0.0f));
}

float GUIStyle::CalcHeight(DisplayGUIContext& context, const GUIContentData& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    float text = 0.0f;
    if (!content.text.empty() && m_ImagePosition != kImageOnly)
    {
        if (CachedTextMesh* generator =
                GetTextGenerator(context, Rectf(0.0f, 0.0f, width, 1000.0f), content, MeasuringColor(context, m_Normal)))
            text = generator->rect.height;
    }
    // The image counts at its full texture height here, whatever width is given.
    const float image = content.image != 0 && m_ImagePosition != kTextOnly ? TextureSize(content.image).y : 0.0f;
    float height = 0.0f;
    switch (m_ImagePosition)
    {
        case kImageLeft: height = std::max(text, image); break;
        case kImageAbove: height = text + image; break;
        case kImageOnly: height = image; break;
        case kTextOnly: height = text; break;
        default: break;
    }
    // As in CalcSize: an empty label still takes a line, or a column that
    // holds one would shrink and jump when its text arrives.
    if (m_ImagePosition != kImageOnly && content.image == 0 && content.text.empty())
        height = GetLineHeight();
    return height + float(m_Padding.GetVertical());
}

// Reports the range a layout may stretch the control over; minimum does not exceed maximum on any
// path that sets them.
void GUIStyle::CalcMinMaxWidth(DisplayGUIContext& context, const GUIContentData& content, float& minimum,
                               float& maximum) const
{
    if (m_FixedWidth != 0.0f)
    {
        minimum = maximum = m_FixedWidth;
        return;
    }
    // Returns without writing either output, so callers have to initialise both.
    if (!TextServicesPresent())
        return;
    float w = 0.0f;
    if (!content.text.empty() && m_ImagePosition != kImageOnly)
    {
        // Measures on a copy with wrapping off, since the width wanted is that of the unbroken
        // text and the style itself is const.
        GUIStyle unwrapped(*this);
        unwrapped.m_WordWrap = false;
        if (CachedTextMesh* generator = unwrapped.GetTextGenerator(context, Rectf(), content, 0xFFFFFFFFu))
            w = generator->rect.width;
    }
    maximum = w;
    // Wrapping text may be squeezed to 32 pixels, or to its own width if that is smaller. Text 200
    // wide with 8 of padding gives 40 to 208; without wrapping both are 208.
    minimum = m_WordWrap ? std::min(w, 32.0f) : w;
    const float iw = content.image != 0 && m_ImagePosition != kTextOnly ? TextureSize(content.image).x : 0.0f;
    if (iw > 0.0f)
    {
        if (m_ImagePosition == kImageOnly)
            minimum = maximum = iw;
        else if (m_ImagePosition == kImageAbove)
        {
            // Image and text share the column, so the wider one counts; beside each other, in the
            // next branch, their widths add up.
            minimum = std::max(minimum, iw);
            maximum = std::max(maximum, iw);
        }
        else if (m_ImagePosition == kImageLeft)
        {
            minimum += iw;
            maximum += iw;
        }
    }
    minimum += float(m_Padding.GetHorizontal());
    maximum += float(m_Padding.GetHorizontal());
}
