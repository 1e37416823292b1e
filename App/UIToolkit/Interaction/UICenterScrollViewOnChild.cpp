/*
 * Springs a scroll view's panel so that a chosen child comes to rest at the panel's centre.
 * Recenter picks the child, by nearness or by paging one step, and CenterOn starts the spring and
 * reports the choice. The first successful Recenter caches the scroll view and hooks its drag-end
 * events, which later lead back to Recenter. The remembered centred object lets the next drag tell
 * whether it reached a new child. A separate click component asks a centring component above it to
 * do the work, or springs a clipped scroll panel itself.
 */
#include "App/UIToolkit/Interaction/UICenterScrollViewOnChild.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    // Corners 0 and 2 are used as diagonal opposites, so their midpoint is the centre in world
    // space: (0, 0) and (400, 200) give (200, 100).
    Vector3 PanelCenter(const Ref<UIPanel>& panel)
    {
        const Scripting::ArrayRef<Vector3> corners = panel->get_worldCorners();
        return (corners[0] + corners[2]) * 0.5f;
    }
}

void UICenterScrollViewOnChild::Construct()
{
    springStrength = 8.0f;
}

void UICenterScrollViewOnChild::OnEnable()
{
    // Does nothing until a Recenter has found the scroll view; from then on, each enabling
    // attaches this component again and recentres.
    if (Object::op_Implicit(mScrollView))
    {
        mScrollView->centerOnChild = Ref<UICenterScrollViewOnChild>(this);
        Recenter();
    }
}

// Only the scroll view's back reference is cleared. The drag handlers stay attached, which is why
// OnDragFinished checks the enabled state, and mScrollView stays cached so that enabling again
// does not add them twice.
void UICenterScrollViewOnChild::OnDisable()
{
    if (Object::op_Implicit(mScrollView))
        mScrollView->centerOnChild = nullptr;
}

void UICenterScrollViewOnChild::OnValidate()
{
    // Recenter pages only for a threshold above zero, so -50 becomes 50 instead of switching
    // paging off.
    nextPageThreshold = Mathf::Abs(nextPageThreshold);
}

void UICenterScrollViewOnChild::OnDragFinished()
{
    if (get_enabled())
        Recenter();
}

void UICenterScrollViewOnChild::Recenter()
{
    const Ref<UICenterScrollViewOnChild> self(this);
    // Runs only while no live scroll view is cached; repeating it for the same view would add the
    // handlers again and recentre several times per drag.
    if (!Object::op_Implicit(mScrollView))
    {
        mScrollView = LoomTools::FindInParents<UIScrollView>(get_gameObject());
        if (!Object::op_Implicit(mScrollView))
        {
            Debug::LogWarning(Scripting::NewString("UICenterScrollViewOnChild needs a UIScrollView on its object or "
                                                   "above it to centre; disabled"),
                              Ref<Object>(this));
            set_enabled(false);
            return;
        }
        mScrollView->centerOnChild = self;
        using Finished = UIScrollView::OnDragNotification;
        // Combine keeps handlers that others have already attached; a plain assignment would drop
        // them.
        mScrollView->onDragFinished = Scripting::Combine(
            mScrollView->onDragFinished, Scripting::NewDelegate<Finished, &UICenterScrollViewOnChild::OnDragFinished>(self));
        using BarFinished = UIProgressBar::OnDragFinished;
        for (const Ref<UIProgressBar>& bar : {mScrollView->horizontalScrollBar, mScrollView->verticalScrollBar})
        {
            if (Object::op_Implicit(bar))
                bar->onDragFinished = Scripting::Combine(
                    bar->onDragFinished,
                    Scripting::NewDelegate<BarFinished, &UICenterScrollViewOnChild::OnDragFinished>(self));
        }
    }
    const Ref<UIPanel> panel = mScrollView->get_panel();
    const Ref<Transform> trans = get_transform();
    // Leaves early without touching mCenteredObject or calling onCenter.
    if (!Object::op_Implicit(panel) || trans->get_childCount() == 0)
        return;

    const Vector3 panelCenter = PanelCenter(panel);
    Vector3 velocity = mScrollView->get_currentMomentum() * mScrollView->momentumAmount;
    const Vector3 travel = LoomMath::DampenVelocity(velocity, 9.0f, 2.0f);
    // Content moving by +x brings to the centre what now lies left of it, so the predicted travel
    // is subtracted: a travel of 300 puts the picking point 3 units left of the centre.
    const Vector3 pickingPoint = panelCenter - travel * 0.01f;

    float best = 3.4028235e38f;
    Ref<Transform> closest;
    std::int32_t index = 0, activeIndex = 0;
    for (std::int32_t i = 0, active = 0; i < trans->get_childCount(); ++i)
    {
        const Ref<Transform> t = trans->GetChild(i);
        if (!t->get_gameObject()->get_activeInHierarchy())
            continue;
        const float d = Vector3::SqrMagnitude(t->get_position() - pickingPoint);
        // The strict comparison keeps the earlier child on a tie. With no active child, closest
        // stays null and CenterOn clears the centred object.
        if (d < best)
        {
            best = d;
            closest = t;
            index = i;
            activeIndex = active;
        }
        // Counts active children only: if the first of three is inactive and the third is nearest,
        // activeIndex is 1. Paging uses it as a position in the grid's list.
        ++active;
    }
    (void)index;

    const Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    // Paging applies when the nearest child is the one already centred, that is, when the drag was
    // too short to reach another child by distance.
    if (nextPageThreshold > 0.0f && pointer != nullptr && Object::op_Implicit(mCenteredObject) &&
        closest != nullptr && mCenteredObject == closest->get_gameObject())
    {
        const Vector3 drag = trans->get_rotation() * Vector3(pointer->totalDelta.x, pointer->totalDelta.y, 0.0f);
        float delta;
        switch (mScrollView->movement)
        {
        case UIScrollView::Movement::Horizontal:
            delta = drag.x;
            break;
        case UIScrollView::Movement::Vertical:
            delta = drag.y;
            break;
        default:
            delta = drag.get_magnitude();
            break;
        }
        if (Mathf::Abs(delta) > nextPageThreshold)
        {
            const Ref<UIGrid> grid = GetComponent<UIGrid>();
            if (Object::op_Implicit(grid) && grid->sorting != UIGrid::Sorting::None)
            {
                const Ref<UIGrid::TransformList> list = grid->GetChildList();
                // With a threshold of 50 and five entries, a delta of 80 at index 2 selects 1 and
                // a delta of -80 selects 3. The ends hold: 0 stays 0 and 4 stays 4.
                if (delta > 0.0f)
                    activeIndex = activeIndex > 0 ? activeIndex - 1 : 0;
                else
                    activeIndex = activeIndex < list->Count() - 1 ? activeIndex + 1 : activeIndex;
                // If the list is empty or shorter than the index, the nearest child is kept.
                if (activeIndex < list->Count())
                    closest = (*list)[activeIndex];
            }
            else
                Debug::LogWarning(Scripting::NewString("Paging needs a UIGrid with sorting on the centring object; "
                                                       "centring the nearest child"),
                                  Ref<Object>(this));
        }
    }
    // Aligns to the true centre; the picking point served only to choose the child.
    CenterOn(closest, panelCenter);
}

void UICenterScrollViewOnChild::CenterOn(Ref<Transform> target, Vector3 panelCenter)
{
    const Ref<UIPanel> panel = Object::op_Implicit(mScrollView) ? mScrollView->get_panel() : nullptr;
    if (target != nullptr && Object::op_Implicit(mScrollView) && Object::op_Implicit(panel))
    {
        const Ref<Transform> pt = panel->get_cachedTransform();
        mCenteredObject = target->get_gameObject();
        // Both points are taken into the panel's local space, and the panel then moves by the
        // opposite of their difference. A target at x = 300 with the centre at 100 gives 200, so a
        // panel at -50 heads for -250.
        Vector3 offset = pt->InverseTransformPoint(target->get_position()) - pt->InverseTransformPoint(panelCenter);
        // A zero offset keeps the panel's current position on an axis that cannot scroll.
        if (!mScrollView->get_canMoveHorizontally())
            offset.x = 0.0f;
        if (!mScrollView->get_canMoveVertically())
            offset.y = 0.0f;
        offset.z = 0.0f;
        Ref<SpringPanel> sp = SpringPanel::Begin(panel->get_gameObject(), pt->get_localPosition() - offset, springStrength);
        if (sp != nullptr)
            sp->finishHandler = onFinished;
    }
    else
        mCenteredObject = nullptr;
    // Called as the spring starts, not when it arrives, and also with null when nothing could be
    // centred. onFinished is the handler given to the spring.
    if (onCenter != nullptr)
        onCenter->Invoke(mCenteredObject);
}

// Without a scroll view or panel this returns silently: unlike the overload above, it neither
// clears mCenteredObject nor calls onCenter.
void UICenterScrollViewOnChild::CenterOn(Ref<Transform> target)
{
    if (!Object::op_Implicit(mScrollView))
        return;
    const Ref<UIPanel> panel = mScrollView->get_panel();
    if (!Object::op_Implicit(panel))
        return;
    CenterOn(target, PanelCenter(panel));
}

// ---- UICenterScrollViewOnClick ----

void UICenterScrollViewOnClick::OnClick()
{
    const Ref<UICenterScrollViewOnChild> center = LoomTools::FindInParents<UICenterScrollViewOnChild>(get_gameObject());
    const Ref<UIPanel> panel = LoomTools::FindInParents<UIPanel>(get_gameObject());
    if (Object::op_Implicit(center))
    {
        // A disabled centring component still uses up the click; the panel fallback below is not
        // tried.
        if (center->get_enabled())
            center->CenterOn(get_transform());
        return;
    }
    if (!Object::op_Implicit(panel) || panel->get_clipping() == 0)
        return;
    // A clipping panel that is not a scroll view has nothing to centre.
    const Ref<UIScrollView> sv = panel->GetComponent<UIScrollView>();
    if (!Object::op_Implicit(sv))
        return;
    const Ref<Transform> pt = panel->get_cachedTransform();
    // This is a goal position, not a shift, so a locked axis takes the panel's current coordinate
    // instead of zero. For a target at (300, -40) and a panel at (-100, 5) that scrolls only
    // sideways, the goal is (-300, 5).
    Vector3 offset = -pt->InverseTransformPoint(get_transform()->get_position());
    if (!sv->get_canMoveHorizontally())
        offset.x = pt->get_localPosition().x;
    if (!sv->get_canMoveVertically())
        offset.y = pt->get_localPosition().y;
    SpringPanel::Begin(panel->get_gameObject(), offset, 6.0f);
}

// ---- Registration ----

void RegisterCenterOnChildClasses(ScriptingImagePtr image)
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // The cached scroll view and centred object are found again at run time, so they are
    // registered as private and not serialized.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    using C = UICenterScrollViewOnChild;
    Scripting::ClassBuilder<C> center(image, "", "UICenterScrollViewOnChild", MonoBehaviour::s_ScriptingClass);
    center.Method<&C::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(center, springStrength);
    ORVAN_SCRIPTING_FIELD(center, nextPageThreshold);
    ORVAN_SCRIPTING_FIELD(center, onFinished);
    ORVAN_SCRIPTING_FIELD(center, onCenter);
    center.Field("mScrollView", &C::mScrollView, kRunTime);
    center.Field("mCenteredObject", &C::mCenteredObject, kRunTime);
    ORVAN_SCRIPTING_METHOD(center, get_centeredObject);
    ORVAN_SCRIPTING_METHOD(center, Start);
    ORVAN_SCRIPTING_METHOD(center, OnEnable);
    ORVAN_SCRIPTING_METHOD(center, OnDisable);
    ORVAN_SCRIPTING_METHOD(center, OnValidate);
    ORVAN_SCRIPTING_METHOD(center, OnDragFinished);
    ORVAN_SCRIPTING_METHOD(center, Recenter);
    // The cast selects the one-argument overload; the one taking a panel centre is not registered.
    center.Method<static_cast<void (C::*)(Ref<Transform>)>(&C::CenterOn)>("CenterOn");
    center.Property("centeredObject", "get_centeredObject");
    // Registered before the callback type, which needs the resulting class as its declaring type.
    const ScriptingClassPtr centerClass = center.Register();
    Scripting::ClassBuilder<C::OnCenterCallback> cb(image, "", "OnCenterCallback",
                                                    System::MulticastDelegate::s_ScriptingClass);
    cb.DeclaringType(centerClass);
    cb.Register();

    using K = UICenterScrollViewOnClick;
    Scripting::ClassBuilder<K> click(image, "", "UICenterScrollViewOnClick", MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_METHOD(click, OnClick);
    click.Register();
}
