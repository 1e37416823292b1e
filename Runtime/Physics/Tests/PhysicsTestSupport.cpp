/*
 * Builds the object model with a physics manager in its global slot before each test and stops it
 * afterwards. The helpers create game objects with colliders and bodies on top of that, and look
 * components up by exact class.
 */
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

void PhysicsTest::SetUp()
{
    // Reads m_RegisterHandlers and m_ScriptBehaviours, so a derived fixture has to set them before
    // calling this SetUp.
    StartObjectModel(m_RegisterHandlers, CoreClasses::Engine, m_ScriptBehaviours, PhysicsClasses::Engine);
    m_Manager = static_cast<PhysicsManager*>(ProduceObjectOfClass(PhysicsManager::kClassID, kMemManager));
    ASSERT_NE(m_Manager, nullptr);
    m_Manager->Reset();
    SetGlobalManager(ManagerContext::kPhysicsManager, m_Manager);
}

void PhysicsTest::TearDown()
{
    StopObjectModel();
}

GameObject& PhysicsTest::MakeObject(const Vector3f& position, std::initializer_list<const char*> components)
{
    GameObject& gameObject = CreateGameObject("Widget", {"Transform"});
    // Moved before the components are added, so that colliders and bodies are created at their
    // final position.
    gameObject.QueryTransform()->SetLocalPositionAndNotify(position);
    for (const char* name : components)
        AddComponentByName(gameObject, name);
    return gameObject;
}

BoxCollider& PhysicsTest::MakeBox(const Vector3f& position, const Vector3f& size)
{
    GameObject& gameObject = MakeObject(position, {"BoxCollider"});
    BoxCollider& box = BoxOf(gameObject);
    box.SetSize(size);
    return box;
}

// Here and in the two lookups below, the result is dereferenced unchecked: the game object must
// carry the component.
BoxCollider& PhysicsTest::BoxOf(GameObject& gameObject)
{
    return *static_cast<BoxCollider*>(gameObject.QueryComponentByExactClassID(BoxCollider::kClassID));
}

SphereCollider& PhysicsTest::SphereOf(GameObject& gameObject)
{
    return *static_cast<SphereCollider*>(gameObject.QueryComponentByExactClassID(SphereCollider::kClassID));
}

Rigidbody& PhysicsTest::BodyOf(GameObject& gameObject)
{
    return *static_cast<Rigidbody*>(gameObject.QueryComponentByExactClassID(Rigidbody::kClassID));
}
