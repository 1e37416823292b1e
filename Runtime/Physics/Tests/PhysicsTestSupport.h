#pragma once
// The object model with the physics classes and a physics manager in its
// slot, over the Bullet kit (or a backend set before SetUp).

#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <functional>

class BoxCollider;
class GameObject;
class Rigidbody;
class SphereCollider;

class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object at position with the named components.
    GameObject& MakeObject(const Vector3f& position, std::initializer_list<const char*> components = {});
    BoxCollider& MakeBox(const Vector3f& position, const Vector3f& size = Vector3f::one);
    static BoxCollider& BoxOf(GameObject& gameObject);
    static SphereCollider& SphereOf(GameObject& gameObject);
    static Rigidbody& BodyOf(GameObject& gameObject);

    PhysicsManager* m_Manager = nullptr;
    // Registers message handlers where the classes' start-up would.
    std::function<void()> m_RegisterHandlers;
    // Engine for fixtures that run the scripting bridge.
    ScriptBehaviours m_ScriptBehaviours = ScriptBehaviours::StandIn;
};
