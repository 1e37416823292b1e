#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <limits>

namespace
{
class RaycastTest : public PhysicsTest
{
protected:
    // Three unit boxes stacked along z at 0, 3 and 6.
    void Stack()
    {
        for (int i = 0; i < 3; ++i)
            m_Boxes[i] = &MakeBox(Vector3f(0, 0, 3.0f * static_cast<float>(i)));
    }
    static Ray Along(const Vector3f& origin, const Vector3f& direction) { return Ray{origin, direction}; }

    BoxCollider* m_Boxes[3] = {};
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

TEST_F(RaycastTest, AllHitsAndTheClosest)
{
    Stack();
    const auto& all = m_Manager->RaycastAll(Along(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), -1, 0, kInfinity);
    EXPECT_EQ(all.size(), 3u);

    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(Along(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), hit, -1, 0, kInfinity));
    EXPECT_EQ(hit.collider, m_Boxes[0]);
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_EQ(hit.normal, Vector3f(0, 0, -1));
    EXPECT_EQ(hit.point, Vector3f(0, 0, -0.5f));
    EXPECT_EQ(hit.faceID, -1);

    // Starting inside the first box skips only that box.
    ASSERT_TRUE(m_Manager->Raycast(Along(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit, -1, 0, kInfinity));
    EXPECT_EQ(hit.collider, m_Boxes[1]);
    EXPECT_EQ(m_Manager->RaycastAll(Along(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), -1, 0, kInfinity).size(), 2u);

    // IRaycast forwards to the manager and names the hit's game object.
    IRaycast* raycast = GetIRaycast();
    ASSERT_NE(raycast, nullptr);
    dynamic_array<RaycastHit> copied(kMemTempAlloc);
    raycast->RaycastAll(Along(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), -1, 0, copied, kInfinity);
    EXPECT_EQ(copied.size(), 3u);
    EXPECT_EQ(raycast->GetHitGameObject(copied[0]), copied[0].collider->GetGameObjectPtr());
    EXPECT_EQ(raycast->GetHitGameObject(RaycastHit{}), nullptr);
}

TEST_F(RaycastTest, DistancesAndDirections)
{
    Stack();
    struct Case
    {
        Vector3f direction;
        float maxDistance;
        bool hits;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 1), 0.0f, false},
        {Vector3f(0, 0, 1), 4.0f, false},
        {Vector3f(0, 0, 1), 4.6f, true},
        {Vector3f(0, 0, 1), kInfinity, true},
        {Vector3f(0, 0, 0), kInfinity, false},
        {Vector3f(0, 1, 0), kInfinity, false},
    };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        EXPECT_EQ(m_Manager->Raycast(Along(Vector3f(0, 0, -5), c.direction), hit, -1, 0, c.maxDistance), c.hits)
            << c.maxDistance;
    }
    // A direction of length 2 is taken as given: the distance is in its units.
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(Along(Vector3f(0, 0, -5), Vector3f(0, 0, 2)), hit, -1, 0, kInfinity));
    EXPECT_FLOAT_EQ(hit.distance, 2.25f);
}

TEST_F(RaycastTest, TriggersLayersAndSwitchedOffColliders)
{
    Stack();
    m_Boxes[0]->SetIsTrigger(true);
    m_Boxes[1]->GetGameObject().SetLayer(8);
    const Ray ray = Along(Vector3f(0, 0, -5), Vector3f(0, 0, 1));
    struct Case
    {
        int layerMask;
        int interaction;
        bool queriesHitTriggers;
        std::size_t hits;
    };
    const Case cases[] = {
        {-1, 0, true, 3},  {-1, 0, false, 2}, {-1, 1, true, 2},     {-1, 2, false, 3},
        {-1, 7, false, 2}, {0, 2, true, 0},   {1 << 8, 2, true, 1}, {~(1 << 8), 2, true, 2},
    };
    for (const Case& c : cases)
    {
        m_Manager->SetQueriesHitTriggers(c.queriesHitTriggers);
        EXPECT_EQ(m_Manager->RaycastAll(ray, c.layerMask, c.interaction, kInfinity).size(), c.hits)
            << c.layerMask << " " << c.interaction << " " << c.queriesHitTriggers;
    }

    m_Boxes[0]->SetEnabled(false);
    m_Manager->SetQueriesHitTriggers(true);
    EXPECT_EQ(m_Manager->RaycastAll(ray, -1, 0, kInfinity).size(), 2u);

    AddComponentByName(m_Boxes[2]->GetGameObject(), "Rigidbody");
    BodyOf(m_Boxes[2]->GetGameObject()).SetDetectCollisions(false);
    EXPECT_EQ(m_Manager->RaycastAll(ray, -1, 0, kInfinity).size(), 1u);
}

TEST_F(RaycastTest, SpheresAndBodies)
{
    GameObject& ball = MakeObject(Vector3f(0, 0, 4), {"SphereCollider", "Rigidbody"});
    SphereOf(ball).SetRadius(1.0f);
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(Ray{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}, hit, -1, 0, kInfinity));
    EXPECT_FLOAT_EQ(hit.distance, 3.0f);
    EXPECT_EQ(GetIRaycast()->GetHitGameObject(hit), &ball);
}

TEST_F(RaycastTest, DestroyedWidgetsAreNotHit)
{
    BoxCollider& box = MakeBox(Vector3f(0, 0, 0));
    EXPECT_EQ(GetPhysicsScene()->getNbActors(3), 1u);
    DestroyObject(&box.GetGameObject());
    EXPECT_EQ(GetPhysicsScene()->getNbActors(3), 0u);
    EXPECT_EQ(m_Manager->RaycastAll(Along(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), -1, 0, kInfinity).size(), 0u);
}
