#include "App/UIToolkit/Widgets/UIPanel.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // The engine's liveness rule (set, with a native object), read here
    // rather than called: a rebuild asks it of every widget's material.
    bool Exists(const Ref<Object>& object)
    {
        return object != nullptr && object->GetNativePointer() != 0;
    }

    constexpr float kMoveThreshold = 0.001f;
    // How long culling pauses after the clip region moved, in unscaled
    // seconds, for panels that do not cull while dragged.
    constexpr float kCullPause = 0.15f;
    constexpr std::int32_t kFirstRenderQueue = 3000;

    bool Clips(std::int32_t clipping)
    {
        return clipping != std::int32_t(UIDrawCall::Clipping::None) &&
               clipping != std::int32_t(UIDrawCall::Clipping::ConstrainOnly);
    }

    // Object equality that treats two missing objects as equal. A wrapper
    // always equals itself, alive or destroyed, so the common case of one
    // material shared by a run of widgets needs no liveness check.
    bool Same(const Ref<Object>& a, const Ref<Object>& b)
    {
        return a == b || Object::op_Equality(a, b);
    }
}

void UIPanel::Construct()
{
    UIAnchoredRect::Construct();
    cullWhileDragging = true;
    softBorderPadding = true;
    startingRenderQueue = kFirstRenderQueue;
    widgets = FastList<Ref<UIWidget>>::New();
    drawCalls = FastList<Ref<UIDrawCall>>::New();
    worldToLocal = Matrix4x4::get_identity();
    drawCallClipRange = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    mAlpha = 1.0f;
    mClipRange = Vector4(0.0f, 0.0f, 300.0f, 200.0f);
    mClipSoftness = Vector2(4.0f, 4.0f);
    mMatrixFrame = -1;
    mLayer = -1;
}

void UIPanel::ResetStatics()
{
    mList = nullptr;
    mUpdateFrame = -1;
    mCorners = nullptr;
}

Ref<FastList<Ref<UIPanel>>> UIPanel::get_list()
{
    if (mList == nullptr)
        mList = FastList<Ref<UIPanel>>::New();
    return mList;
}

UIAnchoredRect::Corners UIPanel::CornerBuffer()
{
    if (mCorners == nullptr)
        mCorners = Corners::New(4);
    return mCorners;
}

std::int32_t UIPanel::get_nextUnusedDepth()
{
    const Ref<FastList<Ref<UIPanel>>> panels = get_list();
    if (panels->size == 0)
        return 0;
    std::int32_t highest = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t i = 0; i < panels->size; ++i)
        highest = std::max(highest, panels->buffer[i]->mDepth);
    return highest + 1;
}

std::int32_t UIPanel::CompareFunc(Ref<UIPanel> a, Ref<UIPanel> b)
{
    if (a == b || !Exists(a) || !Exists(b))
        return 0;
    if (a->mDepth < b->mDepth)
        return -1;
    if (a->mDepth > b->mDepth)
        return 1;
    return a->GetInstanceID() < b->GetInstanceID() ? -1 : 1;
}

// ---- Properties ----

bool UIPanel::get_canBeAnchored()
{
    return mClipping != std::int32_t(UIDrawCall::Clipping::None);
}

void UIPanel::set_alpha(float value)
{
    if (!LoomMath::AcceptFinite("UIPanel.alpha", {value}))
        return;
    const float val = Mathf::Clamp01(value);
    if (mAlpha == val)
        return;
    mAlphaFrameID = -1;
    mResized = true;
    mAlpha = val;
    SetDirty();
}

void UIPanel::set_depth(std::int32_t value)
{
    if (mDepth == value)
        return;
    mDepth = value;
    get_list()->Sort(&UIPanel::CompareFunc);
}

void UIPanel::set_sortingOrder(std::int32_t value)
{
    if (mSortingOrder == value)
        return;
    mSortingOrder = value;
    UpdateDrawCalls();
}

bool UIPanel::get_usedForUI()
{
    if (!anchorsCached)
        ResetAnchors();
    return Exists(mCam) && mCam->get_orthographic();
}

UIAnchoredRect::Vector3 UIPanel::get_drawCallOffset()
{
    if (!mHalfPixelOffset || !Exists(get_anchorCamera()) || !mCam->get_orthographic())
        return Vector3(0.0f, 0.0f, 0.0f);
    const float h = GetWindowSize().y;
    const Ref<UIRoot> r = get_root();
    const float p = Exists(r) ? r->get_pixelSizeAdjustment() : 1.0f;
    const float m = p / h / mCam->get_orthographicSize();
    return Vector3(-m, m, 0.0f);
}

void UIPanel::set_clipping(std::int32_t value)
{
    if (mClipping == value)
        return;
    mResized = true;
    mClipping = value;
    mMatrixFrame = -1;
}

std::int32_t UIPanel::get_clipCount()
{
    std::int32_t count = 0;
    for (Ref<UIPanel> p = this; p != nullptr; p = p->mParentPanel)
    {
        if (p->get_hasClipping())
            ++count;
    }
    return count;
}

bool UIPanel::get_hasClipping()
{
    return mClipping == std::int32_t(UIDrawCall::Clipping::SoftClip) ||
           mClipping == std::int32_t(UIDrawCall::Clipping::TextureMask);
}

void UIPanel::set_clipOffset(Vector2 value)
{
    if (!LoomMath::AcceptFinite("UIPanel.clipOffset", {value.x, value.y}))
        return;
    if (std::fabs(mClipOffset.x - value.x) <= kMoveThreshold && std::fabs(mClipOffset.y - value.y) <= kMoveThreshold)
        return;
    mClipOffset = value;
    InvalidateClipping();
    if (onClipMove != nullptr)
        onClipMove->Invoke(this);
}

void UIPanel::set_clipTexture(Ref<Texture2D> value)
{
    if (mClipTexture != value)
        mClipTexture = value;
}

void UIPanel::set_baseClipRegion(Vector4 value)
{
    if (!LoomMath::AcceptFinite("UIPanel.baseClipRegion", {value.x, value.y, value.z, value.w}))
        return;
    if (std::fabs(mClipRange.x - value.x) <= kMoveThreshold && std::fabs(mClipRange.y - value.y) <= kMoveThreshold &&
        std::fabs(mClipRange.z - value.z) <= kMoveThreshold && std::fabs(mClipRange.w - value.w) <= kMoveThreshold)
        return;
    mResized = true;
    mCullTime = mCullTime == 0.0f ? 0.001f : UnscaledClock::get_time() + kCullPause;
    mClipRange = value;
    mMatrixFrame = -1;
    if (sScrollBars != nullptr)
        sScrollBars(get_cachedGameObject(), true);
    if (onClipMove != nullptr)
        onClipMove->Invoke(this);
}

UIPanel::Vector4 UIPanel::get_finalClipRegion()
{
    const Vector2 size = GetViewSize();
    if (mClipping != std::int32_t(UIDrawCall::Clipping::None))
        return Vector4(mClipRange.x + mClipOffset.x, mClipRange.y + mClipOffset.y, size.x, size.y);
    return Vector4(0.0f, 0.0f, size.x, size.y);
}

void UIPanel::set_clipSoftness(Vector2 value)
{
    if (!LoomMath::AcceptFinite("UIPanel.clipSoftness", {value.x, value.y}))
        return;
    if (!(mClipSoftness == value))
        mClipSoftness = value;
}

UIPanel::Vector2 UIPanel::GetViewSize()
{
    if (mClipping != std::int32_t(UIDrawCall::Clipping::None))
        return Vector2(mClipRange.z, mClipRange.w);
    return LoomTools::get_screenPixelSize();
}

UIPanel::Vector2 UIPanel::GetWindowSize()
{
    const Ref<UIRoot> r = get_root();
    Vector2 size = LoomTools::get_screenPixelSize();
    if (Exists(r))
    {
        const float adjustment = r->GetPixelSizeAdjustment(Mathf::RoundToInt(size.y));
        size = Vector2(size.x * adjustment, size.y * adjustment);
    }
    return size;
}

// ---- Corners and sides ----

UIAnchoredRect::Corners UIPanel::get_localCorners()
{
    if (mClipping == std::int32_t(UIDrawCall::Clipping::None))
    {
        const Corners corners = get_worldCorners();
        const Ref<Transform> t = get_cachedTransform();
        for (std::int32_t i = 0; i < 4; ++i)
            corners[i] = t->InverseTransformPoint(corners[i]);
        return corners;
    }
    const float x0 = mClipOffset.x + mClipRange.x - 0.5f * mClipRange.z;
    const float y0 = mClipOffset.y + mClipRange.y - 0.5f * mClipRange.w;
    const float x1 = x0 + mClipRange.z;
    const float y1 = y0 + mClipRange.w;
    const Corners corners = CornerBuffer();
    corners[0] = Vector3(x0, y0, 0.0f);
    corners[1] = Vector3(x0, y1, 0.0f);
    corners[2] = Vector3(x1, y1, 0.0f);
    corners[3] = Vector3(x1, y0, 0.0f);
    return corners;
}

UIAnchoredRect::Corners UIPanel::get_worldCorners()
{
    if (mClipping != std::int32_t(UIDrawCall::Clipping::None))
    {
        const Corners corners = get_localCorners();
        const Ref<Transform> t = get_cachedTransform();
        for (std::int32_t i = 0; i < 4; ++i)
            corners[i] = t->TransformPoint(corners[i]);
        return corners;
    }
    if (Exists(get_anchorCamera()))
    {
        const Corners frustum = LoomTools::GetFrustumCorners(mCam, get_cameraRayDistance());
        const Corners corners = CornerBuffer();
        for (std::int32_t i = 0; i < 4; ++i)
            corners[i] = frustum[i];
        return corners;
    }
    const Vector2 size = GetViewSize();
    const float x0 = -0.5f * size.x;
    const float y0 = -0.5f * size.y;
    const float x1 = x0 + size.x;
    const float y1 = y0 + size.y;
    const Corners corners = CornerBuffer();
    corners[0] = Vector3(x0, y0, 0.0f);
    corners[1] = Vector3(x0, y1, 0.0f);
    corners[2] = Vector3(x1, y1, 0.0f);
    corners[3] = Vector3(x1, y0, 0.0f);
    if (anchorOffset)
    {
        const Vector3 pos = get_cachedTransform()->get_position();
        for (std::int32_t i = 0; i < 4; ++i)
            corners[i] = corners[i] + pos;
    }
    return corners;
}

UIAnchoredRect::Corners UIPanel::GetSides(Ref<Transform> relativeTo)
{
    if (mClipping != std::int32_t(UIDrawCall::Clipping::None))
    {
        const float x0 = mClipOffset.x + mClipRange.x - 0.5f * mClipRange.z;
        const float y0 = mClipOffset.y + mClipRange.y - 0.5f * mClipRange.w;
        const float x1 = x0 + mClipRange.z;
        const float y1 = y0 + mClipRange.w;
        const float cx = (x0 + x1) * 0.5f;
        const float cy = (y0 + y1) * 0.5f;
        const Ref<Transform> t = get_cachedTransform();
        if (mSides == nullptr)
            mSides = Corners::New(4);
        mSides[0] = t->TransformPoint(x0, cy, 0.0f);
        mSides[1] = t->TransformPoint(cx, y1, 0.0f);
        mSides[2] = t->TransformPoint(x1, cy, 0.0f);
        mSides[3] = t->TransformPoint(cx, y0, 0.0f);
        if (Exists(relativeTo))
        {
            for (std::int32_t i = 0; i < 4; ++i)
                mSides[i] = relativeTo->InverseTransformPoint(mSides[i]);
        }
        return mSides;
    }
    if (Exists(get_anchorCamera()) && anchorOffset)
    {
        const Corners sides = LoomTools::GetSides(mCam, get_cameraRayDistance());
        const Vector3 pos = get_cachedTransform()->get_position();
        for (std::int32_t i = 0; i < 4; ++i)
        {
            sides[i] = sides[i] + pos;
            if (Exists(relativeTo))
                sides[i] = relativeTo->InverseTransformPoint(sides[i]);
        }
        return sides;
    }
    return UIAnchoredRect::GetSides(relativeTo);
}

// ---- Alpha, anchoring and rectangles ----

float UIPanel::CalculateFinalAlpha(std::int32_t frame)
{
    if (mAlphaFrameID != frame)
    {
        mAlphaFrameID = frame;
        const Ref<UIAnchoredRect> above = get_parent();
        finalAlpha = Exists(above) ? above->CalculateFinalAlpha(frame) * mAlpha : mAlpha;
    }
    return finalAlpha;
}

void UIPanel::Invalidate(bool includeChildren)
{
    mAlphaFrameID = -1;
    UIAnchoredRect::Invalidate(includeChildren);
}

void UIPanel::OnAnchor()
{
    if (mClipping == std::int32_t(UIDrawCall::Clipping::None))
        return;
    const Ref<Transform> trans = get_cachedTransform();
    const Ref<Transform> parent = trans->get_parent();
    const Vector2 size = GetViewSize();
    const Vector3 pos = trans->get_localPosition();
    float lt, bt, rt, tt;

    const bool oneTarget = Same(leftAnchor->target, bottomAnchor->target) &&
                           Same(leftAnchor->target, rightAnchor->target) &&
                           Same(leftAnchor->target, topAnchor->target);
    if (oneTarget)
    {
        const Corners sides = leftAnchor->GetSides(parent);
        if (sides != nullptr)
        {
            lt = LoomMath::Lerp(sides[0].x, sides[2].x, leftAnchor->relative) + float(leftAnchor->absolute);
            rt = LoomMath::Lerp(sides[0].x, sides[2].x, rightAnchor->relative) + float(rightAnchor->absolute);
            bt = LoomMath::Lerp(sides[3].y, sides[1].y, bottomAnchor->relative) + float(bottomAnchor->absolute);
            tt = LoomMath::Lerp(sides[3].y, sides[1].y, topAnchor->relative) + float(topAnchor->absolute);
        }
        else
        {
            const Vector3 lp = GetLocalPos(leftAnchor, parent);
            lt = lp.x + float(leftAnchor->absolute);
            bt = lp.y + float(bottomAnchor->absolute);
            rt = lp.x + float(rightAnchor->absolute);
            tt = lp.y + float(topAnchor->absolute);
        }
    }
    else
    {
        auto along = [&](const Ref<Edge>& edge, bool horizontal) {
            const Corners sides = edge->GetSides(parent);
            float value;
            if (sides != nullptr)
                value = horizontal ? LoomMath::Lerp(sides[0].x, sides[2].x, edge->relative)
                                   : LoomMath::Lerp(sides[3].y, sides[1].y, edge->relative);
            else
            {
                const Vector3 lp = GetLocalPos(edge, parent);
                value = horizontal ? lp.x : lp.y;
            }
            return value + float(edge->absolute);
        };
        lt = Exists(leftAnchor->target) ? along(leftAnchor, true) : mClipRange.x - 0.5f * size.x;
        rt = Exists(rightAnchor->target) ? along(rightAnchor, true) : mClipRange.x + 0.5f * size.x;
        bt = Exists(bottomAnchor->target) ? along(bottomAnchor, false) : mClipRange.y - 0.5f * size.y;
        tt = Exists(topAnchor->target) ? along(topAnchor, false) : mClipRange.y + 0.5f * size.y;
    }

    lt -= pos.x + mClipOffset.x;
    rt -= pos.x + mClipOffset.x;
    bt -= pos.y + mClipOffset.y;
    tt -= pos.y + mClipOffset.y;
    const float newX = Mathf::Lerp(lt, rt, 0.5f);
    const float newY = Mathf::Lerp(bt, tt, 0.5f);
    const float newW = std::max(rt - lt, std::max(2.0f, mClipSoftness.x));
    const float newH = std::max(tt - bt, std::max(2.0f, mClipSoftness.y));
    set_baseClipRegion(Vector4(newX, newY, newW, newH));
}

void UIPanel::SetRect(float x, float y, float width, float height)
{
    if (!LoomMath::AcceptFinite("UIPanel.SetRect", {x, y, width, height}))
        return;
    std::int32_t w = std::int32_t(std::floor(width + 0.5f)) & ~1;
    std::int32_t h = std::int32_t(std::floor(height + 0.5f)) & ~1;
    w = std::max(w, 2);
    h = std::max(h, 2);
    set_baseClipRegion(Vector4(std::floor(x + 0.5f), std::floor(y + 0.5f), float(w), float(h)));
    if (get_isAnchored())
        SetAnchoredEdges(get_cachedTransform()->get_parent(), x, y, width, height);
}

// ---- Visibility ----

void UIPanel::UpdateTransformMatrix()
{
    const std::int32_t frame = Time::get_frameCount();
    if (mMatrixFrame == frame)
        return;
    mMatrixFrame = frame;
    worldToLocal = get_cachedTransform()->get_worldToLocalMatrix();
    const Vector2 size = GetViewSize();
    const Vector2 half(size.x * 0.5f, size.y * 0.5f);
    const float cx = mClipRange.x + mClipOffset.x;
    const float cy = mClipRange.y + mClipOffset.y;
    mMin = Vector2(cx - half.x, cy - half.y);
    mMax = Vector2(cx + half.x, cy + half.y);
}

bool UIPanel::IsVisible(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    UpdateTransformMatrix();
    a = worldToLocal.MultiplyPoint3x4(a);
    b = worldToLocal.MultiplyPoint3x4(b);
    c = worldToLocal.MultiplyPoint3x4(c);
    d = worldToLocal.MultiplyPoint3x4(d);
    const float minX = std::min({a.x, b.x, c.x, d.x});
    const float maxX = std::max({a.x, b.x, c.x, d.x});
    const float minY = std::min({a.y, b.y, c.y, d.y});
    const float maxY = std::max({a.y, b.y, c.y, d.y});
    return !(maxX < mMin.x || maxY < mMin.y || minX > mMax.x || minY > mMax.y);
}

bool UIPanel::IsVisible(Vector3 worldPos)
{
    if (mAlpha < 0.001f)
        return false;
    if (!Clips(mClipping))
        return true;
    UpdateTransformMatrix();
    const Vector3 pos = worldToLocal.MultiplyPoint3x4(worldPos);
    return pos.x >= mMin.x && pos.x <= mMax.x && pos.y >= mMin.y && pos.y <= mMax.y;
}

bool UIPanel::IsVisible(Ref<UIWidget> w)
{
    Corners corners;
    for (Ref<UIPanel> p = this; p != nullptr; p = p->mParentPanel)
    {
        if (!Clips(p->mClipping) && !w->hideIfOffScreen)
            continue;
        if (corners == nullptr)
            corners = w->get_worldCorners();
        if (!p->IsVisible(corners[0], corners[1], corners[2], corners[3]))
            return false;
    }
    return true;
}

bool UIPanel::Affects(Ref<UIWidget> w)
{
    if (!Exists(w) || !Exists(w->panel))
        return false;
    for (Ref<UIPanel> p = this; p != nullptr; p = p->mParentPanel)
    {
        if (p == w->panel)
            return true;
        if (!p->get_hasCumulativeClipping())
            return false;
    }
    return false;
}

void UIPanel::SetDirty()
{
    for (std::int32_t i = 0; i < drawCalls->size; ++i)
        drawCalls->buffer[i]->isDirty = true;
    Invalidate(true);
}

void UIPanel::InvalidateClipping()
{
    mResized = true;
    mMatrixFrame = -1;
    mCullTime = mCullTime == 0.0f ? 0.001f : UnscaledClock::get_time() + kCullPause;
    const Ref<FastList<Ref<UIPanel>>> panels = get_list();
    for (std::int32_t i = 0; i < panels->size; ++i)
    {
        const Ref<UIPanel> p = panels->buffer[i];
        if (p.Get() != this && p->mParentPanel.Get() == this)
            p->InvalidateClipping();
    }
}

UIAnchoredRect::Vector3 UIPanel::CalculateConstrainOffset(Vector2 min, Vector2 max)
{
    const Vector4 cr = get_finalClipRegion();
    const float offsetX = cr.z * 0.5f;
    const float offsetY = cr.w * 0.5f;
    Vector2 minRect(min.x, min.y);
    Vector2 maxRect(max.x, max.y);
    Vector2 minArea(cr.x - offsetX, cr.y - offsetY);
    Vector2 maxArea(cr.x + offsetX, cr.y + offsetY);
    if (softBorderPadding && mClipping == std::int32_t(UIDrawCall::Clipping::SoftClip))
    {
        minArea.x += mClipSoftness.x;
        minArea.y += mClipSoftness.y;
        maxArea.x -= mClipSoftness.x;
        maxArea.y -= mClipSoftness.y;
    }
    const Vector2 offset = LoomMath::ConstrainRect(minRect, maxRect, minArea, maxArea);
    return Vector3(offset.x, offset.y, 0.0f);
}

bool UIPanel::ConstrainTargetToBounds(Ref<Transform> target, Bounds& targetBounds, bool immediate)
{
    float ps = 1.0f;
    if (mClipping == std::int32_t(UIDrawCall::Clipping::None))
    {
        const Ref<UIRoot> r = get_root();
        if (Exists(r))
            ps = r->get_pixelSizeAdjustment();
    }
    Vector3 min = targetBounds.center - targetBounds.extents;
    Vector3 max = targetBounds.center + targetBounds.extents;
    if (ps != 1.0f)
    {
        min = Vector3(min.x / ps, min.y / ps, min.z / ps);
        max = Vector3(max.x / ps, max.y / ps, max.z / ps);
    }
    Vector3 offset = CalculateConstrainOffset(Vector2(min.x, min.y), Vector2(max.x, max.y));
    offset = Vector3(offset.x * ps, offset.y * ps, offset.z * ps);
    if (Vector3::SqrMagnitude(offset) <= 0.0f)
        return false;
    const Ref<GameObject> go = target->get_gameObject();
    const Vector3 destination = target->get_localPosition() + offset;
    if (immediate || sBeginSpring == nullptr)
    {
        // Without springs installed there is nothing to animate with: the
        // target goes straight to where the spring would have taken it.
        target->set_localPosition(destination);
        targetBounds.center = targetBounds.center + offset;
        if (sStopSpring != nullptr)
            sStopSpring(go);
    }
    else
        sBeginSpring(go, destination, 13.0f, false);
    return true;
}

bool UIPanel::ConstrainTargetToBounds(Ref<Transform> target, bool immediate)
{
    const OrvanEngine::Bounds b = LoomMath::RelativeWidgetBounds(get_cachedTransform(), target);
    Bounds bounds{b.get_center(), b.get_extents()};
    return ConstrainTargetToBounds(target, bounds, immediate);
}

// ---- Lookup ----

Ref<UIPanel> UIPanel::Find(Ref<Transform> trans)
{
    return Find(trans, false, -1);
}

Ref<UIPanel> UIPanel::Find(Ref<Transform> trans, bool createIfMissing)
{
    return Find(trans, createIfMissing, -1);
}

Ref<UIPanel> UIPanel::Find(Ref<Transform> trans, bool createIfMissing, std::int32_t layer)
{
    const Ref<UIPanel> found = LoomTools::FindInParents<UIPanel>(trans);
    if (Exists(found))
        return found;
    return createIfMissing ? LoomTools::CreateUIHierarchy(trans, false, layer) : nullptr;
}

void UIPanel::FindParent()
{
    const Ref<Transform> above = get_cachedTransform()->get_parent();
    mParentPanel = Exists(above) ? LoomTools::FindInParents<UIPanel>(above->get_gameObject()) : nullptr;
}

// ---- Engine messages ----

void UIPanel::Awake()
{
    mGo = get_gameObject();
    mTrans = get_transform();
    // The half-pixel correction only applies to graphics devices this app
    // never runs on.
    mHalfPixelOffset = false;
}

void UIPanel::OnEnable()
{
    mRebuild = true;
    mAlphaFrameID = -1;
    mMatrixFrame = -1;
    OnStart();
    UIAnchoredRect::OnEnable();
    mMatrixFrame = -1;
}

void UIPanel::OnStart()
{
    mLayer = get_cachedGameObject()->get_layer();
}

void UIPanel::OnInit()
{
    const Ref<FastList<Ref<UIPanel>>> panels = get_list();
    if (panels->Contains(this))
        return;
    UIAnchoredRect::OnInit();
    FindParent();
    if (!Exists(get_gameObject()->GetComponent<Rigidbody>()) && mParentPanel == nullptr)
    {
        const Ref<Camera> cam = get_anchorCamera();
        const Ref<UICamera> events = Exists(cam) ? cam->get_gameObject()->GetComponent<UICamera>() : nullptr;
        if (Exists(events) &&
            (events->hitTestMode == UICamera::HitTestMode::World3D || events->hitTestMode == UICamera::HitTestMode::UI3D))
        {
            // 3D hit tests need a body to report hits against.
            const Ref<Rigidbody> body = get_gameObject()->AddComponent<Rigidbody>();
            body->set_isKinematic(true);
            body->set_useGravity(false);
        }
    }
    mRebuild = true;
    mAlphaFrameID = -1;
    mMatrixFrame = -1;
    panels->Add(this);
    panels->Sort(&UIPanel::CompareFunc);
}

void UIPanel::OnDisable()
{
    for (std::int32_t i = 0; i < drawCalls->size; ++i)
    {
        const Ref<UIDrawCall> dc = drawCalls->buffer[i];
        if (Exists(dc))
            UIDrawCall::Destroy(dc);
    }
    drawCalls->Clear();
    const Ref<FastList<Ref<UIPanel>>> panels = get_list();
    panels->Remove(this);
    mAlphaFrameID = -1;
    mMatrixFrame = -1;
    if (panels->size == 0)
    {
        UIDrawCall::ReleaseAll();
        mUpdateFrame = -1;
    }
    UIAnchoredRect::OnDisable();
}

void UIPanel::ParentHasChanged()
{
    UIAnchoredRect::ParentHasChanged();
    FindParent();
}

// ---- Batching ----

void UIPanel::AddWidget(Ref<UIWidget> w)
{
    mUpdateScroll = true;
    if (widgets->size == 0)
        widgets->Add(w);
    else if (UIWidget::PanelCompareFunc(w, widgets->buffer[0]) == -1)
        widgets->Insert(0, w);
    else
    {
        for (std::int32_t i = widgets->size; i > 0;)
        {
            if (UIWidget::PanelCompareFunc(w, widgets->buffer[--i]) == -1)
                continue;
            widgets->Insert(i + 1, w);
            break;
        }
    }
    FindDrawCall(w);
}

void UIPanel::RemoveWidget(Ref<UIWidget> w)
{
    if (!widgets->Remove(w) || !Exists(w->drawCall))
        return;
    const std::int32_t depth = w->get_depth();
    if (depth == w->drawCall->depthStart || depth == w->drawCall->depthEnd)
        mRebuild = true;
    w->drawCall->isDirty = true;
    w->drawCall = nullptr;
}

void UIPanel::SortWidgets()
{
    widgets->Sort(&UIWidget::PanelCompareFunc);
}

Ref<UIDrawCall> UIPanel::FindDrawCall(Ref<UIWidget> w)
{
    const Ref<Material> mat = w->get_material();
    const Ref<Texture> tex = w->get_mainTexture();
    const std::int32_t depth = w->get_depth();
    for (std::int32_t i = 0; i < drawCalls->size; ++i)
    {
        const Ref<UIDrawCall> dc = drawCalls->buffer[i];
        const std::int32_t lower =
            i == 0 ? std::numeric_limits<std::int32_t>::min() : drawCalls->buffer[i - 1]->depthEnd + 1;
        const std::int32_t upper = i + 1 == drawCalls->size ? std::numeric_limits<std::int32_t>::max()
                                                            : drawCalls->buffer[i + 1]->depthStart - 1;
        if (lower > depth || upper < depth)
            continue;
        if (Same(dc->get_baseMaterial(), mat) && Same(dc->get_mainTexture(), tex))
        {
            if (!w->get_isVisible())
                return nullptr;
            w->drawCall = dc;
            if (w->get_hasVertices())
                dc->isDirty = true;
            return dc;
        }
        mRebuild = true;
        return nullptr;
    }
    mRebuild = true;
    return nullptr;
}

void UIPanel::CloseDrawCall(Ref<UIDrawCall>& dc, std::int32_t& count)
{
    if (dc == nullptr || dc->verts->size == 0)
        return;
    // Building the draw call's material may change materials.
    UIWidget::MaterialLookupScope::Forget();
    drawCalls->Add(dc);
    dc->UpdateGeometry(count);
    dc->onRender = mOnRender;
    mOnRender = nullptr;
    count = 0;
    dc = nullptr;
}

void UIPanel::FillAllDrawCalls()
{
    for (std::int32_t i = 0; i < drawCalls->size; ++i)
        UIDrawCall::Destroy(drawCalls->buffer[i]);
    drawCalls->Clear();

    Ref<Material> mat;
    Ref<Texture> tex;
    Ref<Shader> sdr;
    Ref<UIDrawCall> dc;
    std::int32_t count = 0;
    const UIWidget::MaterialLookupScope lookups;
    for (std::int32_t i = 0; i < widgets->size; ++i)
    {
        const Ref<UIWidget> w = widgets->buffer[i];
        if (!w->get_isVisible() || !w->get_hasVertices() || !w->geometry->HasFiniteVertices())
        {
            w->drawCall = nullptr;
            continue;
        }
        const Ref<Material> mt = w->get_material();
        const Ref<Texture> tx = w->get_mainTexture();
        const Ref<Shader> sd = w->get_shader();
        if (!Same(mat, mt) || !Same(tex, tx) || !Same(sdr, sd))
        {
            CloseDrawCall(dc, count);
            mat = mt;
            tex = tx;
            sdr = sd;
        }
        if (!Exists(mat) && !Exists(tex) && !Exists(sdr))
        {
            // Nothing to draw it with. Its old draw call is gone, so it must
            // not keep pointing there.
            w->drawCall = nullptr;
            continue;
        }
        if (dc == nullptr)
        {
            // Enabling the draw call runs its messages.
            UIWidget::MaterialLookupScope::Forget();
            dc = UIDrawCall::Create(this, mat, tex, sdr);
            dc->depthStart = w->get_depth();
            dc->depthEnd = dc->depthStart;
            dc->panel = this;
        }
        else
        {
            const std::int32_t rd = w->get_depth();
            if (rd < dc->depthStart)
                dc->depthStart = rd;
            if (rd > dc->depthEnd)
                dc->depthEnd = rd;
        }
        w->drawCall = dc;
        ++count;
        if (generateNormals)
            w->WriteToBuffers(dc->verts, dc->uvs, dc->cols, dc->norms, dc->tans);
        else if (!w->geometry->AppendWithRoom(dc->verts.Get(), dc->uvs.Get(), dc->cols.Get()))
            w->WriteToBuffers(dc->verts, dc->uvs, dc->cols, nullptr, nullptr);
        if (w->mOnRender != nullptr)
            mOnRender = mOnRender == nullptr ? w->mOnRender : Scripting::Combine(mOnRender, w->mOnRender);
    }
    CloseDrawCall(dc, count);
}

bool UIPanel::FillDrawCall(Ref<UIDrawCall> dc)
{
    if (!Exists(dc))
        return false;
    dc->isDirty = false;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < widgets->size;)
    {
        const Ref<UIWidget> w = widgets->buffer[i];
        if (!Exists(w))
        {
            widgets->RemoveAt(i);
            continue;
        }
        if (w->drawCall == dc)
        {
            if (w->get_isVisible() && w->get_hasVertices() && w->geometry->HasFiniteVertices())
            {
                ++count;
                if (generateNormals)
                    w->WriteToBuffers(dc->verts, dc->uvs, dc->cols, dc->norms, dc->tans);
                else
                    w->WriteToBuffers(dc->verts, dc->uvs, dc->cols, nullptr, nullptr);
                if (w->mOnRender != nullptr)
                    mOnRender = mOnRender == nullptr ? w->mOnRender : Scripting::Combine(mOnRender, w->mOnRender);
            }
            else
                w->drawCall = nullptr;
        }
        ++i;
    }
    if (dc->verts->size == 0)
        return false;
    dc->UpdateGeometry(count);
    dc->onRender = mOnRender;
    mOnRender = nullptr;
    return true;
}

void UIPanel::UpdateDrawCalls()
{
    const Ref<Transform> trans = get_cachedTransform();
    const bool isUI = get_usedForUI();
    if (mClipping != std::int32_t(UIDrawCall::Clipping::None))
    {
        const Vector4 cr = get_finalClipRegion();
        drawCallClipRange = Vector4(cr.x, cr.y, cr.z * 0.5f, cr.w * 0.5f);
    }
    else
        drawCallClipRange = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    // A zero size would clip everything: it stands for the whole screen.
    if (drawCallClipRange.z == 0.0f)
        drawCallClipRange.z = float(Screen::get_width()) * 0.5f;
    if (drawCallClipRange.w == 0.0f)
        drawCallClipRange.w = float(Screen::get_height()) * 0.5f;
    if (get_halfPixelOffset())
    {
        drawCallClipRange.x -= 0.5f;
        drawCallClipRange.y += 0.5f;
    }

    Vector3 pos;
    if (isUI)
    {
        const Ref<Transform> parent = trans->get_parent();
        pos = trans->get_localPosition();
        if (mClipping != std::int32_t(UIDrawCall::Clipping::None))
        {
            pos.x = float(Mathf::RoundToInt(pos.x));
            pos.y = float(Mathf::RoundToInt(pos.y));
        }
        if (Exists(parent))
            pos = parent->TransformPoint(pos);
        pos = pos + get_drawCallOffset();
    }
    else
        pos = trans->get_position();

    const Quaternion rot = trans->get_rotation();
    const Vector3 scale = trans->get_lossyScale();
    for (std::int32_t i = 0; i < drawCalls->size; ++i)
    {
        const Ref<UIDrawCall> dc = drawCalls->buffer[i];
        const Ref<Transform> t = dc->get_cachedTransform();
        t->set_position(pos);
        t->set_rotation(rot);
        t->set_localScale(scale);
        dc->set_renderQueue(renderQueue == RenderQueue::Explicit ? startingRenderQueue : startingRenderQueue + i);
        dc->alwaysOnScreen = alwaysOnScreen && !Clips(mClipping);
        dc->set_sortingOrder(mSortingOrder);
        dc->clipTexture = mClipTexture;
    }
}

void UIPanel::UpdateLayers()
{
    const std::int32_t layer = get_cachedGameObject()->get_layer();
    if (mLayer == layer)
        return;
    mLayer = layer;
    for (std::int32_t i = 0; i < widgets->size; ++i)
    {
        const Ref<UIWidget> w = widgets->buffer[i];
        if (Exists(w) && Same(w->get_parent(), Ref<UIAnchoredRect>(this)))
            w->get_gameObject()->set_layer(layer);
    }
    ResetAnchors();
    for (std::int32_t i = 0; i < drawCalls->size; ++i)
        drawCalls->buffer[i]->get_gameObject()->set_layer(layer);
}

void UIPanel::UpdateWidgets()
{
    const bool forced = !cullWhileDragging && mCullTime > mUpdateTime;
    if (mForced != forced)
    {
        mForced = forced;
        mResized = true;
    }
    const bool clipped = get_hasCumulativeClipping();
    bool changedAny = false;
    const std::int32_t frame = Time::get_frameCount();
    for (std::int32_t i = 0, count = widgets->size; i < count && i < widgets->size; ++i)
    {
        const Ref<UIWidget> w = widgets->buffer[i];
        if (w->panel.Get() != this || !w->get_enabled())
            continue;
        if (w->UpdateTransform(frame) || mResized)
        {
            const bool byAlpha = forced || w->CalculateCumulativeAlpha(frame) > 0.001f;
            const bool byPanel = forced || ((clipped || w->hideIfOffScreen) ? IsVisible(w) : true);
            w->UpdateVisibility(byAlpha, byPanel);
        }
        if (w->UpdateGeometry(frame))
        {
            changedAny = true;
            if (!mRebuild)
            {
                if (Exists(w->drawCall))
                    w->drawCall->isDirty = true;
                else
                    FindDrawCall(w);
            }
        }
    }
    if (changedAny && onGeometryUpdated != nullptr)
        onGeometryUpdated->Invoke();
    mResized = false;
}

void UIPanel::UpdateSelf()
{
    mUpdateTime = UnscaledClock::get_time();
    UpdateTransformMatrix();
    UpdateLayers();
    UpdateWidgets();
    if (mRebuild)
    {
        mRebuild = false;
        FillAllDrawCalls();
    }
    else
    {
        for (std::int32_t i = 0; i < drawCalls->size;)
        {
            const Ref<UIDrawCall> dc = drawCalls->buffer[i];
            if (dc->isDirty && !FillDrawCall(dc))
            {
                UIDrawCall::Destroy(dc);
                drawCalls->RemoveAt(i);
                continue;
            }
            ++i;
        }
    }
    if (mUpdateScroll)
    {
        mUpdateScroll = false;
        if (sScrollBars != nullptr)
            sScrollBars(get_cachedGameObject(), false);
    }
}

void UIPanel::UpdateAll()
{
    const std::int32_t frame = Time::get_frameCount();
    if (mUpdateFrame == frame)
        return;
    mUpdateFrame = frame;
    const Ref<FastList<Ref<UIPanel>>> panels = get_list();
    for (std::int32_t i = 0, count = panels->size; i < count; ++i)
        panels->buffer[i]->UpdateSelf();

    std::int32_t rq = kFirstRenderQueue;
    for (std::int32_t i = 0; i < panels->size; ++i)
    {
        const Ref<UIPanel> p = panels->buffer[i];
        if (p->renderQueue == RenderQueue::Automatic)
        {
            p->startingRenderQueue = rq;
            p->UpdateDrawCalls();
            rq += p->drawCalls->size;
        }
        else if (p->renderQueue == RenderQueue::StartAt)
        {
            p->UpdateDrawCalls();
            if (p->drawCalls->size != 0)
                rq = std::max(rq, p->startingRenderQueue + p->drawCalls->size);
        }
        else
        {
            p->UpdateDrawCalls();
            if (p->drawCalls->size != 0)
                rq = std::max(rq, p->startingRenderQueue + 1);
        }
    }
}

void UIPanel::Refresh()
{
    mRebuild = true;
    mUpdateFrame = -1;
    const Ref<FastList<Ref<UIPanel>>> panels = get_list();
    if (panels->size > 0 && Exists(panels->buffer[0]))
        panels->buffer[0]->UpdateAll();
}
