/*
 * Exercises a physics backend through its public interface: ray, sweep and box queries, stepping,
 * pair filtering, event reports, mesh cooking and the refusal of bad input. The fixture builds
 * foundation, physics, scene and material in that order, and teardown releases physics before it
 * checks that the counting allocator holds nothing. Query tests read their hits straight after
 * placing shapes, while simulation tests follow each simulate with a fetchResults before they look
 * at poses or events. The expected numbers are worked out from shape sizes, positions and fixed
 * time steps, so changing one of these calls for new numbers. One test does without the fixture
 * and drives a fake backend directly.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/Tests/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace PhysicsKit;

namespace
{
class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = GetBackend().CreateFoundation(kVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = GetBackend().CreatePhysics(*foundation, TolerancesScale{});
        scene = physics->createScene(SceneDesc{});
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
    }
    void TearDown() override
    {
        // The count is read between the two releases: late enough that physics has given back its
        // scenes, actors and shapes, and while the foundation still exists. Tests therefore don't
        // need to release what they create through physics.
        physics->release();
        EXPECT_EQ(allocator.live, 0) << "Bullet memory left behind";
        foundation->release();
    }

    // The actor isn't returned, but a caller can reach it through the shape's getActor(), which is
    // how the table-driven tests remove one case's actor before the next.
    Shape* AddStatic(const Vec3& position, const Geometry& geometry, std::uint8_t flags = 11)
    {
        RigidStatic* actor = physics->createRigidStatic(Pose{Quat{}, position});
        Shape* shape = actor->createShape(geometry, material, flags);
        scene->addActor(*actor);
        return shape;
    }

    // The argument is half the edge length, so Box(0.5f) is a unit cube reaching 0.5 from its
    // centre.
    static Geometry Box(float half) { return Geometry{kGeometryBox, {half, half, half}}; }

    // A blocking hit on the shape at the distance with the normal, or no
    // hit for a negative distance.
    static void ExpectBlock(bool hit, const RaycastBuffer& buffer, const Shape* shape, float expected,
                            const Vec3& normal)
    {
        EXPECT_EQ(hit, expected >= 0.0f);
        // After a miss the buffer isn't read, so a caller expecting one may pass a null shape and
        // an empty normal.
        if (!hit)
            return;
        EXPECT_EQ(buffer.block.shape, shape);
        EXPECT_NEAR(buffer.block.distance, expected, 1e-5f);
        EXPECT_NEAR(buffer.block.normal.x, normal.x, 1e-5f);
        EXPECT_NEAR(buffer.block.normal.y, normal.y, 1e-5f);
        EXPECT_NEAR(buffer.block.normal.z, normal.z, 1e-5f);
    }

    // The two callbacks are members held by value, so they outlive TearDown, where the foundation
    // that was given them is released.
    KitTest::CountingAllocator allocator;
    KitTest::RecordingErrors errors;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Scene* scene = nullptr;
    Material* material = nullptr;
};

// Accepts everything as touching, so a test sees every shape on the ray.
class TouchAll final : public QueryFilterCallback
{
public:
    QueryHitType preFilter(const FilterData&, const Shape&, const RigidActor&) override { return kQueryTouch; }
    // A ray that starts inside a shape hits it at distance 0, and this drops that hit. Hits
    // further along the ray stay touches, so they don't end the query as a block would.
    QueryHitType postFilter(const FilterData&, const RaycastHit& hit) override
    {
        return hit.distance > 0.0f ? kQueryTouch : kQueryNone;
    }
};

// Holds two hits at a time on purpose, so that a ray through three shapes has to deliver them in
// more than one batch.
class Collect final : public RaycastBuffer
{
public:
    // The base constructor runs before storage is constructed, so at this point the array serves
    // as an address and a capacity, not as readable hits.
    Collect() : RaycastBuffer(storage, 2) {}
    bool processTouches(const RaycastHit* touches, std::uint32_t count) override
    {
        ++batches;
        // Hits are copied out because the next batch reuses the same two slots of storage.
        all.insert(all.end(), touches, touches + count);
        return true;
    }
    RaycastHit storage[2];
    std::vector<RaycastHit> all;
    int batches = 0;
};

constexpr std::uint32_t kAllQueries = kQueryStatic | kQueryDynamic | kQueryPreFilter | kQueryPostFilter;
} // namespace

TEST_F(KitFixture, BlockingRayFindsNearestAcrossGeometries)
{
    struct Case
    {
        // A negative expected distance marks a miss, and the normal is then ignored.
        Geometry geometry;
        Vec3 origin, direction;
        float distance, expected;
        Vec3 normal;
    };
    // Radius 0.5 and half height 1 along x, so the tips lie at x = -1.5 and 1.5. A ray from x = -5
    // meets the cap after 3.5, and one falling from y = 4 meets the side at y = 0.5, also after
    // 3.5.
    Geometry capsule{kGeometryCapsule, {}, 0.5f, 1.0f};
    // The four cases after the capsules reuse the box whose face is 4 away: a ray of length 3
    // stops short, the largest float must not spoil the arithmetic, a ray of length 0 finds
    // nothing, and one running parallel to the face passes by.
    const Case cases[] = {
        {Box(1.0f), {0, 0, -5}, {0, 0, 1}, 100.0f, 4.0f, {0, 0, -1}},
        {Geometry{kGeometrySphere, {}, 2.0f}, {0, 5, 0}, {0, -1, 0}, 100.0f, 3.0f, {0, 1, 0}},
        {capsule, {-5, 0, 0}, {1, 0, 0}, 100.0f, 3.5f, {-1, 0, 0}},
        {capsule, {0.5f, 4, 0}, {0, -1, 0}, 100.0f, 3.5f, {0, 1, 0}},
        {Box(1.0f), {0, 0, -5}, {0, 0, 1}, 3.0f, -1.0f, {}},
        {Box(1.0f), {0, 0, -5}, {0, 0, 1}, std::numeric_limits<float>::max(), 4.0f, {0, 0, -1}},
        {Box(1.0f), {0, 0, -5}, {0, 0, 1}, 0.0f, -1.0f, {}},
        {Box(1.0f), {0, 0, -5}, {0, 1, 0}, 100.0f, -1.0f, {}},
    };
    for (const Case& c : cases)
    {
        Shape* shape = AddStatic({0, 0, 0}, c.geometry);
        RaycastBuffer buffer(nullptr, 0);
        // The mask strips the filter bits from the flags, in keeping with the null filter
        // callback.
        const bool hit = scene->raycast(c.origin, c.direction, c.distance, buffer, {}, kAllQueries & 3, nullptr);
        ExpectBlock(hit, buffer, shape, c.expected, c.normal);
        // Every case puts its shape at the origin, so the actor has to go before the next one or
        // the ray could hit the wrong shape.
        shape->getActor()->release();
    }
}

TEST_F(KitFixture, TouchesArriveInBatchesAndStartInsideHitsAtZero)
{
    for (float z : {0.0f, 3.0f, 6.0f})
        AddStatic({0, 0, z}, Box(0.5f));
    TouchAll filter;
    Collect from_outside;
    // The near faces are at z = -0.5, 2.5 and 5.5, which gives touches at 4.5, 7.5 and 10.5.
    scene->raycast({0, 0, -5}, {0, 0, 1}, 100.0f, from_outside, {}, kAllQueries, &filter);
    EXPECT_EQ(from_outside.all.size(), 3u);
    EXPECT_EQ(from_outside.batches, 2); // a full buffer of two, then the rest

    Collect from_inside;
    scene->raycast({0, 0, 0}, {0, 0, 1}, 100.0f, from_inside, {}, kAllQueries, &filter);
    // The box around the origin is hit at 0 and dropped by postFilter. The other two are hit at
    // 2.5 and 5.5, so the bound of 2 below tells them from the dropped one.
    ASSERT_EQ(from_inside.all.size(), 2u);
    for (const RaycastHit& hit : from_inside.all)
        EXPECT_GT(hit.distance, 2.0f);
}

TEST_F(KitFixture, ShapesOutsideQueryFlagsAreSkipped)
{
    // Without the scene query flag this box stays invisible to rays, although it sits right in
    // their path and still counts as an actor of the scene.
    AddStatic({0, 0, 0}, Box(0.5f), kShapeSimulation);
    RigidDynamic* body = physics->createRigidDynamic(Pose{Quat{}, {0, 0, 3}});
    body->createShape(Box(0.5f), material, 11);
    scene->addActor(*body);
    RaycastBuffer buffer(nullptr, 0);
    EXPECT_FALSE(scene->raycast({0, 0, -5}, {0, 0, 1}, 100.0f, buffer, {}, kQueryStatic, nullptr));
    EXPECT_TRUE(scene->raycast({0, 0, -5}, {0, 0, 1}, 100.0f, buffer, {}, kQueryDynamic, nullptr));
    // The body's near face is at z = 3 - 0.5 = 2.5, and the ray starts at -5.
    EXPECT_NEAR(buffer.block.distance, 7.5f, 1e-5f);

    // Moving the actor and the shape's local pose move the hit.
    body->setGlobalPose(Pose{Quat{}, {0, 0, 10}});
    body->getShapes()[0]->setLocalPose(Pose{Quat{}, {0, 0, 1}});
    scene->raycast({0, 0, -5}, {0, 0, 1}, 100.0f, buffer, {}, kQueryDynamic, nullptr);
    // Actor and local offsets add up: 10 + 1 - 0.5 = 10.5, which is 15.5 from the start. No step
    // is run in between, so the setters alone must bring the query data up to date.
    EXPECT_NEAR(buffer.block.distance, 15.5f, 1e-5f);
    EXPECT_EQ(scene->getNbActors(kActorRigidStatic), 1u);
    EXPECT_EQ(scene->getNbActors(kActorRigidStatic | kActorRigidDynamic), 2u);
}

TEST_F(KitFixture, SphereSweepsAcrossGeometries)
{
    // The three shapes stand 3 apart in x, but each sweep is asked of one shape directly and not
    // of the scene, so neighbours can't affect a result.
    Shape* box = AddStatic({0, 0, 5}, Box(0.5f));
    Shape* sphere = AddStatic({3, 0, 5}, Geometry{kGeometrySphere, {}, 1.0f});
    Shape* capsule = AddStatic({-3, 0, 5}, Geometry{kGeometryCapsule, {}, 0.5f, 1.0f});
    struct Case
    {
        Shape* shape;
        Vec3 start;
        float distance;
        bool overlaps;
        bool hits;
        float expected; // hit distance, or minus the depth of an initial overlap
    };
    // The moving sphere has radius 0.25. It stops 0.25 before the box face at 4.5, hence 4.25, and
    // a sweep of length 4 falls short. Against the sphere of radius 1 it stops at 5 - 1.25 = 3.75.
    // Starting at z = 4.35 it is 0.15 from the face, so it overlaps by 0.25 - 0.15 = 0.1.
    const Case cases[] = {
        {box, {0, 0, 0}, 10.0f, true, true, 4.25f},
        {box, {0, 0, 0}, 4.0f, true, false, 0.0f},
        {sphere, {3, 0, 0}, 10.0f, true, true, 3.75f},
        {capsule, {-4.2f, 0, 0}, 10.0f, true, true, 4.2772f}, // the end cap: 5 - sqrt(0.75^2 - 0.2^2)
        {box, {0, 0, 4.35f}, 1.0f, true, true, -0.1f},      // touching at the start
        {box, {0, 0, 5.0f}, 1.0f, true, true, -0.75f},      // centre inside: half size plus radius
        {box, {0, 0, 5.0f}, 1.0f, false, false, 0.0f},      // overlaps not asked for
        {box, {2, 0, 0}, 10.0f, true, false, 0.0f},         // passes beside
    };
    for (const Case& c : cases)
    {
        SweepHit hit;
        const bool found = c.shape->sweepSphere(c.start, 0.25f, {0, 0, 1}, c.distance, hit, c.overlaps);
        EXPECT_EQ(found, c.hits) << c.start.x << " " << c.start.z;
        if (found)
        {
            EXPECT_NEAR(hit.distance, c.expected, 2e-3f) << c.start.x << " " << c.start.z;
            // Distance doubles as depth: a value at or below zero goes with the overlap flag, a
            // positive one with a true sweep hit.
            EXPECT_EQ(hit.initialOverlap, c.expected <= 0.0f);
        }
    }
}

TEST_F(KitFixture, BoxOverlapFindsShapesWhoseBoxesMeet)
{
    Shape* near = AddStatic({0, 0, 0}, Box(0.5f));
    AddStatic({5, 0, 0}, Box(0.5f));
    AddStatic({0, 0, 1.2f}, Box(0.5f), kShapeSimulation); // not a query shape
    RigidDynamic* body = physics->createRigidDynamic(Pose{Quat{}, {0, 1.2f, 0}});
    Shape* moving = body->createShape(Box(0.5f), material, 11);
    scene->addActor(*body);
    Shape* found[4] = {};
    // The upper corner at 0.8 just reaches the boxes centred at 1.2, whose near sides are at 0.7.
    // The one shifted in z is thus left out for its flags and not for its place, while the one at
    // x = 5 is out of reach.
    const Bounds box{{-0.6f, -0.6f, -0.6f}, {0.8f, 0.8f, 0.8f}};
    EXPECT_EQ(scene->overlapBox(box, found, 4, {}, kQueryStatic, nullptr), 1u);
    EXPECT_EQ(found[0], near);
    EXPECT_EQ(scene->overlapBox(box, found, 4, {}, kQueryStatic | kQueryDynamic, nullptr), 2u);
    // With room for one result the count stops at 1, though two shapes match. The return value is
    // the number written, not the number that would fit the query.
    EXPECT_EQ(scene->overlapBox(box, found, 1, {}, kQueryStatic | kQueryDynamic, nullptr), 1u);
    EXPECT_EQ(scene->overlapBox(box, found, 4, {}, kQueryDynamic, nullptr), 1u);
    // Each call fills the array from the front again, so slot 0 no longer holds the static box.
    EXPECT_EQ(found[0], moving);
}

TEST_F(KitFixture, ABallDroppedOntoABoxFallsAndComesToRest)
{
    AddStatic({0, 0, 0}, Box(0.5f), kShapeSimulation | kShapeSceneQuery);
    // The box top is at 0.5 and the ball's radius is 0.5, so it falls 1.5 and rests with its
    // centre at y = 1.
    RigidDynamic* ball = physics->createRigidDynamic(Pose{Quat{}, {0, 2.5f, 0}});
    ball->createShape(Geometry{kGeometrySphere, {}, 0.5f}, material, kShapeSimulation | kShapeSceneQuery);
    ball->updateMassAndInertia(1.0f);
    scene->addActor(*ball);
    EXPECT_FALSE(ball->isSleeping()) << "actors enter a scene awake";
    EXPECT_FALSE(scene->fetchResults(true)) << "nothing simulated yet";

    const float dt = 0.02f;
    for (int step = 0; step < 10; ++step)
    {
        scene->simulate(dt);
        EXPECT_TRUE(scene->fetchResults(true));
    }
    // Velocity is updated before position, so step n moves the ball by n * g * dt^2. Ten steps add
    // up to 1 + 2 + ... + 10 = 55 such units, about 0.216, well short of the box. Integrating
    // position first would give 45.
    EXPECT_NEAR(2.5f - ball->getGlobalPose().p.y, 9.81f * dt * dt * 55.0f, 1e-4f);
    EXPECT_NEAR(ball->getLinearVelocity().y, -9.81f * dt * 10.0f, 1e-4f);

    // Brings the total to 150 steps or 3 seconds, time enough to land and settle.
    for (int step = 0; step < 140; ++step)
    {
        scene->simulate(dt);
        scene->fetchResults(true);
    }
    EXPECT_NEAR(ball->getGlobalPose().p.y, 1.0f, 0.02f);
    EXPECT_NEAR(ball->getGlobalPose().p.x, 0.0f, 1e-3f);

    // Without gravity and awake, a body keeps its velocity.
    RigidDynamic* drifter = physics->createRigidDynamic(Pose{Quat{}, {10, 10, 0}});
    drifter->createShape(Box(0.5f), material, kShapeSimulation);
    drifter->setActorFlag(kActorDisableGravity, true);
    scene->addActor(*drifter);
    drifter->setLinearVelocity({1, 0, 0});
    scene->simulate(0.5f);
    scene->fetchResults(true);
    // One step of half a second at speed 1 moves it by 0.5. The start at (10, 10) keeps it away
    // from the ball and the box.
    EXPECT_NEAR(drifter->getGlobalPose().p.x, 10.5f, 1e-4f);
    EXPECT_NEAR(drifter->getGlobalPose().p.y, 10.0f, 1e-6f);
    // Damping set between steps reaches the body: (1 - 0.5)^0.5 of the speed.
    drifter->setLinearDamping(0.5f);
    scene->simulate(0.5f);
    scene->fetchResults(true);
    EXPECT_NEAR(drifter->getLinearVelocity().x, std::sqrt(0.5f), 1e-4f);

    // A kinematic body goes to its target and pushes nothing by itself.
    drifter->setRigidBodyFlag(kRigidBodyKinematic, true);
    drifter->setKinematicTarget(Pose{Quat{}, {20, 10, 0}});
    scene->simulate(dt);
    scene->fetchResults(true);
    // The whole way to the target is covered in a single short step, whatever the distance.
    EXPECT_NEAR(drifter->getGlobalPose().p.x, 20.0f, 1e-6f);
    Pose target;
    // The step uses the target up, so a kinematic body needs a new one for each step in which it
    // should move.
    EXPECT_FALSE(drifter->getKinematicTarget(target));
}

TEST_F(KitFixture, BallsOfEachSizeRestOnTheirOwnRadius)
{
    AddStatic({0, 0, 0}, Geometry{kGeometryBox, {10, 0.5f, 10}}, kShapeSimulation | kShapeSceneQuery);
    const float radii[] = {0.5f, 1.0f, 0.5f};
    std::vector<RigidDynamic*> balls;
    for (float radius : radii)
    {
        // The number of balls so far serves as the index, which puts them at x = 0, 3 and 6, too
        // far apart to touch.
        RigidDynamic* ball = physics->createRigidDynamic(Pose{Quat{}, {3.0f * static_cast<float>(balls.size()), 3, 0}});
        ball->createShape(Geometry{kGeometrySphere, {}, radius}, material, kShapeSimulation | kShapeSceneQuery);
        ball->updateMassAndInertia(1.0f);
        scene->addActor(*ball);
        balls.push_back(ball);
    }
    // 150 steps of 0.02 make 3 seconds, both for the first fall and for the drop after the resize.
    const auto settle = [&] {
        for (int step = 0; step < 150; ++step)
        {
            scene->simulate(0.02f);
            scene->fetchResults(true);
        }
    };
    settle();
    for (std::size_t i = 0; i < balls.size(); ++i)
        EXPECT_NEAR(balls[i]->getGlobalPose().p.y, 0.5f + radii[i], 0.02f) << i;

    // One of two equal balls shrinks; the other keeps its size.
    balls[2]->getShapes()[0]->setGeometry(Geometry{kGeometrySphere, {}, 0.25f});
    // A ball at rest may have fallen asleep, and a sleeping one would not drop the 0.25 down to
    // its new resting height.
    balls[2]->wakeUp();
    settle();
    // Both balls started with radius 0.5. If they shared one collision shape, resizing the third
    // would also pull the first down to 0.75.
    EXPECT_NEAR(balls[0]->getGlobalPose().p.y, 1.0f, 0.02f);
    EXPECT_NEAR(balls[2]->getGlobalPose().p.y, 0.75f, 0.02f);
}

// Refuses pairs whose shapes both have bit 0 of word 0 set.
std::uint32_t RefuseGhostPairs(std::uint32_t, const FilterData& a, std::uint32_t, const FilterData& b,
                               std::uint32_t& pairFlags)
{
    // Both sides need the bit: 1 & 1 refuses the pair, while a ghost against a plain shape gives 1
    // & 0 and collides as usual. On refusal pairFlags is left untouched.
    if ((a.word0 & b.word0 & 1u) != 0)
        return 2;
    pairFlags = kPairSolveContact;
    return 0;
}

TEST_F(KitFixture, PairsTheFilterShaderRefusesPassThroughEachOther)
{
    SceneDesc desc;
    desc.filterShader = &RefuseGhostPairs;
    // A scene of its own, since the filter is given at creation and the fixture's scene has none
    // set. It goes away with physics in TearDown.
    Scene* filtered = physics->createScene(desc);
    const FilterData ghost{1, 0, 0, 0};
    // The floor is 0.5 thick above the origin, so a ball of radius 0.5 that collides with it rests
    // at y = 1.
    RigidStatic* floor = physics->createRigidStatic(Pose{});
    floor->createShape(Geometry{kGeometryBox, {10, 0.5f, 10}}, material, kShapeSimulation)
        ->setSimulationFilterData(ghost);
    filtered->addActor(*floor);
    const auto addBall = [&](float x) {
        RigidDynamic* ball = physics->createRigidDynamic(Pose{Quat{}, {x, 2, 0}});
        Shape* shape = ball->createShape(Geometry{kGeometrySphere, {}, 0.5f}, material, kShapeSimulation);
        ball->updateMassAndInertia(1.0f);
        filtered->addActor(*ball);
        return std::pair{ball, shape};
    };
    auto [solid, solidShape] = addBall(0);
    auto [ghostBall, ghostShape] = addBall(3);
    // Set after the ball has joined the scene but before the first step, so the filter must see
    // the data as it stands when the pair is formed.
    ghostShape->setSimulationFilterData(ghost);
    // Two balls stacked in one body, the lower a ghost: the upper one lands.
    RigidDynamic* stack = physics->createRigidDynamic(Pose{Quat{}, {-3, 2, 0}});
    stack->createShape(Geometry{kGeometrySphere, {}, 0.5f}, material, kShapeSimulation)->setSimulationFilterData(ghost);
    // The second ball sits 1 above the body's origin. When it rests with its centre at y = 1 the
    // body itself is at y = 0, with the ghost ball sunk into the floor. If the whole body were
    // judged by one pair, it would stop at 1 or fall through.
    stack->createShape(Geometry{kGeometrySphere, {}, 0.5f}, material, kShapeSimulation)
        ->setLocalPose(Pose{Quat{}, {0, 1, 0}});
    stack->updateMassAndInertia(1.0f);
    filtered->addActor(*stack);
    const auto settle = [&](int steps) {
        for (int step = 0; step < steps; ++step)
        {
            filtered->simulate(0.02f);
            filtered->fetchResults(true);
        }
    };
    settle(100);
    EXPECT_NEAR(solid->getGlobalPose().p.y, 1.0f, 0.02f);
    // Two seconds of free fall cover almost 20 units, so -2 leaves a wide margin.
    EXPECT_LT(ghostBall->getGlobalPose().p.y, -2.0f) << "refused pairs do not collide";
    EXPECT_NEAR(stack->getGlobalPose().p.y, 0.0f, 0.05f) << "only the kept child pair collides";

    // A pair refused after it touched drops its contacts.
    solidShape->setSimulationFilterData(ghost);
    // The ball has been lying still and may be asleep. Awake, it falls about 3 units in the 40
    // steps, far enough to pass below zero if the old contact no longer holds it.
    solid->wakeUp();
    settle(40);
    EXPECT_LT(solid->getGlobalPose().p.y, 0.0f);
}

TEST_F(KitFixture, QueriesSeeThePosesAFetchWrote)
{
    const auto drop = [&](float x) {
        RigidDynamic* ball = physics->createRigidDynamic(Pose{Quat{}, {x, 5.0f, 0}});
        ball->createShape(Geometry{kGeometrySphere, {}, 0.5f}, material, kShapeSimulation | kShapeSceneQuery);
        ball->updateMassAndInertia(1.0f);
        scene->addActor(*ball);
        return ball;
    };
    RigidDynamic* ball = drop(0.0f);
    // Released between the fetch and the next query: its stale pose must
    // not be refitted.
    RigidDynamic* gone = drop(3.0f);
    // 25 steps drop the balls by 9.81 * 0.02^2 * 325, about 1.28, to y = 3.72. That clears the
    // start pose by more than the sphere and the probes used below measure.
    for (int step = 0; step < 25; ++step)
    {
        scene->simulate(0.02f);
        scene->fetchResults(true);
    }
    gone->release();
    // The queries are placed by the height read back here, so they test agreement with the written
    // pose and not the fall itself.
    const float y = ball->getGlobalPose().p.y;
    ASSERT_LT(y, 4.0f);

    RaycastBuffer buffer(nullptr, 0);
    // The ray runs along x at the ball's height and meets its surface at x = -0.5, 4.5 from the
    // start.
    ExpectBlock(scene->raycast({-5, y, 0}, {1, 0, 0}, 100.0f, buffer, {}, 3, nullptr), buffer,
                ball->getShapes()[0].get(), 4.5f, {-1, 0, 0});
    // Looks down the line where the released ball was. Its shape must be gone from the queries, so
    // a miss is expected.
    ExpectBlock(scene->raycast({3, 10, 0}, {0, -1, 0}, 100.0f, buffer, {}, 3, nullptr), buffer, nullptr, -1.0f, {});

    Shape* found[2] = {};
    // A small box around the ball's centre finds it, while the same box around the start height,
    // above the ball's top at about 4.22, must come back empty.
    EXPECT_EQ(scene->overlapBox({{-0.1f, y - 0.1f, -0.1f}, {0.1f, y + 0.1f, 0.1f}}, found, 2, {}, 3, nullptr), 1u);
    EXPECT_EQ(scene->overlapBox({{-0.1f, 4.9f, -0.1f}, {0.1f, 5.1f, 0.1f}}, found, 2, {}, 3, nullptr), 0u)
        << "the start pose is left";

    // Bullet's cast runs against the shape's object, which must have moved
    // too: a sweep from the side finds the sphere where it now is.
    SweepHit hit;
    ASSERT_TRUE(ball->getShapes()[0]->sweepSphere({-5, y, 0}, 0.25f, {1, 0, 0}, 10.0f, hit, true));
    // The sum of the radii is 0.75, so contact comes at 5 - 0.75. At the old height the centres
    // pass 1.28 apart, which is more than 0.75 and therefore a miss.
    EXPECT_NEAR(hit.distance, 4.25f, 2e-3f);
    EXPECT_FALSE(ball->getShapes()[0]->sweepSphere({-5, 5.0f, 0}, 0.25f, {1, 0, 0}, 10.0f, hit, true));
}

namespace
{
struct RecordingEvents final : SimulationEventCallback
{
    struct Contact
    {
        Shape* shapes[2];
        std::uint32_t events;
        std::uint8_t flags;
        std::size_t points;
    };
    void onConstraintBreak(void* const*, std::uint32_t) override {}
    void onWake(RigidActor* const*, std::uint32_t) override {}
    void onSleep(RigidActor* const*, std::uint32_t) override {}
    // Reduces each pair to plain values, with the number of points in place of the points, so that
    // a test can look at them after the callback has returned.
    void onContact(const ContactPairHeader&, const ContactPair* pairs, std::uint32_t count) override
    {
        for (std::uint32_t i = 0; i < count; ++i)
            contacts.push_back({{pairs[i].shapes[0], pairs[i].shapes[1]}, pairs[i].events, pairs[i].flags,
                                pairs[i].points.size()});
    }
    void onTrigger(const TriggerPair* pairs, std::uint32_t count) override
    {
        triggers.insert(triggers.end(), pairs, pairs + count);
    }
    std::vector<Contact> contacts;
    std::vector<TriggerPair> triggers;
};

std::uint32_t ReportEverything(std::uint32_t, const FilterData&, std::uint32_t, const FilterData&,
                               std::uint32_t& pairFlags)
{
    // Asks for each touch event as well as the contact response, and returns 0 to keep the pair.
    // Trigger pairs are reported under the same filter.
    pairFlags = kPairSolveContact | kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost |
                kPairNotifyContactPoints;
    return 0;
}

// Runs tasks at once and counts them.
struct CountingDispatcher final : CpuDispatcher
{
    void submitTask(BaseTask& task) override
    {
        ++submitted;
        // Running the task inside submitTask means that simulate returns with the step already
        // done, on the calling thread. The release must follow the run, as it gives up the hold
        // that the step has on its continuation.
        task.run();
        task.release();
    }
    std::uint32_t getWorkerCount() const override { return 0; }
    int submitted = 0;
};

struct DoneTask final : LightCpuTask
{
    void run() override { done = true; }
    const char* getName() const override { return "done"; }
    bool done = false;
};
} // namespace

TEST_F(KitFixture, StepReportsTouchFoundPersistsAndLost)
{
    CountingDispatcher dispatcher;
    SceneDesc desc;
    desc.filterShader = &ReportEverything;
    desc.cpuDispatcher = &dispatcher;
    Scene* reporting = physics->createScene(desc);
    RecordingEvents events;
    reporting->setSimulationEventCallback(&events);
    RigidStatic* floor = physics->createRigidStatic(Pose{});
    Shape* floorShape = floor->createShape(Geometry{kGeometryBox, {4, 0.5f, 4}}, material, 11);
    Shape* trigger = floor->createShape(Geometry{kGeometryBox, {0.5f, 0.5f, 0.5f}}, material, kShapeTrigger);
    // The trigger spans y = 0.7 to 1.7 and the ball 0.5 to 1.5, so the ball is in the trigger and
    // touches the floor from the very first step.
    trigger->setLocalPose(Pose{Quat{}, {0, 1.2f, 0}});
    reporting->addActor(*floor);
    RigidDynamic* ball = physics->createRigidDynamic(Pose{Quat{}, {0, 1.0f, 0}});
    Shape* ballShape = ball->createShape(Geometry{kGeometrySphere, {}, 0.5f}, material, 11);
    ball->updateMassAndInertia(1.0f);
    reporting->addActor(*ball);

    SimulationStatistics statistics;
    reporting->getSimulationStatistics(statistics);
    EXPECT_EQ(statistics.nbDynamicBodies, 1u);
    // Floor and trigger are two shapes of one actor, so they count as one static body.
    EXPECT_EQ(statistics.nbStaticBodies, 1u);

    TaskManager& tasks = reporting->getTaskManager();
    DoneTask completion;
    // Gives the caller a reference to the completion. The step adds its own, and the task is
    // submitted when both are gone, so the caller decides when it may run.
    completion.setContinuation(tasks, nullptr);
    reporting->simulate(0.02f, &completion);
    EXPECT_FALSE(completion.done) << "the caller still holds its reference";
    completion.removeReference();
    EXPECT_TRUE(completion.done);
    // simulate submitted the step, and dropping the last reference submitted the completion.
    EXPECT_EQ(dispatcher.submitted, 2) << "the step and the completion";
    ASSERT_TRUE(reporting->fetchResults(true));
    ASSERT_EQ(events.triggers.size(), 1u);
    EXPECT_EQ(events.triggers[0].triggerShape, trigger);
    EXPECT_EQ(events.triggers[0].otherShape, ballShape);
    EXPECT_EQ(events.triggers[0].status, kPairNotifyTouchFound);
    for (int step = 0; step < 5; ++step)
    {
        reporting->simulate(0.02f);
        reporting->fetchResults(true);
    }
    ASSERT_FALSE(events.contacts.empty());
    EXPECT_EQ(events.contacts[0].events, kPairNotifyTouchFound);
    EXPECT_GT(events.contacts[0].points, 0u);
    // Six steps have run by now: the first event reports the new touch, the latest one a touch
    // that goes on.
    EXPECT_EQ(events.contacts.back().events, kPairNotifyTouchPersists);

    // A shape gone before the next fetch is reported lost with its flag.
    events.contacts.clear();
    events.triggers.clear();
    ball->detachShape(*ballShape);
    reporting->simulate(0.02f);
    reporting->fetchResults(true);
    ASSERT_EQ(events.contacts.size(), 1u);
    EXPECT_EQ(events.contacts[0].events, kPairNotifyTouchLost);
    // The order of shapes in a contact pair isn't assumed. If the floor is in slot 0 the ball was
    // in slot 1, and the removal flag has to name that slot.
    const std::uint8_t ballSide = events.contacts[0].shapes[0] == floorShape ? kRemovedShape1 : kRemovedShape0;
    EXPECT_EQ(events.contacts[0].flags, ballSide);
    EXPECT_EQ(events.contacts[0].points, 0u);
    ASSERT_EQ(events.triggers.size(), 1u);
    EXPECT_EQ(events.triggers[0].status, kPairNotifyTouchLost);
    // In a trigger pair the slots are fixed: the trigger comes first and the other shape second,
    // so the detached ball is always shape 1 here.
    EXPECT_EQ(events.triggers[0].flags, kRemovedShape1);
}

namespace
{
// Cooked bytes in memory, read back from the start.
struct ByteStream final : OutputStream, InputStream
{
    std::uint32_t write(const void* source, std::uint32_t count) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(source);
        data.insert(data.end(), bytes, bytes + count);
        return count;
    }
    std::uint32_t read(void* destination, std::uint32_t count) override
    {
        // Cuts the request down to what is left: with 10 bytes stored and position 8, asking for 4
        // yields 2, and at the end 0. Writing doesn't move the position, so a stream can be cooked
        // into and then read without a rewind.
        count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(data.size() - position));
        std::copy(data.begin() + position, data.begin() + position + count, static_cast<std::uint8_t*>(destination));
        position += count;
        return count;
    }
    std::vector<std::uint8_t> data;
    std::size_t position = 0;
};
} // namespace

TEST_F(KitFixture, RaysHitTriangleMeshesAndHulls)
{
    Cooking* cooking = CreateCooking(CookingParams{});
    // A square facing +z, as two triangles.
    const Vec3 square[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Both triangles run counterclockwise as seen from +z, which is what makes that side the
    // front.
    const std::uint16_t triangles[] = {0, 1, 2, 0, 2, 3};
    TriangleMeshDesc desc;
    desc.points = square;
    desc.pointCount = 4;
    desc.triangles = triangles;
    desc.triangleCount = 2;
    // Three 16-bit indices take 6 bytes per triangle.
    desc.triangleStride = 6;
    desc.flags = kMesh16BitIndices;
    ByteStream cooked;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, cooked));
    TriangleMesh* plate = physics->createTriangleMesh(cooked);
    ASSERT_NE(plate, nullptr);

    Vec3 cube[8];
    // The three low bits of i choose the signs of x, y and z, so i = 5 gives (1, -1, 1) and the
    // eight values cover every corner.
    for (int i = 0; i < 8; ++i)
        cube[i] = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
    ConvexMeshDesc hullDesc;
    hullDesc.points = cube;
    hullDesc.pointCount = 8;
    hullDesc.flags = kConvexComputeHull;
    ByteStream hullBytes;
    ASSERT_TRUE(cooking->cookConvexMesh(hullDesc, hullBytes));
    ConvexMesh* hull = physics->createConvexMesh(hullBytes);
    ASSERT_NE(hull, nullptr);
    // The meshes are complete once created, so cooking can go before they are used.
    cooking->release();

    struct Case
    {
        Geometry geometry;
        Vec3 origin, direction;
        float expected;
        Vec3 normal;
        // Checked when it is 0 or more. The hull cases use -2 to say that a hit is expected but
        // its face, u and v are not compared.
        int face;
        float u, v;
    };
    Geometry plateGeometry{kGeometryTriangleMesh};
    plateGeometry.mesh = plate;
    Geometry hullGeometry{kGeometryConvexMesh};
    hullGeometry.mesh = hull;
    // u and v weigh the second and third corner of the triangle. For (0.5, -0.5) on face 0, y
    // gives -1 + 2v = -0.5, so v = 0.25, and x gives -1 + 2u + 2v = 0.5, so u = 0.5. The same
    // plate hit from behind is a miss. A ray that starts inside the hull hits at distance 0 with a
    // normal against its direction.
    const Case cases[] = {
        {plateGeometry, {0.5f, -0.5f, 5}, {0, 0, -1}, 5.0f, {0, 0, 1}, 0, 0.5f, 0.25f},
        {plateGeometry, {-0.5f, 0.5f, 5}, {0, 0, -1}, 5.0f, {0, 0, 1}, 1, 0.25f, 0.5f},
        {plateGeometry, {0.5f, -0.5f, -5}, {0, 0, 1}, -1.0f, {}, -1, 0, 0},
        {plateGeometry, {3, 0, 5}, {0, 0, -1}, -1.0f, {}, -1, 0, 0},
        {hullGeometry, {0, 0, -5}, {0, 0, 1}, 4.0f, {0, 0, -1}, -2, 0, 0},
        {hullGeometry, {0.2f, 0, 0}, {0, 0, 1}, 0.0f, {0, 0, -1}, -2, 0, 0},
        {hullGeometry, {0, 5, 0}, {1, 0, 0}, -1.0f, {}, -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        Shape* shape = AddStatic({0, 0, 0}, c.geometry);
        RaycastBuffer buffer(nullptr, 0);
        const bool hit = scene->raycast(c.origin, c.direction, 100.0f, buffer, {}, kAllQueries & 3, nullptr);
        ExpectBlock(hit, buffer, shape, c.expected, c.normal);
        if (hit)
        {
            if (c.face >= 0)
            {
                EXPECT_EQ(buffer.block.faceIndex, c.face);
                EXPECT_NEAR(buffer.block.u, c.u, 1e-5f);
                EXPECT_NEAR(buffer.block.v, c.v, 1e-5f);
            }
        }
        shape->getActor()->release();
    }
    // The shapes are gone by now, so these are the last references. The geometries above still
    // hold the mesh pointers when the count is taken, so a Geometry doesn't keep its mesh alive.
    plate->release();
    hull->release();
    EXPECT_EQ(physics->getNbTriangleMeshes() + physics->getNbConvexMeshes(), 0u);
}

TEST_F(KitFixture, GeometryChangesRebuildTheQueryShapeAndBounds)
{
    Shape* shape = AddStatic({0, 0, 0}, Box(0.5f));
    // The shape is already in the scene, so the ray must see the new face at z = -2, a distance of
    // 3. The old size would give 4.5.
    shape->setGeometry(Box(2.0f));
    RaycastBuffer buffer(nullptr, 0);
    ASSERT_TRUE(scene->raycast({0, 0, -5}, {0, 0, 1}, 100.0f, buffer, {}, 3, nullptr));
    EXPECT_NEAR(buffer.block.distance, 3.0f, 1e-5f);
    const Bounds bounds = Shape::ComputeWorldBounds(shape->getGeometry(), shape->getGlobalPose(), 1.0f);
    EXPECT_FLOAT_EQ(bounds.maximum.x, 2.0f);
    EXPECT_FLOAT_EQ(bounds.minimum.z, -2.0f);
}

TEST_F(KitFixture, DynamicBodyState)
{
    RigidDynamic* body = physics->createRigidDynamic(Pose{});
    body->createShape(Box(0.5f), material, 11);
    body->createShape(Geometry{kGeometryBox, {0.5f, 0.5f, 0.5f}}, material, kShapeTrigger | kShapeSceneQuery);
    body->updateMassAndInertia(2.0f);
    // The solid cube has volume 1, so a density of 2 gives a mass of 2. The trigger cube is just
    // as large and would double it.
    EXPECT_FLOAT_EQ(body->getMass(), 2.0f); // the trigger adds no mass
    // Counts outside the range are clamped and not refused: 0 is raised to 1, and 300 is cut to
    // 255.
    body->setSolverIterationCounts(0, 300);
    EXPECT_EQ(body->getPositionIterations(), 1u);
    EXPECT_EQ(body->getVelocityIterations(), 255u);
    Pose target;
    body->setKinematicTarget(Pose{});
    EXPECT_FALSE(body->getKinematicTarget(target)) << "only kinematic bodies take targets";
    body->setRigidBodyFlag(kRigidBodyKinematic, true);
    body->setKinematicTarget(Pose{Quat{}, {1, 2, 3}});
    // The body is in no scene and no step has used the target, so it can still be read back.
    ASSERT_TRUE(body->getKinematicTarget(target));
    EXPECT_EQ(target.p.z, 3.0f);
    body->setLinearVelocity({0, 1, 0});
    body->putToSleep();
    EXPECT_TRUE(body->isSleeping());
    // Putting a body to sleep also clears its velocity, so it doesn't resume an old motion when
    // woken.
    EXPECT_EQ(body->getLinearVelocity().y, 0.0f);
    // The two materials may ask for different modes. Here the maximum wins over the average,
    // giving 0.6, while two averages give (0.2 + 0.6) / 2 = 0.4.
    EXPECT_FLOAT_EQ(Material::Combine(0.2f, 0.6f, kCombineAverage, kCombineMax), 0.6f);
    EXPECT_FLOAT_EQ(Material::Combine(0.2f, 0.6f, kCombineAverage, kCombineAverage), 0.4f);
}

TEST(PhysicsKitBackend, FakeFailsAsQueuedAndRecordsCalls)
{
    KitTest::CountingAllocator allocator;
    KitTest::RecordingErrors errors;
    FakeBackend fake;
    // Queues one failure: the first creation returns null and the second succeeds. Both appear in
    // the call record.
    fake.failFoundation = 1;
    EXPECT_EQ(fake.CreateFoundation(kVersion, allocator, errors), nullptr);
    Foundation* foundation = fake.CreateFoundation(kVersion, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    // The level is a bit mask over error codes. The low byte 0x7D has the bit of value 2 clear and
    // that of value 4 set, so the first report is dropped and the second goes through.
    foundation->setErrorLevel(0xFFFFFF7Du);
    foundation->report(2, "dropped", "", 0);
    foundation->report(4, "kept", "", 0);
    EXPECT_EQ(errors.messages, std::vector<std::string>{"kept"});
    foundation->release();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"CreateFoundation", "CreateFoundation"}));
}

TEST_F(KitFixture, NonFiniteValuesAreRefusedAndAnOverflowedBodyIsPutBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Shape* witness = AddStatic({50, 0, 0}, Box(0.5f), kShapeSimulation | kShapeSceneQuery);
    RigidDynamic* body = physics->createRigidDynamic(Pose{Quat{}, {0, 2, 0}});
    Shape* shape = body->createShape(Box(0.5f), material, kShapeSimulation | kShapeSceneQuery);
    body->setActorFlag(kActorDisableGravity, true);
    scene->addActor(*body);

    body->setGlobalPose(Pose{Quat{}, {nan, 0, 0}});
    body->setLinearVelocity({0, std::numeric_limits<float>::infinity(), 0});
    body->setAngularVelocity({nan, 0, 0});
    body->addForce({0, nan, 0}, kForce);
    body->setMass(nan);
    body->setLinearDamping(nan);
    shape->setGeometry(Geometry{kGeometryBox, {nan, 1, 1}});
    shape->setLocalPose(Pose{Quat{nan, 0, 0, 1}, {}});
    // Eight entries of code 4, one for each refused call above. The parentheses matter, since
    // braces would make a vector of the two numbers 8 and 4.
    EXPECT_EQ(errors.codes, std::vector<int>(8, 4));
    EXPECT_EQ(body->getGlobalPose().p.y, 2.0f);
    // No mass was computed from the shapes, so this is still the value the body started with.
    EXPECT_EQ(body->getMass(), 1.0f);

    // A finite force no step can hold: the body comes back at the origin, at
    // rest, and the witness is still found.
    body->setMass(1e-7f);
    // Force over mass is 3e38 / 1e-7 = 3e45, beyond the largest float of about 3.4e38. Both inputs
    // are finite and pass the checks, so the overflow first shows during the step.
    body->addForce({3e38f, 0, 0}, kForce);
    scene->simulate(0.02f);
    scene->fetchResults(true);
    EXPECT_EQ(body->getGlobalPose().p.x, 0.0f);
    EXPECT_EQ(body->getLinearVelocity().x, 0.0f);
    RaycastBuffer buffer(nullptr, 0);
    // The witness stands 50 away from the body, so a hit here shows that the overflow didn't
    // disturb queries for other shapes.
    ASSERT_TRUE(scene->raycast({50, 10, 0}, {0, -1, 0}, 100.0f, buffer, {}, kAllQueries & 3, nullptr));
    EXPECT_EQ(buffer.block.shape, witness);
}
