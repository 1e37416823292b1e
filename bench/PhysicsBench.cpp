// 3D physics: the script call RaycastAll (ray from a touch through the
// physics manager's filtered query into a managed array of hits naming
// their colliders' wrappers) over 500 widget boxes, beside Bullet's own
// rayTest collecting every hit over the same 500 boxes in a bare collision
// world, in the same run.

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
#include "Tests/Support/PhysicsManagedClasses.h"
#include "bench/RatioReporter.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidgetCount = 500;
constexpr int kColumns = 25;
constexpr float kSpacing = 1.2f;
// Widgets are thin boxes facing the camera, on a few depth layers.
const Vector3f kWidgetSize(1.0f, 1.0f, 0.1f);

Vector3f WidgetPosition(int i)
{
    return Vector3f(static_cast<float>(i % kColumns) * kSpacing, static_cast<float>(i / kColumns) * kSpacing,
                    static_cast<float>(i % 3) * 0.5f);
}

// A touch ray into the widget plane, walking over the widgets.
Vector3f TouchOrigin(int& i)
{
    i = (i + 37) % kWidgetCount;
    const Vector3f p = WidgetPosition(i);
    return Vector3f(p.x + 0.2f, p.y - 0.3f, -10.0f);
}

void StartEngine()
{
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    auto* mono = static_cast<MonoManager*>(Produce(MonoManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    SetGlobalManager(ManagerContext::kMonoManager, mono);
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
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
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
        const btVector3 to = from + btVector3(0.0f, 0.0f, 1000.0f);
        btCollisionWorld::AllHitsRayResultCallback callback(from, to);
        world.rayTest(from, to, callback);
        hits += callback.m_collisionObjects.size();
    }
    if (hits != state.iterations())
        state.SkipWithError("every ray should find one box");
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}
BENCHMARK(BM_BulletRayTest500Boxes);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    static const char* const kArgs[] = {"bench_physics"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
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
    StopEngine();
    CleanupScriptingRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
