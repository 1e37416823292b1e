/*
 * Lifts UI elements out of their layout, moves them with a pointer and drops them into a container
 * or back under their old parent. Pointer events or, for press and hold, the frame update lead to
 * StartDragging, which marks this item or a fresh clone as dragging and hands over to
 * OnDragDropStart. Moves then pass through OnDrag to OnDragDropMove, and the end through
 * StopDragging to OnDragDropRelease. mDragging tells whether a lift is in progress and mTouchID
 * which pointer owns it. The old parent must be recorded before the item is moved, since the way
 * back depends on it.
 */
#include "App/UIToolkit/Interaction/UIDragAndDrop.h"

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UITable.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

using Scripting::Ref;
using namespace OrvanEngine;

// ---- UIDragAndDropItem ----

void UIDragAndDropItem::Construct()
{
    pressAndHoldDelay = 1.0f;
    mTouchID = kNoTouch;
}

// OnDragDropStart dereferences mTrans unchecked, so this has to run before the first lift. The
// other components may be missing and are tested where they are used.
void UIDragAndDropItem::Start()
{
    mTrans = get_transform();
    mCollider = GetComponent<Collider>();
    mCollider2D = GetComponent<Collider2D>();
    mButton = GetComponent<UIButton>();
    mDragScrollView = GetComponent<UIDragScrollView>();
}

void UIDragAndDropItem::OnPress(bool pressed)
{
    if (pressed)
    {
        // Stores the moment the hold is complete, not the moment of the press: a press at 10.0
        // with a delay of 1.0 lifts on the first update after 11.0.
        mDragStartTime = UnscaledClock::get_time() + pressAndHoldDelay;
        mPressed = true;
    }
    else
        mPressed = false;
}

void UIDragAndDropItem::Update()
{
    if (restriction != Restriction::PressAndHold || !mPressed || mDragging ||
        !(mDragStartTime < UnscaledClock::get_time()))
        return;
    // The hold lifts the item outside the event camera's processing, where
    // no pointer (or another one) is current: the pointer holding the item
    // is made current while it lifts, so the drag belongs to that pointer
    // and its moves and release reach the item.
    std::int32_t id = 0;
    Ref<UICamera::PointerState> holder;
    if (!UICamera::FindPressingPointer(get_gameObject(), id, holder))
    {
        // With no pointer found holding the item, the drag starts with whatever pointer is
        // current.
        StartDragging();
        return;
    }
    // Must be declared before the two assignments below: its members capture the current pointer
    // here, and the destructor puts it back however StartDragging leaves.
    struct Restore
    {
        std::int32_t id = UICamera::activePointerId;
        Ref<UICamera::PointerState> pointer = UICamera::activePointer;
        ~Restore()
        {
            UICamera::activePointerId = id;
            UICamera::activePointer = pointer;
        }
    } restore;
    UICamera::activePointerId = id;
    UICamera::activePointer = holder;
    StartDragging();
}

void UIDragAndDropItem::OnDragStart()
{
    // An owner in mTouchID means a pointer already drags this item, so a second one cannot lift it
    // again.
    if (!get_enabled() || mTouchID != kNoTouch)
        return;
    if (restriction != Restriction::None)
    {
        // This restriction is served by Update alone; plain movement never starts the drag.
        if (restriction == Restriction::PressAndHold)
            return;
        // The larger axis of the movement so far decides. For Horizontal, (12, 5) starts a drag
        // and (5, 12) does not; a tie such as (8, 8), or no pointer at all, passes under either
        // restriction.
        const Ref<UICamera::PointerState> pointer = UICamera::activePointer;
        const Vector2 delta = pointer != nullptr ? pointer->totalDelta : Vector2(0.0f, 0.0f);
        if (restriction == Restriction::Horizontal && Mathf::Abs(delta.x) < Mathf::Abs(delta.y))
            return;
        if (restriction == Restriction::Vertical && Mathf::Abs(delta.x) > Mathf::Abs(delta.y))
            return;
    }
    StartDragging();
}

void UIDragAndDropItem::StartDragging()
{
    if (mDragging)
        return;
    if (!cloneOnDrag)
    {
        // Set before the hook runs, so a nested call to StartDragging returns at once.
        mDragging = true;
        OnDragDropStart();
        return;
    }
    const Ref<Transform> parent = get_transform()->get_parent();
    const Ref<GameObject> clone =
        LoomTools::AddChild(Object::op_Implicit(parent) ? parent->get_gameObject() : nullptr, get_gameObject());
    if (!Object::op_Implicit(clone))
        return;
    const Ref<Transform> own = get_transform();
    const Ref<Transform> t = clone->get_transform();
    // The clone hangs under the same parent, so the local values put it exactly over this item.
    t->set_localPosition(own->get_localPosition());
    t->set_localRotation(own->get_localRotation());
    t->set_localScale(own->get_localScale());

    const Ref<UIButtonColor> cloneColor = clone->GetComponent<UIButtonColor>();
    if (Object::op_Implicit(cloneColor))
    {
        const Ref<UIButtonColor> ownColor = GetComponent<UIButtonColor>();
        if (Object::op_Implicit(ownColor))
            cloneColor->set_normalColor(ownColor->get_normalColor());
    }
    // Makes the clone, not this item, the object the pointer is dragging.
    if (UICamera::activePointer != nullptr)
        UICamera::activePointer->draggedTarget = clone;

    const Ref<UIDragAndDropItem> item = clone->GetComponent<UIDragAndDropItem>();
    if (!Object::op_Implicit(item))
        return;
    // The clone is marked as dragging directly, because its own StartDragging would make yet
    // another copy. Start is called by hand since OnDragDropStart needs mTrans at once.
    item->mDragging = true;
    item->Start();
    item->OnDragDropStart();
}

void UIDragAndDropItem::OnDrag(Vector2 delta)
{
    // Only the pointer recorded at the lift may move the item; other pointers' deltas are dropped.
    if (!mDragging || !get_enabled() || mTouchID != UICamera::activePointerId)
        return;
    // An item outside any root moves by the delta as it is.
    const float scale = Object::op_Implicit(mRoot) ? mRoot->get_pixelSizeAdjustment() : 1.0f;
    OnDragDropMove(delta * scale);
}

void UIDragAndDropItem::OnDragEnd()
{
    if (!get_enabled() || mTouchID != UICamera::activePointerId)
        return;
    // The object under the dragging pointer: the event camera names the
    // hovered object only after the drag's end has been sent.
    const Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    StopDragging(pointer != nullptr ? pointer->currentTarget : UICamera::hoverTarget);
}

void UIDragAndDropItem::StopDragging(Ref<GameObject> go)
{
    if (!mDragging)
        return;
    // Cleared before the release hook, so a repeated or nested call does nothing and each lift is
    // released once.
    mDragging = false;
    OnDragDropRelease(go);
}

// Switches off just one thing, in the order button, collider, 2D collider. A disabled collider is
// no longer hit by the pointer's ray, so what lies beneath the item can be found on release.
void UIDragAndDropItem::SetInert(bool inert)
{
    if (Object::op_Implicit(mButton))
        mButton->set_isInteractive(!inert);
    else if (Object::op_Implicit(mCollider))
        mCollider->set_enabled(!inert);
    else if (Object::op_Implicit(mCollider2D))
        mCollider2D->set_enabled(!inert);
}

// Searches upwards from mParent, so mParent has to be current before each call.
void UIDragAndDropItem::FindLayouts()
{
    mGrid = LoomTools::FindInParents<UIGrid>(mParent);
    mTable = LoomTools::FindInParents<UITable>(mParent);
}

// Relies on the last FindLayouts. The layouts are only flagged here through repositionNow.
void UIDragAndDropItem::RepositionLayouts()
{
    LoomTools::NotifyParentChanged(get_gameObject());
    if (Object::op_Implicit(mTable))
        mTable->set_repositionNow(true);
    if (Object::op_Implicit(mGrid))
        mGrid->set_repositionNow(true);
}

// Overrides should call this base version: it records the owning pointer and the old parent,
// without which OnDrag rejects the moves and the release has no parent to return to.
void UIDragAndDropItem::OnDragDropStart()
{
    if (Object::op_Implicit(mDragScrollView))
        mDragScrollView->set_enabled(false);
    SetInert(true);
    mTouchID = UICamera::activePointerId;
    // Parent, root and layouts are looked up before the reparenting below; afterwards the search
    // would start from the drag root. With no drag root the item stays under its parent.
    mParent = mTrans->get_parent();
    mRoot = LoomTools::FindInParents<UIRoot>(mParent);
    FindLayouts();
    if (Object::op_Implicit(UIDragAndDropRoot::root))
        mTrans->set_parent(UIDragAndDropRoot::root);
    Vector3 pos = mTrans->get_localPosition();
    pos.z = 0.0f;
    mTrans->set_localPosition(pos);
    // A running tween or spring would write the position too and pull the item away from the
    // pointer.
    const Ref<TweenPosition> tp = GetComponent<TweenPosition>();
    if (Object::op_Implicit(tp))
        tp->set_enabled(false);
    const Ref<SpringPosition> sp = GetComponent<SpringPosition>();
    if (Object::op_Implicit(sp))
        sp->set_enabled(false);
    // Comes after the item has left, so the old grid or table can close the gap.
    RepositionLayouts();
}

void UIDragAndDropItem::OnDragDropMove(Vector2 delta)
{
    mTrans->set_localPosition(mTrans->get_localPosition() + Vector3(delta.x, delta.y, 0.0f));
}

// Ends the lift. For a clone this means destruction only: no container is looked up and
// OnDragDropEnd is not called, so an override that wants the drop of a copy must act before
// calling this.
void UIDragAndDropItem::OnDragDropRelease(Ref<GameObject> surface)
{
    if (cloneOnDrag)
    {
        // The copy; the item it came from never moved.
        LoomTools::DestroyDeferred(get_gameObject());
        return;
    }
    mTouchID = kNoTouch;
    SetInert(false);
    const Ref<UIDragAndDropContainer> container =
        Object::op_Implicit(surface) ? LoomTools::FindInParents<UIDragAndDropContainer>(surface) : nullptr;
    if (Object::op_Implicit(container))
    {
        // Falls back to the container's own transform, which also covers a container whose Start
        // has not yet filled reparentTarget.
        mTrans->set_parent(Object::op_Implicit(container->reparentTarget) ? container->reparentTarget
                                                                          : container->get_transform());
        Vector3 pos = mTrans->get_localPosition();
        pos.z = 0.0f;
        mTrans->set_localPosition(pos);
    }
    else
        mTrans->set_parent(mParent);
    // Read back from the transform so that the layouts found next are those of the new place; the
    // old ones were flagged at the lift.
    mParent = mTrans->get_parent();
    FindLayouts();
    if (Object::op_Implicit(mDragScrollView))
        StartCoroutine(EnableDragScrollView());
    RepositionLayouts();
    OnDragDropEnd();
}

// Keeps scroll dragging off for the rest of the frame of the release. The component is tested
// again after the wait because it may have been destroyed meanwhile.
Scripting::Enumerator UIDragAndDropItem::EnableDragScrollView()
{
    co_yield WaitForEndOfFrame::New();
    if (Object::op_Implicit(mDragScrollView))
        mDragScrollView->set_enabled(true);
}

// ---- Container and root ----

void UIDragAndDropContainer::Start()
{
    if (!Object::op_Implicit(reparentTarget))
        reparentTarget = get_transform();
}

void UIDragAndDropRoot::OnEnable()
{
    root = get_transform();
}

// Clears the shared root only if it is still this one. If A is enabled, then B, root is B, and
// disabling A leaves it alone.
void UIDragAndDropRoot::OnDisable()
{
    if (root == get_transform())
        root = nullptr;
}

// ---- Registration ----

void RegisterDragAndDropClasses(ScriptingImagePtr image)
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // Run-time fields are registered as private and not serialized, so drag state is not saved
    // with the item.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;

    using I = UIDragAndDropItem;
    Scripting::ClassBuilder<I> item(image, "", "UIDragAndDropItem", MonoBehaviour::s_ScriptingClass);
    item.Method<&I::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(item, restriction);
    ORVAN_SCRIPTING_FIELD(item, cloneOnDrag);
    ORVAN_SCRIPTING_FIELD(item, pressAndHoldDelay);
    item.Field("mTrans", &I::mTrans, kRunTime);
    item.Field("mParent", &I::mParent, kRunTime);
    item.Field("mCollider", &I::mCollider, kRunTime);
    item.Field("mCollider2D", &I::mCollider2D, kRunTime);
    item.Field("mButton", &I::mButton, kRunTime);
    item.Field("mRoot", &I::mRoot, kRunTime);
    item.Field("mGrid", &I::mGrid, kRunTime);
    item.Field("mTable", &I::mTable, kRunTime);
    item.Field("mTouchID", &I::mTouchID, kRunTime);
    item.Field("mDragStartTime", &I::mDragStartTime, kRunTime);
    item.Field("mDragScrollView", &I::mDragScrollView, kRunTime);
    item.Field("mPressed", &I::mPressed, kRunTime);
    item.Field("mDragging", &I::mDragging, kRunTime);
    // The virtual methods are registered in the slot order in which the class declares them.
    item.Method<&I::Start>("Start", kVirtual);
    item.Method<&I::StartDragging>("StartDragging", kVirtual);
    item.Method<&I::OnDragDropStart>("OnDragDropStart", kVirtual);
    item.Method<&I::OnDragDropMove>("OnDragDropMove", kVirtual);
    item.Method<&I::OnDragDropRelease>("OnDragDropRelease", kVirtual);
    item.Method<&I::OnDragDropEnd>("OnDragDropEnd", kVirtual);
    ORVAN_SCRIPTING_METHOD(item, Update);
    ORVAN_SCRIPTING_METHOD(item, OnPress);
    ORVAN_SCRIPTING_METHOD(item, OnDragStart);
    ORVAN_SCRIPTING_METHOD(item, OnDrag);
    ORVAN_SCRIPTING_METHOD(item, OnDragEnd);
    ORVAN_SCRIPTING_METHOD(item, StopDragging);
    const ScriptingClassPtr itemClass = item.Register();
    Scripting::RegisterEnum<I::Restriction>(image, "", "Restriction", itemClass);

    using C = UIDragAndDropContainer;
    Scripting::ClassBuilder<C> container(image, "", "UIDragAndDropContainer", MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(container, reparentTarget);
    ORVAN_SCRIPTING_METHOD(container, Start);
    container.Register();

    using R = UIDragAndDropRoot;
    Scripting::ClassBuilder<R> root(image, "", "UIDragAndDropRoot", MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_STATIC_FIELD(root, root);
    ORVAN_SCRIPTING_METHOD(root, OnEnable);
    ORVAN_SCRIPTING_METHOD(root, OnDisable);
    root.Register();
}
