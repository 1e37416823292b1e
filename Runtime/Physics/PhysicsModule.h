#pragma once
// PhysicsModule: the one IPhysics, forwarding to the rigid bodies, colliders
// and collision meshes of the 3D physics layer. Mesh colliders and height
// fields are not part of this layer: their operations keep the interface's
// answers (0, none). Created and destroyed by the module callbacks; IPhysics
// is null before and after.

#include "Runtime/Player/ModuleInterfaces.h"

struct ModuleCallbacks;

class PhysicsModule final : public IPhysics
{
public:
    void SetRigidbodyState(Orvan::Component& body, const RigidbodyState& state) override;
    void GetRigidbodyState(const Orvan::Component& body, RigidbodyState& state) const override;
    bool GetRigidbodyVelocity(const Orvan::Component& body, Vector3f& velocity) const override;
    Vector3f GetGravity() const override;
    void SetCapsuleHeight(Orvan::Component& collider, float height) override;
    ScriptingObjectPtr ConvertCollision(const void* collisionRecord) override;
    int GetColliderMaterialID(const Orvan::Component& collider) const override;
    void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformFlags) override;
    void CookCollisionMesh(Mesh& mesh, bool convex, std::uint32_t targetPlatform,
                           dynamic_array<std::uint8_t>& bytes) override;
    void UpdateClothVertices(Cloth& cloth, const Mesh* source, void* vertices, void* normals, int stride,
                             bool finish) override;
    void ReleaseTriangleMesh(void* handle) override;
    void ReleaseConvexMesh(void* handle) override;
    void* CreateMeshFromCookedData(bool convex, const void* bytes, std::uint32_t byteCount) override;
    void FreeCookedData(void* bytes) override;
};

void CreatePhysicsModule();
void DestroyPhysicsModule();
// Enters the module's three callbacks: none at registration, creation and
// destruction; once, however often it is called.
void RegisterPhysicsModule(ModuleCallbacks& callbacks);
