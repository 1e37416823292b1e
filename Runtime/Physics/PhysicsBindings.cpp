/*
 * Connects script calls on physics objects to the native colliders, bodies and manager, and turns
 * native query and collision results into managed objects. Incoming calls either resolve their
 * receiver and forward one value, or build a ray and query the manager. Results travel back
 * through the two conversion functions, which take the managed classes they need from a table
 * built on first use. Native pointers are replaced by their script wrappers before scripts see
 * them.
 */
#include "Runtime/Physics/PhysicsBindings.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <cstddef>
#include <cstring>

static_assert(sizeof(ScriptingRaycastHit) == sizeof(RaycastHit) &&
                  offsetof(ScriptingRaycastHit, collider) == offsetof(RaycastHit, collider),
              "the managed hit keeps the native hit's layout");
// Two vectors of 12 bytes, two instance IDs and one float make 24 + 8 + 4 = 36. Contact points are
// copied whole into array elements of this size.
static_assert(sizeof(ScriptingContactPoint) == 36, "the managed contact point is 36 bytes");

namespace
{
constexpr const char kEngineAssembly[] = "OrvanEngine.dll";
constexpr const char kEngineNamespace[] = "OrvanEngine";
// Directions this short name no ray.
constexpr float kMinimumDirectionLength = 1e-5f;

// Null until the first request and again after a release.
PhysicsScriptingClasses* s_Classes = nullptr;

void ReleasePhysicsScriptingClasses()
{
    if (s_Classes == nullptr)
        return;
    LabelledFree(s_Classes, kMemScriptManager);
    s_Classes = nullptr;
}

void BuildPhysicsScriptingClasses()
{
    // Frees the previous table first, so building again does not leak it.
    ReleasePhysicsScriptingClasses();
    // The memory is raw and no constructor runs, so a class added to the struct must also be
    // assigned here before the table is published.
    auto* table = static_cast<PhysicsScriptingClasses*>(
        LabelledAlloc(sizeof(PhysicsScriptingClasses), 16, kMemScriptManager, 0, __FILE__, __LINE__));
    table->clothSphereColliderPair =
        FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "ClothSphereColliderPair");
    table->collision = FindScriptingClassOrLog(kEngineAssembly, kEngineNamespace, "Collision");
    table->contactPoint = FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "ContactPoint");
    table->controllerColliderHit = FindScriptingClassOrLog(kEngineAssembly, kEngineNamespace, "ControllerColliderHit");
    table->raycastHit = FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "RaycastHit");
    s_Classes = table;
}

// A null object becomes a null reference, so callers need no test of their own for a missing
// collider or body.
ScriptingObjectPtr WrapperOf(Object* object)
{
    return object != nullptr ? object->GetCachedScriptingObject() : nullptr;
}

// The ray of a script call: a unit direction, or false for one too short.
bool ScriptRay(const Vector3f& origin, const Vector3f& direction, Ray& ray)
{
    const float length = Magnitude(direction);
    // The negated form also turns away a NaN length. A direction of (0, 0, 5) has length 5 and
    // becomes (0, 0, 1), so the length a script passes does not scale maxDistance.
    if (!(length > kMinimumDirectionLength))
        return false;
    ray = Ray{origin, direction / length};
    return true;
}

ScriptingArrayPtr NewRaycastHitArray(std::size_t length)
{
    return NewScriptingArray(GetPhysicsScriptingClasses().raycastHit, sizeof(ScriptingRaycastHit),
                             static_cast<std::intptr_t>(length));
}

// Leaves the collider out on purpose: it is a native pointer on one side and a managed reference
// on the other, so each caller sets it from the wrapper.
void CopyHitValues(const RaycastHit& hit, ScriptingRaycastHit& out)
{
    out.point = hit.point;
    out.normal = hit.normal;
    out.faceID = hit.faceID;
    out.distance = hit.distance;
    out.uv = hit.uv;
}
} // namespace

// Registering the pair of functions lets the class lookups build and release the table later on. A
// rebuild frees the old table, so don't keep the returned reference across one.
const PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        BuildPhysicsScriptingClasses();
        RegisterScriptingClassLookups(&BuildPhysicsScriptingClasses, &ReleasePhysicsScriptingClasses);
    }
    return *s_Classes;
}

ScriptingArrayPtr ConvertRaycastHitsToManaged(const dynamic_array<RaycastHit>& hits)
{
    // No hits still give an array, of length 0; null comes back only when the array itself could
    // not be made.
    ScriptingArrayPtr array = NewRaycastHitArray(hits.size());
    if (array == nullptr)
        return nullptr;
    // Values first, wrappers after: a wrapper made on first use may collect,
    // and the array must never hold a native address in a reference slot.
    for (std::size_t i = 0; i < hits.size(); ++i)
    {
        auto* element = static_cast<ScriptingRaycastHit*>(
            ScriptingArrayElementAddress(array, static_cast<std::intptr_t>(i), sizeof(ScriptingRaycastHit)));
        CopyHitValues(hits[i], *element);
        element->collider = nullptr;
    }
    for (std::size_t i = 0; i < hits.size(); ++i)
    {
        // The wrapper is fetched before the element's address is worked out, so no address into
        // the array is held across a call that may collect.
        ScriptingObjectPtr wrapper = WrapperOf(hits[i].collider);
        static_cast<ScriptingRaycastHit*>(
            ScriptingArrayElementAddress(array, static_cast<std::intptr_t>(i), sizeof(ScriptingRaycastHit)))
            ->collider = wrapper;
    }
    return array;
}

// Describes one contact from the receiver's side, so the same record yields two different objects
// depending on flipped. Returns null when either managed class was not found.
ScriptingObjectPtr CollisionToManaged(const Collision& record)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;

    // The receiver is side A while flipped is 0: it sees side B.
    const bool toA = record.flipped == 0;
    // Velocity and normal turn in opposite cases. With flipped 0 a velocity of (0, -3, 0) becomes
    // (0, 3, 0) and the normals stay; with flipped set the velocity stays and the normals are
    // negated.
    const float sign = toA ? -1.0f : 1.0f;
    constexpr int kElementSize = static_cast<int>(sizeof(ScriptingContactPoint));
    ScriptingArrayPtr contacts =
        NewScriptingArray(classes.contactPoint, kElementSize, static_cast<std::intptr_t>(record.contacts.size()));
    for (std::size_t i = 0; i < record.contacts.size(); ++i)
    {
        const CollisionContact& contact = record.contacts[i];
        const Collider* self = toA ? contact.colliderA : contact.colliderB;
        const Collider* other = toA ? contact.colliderB : contact.colliderA;
        const ScriptingContactPoint point{contact.position, toA ? contact.normal : -contact.normal,
                                          self != nullptr ? self->GetInstanceID() : 0,
                                          other != nullptr ? other->GetInstanceID() : 0, contact.separation};
        // The point carries instance IDs and no references, so a plain byte copy is enough.
        std::memcpy(ScriptingArrayElementAddress(contacts, static_cast<std::intptr_t>(i), kElementSize), &point,
                    sizeof(point));
    }

    ScriptingCollisionFields fields{};
    // The impulse is passed on unchanged for both sides.
    fields.impulse = record.impulse;
    fields.relativeVelocity = record.relativeVelocity * sign;
    // Body and collider are those of the other side, never the receiver's own.
    fields.rigidbody = WrapperOf(toA ? record.rigidbodyB : record.rigidbodyA);
    fields.collider = WrapperOf(toA ? record.colliderB : record.colliderA);
    fields.contacts = contacts;
    ScriptingObjectPtr collision = NewScriptingObject(classes.collision);
    // The fields start right after the object header, so ScriptingCollisionFields must match the
    // managed class in order and size.
    std::memcpy(reinterpret_cast<char*>(collision) + kScriptingObjectHeaderSize, &fields, sizeof(fields));
    return collision;
}

// ---- Internal calls

std::int32_t Physics_INTERNAL_CALL_Internal_Raycast(Vector3f* origin, Vector3f* direction,
                                                    ScriptingRaycastHit* hitInfo, float maxDistance,
                                                    std::int32_t layerMask, std::int32_t queryTriggerInteraction)
{
    // Cleared before any return, so a miss never leaves an old collider behind. The other fields
    // are written only on a hit, and the return value tells the two apart.
    hitInfo->collider = nullptr;
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!ScriptRay(*origin, *direction, ray) || manager == nullptr)
        return 0;
    RaycastHit hit;
    if (!manager->Raycast(ray, hit, layerMask, queryTriggerInteraction, maxDistance))
        return 0;
    CopyHitValues(hit, *hitInfo);
    hitInfo->collider = WrapperOf(hit.collider);
    return 1;
}

ScriptingArrayPtr Physics_INTERNAL_CALL_RaycastAll(Vector3f* origin, Vector3f* direction, float maxDistance,
                                                   std::int32_t layerMask, std::int32_t queryTriggerInteraction)
{
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // An unusable direction or a missing manager gives an empty array instead of null, so a script
    // can loop over the result without a check.
    if (!ScriptRay(*origin, *direction, ray) || manager == nullptr)
        return NewRaycastHitArray(0);
    return ConvertRaycastHitsToManaged(manager->RaycastAll(ray, layerMask, queryTriggerInteraction, maxDistance));
}

// Booleans cross the script boundary as 32-bit integers; here and in the setters below any nonzero
// value counts as true.
void Rigidbody_set_useGravity(ScriptingObjectPtr self, std::int32_t value)
{
    ResolveScriptingReceiver<Rigidbody>(self)->SetUseGravity(value != 0);
}

void Rigidbody_set_isKinematic(ScriptingObjectPtr self, std::int32_t value)
{
    ResolveScriptingReceiver<Rigidbody>(self)->SetIsKinematic(value != 0);
}

std::int32_t Collider_get_enabled(ScriptingObjectPtr self)
{
    // Normalized to exactly 1 or 0 for the managed side.
    return ResolveScriptingReceiver<Collider>(self)->GetEnabled() ? 1 : 0;
}

void Collider_set_enabled(ScriptingObjectPtr self, std::int32_t value)
{
    ResolveScriptingReceiver<Collider>(self)->SetEnabled(value != 0);
}

// Gives null when the collider has no rigidbody.
ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    return WrapperOf(ResolveScriptingReceiver<Collider>(self)->GetRigidbody());
}

void Collider_set_isTrigger(ScriptingObjectPtr self, std::int32_t value)
{
    ResolveScriptingReceiver<Collider>(self)->SetIsTrigger(value != 0);
}

// Vectors cross the boundary by address: the getter writes into the caller's storage and the
// setters below read from it.
void BoxCollider_INTERNAL_get_center(ScriptingObjectPtr self, Vector3f* result)
{
    *result = ResolveScriptingReceiver<BoxCollider>(self)->GetCenter();
}

void BoxCollider_INTERNAL_set_center(ScriptingObjectPtr self, Vector3f* value)
{
    ResolveScriptingReceiver<BoxCollider>(self)->SetCenter(*value);
}

void BoxCollider_INTERNAL_set_size(ScriptingObjectPtr self, Vector3f* value)
{
    ResolveScriptingReceiver<BoxCollider>(self)->SetSize(*value);
}

// A single float is passed by value, unlike the vectors above.
void SphereCollider_set_radius(ScriptingObjectPtr self, float value)
{
    ResolveScriptingReceiver<SphereCollider>(self)->SetRadius(value);
}
