/*
 * Carries calls from the engine's physics interface to the rigid body, collider, cloth and
 * collision mesh code. Callers hand in generic components, so the class is checked before a cast,
 * and a component of the wrong class gives false, 0 or no change. One instance exists at a time:
 * the create callback builds it and publishes it through SetIPhysics, the destroy callback takes
 * it back. Meshes cross the interface as untyped handles, which the caller must return through the
 * release call of the matching kind.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMeshes.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/ModuleCallbacks.h"

#include <new>

namespace
{
// Set by CreatePhysicsModule and cleared by DestroyPhysicsModule; both test it first, so a
// repeated call does nothing.
PhysicsModule* s_Module = nullptr;

const Rigidbody* AsRigidbody(const Orvan::Component& component)
{
    return component.GetClassID() == Rigidbody::kClassID ? static_cast<const Rigidbody*>(&component) : nullptr;
}

void NoModuleRegistration() {}
} // namespace

bool PhysicsModule::GetRigidbodyVelocity(const Orvan::Component& body, Vector3f& velocity) const
{
    const Rigidbody* rigidbody = AsRigidbody(body);
    if (rigidbody == nullptr)
        return false;
    velocity = rigidbody->GetVelocity();
    return true;
}

void PhysicsModule::SetRigidbodyState(Orvan::Component& body, const RigidbodyState& state)
{
    // The lookup takes and returns const; casting it away is allowed because body arrived as a
    // non-const reference.
    auto* rigidbody = const_cast<Rigidbody*>(AsRigidbody(body));
    if (rigidbody == nullptr)
        return;
    // Each setter applies its own checks, so a refused position does not keep the velocities from
    // being set. Velocities on frozen axes go in as 0.
    rigidbody->SetPosition(state.position);
    rigidbody->SetRotation(Quaternionf(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]));
    rigidbody->SetVelocity(state.velocity);
    rigidbody->SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(const Orvan::Component& body, RigidbodyState& state) const
{
    const Rigidbody* rigidbody = AsRigidbody(body);
    if (rigidbody == nullptr)
        return;
    state.position = rigidbody->GetPosition();
    const Quaternionf rotation = rigidbody->GetRotation();
    // The order x, y, z, w is the one SetRigidbodyState reads, so a saved state can be handed
    // straight back.
    state.rotation[0] = rotation.x;
    state.rotation[1] = rotation.y;
    state.rotation[2] = rotation.z;
    state.rotation[3] = rotation.w;
    state.velocity = rigidbody->GetVelocity();
    state.angularVelocity = rigidbody->GetAngularVelocity();
}

Vector3f PhysicsModule::GetGravity() const
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, 0.0f, 0.0f);
}

void PhysicsModule::SetCapsuleHeight(Orvan::Component& collider, float height)
{
    if (collider.GetClassID() == CapsuleCollider::kClassID)
        static_cast<CapsuleCollider&>(collider).SetHeight(height);
}

void PhysicsModule::UpdateClothVertices(Cloth& cloth, const Mesh* source, void* vertices, void* normals, int stride,
                                        bool finish)
{
    (void)source;
    // The skinned vertices go in first; with finish set the results are written back at once
    // instead of at the end of the cloth step.
    cloth.UpdateFromSkin(vertices, normals, stride);
    if (finish)
        cloth.WriteBackResults();
}

ScriptingObjectPtr PhysicsModule::ConvertCollision(const void* collisionRecord)
{
    return collisionRecord != nullptr ? CollisionToManaged(*static_cast<const Collision*>(collisionRecord)) : nullptr;
}

int PhysicsModule::GetColliderMaterialID(const Orvan::Component& collider) const
{
    // Colliders come in several classes, so this asks for the common base where a single class ID
    // would match just one of them.
    const auto* object = dynamic_cast<const Collider*>(&collider);
    return object != nullptr ? object->GetMaterialInstanceID() : 0;
}

void* PhysicsModule::CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformFlags)
{
    return CreateCollisionMeshFromMesh(mesh, convex, transform, transformFlags);
}

void PhysicsModule::CookCollisionMesh(Mesh& mesh, bool convex, std::uint32_t targetPlatform,
                                      dynamic_array<std::uint8_t>& bytes)
{
    CookCollisionMeshForPlatform(mesh, convex, targetPlatform, bytes);
}

void PhysicsModule::ReleaseTriangleMesh(void* handle)
{
    // A cast from void* checks nothing: a convex mesh handle must go to ReleaseConvexMesh instead.
    if (handle != nullptr)
        static_cast<PhysicsKit::TriangleMesh*>(handle)->release();
}

void PhysicsModule::ReleaseConvexMesh(void* handle)
{
    if (handle != nullptr)
        static_cast<PhysicsKit::ConvexMesh*>(handle)->release();
}

void* PhysicsModule::CreateMeshFromCookedData(bool convex, const void* bytes, std::uint32_t byteCount)
{
    return CreateCollisionMeshFromCookedData(convex, bytes, byteCount);
}

void PhysicsModule::FreeCookedData(void* bytes)
{
    // The bytes must come from the global operator new, as they are returned to its counterpart.
    if (bytes != nullptr)
        ::operator delete(bytes);
}

void CreatePhysicsModule()
{
    if (s_Module != nullptr)
        return;
    void* memory = LabelledNew(sizeof(PhysicsModule), kMemPhysics, alignof(PhysicsModule), "", 0);
    s_Module = new (memory) PhysicsModule();
    SetIPhysics(s_Module);
}

void DestroyPhysicsModule()
{
    if (s_Module == nullptr)
        return;
    // An object built by placement new needs its destructor called by hand before the memory goes
    // back under the label it was allocated with.
    s_Module->~PhysicsModule();
    LabelledFree(s_Module, kMemPhysics);
    s_Module = nullptr;
    SetIPhysics(nullptr);
}

void RegisterPhysicsModule(ModuleCallbacks& callbacks)
{
    // The three callbacks are entered together, so finding this one means the whole set is in
    // place.
    if (callbacks.initializeModule.IsRegistered(&CreatePhysicsModule))
        return;
    callbacks.registerModule.Register(&NoModuleRegistration);
    callbacks.initializeModule.Register(&CreatePhysicsModule);
    callbacks.cleanupModule.Register(&DestroyPhysicsModule);
}
