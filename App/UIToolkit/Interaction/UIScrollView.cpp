/*
 * Scrolls a panel's content by moving its transform and shifting the panel's clip offset the
 * opposite way, so the window stays in place while the content slides under it. Press, Drag and
 * Scroll gather momentum and wheel motion, and LateUpdate spends them frame by frame, holds the
 * content in bounds and reports when it rests. Press has to come before Drag, as it sets the plane
 * and the last point that Drag measures from. The bars work both ways: UpdateScrollbars writes
 * them and OnScrollBar reads them, with mIgnoreCallbacks keeping the one from setting off the
 * other. UIDragScrollView passes an object's pointer events on to a scroll view, by default one
 * found through its parents.
 */
#include "App/UIToolkit/Interaction/UIScrollView.h"

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UICenterScrollViewOnChild.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Widgets/FastList.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    // The panel's clipping is compared and set as an integer, so the enum values are converted
    // once here.
    constexpr std::int32_t kSoftClip = std::int32_t(UIDrawCall::Clipping::SoftClip);
    constexpr std::int32_t kNoClip = std::int32_t(UIDrawCall::Clipping::None);
    constexpr std::int32_t kConstrainOnly = std::int32_t(UIDrawCall::Clipping::ConstrainOnly);
}

void UIScrollView::Construct()
{
    movement = Movement::Horizontal;
    dragEffect = DragEffect::MomentumAndSpring;
    restrictWithinPanel = true;
    smoothDragStart = true;
    edgeResistance = true;
    scrollWheelFactor = 0.25f;
    momentumAmount = 35.0f;
    showScrollBars = ShowCondition::OnlyIfNeeded;
    customMovement = Vector2(1.0f, 0.0f);
    contentPivot = UIWidget::Pivot::TopLeft;
    // Awake turns this default into Movement::Horizontal, the same as the default movement above,
    // and then clears it.
    legacyScale = Vector3(1.0f, 0.0f, 0.0f);
    mDragID = kNoDrag;
}

Ref<FastList<Ref<UIScrollView>>> UIScrollView::get_list()
{
    if (list == nullptr)
        list = FastList<Ref<UIScrollView>>::New();
    return list;
}

// ---- Properties ----

bool UIScrollView::get_canMoveHorizontally()
{
    return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.x != 0.0f);
}

bool UIScrollView::get_canMoveVertically()
{
    return movement == Movement::Vertical || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.y != 0.0f);
}

void UIScrollView::set_currentMomentum(Vector3 value)
{
    if (!LoomMath::AcceptFinite("UIScrollView.currentMomentum", {value.x, value.y, value.z}))
        return;
    mMomentum = value;
    // LateUpdate returns early while this flag is off, so momentum set without it would move
    // nothing.
    mShouldMove = true;
}

Bounds UIScrollView::get_bounds()
{
    // The bounds are measured in the content's own space, so scrolling does not make them stale.
    // Changed widgets do: code that expects new content clears mCalculatedBounds, and the next
    // call here measures again.
    if (!mCalculatedBounds)
    {
        mCalculatedBounds = true;
        mTrans = get_transform();
        mBounds = LoomMath::RelativeWidgetBounds(mTrans, mTrans);
    }
    return mBounds;
}

bool UIScrollView::get_shouldMoveHorizontally()
{
    float size = get_bounds().get_size().x;
    // Soft edges take room on both sides. Content 390 wide with a softness of 10 counts as 410, so
    // it overflows a panel 400 wide, while an overflow of 0.3 rounds to 0 and counts as fitting.
    if (mPanel->get_clipping() == kSoftClip)
        size += mPanel->get_clipSoftness().x * 2.0f;
    return Mathf::Round(size - mPanel->get_width()) > 0.0f;
}

bool UIScrollView::get_shouldMoveVertically()
{
    float size = get_bounds().get_size().y;
    if (mPanel->get_clipping() == kSoftClip)
        size += mPanel->get_clipSoftness().y * 2.0f;
    return Mathf::Round(size - mPanel->get_height()) > 0.0f;
}

bool UIScrollView::get_shouldMove()
{
    if (!disableDragIfFits)
        return true;
    if (!Object::op_Implicit(mPanel))
        mPanel = GetComponent<UIPanel>();
    const Vector4 clip = mPanel->get_finalClipRegion();
    const Bounds b = get_bounds();
    const float hx = clip.z == 0.0f ? float(Screen::get_width()) : clip.z * 0.5f;
    const float hy = clip.w == 0.0f ? float(Screen::get_height()) : clip.w * 0.5f;
    // This tests the present position, not just the size: with a clip centre of 100 and a half
    // width of 100, content reaching to 300 passes the edge at 200 and may move. Axes the view
    // can't move along don't count.
    if (get_canMoveHorizontally() && (b.get_min().x < clip.x - hx || b.get_max().x > clip.x + hx))
        return true;
    if (get_canMoveVertically() && (b.get_min().y < clip.y - hy || b.get_max().y > clip.y + hy))
        return true;
    return false;
}

// ---- Life cycle ----

void UIScrollView::Awake()
{
    mTrans = get_transform();
    mPanel = GetComponent<UIPanel>();
    // The restriction steps skip a panel without clipping, so such a panel is given ConstrainOnly
    // to make them work.
    if (Object::op_Implicit(mPanel) && mPanel->get_clipping() == kNoClip)
        mPanel->set_clipping(kConstrainOnly);

    // Converts the older scale vector: (1, 0) becomes Horizontal, (0, 1) Vertical, (1, 1)
    // Unrestricted, and a pair such as (1, 0.5) becomes Custom with those factors. Clearing the
    // vector afterwards keeps a later Awake from overriding movement again.
    if (movement != Movement::Custom && Vector3::SqrMagnitude(legacyScale) > 0.001f)
    {
        const Vector3 s = legacyScale;
        if (s.x == 1.0f && s.y == 0.0f)
            movement = Movement::Horizontal;
        else if (s.x == 0.0f && s.y == 1.0f)
            movement = Movement::Vertical;
        else if (s.x == 1.0f && s.y == 1.0f)
            movement = Movement::Unrestricted;
        else
        {
            movement = Movement::Custom;
            customMovement = Vector2(s.x, s.y);
        }
        legacyScale = Vector3(0.0f, 0.0f, 0.0f);
    }
    if (contentPivot == UIWidget::Pivot::TopLeft &&
        (legacyResetPosition.x != 0.0f || legacyResetPosition.y != 0.0f))
    {
        // The old position counts y from the top and a pivot offset counts it from the bottom, so
        // (0, 1) becomes the offset (0, 0).
        contentPivot = LoomMath::PivotFromOffset(Vector2(legacyResetPosition.x, 1.0f - legacyResetPosition.y));
        legacyResetPosition = Vector2(0.0f, 0.0f);
    }
}

void UIScrollView::OnEnable()
{
    get_list()->Add(Ref<UIScrollView>(this));
    // On the first enable mStarted is still false and Start does this instead; later enables do it
    // here.
    if (mStarted && Application::get_isPlaying())
        CheckScrollbars();
}

void UIScrollView::Start()
{
    mStarted = true;
    if (Application::get_isPlaying())
        CheckScrollbars();
}

void UIScrollView::OnDisable()
{
    get_list()->Remove(Ref<UIScrollView>(this));
}

void UIScrollView::CheckScrollbars()
{
    const Ref<UIScrollView> self(this);
    if (Object::op_Implicit(horizontalScrollBar))
    {
        EventDelegate::Add(horizontalScrollBar->onChange,
                           EventDelegate::MakeHandler<&UIScrollView::OnScrollBar>(self));
        // The alpha jumps to its end value here; LateUpdate does the gradual fading from then on.
        horizontalScrollBar->set_alpha(
            showScrollBars == ShowCondition::Always || get_shouldMoveHorizontally() ? 1.0f : 0.0f);
    }
    if (Object::op_Implicit(verticalScrollBar))
    {
        EventDelegate::Add(verticalScrollBar->onChange,
                           EventDelegate::MakeHandler<&UIScrollView::OnScrollBar>(self));
        verticalScrollBar->set_alpha(
            showScrollBars == ShowCondition::Always || get_shouldMoveVertically() ? 1.0f : 0.0f);
    }
}

// ---- Restriction and springs ----

bool UIScrollView::RestrictWithinBounds(bool instant)
{
    return RestrictWithinBounds(instant, true, true);
}

bool UIScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical)
{
    const Bounds b = get_bounds();
    // The offset that would bring the content back inside the clip area. Axes the caller excludes
    // are zeroed, and what remains is ignored up to a squared length of 0.1, about 0.32 units, so
    // tiny errors don't start a correction. The result tells whether one was made or begun.
    Vector3 d = mPanel->CalculateConstrainOffset(Vector2(b.get_min().x, b.get_min().y),
                                                 Vector2(b.get_max().x, b.get_max().y));
    if (!horizontal)
        d.x = 0.0f;
    if (!vertical)
        d.y = 0.0f;
    if (Vector3::SqrMagnitude(d) <= 0.1f)
        return false;

    if (!instant && dragEffect == DragEffect::MomentumAndSpring)
    {
        Vector3 target = mTrans->get_localPosition() + d;
        target.x = Mathf::Round(target.x);
        target.y = Mathf::Round(target.y);
        // The spring sits on the panel's own object, where DisableSpring and LateUpdate look for
        // it, and carries the view to a whole-unit position over the next frames.
        Ref<SpringPanel> sp = SpringPanel::Begin(mPanel->get_gameObject(), target, 13.0f);
        if (sp != nullptr)
            sp->strength = 8.0f;
    }
    else
    {
        MoveRelative(d);
        // Just the corrected axes lose their momentum: a correction of (5, 0) stops the sideways
        // glide and lets the vertical one go on.
        if (Mathf::Abs(d.x) > 0.01f)
            mMomentum.x = 0.0f;
        if (Mathf::Abs(d.y) > 0.01f)
            mMomentum.y = 0.0f;
        if (Mathf::Abs(d.z) > 0.01f)
            mMomentum.z = 0.0f;
        mScroll = 0.0f;
    }
    return true;
}

void UIScrollView::DisableSpring()
{
    Ref<SpringPanel> sp = GetComponent<SpringPanel>();
    // Disabled rather than removed, since LateUpdate uses the enabled state to tell whether a
    // spring is still at work. Callers do this before placing the view themselves, or the spring
    // would go on pulling it to its old target.
    if (Object::op_Implicit(sp))
        sp->set_enabled(false);
}

// ---- Bars ----

void UIScrollView::UpdateScrollbars(bool recalculateBounds)
{
    if (!Object::op_Implicit(mPanel))
        return;
    if (!Object::op_Implicit(horizontalScrollBar) && !Object::op_Implicit(verticalScrollBar))
    {
        // With no bars to write, it is enough to drop the cached bounds; the next get_bounds call
        // measures them.
        if (recalculateBounds)
            mCalculatedBounds = false;
        return;
    }
    if (recalculateBounds)
    {
        mCalculatedBounds = false;
        // New content may have begun or ceased to overflow, so the permission to move is worked
        // out again with the bounds.
        mShouldMove = get_shouldMove();
    }
    const Bounds b = get_bounds();
    const Vector4 clip = mPanel->get_finalClipRegion();
    const bool soft = mPanel->get_clipping() == kSoftClip;
    const Vector3 bmin = b.get_min();
    const Vector3 bmax = b.get_max();

    // Half the view, from a whole, even number of units.
    auto half = [](float size) {
        // A size of 401 drops to 400 and gives 200.
        std::int32_t whole = std::int32_t(Mathf::Round(size));
        if ((whole & 1) != 0)
            whole -= 1;
        return Mathf::Round(float(whole) * 0.5f);
    };
    // Empty content is skipped because UpdateScrollbar divides by the content size.
    if (Object::op_Implicit(horizontalScrollBar) && bmax.x > bmin.x)
    {
        float w = half(clip.z);
        if (soft)
            w -= mPanel->get_clipSoftness().x;
        // Passes how much content is hidden on each side. With a hard clip 200 wide centred on 0
        // and content from -100 to 300, that is 0 on the left and 200 on the right, out of 400.
        UpdateScrollbar(horizontalScrollBar, clip.x - w - bmin.x, bmax.x - (clip.x + w), bmax.x - bmin.x, w * 2.0f,
                        false);
    }
    if (Object::op_Implicit(verticalScrollBar) && bmax.y > bmin.y)
    {
        float h = half(clip.w);
        if (soft)
            h -= mPanel->get_clipSoftness().y;
        UpdateScrollbar(verticalScrollBar, clip.y - h - bmin.y, bmax.y - (clip.y + h), bmax.y - bmin.y, h * 2.0f,
                        true);
    }
}

void UIScrollView::UpdateScrollbar(Ref<UIProgressBar> bar, float contentMin, float contentMax, float contentSize,
                                   float viewSize, bool inverted)
{
    if (!Object::op_Implicit(bar))
        return;
    // Writing the value can run the bar's change events, which lead to OnScrollBar; without this
    // flag the view would be moved by its own update.
    mIgnoreCallbacks = true;
    float a, e;
    const bool larger = viewSize < contentSize;
    if (larger)
    {
        // Hidden amounts of 0 and 200 out of 400 give 0 and 0.5, hence a value of 0 and a bar size
        // of 0.5.
        a = Mathf::Clamp01(contentMin / contentSize);
        e = Mathf::Clamp01(contentMax / contentSize);
    }
    else
    {
        // Content smaller than the view leaves gaps instead, which come in as negative amounts, so
        // the signs are turned.
        a = Mathf::Clamp01(-contentMin / contentSize);
        e = Mathf::Clamp01(-contentMax / contentSize);
    }
    float pad = a + e;
    // Vertically, a is the part hidden below while the bar counts from the top, so the share is
    // reversed: at the bottom a is 0 and the value 1. When almost nothing is hidden there is no
    // share to divide, and a fixed end value is used.
    if (inverted)
        bar->set_value(pad > 0.001f ? 1.0f - a / pad : 0.0f);
    else
        bar->set_value(pad > 0.001f ? a / pad : 1.0f);
    if (!larger && contentSize > 0.0f)
    {
        // Dividing once more keeps the bar nearly full length when the content fits: a gap share
        // of 1 with a content size of 100 becomes 0.01, for a bar size of 0.99.
        a = Mathf::Clamp01(a / contentSize);
        e = Mathf::Clamp01(e / contentSize);
        pad = a + e;
    }
    // A plain progress bar or slider has no size to set and shows the value alone.
    if (UIScrollBar* sb = dynamic_cast<UIScrollBar*>(bar.Get()))
        sb->set_barSize(1.0f - pad);
    mIgnoreCallbacks = false;
}

// Places the view by shares of its range: x runs from 0 at the left to 1 at the right, y from 0 at
// the top to 1 at the bottom. Without updateScrollbars the content moves under a fixed window;
// with it, just the clip offset is set and the bars are then refreshed.
void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars)
{
    if (!LoomMath::AcceptFinite("UIScrollView.SetDragAmount", {x, y}))
        return;
    if (!Object::op_Implicit(mPanel))
        mPanel = GetComponent<UIPanel>();
    if (!Object::op_Implicit(mPanel))
        return;
    if (mTrans == nullptr)
        mTrans = get_transform();
    DisableSpring();
    const Bounds b = get_bounds();
    const Vector3 bmin = b.get_min();
    const Vector3 bmax = b.get_max();
    if (bmin.x == bmax.x || bmin.y == bmax.y)
        return;
    const Vector4 clip = mPanel->get_finalClipRegion();
    // These are the clip centres at each end of the range. Content from -100 to 300 under a hard
    // clip 200 wide gives 0 and 200, so x = 0.25 puts the centre at 50.
    float left = bmin.x + clip.z * 0.5f;
    float right = bmax.x - clip.z * 0.5f;
    float bottom = bmin.y + clip.w * 0.5f;
    float top = bmax.y - clip.w * 0.5f;
    if (mPanel->get_clipping() == kSoftClip)
    {
        const Vector2 soft = mPanel->get_clipSoftness();
        left -= soft.x;
        right += soft.x;
        bottom -= soft.y;
        top += soft.y;
    }
    const float ox = Mathf::Lerp(left, right, x);
    const float oy = Mathf::Lerp(top, bottom, y);
    const bool h = get_canMoveHorizontally();
    const bool v = get_canMoveVertically();
    if (!updateScrollbars)
    {
        Vector3 pos = mTrans->get_localPosition();
        // The move is the exact opposite of the clip offset's change below, which keeps the window
        // where it is.
        if (h)
            pos.x += clip.x - ox;
        if (v)
            pos.y += clip.y - oy;
        mTrans->set_localPosition(pos);
    }
    const Vector4 base = mPanel->get_baseClipRegion();
    // An axis that can't move keeps its present clip centre, so its offset stays the same.
    mPanel->set_clipOffset(Vector2((h ? ox : clip.x) - base.x, (v ? oy : clip.y) - base.y));
    // During a drag the cached bounds are kept, so the range doesn't change under the pointer.
    if (updateScrollbars)
        UpdateScrollbars(mDragID == kNoDrag);
}

void UIScrollView::ResetPosition()
{
    if (!LoomTools::GetActive(Ref<Behaviour>(this)))
        return;
    mCalculatedBounds = false;
    const Vector2 p = LoomMath::GetPivotOffset(contentPivot);
    // The pivot counts y upwards and the drag amount downwards: an offset of (0, 1) becomes (0,
    // 0), the top left. The first call moves the content and the clip together; the second finds
    // the clip already there and so mainly refreshes the bars.
    SetDragAmount(p.x, 1.0f - p.y, false);
    SetDragAmount(p.x, 1.0f - p.y, true);
}

void UIScrollView::RecalculateScrollbars()
{
    if (mIgnoreCallbacks)
        return;
    const bool hb = Object::op_Implicit(horizontalScrollBar);
    const bool vb = Object::op_Implicit(verticalScrollBar);
    if (!hb && !vb)
        return;
    mIgnoreCallbacks = true;
    mCalculatedBounds = false;
    const Vector2 p = LoomMath::GetPivotOffset(contentPivot);
    // Keeps the shares the bars show and applies them to freshly measured bounds; an axis without
    // a bar falls back to the content pivot.
    const float x = hb ? horizontalScrollBar->get_value() : p.x;
    const float y = vb ? verticalScrollBar->get_value() : 1.0f - p.y;
    SetDragAmount(x, y, false);
    UpdateScrollbars(true);
    mIgnoreCallbacks = false;
}

void UIScrollView::OnScrollBar()
{
    if (mIgnoreCallbacks)
        return;
    mIgnoreCallbacks = true;
    // An axis without a bar counts as 0, so if it can move it goes to its left or top end.
    const float x = Object::op_Implicit(horizontalScrollBar) ? horizontalScrollBar->get_value() : 0.0f;
    const float y = Object::op_Implicit(verticalScrollBar) ? verticalScrollBar->get_value() : 0.0f;
    SetDragAmount(x, y, false);
    mIgnoreCallbacks = false;
}

// ---- Moving ----

void UIScrollView::MoveRelative(Vector3 relative)
{
    if (!LoomMath::AcceptFinite("UIScrollView.MoveRelative", {relative.x, relative.y, relative.z}))
        return;
    // Position and clip offset change as a pair: a move of 10 to the right lowers the offset by
    // 10. Changing one alone would drag the window along or slide it over the content.
    mTrans->set_localPosition(mTrans->get_localPosition() + relative);
    Vector2 co = mPanel->get_clipOffset();
    co.x -= relative.x;
    co.y -= relative.y;
    mPanel->set_clipOffset(co);
    UpdateScrollbars(false);
}

void UIScrollView::MoveAbsolute(Vector3 absolute)
{
    if (!LoomMath::AcceptFinite("UIScrollView.MoveAbsolute", {absolute.x, absolute.y, absolute.z}))
        return;
    const Vector3 a = mTrans->InverseTransformPoint(absolute);
    const Vector3 b = mTrans->InverseTransformPoint(Vector3(0.0f, 0.0f, 0.0f));
    // Subtracting the converted origin cancels the transform's position, so a world-space movement
    // is left as a local one.
    MoveRelative(a - b);
}

void UIScrollView::Notify(const Ref<OnDragNotification>& n)
{
    if (n != nullptr)
        n->Invoke();
}

// ---- Pointer input from the forwarder ----

void UIScrollView::Press(bool pressed)
{
    if (UICamera::activeScheme == UICamera::InputScheme::Controller)
        return;
    if (smoothDragStart && pressed)
    {
        // With a smooth start the drag begins at the first Drag call, not at the press, so the
        // state left from the last drag is cleared here.
        mDragStarted = false;
        mDragStartOffset = Vector2(0.0f, 0.0f);
    }
    if (!get_enabled() || !LoomTools::GetActive(get_gameObject()))
        return;
    // Just the pointer that owns the drag ends it; releasing another one leaves the ID alone.
    if (!pressed && mDragID == UICamera::activePointerId)
        mDragID = kNoDrag;
    mCalculatedBounds = false;
    mShouldMove = get_shouldMove();
    if (!mShouldMove)
        return;
    mPressed = pressed;

    if (pressed)
    {
        // A press catches a gliding view: momentum, wheel motion and spring all stop before the
        // new drag takes its bearings.
        mMomentum = Vector3(0.0f, 0.0f, 0.0f);
        mScroll = 0.0f;
        DisableSpring();
        mLastPos = UICamera::lastHitPoint;
        // Drag casts the pointer's ray onto this plane through the pressed point, so the distance
        // moved is measured in the content's own plane even when it is turned.
        mPlane = Plane(mTrans->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), mLastPos);
        Vector2 co = mPanel->get_clipOffset();
        co.x = Mathf::Round(co.x);
        co.y = Mathf::Round(co.y);
        mPanel->set_clipOffset(co);
        Vector3 v = mTrans->get_localPosition();
        v.x = Mathf::Round(v.x);
        v.y = Mathf::Round(v.y);
        mTrans->set_localPosition(v);
        if (!smoothDragStart)
        {
            mDragStarted = true;
            mDragStartOffset = Vector2(0.0f, 0.0f);
            Notify(onDragStarted);
        }
        return;
    }
    // The centring component decides where the view comes to rest, so the usual restriction is
    // passed over.
    if (Object::op_Implicit(centerOnChild))
    {
        centerOnChild->Recenter();
        return;
    }
    if (restrictWithinPanel && mPanel->get_clipping() != kNoClip)
        RestrictWithinBounds(dragEffect == DragEffect::None, get_canMoveHorizontally(), get_canMoveVertically());
    // With a smooth start, a press and release without movement announced no start, so it
    // announces no finish either.
    if (mDragStarted)
        Notify(onDragFinished);
}

void UIScrollView::Drag()
{
    if (UICamera::activeScheme == UICamera::InputScheme::Controller)
        return;
    if (!get_enabled() || !LoomTools::GetActive(get_gameObject()) || !mShouldMove)
        return;
    const Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    if (pointer == nullptr || !Object::op_Implicit(UICamera::hitCamera))
        return;
    if (mDragID == kNoDrag)
        mDragID = UICamera::activePointerId;
    pointer->clickMode = UICamera::ClickMode::WithinThreshold;
    if (smoothDragStart && !mDragStarted)
    {
        mDragStarted = true;
        // The distance covered before the first Drag is taken off later positions, or the content
        // would jump by it. A pointer pressed at 100 and now at 110 is treated as still at 100.
        mDragStartOffset = pointer->totalDelta;
        Notify(onDragStarted);
    }
    const Vector2 at = smoothDragStart ? pointer->position - mDragStartOffset : pointer->position;
    const Ray ray = UICamera::hitCamera->ScreenPointToRay(Vector3(at.x, at.y, 0.0f));
    float dist = 0.0f;
    // If the ray misses the plane there is no point to move to, and mLastPos is kept for the next
    // call.
    if (!mPlane.Raycast(ray, &dist))
        return;
    const Vector3 p = ray.GetPoint(dist);
    Vector3 offset = p - mLastPos;
    mLastPos = p;
    if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f)
    {
        // The axes are masked in the content's own space, so a turned view scrolls along its own
        // directions; the result goes back to world space because MoveAbsolute expects that.
        offset = mTrans->InverseTransformDirection(offset);
        switch (movement)
        {
        case Movement::Horizontal:
            offset.y = 0.0f;
            offset.z = 0.0f;
            break;
        case Movement::Vertical:
            offset.x = 0.0f;
            offset.z = 0.0f;
            break;
        case Movement::Unrestricted:
            offset.z = 0.0f;
            break;
        case Movement::Custom:
            offset = Vector3(offset.x * customMovement.x, offset.y * customMovement.y, 0.0f);
            break;
        }
        offset = mTrans->TransformDirection(offset);
    }
    if (dragEffect == DragEffect::None)
        mMomentum = Vector3(0.0f, 0.0f, 0.0f);
    else
        mMomentum = Vector3::Lerp(mMomentum, mMomentum + offset * (momentumAmount * 0.01f), 0.67f);

    if (edgeResistance && dragEffect == DragEffect::MomentumAndSpring)
    {
        const Bounds b = get_bounds();
        const Vector3 constrain = mPanel->CalculateConstrainOffset(Vector2(b.get_min().x, b.get_min().y),
                                                                   Vector2(b.get_max().x, b.get_max().y));
        // Once the content is more than one unit out of bounds, it follows the pointer at half
        // speed and its momentum is halved with each step.
        if (constrain.get_magnitude() > 1.0f)
        {
            MoveAbsolute(offset * 0.5f);
            mMomentum = mMomentum * 0.5f;
        }
        else
            MoveAbsolute(offset);
    }
    else
        MoveAbsolute(offset);

    // Without the spring the content is held at the edge during the drag itself; with it, the
    // overshoot stays until the release.
    if (restrictWithinPanel && mPanel->get_clipping() != kNoClip && dragEffect != DragEffect::MomentumAndSpring)
        RestrictWithinBounds(true, get_canMoveHorizontally(), get_canMoveVertically());
}

void UIScrollView::Scroll(float delta)
{
    if (!LoomMath::AcceptFinite("UIScrollView.Scroll", {delta}))
        return;
    if (!get_enabled() || !LoomTools::GetActive(get_gameObject()) || scrollWheelFactor == 0.0f)
        return;
    DisableSpring();
    mShouldMove = mShouldMove || get_shouldMove();
    // Turning the wheel the other way drops what is left of the old motion, so the view answers at
    // once.
    if (Mathf::Sign(mScroll) != Mathf::Sign(delta))
        mScroll = 0.0f;
    mScroll += delta * scrollWheelFactor;
}

void UIScrollView::LateUpdate()
{
    if (!Application::get_isPlaying())
        return;
    const float dt = UnscaledClock::get_deltaTime();
    const bool hb = Object::op_Implicit(horizontalScrollBar);
    const bool vb = Object::op_Implicit(verticalScrollBar);
    if (showScrollBars != ShowCondition::Always && (hb || vb))
    {
        bool v = false, h = false;
        // With WhenDragging, bars are shown just while a drag or noticeable momentum lasts;
        // otherwise overflow alone decides.
        if (showScrollBars != ShowCondition::WhenDragging || mDragID != kNoDrag || mMomentum.get_magnitude() > 0.01f)
        {
            v = get_shouldMoveVertically();
            h = get_shouldMoveHorizontally();
        }
        auto fade = [dt](const Ref<UIProgressBar>& bar, bool show) {
            const float alpha = bar->get_alpha();
            // Fading in from 0 takes a sixth of a second and fading out from 1 takes a third.
            const float next = Mathf::Clamp01(alpha + (show ? dt * 6.0f : -dt * 3.0f));
            if (alpha != next)
                bar->set_alpha(next);
        };
        if (vb)
            fade(verticalScrollBar, v);
        if (hb)
            fade(horizontalScrollBar, h);
    }
    if (!mShouldMove)
        return;

    if (mPressed)
    {
        mScroll = 0.0f;
        // While held, Drag does the moving, so the returned distance is dropped. The damping still
        // matters: a pointer that rests before its release leaves little momentum for a fling.
        LoomMath::DampenVelocity(mMomentum, 9.0f, dt);
        return;
    }
    if (mMomentum.get_magnitude() > 0.0001f || mScroll != 0.0f)
    {
        const float s = mScroll * 0.05f;
        Vector3 wheel;
        switch (movement)
        {
        case Movement::Horizontal:
            wheel = Vector3(s, 0.0f, 0.0f);
            break;
        case Movement::Vertical:
            wheel = Vector3(0.0f, s, 0.0f);
            break;
        case Movement::Unrestricted:
            wheel = Vector3(s, s, 0.0f);
            break;
        case Movement::Custom:
            wheel = Vector3(s * customMovement.x, s * customMovement.y, 0.0f);
            break;
        }
        // The wheel feeds momentum instead of moving the view directly, and it is subtracted, so a
        // positive mScroll pushes the content in the negative direction.
        mMomentum = mMomentum - mTrans->TransformDirection(wheel);
        mScroll = LoomMath::SpringLerp(mScroll, 0.0f, 20.0f, dt);
        // The spring only nears 0 and stalls among the tiniest floats, so a
        // wheel turn would keep the view from ever coming to rest.
        if (Mathf::Abs(mScroll) < 0.0001f)
            mScroll = 0.0f;
        MoveAbsolute(LoomMath::DampenVelocity(mMomentum, 9.0f, dt));
        if (restrictWithinPanel && mPanel->get_clipping() != kNoClip)
        {
            if (Object::op_Implicit(centerOnChild) && centerOnChild->get_enabled())
            {
                // With a page threshold set, the glide is stopped at once; without one, the view
                // centres again on each moving frame.
                if (centerOnChild->nextPageThreshold != 0.0f)
                {
                    mMomentum = Vector3(0.0f, 0.0f, 0.0f);
                    mScroll = 0.0f;
                }
                else
                    centerOnChild->Recenter();
            }
            else
                RestrictWithinBounds(false, get_canMoveHorizontally(), get_canMoveVertically());
        }
        Notify(onMomentumMove);
        return;
    }
    mScroll = 0.0f;
    mMomentum = Vector3(0.0f, 0.0f, 0.0f);
    Ref<SpringPanel> sp = GetComponent<SpringPanel>();
    // A running spring still moves the view, so the stop is announced after it has finished.
    if (Object::op_Implicit(sp) && sp->get_enabled())
        return;
    // Clearing the flag makes the early return above take effect, so onStoppedMoving is sent once
    // per movement.
    mShouldMove = false;
    Notify(onStoppedMoving);
}

// ---- UIDragScrollView ----

void UIDragScrollView::OnEnable()
{
    mTrans = get_transform();
    // Takes over the reference from the older field if the newer one is unset, then clears the old
    // one so it is not used again.
    if (!Object::op_Implicit(scrollView) && Object::op_Implicit(legacyScrollView))
    {
        scrollView = legacyScrollView;
        legacyScrollView = nullptr;
    }
    if (mStarted && (mAutoFind || !Object::op_Implicit(mScroll)))
        FindScrollView();
}

void UIDragScrollView::Start()
{
    mStarted = true;
    FindScrollView();
}

void UIDragScrollView::FindScrollView()
{
    // With no view set, the one found through the parents is taken and followed from then on. A
    // view set by hand is kept, but if it is the same as the one found, following is switched on
    // as well. mScroll records the outcome, so OnPress can notice a later change from outside.
    const Ref<UIScrollView> sv = LoomTools::FindInParents<UIScrollView>(get_transform());
    if (!Object::op_Implicit(scrollView))
    {
        scrollView = sv;
        mAutoFind = true;
    }
    else if (mAutoFind && sv != scrollView)
        scrollView = sv;
    else if (scrollView == sv)
        mAutoFind = true;
    mScroll = scrollView;
}

void UIDragScrollView::OnPress(bool pressed)
{
    // Set from outside: stop following the hierarchy.
    if (mAutoFind && mScroll != scrollView)
    {
        mScroll = scrollView;
        mAutoFind = false;
    }
    if (!Object::op_Implicit(scrollView) || !get_enabled() || !LoomTools::GetActive(get_gameObject()))
        return;
    scrollView->Press(pressed);
    if (!pressed && mAutoFind)
    {
        // The release goes to the view that got the press; then the parents are searched again, so
        // an object moved elsewhere during the drag uses its new view next time.
        scrollView = LoomTools::FindInParents<UIScrollView>(get_transform());
        mScroll = scrollView;
    }
}

// The delta is unused because Drag reads the pointer's position from UICamera.
void UIDragScrollView::OnDrag(Vector2)
{
    if (Object::op_Implicit(scrollView) && LoomTools::GetActive(Ref<Behaviour>(this)))
        scrollView->Drag();
}

void UIDragScrollView::OnScroll(float delta)
{
    if (Object::op_Implicit(scrollView) && LoomTools::GetActive(Ref<Behaviour>(this)))
        scrollView->Scroll(delta);
}

// ---- The panel's scroll-bar hook ----

void InstallScrollViewHooks()
{
    // Gives the panel a way to refresh the bars; a panel object without a scroll view is passed
    // over.
    UIPanel::sScrollBars = [](Ref<GameObject> panelObject, bool recalculate) {
        Ref<UIScrollView> sv = panelObject->GetComponent<UIScrollView>();
        if (Object::op_Implicit(sv))
            sv->UpdateScrollbars(recalculate);
    };
}
