#include "Runtime/Physics/PhysXRaycast.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

#include <new>

namespace
{
PhysXRaycast* s_Raycast = nullptr;
}

bool PhysXRaycast::Raycast(const Ray& ray, int layerMask, int queryTriggerInteraction, RaycastHit& hit,
                           float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->Raycast(ray, hit, layerMask, queryTriggerInteraction, maxDistance);
}

void PhysXRaycast::RaycastAll(const Ray& ray, int layerMask, int queryTriggerInteraction,
                              dynamic_array<RaycastHit>& out, float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    const dynamic_array<RaycastHit>& hits = manager->RaycastAll(ray, layerMask, queryTriggerInteraction, maxDistance);
    out.reserve(out.size() + hits.size());
    for (const RaycastHit& hit : hits)
        out.push_back(hit);
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit) const
{
    if (hit.collider == nullptr)
        return nullptr;
    if (const Rigidbody* body = hit.collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

void CreatePhysXRaycast()
{
    if (s_Raycast == nullptr)
    {
        void* memory = LabelledNew(sizeof(PhysXRaycast), kMemPhysics, 16, __FILE__, __LINE__);
        s_Raycast = new (memory) PhysXRaycast();
    }
    SetIRaycast(s_Raycast);
}

void ReleasePhysXRaycast()
{
    SetIRaycast(nullptr);
    if (s_Raycast != nullptr)
    {
        s_Raycast->~PhysXRaycast();
        LabelledFree(s_Raycast, kMemPhysics);
        s_Raycast = nullptr;
    }
}
