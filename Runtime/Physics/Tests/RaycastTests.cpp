/*
 * Casts rays and thick segments through small scenes of boxes and spheres and compares the hits
 * with distances worked out by hand. RaycastTest goes through the manager and the IRaycast
 * interface, covering distance limits, triggers, layers, disabled colliders and destroyed objects.
 * SegmentCastTest adds a scene for the two segment queries. The last test feeds non-finite values
 * to a body and checks that rays still find an unrelated collider.
 */
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <functional>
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
    // Passes the direction on without normalising it, which the test with a direction of length 2
    // depends on.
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
    // The ray starts at z = -5 and the first unit box has its near face at z = -0.5, so the
    // distance is 4.5.
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_EQ(hit.normal, Vector3f(0, 0, -1));
    EXPECT_EQ(hit.point, Vector3f(0, 0, -0.5f));
    EXPECT_EQ(hit.faceID, -1);

    // Starting inside the first box skips only that box.
    ASSERT_TRUE(m_Manager->Raycast(Along(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit, -1, 0, kInfinity));
    EXPECT_EQ(hit.collider, m_Boxes[1]);
    // Three boxes less the one that contains the origin.
    EXPECT_EQ(m_Manager->RaycastAll(Along(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), -1, 0, kInfinity).size(), 2u);

    // IRaycast forwards to the manager and names the hit's game object.
    IRaycast* raycast = GetIRaycast();
    ASSERT_NE(raycast, nullptr);
    dynamic_array<RaycastHit> copied(kMemTempAlloc);
    raycast->RaycastAll(Along(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), -1, 0, copied, kInfinity);
    EXPECT_EQ(copied.size(), 3u);
    EXPECT_EQ(raycast->GetHitGameObject(copied[0]), copied[0].collider->GetGameObjectPtr());
    // A default hit has no collider, and the lookup must answer null for it.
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
    // The near face is 4.5 away. With a limit of 4.0 the ray ends at z = -1, short of it; with 4.6
    // it ends at z = -0.4, just inside. A zero direction is an ordinary miss, even with no limit
    // on the distance.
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
    // The same 4.5 units, divided by the direction's length of 2.
    EXPECT_FLOAT_EQ(hit.distance, 2.25f);
}

TEST_F(RaycastTest, TriggersLayersAndSwitchedOffColliders)
{
    // After the next two lines the boxes differ in one respect each: the first is a trigger, the
    // second is on layer 8 and the third is plain. The hit counts in the table follow from that.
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
    // Interaction 0 follows the manager's setting, giving 3 hits or 2. Interaction 1 leaves the
    // trigger out although the setting allows it, and 2 includes it although the setting forbids
    // it. 7 falls back to the setting. A mask of 1 << 8 keeps only the second box, and its
    // complement keeps the other two.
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

    // Removes the first box, so two of three remain even with triggers allowed.
    m_Boxes[0]->SetEnabled(false);
    m_Manager->SetQueriesHitTriggers(true);
    EXPECT_EQ(m_Manager->RaycastAll(ray, -1, 0, kInfinity).size(), 2u);

    AddComponentByName(m_Boxes[2]->GetGameObject(), "Rigidbody");
    // Turning detection off on the body hides the third box as well, although its collider is
    // still enabled. Only the box on layer 8 is left.
    BodyOf(m_Boxes[2]->GetGameObject()).SetDetectCollisions(false);
    EXPECT_EQ(m_Manager->RaycastAll(ray, -1, 0, kInfinity).size(), 1u);
}

TEST_F(RaycastTest, SpheresAndBodies)
{
    GameObject& ball = MakeObject(Vector3f(0, 0, 4), {"SphereCollider", "Rigidbody"});
    SphereOf(ball).SetRadius(1.0f);
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(Ray{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}, hit, -1, 0, kInfinity));
    // The sphere's centre is at 4 and its radius is 1, so its surface is met at 3.
    EXPECT_FLOAT_EQ(hit.distance, 3.0f);
    EXPECT_EQ(GetIRaycast()->GetHitGameObject(hit), &ball);
}

// Destroying the game object has to take its actor out of the scene at once, without a simulation
// step in between. A leftover actor would make a ray report a collider that is gone.
TEST_F(RaycastTest, DestroyedWidgetsAreNotHit)
{
    BoxCollider& box = MakeBox(Vector3f(0, 0, 0));
    EXPECT_EQ(GetPhysicsScene()->getNbActors(3), 1u);
    DestroyObject(&box.GetGameObject());
    EXPECT_EQ(GetPhysicsScene()->getNbActors(3), 0u);
    EXPECT_EQ(m_Manager->RaycastAll(Along(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), -1, 0, kInfinity).size(), 0u);
}

namespace
{
// Sets up three lanes along z. In the middle a trigger at 2.5 stands before a solid box at 5, on
// the left is a box on layer 8, and on the right a sphere with a body. Each lane tests one filter
// of the segment queries.
class SegmentCastTest : public RaycastTest
{
protected:
    void SetUp() override
    {
        RaycastTest::SetUp();
        m_Box = &MakeBox(Vector3f(0, 0, 5));
        m_Trigger = &MakeBox(Vector3f(0, 0, 2.5f));
        m_Trigger->SetIsTrigger(true);
        m_Layered = &MakeBox(Vector3f(-3, 0, 5));
        m_Layered->GetGameObject().SetLayer(8);
        m_Ball = &MakeObject(Vector3f(3, 0, 5), {"SphereCollider", "Rigidbody"});
    }

    static CastSegment Segment(const Vector3f& start, const Vector3f& end, float radius)
    {
        // The first value is only a filler; no expectation here reads it back.
        return CastSegment{0xFEEDu, start, end, radius};
    }

    BoxCollider* m_Box = nullptr;
    BoxCollider* m_Trigger = nullptr;
    BoxCollider* m_Layered = nullptr;
    GameObject* m_Ball = nullptr;
};
} // namespace

TEST_F(SegmentCastTest, ClosestHitOfEachSegment)
{
    dynamic_array<CastSegment> segments(kMemTempAlloc);
    segments.push_back(Segment(Vector3f(0, 0, 0), Vector3f(0, 0, 10), 0.25f));   // trigger skipped, then the box
    segments.push_back(Segment(Vector3f(3, 0, 0), Vector3f(3, 0, 10), 0.25f));   // the body's sphere
    segments.push_back(Segment(Vector3f(0, 0, 5), Vector3f(0, 0, 5.2f), 0.1f));  // starts inside the box
    // A radius of 1 around z = 4 reaches past the box's face at 4.5, yet a segment without length
    // gives no hit in this query.
    segments.push_back(Segment(Vector3f(0, 0, 4), Vector3f(0, 0, 4), 1.0f));     // no length
    segments.push_back(Segment(Vector3f(-3, 0, 0), Vector3f(-3, 0, 10), 0.25f)); // the box on layer 8
    segments.push_back(Segment(Vector3f(9, 9, 0), Vector3f(9, 9, 10), 0.25f));   // nothing near

    struct Case
    {
        int layerMask;
        bool includeDynamic;
        bool acceptStartInside;
        std::vector<int> segmentsHit;
    };
    // Each row after the first switches something off. Without dynamic bodies segment 1 is lost,
    // without starts inside a shape segment 2, and without layer 8 also segment 4. Segments 3 and
    // 5 never hit.
    const Case cases[] = {
        {-1, true, true, {0, 1, 2, 4}},
        {-1, false, true, {0, 2, 4}},
        {-1, true, false, {0, 1, 4}},
        {~(1 << 8), true, false, {0, 1}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<CastSegmentHit> results(kMemTempAlloc);
        const int count = GetIRaycast()->CastSegmentsClosest(segments, results, c.layerMask, c.includeDynamic, 16, 2,
                                                             c.acceptStartInside);
        // The return value and the size of the result list must agree; segments without a hit get
        // no entry, so segmentIndex is the way back to the input.
        ASSERT_EQ(count, static_cast<int>(results.size()));
        std::vector<int> hit;
        for (const CastSegmentHit& result : results)
            hit.push_back(result.segmentIndex);
        // The comparison also fixes the order of the results: ascending by segment.
        EXPECT_EQ(hit, c.segmentsHit) << c.layerMask << " " << c.includeDynamic << " " << c.acceptStartInside;
        for (const CastSegmentHit& result : results)
        {
            switch (result.segmentIndex)
            {
            case 0:
                // The contact lies on the box's surface. The swept sphere's centre is then at
                // 4.25, its radius of 0.25 short of the face.
                EXPECT_NEAR(result.point.z, 4.5f, 1e-3f);
                EXPECT_NEAR(result.normal.z, -1.0f, 1e-3f);
                EXPECT_EQ(result.colliderInstanceID, m_Box->GetInstanceID());
                // Without a body the collider is its own owner. In the next case the sphere has a
                // body, and the body is named instead.
                EXPECT_EQ(result.ownerInstanceID, m_Box->GetInstanceID());
                break;
            case 1:
                EXPECT_NEAR(result.point.z, 4.5f, 1e-3f);
                EXPECT_EQ(result.colliderInstanceID, SphereOf(*m_Ball).GetInstanceID());
                EXPECT_EQ(result.ownerInstanceID, BodyOf(*m_Ball).GetInstanceID());
                break;
            case 2: // inside: pushed out upwards by the radius
                EXPECT_EQ(result.normal, Vector3f(0, 1, 0));
                // The start point less the radius along the normal: y = 0 - 0.1 * 1 = -0.1.
                EXPECT_EQ(result.point, Vector3f(0, -0.1f, 5));
                break;
            default: break;
            }
        }
    }

    dynamic_array<CastSegmentHit> none(kMemTempAlloc);
    // With room for no shapes at all, the query reports nothing.
    EXPECT_EQ(GetIRaycast()->CastSegmentsClosest(segments, none, -1, true, 0, 2, true), 0);
    // Room for one shape only: the first segments still find what was gathered.
    EXPECT_LE(GetIRaycast()->CastSegmentsClosest(segments, none, -1, true, 1, 2, true), 1);
}

TEST_F(SegmentCastTest, AnyHitAgainstGivenColliders)
{
    dynamic_array<CastSegmentAny> segments(kMemTempAlloc);
    // The preset goes into the record's hit flag, so that a flag the query has written can be told
    // from one it left alone.
    auto add = [&](const Vector3f& start, const Vector3f& end, float radius, bool preset) {
        segments.push_back(CastSegmentAny{Segment(start, end, radius), preset});
    };
    add(Vector3f(0, 0, 0), Vector3f(0, 0, 10), 0.25f, false);   // through the box
    // The line x + y = 1.2 passes the corner at (0.5, 0.5) at a distance of 0.2 / 1.414, about
    // 0.14. That is more than the radius of 0.1, so the preset true must turn to false, although
    // the bounds overlap.
    add(Vector3f(1.2f, 0, 5), Vector3f(0, 1.2f, 5), 0.1f, true); // past the box's corner
    add(Vector3f(0, 0, 5), Vector3f(0, 0, 5), 0.1f, false);      // no length, inside the box
    add(Vector3f(20, 0, 0), Vector3f(20, 0, 1), 0.1f, true);     // near nothing: kept as it was
    add(Vector3f(0, 0, 2), Vector3f(0, 0, 3), 0.1f, false);      // through the trigger only

    // Only the given colliders are tested. A null entry is skipped, and the trigger counts here,
    // unlike in the closest-hit query.
    Collider* colliders[] = {m_Box, m_Trigger, nullptr};
    GetIRaycast()->CastSegmentsAny(segments, colliders, 3);
    std::vector<bool> answers;
    for (const CastSegmentAny& record : segments)
        answers.push_back(record.hit);
    // The third answer shows that a segment without length does hit when it lies inside a box.
    EXPECT_EQ(answers, (std::vector<bool>{true, false, true, true, true}));

    // Colliders of inactive game objects are left out.
    m_Box->GetGameObject().SetActive(false);
    // Cleared by hand because a record that is near nothing keeps its old value, as the fourth one
    // does.
    segments[0].hit = false;
    // A count of 1 passes the solid box alone. The trigger lies on the same segment and would
    // otherwise answer true.
    GetIRaycast()->CastSegmentsAny(segments, colliders, 1);
    EXPECT_FALSE(segments[0].hit);
}

namespace
{
// A slab, a body resting above it and a witness far away: a value that is
// not a finite number, given to the body, must leave the witness visible.
struct NonFiniteCase
{
    const char* name;
    // Receives the body's game object, which carries both a Rigidbody and a BoxCollider.
    std::function<void(GameObject&)> apply;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST_F(RaycastTest, NonFiniteValuesOnOneBodyAreRefusedAndRaysStillHit)
{
    // The rows reach the body by different routes: its own setters, a force, the collider's size
    // and the transform. Both kinds of non-finite value are used, NaN and infinity.
    const NonFiniteCase cases[] = {
        {"velocity", [](GameObject& o) { BodyOf(o).SetVelocity(Vector3f(kNaN, 0, 0)); }},
        {"infinite velocity", [](GameObject& o) { BodyOf(o).SetVelocity(Vector3f(kInfinity, 0, 0)); }},
        {"angular velocity", [](GameObject& o) { BodyOf(o).SetAngularVelocity(Vector3f(0, kNaN, 0)); }},
        {"force", [](GameObject& o) { BodyOf(o).AddForce(Vector3f(0, kNaN, 0), 0); }},
        {"mass", [](GameObject& o) { BodyOf(o).SetMass(kNaN); }},
        {"drag", [](GameObject& o) { BodyOf(o).SetDrag(kInfinity); }},
        {"position", [](GameObject& o) { BodyOf(o).SetPosition(Vector3f(0, kNaN, 0)); }},
        {"box size", [](GameObject& o) { BoxOf(o).SetSize(Vector3f(kNaN, 1, 1)); }},
        {"transform position", [](GameObject& o) { o.QueryTransform()->SetPosition(Vector3f(kNaN, 1, 0)); }},
    };
    for (const NonFiniteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoxCollider& slab = MakeBox(Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
        BoxCollider& witness = MakeBox(Vector3f(500, 0, 0));
        GameObject& body = MakeObject(Vector3f(0, 1, 0), {"Rigidbody", "BoxCollider"});
        // Some steps run first, so the bad value meets a body that is already being simulated.
        for (int i = 0; i < 3; ++i)
            m_Manager->FixedUpdate();
        {
            ScopedLogCapture log;
            c.apply(body);
            for (int i = 0; i < 5; ++i)
                m_Manager->FixedUpdate();
            int refusals = 0;
            for (const auto& entry : log.GetEntries())
                refusals += entry.message.find("not a finite number") != std::string::npos ? 1 : 0;
            // Exactly one message over the call and five steps: the value is refused where it
            // enters, and nothing non-finite is left to be reported again by later steps.
            EXPECT_EQ(refusals, 1);
        }
        RaycastHit hit;
        // The witness is 500 units from the body. If a non-finite bound had got into the scene's
        // structures, even this distant ray could miss.
        ASSERT_TRUE(m_Manager->Raycast(Along(Vector3f(500, 10, 0), Vector3f(0, -1, 0)), hit, -1, 0, kInfinity));
        EXPECT_EQ(hit.collider, &witness);
        EXPECT_TRUE(IsFinite(BodyOf(body).GetPosition()));
        // Everything is removed before the next row, which builds its own witness at the same
        // spot; two of them there would make the expected collider ambiguous.
        DestroyObject(&witness.GetGameObject());
        DestroyObject(&body);
        DestroyObject(&slab.GetGameObject());
    }
}
