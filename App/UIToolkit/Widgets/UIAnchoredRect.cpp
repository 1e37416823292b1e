/*
 * Keeps the edges of a rectangle attached to other objects: each edge holds a target, a fraction
 * of that target's extent and a whole-number offset, from which a subclass's OnAnchor places the
 * rectangle. ResetAnchors turns the targets into cached rectangles and cameras; get_anchorCamera,
 * GetSides, GetLocalPos and Update call it first when anchorsCached is false. Update brings the
 * target rectangles up to date before it calls OnAnchor, so chains of anchors settle within one
 * frame. The link to the parent rectangle and the entry in its children list are made in OnInit,
 * moved in ParentHasChanged and dropped in OnDisable.
 */
#include "App/UIToolkit/Widgets/UIAnchoredRect.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cmath>

using namespace OrvanEngine;
using Scripting::Ref;
using Edge = UIAnchoredRect::Edge;

namespace
{
    // The engine's liveness rule (set, with a native object), read here
    // rather than called: every widget asks it of its cached game object
    // on each panel rebuild.
    bool Exists(const Ref<Object>& object)
    {
        return object != nullptr && object->GetNativePointer() != 0;
    }

    // Anchor offsets round with floor(x + 0.5).
    std::int32_t RoundOffset(float value)
    {
        // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2. The sum is taken in
        // double because in float 0.49999997 + 0.5 would already round to 1.
        return Scripting::ConvertToInt32(std::floor(double(value) + 0.5));
    }
}

// ---- Edge ----

Ref<Edge> Edge::New(float relativeValue)
{
    Ref<Edge> edge(static_cast<Edge*>(NewScriptingObject(s_ScriptingClass)));
    edge->Construct(relativeValue);
    return edge;
}

void Edge::Set(float rel, float abs)
{
    if (!LoomMath::AcceptFinite("UIAnchoredRect.Edge.Set", {rel, abs}))
        return;
    relative = rel;
    absolute = RoundOffset(abs);
}

void Edge::Set(Ref<Transform> t, float rel, float abs)
{
    // Checked before the target is stored, so refused numbers do not leave a new target paired
    // with the old offsets.
    if (!LoomMath::AcceptFinite("UIAnchoredRect.Edge.Set", {rel, abs}))
        return;
    // rect and targetCam still describe the previous target until ResetAnchors runs.
    target = t;
    Set(rel, abs);
}

void Edge::SetToNearest(float abs0, float abs1, float abs2)
{
    SetToNearest(0.0f, 0.5f, 1.0f, abs0, abs1, abs2);
}

void Edge::SetToNearest(float rel0, float rel1, float rel2, float abs0, float abs1, float abs2)
{
    if (!LoomMath::AcceptFinite("UIAnchoredRect.Edge.SetToNearest", {rel0, rel1, rel2, abs0, abs1, abs2}))
        return;
    const float a0 = Mathf::Abs(abs0);
    const float a1 = Mathf::Abs(abs1);
    const float a2 = Mathf::Abs(abs2);
    // The magnitudes only choose; the signed offset is what gets stored. With offsets 12, -3 and
    // 40 the second candidate wins and absolute becomes -3.
    if (a0 < a1 && a0 < a2)
        Set(rel0, abs0);
    else if (a1 < a0 && a1 < a2)
        Set(rel1, abs1);
    else
        Set(rel2, abs2);
}

// Solves for absolute while relative stays fixed. With the target's sides at x 100 and 300,
// relative 0.5 and localPos 215, the edge lies at 200 and absolute becomes 15. When rect is null
// the target is used unchecked, so it must exist; SetAnchoredEdges tests that before calling.
void Edge::SetHorizontal(Ref<Transform> parent, float localPos)
{
    float edge;
    if (rect != nullptr)
    {
        UIAnchoredRect::Corners sides = rect->GetSides(parent);
        edge = Mathf::Lerp(sides[0].x, sides[2].x, relative);
    }
    else
    {
        // A plain object has no extent, so relative plays no part here. Without a parent the
        // position stays in world space.
        Vector3 position = target->get_position();
        if (Exists(parent))
            position = parent->InverseTransformPoint(position);
        edge = position.x;
    }
    if (!LoomMath::AcceptFinite("UIAnchoredRect.Edge.SetHorizontal", {localPos, edge}))
        return;
    absolute = RoundOffset(localPos - edge);
}

void Edge::SetVertical(Ref<Transform> parent, float localPos)
{
    float edge;
    if (rect != nullptr)
    {
        UIAnchoredRect::Corners sides = rect->GetSides(parent);
        // Index 3 is the bottom side and index 1 the top, so relative 0 means the bottom edge and
        // 1 the top.
        edge = Mathf::Lerp(sides[3].y, sides[1].y, relative);
    }
    else
    {
        Vector3 position = target->get_position();
        if (Exists(parent))
            position = parent->InverseTransformPoint(position);
        edge = position.y;
    }
    if (!LoomMath::AcceptFinite("UIAnchoredRect.Edge.SetVertical", {localPos, edge}))
        return;
    absolute = RoundOffset(localPos - edge);
}

// A rectangle on the target takes precedence over a camera. A target with neither has no sides, so
// callers must be ready for null.
UIAnchoredRect::Corners Edge::GetSides(Ref<Transform> relativeTo)
{
    if (!Exists(target))
        return nullptr;
    if (rect != nullptr)
        return rect->GetSides(relativeTo);
    // This is a camera sitting on the target itself, unlike targetCam, which is looked up by the
    // target's layer.
    Ref<Camera> cam = target->get_gameObject()->GetComponent<Camera>();
    if (Exists(cam))
        return LoomTools::GetSides(cam, relativeTo);
    return nullptr;
}

// ---- Rectangle ----

void UIAnchoredRect::Construct()
{
    // With zero offsets these fractions put each edge on the same side of its target.
    leftAnchor = Edge::New(0.0f);
    rightAnchor = Edge::New(1.0f);
    bottomAnchor = Edge::New(0.0f);
    topAnchor = Edge::New(1.0f);
    updateAnchors = AnchorUpdate::OnUpdate;
    children = FastList<Ref<UIAnchoredRect>>::New();
    changed = true;
    // Makes the first Update evaluate the anchors in every mode, not just OnUpdate.
    updateAnchorsPending = true;
    // Frame counts are not negative, so -1 matches no frame and the next Update is not skipped.
    updateFrame = -1;
    finalAlpha = 1.0f;
}

Ref<GameObject> UIAnchoredRect::get_cachedGameObject()
{
    if (!Exists(mGo))
        mGo = get_gameObject();
    return mGo;
}

Ref<Transform> UIAnchoredRect::get_cachedTransform()
{
    if (!Exists(mTrans))
        mTrans = get_transform();
    return mTrans;
}

Ref<Camera> UIAnchoredRect::get_anchorCamera()
{
    if (!anchorsCached)
        ResetAnchors();
    return mCam;
}

bool UIAnchoredRect::get_isFullyAnchored()
{
    return Exists(leftAnchor->target) && Exists(rightAnchor->target) && Exists(bottomAnchor->target) &&
           Exists(topAnchor->target);
}

bool UIAnchoredRect::get_isAnchoredHorizontally()
{
    return Exists(leftAnchor->target) || Exists(rightAnchor->target);
}

bool UIAnchoredRect::get_isAnchoredVertically()
{
    return Exists(bottomAnchor->target) || Exists(topAnchor->target);
}

// Rewrites the offsets to match a new placement; otherwise the next OnAnchor would start from the
// old ones. With x 10 and width 50, the left edge is solved for 10 and the right edge for 60.
void UIAnchoredRect::SetAnchoredEdges(Ref<Transform> parent, float x, float y, float width, float height)
{
    if (!LoomMath::AcceptFinite("UIAnchoredRect.SetAnchoredEdges", {x, y, width, height}))
        return;
    if (Exists(leftAnchor->target))
        leftAnchor->SetHorizontal(parent, x);
    if (Exists(rightAnchor->target))
        rightAnchor->SetHorizontal(parent, x + width);
    if (Exists(bottomAnchor->target))
        bottomAnchor->SetVertical(parent, y);
    if (Exists(topAnchor->target))
        topAnchor->SetVertical(parent, y + height);
}

bool UIAnchoredRect::get_isAnchored()
{
    // One live target is enough, but a subclass can still veto anchoring through
    // get_canBeAnchored.
    return (Exists(leftAnchor->target) || Exists(rightAnchor->target) || Exists(bottomAnchor->target) ||
            Exists(topAnchor->target)) &&
           get_canBeAnchored();
}

Ref<UIAnchoredRect> UIAnchoredRect::FindParentRect()
{
    // Starting at the parent transform keeps a rectangle from finding itself.
    Ref<Transform> parent = get_cachedTransform()->get_parent();
    return LoomTools::FindInParents<UIAnchoredRect>(parent);
}

Ref<UIAnchoredRect> UIAnchoredRect::get_parent()
{
    // A separate flag is needed because null is a valid cached answer: a rectangle without an
    // ancestor does not search again on each call.
    if (!parentFound)
    {
        parentFound = true;
        mParent = FindParentRect();
    }
    return mParent;
}

Ref<UIRoot> UIAnchoredRect::get_root()
{
    Ref<UIAnchoredRect> top = this;
    for (Ref<UIAnchoredRect> above = get_parent(); Exists(above); above = above->get_parent())
        top = above;
    // The root is cached on the topmost rectangle only, so everything below it shares one lookup.
    // rootSet also lets a missing root be remembered.
    if (!top->rootSet)
    {
        top->rootSet = true;
        top->mRoot = LoomTools::FindInParents<UIRoot>(top->get_cachedTransform());
    }
    return top->mRoot;
}

float UIAnchoredRect::get_cameraRayDistance()
{
    Ref<Camera> cam = get_anchorCamera();
    if (!Exists(cam))
        return 0.0f;
    if (!cam->get_orthographic())
    {
        Ref<Transform> t = get_cachedTransform();
        Ref<Transform> camTransform = cam->get_transform();
        // The rectangle's own plane, facing backwards. A camera at z -10 looking along +z at an
        // unrotated rectangle at z 0 gets a distance of 10.
        const Plane plane(t->get_rotation() * Vector3::get_back(), t->get_position());
        const Ray ray(camTransform->get_position(), camTransform->get_forward());
        float distance = 0.0f;
        if (plane.Raycast(ray, &distance))
            return distance;
    }
    // Orthographic cameras, and perspective ones whose ray does not hit the plane, use the middle
    // of the clip range: near -10 and far 10 give 0.
    return Mathf::Lerp(cam->get_nearClipPlane(), cam->get_farClipPlane(), 0.5f);
}

void UIAnchoredRect::Invalidate(bool includeChildren)
{
    changed = true;
    if (!includeChildren)
        return;
    // The flag is passed on as true, so the whole subtree is marked and not just the direct
    // children.
    for (std::int32_t i = 0; i < children->size; ++i)
        children->buffer[i]->Invalidate(true);
}

UIAnchoredRect::Corners UIAnchoredRect::GetSides(Ref<Transform> relativeTo)
{
    if (!anchorsCached)
        ResetAnchors();
    if (Exists(mCam))
        return LoomTools::GetSides(mCam, get_cameraRayDistance(), relativeTo);
    if (mSides == nullptr)
        mSides = Corners::New(4);
    // Without a camera there is no extent to report, so all four sides collapse to the position.
    // An edge anchored here then gets the same point whatever its relative value is.
    const Vector3 position = get_cachedTransform()->get_position();
    for (std::int32_t i = 0; i < 4; ++i)
        mSides[i] = position;
    if (Exists(relativeTo))
    {
        for (std::int32_t i = 0; i < 4; ++i)
            mSides[i] = relativeTo->InverseTransformPoint(mSides[i]);
    }
    return mSides;
}

UIAnchoredRect::Vector3 UIAnchoredRect::GetLocalPos(Ref<Edge> edge, Ref<Transform> relativeTo)
{
    if (!anchorsCached)
        ResetAnchors();
    if (!Exists(mCam) || !Exists(edge->targetCam))
        return get_cachedTransform()->get_localPosition();
    const Rect rect = edge->targetCam->get_rect();
    Vector3 viewport = edge->targetCam->WorldToViewportPoint(edge->target->get_position());
    // Turns a point within the target camera's viewport into a fraction of the screen. For a
    // camera covering the right half (x 0.5, width 0.5), viewport x 0.5 becomes 0.75. The depth in
    // z is passed on unchanged.
    viewport = Vector3(viewport.x * rect.width + rect.x, viewport.y * rect.height + rect.y, viewport.z);
    Vector3 point = mCam->ViewportToWorldPoint(viewport);
    if (Exists(relativeTo))
        point = relativeTo->InverseTransformPoint(point);
    // Rounded after the change of space, so x and y are whole in relativeTo's units when it is
    // given; z is not rounded.
    point.x = std::floor(point.x + 0.5f);
    point.y = std::floor(point.y + 0.5f);
    return point;
}

void UIAnchoredRect::UpdateAnchors()
{
    // OnStart rectangles are left out of this immediate pass. After ResetAnchors they are still
    // placed by the next Update, through updateAnchorsPending.
    if (get_isAnchored() && updateAnchors != AnchorUpdate::OnStart)
        OnAnchor();
}

void UIAnchoredRect::SetAnchor(Ref<Transform> t)
{
    leftAnchor->target = t;
    rightAnchor->target = t;
    topAnchor->target = t;
    bottomAnchor->target = t;
    // Must come before UpdateAnchors, or OnAnchor would work with the rectangles and cameras of
    // the previous target.
    ResetAnchors();
    UpdateAnchors();
}

void UIAnchoredRect::SetAnchor(Ref<GameObject> go)
{
    SetAnchor(Exists(go) ? go->get_transform() : Ref<Transform>());
}

void UIAnchoredRect::SetAnchor(Ref<GameObject> go, std::int32_t left, std::int32_t bottom, std::int32_t right,
                               std::int32_t top)
{
    const Ref<Transform> t = Exists(go) ? go->get_transform() : Ref<Transform>();
    leftAnchor->target = t;
    rightAnchor->target = t;
    topAnchor->target = t;
    bottomAnchor->target = t;
    // Each edge is tied to its own side of the target, so left 10, bottom 10, right -10 and top
    // -10 describe the target's rectangle shrunk by 10 all round.
    leftAnchor->relative = 0.0f;
    rightAnchor->relative = 1.0f;
    bottomAnchor->relative = 0.0f;
    topAnchor->relative = 1.0f;
    leftAnchor->absolute = left;
    rightAnchor->absolute = right;
    bottomAnchor->absolute = bottom;
    topAnchor->absolute = top;
    ResetAnchors();
    UpdateAnchors();
}

void UIAnchoredRect::ResetAnchors()
{
    anchorsCached = true;
    Ref<Edge> edges[4] = {leftAnchor, bottomAnchor, rightAnchor, topAnchor};
    for (Ref<Edge>& edge : edges)
        edge->rect = Exists(edge->target) ? edge->target->get_gameObject()->GetComponent<UIAnchoredRect>() : nullptr;
    mCam = LoomTools::FindCameraForLayer(get_cachedGameObject()->get_layer());
    for (Ref<Edge>& edge : edges)
    {
        // Only a plain object needs a camera of its own; a rectangle target answers through its
        // GetSides.
        edge->targetCam = Exists(edge->target) && !Exists(edge->rect)
                              ? LoomTools::FindCameraForLayer(edge->target->get_gameObject()->get_layer())
                              : nullptr;
    }
    updateAnchorsPending = true;
}

void UIAnchoredRect::ResetAndUpdateAnchors()
{
    ResetAnchors();
    UpdateAnchors();
}

void UIAnchoredRect::ParentHasChanged()
{
    parentFound = false;
    Ref<UIAnchoredRect> found = FindParentRect();
    if (Object::op_Equality(found, mParent))
        return;
    // The old parent has to drop this rectangle before mParent is overwritten, or its list would
    // keep the entry.
    if (Exists(mParent))
        mParent->children->Remove(this);
    mParent = found;
    if (Exists(mParent))
        mParent->children->Add(this);
    rootSet = false;
}

// ---- Engine messages ----

void UIAnchoredRect::OnEnable()
{
    updateFrame = -1;
    // In this mode the targets are resolved afresh and evaluated once after each enabling.
    if (updateAnchors == AnchorUpdate::OnEnable)
    {
        anchorsCached = false;
        updateAnchorsPending = true;
    }
    // On the first enabling Start has not run yet and does this itself; later enablings have no
    // Start, so the parent link is restored here.
    if (started)
        OnInit();
    updateFrame = -1;
}

void UIAnchoredRect::Start()
{
    started = true;
    OnInit();
    OnStart();
}

void UIAnchoredRect::OnInit()
{
    changed = true;
    rootSet = false;
    parentFound = false;
    Ref<UIAnchoredRect> above = get_parent();
    if (Exists(above))
        above->children->Add(this);
}

void UIAnchoredRect::OnDisable()
{
    // Uses the stored mParent rather than a new search, so the entry leaves the list this
    // rectangle was linked to even if the hierarchy has changed since.
    if (Exists(mParent))
        mParent->children->Remove(this);
    mParent = nullptr;
    mRoot = nullptr;
    rootSet = false;
    parentFound = false;
}

void UIAnchoredRect::Update()
{
    if (!anchorsCached)
        ResetAnchors();
    const std::int32_t frame = Time::get_frameCount();
    // A rectangle already evaluated this frame, for instance as someone's target, leaves here and
    // skips OnUpdate as well.
    if (frame == updateFrame)
        return;
    if (updateAnchors == AnchorUpdate::OnUpdate || updateAnchorsPending)
    {
        // Written before the targets are visited, so two rectangles
        // anchored to each other stop at the second visit.
        updateFrame = frame;
        // Cleared before OnAnchor, so a ResetAnchors call made during it is kept for the next
        // frame.
        updateAnchorsPending = false;
        bool anchored = false;
        Ref<Edge> edges[4] = {leftAnchor, bottomAnchor, rightAnchor, topAnchor};
        for (Ref<Edge>& edge : edges)
        {
            if (!Exists(edge->target))
                continue;
            anchored = true;
            // Targets go first so that OnAnchor reads this frame's sides. One that has already
            // recorded this frame is skipped, as when two edges share it.
            if (Exists(edge->rect) && edge->rect->updateFrame != frame)
                edge->rect->Update();
        }
        if (anchored)
            OnAnchor();
    }
    // Runs after OnAnchor, so it sees the new placement, and also when the anchors were not
    // evaluated.
    OnUpdate();
}
