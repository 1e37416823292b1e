/*
 * Builds the mesh, picks the material and answers hit tests for a UI graphic that draws a sprite.
 * OnPopulateMesh chooses one of four builders by m_Type, and the builders turn the pixel-adjusted
 * rect and the sprite's UVs into quads in a VertexHelper. Setters store a value and mark the
 * graphic dirty when it changed, so the mesh is rebuilt from the fields later. Static scratch
 * arrays are shared by the images, so sliced and filled builds must not overlap.
 * IsRaycastLocationValid goes the opposite way, from a screen point through MapCoordinate to a
 * texture pixel's alpha.
 */
#include "Scripts/EngineUI/UI/Image.h"

#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"

#include <cmath>

namespace OrvanEngine::UI
{
    namespace
    {
        using Sprites::DataUtility;

        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
        // The factor is clamped, so the result stays between a and b. Cut and hit-test positions
        // computed with it cannot leave their rect, even if rounding pushes t slightly past 1.
        float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
        // Equal ends give 0 instead of a division by zero, which matters when a sliced centre has
        // no width.
        float InverseLerp(float a, float b, float value)
        {
            return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
        }
        // Flooring makes negative input wrap upward too: Repeat(43, 10) is 3 and Repeat(-3, 10) is
        // 7. The length must not be zero.
        float Repeat(float t, float length) { return t - std::floor(t / length) * length; }
        // Index 0 to 3 maps to x, y, z, w. In a border, i and i + 2 are therefore the opposite
        // edges of one axis: x with z horizontally, y with w vertically.
        float Axis(const Vector4& v, std::int32_t i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
        float& Axis(Vector4& v, std::int32_t i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
        float& Axis(Vector2& v, std::int32_t i) { return i == 0 ? v.x : v.y; }


        // Corners go in as lower-left, upper-left, upper-right, lower-right, and the two triangles
        // share the diagonal from the first to the third. The other builders keep the same order
        // and winding.
        void AddQuad(const Scripting::Ref<VertexHelper>& vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin,
                     Vector2 uvMax)
        {
            // Read before the vertices are added, because the triangle indices count from the
            // first of these four.
            const std::int32_t start = vh->get_currentVertCount();
            vh->AddVert(Vector3(posMin.x, posMin.y, 0.0f), color, Vector2(uvMin.x, uvMin.y));
            vh->AddVert(Vector3(posMin.x, posMax.y, 0.0f), color, Vector2(uvMin.x, uvMax.y));
            vh->AddVert(Vector3(posMax.x, posMax.y, 0.0f), color, Vector2(uvMax.x, uvMax.y));
            vh->AddVert(Vector3(posMax.x, posMin.y, 0.0f), color, Vector2(uvMax.x, uvMin.y));
            vh->AddTriangle(start, start + 1, start + 2);
            vh->AddTriangle(start + 2, start + 3, start);
        }

        // Takes corners that need not form a rectangle, as left by RadialCut. Both arrays need
        // four entries in the corner order of the other overload; two corners may coincide, in
        // which case one triangle has no area.
        void AddQuad(const Scripting::Ref<VertexHelper>& vh, const Scripting::ArrayRef<Vector3>& quadPositions, Color32 color,
                     const Scripting::ArrayRef<Vector3>& quadUVs)
        {
            const std::int32_t start = vh->get_currentVertCount();
            for (std::int32_t i = 0; i < 4; ++i)
                vh->AddVert(quadPositions[i], color, Vector2(quadUVs[i].x, quadUVs[i].y));
            vh->AddTriangle(start, start + 1, start + 2);
            vh->AddTriangle(start + 2, start + 3, start);
        }

        // Clips a rectangle in place along a ray from the given corner, where cos and sin give the
        // ray's angle from the horizontal edge. Not inverted keeps the part between that edge and
        // the ray; inverted keeps the part between the ray and the vertical edge. For a unit
        // square, corner 0 and 22.5 degrees, sin / cos is 0.414, so corners 1 and 2 both land on
        // (1, 0.414) and a thin triangle along the bottom remains.
        void RadialCut(Scripting::ArrayRef<Vector3> xy, float cos, float sin, bool invert, std::int32_t corner)
        {
            // Indices run around the quad from the pivot corner, so i2 is the opposite corner and
            // i1 and i3 are its neighbours. At an even corner i1 lies across the vertical edge, at
            // an odd one across the horizontal edge, hence the two mirrored branches.
            const std::int32_t i0 = corner;
            const std::int32_t i1 = (corner + 1) % 4;
            const std::int32_t i2 = (corner + 2) % 4;
            const std::int32_t i3 = (corner + 3) % 4;
            if ((corner & 1) == 1)
            {
                if (sin > cos)
                {
                    // Dividing by the larger component moves the ray's end from the unit circle
                    // onto the quad's border: one factor becomes 1 and the other tells how far
                    // along the opposite side the ray leaves.
                    cos /= sin;
                    sin = 1.0f;
                    if (invert)
                    {
                        xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
                        xy[i2].x = xy[i1].x;
                    }
                }
                else if (cos > sin)
                {
                    sin /= cos;
                    cos = 1.0f;
                    if (!invert)
                    {
                        xy[i2].y = Lerp(xy[i0].y, xy[i2].y, sin);
                        xy[i3].y = xy[i2].y;
                    }
                }
                else
                {
                    // At exactly 45 degrees the ray runs through the opposite corner, so both
                    // factors are 1 and half the quad remains.
                    cos = 1.0f;
                    sin = 1.0f;
                }
                // The steps above moved corners along one axis; this one uses the other axis, so
                // the i2 coordinate it reads still has its uncut value.
                if (!invert)
                    xy[i3].x = Lerp(xy[i0].x, xy[i2].x, cos);
                else
                    xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
            }
            else
            {
                if (cos > sin)
                {
                    sin /= cos;
                    cos = 1.0f;
                    if (!invert)
                    {
                        xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
                        xy[i2].y = xy[i1].y;
                    }
                }
                else if (sin > cos)
                {
                    cos /= sin;
                    sin = 1.0f;
                    if (invert)
                    {
                        xy[i2].x = Lerp(xy[i0].x, xy[i2].x, cos);
                        xy[i3].x = xy[i2].x;
                    }
                }
                else
                {
                    cos = 1.0f;
                    sin = 1.0f;
                }
                // As in the odd branch, the coordinate read from i2 here is on the axis that the
                // preceding step left alone.
                if (invert)
                    xy[i3].y = Lerp(xy[i0].y, xy[i2].y, sin);
                else
                    xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
            }
        }

        // Cuts positions and UVs with the same angle, so the texture stays in place while the
        // wedge grows. Returns false when there is nothing to draw, and the caller then skips the
        // quad. The array handles are passed by value, but the edits reach the caller's arrays,
        // which are drawn afterwards.
        bool RadialCut(Scripting::ArrayRef<Vector3> xy, Scripting::ArrayRef<Vector3> uv, float fill, bool invert,
                       std::int32_t corner)
        {
            if (fill < 0.001f)
                return false;
            // A clockwise sweep starts at the vertical edge on even corners and at the horizontal
            // edge on odd ones. Flipping the flag keeps one turning direction for all four
            // corners.
            if ((corner & 1) == 1)
                invert = !invert;
            // A full sweep needs no cut. The inverted case goes on with angle 0, which leaves the
            // corners where they are.
            if (!invert && fill > 0.999f)
                return true;
            float angle = Clamp01(fill);
            // The inverted cut keeps the part beyond the ray, so the angle is measured from the
            // other edge: a fill of 0.25 puts the ray at 67.5 degrees and keeps the 22.5 degrees
            // next to the vertical edge.
            if (invert)
                angle = 1.0f - angle;
            angle *= 1.5707964f;
            const float cos = std::cos(angle);
            const float sin = std::sin(angle);
            RadialCut(xy, cos, sin, invert, corner);
            RadialCut(uv, cos, sin, invert, corner);
            return true;
        }

        // The corner a fill origin names, as the builders use it: an origin
        // the setter stored outside 0..3 indexes no corner.
        std::int32_t UsableOrigin(std::int32_t origin, std::int32_t count)
        {
            return origin >= 0 && origin < count ? origin : 0;
        }
    }

    // Creates the shared arrays on first use. The null test on s_VertScratch stands for all four,
    // so they must be created together. Builders overwrite the entries they use before reading
    // them, as the contents are left from the previous image.
    void Image::EnsureScratch()
    {
        if (s_VertScratch.IsNull())
        {
            s_VertScratch = Scripting::ArrayRef<Vector2>::New(4);
            s_UVScratch = Scripting::ArrayRef<Vector2>::New(4);
            s_Xy = Scripting::ArrayRef<Vector3>::New(4);
            s_Uv = Scripting::ArrayRef<Vector3>::New(4);
        }
    }

    // The defaults describe a whole image: a fill amount of 1 draws the full quad, and a threshold
    // of 0 switches the alpha hit test off.
    void Image::Construct()
    {
        m_Type = Type::Simple;
        m_FillCenter = true;
        m_FillMethod = FillMethod::Radial360;
        m_FillAmount = 1.0f;
        m_FillClockwise = true;
        m_FillOrigin = 0;
        m_AlphaHitTestMinimumThreshold = 0.0f;
        MaskableGraphic::Construct();
        // Assigned after the base Construct, so a value stored there by the base does not win.
        useLegacyMeshGeneration = false;
    }

    // A new sprite can change the preferred size, the texture and the mesh, so more than the
    // vertices is marked dirty.
    void Image::set_sprite(Scripting::Ref<Sprite> value)
    {
        if (SetPropertyUtility::SetClass(m_Sprite, value))
            SetAllDirty();
    }

    void Image::set_overrideSprite(Scripting::Ref<Sprite> value)
    {
        if (SetPropertyUtility::SetClass(m_OverrideSprite, value))
            SetAllDirty();
    }

    // An override that is null or destroyed gives way to m_Sprite. The result can still be a dead
    // reference when m_Sprite is one, so callers test it before use.
    Scripting::Ref<Sprite> Image::get_activeSprite()
    {
        return Alive(m_OverrideSprite.Get()) ? m_OverrideSprite : m_Sprite;
    }

    void Image::set_type(Type value)
    {
        if (SetPropertyUtility::SetStruct(m_Type, value))
            SetVerticesDirty();
    }

    void Image::set_preserveAspect(bool value)
    {
        if (bool(m_PreserveAspect) != value)
        {
            m_PreserveAspect = value;
            SetVerticesDirty();
        }
    }

    void Image::set_fillCenter(bool value)
    {
        if (bool(m_FillCenter) != value)
        {
            m_FillCenter = value;
            SetVerticesDirty();
        }
    }

    // The meaning of an origin depends on the method: 3 names a corner for a radial fill but no
    // side for a horizontal one. A real change of method therefore starts again from origin 0, and
    // a caller that wants another origin has to set it after the method.
    void Image::set_fillMethod(FillMethod value)
    {
        if (SetPropertyUtility::SetStruct(m_FillMethod, value))
        {
            SetVerticesDirty();
            m_FillOrigin = 0;
        }
    }

    // Clamped before the comparison, so setting 1.5 on a full image counts as no change.
    void Image::set_fillAmount(float value)
    {
        if (SetPropertyUtility::SetStruct(m_FillAmount, Clamp01(value)))
            SetVerticesDirty();
    }

    void Image::set_fillClockwise(bool value)
    {
        if (bool(m_FillClockwise) != value)
        {
            m_FillClockwise = value;
            SetVerticesDirty();
        }
    }

    // Stores the value unchecked; UsableOrigin bounds it when the mesh is built, and
    // OnAfterDeserialize corrects loaded values.
    void Image::set_fillOrigin(std::int32_t value)
    {
        if (SetPropertyUtility::SetStruct(m_FillOrigin, value))
            SetVerticesDirty();
    }

    bool Image::get_hasBorder()
    {
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        if (!Alive(sprite.Get()))
            return false;
        const Vector4 border = sprite->get_border();
        // The sum of squares is above zero as soon as one edge has a border, so a sprite with just
        // a left border is still sliced.
        return border.x * border.x + border.y * border.y + border.z * border.z + border.w * border.w > 0.0f;
    }

    // Gives the number of sprite pixels per canvas unit, with 100 standing in for a missing sprite
    // or canvas. A sprite at 200 on a canvas at 100 yields 2, so 64 pixels become 32 units wide.
    // Sizes and borders in pixels are divided by this value.
    float Image::get_pixelsPerUnit()
    {
        float spritePixelsPerUnit = 100.0f;
        if (Alive(get_activeSprite().Get()))
            spritePixelsPerUnit = get_activeSprite()->get_pixelsPerUnit();
        float referencePixelsPerUnit = 100.0f;
        if (Alive(get_canvas().Get()))
            referencePixelsPerUnit = get_canvas()->get_referencePixelsPerUnit();
        return spritePixelsPerUnit / referencePixelsPerUnit;
    }

    // Fetched once and kept in a static, so the images that need it share one material.
    Scripting::Ref<Material> Image::get_defaultETC1GraphicMaterial()
    {
        if (s_ETC1DefaultUI == nullptr)
            s_ETC1DefaultUI = Canvas::GetETC1SupportedCanvasMaterial();
        return s_ETC1DefaultUI;
    }

    // An explicitly assigned material wins. Otherwise a sprite whose alpha is held in a separate
    // texture needs the material that can combine the two, and other sprites get the default.
    Scripting::Ref<Material> Image::get_material()
    {
        if (Alive(m_Material.Get()))
            return m_Material;
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        if (Alive(sprite.Get()) && Alive(sprite->get_associatedAlphaSplitTexture().Get()))
            return get_defaultETC1GraphicMaterial();
        return get_defaultMaterial();
    }

    // Falls back from the sprite to the material's texture and then to plain white, so an image
    // without a sprite still shows its colour.
    Scripting::Ref<Texture> Image::get_mainTexture()
    {
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        if (Alive(sprite.Get()))
            return Scripting::Ref<Texture>(sprite->get_texture());
        const Scripting::Ref<Material> material = get_material();
        if (Alive(material.Get()) && Alive(material->get_mainTexture().Get()))
            return material->get_mainTexture();
        return Scripting::Ref<Texture>(s_WhiteTexture);
    }

    void Image::UpdateMaterial()
    {
        MaskableGraphic::UpdateMaterial();
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        if (!Alive(sprite.Get()))
        {
            // Without a sprite, an alpha texture set for an earlier one would still be applied to
            // the mesh.
            get_canvasRenderer()->SetAlphaTexture(nullptr);
            return;
        }
        const Scripting::Ref<Texture2D> alpha = sprite->get_associatedAlphaSplitTexture();
        if (Alive(alpha.Get()))
            get_canvasRenderer()->SetAlphaTexture(Scripting::Ref<Texture>(alpha));
    }

    void Image::SetNativeSize()
    {
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        if (!Alive(sprite.Get()))
            return;
        const float w = sprite->get_rect().width / get_pixelsPerUnit();
        const float h = sprite->get_rect().height / get_pixelsPerUnit();
        const Scripting::Ref<RectTransform> rect = get_rectTransform();
        // With both anchors at one point, the size delta is the size itself. With stretched
        // anchors it would be added to the size of the anchored area.
        rect->set_anchorMax(rect->get_anchorMin());
        rect->set_sizeDelta(Vector2(w, h));
        SetAllDirty();
    }

    float Image::get_preferredWidth()
    {
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        if (!Alive(sprite.Get()))
            return 0.0f;
        // A bordered or repeating image can take sizes other than the sprite's own, so it asks for
        // no more than the sprite's minimum size. Other types ask for the full sprite size.
        if (m_Type == Type::Sliced || m_Type == Type::Tiled)
            return DataUtility::GetMinSize(sprite).x / get_pixelsPerUnit();
        return sprite->get_rect().width / get_pixelsPerUnit();
    }

    float Image::get_preferredHeight()
    {
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        if (!Alive(sprite.Get()))
            return 0.0f;
        if (m_Type == Type::Sliced || m_Type == Type::Tiled)
            return DataUtility::GetMinSize(sprite).y / get_pixelsPerUnit();
        return sprite->get_rect().height / get_pixelsPerUnit();
    }

    // Loaded data bypasses the setters, so their limits are applied here. Linear fills have two
    // origins and the others four; an origin of 2 becomes 0 for Horizontal but is kept for
    // Radial360.
    void Image::OnAfterDeserialize()
    {
        if (m_FillOrigin < 0)
            m_FillOrigin = 0;
        else if ((m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical) && m_FillOrigin > 1)
            m_FillOrigin = 0;
        else if (m_FillOrigin > 3)
            m_FillOrigin = 0;
        m_FillAmount = Clamp01(m_FillAmount);
    }

    void Image::OnPopulateMesh(Scripting::Ref<VertexHelper> toFill)
    {
        // The base builds the mesh when there is no sprite. The builders chosen below rely on this
        // test, and some use the sprite without checking it again.
        if (!Alive(get_activeSprite().Get()))
        {
            Graphic::OnPopulateMesh(toFill);
            return;
        }
        switch (m_Type)
        {
        case Type::Simple:
            GenerateSimpleSprite(toFill, m_PreserveAspect);
            break;
        case Type::Sliced:
            GenerateSlicedSprite(toFill);
            break;
        case Type::Tiled:
            GenerateTiledSprite(toFill);
            break;
        case Type::Filled:
            GenerateFilledSprite(toFill, m_PreserveAspect);
            break;
        default:
            // The shared helper would keep the previous graphic's mesh.
            toFill->Clear();
            break;
        }
    }

    // Returns the rectangle to draw as left, bottom, right and top, packed in x, y, z and w.
    // Padding is turned into fractions of the sprite size, so transparent margins scale with the
    // rect: 10 pixels on the left of a 100 pixel sprite move the left edge in by a tenth of the
    // width.
    Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect)
    {
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        const Vector4 padding = Alive(sprite.Get()) ? DataUtility::GetPadding(sprite) : Vector4(0, 0, 0, 0);
        const Vector2 size = Alive(sprite.Get()) ? Vector2(sprite->get_rect().width, sprite->get_rect().height)
                                                 : Vector2(0.0f, 0.0f);
        Rect r = GetPixelAdjustedRect();
        const float spriteW = float(Scripting::RoundHalfToEven(double(size.x)));
        const float spriteH = float(Scripting::RoundHalfToEven(double(size.y)));
        const Vector4 v(padding.x / spriteW, padding.y / spriteH, (spriteW - padding.z) / spriteW,
                        (spriteH - padding.w) / spriteH);
        // Shrinks the rect on one axis to the sprite's proportions and splits the freed space by
        // the pivot. A 200 by 100 sprite in a 100 by 100 rect has ratio 2 against 1, so the height
        // drops to 50 and, with a pivot of 0.5, y rises by 25.
        if (shouldPreserveAspect && size.x * size.x + size.y * size.y > 0.0f)
        {
            const float spriteRatio = size.x / size.y;
            const float rectRatio = r.width / r.height;
            const Vector2 pivot = get_rectTransform()->get_pivot();
            if (spriteRatio > rectRatio)
            {
                const float oldHeight = r.height;
                r.height = r.width * (1.0f / spriteRatio);
                r.y += (oldHeight - r.height) * pivot.y;
            }
            else
            {
                const float oldWidth = r.width;
                r.width = r.height * spriteRatio;
                r.x += (oldWidth - r.width) * pivot.x;
            }
        }
        return Vector4(r.x + r.width * v.x, r.y + r.height * v.y, r.x + r.width * v.z, r.y + r.height * v.w);
    }

    // Keeps opposite borders from overlapping in a small rect by scaling the pair down together.
    // Borders of 30 and 30 in a width of 40 are scaled by 2/3 to 20 each, which leaves no centre.
    // The axes are treated separately, and an axis without borders is skipped, as its sum would be
    // the divisor.
    Vector4 Image::GetAdjustedBorders(Vector4 border, Rect rect)
    {
        for (std::int32_t axis = 0; axis <= 1; ++axis)
        {
            const float combined = Axis(border, axis) + Axis(border, axis + 2);
            const float size = axis == 0 ? rect.width : rect.height;
            if (size < combined && combined != 0.0f)
            {
                const float borderScaleRatio = size / combined;
                Axis(border, axis) *= borderScaleRatio;
                Axis(border, axis + 2) *= borderScaleRatio;
            }
        }
        return border;
    }

    void Image::GenerateSimpleSprite(const Scripting::Ref<VertexHelper>& vh, bool preserveAspect)
    {
        const Vector4 v = GetDrawingDimensions(preserveAspect);
        const Vector4 uv = DataUtility::GetOuterUV(get_activeSprite());
        const Color32 color32 = Color32::op_Implicit(get_color());
        vh->Clear();
        vh->AddVert(Vector3(v.x, v.y, 0.0f), color32, Vector2(uv.x, uv.y));
        vh->AddVert(Vector3(v.x, v.w, 0.0f), color32, Vector2(uv.x, uv.w));
        vh->AddVert(Vector3(v.z, v.w, 0.0f), color32, Vector2(uv.z, uv.w));
        vh->AddVert(Vector3(v.z, v.y, 0.0f), color32, Vector2(uv.z, uv.y));
        vh->AddTriangle(0, 1, 2);
        vh->AddTriangle(2, 3, 0);
    }

    void Image::GenerateSlicedSprite(const Scripting::Ref<VertexHelper>& toFill)
    {
        // Without a border there is nothing to slice, so one stretched quad is enough. The aspect
        // setting is passed as false, because sliced images fill their whole rect.
        if (!get_hasBorder())
        {
            GenerateSimpleSprite(toFill, false);
            return;
        }
        EnsureScratch();
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        const Vector4 outer = DataUtility::GetOuterUV(sprite);
        const Vector4 inner = DataUtility::GetInnerUV(sprite);
        const float ppu = get_pixelsPerUnit();
        Vector4 padding = DataUtility::GetPadding(sprite);
        const Vector4 spriteBorder = sprite->get_border();
        const Rect rect = GetPixelAdjustedRect();
        const Vector4 border = GetAdjustedBorders(
            Vector4(spriteBorder.x / ppu, spriteBorder.y / ppu, spriteBorder.z / ppu, spriteBorder.w / ppu), rect);
        padding = Vector4(padding.x / ppu, padding.y / ppu, padding.z / ppu, padding.w / ppu);
        // Each entry holds one x stop and one y stop, so four points describe the whole 3 by 3
        // grid. In a rect 100 wide with borders of 10 and no padding, the x stops are 0, 10, 90
        // and 100.
        s_VertScratch[0] = Vector2(padding.x, padding.y);
        s_VertScratch[3] = Vector2(rect.width - padding.z, rect.height - padding.w);
        s_VertScratch[1] = Vector2(border.x, border.y);
        s_VertScratch[2] = Vector2(rect.width - border.z, rect.height - border.w);
        // The stops were measured from the rect's lower-left corner; adding its position moves
        // them into the graphic's local space.
        for (std::int32_t i = 0; i < 4; ++i)
            s_VertScratch[i] = Vector2(s_VertScratch[i].x + rect.x, s_VertScratch[i].y + rect.y);
        // The UV stops match the vertex stops index by index. Corner cells therefore keep the
        // border part of the texture, while the middle cells stretch.
        s_UVScratch[0] = Vector2(outer.x, outer.y);
        s_UVScratch[1] = Vector2(inner.x, inner.y);
        s_UVScratch[2] = Vector2(inner.z, inner.w);
        s_UVScratch[3] = Vector2(outer.z, outer.w);
        const Color32 color32 = Color32::op_Implicit(get_color());
        toFill->Clear();
        for (std::int32_t x = 0; x < 3; ++x)
        {
            const std::int32_t x2 = x + 1;
            for (std::int32_t y = 0; y < 3; ++y)
            {
                // Leaves out just the middle cell, so the frame remains.
                if (!m_FillCenter && x == 1 && y == 1)
                    continue;
                const std::int32_t y2 = y + 1;
                AddQuad(toFill, Vector2(s_VertScratch[x].x, s_VertScratch[y].y),
                        Vector2(s_VertScratch[x2].x, s_VertScratch[y2].y), color32,
                        Vector2(s_UVScratch[x].x, s_UVScratch[y].y), Vector2(s_UVScratch[x2].x, s_UVScratch[y2].y));
            }
        }
    }

    void Image::GenerateTiledSprite(const Scripting::Ref<VertexHelper>& toFill)
    {
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        Vector4 outer(0, 0, 0, 0);
        Vector4 inner(0, 0, 0, 0);
        Vector4 border(0, 0, 0, 0);
        Vector2 spriteSize(100.0f, 100.0f);
        if (Alive(sprite.Get()))
        {
            outer = DataUtility::GetOuterUV(sprite);
            inner = DataUtility::GetInnerUV(sprite);
            border = sprite->get_border();
            spriteSize = Vector2(sprite->get_rect().width, sprite->get_rect().height);
        }
        const Rect rect = GetPixelAdjustedRect();
        const float ppu = get_pixelsPerUnit();
        // A tile is the sprite without its borders: 64 pixels with borders of 8 and 8 give 48 at
        // one pixel per unit. This must come before border is replaced by the version fitted to
        // the rect, or a squeezed border would change the tile size.
        float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
        float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
        border = GetAdjustedBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), rect);
        const Vector2 uvMin(inner.x, inner.y);
        const Vector2 uvMax(inner.z, inner.w);
        const float xMin = border.x;
        const float xMax = rect.width - border.z;
        const float yMin = border.y;
        const float yMax = rect.height - border.w;
        // Cleared before the tile count is checked, so the early return below leaves an empty
        // mesh.
        toFill->Clear();
        // A sprite made up entirely of borders has no centre to repeat. One tile then spans the
        // gap, which also keeps the loops below advancing. The negated test catches a NaN size as
        // well.
        if (!(tileWidth > 0.0f))
            tileWidth = xMax - xMin;
        if (!(tileHeight > 0.0f))
            tileHeight = yMax - yMin;

        // Tiny tiles would build lists far past what a mesh can take before
        // the fill refuses them: the count is known up front.
        const bool border_ = get_hasBorder();
        // Partial tiles count as whole ones: a gap of 100 with tiles of 30 needs 4 columns.
        // Doubles hold a product that could overflow a 32-bit integer.
        const double columns = xMin < xMax && tileWidth > 0.0f ? std::ceil(double(xMax - xMin) / double(tileWidth)) : 0.0;
        const double rows = yMin < yMax && tileHeight > 0.0f ? std::ceil(double(yMax - yMin) / double(tileHeight)) : 0.0;
        double quads = m_FillCenter ? columns * rows : 0.0;
        // Two side strips per row, two per column and four corners. The product with 4 below turns
        // quads into vertices.
        if (border_)
            quads += 2.0 * rows + 2.0 * columns + 4.0;
        if (quads * 4.0 >= double(VertexHelper::kMaxVertices))
        {
            Debug::LogError(Scripting::Ref<System::Object>(Scripting::NewString(
                                "Too many sprite tiles on Image " + Scripting::ToUTF8(get_gameObject()->get_name()) +
                                ": the tile size is too small for the image's size. Nothing is drawn.")),
                            Scripting::Ref<OrvanEngine::Object>(this));
            return;
        }

        const Color32 color32 = Color32::op_Implicit(get_color());
        const Vector2 offset(rect.x, rect.y);
        // Takes coordinates measured from the rect's lower-left corner and adds the rect's
        // position.
        auto quad = [&](float x1, float y1, float x2, float y2, Vector2 uv1, Vector2 uv2) {
            AddQuad(toFill, Vector2(x1 + offset.x, y1 + offset.y), Vector2(x2 + offset.x, y2 + offset.y), color32, uv1, uv2);
        };
        if (m_FillCenter && yMin < yMax)
        {
            for (float y1 = yMin; y1 < yMax; y1 += tileHeight)
            {
                float y2 = y1 + tileHeight;
                float clipV = uvMax.y;
                if (y2 > yMax)
                {
                    // The last tile is cut rather than squeezed. The V limit has to be computed
                    // before y2 is lowered, since it divides by the full tile height: with 10 of
                    // 30 units left, a third of the V range is used.
                    clipV = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                    y2 = yMax;
                }
                for (float x1 = xMin; x1 < xMax; x1 += tileWidth)
                {
                    float x2 = x1 + tileWidth;
                    float clipU = uvMax.x;
                    if (x2 > xMax)
                    {
                        clipU = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                        x2 = xMax;
                    }
                    quad(x1, y1, x2, y2, uvMin, Vector2(clipU, clipV));
                }
            }
        }
        if (!border_)
            return;
        if (yMin < yMax)
        {
            for (float y1 = yMin; y1 < yMax; y1 += tileHeight)
            {
                float y2 = y1 + tileHeight;
                float clipV = uvMax.y;
                if (y2 > yMax)
                {
                    clipV = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                    y2 = yMax;
                }
                // The side borders repeat with the rows, using the same clipped V as the centre,
                // so their pattern lines up with the tiles beside them. Across their width they
                // show the strip between outer and inner UV.
                quad(0.0f, y1, xMin, y2, Vector2(outer.x, uvMin.y), Vector2(uvMin.x, clipV));
                quad(xMax, y1, rect.width, y2, Vector2(uvMax.x, uvMin.y), Vector2(outer.z, clipV));
            }
        }
        if (xMin < xMax)
        {
            for (float x1 = xMin; x1 < xMax; x1 += tileWidth)
            {
                float x2 = x1 + tileWidth;
                float clipU = uvMax.x;
                if (x2 > xMax)
                {
                    clipU = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                // The bottom and top borders repeat along the columns in the same way, clipped in
                // U.
                quad(x1, 0.0f, x2, yMin, Vector2(uvMin.x, outer.y), Vector2(clipU, uvMin.y));
                quad(x1, yMax, x2, rect.height, Vector2(uvMin.x, uvMax.y), Vector2(clipU, outer.w));
            }
        }
        // Corners are drawn once at border size and do not repeat.
        quad(0.0f, 0.0f, xMin, yMin, Vector2(outer.x, outer.y), Vector2(uvMin.x, uvMin.y));
        quad(xMax, 0.0f, rect.width, yMin, Vector2(uvMax.x, outer.y), Vector2(outer.z, uvMin.y));
        quad(0.0f, yMax, xMin, rect.height, Vector2(outer.x, uvMax.y), Vector2(uvMin.x, outer.w));
        quad(xMax, yMax, rect.width, rect.height, Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
    }

    void Image::GenerateFilledSprite(const Scripting::Ref<VertexHelper>& toFill, bool preserveAspect)
    {
        // Clearing first means an amount too small to see returns with an empty mesh.
        toFill->Clear();
        if (m_FillAmount < 0.001f)
            return;
        EnsureScratch();
        Vector4 v = GetDrawingDimensions(preserveAspect);
        const Vector4 outer = DataUtility::GetOuterUV(get_activeSprite());
        const Color32 color32 = Color32::op_Implicit(get_color());
        float tx0 = outer.x;
        float ty0 = outer.y;
        float tx1 = outer.z;
        float ty1 = outer.w;
        // Linear fills know two sides, so an origin of 2 or 3 counts as 0 here, while the radial
        // branches below accept all four.
        const std::int32_t linearOrigin = UsableOrigin(m_FillOrigin, 2);
        if (m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical)
        {
            if (m_FillMethod == FillMethod::Horizontal)
            {
                // Position and UV are cut by the same fraction, so the sprite is revealed rather
                // than stretched. At 0.25 from origin 1, an image spanning 0 to 200 is drawn from
                // 150, with U starting at 0.75 of its range.
                const float fill = (tx1 - tx0) * m_FillAmount;
                if (linearOrigin == 1)
                {
                    v.x = v.z - (v.z - v.x) * m_FillAmount;
                    tx0 = tx1 - fill;
                }
                else
                {
                    v.z = v.x + (v.z - v.x) * m_FillAmount;
                    tx1 = tx0 + fill;
                }
            }
            else
            {
                const float fill = (ty1 - ty0) * m_FillAmount;
                if (linearOrigin == 1)
                {
                    v.y = v.w - (v.w - v.y) * m_FillAmount;
                    ty0 = ty1 - fill;
                }
                else
                {
                    v.w = v.y + (v.w - v.y) * m_FillAmount;
                    ty1 = ty0 + fill;
                }
            }
        }
        s_Xy[0] = Vector3(v.x, v.y, 0.0f);
        s_Xy[1] = Vector3(v.x, v.w, 0.0f);
        s_Xy[2] = Vector3(v.z, v.w, 0.0f);
        s_Xy[3] = Vector3(v.z, v.y, 0.0f);
        s_Uv[0] = Vector3(tx0, ty0, 0.0f);
        s_Uv[1] = Vector3(tx0, ty1, 0.0f);
        s_Uv[2] = Vector3(tx1, ty1, 0.0f);
        s_Uv[3] = Vector3(tx1, ty0, 0.0f);
        const std::int32_t origin = UsableOrigin(m_FillOrigin, 4);
        const bool radial = m_FillMethod == FillMethod::Radial90 || m_FillMethod == FillMethod::Radial180 ||
                            m_FillMethod == FillMethod::Radial360;
        // A full radial fill needs no wedges and is drawn as the single quad at the end, like the
        // linear fills.
        if (m_FillAmount < 1.0f && radial)
        {
            // Resets the scratch quad to a part of the full rectangle, given in fractions.
            // RadialCut changes the arrays in place, so this must run before each cut, working
            // from v and the UV limits, which stay untouched.
            auto setQuarter = [&](float fx0, float fx1, float fy0, float fy1) {
                s_Xy[0].x = s_Xy[1].x = Lerp(v.x, v.z, fx0);
                s_Xy[2].x = s_Xy[3].x = Lerp(v.x, v.z, fx1);
                s_Xy[0].y = s_Xy[3].y = Lerp(v.y, v.w, fy0);
                s_Xy[1].y = s_Xy[2].y = Lerp(v.y, v.w, fy1);
                s_Uv[0].x = s_Uv[1].x = Lerp(tx0, tx1, fx0);
                s_Uv[2].x = s_Uv[3].x = Lerp(tx0, tx1, fx1);
                s_Uv[0].y = s_Uv[3].y = Lerp(ty0, ty1, fy0);
                s_Uv[1].y = s_Uv[2].y = Lerp(ty0, ty1, fy1);
            };
            if (m_FillMethod == FillMethod::Radial90)
            {
                // The pivot is a corner of the whole rectangle, so one cut on the uncut quad is
                // enough.
                if (RadialCut(s_Xy, s_Uv, m_FillAmount, m_FillClockwise, origin))
                    AddQuad(toFill, s_Xy, color32, s_Uv);
            }
            else if (m_FillMethod == FillMethod::Radial180)
            {
                // Splits the image into two halves that meet at the middle of the origin's edge
                // and sweeps each as a quarter turn. Clockwise from origin 0 at 0.75, the left
                // half gets 1.5, clamped to 1, and the right half 0.5.
                for (std::int32_t side = 0; side < 2; ++side)
                {
                    const std::int32_t mode = origin > 1 ? 1 : 0;
                    const bool same = side == mode;
                    float fx0, fx1, fy0, fy1;
                    if (origin == 0 || origin == 2)
                    {
                        fx0 = same ? 0.0f : 0.5f;
                        fx1 = same ? 0.5f : 1.0f;
                        fy0 = 0.0f;
                        fy1 = 1.0f;
                    }
                    else
                    {
                        fx0 = 0.0f;
                        fx1 = 1.0f;
                        fy0 = same ? 0.5f : 0.0f;
                        fy1 = same ? 1.0f : 0.5f;
                    }
                    setQuarter(fx0, fx1, fy0, fy1);
                    const float value = m_FillClockwise ? m_FillAmount * 2.0f - float(side)
                                                        : m_FillAmount * 2.0f - float(1 - side);
                    // The corner chosen is the one where the halves touch on the origin's edge.
                    // For origin 0 these are corner 3 of the left half and corner 0 of the right
                    // half, both at the bottom centre.
                    if (RadialCut(s_Xy, s_Uv, Clamp01(value), m_FillClockwise, (side + origin + 3) % 4))
                        AddQuad(toFill, s_Xy, color32, s_Uv);
                }
            }
            else
            {
                // Quadrants are numbered clockwise from the lower left, and each is swept around
                // the image's centre.
                for (std::int32_t corner = 0; corner < 4; ++corner)
                {
                    const float fx0 = corner > 1 ? 0.5f : 0.0f;
                    const float fx1 = corner > 1 ? 1.0f : 0.5f;
                    const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f;
                    const float fy1 = corner == 0 || corner == 3 ? 0.5f : 1.0f;
                    setQuarter(fx0, fx1, fy0, fy1);
                    // Rotates the numbering so that the quadrant with k = 0 fills first when
                    // clockwise and the one with k = 3 when not. Clockwise from origin 0 at 0.6,
                    // the four get 2.4, 1.4, 0.4 and -0.6, which clamp to 1, 1, 0.4 and 0, and the
                    // last is skipped.
                    const std::int32_t k = (corner + origin) % 4;
                    const float value = m_FillClockwise ? m_FillAmount * 4.0f - float(k)
                                                        : m_FillAmount * 4.0f - float(3 - k);
                    // Corner + 2 is the quadrant's corner opposite its outer one, which is the
                    // centre of the image.
                    if (RadialCut(s_Xy, s_Uv, Clamp01(value), m_FillClockwise, (corner + 2) % 4))
                        AddQuad(toFill, s_Xy, color32, s_Uv);
                }
            }
            // The wedges are already in the mesh; going on would add the last scratch quad a
            // second time.
            return;
        }
        AddQuad(toFill, s_Xy, color32, s_Uv);
    }

    // Converts a point measured from the rect's lower-left corner into sprite coordinates by
    // undoing the layout of the current type. The active sprite must be alive, which the hit test
    // checks first.
    Vector2 Image::MapCoordinate(Vector2 local, Rect rect)
    {
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        const Rect spriteRect = sprite->get_rect();
        // The whole sprite is stretched over the rect, so scaling is enough: 50 in a rect 200 wide
        // is 16 in a sprite 64 wide.
        if (m_Type == Type::Simple || m_Type == Type::Filled)
            return Vector2(local.x * spriteRect.width / rect.width, local.y * spriteRect.height / rect.height);
        const Vector4 border = sprite->get_border();
        const float ppu = get_pixelsPerUnit();
        const Vector4 adjusted =
            GetAdjustedBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), rect);
        for (std::int32_t i = 0; i < 2; ++i)
        {
            const float size = i == 0 ? rect.width : rect.height;
            const float spriteSize = i == 0 ? spriteRect.width : spriteRect.height;
            float& value = Axis(local, i);
            // Inside the near border the coordinate is kept, as that border starts at the sprite's
            // own edge.
            if (value <= Axis(adjusted, i))
                continue;
            if (size - value <= Axis(adjusted, i + 2))
            {
                // Measures from the far edge instead. With a rect of 100, a sprite of 30 and
                // borders of 10, 95 becomes 25, which is 5 from the end in both.
                value -= size - spriteSize;
                continue;
            }
            if (m_Type == Type::Sliced)
            {
                // The stretched centre maps in proportion: with the same sizes, 50 is halfway
                // between 10 and 90 and so lands on 15, halfway between 10 and 20.
                const float lerp = InverseLerp(Axis(adjusted, i), size - Axis(adjusted, i + 2), value);
                value = Lerp(Axis(border, i), spriteSize - Axis(border, i + 2), lerp);
            }
            else
            {
                // The repeated centre wraps within one tile: 53 less the border of 10 is 43, which
                // wraps to 3 in a tile of 10 and gives 13 once the border is added back.
                value -= Axis(adjusted, i);
                value = Repeat(value, spriteSize - Axis(border, i) - Axis(border, i + 2));
                value += Axis(border, i);
            }
        }
        return local;
    }

    // Decides whether a point on the image counts as a hit by the alpha of the texture under it. A
    // threshold of 0 or less accepts the point without reading the texture, and one above 1
    // refuses it the same way.
    bool Image::IsRaycastLocationValid(Vector2 screenPoint, Scripting::Ref<Camera> eventCamera)
    {
        if (m_AlphaHitTestMinimumThreshold <= 0.0f)
            return true;
        if (m_AlphaHitTestMinimumThreshold > 1.0f)
            return false;
        const Scripting::Ref<Sprite> sprite = get_activeSprite();
        if (!Alive(sprite.Get()))
            return true;
        Vector2 local;
        if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, &local))
            return false;
        const Rect rect = GetPixelAdjustedRect();
        const Vector2 pivot = get_rectTransform()->get_pivot();
        // The local point is measured from the pivot, but MapCoordinate expects it from the
        // lower-left corner. With a pivot of 0.5 and a width of 100, -20 becomes 30.
        local.x += pivot.x * rect.width;
        local.y += pivot.y * rect.height;
        local = MapCoordinate(local, rect);
        const Rect spriteRect = sprite->get_textureRect();
        const Vector2 normalized(local.x / spriteRect.width, local.y / spriteRect.height);
        const Scripting::Ref<Texture2D> texture = sprite->get_texture();
        // The sprite may cover just a part of its texture, so the point is placed inside that part
        // and divided by the texture size. Halfway across a part that starts at 128 and is 64
        // wide, in a texture of 256, gives 160 / 256 = 0.625.
        const float x = Lerp(spriteRect.x, spriteRect.x + spriteRect.width, normalized.x) / float(texture->get_width());
        const float y = Lerp(spriteRect.y, spriteRect.y + spriteRect.height, normalized.y) / float(texture->get_height());
        // Reading pixels throws when the texture is not readable. The error is logged and the
        // point accepted, so the image still responds to input as a plain rectangle.
        try
        {
            return texture->GetPixelBilinear(x, y).a >= m_AlphaHitTestMinimumThreshold;
        }
        catch (const ThrownScriptingException& thrown)
        {
            const Scripting::Ref<System::Exception> exception(static_cast<System::Exception*>(thrown.GetException()));
            // The exception or its message may be null, in which case the log entry goes out
            // without the detail.
            const std::string message = exception != nullptr && exception->m_Message != nullptr
                                            ? Scripting::ToUTF8(exception->m_Message)
                                            : std::string();
            Debug::LogError(Scripting::Ref<System::Object>(Scripting::NewString(
                                "Using the alpha hit test on an image whose texture cannot be read: " + message +
                                " The texture must be readable for its pixels to be tested.")),
                            Scripting::Ref<OrvanEngine::Object>(this));
            return true;
        }
    }
}
