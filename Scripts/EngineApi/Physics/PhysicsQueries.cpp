/*
 * Passes script raycasts and overlap tests to native physics and resolves a 2D hit to its body or
 * transform. Vectors, rays and hit records go to the native side by address, while distances,
 * masks and depth limits go by value. Single raycasts fill a record of the caller's, and the other
 * queries return what the native side hands back. The hit accessors check that objects are still
 * alive, since a hit can outlast what it struck.
 */
#include "Scripts/EngineApi/Physics/PhysicsQueries.h"

#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;

    // Null until StaticConstructor has run, so that must come before any use of the list.
    Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<Rigidbody2D>>> Physics2D::m_LastDisabledRigidbody2D;

    // The liveness check comes first because asking a null or destroyed collider for its body
    // would raise; such a hit yields null.
    Ref<Rigidbody2D> RaycastHit2D::get_rigidbody() const
    {
        if (!Object::IsAlive(m_Collider.Get()))
            return nullptr;
        return m_Collider->get_attachedRigidbody();
    }

    // Tries the body, then the collider, then gives null. A collider without a body therefore
    // still yields its own transform.
    Ref<Transform> RaycastHit2D::get_transform() const
    {
        const Ref<Rigidbody2D> body = get_rigidbody();
        if (Object::IsAlive(body.Get()))
            return body->get_transform();
        if (Object::IsAlive(m_Collider.Get()))
            return m_Collider->get_transform();
        return nullptr;
    }

    // The hit is written through the caller's reference, and the 32-bit result becomes a bool by
    // the test against zero. The enum is also cast to a 32-bit integer for the call.
    bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                                   std::int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Physics", "INTERNAL_CALL_Internal_Raycast")
                   .Call<std::int32_t>(&origin, &direction, &hitInfo, maxDistance, layerMask,
                                       std::int32_t(queryTriggerInteraction)) != 0;
    }

    Physics::HitArray Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, std::int32_t layerMask,
                                          QueryTriggerInteraction queryTriggerInteraction)
    {
        return HitArray(ORVAN_ENGINE_ICALL("OrvanEngine.Physics", "INTERNAL_CALL_RaycastAll")
                            .Call<ScriptingArrayPtr>(&origin, &direction, maxDistance, layerMask,
                                                     std::int32_t(queryTriggerInteraction)));
    }

    void Physics2D::StaticConstructor()
    {
        m_LastDisabledRigidbody2D = Scripting::NewList<Ref<Rigidbody2D>>();
    }

    // The native result is dropped, so the caller learns the outcome only from raycastHit.
    void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask,
                                     float minDepth, float maxDepth, RaycastHit2D& raycastHit)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Physics2D", "INTERNAL_CALL_Internal_Raycast")
            .Call<std::int32_t>(&origin, &direction, distance, layerMask, minDepth, maxDepth, &raycastHit);
    }

    Physics2D::HitArray Physics2D::GetRayIntersectionAll(Ray ray, float distance, std::int32_t layerMask)
    {
        return HitArray(ORVAN_ENGINE_ICALL("OrvanEngine.Physics2D", "INTERNAL_CALL_GetRayIntersectionAll")
                            .Call<ScriptingArrayPtr>(&ray, distance, layerMask));
    }

    // The depth limits run from minus to plus infinity, so no collider is left out because of its
    // depth.
    Ref<Collider2D> Physics2D::OverlapPoint(Vector2 point, std::int32_t layerMask)
    {
        return As<Collider2D>(ORVAN_ENGINE_ICALL("OrvanEngine.Physics2D", "INTERNAL_CALL_OverlapPoint")
                                  .Call<ScriptingObjectPtr>(&point, layerMask, kNegativeInfinity, kPositiveInfinity));
    }

    Physics2D::ColliderArray Physics2D::OverlapPointAll(Vector2 point, std::int32_t layerMask)
    {
        return ColliderArray(ORVAN_ENGINE_ICALL("OrvanEngine.Physics2D", "INTERNAL_CALL_OverlapPointAll")
                                 .Call<ScriptingArrayPtr>(&point, layerMask, kNegativeInfinity, kPositiveInfinity));
    }
}
