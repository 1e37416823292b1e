/*
 * Turns native 2D physics results into managed values: hit arrays, collider arrays and the
 * Collision2D a collision message carries. The hit and collision conversions take their classes
 * from one shared record, filled on first use and dropped on release, while collider arrays ask
 * the scripting manager. Structs are filled natively and copied bytewise into managed memory, so
 * the layouts in the header and the managed classes must change together.
 */
#include "Runtime/Physics2D/Physics2DScripting.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <cstring>

namespace
{
constexpr const char kEngineAssembly[] = "OrvanEngine.dll";
constexpr const char kEngineNamespace[] = "OrvanEngine";

Physics2DScriptClasses* s_ScriptClasses = nullptr;

// Drops any earlier record first, so a repeated look-up neither leaks it nor keeps its class
// pointers. No constructor runs on the allocation, which is why each slot is assigned here.
void LookUpPhysics2DScriptClasses()
{
    ReleasePhysics2DScriptClasses();
    auto* classes = static_cast<Physics2DScriptClasses*>(
        LabelledAlloc(sizeof(Physics2DScriptClasses), 16, kMemScriptManager, 0, __FILE__, __LINE__));
    classes->collision2D = FindScriptingClassOrLog(kEngineAssembly, kEngineNamespace, "Collision2D");
    classes->contactPoint2D = FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "ContactPoint2D");
    classes->raycastHit2D = FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "RaycastHit2D");
    s_ScriptClasses = classes;
}

ScriptingRaycastHit2D ToScripting(const RaycastHit2D& hit)
{
    return ScriptingRaycastHit2D{hit.centroid, hit.point,    hit.normal,
                                 hit.distance, hit.fraction, GetCollider2DScriptingObject(hit.collider)};
}
} // namespace

const Physics2DScriptClasses& GetPhysics2DScriptClasses()
{
    if (s_ScriptClasses == nullptr)
    {
        LookUpPhysics2DScriptClasses();
        RegisterScriptingClassLookups(&LookUpPhysics2DScriptClasses, &ReleasePhysics2DScriptClasses);
    }
    return *s_ScriptClasses;
}

void ReleasePhysics2DScriptClasses()
{
    if (s_ScriptClasses == nullptr)
        return;
    LabelledFree(s_ScriptClasses, kMemScriptManager);
    // Without this the next GetPhysics2DScriptClasses would hand out the freed record instead of
    // looking the classes up again.
    s_ScriptClasses = nullptr;
}

ScriptingObjectPtr GetCollider2DScriptingObject(Collider2D* collider)
{
    return collider != nullptr ? collider->GetCachedScriptingObject() : nullptr;
}

ScriptingObjectPtr GetRigidbody2DScriptingObject(Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr ? rigidbody->GetCachedScriptingObject() : nullptr;
}

ScriptingArrayPtr MarshalRaycastHits2D(const RaycastHit2D* hits, int count)
{
    ScriptingClass* hitClass = GetPhysics2DScriptClasses().raycastHit2D;
    if (hitClass == nullptr)
        return nullptr;
    constexpr int kElementSize = static_cast<int>(sizeof(ScriptingRaycastHit2D));
    ScriptingArrayPtr array = NewScriptingArray(hitClass, kElementSize, count);
    for (int i = 0; i < count; ++i)
    {
        const ScriptingRaycastHit2D value = ToScripting(hits[i]);
        std::memcpy(ScriptingArrayElementAddress(array, i, kElementSize), &value, sizeof(value));
    }
    return array;
}

ScriptingArrayPtr NewCollider2DArray(Collider2D* const* colliders, int count)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // A missing manager and an unbound class both end as a null class, so one test below covers
    // the two.
    ScriptingClassPtr colliderClass =
        manager != nullptr ? manager->ClassIDToScriptingClass(Collider2D::kClassID) : nullptr;
    if (colliderClass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = NewScriptingArray(colliderClass, static_cast<int>(sizeof(ScriptingObjectPtr)), count);
    // The elements are references, so they go in through the reference setter and not by memcpy as
    // the struct arrays do. A null collider gives a null element.
    for (int i = 0; i < count; ++i)
        ScriptingArraySetReference(array, i, GetCollider2DScriptingObject(colliders[i]));
    return array;
}

ScriptingObjectPtr NewScriptingCollision2D(const ContactRecord2D& record)
{
    const Physics2DScriptClasses& classes = GetPhysics2DScriptClasses();
    if (classes.collision2D == nullptr || classes.contactPoint2D == nullptr)
        return nullptr;

    // The receiver sees the other side; the stored normal points from A to B.
    const bool toA = record.deliverToA;
    // With a stored normal of (1, 0), delivery to A gives (-1, 0), pointing from B into A;
    // delivery to B keeps (1, 0). The relative velocity takes the same sign.
    const float sign = toA ? -1.0f : 1.0f;
    Rigidbody2D* otherBody = toA ? record.rigidbodyB : record.rigidbodyA;
    Collider2D* collider = toA ? record.colliderB : record.colliderA;
    // The contact points' otherCollider is the receiver's own collider, while m_Collider is the
    // far side's, the same wrapper the collision itself gets.
    Collider2D* otherCollider = toA ? record.colliderA : record.colliderB;
    const Vector2f normal{sign * record.normal.x, sign * record.normal.y};
    const ScriptingObjectPtr colliderWrapper = GetCollider2DScriptingObject(collider);
    const ScriptingObjectPtr otherWrapper = GetCollider2DScriptingObject(otherCollider);

    constexpr int kElementSize = static_cast<int>(sizeof(ScriptingContactPoint2D));
    ScriptingArrayPtr contacts = NewScriptingArray(classes.contactPoint2D, kElementSize, record.pointCount);
    for (int i = 0; i < record.pointCount; ++i)
    {
        // The record holds one normal for the whole contact, so its points differ only in
        // position.
        const ScriptingContactPoint2D point{record.points[i], normal, colliderWrapper, otherWrapper};
        std::memcpy(ScriptingArrayElementAddress(contacts, i, kElementSize), &point, sizeof(point));
    }

    ScriptingObjectPtr collision = NewScriptingObject(classes.collision2D);
    ScriptingCollision2DFields fields{};
    fields.m_Rigidbody = GetRigidbody2DScriptingObject(otherBody);
    fields.m_Collider = colliderWrapper;
    fields.m_Contacts = contacts;
    fields.m_RelativeVelocity = Vector2f{sign * record.relativeVelocity.x, sign * record.relativeVelocity.y};
    fields.m_Enabled = record.enabled;
    // The copy starts behind the object header, which has to stay as NewScriptingObject left it.
    std::memcpy(reinterpret_cast<char*>(collision) + kScriptingObjectHeaderSize, &fields, sizeof(fields));
    return collision;
}
