// 3D physics: the script call RaycastAll (ray from a touch through the
// physics manager's filtered query into a managed array of hits naming
// their colliders' wrappers) over 500 widget boxes, beside Bullet's own
// rayTest collecting every hit over the same 500 boxes in a bare collision
// world, in the same run. And 100 fixed steps of 1,000 balls falling onto a
// ground box through PhysicsManager::FixedUpdate (simulation as a job,
// write-back, contact reports), beside a bare Bullet dynamics world stepping
// the same balls with the Bullet settings our kit gives them (solver
// iterations, damping and sleep speeds taken from an engine ball): with
// Bullet's own defaults the balls pile differently and the two worlds would
// not do the same work.

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Support/PhysicsManagedClasses.h"
#include "bench/RatioReporter.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Runs two pairs of benchmarks, each pair doing the same work once through the engine and once in
// a Bullet world built on the stack. WidgetPosition, TouchOrigin and BallPosition serve both sides
// of a pair, so the layouts and rays cannot drift apart. The engine sides share the global physics
// manager, so each removes its objects before the next benchmark runs. The ray benchmarks check
// their own hit counts; the falling-ball pair takes its solver settings from a temporary engine
// ball. main brings up memory, the scripting runtime and the engine in that order, and takes them
// down in reverse.
constexpr int kWidgetCount = 500;
constexpr int kColumns = 25;
// Wider than the 1.0 of a widget, which leaves a gap of 0.2 between neighbours, so a ray along z
// meets at most one of them.
constexpr float kSpacing = 1.2f;
// Widgets are thin boxes facing the camera, on a few depth layers.
const Vector3f kWidgetSize(1.0f, 1.0f, 0.1f);

// Fills rows of 25 and cycles through three depths: widget 37 is in column 12, row 1 and layer 1,
// at (14.4, 1.2, 0.5).
Vector3f WidgetPosition(int i)
{
    return Vector3f(static_cast<float>(i % kColumns) * kSpacing, static_cast<float>(i / kColumns) * kSpacing,
                    static_cast<float>(i % 3) * 0.5f);
}

// A touch ray into the widget plane, walking over the widgets.
Vector3f TouchOrigin(int& i)
{
    // 37 and 500 share no factor, so all widgets are visited before one repeats. From 0 the first
    // ray aims at widget 37 and starts at (14.6, 0.9, -10). The offsets of 0.2 and -0.3 stay
    // within the half width of 0.5, so the ray is off centre but still hits.
    i = (i + 37) % kWidgetCount;
    const Vector3f p = WidgetPosition(i);
    return Vector3f(p.x + 0.2f, p.y - 0.3f, -10.0f);
}

// The order matters: the registry and classes come first because Produce needs them. The scripting
// manager is then loaded and registered before the physics manager is made and the scripting
// classes are fetched.
void StartEngine()
{
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    auto* mono = static_cast<MonoManager*>(Produce(MonoManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    SetGlobalManager(ManagerContext::kMonoManager, mono);
    // The names have to be set before FinishLoad, which is the call that loads with them.
    mono->SetAssemblyNames({"OrvanEngine.dll"});
    mono->FinishLoad(AwakeFromLoadMode(0));
    auto* physics =
        static_cast<PhysicsManager*>(Produce(PhysicsManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    physics->Reset();
    SetGlobalManager(ManagerContext::kPhysicsManager, physics);
    GetPhysicsScriptingClasses();
}

void StopEngine()
{
    // The objects are gathered into a list of their own first, so destroying them does not disturb
    // a search in progress.
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
    // The managers are objects too, so the slots are cleared before the registry goes, leaving no
    // global pointer to a destroyed manager.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetGlobalManager(slot, nullptr);
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
}

void BM_RaycastAllNative500Widgets(benchmark::State& state)
{
    std::vector<GameObject*> widgets;
    for (int i = 0; i < kWidgetCount; ++i)
    {
        GameObject& widget = CreateGameObject("Widget", {"Transform", "BoxCollider"});
        widget.QueryTransform()->SetLocalPositionAndNotify(WidgetPosition(i));
        static_cast<BoxCollider*>(widget.QueryComponentByExactClassID(BoxCollider::kClassID))->SetSize(kWidgetSize);
        widgets.push_back(&widget);
    }
    Vector3f direction(0.0f, 0.0f, 1.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    int i = 0;
    std::int64_t hits = 0;
    for (auto _ : state)
    {
        Vector3f origin = TouchOrigin(i);
        ScriptingArrayPtr array = Physics_INTERNAL_CALL_RaycastAll(&origin, &direction, infinity, -1, 0);
        hits += GetScriptingArrayLength(array);
    }
    // Each ray should find exactly one widget, so the total must equal the iteration count. A
    // layout or query change that loses or doubles hits shows up as an error instead of a
    // misleading time.
    if (hits != state.iterations())
        state.SkipWithError("every touch should find one widget");
    for (GameObject* widget : widgets)
        DestroyObject(widget);
}
BENCHMARK(BM_RaycastAllNative500Widgets);

void BM_BulletRayTest500Boxes(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    // Bullet takes half extents, so the size of (1, 1, 0.1) becomes (0.5, 0.5, 0.05). One shape
    // serves all 500 objects.
    btBoxShape shape(btVector3(kWidgetSize.x, kWidgetSize.y, kWidgetSize.z) * 0.5f);
    shape.setMargin(0.0f);
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < kWidgetCount; ++i)
    {
        objects.push_back(std::make_unique<btCollisionObject>());
        const Vector3f p = WidgetPosition(i);
        objects.back()->setCollisionShape(&shape);
        objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addCollisionObject(objects.back().get());
    }
    world.updateAabbs();
    int i = 0;
    std::int64_t hits = 0;
    for (auto _ : state)
    {
        const Vector3f origin = TouchOrigin(i);
        const btVector3 from(origin.x, origin.y, origin.z);
        // rayTest needs two end points, so the infinite ray of the engine side becomes one of
        // length 1000. It runs from z -10 to 990, well past the deepest widget layer at z 1.
        const btVector3 to = from + btVector3(0.0f, 0.0f, 1000.0f);
        // The callback collects hits as it goes, so each ray needs a new one; a reused one would
        // count earlier hits again.
        btCollisionWorld::AllHitsRayResultCallback callback(from, to);
        world.rayTest(from, to, callback);
        hits += callback.m_collisionObjects.size();
    }
    if (hits != state.iterations())
        state.SkipWithError("every ray should find one box");
    // The objects are declared after the world and so are destroyed before it. They must leave it
    // first, or the world's destructor would reach freed objects.
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}
BENCHMARK(BM_BulletRayTest500Boxes);

constexpr int kBallCount = 1000;
constexpr int kFixedSteps = 100;
// Passed to the bare Bullet world only; the engine side steps by whatever its manager uses. 100
// steps of 0.02 cover two seconds of falling.
constexpr float kFixedStep = 0.02f;

// Ten layers of 10 by 10 balls, 1.5 apart, the lowest at y 1. Ball 345 is in layer 3, column 5 and
// row 4, at (7.5, 5.5, 6).
Vector3f BallPosition(int i)
{
    return Vector3f(static_cast<float>(i % 10) * 1.5f, 1.0f + static_cast<float>(i / 100) * 1.5f,
                    static_cast<float>((i / 10) % 10) * 1.5f);
}

void BM_FixedUpdate1000Bodies(benchmark::State& state)
{
    PhysicsManager& manager = GetPhysicsManager();
    std::int64_t awake = 0;
    for (auto _ : state)
    {
        // The balls end up in a pile, so each iteration needs a fresh scene to measure the same
        // fall. Creating and destroying the objects happens with the timer paused.
        state.PauseTiming();
        GameObject& ground = CreateGameObject("Ground", {"Transform", "BoxCollider"});
        static_cast<BoxCollider*>(ground.QueryComponentByExactClassID(BoxCollider::kClassID))
            ->SetSize(Vector3f(40.0f, 1.0f, 40.0f));
        std::vector<GameObject*> balls;
        for (int i = 0; i < kBallCount; ++i)
        {
            GameObject& ball = CreateGameObject("Ball", {"Transform", "Rigidbody", "SphereCollider"});
            ball.QueryTransform()->SetPositionAndRotation(BallPosition(i), Quaternionf::identity);
            balls.push_back(&ball);
        }
        state.ResumeTiming();
        for (int step = 0; step < kFixedSteps; ++step)
            manager.FixedUpdate();
        state.PauseTiming();
        for (GameObject* ball : balls)
        {
            // Counting the bodies still awake reads the outcome of the simulation, and
            // DoNotOptimize after the loop keeps the count in use.
            awake += static_cast<Rigidbody*>(ball->QueryComponentByExactClassID(Rigidbody::kClassID))->IsSleeping() ? 0 : 1;
            DestroyObject(ball);
        }
        DestroyObject(&ground);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(awake);
}
BENCHMARK(BM_FixedUpdate1000Bodies)->Unit(benchmark::kMillisecond);

// What the kit hands Bullet for a ball with the engine's default settings.
struct BallSettings
{
    // Plain starting values; EngineBallSettings overwrites all four before they are used.
    float linearDamping = 0.0f, angularDamping = 0.0f, sleepSpeed = 0.0f;
    int iterations = 1;
};

// Makes one ball, copies what its actor reports and destroys it again. The actor belongs to the
// ball, so the values must be read before DestroyObject. The sleep speed follows from energy per
// unit mass being v * v / 2: a threshold of 0.02 gives sqrt(0.04) = 0.2.
BallSettings EngineBallSettings()
{
    GameObject& ball = CreateGameObject("Ball", {"Transform", "Rigidbody", "SphereCollider"});
    const PhysicsKit::RigidDynamic& actor =
        *static_cast<Rigidbody*>(ball.QueryComponentByExactClassID(Rigidbody::kClassID))->GetActor();
    BallSettings settings;
    settings.linearDamping = actor.getLinearDamping();
    settings.angularDamping = actor.getAngularDamping();
    // The kit turns the energy threshold per unit mass into a speed.
    settings.sleepSpeed = std::sqrt(2.0f * actor.getSleepThreshold());
    settings.iterations = static_cast<int>(actor.getPositionIterations());
    DestroyObject(&ball);
    return settings;
}

void BM_BulletHelloWorld1000Bodies(benchmark::State& state)
{
    // Read once before the loop, so the temporary ball is gone from the engine's world and costs
    // no measured time.
    const BallSettings settings = EngineBallSettings();
    std::int64_t awake = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        world.getSolverInfo().m_numIterations = settings.iterations;
        // Half extents again: this is the 40 x 1 x 40 ground of the engine benchmark. Its top is
        // at y 0.5, where the lowest balls, with centres at y 1 and radius 0.5, just touch it.
        btBoxShape groundShape(btVector3(20.0f, 0.5f, 20.0f));
        // A mass of 0 makes the body static in Bullet, so the ground holds the balls without
        // falling itself.
        btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &groundShape));
        world.addRigidBody(&ground);
        btSphereShape sphere(0.5f);
        btVector3 inertia;
        // The inertia for a mass of 1 is worked out once and given to each ball. Left at zero, it
        // would keep the balls from rotating, and they would not roll apart as they pile up.
        sphere.calculateLocalInertia(1.0f, inertia);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < kBallCount; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphere, inertia);
            bodies.push_back(std::make_unique<btRigidBody>(info));
            const Vector3f p = BallPosition(i);
            bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            bodies.back()->setDamping(settings.linearDamping, settings.angularDamping);
            // The same speed serves as the linear and the angular threshold.
            bodies.back()->setSleepingThresholds(settings.sleepSpeed, settings.sleepSpeed);
            world.addRigidBody(bodies.back().get());
        }
        state.ResumeTiming();
        // With 0 as the maximum of substeps Bullet takes exactly one step of the given length per
        // call. Otherwise it would gather time and might run no step or several, and the step
        // counts of the two sides could differ.
        for (int step = 0; step < kFixedSteps; ++step)
            world.stepSimulation(kFixedStep, 0, kFixedStep);
        state.PauseTiming();
        for (auto& body : bodies)
        {
            awake += body->isActive() ? 1 : 0;
            // The bodies and the ground are declared after the world and destroyed before it, so
            // they have to be removed while they still exist.
            world.removeRigidBody(body.get());
        }
        world.removeRigidBody(&ground);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(awake);
}
BENCHMARK(BM_BulletHelloWorld1000Bodies)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    static const char* const kArgs[] = {"bench_physics"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    // The managed classes are registered once the runtime is up and before StartEngine, which
    // loads the scripting manager and looks up the physics classes.
    PhysicsManagedClasses::Register();
    {
        // The engine library of this program holds only what it needs; what
        // the managers miss in it is of no concern here.
        ScopedLogCapture quiet;
        StartEngine();
    }
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_RaycastAllNative500Widgets", "BM_BulletRayTest500Boxes", "aim 1.5x");
    reporter.PrintRatio("BM_FixedUpdate1000Bodies", "BM_BulletHelloWorld1000Bodies", "aim 1.3x");
    // The engine goes before the scripting runtime, so its objects are destroyed while the runtime
    // still exists. The memory of the thread is ended last, after both have released what they
    // hold.
    StopEngine();
    CleanupScriptingRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
