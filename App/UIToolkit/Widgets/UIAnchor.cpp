/*
 * Places a transform on a side, a corner or the centre of a reference rectangle, plus offsets.
 * Start settles the target, root and camera and then runs Update, which finds the rectangle, picks
 * the point, converts it to world space and moves the transform there. With runOnce the component
 * switches itself off after a placement in play mode; from then on the static screen resize event
 * calls Update directly.
 */
#include "App/UIToolkit/Widgets/UIAnchor.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/ReferenceRectInternal.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    // Builds a new delegate on each call. Removal still works because delegates are equal when
    // object and method are the same.
    Ref<UICamera::ScreenResizeHandler> ResizeHandler(UIAnchor* self)
    {
        return Scripting::NewDelegate<UICamera::ScreenResizeHandler, &UIAnchor::HandleScreenResize>(Ref<UIAnchor>(self));
    }
}

void UIAnchor::Construct()
{
    side = Side::Center;
    runOnce = true;
    relativeOffset = Vector2(0.0f, 0.0f);
    pixelOffset = Vector2(0.0f, 0.0f);
    mRect = Rect();
}

void UIAnchor::Awake()
{
    mTrans = get_transform();
    mAnim = GetComponent<Animation>();
    UICamera::onScreenResize = Scripting::Combine(UICamera::onScreenResize, ResizeHandler(this));
}

// The event is static and would otherwise go on holding and calling this anchor after its
// destruction.
void UIAnchor::OnDestroy()
{
    UICamera::onScreenResize = Scripting::Remove(UICamera::onScreenResize, ResizeHandler(this));
}

void UIAnchor::HandleScreenResize()
{
    // Anchors without runOnce need no call here, as their own Update keeps running. Before Start
    // the camera and root are not settled yet.
    if (mStarted && runOnce)
        Update();
}

void UIAnchor::Start()
{
    // A widget target is moved into target, but an object already set there wins.
    if (!Exists(target) && Exists(widgetTarget))
    {
        target = widgetTarget->get_gameObject();
        widgetTarget = nullptr;
    }
    mRoot = LoomTools::FindInParents<UIRoot>(get_gameObject());
    if (!Exists(targetCamera))
        targetCamera = LoomTools::FindCameraForLayer(get_gameObject()->get_layer());
    Update();
    mStarted = true;
}

void UIAnchor::Update()
{
    // A playing animation owns the position. Returning here also skips the switch-off below, so a
    // runOnce anchor is placed once the animation ends.
    if (Exists(mAnim) && mAnim->get_enabled() && mAnim->get_isPlaying())
        return;

    const Ref<Transform> targetTrans = Exists(target) ? target->get_transform() : nullptr;
    const ScreenHelpers::Reference ref = ScreenHelpers::FindReference(target, targetTrans, targetCamera, mRoot);
    // Without a reference the component stays enabled and tries again on the next update.
    if (ref.kind == ScreenHelpers::ReferenceKind::None)
        return;
    mRect = ref.rect;
    const bool cameraSpace = ref.kind == ScreenHelpers::ReferenceKind::Camera;

    const float cx = (mRect.get_xMin() + mRect.get_xMax()) * 0.5f;
    const float cy = (mRect.get_yMin() + mRect.get_yMax()) * 0.5f;
    Vector3 v(cx, cy, 0.0f);
    if (side != Side::Center)
    {
        switch (side)
        {
        case Side::Left: v = Vector3(mRect.get_xMin(), cy, 0.0f); break;
        case Side::TopLeft: v = Vector3(mRect.get_xMin(), mRect.get_yMax(), 0.0f); break;
        case Side::Top: v = Vector3(cx, mRect.get_yMax(), 0.0f); break;
        case Side::TopRight: v = Vector3(mRect.get_xMax(), mRect.get_yMax(), 0.0f); break;
        case Side::Right: v = Vector3(mRect.get_xMax(), cy, 0.0f); break;
        case Side::BottomRight: v = Vector3(mRect.get_xMax(), mRect.get_yMin(), 0.0f); break;
        case Side::Bottom: v = Vector3(cx, mRect.get_yMin(), 0.0f); break;
        default: v = Vector3(mRect.get_xMin(), mRect.get_yMin(), 0.0f); break;
        }
    }
    // Relative offsets are fractions of the rectangle: at a width of 800, 0.1 and a pixel offset
    // of 5 move the point by 85.
    v.x += pixelOffset.x + mRect.width * relativeOffset.x;
    v.y += pixelOffset.y + mRect.height * relativeOffset.y;

    if (cameraSpace)
    {
        // A perspective camera's point stays where the offsets put it: a
        // whole pixel there is not a whole unit in the world.
        if (targetCamera->get_orthographic())
        {
            v.x = Mathf::Round(v.x);
            v.y = Mathf::Round(v.y);
        }
        // ScreenToWorldPoint reads z as the distance from the camera, so the transform's own
        // distance is passed to keep its depth.
        v.z = targetCamera->WorldToScreenPoint(mTrans->get_position()).z;
        v = targetCamera->ScreenToWorldPoint(v);
    }
    else
    {
        v.x = Mathf::Round(v.x);
        v.y = Mathf::Round(v.y);
        // The point is still local here: to the panel if the reference has one, otherwise to the
        // target's parent. A target without a parent is in world space already.
        if (Exists(ref.panel))
            v = ref.panel->get_cachedTransform()->TransformPoint(v);
        else if (Exists(targetTrans->get_parent()))
            v = targetTrans->get_parent()->TransformPoint(v);
        // The conversion may change z; the transform keeps its own world depth.
        v.z = mTrans->get_position().z;
    }

    // An unchanged position is not written again.
    if (mTrans->get_position() != v)
        mTrans->set_position(v);
    // Outside play mode the anchor stays enabled, so it keeps following changes.
    if (runOnce && Application::get_isPlaying())
        set_enabled(false);
}
