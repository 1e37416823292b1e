/*
 * Builds the vertices, uvs and colours of a sprite. Fill stores the two uv rectangles, makes sure
 * the scratch arrays exist and hands over to the builder of the current type. The builders read
 * the rectangles back from the fields, so they depend on Fill having set them first. SliceGrid
 * lays out the grid for the sliced and advanced types, while the filled type cuts its quads in
 * place with RadialCut. Both routes work in the shared tempPos and tempUVs, so a point kept there
 * lasts only until the next fill writes over it.
 */
#include "App/UIToolkit/Widgets/UISpriteBase.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // The sweep's quarter turn as the managed code's float constant.
    constexpr float kHalfPi = 1.5707964f;

    // Both counts as a flip on either axis, so the two helpers test it alongside their own value.
    bool FlipsX(UISpriteBase::Flip f)
    {
        return f == UISpriteBase::Flip::Horizontally || f == UISpriteBase::Flip::Both;
    }

    bool FlipsY(UISpriteBase::Flip f)
    {
        return f == UISpriteBase::Flip::Vertically || f == UISpriteBase::Flip::Both;
    }
}

// The defaults give a plain, fully filled quad. The five area types start as Sliced, so a switch
// to Advanced first looks like an ordinary nine-cell sprite.
void UISpriteBase::Construct()
{
    UIWidget::Construct();
    mType = Type::Simple;
    mFillDirection = FillDirection::Radial360;
    mFillAmount = 1.0f;
    mFlip = Flip::Nothing;
    centerType = AdvancedType::Sliced;
    leftType = AdvancedType::Sliced;
    rightType = AdvancedType::Sliced;
    bottomType = AdvancedType::Sliced;
    topType = AdvancedType::Sliced;
    Scratch();
}

// Allocates only what is missing. Four points serve both uses: the four edge lines of a three-cell
// grid, or the four corners of one quad.
void UISpriteBase::Scratch()
{
    if (tempPos.IsNull())
        tempPos = Points::New(4);
    if (tempUVs.IsNull())
        tempUVs = Points::New(4);
}

// Drops the shared arrays; Scratch makes new ones on the next Fill.
void UISpriteBase::ResetStatics()
{
    tempPos = Points();
    tempUVs = Points();
}

// ---- Settings ----

void UISpriteBase::set_type(Type value)
{
    // Assigning the present value must not mark the widget as changed, or code that sets it
    // repeatedly would force needless rebuilds. The other setters follow the same rule.
    if (mType == value)
        return;
    mType = value;
    MarkAsChanged();
}

void UISpriteBase::set_flip(Flip value)
{
    if (mFlip == value)
        return;
    mFlip = value;
    MarkAsChanged();
}

void UISpriteBase::set_fillDirection(FillDirection value)
{
    if (mFillDirection == value)
        return;
    mFillDirection = value;
    changed = true;
}

void UISpriteBase::set_fillAmount(float value)
{
    // Compared after clamping, so setting 1.5 on a sprite that is already at 1 counts as no
    // change.
    const float clamped = Mathf::Clamp01(value);
    if (mFillAmount == clamped)
        return;
    mFillAmount = clamped;
    changed = true;
}

void UISpriteBase::set_invert(bool value)
{
    if (mInvert == value)
        return;
    mInvert = value;
    changed = true;
}

bool UISpriteBase::get_hasBorder()
{
    const Vector4 b = get_border();
    return b.x != 0.0f || b.y != 0.0f || b.z != 0.0f || b.w != 0.0f;
}

std::int32_t UISpriteBase::MinFromBorder(float near, float far)
{
    // The sum is rounded first and evened afterwards: borders of 10 and 11 give 21, which becomes
    // 22.
    std::int32_t w = Mathf::RoundToInt(near + far);
    if ((w & 1) == 1)
        ++w;
    return w;
}

std::int32_t UISpriteBase::get_minWidth()
{
    const Type t = get_type();
    if (t != Type::Sliced && t != Type::Advanced)
        return UIWidget::get_minWidth();
    // Borders are in image pixels, so they are scaled by the pixel size before being compared with
    // the widget's own minimum. The larger of the two wins.
    const Vector4 b = Vector4::op_Multiply(get_border(), get_pixelSize());
    return Mathf::Max(UIWidget::get_minWidth(), MinFromBorder(b.x, b.z));
}

std::int32_t UISpriteBase::get_minHeight()
{
    const Type t = get_type();
    if (t != Type::Sliced && t != Type::Advanced)
        return UIWidget::get_minHeight();
    const Vector4 b = Vector4::op_Multiply(get_border(), get_pixelSize());
    return Mathf::Max(UIWidget::get_minHeight(), MinFromBorder(b.y, b.w));
}

UIWidget::Vector4 UISpriteBase::get_drawingUVs()
{
    const Rect o = mOuterUV;
    // A mirror swaps the minimum and maximum of an axis in the uvs and leaves the positions alone.
    // The result may therefore run from high to low, and callers must not assume x is below z.
    switch (mFlip)
    {
    case Flip::Horizontally:
        return Vector4(o.get_xMax(), o.get_yMin(), o.get_xMin(), o.get_yMax());
    case Flip::Vertically:
        return Vector4(o.get_xMin(), o.get_yMax(), o.get_xMax(), o.get_yMin());
    case Flip::Both:
        return Vector4(o.get_xMax(), o.get_yMax(), o.get_xMin(), o.get_yMin());
    default:
        return Vector4(o.get_xMin(), o.get_yMin(), o.get_xMax(), o.get_yMax());
    }
}

Color32 UISpriteBase::get_drawingColor()
{
    // Works on a copy, so mColor keeps its own alpha; finalAlpha replaces that alpha rather than
    // multiplying it.
    Color c = mColor;
    c.a = finalAlpha;
    if (get_premultipliedAlpha())
        c = LoomTools::ApplyPMA(c);
    // Runs after the premultiply, so the already multiplied channels are what gets raised to the
    // power; 0.5 becomes about 0.22. Alpha is left as it is.
    if (QualitySettings::get_activeColorSpace() == ColorSpace::Linear)
    {
        c.r = Mathf::Pow(c.r, 2.2f);
        c.g = Mathf::Pow(c.g, 2.2f);
        c.b = Mathf::Pow(c.b, 2.2f);
    }
    return Color32::op_Implicit(c);
}

// ---- Geometry ----

void UISpriteBase::AddQuad(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols, float x0, float x1, float y0,
                           float y1, float ua, float ub, float va, float vb, Color32 colour)
{
    // Positions and uvs go round the corners in the same order: left-bottom, left-top, right-top,
    // right-bottom. Both lists must keep this order, or the image would twist on the quad.
    verts->Add(Vector3(x0, y0, 0.0f));
    verts->Add(Vector3(x0, y1, 0.0f));
    verts->Add(Vector3(x1, y1, 0.0f));
    verts->Add(Vector3(x1, y0, 0.0f));
    uvs->Add(Vector2(ua, va));
    uvs->Add(Vector2(ua, vb));
    uvs->Add(Vector2(ub, vb));
    uvs->Add(Vector2(ub, va));
    for (int i = 0; i < 4; ++i)
        cols->Add(colour);
}

void UISpriteBase::Fill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols, Rect outer, Rect inner)
{
    // Stored before the switch because the builders take their uvs from these fields, not from
    // parameters.
    mOuterUV = outer;
    mInnerUV = inner;
    Scratch();
    switch (get_type())
    {
    case Type::Simple:
        SimpleFill(verts, uvs, cols);
        break;
    case Type::Sliced:
        SlicedFill(verts, uvs, cols);
        break;
    case Type::Tiled:
        TiledFill(verts, uvs, cols);
        break;
    case Type::Filled:
        FilledFill(verts, uvs, cols);
        break;
    case Type::Advanced:
        AdvancedFill(verts, uvs, cols);
        break;
    default:
        break;
    }
}

void UISpriteBase::SimpleFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    const Vector4 v = get_drawingDimensions();
    const Vector4 u = get_drawingUVs();
    AddQuad(verts, uvs, cols, v.x, v.z, v.y, v.w, u.x, u.z, u.y, u.w, get_drawingColor());
}

// Writes the column edges into the x parts and the row edges into the y parts of the four points,
// so cell (x, y) spans points x to x + 1 and y to y + 1. The arrays are shared, and callers read
// the result from tempPos and tempUVs.
void UISpriteBase::SliceGrid(Vector4 b, Vector4 v)
{
    Points pos = tempPos;
    Points uv = tempUVs;
    pos[0] = Vector2(v.x, v.y);
    pos[3] = Vector2(v.z, v.w);
    const Rect o = mOuterUV;
    const Rect i = mInnerUV;
    // When mirrored, the image's right border lands on the left, so the border widths swap
    // together with the uvs. For a rectangle from 0 to 100 with a left border of 10 and a right
    // one of 20, the edges are 0, 10, 80, 100 unflipped and 0, 20, 90, 100 flipped.
    if (FlipsX(mFlip))
    {
        pos[1].x = v.x + b.z;
        pos[2].x = v.z - b.x;
        uv[0].x = o.get_xMax();
        uv[1].x = i.get_xMax();
        uv[2].x = i.get_xMin();
        uv[3].x = o.get_xMin();
    }
    else
    {
        pos[1].x = v.x + b.x;
        pos[2].x = v.z - b.z;
        uv[0].x = o.get_xMin();
        uv[1].x = i.get_xMin();
        uv[2].x = i.get_xMax();
        uv[3].x = o.get_xMax();
    }
    if (FlipsY(mFlip))
    {
        pos[1].y = v.y + b.w;
        pos[2].y = v.w - b.y;
        uv[0].y = o.get_yMax();
        uv[1].y = i.get_yMax();
        uv[2].y = i.get_yMin();
        uv[3].y = o.get_yMin();
    }
    else
    {
        pos[1].y = v.y + b.y;
        pos[2].y = v.w - b.w;
        uv[0].y = o.get_yMin();
        uv[1].y = i.get_yMin();
        uv[2].y = i.get_yMax();
        uv[3].y = o.get_yMax();
    }
}

void UISpriteBase::SlicedFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    const Vector4 b = Vector4::op_Multiply(get_border(), get_pixelSize());
    if (b.x == 0.0f && b.y == 0.0f && b.z == 0.0f && b.w == 0.0f)
    {
        SimpleFill(verts, uvs, cols);
        return;
    }
    const Color32 c = get_drawingColor();
    SliceGrid(b, get_drawingDimensions());
    Points pos = tempPos;
    Points uv = tempUVs;
    for (std::int32_t x = 0; x < 3; ++x)
    {
        for (std::int32_t y = 0; y < 3; ++y)
        {
            // Leaving out the centre gives a frame of eight quads.
            if (x == 1 && y == 1 && centerType == AdvancedType::Invisible)
                continue;
            AddQuad(verts, uvs, cols, pos[x].x, pos[x + 1].x, pos[y].y, pos[y + 1].y, uv[x].x, uv[x + 1].x, uv[y].y,
                    uv[y + 1].y, c);
        }
    }
}

void UISpriteBase::TiledFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    const Ref<Texture> tex = get_mainTexture();
    if (!Object::op_Implicit(tex))
        return;
    const float ps = get_pixelSize();
    // Size of one tile in widget units: the inner uv share times the texture size gives pixels,
    // and the pixel size scales them.
    const Vector2 s(mInnerUV.width * float(tex->get_width()) * ps, mInnerUV.height * float(tex->get_height()) * ps);
    // This size is the step of both loops below; a zero step would never end, and a tiny one would
    // flood the lists with quads.
    if (s.x < 2.0f || s.y < 2.0f)
        return;
    const Color32 c = get_drawingColor();
    const Vector4 v = get_drawingDimensions();
    float ua = mInnerUV.get_xMin(), ub = mInnerUV.get_xMax();
    float va = mInnerUV.get_yMin(), vb = mInnerUV.get_yMax();
    // Swapping the ends mirrors the picture inside each tile. The tiles are still laid out from
    // the left and bottom.
    if (FlipsX(mFlip))
        std::swap(ua, ub);
    if (FlipsY(mFlip))
        std::swap(va, vb);

    for (float y0 = v.y; y0 < v.w; y0 += s.y)
    {
        float y1 = y0 + s.y;
        float vv = vb;
        // The last row is cut at the top edge and its uv shortened by the same share, so the image
        // is cropped, not squashed. The columns do the same: in a width of 100 with tiles of 40,
        // the third starts at 80 and shows (100 - 80) / 40 = 0.5 of the image.
        if (y1 > v.w)
        {
            vv = Mathf::Lerp(va, vb, (v.w - y0) / s.y);
            y1 = v.w;
        }
        for (float x0 = v.x; x0 < v.z; x0 += s.x)
        {
            float x1 = x0 + s.x;
            float uu = ub;
            if (x1 > v.z)
            {
                uu = Mathf::Lerp(ua, ub, (v.z - x0) / s.x);
                x1 = v.z;
            }
            AddQuad(verts, uvs, cols, x0, x1, y0, y1, ua, uu, va, vv, c);
        }
    }
}

void UISpriteBase::AdvancedFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    const Ref<Texture> tex = get_mainTexture();
    if (!Object::op_Implicit(tex))
        return;
    const float ps = get_pixelSize();
    const Vector4 b = Vector4::op_Multiply(get_border(), ps);
    if (b.x == 0.0f && b.y == 0.0f && b.z == 0.0f && b.w == 0.0f)
    {
        SimpleFill(verts, uvs, cols);
        return;
    }
    const Color32 c = get_drawingColor();
    const Vector4 v = get_drawingDimensions();
    // The floor of one unit keeps the tiling step positive, so the loops in tile move forward even
    // when the inner rectangle is empty.
    const Vector2 s(Mathf::Max(1.0f, mInnerUV.width * float(tex->get_width()) * ps),
                    Mathf::Max(1.0f, mInnerUV.height * float(tex->get_height()) * ps));
    SliceGrid(b, v);
    Points pos = tempPos;
    Points uv = tempUVs;

    // Tiles from the cell's near edges; the last tile of a run is cut at the
    // far edge and its uv shortened in proportion.
    const auto tile = [&](std::int32_t x, std::int32_t y, bool alongX, bool alongY) {
        const float X0 = pos[x].x, X1 = pos[x + 1].x, Y0 = pos[y].y, Y1 = pos[y + 1].y;
        const float U0 = uv[x].x, U1 = uv[x + 1].x, V0 = uv[y].y, V1 = uv[y + 1].y;
        const float stepY = alongY ? s.y : Y1 - Y0;
        // An axis that isn't tiled gets one pass over the full cell, even when the cell has no
        // extent; the second half of the condition lets that pass in and the break below ends it.
        // A tiled axis of an empty cell adds nothing.
        for (float y0 = Y0; y0 < Y1 || (!alongY && y0 == Y0); y0 += stepY)
        {
            float y1 = alongY ? y0 + s.y : Y1;
            float vv = V1;
            if (alongY && y1 > Y1)
            {
                vv = Mathf::Lerp(V0, V1, (Y1 - y0) / s.y);
                y1 = Y1;
            }
            const float stepX = alongX ? s.x : X1 - X0;
            for (float x0 = X0; x0 < X1 || (!alongX && x0 == X0); x0 += stepX)
            {
                float x1 = alongX ? x0 + s.x : X1;
                float uu = U1;
                if (alongX && x1 > X1)
                {
                    uu = Mathf::Lerp(U0, U1, (X1 - x0) / s.x);
                    x1 = X1;
                }
                AddQuad(verts, uvs, cols, x0, x1, y0, y1, U0, uu, V0, vv, c);
                if (!alongX)
                    break;
            }
            if (!alongY)
                break;
        }
    };
    const auto quad = [&](std::int32_t x, std::int32_t y) {
        AddQuad(verts, uvs, cols, pos[x].x, pos[x + 1].x, pos[y].y, pos[y + 1].y, uv[x].x, uv[x + 1].x, uv[y].y,
                uv[y + 1].y, c);
    };

    for (std::int32_t x = 0; x < 3; ++x)
    {
        for (std::int32_t y = 0; y < 3; ++y)
        {
            if (x == 1 && y == 1)
            {
                if (centerType == AdvancedType::Sliced)
                    quad(x, y);
                else if (centerType == AdvancedType::Tiled)
                    tile(x, y, true, true);
            }
            else if (x == 1)
            {
                // The middle column holds the bottom and top edges, which repeat along x only and
                // keep the border's full height. The left and right edges below mirror this along
                // y.
                const AdvancedType t = y == 0 ? bottomType : topType;
                if (t == AdvancedType::Tiled)
                    tile(x, y, true, false);
                else if (t != AdvancedType::Invisible)
                    quad(x, y);
            }
            else if (y == 1)
            {
                const AdvancedType t = x == 0 ? leftType : rightType;
                if (t == AdvancedType::Tiled)
                    tile(x, y, false, true);
                else if (t != AdvancedType::Invisible)
                    quad(x, y);
            }
            else
            {
                // A corner belongs to two edges and is dropped only when both are invisible. It is
                // never tiled: a Tiled edge still gets a plain corner quad.
                const AdvancedType horizontal = y == 0 ? bottomType : topType;
                const AdvancedType vertical = x == 0 ? leftType : rightType;
                if (horizontal != AdvancedType::Invisible || vertical != AdvancedType::Invisible)
                    quad(x, y);
            }
        }
    }
}

// ---- Filled ----

void UISpriteBase::FilledFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    if (mFillAmount < 0.001f)
        return;
    Vector4 v = get_drawingDimensions();
    Vector4 u = get_drawingUVs();
    const Color32 c = get_drawingColor();
    const float f = mFillAmount;

    if (mFillDirection == FillDirection::Horizontal)
    {
        // Position and uv shrink by the same share, so a bar uncovers the image instead of
        // squeezing it. With a width of 200 and a fill of 0.25 the bar covers 0 to 50, or 150 to
        // 200 when inverted. The uv difference may be negative under a flip, which the sums handle
        // unchanged.
        const float dx = (v.z - v.x) * f;
        const float du = (u.z - u.x) * f;
        if (mInvert)
        {
            v.x = v.z - dx;
            u.x = u.z - du;
        }
        else
        {
            v.z = v.x + dx;
            u.z = u.x + du;
        }
    }
    else if (mFillDirection == FillDirection::Vertical)
    {
        const float dy = (v.w - v.y) * f;
        const float dv = (u.w - u.y) * f;
        if (mInvert)
        {
            v.y = v.w - dy;
            u.y = u.w - dv;
        }
        else
        {
            v.w = v.y + dy;
            u.w = u.y + dv;
        }
    }

    Points pos = tempPos;
    Points uv = tempUVs;
    // Sets the scratch quad to a part of the whole, given as fractions from 0 to 1. It rewrites
    // all four points from v and u, which the radial loops need because RadialCut has deformed the
    // previous quad in place.
    const auto setQuad = [&](float x0, float x1, float y0, float y1) {
        pos[0].x = pos[1].x = Mathf::Lerp(v.x, v.z, x0);
        pos[2].x = pos[3].x = Mathf::Lerp(v.x, v.z, x1);
        pos[0].y = pos[3].y = Mathf::Lerp(v.y, v.w, y0);
        pos[1].y = pos[2].y = Mathf::Lerp(v.y, v.w, y1);
        uv[0].x = uv[1].x = Mathf::Lerp(u.x, u.z, x0);
        uv[2].x = uv[3].x = Mathf::Lerp(u.x, u.z, x1);
        uv[0].y = uv[3].y = Mathf::Lerp(u.y, u.w, y0);
        uv[1].y = uv[2].y = Mathf::Lerp(u.y, u.w, y1);
    };
    const auto append = [&]() {
        for (std::int32_t i = 0; i < 4; ++i)
        {
            verts->Add(Vector3(pos[i].x, pos[i].y, 0.0f));
            uvs->Add(uv[i]);
            cols->Add(c);
        }
    };

    // The whole rectangle, already shortened for bars. It is used as it stands for bars and full
    // fills, and is the starting quad of Radial90.
    pos[0] = Vector2(v.x, v.y);
    pos[1] = Vector2(v.x, v.w);
    pos[2] = Vector2(v.z, v.w);
    pos[3] = Vector2(v.z, v.y);
    uv[0] = Vector2(u.x, u.y);
    uv[1] = Vector2(u.x, u.w);
    uv[2] = Vector2(u.z, u.w);
    uv[3] = Vector2(u.z, u.y);

    // A full radial fill skips the cuts and comes out as one quad instead of two or four.
    if (f < 1.0f)
    {
        switch (mFillDirection)
        {
        case FillDirection::Radial90:
            if (RadialCut(pos, uv, f, mInvert, 0))
                append();
            return;
        case FillDirection::Radial180:
            for (std::int32_t side = 0; side < 2; ++side)
            {
                const float x0 = side == 0 ? 0.0f : 0.5f;
                setQuad(x0, x0 + 0.5f, 0.0f, 1.0f);
                // Each half covers 0.5 of the fill, and the second starts only when the first is
                // complete. At 0.75 the left half gets a share of 1 and the right one 0.5;
                // inverted, the right half goes first.
                const float share = Mathf::Clamp01(f * 2.0f - float(mInvert ? 1 - side : side));
                // Both halves pivot on the bottom middle: that is corner 3 (right-bottom) of the
                // left half and corner 0 (left-bottom) of the right half.
                if (RadialCut(pos, uv, share, !mInvert, LoomMath::RepeatIndex(side + 3, 4)))
                    append();
            }
            return;
        case FillDirection::Radial360:
            // The quarters run left-bottom, left-top, right-top, right-bottom. Two steps on from k
            // is the corner opposite, which for each quarter is the centre of the sprite, so r is
            // the pivot.
            for (std::int32_t k = 0; k < 4; ++k)
            {
                const float x0 = k < 2 ? 0.0f : 0.5f;
                const float y0 = k == 0 || k == 3 ? 0.0f : 0.5f;
                setQuad(x0, x0 + 0.5f, y0, y0 + 0.5f);
                const std::int32_t r = LoomMath::RepeatIndex(k + 2, 4);
                // r also sets the order. At a fill of 0.6, not inverted, left-top and left-bottom
                // get 1, right-bottom gets 0.4 and right-top gets 0, a counter-clockwise sweep
                // from the top. Inverting starts at right-top and runs clockwise.
                const float share = Mathf::Clamp01(f * 4.0f - float(mInvert ? r : 3 - r));
                if (RadialCut(pos, uv, share, mInvert, r))
                    append();
            }
            return;
        default:
            break;
        }
    }
    append();
}

bool UISpriteBase::RadialCut(Points xy, Points uv, float fill, bool invert, std::int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // Neighbouring corners sweep in opposite senses, so odd ones toggle the flag to keep one
    // direction across the pieces of a sprite.
    if ((corner & 1) == 1)
        invert = !invert;
    // Full and not inverted needs no cut. An inverted full share goes on with an angle of zero,
    // which leaves the quad whole as well.
    if (!invert && fill > 0.999f)
        return true;
    float t = Mathf::Clamp01(fill);
    // The inverted cut keeps the part beyond the ray, so the ray stands at the remaining share: a
    // fill of 0.25 puts it at 0.75 of the quarter turn.
    if (invert)
        t = 1.0f - t;
    const float angle = t * kHalfPi;
    const float cs = Mathf::Cos(angle);
    const float sn = Mathf::Sin(angle);
    // One sine and cosine pair cuts both arrays, so the uvs follow the positions.
    RadialCut(xy, cs, sn, invert, corner);
    RadialCut(uv, cs, sn, invert, corner);
    return true;
}

// Cuts by moving the other three points onto a ray from the pivot at i0, with i2 opposite. fx and
// fy are shares of the quad's own sides, so 45 degrees meets the opposite corner even when the
// quad isn't square. For corner 0, not inverted, at 22.5 degrees, fx is about 0.41: i1 and i2 meet
// on the right side at that height, leaving a triangle.
void UISpriteBase::RadialCut(Points p, float cos, float sin, bool invert, std::int32_t corner)
{
    const std::int32_t i0 = corner;
    const std::int32_t i1 = LoomMath::RepeatIndex(corner + 1, 4);
    const std::int32_t i2 = LoomMath::RepeatIndex(corner + 2, 4);
    const std::int32_t i3 = LoomMath::RepeatIndex(corner + 3, 4);
    float fx = 1.0f;
    float fy = 1.0f;
    if (cos > sin)
        fx = sin / cos;
    if (sin > cos)
        fy = cos / sin;

    // From an odd corner the next point lies along x, from an even one along y, so the two
    // branches swap the axes.
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            fx = 1.0f;
            if (invert)
            {
                // Lerp reads i2, so its coordinate is overwritten only after the new value is
                // worked out; the other cases keep the same order.
                p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, fy);
                p[i2].x = p[i1].x;
            }
        }
        else if (cos > sin)
        {
            fy = 1.0f;
            if (!invert)
            {
                p[i2].y = Mathf::Lerp(p[i0].y, p[i2].y, fx);
                p[i3].y = p[i2].y;
            }
        }
        else
        {
            fx = 1.0f;
            fy = 1.0f;
        }
        if (invert)
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, fx);
        else
            p[i3].x = Mathf::Lerp(p[i0].x, p[i2].x, fy);
    }
    else
    {
        if (cos > sin)
        {
            fy = 1.0f;
            if (!invert)
            {
                p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, fx);
                p[i2].y = p[i1].y;
            }
        }
        else if (sin > cos)
        {
            fx = 1.0f;
            if (invert)
            {
                p[i2].x = Mathf::Lerp(p[i0].x, p[i2].x, fy);
                p[i3].x = p[i2].x;
            }
        }
        else
        {
            fx = 1.0f;
            fy = 1.0f;
        }
        if (invert)
            p[i3].y = Mathf::Lerp(p[i0].y, p[i2].y, fx);
        else
            p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, fy);
    }
}

void UISpriteBase::InsetByPaddings(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t pl,
                                   std::int32_t pb, std::int32_t pr, std::int32_t pt, float& x0, float& y0,
                                   float& x1, float& y1)
{
    const Type t = get_type();
    float px = 1.0f, py = 1.0f;
    // The size test also guards the divisions below. Sliced, tiled and advanced sprites keep a
    // scale of 1, so their paddings apply unscaled.
    if (frameWidth > 0 && frameHeight > 0 && (t == Type::Simple || t == Type::Filled))
    {
        if ((frameWidth & 1) != 0)
            ++pr;
        if ((frameHeight & 1) != 0)
            ++pt;
        // Converts frame pixels to widget units: a frame 50 wide drawn 200 wide turns a padding of
        // 5 into 20.
        px = 1.0f / float(frameWidth) * float(mWidth);
        py = 1.0f / float(frameHeight) * float(mHeight);
    }
    // A mirrored image carries its empty margins along, so the right padding is taken off the left
    // edge and the other way round.
    if (mFlip == Flip::Horizontally || mFlip == Flip::Both)
    {
        x0 += float(pr) * px;
        x1 -= float(pl) * px;
    }
    else
    {
        x0 += float(pl) * px;
        x1 -= float(pr) * px;
    }
    if (mFlip == Flip::Vertically || mFlip == Flip::Both)
    {
        y0 += float(pt) * py;
        y1 -= float(pb) * py;
    }
    else
    {
        y0 += float(pb) * py;
        y1 -= float(pt) * py;
    }
}
