// Hit testing: the object under a screen point, through every listed event
// camera in order, each in its own mode.

#include "App/UIToolkit/Interaction/UICamera.h"

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"

#include <cmath>
#include <limits>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // Compared with finalAlpha in PassesFilter: an anchored rect at 0.0005 blocks the hit, while
    // one at exactly 0.001 still lets it through.
    constexpr float kVisibleAlpha = 0.001f;
    // Marks an object that must not compete by depth. As the largest int32 it would sort ahead of
    // every real depth, so CollectDepthHit drops it before it reaches the list.
    constexpr std::int32_t kNoDepth = std::numeric_limits<std::int32_t>::max();

    bool Exists(const Ref<OrvanEngine::Object>& object)
    {
        return OrvanEngine::Object::op_Implicit(object);
    }

    // Highest depth first; equal depths keep the engine's order.
    std::int32_t DeeperFirst(UICamera::DepthEntry a, UICamera::DepthEntry b)
    {
        return b.depth < a.depth ? -1 : (b.depth > a.depth ? 1 : 0);
    }

    // Viewport coordinates run from 0 to 1 with both edges counted as inside, so x = 1.0 passes
    // and x = 1.01 fails. z takes no part.
    bool InsideViewport(Vector3 v)
    {
        if (std::isnan(v.x) || std::isnan(v.y))
            return false;
        return v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f;
    }

    UICamera::GameObjectRef ObjectOf(const Ref<Component>& component)
    {
        return Exists(component) ? component->get_gameObject() : nullptr;
    }
}

// A widget on the object itself decides alone: it must be visible and its optional hitCheck must
// accept the point. Without a widget, the nearest anchored rect at or above the object can veto by
// alpha, and an object with neither passes.
bool UICamera::PassesFilter(GameObjectRef go, Vector3 point)
{
    Ref<UIWidget> widget = go->GetComponent<UIWidget>();
    if (Exists(widget))
    {
        if (!widget->get_isVisible())
            return false;
        return widget->hitCheck == nullptr || widget->hitCheck->Invoke(point);
    }
    Ref<UIAnchoredRect> rect = LoomTools::FindInParents<UIAnchoredRect>(go);
    return !(Exists(rect) && rect->finalAlpha < kVisibleAlpha);
}

bool UICamera::CollectDepthHit(GameObjectRef go, Vector3 point, const RaycastHit* hit)
{
    if (!PassesFilter(go, point))
        return false;
    const std::int32_t depth = LoomTools::GetRaycastDepth(go);
    if (depth == kNoDepth)
        return false;
    scratchEntry.depth = depth;
    // scratchEntry is reused between calls, so with a null hit its hit field still holds an older
    // record. The 2D path therefore has to call TakeDeepestPassing with keepHit false.
    if (hit != nullptr)
        scratchEntry.hit = *hit;
    scratchEntry.point = point;
    scratchEntry.target = go;
    depthHits->Add(scratchEntry);
    return true;
}

// Entries at depths 5, 12 and 9 are tried as 12, 9, 5; if the panel clips 12 away, 9 wins. Both
// exits empty the list, because leftovers would compete in the next camera's test.
bool UICamera::TakeDeepestPassing(bool keepHit)
{
    depthHits->Sort(&DeeperFirst);
    for (std::int32_t i = 0; i < depthHits->size; ++i)
    {
        const DepthEntry entry = depthHits->buffer[i];
        if (PassesPanelClipping(entry))
        {
            rayTarget = entry.target;
            lastHitPoint = entry.point;
            // The 2D modes leave the record of the last 3D hit alone.
            if (keepHit)
                lastHit = entry.hit;
            depthHits->Clear();
            return true;
        }
    }
    depthHits->Clear();
    return false;
}

// The first camera that yields a target ends the search, so list order outranks depth across
// cameras. Results land in rayTarget, lastHitPoint, lastHit and hitCamera. None of them is reset
// on a miss, so read them only after a true return.
bool UICamera::Raycast(Vector3 screenPoint)
{
    Ref<FastList<Ref<UICamera>>> cameras = get_eventCameras();
    for (std::int32_t i = 0; i < cameras->size; ++i)
    {
        Ref<UICamera> c = cameras->buffer[i];
        if (!c->get_enabled() || !LoomTools::GetActive(c->get_gameObject()))
            continue;
        Ref<Camera> cam = c->get_ownCamera();
        // Stored before the viewport test, so after a failed search it names the last active
        // camera tried, not one that hit anything.
        hitCamera = cam;
        if (!InsideViewport(cam->ScreenToViewportPoint(screenPoint)))
            continue;

        const Ray ray = cam->ScreenPointToRay(screenPoint);
        // A layer has to be both drawn by the camera and accepted by receiverMask: 0110 and 0011
        // leave only 0010.
        const std::int32_t mask = cam->get_cullingMask() & c->receiverMask;
        // A rayLength of zero or less means the camera's own depth range: near 0.3 and far 1000
        // give 999.7.
        const float length = c->rayLength > 0.0f ? c->rayLength : cam->get_farClipPlane() - cam->get_nearClipPlane();

        switch (c->hitTestMode)
        {
        case HitTestMode::World3D:
        {
            // This break, like the others below, leaves only the switch, so the loop goes on with
            // the next camera.
            if (!Physics::Raycast(ray, lastHit, length, mask))
                break;
            lastHitPoint = lastHit.get_point();
            rayTarget = ObjectOf(lastHit.get_collider());
            // The first listed camera's setting decides, whichever camera hit.
            if (!cameras->buffer[0]->sendToCollider)
            {
                Ref<Rigidbody> body = FindBodyObject(lastHit.get_collider()->get_transform());
                // With no body found, rayTarget stays on the collider's own object.
                if (Exists(body))
                    rayTarget = body->get_gameObject();
            }
            return true;
        }
        case HitTestMode::UI3D:
        {
            Physics::HitArray hits = Physics::RaycastAll(ray, length, mask);
            const std::int32_t count = hits.IsNull() ? 0 : hits.Length();
            // Depth matters only between several hits. A lone hit skips the list and its depth
            // lookup and goes through the filter and panel clipping directly.
            if (count > 1)
            {
                for (std::int32_t h = 0; h < count; ++h)
                {
                    const RaycastHit hit = hits[h];
                    GameObjectRef go = ObjectOf(hit.get_collider());
                    if (Exists(go))
                        CollectDepthHit(go, hit.get_point(), &hit);
                }
                if (TakeDeepestPassing(true))
                    return true;
            }
            else if (count == 1)
            {
                const RaycastHit hit = hits[0];
                GameObjectRef go = ObjectOf(hit.get_collider());
                if (!Exists(go) || !PassesFilter(go, hit.get_point()))
                    break;
                if (PassesPanelClipping(hit.get_point(), go))
                {
                    lastHit = hit;
                    lastHitPoint = hit.get_point();
                    rayTarget = go;
                    return true;
                }
            }
            break;
        }
        case HitTestMode::World2D:
        {
            float enter = 0.0f;
            // The 2D modes test a point, not a ray, so without a crossing of hitPlane2D there is
            // nothing to look up.
            if (!hitPlane2D.Raycast(ray, &enter))
                break;
            const Vector3 q = ray.GetPoint(enter);
            Ref<Collider2D> collider = Physics2D::OverlapPoint(Vector2(q.x, q.y), mask);
            if (!Exists(collider))
                break;
            lastHitPoint = q;
            rayTarget = collider->get_gameObject();
            // Unlike World3D, this mode reads the setting of the camera being tested.
            if (!c->sendToCollider)
            {
                Ref<Rigidbody2D> body = FindBodyObject2D(collider->get_transform());
                if (Exists(body))
                    rayTarget = body->get_gameObject();
            }
            return true;
        }
        case HitTestMode::UI2D:
        {
            float enter = 0.0f;
            if (!hitPlane2D.Raycast(ray, &enter))
                break;
            // Written before any collider is known, so this field changes even when the camera
            // finds no target.
            lastHitPoint = ray.GetPoint(enter);
            Physics2D::ColliderArray colliders =
                Physics2D::OverlapPointAll(Vector2(lastHitPoint.x, lastHitPoint.y), mask);
            const std::int32_t count = colliders.IsNull() ? 0 : colliders.Length();
            if (count > 1)
            {
                for (std::int32_t h = 0; h < count; ++h)
                {
                    GameObjectRef go = ObjectOf(colliders[h]);
                    if (Exists(go))
                        CollectDepthHit(go, lastHitPoint, nullptr);
                }
                if (TakeDeepestPassing(false))
                    return true;
            }
            else if (count == 1)
            {
                GameObjectRef go = ObjectOf(colliders[0]);
                if (!Exists(go) || !PassesFilter(go, lastHitPoint))
                    break;
                if (PassesPanelClipping(lastHitPoint, go))
                {
                    rayTarget = go;
                    return true;
                }
            }
            break;
        }
        }
    }
    return false;
}

// The point must be visible in the nearest panel and in each panel up its parentPanel chain, since
// an outer panel can clip what an inner one shows. An object under no panel passes.
bool UICamera::PassesPanelClipping(Vector3 point, GameObjectRef go)
{
    Ref<UIPanel> panel = LoomTools::FindInParents<UIPanel>(go);
    while (Exists(panel))
    {
        if (!panel->IsVisible(point))
            return false;
        panel = panel->get_parentPanel();
    }
    return true;
}

Ref<Rigidbody> UICamera::FindBodyObject(Ref<Transform> t)
{
    while (Exists(t))
    {
        // The panel test comes before the body test, so a body on the panel's own object or above
        // it is never returned. That keeps a hit inside a panel from being credited to a body that
        // carries the whole panel.
        if (Exists(t->GetComponent<UIPanel>()))
            return nullptr;
        Ref<Rigidbody> body = t->GetComponent<Rigidbody>();
        if (Exists(body))
            return body;
        t = t->get_parent();
    }
    return nullptr;
}

// Same walk as FindBodyObject, with the same stop at a panel, for 2D bodies.
Ref<Rigidbody2D> UICamera::FindBodyObject2D(Ref<Transform> t)
{
    while (Exists(t))
    {
        if (Exists(t->GetComponent<UIPanel>()))
            return nullptr;
        Ref<Rigidbody2D> body = t->GetComponent<Rigidbody2D>();
        if (Exists(body))
            return body;
        t = t->get_parent();
    }
    return nullptr;
}
