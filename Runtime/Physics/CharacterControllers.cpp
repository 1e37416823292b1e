/*
 * Keeps one controller manager for the physics scene and supplies the callbacks through which
 * controllers report hits and decide whether they collide with each other. A controller's user
 * data is read as its owning component, and the game object behind it decides whether a hit is
 * recorded and which layer applies. The create, release and recreate functions share one static
 * pointer, which is null whenever no manager exists.
 */
#include "Runtime/Physics/CharacterControllers.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
PhysicsKit::ControllerManager* s_ControllerManager = nullptr;
ControllerHitReport s_HitReport;
ControllerFilterCallback s_FilterCallback;

Vector3f ToVector(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

const Orvan::Component* OwnerOf(const PhysicsKit::Controller& controller)
{
    return static_cast<const Orvan::Component*>(controller.getUserData());
}

// A controller without an owner or a game object counts as layer 0.
int LayerOf(const PhysicsKit::Controller& controller)
{
    const Orvan::Component* owner = OwnerOf(controller);
    const GameObject* gameObject = owner != nullptr ? owner->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

// An actor without shapes yields default filter data, so the filter can still compare it.
PhysicsKit::FilterData FirstShapeQueryData(const PhysicsKit::Controller& controller)
{
    const PhysicsKit::RigidDynamic* actor = controller.getActor();
    if (actor == nullptr || actor->getNbShapes() == 0)
        return PhysicsKit::FilterData{};
    return actor->getShapes().front()->getQueryFilterData();
}
} // namespace

void ControllerHitReport::Record(const PhysicsKit::ControllerHit& hit, void* object)
{
    const Orvan::Component* owner = OwnerOf(*hit.controller);
    const GameObject* gameObject = owner != nullptr ? owner->GetGameObjectPtr() : nullptr;
    // Hits that no script would receive are dropped here, before a record is built.
    if (gameObject == nullptr || !gameObject->WillHandleMessage(kOnControllerColliderHit))
        return;
    ControllerHitRecord record;
    record.object = object;
    record.point = Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                            static_cast<float>(hit.worldPos.z));
    record.normal = ToVector(hit.worldNormal);
    record.direction = ToVector(hit.dir);
    record.length = hit.length;
    hits.push_back(record);
}

void ControllerHitReport::onShapeHit(const PhysicsKit::ControllerShapeHit& hit)
{
    // The stored pointer is the shape's user data here, but the other controller's user data in
    // onControllerHit; it is null when there is no counterpart.
    Record(hit, hit.shape != nullptr ? hit.shape->userData : nullptr);
}

void ControllerHitReport::onControllerHit(const PhysicsKit::ControllersHit& hit)
{
    Record(hit, hit.other != nullptr ? hit.other->getUserData() : nullptr);
}

bool ControllerFilterCallback::filter(const PhysicsKit::Controller& a, const PhysicsKit::Controller& b)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return true;
    if (manager->GetIgnoreLayerCollision(LayerOf(a), LayerOf(b)))
        return false;
    const PhysicsKit::FilterData dataA = FirstShapeQueryData(a);
    const PhysicsKit::FilterData dataB = FirstShapeQueryData(b);
    // The layer matrix is asked twice: first with the layers of the owners' game objects, then
    // with the low byte of the first shapes' filter data, so 0x1203 gives layer 3. Either answer
    // can keep the pair apart.
    if (manager->GetIgnoreLayerCollision(static_cast<int>(dataA.word0 & 0xFF), static_cast<int>(dataB.word0 & 0xFF)))
        return false;
    return !FilterDataPairIgnored(dataA, dataB);
}

ControllerHitReport& GetControllerHitReport()
{
    return s_HitReport;
}

ControllerFilterCallback& GetControllerFilterCallback()
{
    return s_FilterCallback;
}

PhysicsKit::ControllerManager* GetCharacterControllerManager()
{
    return s_ControllerManager;
}

void CreateCharacterControllerManager()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    // A second call keeps the existing manager, and without a scene the pointer stays null.
    if (scene != nullptr && s_ControllerManager == nullptr)
        s_ControllerManager = PhysicsKit::CreateControllerManager(*scene);
}

void ReleaseCharacterControllerManager()
{
    if (s_ControllerManager != nullptr)
        s_ControllerManager->release();
    s_ControllerManager = nullptr;
}

void RecreateCharacterControllerManager()
{
    if (s_ControllerManager == nullptr)
        return;
    // The release must come first, because the create function does nothing while the pointer is
    // set. If there is no scene now, the result is no manager.
    ReleaseCharacterControllerManager();
    CreateCharacterControllerManager();
}
