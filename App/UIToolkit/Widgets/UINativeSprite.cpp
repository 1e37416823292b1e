/*
 * Draws an engine sprite as a toolkit widget, taking the texture from the sprite first and from
 * the material otherwise. The resource setters take the widget off its panel before they change
 * what it draws with, then have it picked up again or marked as changed. The shape code sizes the
 * quad from the sprite's full and packed rectangles, and OnFill turns the packed rectangle and the
 * border into texture coordinates for the base class's Fill. OnUpdate applies a queued nextSprite
 * before the base update and keeps the draw region in step with a fixed aspect.
 */
#include "App/UIToolkit/Widgets/UINativeSprite.h"

#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UITexture.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <string_view>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    // Half of an even size is a whole number, so a centred widget keeps its edges on whole units:
    // 33 becomes 34, and 34 stays.
    std::int32_t RaiseToEven(std::int32_t value) { return (value & 1) == 1 ? value + 1 : value; }
}

void UINativeSprite::Construct()
{
    UISpriteBase::Construct();
    mPixelSize = 1.0f;
    // Minus one means not yet known; get_premultipliedAlpha works it out on first use.
    mPMA = -1;
}

// ---- Resources ----

void UINativeSprite::set_sprite2D(Ref<Sprite> value)
{
    if (mSprite.Get() == value.Get())
        return;
    RemoveFromPanel();
    mSprite = value;
    // An explicit change cancels a queued one. OnUpdate passes nextSprite itself, which is fine
    // because `value` is a separate reference taken by value.
    nextSprite = nullptr;
    CreatePanel();
}

Ref<Texture> UINativeSprite::get_mainTexture()
{
    if (Exists(mSprite))
        return mSprite->get_texture();
    if (Exists(mMat))
        return mMat->get_mainTexture();
    return nullptr;
}

void UINativeSprite::set_material(Ref<Material> value)
{
    if (mMat.Get() == value.Get())
        return;
    RemoveFromPanel();
    mMat = value;
    // The material decides the shader, so the cached alpha answer must be worked out again.
    mPMA = -1;
    MarkAsChanged();
}

// A material's shader takes precedence over mShader. With neither, the default shader is looked up
// by name and kept in mShader for later calls.
Ref<Shader> UINativeSprite::get_shader()
{
    if (Exists(mMat))
        return mMat->get_shader();
    if (!Exists(mShader))
        mShader = Shader::Find(Scripting::NewString(ToolkitNames::kDefaultShader));
    return mShader;
}

void UINativeSprite::set_shader(Ref<Shader> value)
{
    if (mShader.Get() == value.Get())
        return;
    RemoveFromPanel();
    mShader = value;
    // While a material exists, get_shader answers with the material's shader, so the cached alpha
    // answer still holds.
    if (!Exists(mMat))
    {
        mPMA = -1;
        MarkAsChanged();
    }
}

bool UINativeSprite::get_premultipliedAlpha()
{
    // Caches 0 or 1 after searching the shader's name for the marker; no shader or no name counts
    // as 0. Code that changes the effective shader must set mPMA back to -1.
    if (mPMA == -1)
    {
        const Ref<Shader> shader = get_shader();
        bool marked = false;
        if (Exists(shader))
        {
            const Scripting::StringRef name = shader->get_name();
            marked = name != nullptr &&
                     std::u16string_view(name->GetChars(), std::size_t(name->GetLength()))
                             .find(std::u16string_view(ToolkitNames::kPremultipliedMarker)) != std::u16string_view::npos;
        }
        mPMA = marked ? 1 : 0;
    }
    return mPMA == 1;
}

void UINativeSprite::set_border(Vector4 value)
{
    if (mBorder == value)
        return;
    mBorder = value;
    MarkAsChanged();
}

// ---- Shape ----

void UINativeSprite::Paddings(std::int32_t& left, std::int32_t& bottom, std::int32_t& right, std::int32_t& top)
{
    const Rect rect = mSprite->get_rect();
    const Rect packed = mSprite->get_textureRect();
    const Vector2 offset = mSprite->get_textureRectOffset();
    left = Mathf::RoundToInt(offset.x);
    bottom = Mathf::RoundToInt(offset.y);
    right = Mathf::RoundToInt(rect.width - packed.width - offset.x);
    top = Mathf::RoundToInt(rect.height - packed.height - offset.y);
}

UIWidget::Vector4 UINativeSprite::get_drawingDimensions()
{
    const Vector2 offset = get_pivotOffset();
    float x0 = -offset.x * float(mWidth);
    float y0 = -offset.y * float(mHeight);
    float x1 = x0 + float(mWidth);
    float y1 = y0 + float(mHeight);

    const Type t = get_type();
    // Tiled sprites skip the margins and fill the widget's whole rectangle.
    if (Exists(mSprite) && t != Type::Tiled)
    {
        const Rect rect = mSprite->get_rect();
        const std::int32_t w = Mathf::RoundToInt(rect.width);
        const std::int32_t h = Mathf::RoundToInt(rect.height);
        std::int32_t pl = 0, pb = 0, pr = 0, pt = 0;
        Paddings(pl, pb, pr, pt);
        InsetByPaddings(w, h, pl, pb, pr, pt, x0, y0, x1, y1);
    }

    // Reserves room for the borders so a shrinking draw region can't squeeze them. For x from -100
    // to 100 with borders adding up to 20, a region closed at 0.5 on both sides gives -10 and 10,
    // still 20 wide. With a fixed aspect nothing is reserved.
    float bw = 0.0f, bh = 0.0f;
    if (!mFixedAspect)
    {
        const Vector4 b = Vector4::op_Multiply(mBorder, mPixelSize);
        bw = b.x + b.z;
        bh = b.y + b.w;
    }
    const Vector4 d = mDrawRegion;
    return Vector4(Mathf::Lerp(x0, x1 - bw, d.x), Mathf::Lerp(y0, y1 - bh, d.y), Mathf::Lerp(x0 + bw, x1, d.z),
                   Mathf::Lerp(y0 + bh, y1, d.w));
}

void UINativeSprite::MakePixelPerfect()
{
    UIWidget::MakePixelPerfect();
    const Type t = get_type();
    if (t == Type::Tiled)
        return;
    if (!Exists(get_mainTexture()) || !Exists(mSprite))
        return;
    // A bordered sprite of the other types is meant to stretch, so it keeps the size the base call
    // left it.
    if (t != Type::Simple && t != Type::Filled && get_hasBorder())
        return;
    const Rect rect = mSprite->get_rect();
    set_width(RaiseToEven(Mathf::RoundToInt(rect.width)));
    set_height(RaiseToEven(Mathf::RoundToInt(rect.height)));
}

// ---- Hooks ----

void UINativeSprite::OnUpdate()
{
    if (nextSprite != nullptr)
    {
        if (nextSprite.Get() != mSprite.Get())
            set_sprite2D(nextSprite);
        nextSprite = nullptr;
    }
    UISpriteBase::OnUpdate();
    if (!mFixedAspect || !Exists(get_mainTexture()) || !Exists(mSprite))
        return;
    std::int32_t pl = 0, pb = 0, pr = 0, pt = 0;
    Paddings(pl, pb, pr, pt);
    const Rect rect = mSprite->get_rect();
    const float w = float(Mathf::RoundToInt(rect.width) + pl + pr);
    const float h = float(Mathf::RoundToInt(rect.height) + pb + pt);
    Vector4 region;
    // When the helper returns false the draw region stays as it was.
    if (FixedAspectRegion(w / h, float(mWidth), float(mHeight), region))
        set_drawRegion(region);
}

void UINativeSprite::OnFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    const Ref<Texture> tex = get_mainTexture();
    if (!Exists(tex))
        return;
    const float w = float(tex->get_width());
    const float h = float(tex->get_height());
    const Rect outer = Exists(mSprite) ? mSprite->get_textureRect() : Rect(0.0f, 0.0f, w, h);
    // The border's x, y, z and w are left, bottom, right and top, in texture pixels.
    const Rect inner = Rect::MinMaxRect(outer.get_xMin() + mBorder.x, outer.get_yMin() + mBorder.y,
                                        outer.get_xMax() - mBorder.z, outer.get_yMax() - mBorder.w);
    // Dividing by the texture size gives coordinates from 0 to 1: in a texture 256 wide, a packed
    // left edge at 64 maps to 0.25, and a left border of 8 puts the inner edge at 72 / 256, or
    // 0.28125.
    const Rect outerUV =
        Rect::MinMaxRect(outer.get_xMin() / w, outer.get_yMin() / h, outer.get_xMax() / w, outer.get_yMax() / h);
    const Rect innerUV =
        Rect::MinMaxRect(inner.get_xMin() / w, inner.get_yMin() / h, inner.get_xMax() / w, inner.get_yMax() / h);
    // Read before Fill appends, so the callback knows where this widget's vertices begin in the
    // buffer.
    const std::int32_t offset = verts->size;
    Fill(verts, uvs, cols, outerUV, innerUV);
    if (onPostFill != nullptr)
        onPostFill->Invoke(Ref<UIWidget>(this), offset, verts, uvs, cols);
}
