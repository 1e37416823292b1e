/*
 * Draws one texture over the widget's rectangle, taking the texture from mTexture first and from
 * the material second. Setters compare with the stored value and return early when nothing
 * changes; a resource swap either goes straight into a draw call the widget has to itself or takes
 * the widget off its panel and marks it changed. Each OnUpdate refits the draw region when the
 * aspect is fixed, and OnFill turns mRect and the border into the uv rectangles for the base
 * class's Fill.
 */
#include "App/UIToolkit/Widgets/UITexture.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cmath>
#include <string_view>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    // 99 becomes 100 and 100 stays, so a size taken from a texture can be halved around a centre
    // pivot without half pixels.
    std::int32_t RaiseToEven(std::int32_t value) { return (value & 1) == 1 ? value + 1 : value; }

    // A missing shader or a shader without a name counts as not premultiplied.
    bool NameHoldsMarker(const Ref<Shader>& shader)
    {
        if (!Exists(shader))
            return false;
        const Scripting::StringRef name = shader->get_name();
        if (name == nullptr)
            return false;
        const std::u16string_view view(name->GetChars(), std::size_t(name->GetLength()));
        return view.find(std::u16string_view(ToolkitNames::kPremultipliedMarker)) != std::u16string_view::npos;
    }
}

// The comparisons are negated so that a NaN is refused too. In a 100 by 100 widget, aspect 2 gives
// m = (100 - 50) / 100 * 0.5 = 0.25 and the region (0, 0.25, 1, 0.75); aspect 0.5 gives (0.25, 0,
// 0.75, 1).
bool FixedAspectRegion(float aspect, float width, float height, Vector4& region)
{
    // An empty image or widget has no ratio to keep; dividing would write
    // a region of NaNs.
    if (!(aspect > 0.0f) || !std::isfinite(aspect) || !(width > 0.0f) || !(height > 0.0f))
        return false;
    if (aspect >= width / height)
    {
        const float m = (height - width / aspect) / height * 0.5f;
        region = Vector4(0.0f, m, 1.0f, 1.0f - m);
    }
    else
    {
        const float m = (width - height * aspect) / width * 0.5f;
        region = Vector4(m, 0.0f, 1.0f - m, 1.0f);
    }
    return true;
}

void UITexture::Construct()
{
    UISpriteBase::Construct();
    mRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    mPMA = -1;
}

// ---- Resources ----

Ref<Texture> UITexture::get_mainTexture()
{
    if (Exists(mTexture))
        return mTexture;
    if (Exists(mMat))
        return mMat->get_mainTexture();
    return nullptr;
}

void UITexture::set_mainTexture(Ref<Texture> value)
{
    if (mTexture.Get() == value.Get())
        return;
    // The shortcut needs a draw call with this one widget, since a new texture there would show on
    // the others too, and no material, since the texture is then the widget's own.
    if (Exists(drawCall) && drawCall->widgetCount == 1 && !Exists(mMat))
    {
        mTexture = value;
        drawCall->set_mainTexture(value);
        return;
    }
    RemoveFromPanel();
    mTexture = value;
    // The premultiplied answer is dropped with the old resources; get_premultipliedAlpha works it
    // out again on the next request.
    mPMA = -1;
    MarkAsChanged();
}

void UITexture::set_material(Ref<Material> value)
{
    if (mMat.Get() == value.Get())
        return;
    RemoveFromPanel();
    // With a material set, get_shader answers from the material, so a separately stored shader is
    // cleared.
    mShader = nullptr;
    mMat = value;
    mPMA = -1;
    MarkAsChanged();
}

Ref<Shader> UITexture::get_shader()
{
    if (Exists(mMat))
        return mMat->get_shader();
    // The default shader is looked up on first need and kept, so later calls skip the search by
    // name.
    if (!Exists(mShader))
        mShader = Shader::Find(Scripting::NewString(ToolkitNames::kDefaultShader));
    return mShader;
}

void UITexture::set_shader(Ref<Shader> value)
{
    if (mShader.Get() == value.Get())
        return;
    if (Exists(drawCall) && drawCall->widgetCount == 1 && !Exists(mMat))
    {
        mShader = value;
        drawCall->set_shader(value);
        return;
    }
    RemoveFromPanel();
    mShader = value;
    // The material would win over the new shader in get_shader, so it has to go.
    mMat = nullptr;
    mPMA = -1;
    MarkAsChanged();
}

bool UITexture::get_premultipliedAlpha()
{
    if (mPMA == -1)
    {
        const Ref<Material> mat = get_material();
        mPMA = Exists(mat) && NameHoldsMarker(mat->get_shader()) ? 1 : 0;
    }
    return mPMA == 1;
}

void UITexture::set_border(Vector4 value)
{
    if (mBorder == value)
        return;
    mBorder = value;
    MarkAsChanged();
}

void UITexture::set_uvRect(Rect value)
{
    if (mRect == value)
        return;
    mRect = value;
    MarkAsChanged();
}

void UITexture::set_fixedAspect(bool value)
{
    if (mFixedAspect == value)
        return;
    mFixedAspect = value;
    // Going back to the full region removes the old bands when the setting is turned off; when it
    // is turned on, the next OnUpdate computes new ones.
    mDrawRegion = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    MarkAsChanged();
}

// ---- Shape ----

UIWidget::Vector4 UITexture::get_drawingDimensions()
{
    const Vector2 offset = get_pivotOffset();
    float x0 = -offset.x * float(mWidth);
    float y0 = -offset.y * float(mHeight);
    float x1 = x0 + float(mWidth);
    float y1 = y0 + float(mHeight);

    const Ref<Texture> tex = get_mainTexture();
    const Type t = get_type();
    if (Exists(tex) && t != Type::Tiled)
    {
        const std::int32_t tw = tex->get_width();
        const std::int32_t th = tex->get_height();
        float padX = 0.0f, padY = 0.0f, px = 1.0f, py = 1.0f;
        if (tw > 0 && th > 0 && (t == Type::Simple || t == Type::Filled))
        {
            if ((tw & 1) != 0)
                padX = 1.0f;
            if ((th & 1) != 0)
                padY = 1.0f;
            // An odd texture size gives up one texel's width of the quad. A 99 texel texture on a
            // widget 100 wide has px = 100 / 99, so the quad ends about 1.01 units early and the
            // texels keep their size. A flip moves the gap to the opposite edge.
            px = 1.0f / float(tw) * float(mWidth);
            py = 1.0f / float(th) * float(mHeight);
        }
        if (mFlip == Flip::Horizontally || mFlip == Flip::Both)
            x0 += padX * px;
        else
            x1 -= padX * px;
        if (mFlip == Flip::Vertically || mFlip == Flip::Both)
            y0 += padY * py;
        else
            y1 -= padY * py;
    }

    float bw = 0.0f, bh = 0.0f;
    if (!mFixedAspect)
    {
        bw = mBorder.x + mBorder.z;
        bh = mBorder.y + mBorder.w;
    }
    const Vector4 d = mDrawRegion;
    // The border width is kept out of the interpolation so the region cannot squeeze the quad
    // below it. With x from 0 to 100 and bw 20, d.x = d.z = 0.5 gives 40 and 60, exactly 20 apart.
    return Vector4(Mathf::Lerp(x0, x1 - bw, d.x), Mathf::Lerp(y0, y1 - bh, d.y), Mathf::Lerp(x0 + bw, x1, d.z),
                   Mathf::Lerp(y0 + bh, y1, d.w));
}

void UITexture::MakePixelPerfect()
{
    UIWidget::MakePixelPerfect();
    const Type t = get_type();
    if (t == Type::Tiled)
        return;
    const Ref<Texture> tex = get_mainTexture();
    if (!Exists(tex))
        return;
    // A bordered image of another type is meant to stretch, so its size is left alone.
    if (t != Type::Simple && t != Type::Filled && get_hasBorder())
        return;
    set_width(RaiseToEven(tex->get_width()));
    set_height(RaiseToEven(tex->get_height()));
}

void UITexture::OnUpdate()
{
    UISpriteBase::OnUpdate();
    if (!mFixedAspect)
        return;
    const Ref<Texture> tex = get_mainTexture();
    if (!Exists(tex))
        return;
    // The ratio uses the raised sizes, the same ones MakePixelPerfect gives the widget, so a
    // pixel-perfect widget gets no thin bands.
    const float tw = float(RaiseToEven(tex->get_width()));
    const float th = float(RaiseToEven(tex->get_height()));
    Vector4 region;
    if (FixedAspectRegion(tw / th, float(mWidth), float(mHeight), region))
        set_drawRegion(region);
}

void UITexture::OnFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    const Ref<Texture> tex = get_mainTexture();
    if (!Exists(tex))
        return;
    const float w = float(tex->get_width());
    const float h = float(tex->get_height());
    Rect outer(mRect.x * w, mRect.y * h, w * mRect.width, h * mRect.height);
    // Borders are in texels, so the work is done in texels and divided back to uv. For a texture
    // 200 wide, mRect from 0.25 to 0.75 and a left border of 10, outer starts at 50 and inner at
    // 60, giving 0.25 and 0.3.
    Rect inner = Rect::MinMaxRect(outer.get_xMin() + mBorder.x, outer.get_yMin() + mBorder.y,
                                  outer.get_xMax() - mBorder.z, outer.get_yMax() - mBorder.w);
    outer = Rect::MinMaxRect(outer.get_xMin() / w, outer.get_yMin() / h, outer.get_xMax() / w, outer.get_yMax() / h);
    inner = Rect::MinMaxRect(inner.get_xMin() / w, inner.get_yMin() / h, inner.get_xMax() / w, inner.get_yMax() / h);
    // Taken before Fill, so the callback knows where this widget's vertices begin.
    const std::int32_t offset = verts->size;
    Fill(verts, uvs, cols, outer, inner);
    if (onPostFill != nullptr)
        onPostFill->Invoke(Ref<UIWidget>(this), offset, verts, uvs, cols);
}
