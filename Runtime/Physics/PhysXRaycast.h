#pragma once
// The ray casts of the physics module as the IRaycast module interface:
// created at physics start-up, released (and the interface cleared) at
// shutdown.

#include "Runtime/Player/ModuleInterfaces.h"

class PhysXRaycast final : public IRaycast
{
public:
    int CastSegmentsClosest(const dynamic_array<CastSegment>& segments, dynamic_array<CastSegmentHit>& results,
                            int layerMask, bool includeDynamic, int maxShapes, int queryTriggerInteraction,
                            bool acceptStartInside) override;
    void CastSegmentsAny(dynamic_array<CastSegmentAny>& segments, Collider* const* colliders,
                         int colliderCount) override;
    bool Raycast(const Ray& ray, int layerMask, int queryTriggerInteraction, RaycastHit& hit,
                 float maxDistance) override;
    void RaycastAll(const Ray& ray, int layerMask, int queryTriggerInteraction, dynamic_array<RaycastHit>& out,
                    float maxDistance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) const override;
};

void CreatePhysXRaycast();
void ReleasePhysXRaycast();
