#pragma once
// The script side of 2D physics: the three managed classes native code makes
// values of, their managed layouts, and the conversion of hit and contact
// records into them. Main thread only.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Math/Vector2f.h"

class Collider2D;
class Rigidbody2D;
struct ContactRecord2D;
struct RaycastHit2D;

// Looked up in "OrvanEngine.dll", namespace "OrvanEngine"; a slot is null
// when its class is missing (only a missing Collision2D is logged).
struct Physics2DScriptClasses
{
    ScriptingClass* collision2D;
    ScriptingClass* contactPoint2D;
    ScriptingClass* raycastHit2D;
};

// Built on first use; the look-up then runs again whenever the engine's
// managed classes are looked up anew.
const Physics2DScriptClasses& GetPhysics2DScriptClasses();
// Frees the record; the next use looks the classes up again.
void ReleasePhysics2DScriptClasses();

// The managed RaycastHit2D: the native hit with the collider as a wrapper.
struct ScriptingRaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptingObjectPtr m_Collider;
};

// The managed ContactPoint2D.
struct ScriptingContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    ScriptingObjectPtr m_Collider;
    ScriptingObjectPtr otherCollider;
};

// The fields of a managed Collision2D, after the object header.
struct ScriptingCollision2DFields
{
    ScriptingObjectPtr m_Rigidbody;
    ScriptingObjectPtr m_Collider;
    ScriptingArrayPtr m_Contacts;
    Vector2f m_RelativeVelocity;
    bool m_Enabled;
};

// The managed wrappers of the 2D components; null for null.
ScriptingObjectPtr GetCollider2DScriptingObject(Collider2D* collider);
ScriptingObjectPtr GetRigidbody2DScriptingObject(Rigidbody2D* rigidbody);

// A managed RaycastHit2D array of count copies (empty for 0); null only
// when the managed class is missing.
ScriptingArrayPtr MarshalRaycastHits2D(const RaycastHit2D* hits, int count);

// A managed array of the class bound to the collider class id, one wrapper
// per collider in order; null without a scripting manager.
ScriptingArrayPtr NewCollider2DArray(Collider2D* const* colliders, int count);

// The Collision2D a collision message carries, seen from the side being
// delivered to (the record's deliver-to-A flag): the other side's rigid body
// and collider, normals pointing into the receiver. Null when the managed
// classes are missing.
ScriptingObjectPtr NewScriptingCollision2D(const ContactRecord2D& record);
