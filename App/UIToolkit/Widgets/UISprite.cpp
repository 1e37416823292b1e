/*
 * Draws one named sprite of an atlas as a widget. The atlas and the name are the stored choice;
 * mSprite caches the record found for them, and mSpriteSet tells whether that cache may be used.
 * Setters drop the cache and raise changed, GetAtlasSprite finds the record again on demand, and
 * OnFill turns it into texture coordinates for the base class to build geometry from. The sizing
 * methods read borders and paddings from the same record. A class-wide list of live sprites lets
 * an atlas change refresh the sprites that depend on it.
 */
#include "App/UIToolkit/Widgets/UISprite.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    bool IsEmpty(const StringRef& s) { return s == nullptr || s->GetLength() == 0; }

    // Odd values go up by one, so 65 becomes 66 and 66 stays. The bit test also holds for negative
    // odd numbers.
    std::int32_t RaiseToEven(std::int32_t value) { return (value & 1) == 1 ? value + 1 : value; }
}

void UISprite::Construct()
{
    UISpriteBase::Construct();
    mFillCenter = true;
    if (sLiveSprites == nullptr)
        sLiveSprites = Scripting::NewList<Ref<UISprite>>();
    sLiveSprites->Add(Ref<UISprite>(this));
    UIAtlas::AddChangeListener(&UISprite::OnAtlasChanged);
}

void UISprite::OnAtlasChanged(Ref<UIAtlas> changed)
{
    if (sLiveSprites == nullptr)
        return;
    // Copied: a refresh may create another sprite.
    std::vector<Ref<UISprite>> sprites;
    // Walking backwards lets dead sprites be removed without shifting the entries still to be
    // visited.
    for (std::int32_t i = sLiveSprites->Count() - 1; i >= 0; --i)
    {
        Ref<UISprite> sprite = (*sLiveSprites)[i];
        if (Object::IsAlive(sprite.Get()))
            sprites.push_back(sprite);
        else
            sLiveSprites->RemoveAt(i);
    }
    // The copy was collected last to first, so reading it in reverse restores list order: A, B, C
    // is gathered as C, B, A and refreshed as A, B, C.
    for (auto it = sprites.rbegin(); it != sprites.rend(); ++it)
    {
        Ref<UISprite> sprite = *it;
        if (!LoomTools::GetActive(sprite->get_gameObject()))
            continue;
        Ref<UIAtlas> own = sprite->mAtlas;
        if (UIAtlas::CheckIfRelated(changed, own))
        {
            // set_atlas returns early for the atlas it already has, so the sprite goes through
            // null to force a full refresh. The reference in own keeps the atlas at hand while the
            // field is cleared, and the sprite name survives both calls.
            sprite->set_atlas(nullptr);
            sprite->set_atlas(own);
        }
    }
}

// ---- Atlas and name ----

Ref<Material> UISprite::get_material()
{
    return Exists(mAtlas) ? mAtlas->get_spriteMaterial() : nullptr;
}

void UISprite::set_atlas(Ref<UIAtlas> value)
{
    if (mAtlas.Get() == value.Get())
        return;
    // Leaves the panel while mAtlas still holds the old atlas, so get_material still answers with
    // the old material during the removal.
    RemoveFromPanel();
    mAtlas = value;
    mSpriteSet = false;
    mSprite = nullptr;
    // A sprite without a name adopts the first one in the new atlas; a name already chosen is kept
    // and looked up there instead.
    if (IsEmpty(mSpriteName) && Exists(mAtlas))
    {
        Ref<UIAtlas::SpriteList> list = mAtlas->get_spriteList();
        if (list != nullptr && list->Count() > 0)
        {
            SetAtlasSprite((*list)[0]);
            mSpriteName = mSprite == nullptr ? nullptr : mSprite->name;
        }
    }
    if (!IsEmpty(mSpriteName))
    {
        StringRef name = mSpriteName;
        // The name is taken out and set again because set_spriteName ignores an equal name and
        // would then not drop the cached record.
        mSpriteName = Scripting::NewString("");
        set_spriteName(name);
        MarkAsChanged();
    }
}

void UISprite::set_spriteName(StringRef value)
{
    if (IsEmpty(value))
    {
        if (IsEmpty(mSpriteName))
            return;
        mSpriteName = Scripting::NewString("");
    }
    else
    {
        if (System::String::Equals(mSpriteName.Get(), value.Get()))
            return;
        mSpriteName = value;
    }
    // No lookup happens here. The record is fetched when next needed, so a name may be set before
    // its atlas.
    mSprite = nullptr;
    changed = true;
    mSpriteSet = false;
}

void UISprite::set_fillCenter(bool value)
{
    if (value == get_fillCenter())
        return;
    // The choice lives in centerType. Switching the centre on gives Sliced, whatever visible type
    // it had earlier.
    centerType = value ? AdvancedType::Sliced : AdvancedType::Invisible;
    MarkAsChanged();
}

Ref<UISpriteRecord> UISprite::GetAtlasSprite()
{
    // A cached record counts only while mSpriteSet is true. OnUpdate sets the flag but clears the
    // record, and that combination also falls through to a new lookup.
    if (!mSpriteSet)
        mSprite = nullptr;
    else if (mSprite != nullptr)
        return mSprite;
    if (!Exists(mAtlas))
        return mSprite;
    if (!IsEmpty(mSpriteName))
    {
        Ref<UISpriteRecord> sp = mAtlas->GetSprite(mSpriteName);
        // A name the atlas lacks gives null, not the first sprite, and the name is kept so that a
        // later call can try again.
        if (sp == nullptr)
            return nullptr;
        SetAtlasSprite(sp);
    }
    if (mSprite == nullptr)
    {
        // Reached without a name: the first sprite is taken and its name stored, so this getter
        // can change the widget and raise changed.
        Ref<UIAtlas::SpriteList> list = mAtlas->get_spriteList();
        if (list != nullptr && list->Count() > 0)
        {
            SetAtlasSprite((*list)[0]);
            mSpriteName = mSprite == nullptr ? nullptr : mSprite->name;
        }
    }
    return mSprite;
}

void UISprite::SetAtlasSprite(Ref<UISpriteRecord> sp)
{
    changed = true;
    mSpriteSet = true;
    if (sp != nullptr)
    {
        mSprite = sp;
        mSpriteName = sp->name;
    }
    else
    {
        // Given null, the name of the record being dropped is kept, so it must be read before
        // mSprite is cleared.
        mSpriteName = mSprite != nullptr ? mSprite->name : Scripting::NewString("");
        mSprite = nullptr;
    }
}

// ---- Sizes ----

UIWidget::Vector4 UISprite::get_border()
{
    const Ref<UISpriteRecord> sp = GetAtlasSprite();
    if (sp == nullptr)
        return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    // The order is left, bottom, right, top in x, y, z, w, so x + z is the horizontal and y + w
    // the vertical total. Values are atlas pixels, and callers apply the pixel size.
    return Vector4(float(sp->borderLeft), float(sp->borderBottom), float(sp->borderRight), float(sp->borderTop));
}

float UISprite::get_pixelSize()
{
    return Exists(mAtlas) ? mAtlas->get_pixelSize() : 1.0f;
}

bool UISprite::get_premultipliedAlpha()
{
    return Exists(mAtlas) && mAtlas->get_premultipliedAlpha();
}

std::int32_t UISprite::MinWithPadding(std::int32_t base, float border, std::int32_t padding)
{
    // A border of 20.4 with padding 3 rounds to 20, sums to 23 and is raised to 24; the base
    // minimum wins when it is larger.
    return Mathf::Max(base, RaiseToEven(Mathf::RoundToInt(border) + padding));
}

std::int32_t UISprite::get_minWidth()
{
    const Type t = get_type();
    if (t != Type::Sliced && t != Type::Advanced)
        return UISpriteBase::get_minWidth();
    const Vector4 b = Vector4::op_Multiply(get_border(), get_pixelSize());
    const Ref<UISpriteRecord> sp = GetAtlasSprite();
    const std::int32_t padding = sp == nullptr ? 0 : sp->paddingLeft + sp->paddingRight;
    return MinWithPadding(UISpriteBase::get_minWidth(), b.x + b.z, padding);
}

std::int32_t UISprite::get_minHeight()
{
    const Type t = get_type();
    if (t != Type::Sliced && t != Type::Advanced)
        return UISpriteBase::get_minHeight();
    const Vector4 b = Vector4::op_Multiply(get_border(), get_pixelSize());
    const Ref<UISpriteRecord> sp = GetAtlasSprite();
    const std::int32_t padding = sp == nullptr ? 0 : sp->paddingTop + sp->paddingBottom;
    return MinWithPadding(UISpriteBase::get_minHeight(), b.y + b.w, padding);
}

UIWidget::Vector4 UISprite::get_drawingDimensions()
{
    const Vector2 offset = get_pivotOffset();
    // The pivot is the local origin: at offset 0.5 a width of 100 runs from -50 to 50.
    float x0 = -offset.x * float(mWidth);
    float y0 = -offset.y * float(mHeight);
    float x1 = x0 + float(mWidth);
    float y1 = y0 + float(mHeight);

    const Ref<UISpriteRecord> sp = GetAtlasSprite();
    const Type t = get_type();
    if (sp != nullptr && t != Type::Tiled)
    {
        InsetByPaddings(sp->paddingLeft + sp->paddingRight + sp->width, sp->paddingBottom + sp->paddingTop + sp->height,
                        sp->paddingLeft, sp->paddingBottom, sp->paddingRight, sp->paddingTop, x0, y0, x1, y1);
    }

    const Vector4 b = Exists(mAtlas) ? Vector4::op_Multiply(get_border(), get_pixelSize()) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    const float bw = b.x + b.z;
    const float bh = b.y + b.w;
    const Vector4 d = mDrawRegion;
    // Each edge moves only as far as leaves room for both borders. With x from -50 to 50 and
    // borders totalling 20, a region of 0.5 to 0.5 gives -10 to 10, so the quad never gets
    // narrower than its borders. A region of 0 to 1 gives the full rectangle.
    return Vector4(Mathf::Lerp(x0, x1 - bw, d.x), Mathf::Lerp(y0, y1 - bh, d.y), Mathf::Lerp(x0 + bw, x1, d.z),
                   Mathf::Lerp(y0 + bh, y1, d.w));
}

void UISprite::MakePixelPerfect()
{
    if (!get_isValid())
        return;
    UIWidget::MakePixelPerfect();
    const Type t = get_type();
    if (t == Type::Tiled)
        return;
    const Ref<UISpriteRecord> sp = GetAtlasSprite();
    if (sp == nullptr || !Exists(get_mainTexture()))
        return;
    // Sliced and similar types with a border are meant to stretch, so they keep their size; the
    // rest snap to the sprite's size with its paddings.
    if (t != Type::Simple && t != Type::Filled && sp->get_hasBorder())
        return;
    const float ps = get_pixelSize();
    const std::int32_t w = RaiseToEven(Mathf::RoundToInt(ps * float(sp->width + sp->paddingLeft + sp->paddingRight)));
    const std::int32_t h = RaiseToEven(Mathf::RoundToInt(ps * float(sp->height + sp->paddingTop + sp->paddingBottom)));
    set_width(w);
    set_height(h);
}

// ---- Hooks ----

void UISprite::OnInit()
{
    // Carries a stored false over into centerType, then resets the flag so that a later OnInit
    // does not override a newer choice.
    if (!mFillCenter)
    {
        mFillCenter = true;
        centerType = AdvancedType::Invisible;
    }
    UISpriteBase::OnInit();
}

void UISprite::OnUpdate()
{
    UISpriteBase::OnUpdate();
    if (changed || !mSpriteSet)
    {
        // Setting the flag stops this branch from repeating each frame for that reason alone,
        // while the cleared record makes the next fill or lookup fetch a fresh one.
        mSpriteSet = true;
        mSprite = nullptr;
        changed = true;
    }
}

void UISprite::OnFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    const Ref<Texture> tex = get_mainTexture();
    if (!Exists(tex))
        return;
    if (mSprite == nullptr)
    {
        if (!Exists(mAtlas))
            return;
        // Looks the record up directly, because SetAtlasSprite would raise changed in the middle
        // of a fill.
        mSprite = mAtlas->GetSprite(mSpriteName);
    }
    const Ref<UISpriteRecord> sp = mSprite;
    if (sp == nullptr)
        return;
    const Rect outer(float(sp->x), float(sp->y), float(sp->width), float(sp->height));
    // The inner rectangle is the outer one less its borders: x 10 and width 40 with borders 6 and
    // 4 give x 16 and width 30. Atlas y starts from the top edge, hence borderTop.
    const Rect inner(float(sp->x + sp->borderLeft), float(sp->y + sp->borderTop),
                     float(sp->width - sp->borderLeft - sp->borderRight),
                     float(sp->height - sp->borderBottom - sp->borderTop));
    const std::int32_t w = tex->get_width();
    const std::int32_t h = tex->get_height();
    // Taken before Fill appends, so the callback can find where this sprite's vertices begin in
    // the shared buffers.
    const std::int32_t offset = verts->size;
    Fill(verts, uvs, cols, LoomMath::PixelsToTexCoords(outer, w, h), LoomMath::PixelsToTexCoords(inner, w, h));
    if (onPostFill != nullptr)
        onPostFill->Invoke(Ref<UIWidget>(this), offset, verts, uvs, cols);
}
