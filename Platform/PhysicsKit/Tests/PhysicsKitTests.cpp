#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/Tests/KitTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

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
        physics->release();
        EXPECT_EQ(allocator.live, 0) << "Bullet memory left behind";
        foundation->release();
    }

    Shape* AddStatic(const Vec3& position, const Geometry& geometry, std::uint8_t flags = 11)
    {
        RigidStatic* actor = physics->createRigidStatic(Pose{Quat{}, position});
        Shape* shape = actor->createShape(geometry, material, flags);
        scene->addActor(*actor);
        return shape;
    }

    static Geometry Box(float half) { return Geometry{kGeometryBox, {half, half, half}}; }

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
    QueryHitType postFilter(const FilterData&, const RaycastHit& hit) override
    {
        return hit.distance > 0.0f ? kQueryTouch : kQueryNone;
    }
};

class Collect final : public RaycastBuffer
{
public:
    Collect() : RaycastBuffer(storage, 2) {}
    bool processTouches(const RaycastHit* touches, std::uint32_t count) override
    {
        ++batches;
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
        Geometry geometry;
        Vec3 origin, direction;
        float distance, expected;
        Vec3 normal;
    };
    Geometry capsule{kGeometryCapsule, {}, 0.5f, 1.0f};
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
        const bool hit = scene->raycast(c.origin, c.direction, c.distance, buffer, {}, kAllQueries & 3, nullptr);
        EXPECT_EQ(hit, c.expected >= 0.0f);
        if (hit)
        {
            EXPECT_EQ(buffer.block.shape, shape);
            EXPECT_NEAR(buffer.block.distance, c.expected, 1e-5f);
            EXPECT_NEAR(buffer.block.normal.x, c.normal.x, 1e-5f);
            EXPECT_NEAR(buffer.block.normal.y, c.normal.y, 1e-5f);
            EXPECT_NEAR(buffer.block.normal.z, c.normal.z, 1e-5f);
        }
        shape->getActor()->release();
    }
}

TEST_F(KitFixture, TouchesArriveInBatchesAndStartInsideHitsAtZero)
{
    for (float z : {0.0f, 3.0f, 6.0f})
        AddStatic({0, 0, z}, Box(0.5f));
    TouchAll filter;
    Collect from_outside;
    scene->raycast({0, 0, -5}, {0, 0, 1}, 100.0f, from_outside, {}, kAllQueries, &filter);
    EXPECT_EQ(from_outside.all.size(), 3u);
    EXPECT_EQ(from_outside.batches, 2); // a full buffer of two, then the rest

    Collect from_inside;
    scene->raycast({0, 0, 0}, {0, 0, 1}, 100.0f, from_inside, {}, kAllQueries, &filter);
    ASSERT_EQ(from_inside.all.size(), 2u);
    for (const RaycastHit& hit : from_inside.all)
        EXPECT_GT(hit.distance, 2.0f);
}

TEST_F(KitFixture, ShapesOutsideQueryFlagsAreSkipped)
{
    AddStatic({0, 0, 0}, Box(0.5f), kShapeSimulation);
    RigidDynamic* body = physics->createRigidDynamic(Pose{Quat{}, {0, 0, 3}});
    body->createShape(Box(0.5f), material, 11);
    scene->addActor(*body);
    RaycastBuffer buffer(nullptr, 0);
    EXPECT_FALSE(scene->raycast({0, 0, -5}, {0, 0, 1}, 100.0f, buffer, {}, kQueryStatic, nullptr));
    EXPECT_TRUE(scene->raycast({0, 0, -5}, {0, 0, 1}, 100.0f, buffer, {}, kQueryDynamic, nullptr));
    EXPECT_NEAR(buffer.block.distance, 7.5f, 1e-5f);

    // Moving the actor and the shape's local pose move the hit.
    body->setGlobalPose(Pose{Quat{}, {0, 0, 10}});
    body->getShapes()[0]->setLocalPose(Pose{Quat{}, {0, 0, 1}});
    scene->raycast({0, 0, -5}, {0, 0, 1}, 100.0f, buffer, {}, kQueryDynamic, nullptr);
    EXPECT_NEAR(buffer.block.distance, 15.5f, 1e-5f);
    EXPECT_EQ(scene->getNbActors(kActorRigidStatic), 1u);
    EXPECT_EQ(scene->getNbActors(kActorRigidStatic | kActorRigidDynamic), 2u);
}

TEST_F(KitFixture, SphereSweepsAcrossGeometries)
{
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
    const Bounds box{{-0.6f, -0.6f, -0.6f}, {0.8f, 0.8f, 0.8f}};
    EXPECT_EQ(scene->overlapBox(box, found, 4, {}, kQueryStatic, nullptr), 1u);
    EXPECT_EQ(found[0], near);
    EXPECT_EQ(scene->overlapBox(box, found, 4, {}, kQueryStatic | kQueryDynamic, nullptr), 2u);
    EXPECT_EQ(scene->overlapBox(box, found, 1, {}, kQueryStatic | kQueryDynamic, nullptr), 1u);
    EXPECT_EQ(scene->overlapBox(box, found, 4, {}, kQueryDynamic, nullptr), 1u);
    EXPECT_EQ(found[0], moving);
}

TEST_F(KitFixture, ABallDroppedOntoABoxFallsAndComesToRest)
{
    AddStatic({0, 0, 0}, Box(0.5f), kShapeSimulation | kShapeSceneQuery);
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
    EXPECT_NEAR(2.5f - ball->getGlobalPose().p.y, 9.81f * dt * dt * 55.0f, 1e-4f);
    EXPECT_NEAR(ball->getLinearVelocity().y, -9.81f * dt * 10.0f, 1e-4f);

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
    EXPECT_NEAR(drifter->getGlobalPose().p.x, 10.5f, 1e-4f);
    EXPECT_NEAR(drifter->getGlobalPose().p.y, 10.0f, 1e-6f);

    // A kinematic body goes to its target and pushes nothing by itself.
    drifter->setRigidBodyFlag(kRigidBodyKinematic, true);
    drifter->setKinematicTarget(Pose{Quat{}, {20, 10, 0}});
    scene->simulate(dt);
    scene->fetchResults(true);
    EXPECT_NEAR(drifter->getGlobalPose().p.x, 20.0f, 1e-6f);
    Pose target;
    EXPECT_FALSE(drifter->getKinematicTarget(target));
}

TEST_F(KitFixture, GeometryChangesRebuildTheQueryShapeAndBounds)
{
    Shape* shape = AddStatic({0, 0, 0}, Box(0.5f));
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
    EXPECT_FLOAT_EQ(body->getMass(), 2.0f); // the trigger adds no mass
    body->setSolverIterationCounts(0, 300);
    EXPECT_EQ(body->getPositionIterations(), 1u);
    EXPECT_EQ(body->getVelocityIterations(), 255u);
    Pose target;
    body->setKinematicTarget(Pose{});
    EXPECT_FALSE(body->getKinematicTarget(target)) << "only kinematic bodies take targets";
    body->setRigidBodyFlag(kRigidBodyKinematic, true);
    body->setKinematicTarget(Pose{Quat{}, {1, 2, 3}});
    ASSERT_TRUE(body->getKinematicTarget(target));
    EXPECT_EQ(target.p.z, 3.0f);
    body->setLinearVelocity({0, 1, 0});
    body->putToSleep();
    EXPECT_TRUE(body->isSleeping());
    EXPECT_EQ(body->getLinearVelocity().y, 0.0f);
    EXPECT_FLOAT_EQ(Material::Combine(0.2f, 0.6f, kCombineAverage, kCombineMax), 0.6f);
    EXPECT_FLOAT_EQ(Material::Combine(0.2f, 0.6f, kCombineAverage, kCombineAverage), 0.4f);
}

TEST(PhysicsKitBackend, FakeFailsAsQueuedAndRecordsCalls)
{
    KitTest::CountingAllocator allocator;
    KitTest::RecordingErrors errors;
    FakeBackend fake;
    fake.failFoundation = 1;
    EXPECT_EQ(fake.CreateFoundation(kVersion, allocator, errors), nullptr);
    Foundation* foundation = fake.CreateFoundation(kVersion, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    foundation->setErrorLevel(0xFFFFFF7Du);
    foundation->report(2, "dropped", "", 0);
    foundation->report(4, "kept", "", 0);
    EXPECT_EQ(errors.messages, std::vector<std::string>{"kept"});
    foundation->release();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"CreateFoundation", "CreateFoundation"}));
}
