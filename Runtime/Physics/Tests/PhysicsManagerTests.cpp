/*
 * Checks the physics manager's start-up, its player loop slots, its layer and contact settings,
 * the two filter callbacks and the replacement of an empty scene. Most tests run on the plain
 * PhysicsTest fixture with a working kit. FailingKitTest instead installs a fake backend whose
 * foundation can't be created, before the base SetUp starts physics, to show that queries and
 * setters then do nothing harmful.
 */
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <string>
#include <vector>

namespace
{
using PhysicsManagerTest = PhysicsTest;
}

TEST_F(PhysicsManagerTest, StartUpLeavesTheDefaults)
{
    ASSERT_NE(GetPxPhysics(), nullptr);
    ASSERT_NE(GetPhysicsScene(), nullptr);
    // Index 0 is read right after start-up, before a test could add materials, so it holds the
    // manager's own fallback.
    const PhysicsKit::Material* fallback = GetPxPhysics()->getMaterial(0);
    EXPECT_EQ(fallback->dynamicFriction, 0.6f);
    EXPECT_EQ(fallback->staticFriction, 0.6f);
    EXPECT_EQ(fallback->restitution, 0.0f);
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(m_Manager->GetColliderClassIDs().size(), 2u) << "box and sphere";
    EXPECT_NE(GetIRaycast(), nullptr);
    EXPECT_NE(GetPhysicsLoopHooks().simulationStep, nullptr);
}

namespace
{
// Kept at namespace scope so that the step lambdas can append to it without captures.
std::vector<std::string> s_Steps;
}

// The loop slots are fixed entry points that look up the current steps when called. They therefore
// accept empty steps, and also see steps that are set after the slots were filled.
TEST_F(PhysicsManagerTest, PlayerLoopSlotsCallTheStepsThatAreSet)
{
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    for (auto slot : {loop.PhysicsTimeStopped, loop.PhysicsFirstFixedStep, loop.PhysicsFixedUpdate,
                      loop.PhysicsAfterFixedSteps, loop.PhysicsBeforeRender})
    {
        ASSERT_NE(slot, nullptr);
        slot(); // empty steps: nothing happens
    }
    s_Steps.clear();
    PhysicsLoopHooks& steps = GetPhysicsLoopHooks();
    steps.poseSync = [] { s_Steps.push_back("pose"); };
    steps.simulationStep = [] { s_Steps.push_back("simulate"); };
    steps.interpolation = [] { s_Steps.push_back("interpolate"); };
    steps.clothStep = [] { s_Steps.push_back("cloth"); };
    steps.clothCleanup = [] { s_Steps.push_back("cloth done"); };
    // Four slots lead to five steps. Only the joint order is compared, with the cloth clean-up
    // after the cloth step.
    loop.PhysicsFirstFixedStep();
    loop.PhysicsFixedUpdate();
    loop.PhysicsAfterFixedSteps();
    loop.PhysicsBeforeRender();
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"pose", "simulate", "interpolate", "cloth", "cloth done"}));

    // Clean-up must clear both the loop's slots and the steps, or the player loop would keep
    // calling into a module that has shut down. Physics is started again at the end so that
    // TearDown meets the state SetUp left.
    CleanupPhysics();
    EXPECT_EQ(loop.PhysicsFixedUpdate, nullptr);
    EXPECT_EQ(steps.simulationStep, nullptr);
    InitializePhysics();
}

TEST_F(PhysicsManagerTest, LayersAndContactOffset)
{
    m_Manager->IgnoreLayerCollision(3, 5, true);
    // Set as (3, 5) and read as (5, 3): the matrix is symmetric.
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(3, 4));
    ScopedLogCapture log;
    // 32 is one past the last layer. The query logs and answers false instead of reading beyond
    // the 32 rows.
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(32, 0));
    EXPECT_TRUE(log.Contains("layer numbers must be between 0 and 31"));
    // Zero is refused with a message and the former 0.01 stays in force.
    m_Manager->SetDefaultContactOffset(0.0f);
    EXPECT_TRUE(log.Contains("The default contact offset must be greater than zero"));
    EXPECT_EQ(m_Manager->GetDefaultContactOffset(), 0.01f);
}

TEST_F(PhysicsManagerTest, FilterShader)
{
    struct Case
    {
        std::uint32_t attributesA, word0A, word2A, word0B, word2B;
        std::uint32_t filter, pairFlags;
    };
    m_Manager->IgnoreLayerCollision(1, 2, true);
    // In the third row word0 is 0x21C00; shifted right by 8 it gives 0x21C, which is added to the
    // usual 0x401. Rows four and five differ only in bit 8 of the second word2, and that bit adds
    // 0x801. The last two rows are rejected with filter result 2 and no pair flags, the final one
    // because layers 1 and 2 ignore each other.
    const Case cases[] = {
        {0, 0, 1, 0, 2, 0, 0x401},
        {0x20, 0, 1, 0, 2, 0, 0x14},
        {0, 0x21C00, 1, 0, 2, 0, 0x21C | 0x401},
        {0, 0, 2 | 4, 0, 2 | 12, 0, 0x401 | 0x801},
        {0, 0, 2 | 4, 0, 2 | 4, 0, 0x401},
        {0, 0, 0x10, 0, 2, 2, 0},
        {0, 1, 1, 2, 2, 2, 0},
    };
    for (const Case& c : cases)
    {
        PhysicsKit::FilterData a, b;
        a.word0 = c.word0A;
        a.word2 = c.word2A;
        b.word0 = c.word0B;
        b.word2 = c.word2B;
        // Reset for each row, so the rejected pairs prove that no flags were left behind by an
        // earlier row.
        std::uint32_t pairFlags = 0;
        EXPECT_EQ(PhysicsFilterShader(c.attributesA, a, 0, b, pairFlags), c.filter);
        EXPECT_EQ(pairFlags, c.pairFlags);
    }
}

TEST_F(PhysicsManagerTest, VehicleRaycastPreFilter)
{
    BoxCollider& wheel = MakeBox(Vector3f(0, 0, 0));
    BoxCollider& ground = MakeBox(Vector3f(0, -2, 0));
    BoxCollider& trigger = MakeBox(Vector3f(3, -2, 0));
    trigger.SetIsTrigger(true);
    BoxCollider& ignored = MakeBox(Vector3f(-3, -2, 0));
    // The ignored pair is entered on both colliders, one call for each direction.
    ignored.AddIgnored(wheel);
    wheel.AddIgnored(ignored);
    m_Manager->IgnoreLayerCollision(0, 5, true);
    const PhysicsKit::FilterData wheelData = [&] {
        PhysicsKit::FilterData data = wheel.GetShape()->getQueryFilterData();
        // The tag replaces the upper 16 bits of word2 and the lower 16 stay. A shape carrying the
        // same upper half belongs to the querying vehicle and is skipped; 2 << 16 differs, so it
        // blocks.
        data.word2 = (1u << 16) | (data.word2 & 0xFFFFu); // vehicle 0's tag
        return data;
    }();
    struct Case
    {
        const char* name;
        PhysicsKit::FilterData query;
        PhysicsKit::FilterData shape;
        PhysicsKit::QueryHitType expected;
    };
    auto data = [](BoxCollider& collider) { return collider.GetShape()->getSimulationFilterData(); };
    // Takes the data by value, so the changed words never reach the shape. word1 and word3 keep
    // the ground's values, and each row varies just what it names.
    auto with = [](PhysicsKit::FilterData d, std::uint32_t word0, std::uint32_t word2) {
        d.word0 = word0;
        d.word2 = word2;
        return d;
    };
    PhysicsKit::FilterData anonymous = wheelData;
    // Without word1 and word3 the query can't be traced to a wheel collider, and even the plain
    // ground is then passed over.
    anonymous.word1 = anonymous.word3 = 0;
    const Case cases[] = {
        {"ground", wheelData, data(ground), PhysicsKit::kQueryBlock},
        {"own vehicle", wheelData, with(data(ground), 0, 1u << 16), PhysicsKit::kQueryNone},
        {"other vehicle", wheelData, with(data(ground), 0, 2u << 16), PhysicsKit::kQueryBlock},
        {"no wheel collider", anonymous, data(ground), PhysicsKit::kQueryNone},
        {"trigger", wheelData, data(trigger), PhysicsKit::kQueryNone},
        {"detection off", wheelData, with(data(ground), 0, 0x10), PhysicsKit::kQueryNone},
        {"ignored layers", wheelData, with(data(ground), 5, 0), PhysicsKit::kQueryNone},
        {"ignored pair", wheelData, data(ignored), PhysicsKit::kQueryNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VehicleRaycastPreFilter(c.query, c.shape), c.expected) << c.name;
}

TEST_F(PhysicsManagerTest, EmptySceneIsRecreatedAfterUnload)
{
    BoxCollider& box = MakeBox(Vector3f(0, 0, 0));
    PhysicsKit::Scene* scene = GetPhysicsScene();
    PhysicsManager::RecreateSceneIfEmpty();
    EXPECT_EQ(GetPhysicsScene(), scene) << "a scene with actors stays";
    // Switching the collider off takes its actor out of the scene, which makes the scene empty
    // enough to be replaced.
    box.SetEnabled(false);
    PhysicsManager::RecreateSceneIfEmpty();
    // A new scene may be given the old one's address, so the test looks at what must hold
    // afterwards: a scene exists and has the default gravity again.
    EXPECT_NE(GetPhysicsScene(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getGravity().y, -9.81f);
}

class FailingKitTest : public PhysicsTest
{
protected:
    // Backend and log capture must both be in place before the base SetUp, since that is where
    // physics starts and where the failure is logged.
    void SetUp() override
    {
        m_Fake.failFoundation = 1;
        PhysicsKit::SetBackend(&m_Fake);
        m_Log = std::make_unique<ScopedLogCapture>();
        PhysicsTest::SetUp();
    }
    // The object model stops while the fake is still installed; only then is the backend handed
    // back, before m_Fake is destroyed with the fixture.
    void TearDown() override
    {
        PhysicsTest::TearDown();
        PhysicsKit::SetBackend(nullptr);
    }
    PhysicsKit::FakeBackend m_Fake;
    std::unique_ptr<ScopedLogCapture> m_Log;
};

TEST_F(FailingKitTest, AFailedFoundationLeavesEverythingNeutral)
{
    EXPECT_TRUE(m_Log->Contains("Couldn't load physics"));
    EXPECT_EQ(GetPxPhysics(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    BoxCollider& box = MakeBox(Vector3f(0, 0, 0));
    EXPECT_EQ(box.GetShape(), nullptr);
    RaycastHit hit;
    EXPECT_FALSE(m_Manager->Raycast(Ray{Vector3f(0, 0, -5), Vector3f(0, 0, 1)}, hit, -1, 0, 100.0f));
    EXPECT_TRUE(m_Manager->RaycastAll(Ray{Vector3f(0, 0, -5), Vector3f(0, 0, 1)}, -1, 0, 100.0f).empty());
    m_Manager->SetDefaultContactOffset(0.5f);
    EXPECT_EQ(m_Manager->GetDefaultContactOffset(), 0.01f);
    // The exact call list shows that neither the collider, the two raycasts nor the offset setter
    // reached the backend after the failure.
    EXPECT_EQ(m_Fake.calls, std::vector<std::string>{"CreateFoundation"});
}
