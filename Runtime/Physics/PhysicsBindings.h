#pragma once
// What scripts reach of 3D physics: the managed physics value classes the
// module looks up, and the conversion of ray-cast hits to managed values.
// The internal calls themselves are declared with the others
// (Runtime/Mono/InternalCallBindings.h). Main thread only.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

struct Collision;
struct RaycastHit;

// The managed RaycastHit value: the native hit's layout with the collider's
// managed wrapper in place of the collider.
struct ScriptingRaycastHit
{
    Vector3f point;
    Vector3f normal;
    std::int32_t faceID;
    float distance;
    Vector2f uv;
    ScriptingObjectPtr collider;
};

// The managed ContactPoint value (36 bytes).
struct ScriptingContactPoint
{
    Vector3f point;
    Vector3f normal;
    std::int32_t thisColliderInstanceID;
    std::int32_t otherColliderInstanceID;
    float separation;
};

// The fields of a managed Collision, after the object header.
struct ScriptingCollisionFields
{
    Vector3f impulse;
    Vector3f relativeVelocity;
    ScriptingObjectPtr rigidbody;
    ScriptingObjectPtr collider;
    ScriptingArrayPtr contacts;
};

// The module's managed classes in "OrvanEngine.dll", namespace
// "OrvanEngine"; a slot is null when its class is missing.
struct PhysicsScriptingClasses
{
    ScriptingClassPtr clothSphereColliderPair;
    ScriptingClassPtr collision;
    ScriptingClassPtr contactPoint;
    ScriptingClassPtr controllerColliderHit;
    ScriptingClassPtr raycastHit;
};

// The table, looked up on first use and again whenever the managed core
// classes are loaded again. "Collision" and "ControllerColliderHit" log
// "Unable to find type [...]" at each lookup that misses them.
const PhysicsScriptingClasses& GetPhysicsScriptingClasses();

// A new managed array of RaycastHit, one element per hit in the given order,
// each naming its collider's wrapper (null without a collider).
ScriptingArrayPtr ConvertRaycastHitsToManaged(const dynamic_array<RaycastHit>& hits);

// The managed Collision a script receives for a collision record, seen from
// the side its flipped flag names: the other side's rigid body and collider,
// the other side's velocity minus the receiver's, and contact points whose
// this and other colliders (and normals) face the receiver. Null when the
// managed classes are missing.
ScriptingObjectPtr CollisionToManaged(const Collision& record);
