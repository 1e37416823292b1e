#pragma once
// The kit's character-controller manager kept beside the physics scene, and
// the two process-wide callbacks its controllers use. No component makes
// controllers here: the manager stays empty and the callbacks wait for a
// controller component. Main thread only.

#include "Platform/PhysicsKit/ControllerKit.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3f.h"

// One hit a moving controller met (48 bytes).
struct ControllerHitRecord
{
    void* object = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f direction;
    float length = 0.0f;
};

// Keeps the hits of controllers whose game object handles
// "OnControllerColliderHit", for the component that moved the controller.
class ControllerHitReport final : public PhysicsKit::UserControllerHitReport
{
public:
    void onShapeHit(const PhysicsKit::ControllerShapeHit& hit) override;
    void onControllerHit(const PhysicsKit::ControllersHit& hit) override;
    void onObstacleHit(const PhysicsKit::ControllerObstacleHit& hit) override { (void)hit; }
    ~ControllerHitReport() override = default;

    dynamic_array<ControllerHitRecord> hits;

private:
    void Record(const PhysicsKit::ControllerHit& hit, void* object);
};

// Two controllers collide unless the layer matrix or the colliders' ignore
// sets keep them apart.
class ControllerFilterCallback final : public PhysicsKit::ControllerFilterCallback
{
public:
    bool filter(const PhysicsKit::Controller& a, const PhysicsKit::Controller& b) override;
};

ControllerHitReport& GetControllerHitReport();
ControllerFilterCallback& GetControllerFilterCallback();

// The manager of the current physics scene; null before start-up, after
// shutdown and without a scene.
PhysicsKit::ControllerManager* GetCharacterControllerManager();
void CreateCharacterControllerManager();
void ReleaseCharacterControllerManager();
// After the scene was made anew: a manager that exists is made for it.
void RecreateCharacterControllerManager();
