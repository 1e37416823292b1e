// The internal calls of the 2D physics script API. Queries run on the world
// state, which exists from the settings class's start-up until shutdown.

#include "Runtime/Mono/InternalCallBindings.h"

#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Physics2D/Physics2DBodies.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DScripting.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <vector>

// Vectors arrive from script by pointer. The value is copied out once the receiver is resolved,
// and SetSize applies the lower limit and rebuilds the shape.
void BoxCollider2D_INTERNAL_set_size(ScriptingObjectPtr self, Vector2f* value)
{
    BoxCollider2D* box = ResolveScriptingReceiver<BoxCollider2D>(self);
    const Vector2f size = *value;
    box->SetSize(size);
}

void Collider2D_INTERNAL_set_offset(ScriptingObjectPtr self, Vector2f* value)
{
    Collider2D* collider = ResolveScriptingReceiver<Collider2D>(self);
    const Vector2f offset = *value;
    collider->SetOffset(offset);
}

void Collider2D_set_isTrigger(ScriptingObjectPtr self, std::int32_t value)
{
    // Script booleans cross as 32-bit integers, and any value but 0 counts as true.
    ResolveScriptingReceiver<Collider2D>(self)->SetIsTrigger(value != 0);
}

ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    // Passing true makes the lookup go on through the game object and its parents when the
    // collider has no fixtures or hangs on the static ground body.
    return GetRigidbody2DScriptingObject(ResolveScriptingReceiver<Collider2D>(self)->GetAttachedRigidbody(true));
}

std::int32_t Physics2D_INTERNAL_CALL_Internal_Raycast(Vector2f* origin, Vector2f* direction, float distance,
                                                      std::int32_t layerMask, float minDepth, float maxDepth,
                                                      ScriptingRaycastHit2D* hit)
{
    const Vector2f from = *origin;
    const Vector2f towards = *direction;
    RaycastHit2D found;
    // There is room for one result, so the query is told 1. On a miss the function returns before
    // writing, and the caller's hit record keeps its old contents.
    if (Raycast2D(from, towards, layerMask, nullptr, false, &found, 1, distance, minDepth, maxDepth) == 0)
        return 0;
    *hit = ScriptingRaycastHit2D{found.centroid, found.point,    found.normal,
                                 found.distance, found.fraction, GetCollider2DScriptingObject(found.collider)};
    // The return value is a flag, 1 for a hit and 0 for none, not a number of hits.
    return 1;
}

ScriptingArrayPtr Physics2D_INTERNAL_CALL_GetRayIntersectionAll(Ray* ray, float distance, std::int32_t layerMask)
{
    const Ray copy = *ray;
    std::vector<RaycastHit2D> hits;
    // The vector owns the hits and must live until they have been marshalled into the script
    // array, which takes a bare pointer and a count.
    const int count = GetRayIntersectionAll2D(copy.origin, copy.direction, layerMask, nullptr, hits, distance);
    return MarshalRaycastHits2D(hits.data(), count);
}

ScriptingObjectPtr Physics2D_INTERNAL_CALL_OverlapPoint(Vector2f* point, std::int32_t layerMask, float minDepth,
                                                        float maxDepth)
{
    const Vector2f at = *point;
    // The collider found is turned into its script object directly; this form of the query gives
    // back one collider, not an array.
    return GetCollider2DScriptingObject(OverlapPoint2D(at, layerMask, nullptr, minDepth, maxDepth));
}

ScriptingArrayPtr Physics2D_INTERNAL_CALL_OverlapPointAll(Vector2f* point, std::int32_t layerMask, float minDepth,
                                                          float maxDepth)
{
    const Vector2f at = *point;
    std::vector<Collider2D*> colliders;
    // The colliders are borrowed pointers. The local vector holds just the list, which is turned
    // into a script array before it goes.
    const int count = OverlapPointAll2D(at, layerMask, nullptr, colliders, minDepth, maxDepth);
    return NewCollider2DArray(colliders.data(), count);
}
