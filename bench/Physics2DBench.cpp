// 2D physics: point overlaps through our query (filter, one entry per
// collider, depth sort) beside the library's bare AABB query with a point
// test, and our fixed step (pose write-back, contact report) beside the
// library's bare world step.

#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "bench/RatioReporter.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

namespace
{
// Compares engine calls with direct Box2D calls on scenes built the same way, so the ratios show
// what the engine adds. Each benchmark owns a Scene whose boxes live in the one shared physics
// world and are destroyed when the benchmark returns, so the next starts without them. The overlap
// pair walks the same sequence of probe points over boxes without rigidbodies; the stepping pair
// gives each box a rigidbody. main sets up the object model and the world before the run and takes
// them down after the ratios are printed.
constexpr int kCount = 500;

// A grid of 25 columns and 20 rows, 0.8 apart: box 37 is in column 12 of row 1, at x 9.6 and y
// 0.8. The z values cycle through 0 to 6, so the depth sort of the engine's query has differing
// depths to work with. The destructor takes the boxes out again, so two scenes should not be alive
// at once if the counts are to hold.
struct Scene
{
    explicit Scene(bool withBodies)
    {
        for (int i = 0; i < kCount; ++i)
        {
            const float x = static_cast<float>(i % 25) * 0.8f;
            const float y = static_cast<float>(i / 25) * 0.8f;
            GameObject& gameObject = CreateGameObject("Box", {"Transform"});
            gameObject.QueryTransform()->SetPosition(Vector3f{x, y, static_cast<float>(i % 7)});
            if (withBodies)
            {
                // The rigidbody is added before the collider, so it is already there when the
                // collider is created. Gravity is off to keep the boxes from falling out of the
                // grid over many steps.
                auto* rigidbody = static_cast<Rigidbody2D*>(AddComponentByName(gameObject, "Rigidbody2D"));
                rigidbody->SetGravityScale(0.0f);
                rigidbody->SetSleepingMode(0);
            }
            AddComponentByName(gameObject, "BoxCollider2D");
            objects.push_back(&gameObject);
        }
    }
    ~Scene()
    {
        for (GameObject* gameObject : objects)
            DestroyObject(gameObject);
    }
    std::vector<GameObject*> objects;
};

class PointCollector : public b2QueryCallback
{
public:
    bool ReportFixture(b2Fixture* fixture) override
    {
        // QueryAABB reports fixtures whose broad-phase boxes overlap, and those are larger than
        // the shapes, so the exact point test decides.
        if (fixture->TestPoint(point))
            found.push_back(fixture);
        // Returning true continues the query; false would end it at the first fixture.
        return true;
    }
    b2Vec2 point;
    std::vector<b2Fixture*> found;
};

// Advances i and returns a point 0.1 right of and above that box's centre. Since 37 and 500 share
// no factor, all 500 boxes are visited before one repeats. From 0 the first step gives box 37 and
// the point (9.7, 0.9).
Vector2f ProbePoint(int& i)
{
    i = (i + 37) % kCount;
    return Vector2f{static_cast<float>(i % 25) * 0.8f + 0.1f, static_cast<float>(i / 25) * 0.8f + 0.1f};
}

void BM_OverlapPointAll2D(benchmark::State& state)
{
    Scene scene(false);
    // Reused by all iterations, as is the collector's list in the bare benchmark, so neither has
    // to start from an empty allocation each time.
    std::vector<Collider2D*> results;
    const float infinity = std::numeric_limits<float>::infinity();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(OverlapPointAll2D(ProbePoint(i), -1, nullptr, results, -infinity, infinity));
}
BENCHMARK(BM_OverlapPointAll2D);

void BM_BareQueryAABBWithTestPoint(benchmark::State& state)
{
    Scene scene(false);
    PointCollector collector;
    int i = 0;
    for (auto _ : state)
    {
        const Vector2f p = ProbePoint(i);
        collector.point.Set(p.x, p.y);
        collector.found.clear();
        b2AABB box;
        // A box of no size at the probe point, the smallest area the query can be given.
        box.lowerBound = box.upperBound = collector.point;
        GetPhysics2DWorld()->QueryAABB(&collector, box);
        benchmark::DoNotOptimize(collector.found.size());
    }
}
BENCHMARK(BM_BareQueryAABBWithTestPoint);

void BM_Simulate500Bodies(benchmark::State& state)
{
    Scene scene(true);
    for (auto _ : state)
        Physics2DFixedUpdate();
}
BENCHMARK(BM_Simulate500Bodies);

void BM_BareWorldStep500Bodies(benchmark::State& state)
{
    Scene scene(true);
    // The contacts still reach our listener; its table is emptied each
    // step so it stays the size the step leaves.
    for (auto _ : state)
    {
        // A step of 0.02 seconds with 8 velocity and 3 position iterations.
        GetPhysics2DWorld()->Step(0.02f, 8, 3);
        GetCollisionListener2D().Clear();
    }
}
BENCHMARK(BM_BareWorldStep500Bodies);

// The object model with the settings class, which makes the world.
void StartPhysics2D()
{
    CreateObjectRegistry();
    CreateEventManager();
    CreatePhysics2DModule();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    Object* settings = Produce(Physics2DSettings::kClassID, 0, kMemManager, ObjectCreationMode::Default);
    settings->Reset();
    SetGlobalManager(ManagerContext::kPhysics2DSettings, static_cast<GameManager*>(settings));
}

// Undoes StartPhysics2D roughly in reverse. The settings object goes first, while the registry
// still exists, and its slot is cleared so it does not point at a destroyed object. The module
// goes last, after the objects and classes that use it.
void StopPhysics2D()
{
    DestroyObjectHighLevel(&GetPhysics2DSettings());
    SetGlobalManager(ManagerContext::kPhysics2DSettings, nullptr);
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    DestroyPhysics2DModule();
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    StartPhysics2D();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_OverlapPointAll2D", "BM_BareQueryAABBWithTestPoint", "aim 1.5x");
    reporter.PrintRatio("BM_Simulate500Bodies", "BM_BareWorldStep500Bodies", "aim 1.3x");
    StopPhysics2D();
    benchmark::Shutdown();
    return 0;
}
