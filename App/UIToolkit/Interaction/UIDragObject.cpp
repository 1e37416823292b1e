/*
 * Drags a target along a plane with momentum, and resizes a widget from one pivot. For
 * UIDragObject a press fixes the plane and measures the content, each drag event moves the target
 * and feeds mMomentum, and LateUpdate spends that momentum once the pointer is up. mTargetPos
 * holds the unrounded world position that Move builds on, so code that places the target another
 * way must bring it back in step, as CancelMovement does. mBounds is kept in the panel's space and
 * must be current before ConstrainToPanel. UIDragResizeWidget instead records a starting state and
 * recomputes the size from it on each event.
 */
#include "App/UIToolkit/Interaction/UIDragObject.h"

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    // Momentum shorter than this counts as standing still, which lets LateUpdate skip its work and
    // settle the target.
    constexpr float kRestingMomentum = 0.0001f;
}

// ---- UIDragObject ----

void UIDragObject::Construct()
{
    // These defaults drag in x and y only; the zero z factor keeps the target's depth.
    dragEffect = DragEffect::MomentumAndSpring;
    momentumAmount = 35.0f;
    dragMovement = Vector3(1.0f, 1.0f, 0.0f);
}

void UIDragObject::OnEnable()
{
    // Converts the single factor into the per-axis scrollMomentum. Zeroing it makes this happen
    // once, so later enables do not overwrite scrollMomentum.
    if (scrollWheelFactor != 0.0f)
    {
        scrollMomentum = dragMovement * scrollWheelFactor;
        scrollWheelFactor = 0.0f;
    }
    if (!Object::op_Implicit(contentRect) && Object::op_Implicit(target) && Application::get_isPlaying())
    {
        const Ref<UIWidget> w = target->GetComponent<UIWidget>();
        if (Object::op_Implicit(w))
            contentRect = w;
    }
}

// The search starts at the target's parent, so that a panel on the target itself is not taken as
// its own limit. Finding none switches restrictWithinPanel off, and nothing here switches it on
// again.
void UIDragObject::FindPanel()
{
    const Ref<Transform> parent = Object::op_Implicit(target) ? target->get_parent() : nullptr;
    panelRegion = Object::op_Implicit(parent) ? UIPanel::Find(parent) : nullptr;
    if (!Object::op_Implicit(panelRegion))
        restrictWithinPanel = false;
}

// Measures the content in the panel's local space: from the four corners of contentRect if it has
// them, otherwise from the widgets under the target.
void UIDragObject::UpdateBounds()
{
    if (!Object::op_Implicit(panelRegion))
        return;
    const Ref<Transform> pt = panelRegion->get_cachedTransform();
    if (!Object::op_Implicit(contentRect))
    {
        mBounds = LoomMath::RelativeWidgetBounds(pt, target);
        return;
    }
    const Scripting::ArrayRef<Vector3> corners = contentRect->get_worldCorners();
    if (corners == nullptr)
    {
        mBounds = LoomMath::RelativeWidgetBounds(pt, target);
        return;
    }
    // Seeded with the first corner rather than zero, which would stretch the box to the panel's
    // origin.
    Vector3 min = pt->InverseTransformPoint(corners[0]);
    Vector3 max = min;
    for (std::intptr_t i = 1; i < 4; ++i)
    {
        const Vector3 p = pt->InverseTransformPoint(corners[i]);
        min = Vector3::Min(min, p);
        max = Vector3::Max(max, p);
    }
    mBounds.SetMinMax(min, max);
}

// Snaps the target to whole local units and drops all motion, the pending wheel push included.
void UIDragObject::CancelMovement()
{
    if (Object::op_Implicit(target))
    {
        Vector3 p = target->get_localPosition();
        p.x = Mathf::Round(p.x);
        p.y = Mathf::Round(p.y);
        p.z = Mathf::Round(p.z);
        target->set_localPosition(p);
    }
    // Read after the rounding, so the next Move starts from where the target really is.
    mTargetPos = Object::op_Implicit(target) ? target->get_position() : Vector3(0.0f, 0.0f, 0.0f);
    mMomentum = Vector3(0.0f, 0.0f, 0.0f);
    mScroll = Vector3(0.0f, 0.0f, 0.0f);
}

void UIDragObject::CancelSpring()
{
    if (!Object::op_Implicit(target))
        return;
    const Ref<SpringPosition> sp = target->GetComponent<SpringPosition>();
    if (Object::op_Implicit(sp))
        sp->set_enabled(false);
}

// Needs a panelRegion and current bounds; the callers see to both. The centre is written back
// because the panel may have shifted the box, and later drag events add to it.
bool UIDragObject::ConstrainToPanel(bool immediate)
{
    UIPanel::Bounds b{mBounds.get_center(), mBounds.get_extents()};
    const bool moved = panelRegion->ConstrainTargetToBounds(target, b, immediate);
    mBounds.set_center(b.center);
    return moved;
}

void UIDragObject::OnPress(bool pressed)
{
    if (!get_enabled() || !LoomTools::GetActive(get_gameObject()) || !Object::op_Implicit(target))
        return;
    if (pressed)
    {
        // While one pointer holds the target, further presses are ignored and cannot take over
        // mTouchID.
        if (mPressed)
            return;
        mTouchID = UICamera::activePointerId;
        mStarted = false;
        mPressed = true;
        CancelMovement();
        if (restrictWithinPanel)
        {
            if (!Object::op_Implicit(panelRegion))
                FindPanel();
            // Tested again because FindPanel may just have cleared it.
            if (restrictWithinPanel)
                UpdateBounds();
        }
        // A spring left from an earlier release would pull against the pointer.
        CancelSpring();
        Ref<Transform> facing;
        if (Object::op_Implicit(panelRegion))
            facing = panelRegion->get_cachedTransform();
        else if (Object::op_Implicit(UICamera::hitCamera))
            facing = UICamera::hitCamera->get_transform();
        const Quaternion rotation = facing != nullptr ? facing->get_rotation() : Quaternion::get_identity();
        // The plane passes through the point that was hit and faces back along the panel's z axis,
        // or the camera's without a panel. Pointer rays are later cut with it, so the grabbed
        // point stays under the pointer.
        mPlane = Plane(rotation * Vector3(0.0f, 0.0f, -1.0f), UICamera::lastHitPoint);
        return;
    }
    if (mPressed && mTouchID == UICamera::activePointerId)
    {
        mPressed = false;
        // If the content has to spring back, the momentum is dropped so the glide does not work
        // against the spring. Otherwise mMomentum is left for LateUpdate.
        if (restrictWithinPanel && dragEffect == DragEffect::MomentumAndSpring && Object::op_Implicit(panelRegion) &&
            ConstrainToPanel(false))
            CancelMovement();
    }
}

void UIDragObject::OnDrag(Vector2)
{
    if (!mPressed || mTouchID != UICamera::activePointerId || !get_enabled() ||
        !LoomTools::GetActive(get_gameObject()) || !Object::op_Implicit(target))
        return;
    if (UICamera::activePointer != nullptr)
        UICamera::activePointer->clickMode = UICamera::ClickMode::WithinThreshold;
    const Ray ray = UICamera::get_activePointerRay();
    float dist = 0.0f;
    if (!mPlane.Raycast(ray, &dist))
        return;
    const Vector3 hit = ray.GetPoint(dist);
    Vector3 offset = hit - mLastPos;
    mLastPos = hit;
    // The first event after a press only records the hit point. mLastPos still dates from an
    // earlier drag, and using it would make the target jump.
    if (!mStarted)
    {
        mStarted = true;
        offset = Vector3(0.0f, 0.0f, 0.0f);
    }
    if (offset.x != 0.0f || offset.y != 0.0f)
    {
        // The factors apply along the target's own axes: with dragMovement (1, 0, 0), a target
        // turned 90 degrees about z slides along the world's y axis.
        offset = target->InverseTransformDirection(offset);
        offset = Vector3::Scale(offset, dragMovement);
        offset = target->TransformDirection(offset);
    }
    // Blends new movement into the old momentum. At the default amount of 35, a step of 1 from
    // rest gives 1 * 0.35 * 0.67 = 0.2345.
    if (dragEffect != DragEffect::None)
        mMomentum = Vector3::Lerp(mMomentum, mMomentum + offset * (0.01f * momentumAmount), 0.67f);

    const Vector3 before = target->get_localPosition();
    Move(offset);
    if (restrictWithinPanel && Object::op_Implicit(panelRegion))
    {
        // The box is shifted by the distance really moved, rounding included, instead of being
        // measured again on each event.
        mBounds.set_center(mBounds.get_center() + (target->get_localPosition() - before));
        // With MomentumAndSpring the content may leave the region until the release; the other
        // effects hold it inside during the drag.
        if (dragEffect != DragEffect::MomentumAndSpring && ConstrainToPanel(true))
            CancelMovement();
    }
}

void UIDragObject::Move(Vector3 worldDelta)
{
    if (Object::op_Implicit(panelRegion))
    {
        // Rounding is applied to the target but not to mTargetPos, so small steps add up. At unit
        // scale, steps of 0.4 give 0.4, 0.8 and 1.2, shown as 0, 1 and 1; adding to the rounded
        // position would stay at 0 for ever.
        mTargetPos = mTargetPos + worldDelta;
        target->set_position(mTargetPos);
        Vector3 p = target->get_localPosition();
        p.x = Mathf::Round(p.x);
        p.y = Mathf::Round(p.y);
        target->set_localPosition(p);
        const Ref<UIScrollView> sv = panelRegion->GetComponent<UIScrollView>();
        if (Object::op_Implicit(sv))
            sv->UpdateScrollbars(true);
    }
    else
    {
        target->set_position(target->get_position() + worldDelta);
        // Kept in step: the glide after release finds the panel and goes
        // on from here instead of jumping back to where the press began.
        mTargetPos = target->get_position();
    }
}

void UIDragObject::LateUpdate()
{
    if (!Object::op_Implicit(target))
        return;
    const float dt = UnscaledClock::get_deltaTime();
    // The wheel push is taken off the momentum every frame while it fades towards zero, so one
    // wheel step accelerates the target over several frames.
    mMomentum = mMomentum - mScroll;
    mScroll = LoomMath::SpringLerp(mScroll, Vector3(0.0f, 0.0f, 0.0f), 20.0f, dt);
    if (mMomentum.get_magnitude() < kRestingMomentum)
        return;
    if (mPressed)
    {
        // Called for its effect on mMomentum, the returned movement being dropped. Momentum thus
        // fades while the pointer rests, and a pause before the release shortens the glide.
        LoomMath::DampenVelocity(mMomentum, 9.0f, dt);
        return;
    }
    if (!Object::op_Implicit(panelRegion))
        FindPanel();
    Move(LoomMath::DampenVelocity(mMomentum, 9.0f, dt));
    if (restrictWithinPanel && Object::op_Implicit(panelRegion))
    {
        // Measured afresh, since Move does not touch mBounds.
        UpdateBounds();
        // Without a drag effect the content is put back at once, otherwise by a spring. When
        // nothing needs correcting, a spring still running is stopped so it cannot fight the
        // glide.
        if (ConstrainToPanel(dragEffect == DragEffect::None))
            CancelMovement();
        else
            CancelSpring();
    }
    LoomMath::DampenVelocity(mMomentum, 9.0f, dt);
    // Once the glide has died down the target is settled on whole units.
    if (mMomentum.get_magnitude() < kRestingMomentum)
        CancelMovement();
}

void UIDragObject::OnScroll(float delta)
{
    // The minus sign here and the one in LateUpdate cancel out: with scrollMomentum (0, 1, 0) a
    // delta of 1 makes mScroll.y -0.05, and the next update adds 0.05 to the momentum.
    if (get_enabled() && LoomTools::GetActive(get_gameObject()))
        mScroll = mScroll - scrollMomentum * (delta * 0.05f);
}

// ---- UIDragResizeWidget ----

void UIDragResizeWidget::Construct()
{
    pivot = UIWidget::Pivot::BottomRight;
    minWidth = 100;
    minHeight = 100;
    maxWidth = 100000;
    maxHeight = 100000;
}

void UIDragResizeWidget::OnDragStart()
{
    if (!Object::op_Implicit(target))
        return;
    const Scripting::ArrayRef<Vector3> corners = target->get_worldCorners();
    // Three corners fix the widget's plane, so the drag is measured on its surface even when it is
    // tilted. If the ray misses, mDragging stays false and OnDrag does nothing.
    mPlane.Set3Points(corners[0], corners[1], corners[3]);
    const Ray ray = UICamera::get_activePointerRay();
    float dist = 0.0f;
    if (!mPlane.Raycast(ray, &dist))
        return;
    mRayPos = ray.GetPoint(dist);
    mLocalPos = target->get_cachedTransform()->get_localPosition();
    mWidth = target->get_width();
    mHeight = target->get_height();
    mDragging = true;
}

void UIDragResizeWidget::OnDrag(Vector2)
{
    if (!mDragging || !Object::op_Implicit(target))
        return;
    const Ray ray = UICamera::get_activePointerRay();
    float dist = 0.0f;
    if (!mPlane.Raycast(ray, &dist))
        return;
    const Ref<Transform> t = target->get_cachedTransform();
    // Back to the starting state first: the offset below counts from the start of the drag, and
    // applying it to an already resized widget would add it twice.
    t->set_localPosition(mLocalPos);
    target->set_width(mWidth);
    target->set_height(mHeight);
    // The widget is moved for a moment so that its transform turns the world offset into local
    // units. Under a parent scaled by 2, a world offset of 10 becomes 5. The inverse rotation then
    // gives it along the widget's own axes: at 90 degrees about z, (0, 5) becomes (5, 0).
    t->set_position(t->get_position() + (ray.GetPoint(dist) - mRayPos));
    const Vector3 offset = Quaternion::Inverse(t->get_localRotation()) * (t->get_localPosition() - mLocalPos);
    // Undone before the resize, which has to start from the original position.
    t->set_localPosition(mLocalPos);
    LoomMath::ResizeWidget(target, pivot, offset.x, offset.y, minWidth, minHeight, maxWidth, maxHeight);
}

// ---- Registration ----

void RegisterDragObjectClasses(ScriptingImagePtr image)
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

    using D = UIDragObject;
    Scripting::ClassBuilder<D> drag(image, "", "UIDragObject", MonoBehaviour::s_ScriptingClass);
    drag.Method<&D::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(drag, target);
    ORVAN_SCRIPTING_FIELD(drag, panelRegion);
    ORVAN_SCRIPTING_FIELD(drag, scrollMomentum);
    ORVAN_SCRIPTING_FIELD(drag, restrictWithinPanel);
    ORVAN_SCRIPTING_FIELD(drag, contentRect);
    ORVAN_SCRIPTING_FIELD(drag, dragEffect);
    ORVAN_SCRIPTING_FIELD(drag, momentumAmount);
    ORVAN_SCRIPTING_FIELD(drag, dragMovement);
    ORVAN_SCRIPTING_FIELD(drag, scrollWheelFactor);
    drag.Field("mPlane", &D::mPlane, kRunTime);
    drag.Field("mTargetPos", &D::mTargetPos, kRunTime);
    drag.Field("mLastPos", &D::mLastPos, kRunTime);
    drag.Field("mMomentum", &D::mMomentum, kRunTime);
    drag.Field("mScroll", &D::mScroll, kRunTime);
    drag.Field("mBounds", &D::mBounds, kRunTime);
    drag.Field("mTouchID", &D::mTouchID, kRunTime);
    drag.Field("mStarted", &D::mStarted, kRunTime);
    drag.Field("mPressed", &D::mPressed, kRunTime);
    ORVAN_SCRIPTING_METHOD(drag, get_dragMovement);
    ORVAN_SCRIPTING_METHOD(drag, set_dragMovement);
    ORVAN_SCRIPTING_METHOD(drag, OnEnable);
    ORVAN_SCRIPTING_METHOD(drag, OnDisable);
    ORVAN_SCRIPTING_METHOD(drag, FindPanel);
    ORVAN_SCRIPTING_METHOD(drag, UpdateBounds);
    ORVAN_SCRIPTING_METHOD(drag, OnPress);
    ORVAN_SCRIPTING_METHOD(drag, OnDrag);
    ORVAN_SCRIPTING_METHOD(drag, Move);
    ORVAN_SCRIPTING_METHOD(drag, LateUpdate);
    ORVAN_SCRIPTING_METHOD(drag, CancelMovement);
    ORVAN_SCRIPTING_METHOD(drag, CancelSpring);
    ORVAN_SCRIPTING_METHOD(drag, OnScroll);
    drag.Property("dragMovement", "get_dragMovement", "set_dragMovement");
    // Registered before the enum, which is nested in the class and needs its pointer.
    const ScriptingClassPtr dragClass = drag.Register();
    Scripting::RegisterEnum<D::DragEffect>(image, "", "DragEffect", dragClass);

    using R = UIDragResizeWidget;
    Scripting::ClassBuilder<R> resize(image, "", "UIDragResizeWidget", MonoBehaviour::s_ScriptingClass);
    resize.Method<&R::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(resize, target);
    ORVAN_SCRIPTING_FIELD(resize, pivot);
    ORVAN_SCRIPTING_FIELD(resize, minWidth);
    ORVAN_SCRIPTING_FIELD(resize, minHeight);
    ORVAN_SCRIPTING_FIELD(resize, maxWidth);
    ORVAN_SCRIPTING_FIELD(resize, maxHeight);
    resize.Field("mPlane", &R::mPlane, kRunTime);
    resize.Field("mRayPos", &R::mRayPos, kRunTime);
    resize.Field("mLocalPos", &R::mLocalPos, kRunTime);
    resize.Field("mWidth", &R::mWidth, kRunTime);
    resize.Field("mHeight", &R::mHeight, kRunTime);
    resize.Field("mDragging", &R::mDragging, kRunTime);
    ORVAN_SCRIPTING_METHOD(resize, OnDragStart);
    ORVAN_SCRIPTING_METHOD(resize, OnDrag);
    ORVAN_SCRIPTING_METHOD(resize, OnDragEnd);
    resize.Register();
}
